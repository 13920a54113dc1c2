#include "terminal/tables/GroupPositions.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/ValueKinds.h"

namespace {

using Totals = std::array<double, GroupMembersPositionsTable::kTotalCount>;

// A number shown with thousands separators, read back.
double ReadDisplayedNumber(std::string text)
{
    std::erase(text, ' ');
    return text.empty() ? 0.0 : ParseDouble(text);
}

}  // namespace

GroupClientsMap BuildGroupClientsMap(const CTRowSet& accountGroups)
{
    GroupClientsMap map;
    const CTHeader& header = accountGroups.GetHeader();
    const int groupColumn = header.FindColumn("group");
    const int clientsColumn = header.FindColumn("clients");
    if (groupColumn < 0) return map;
    accountGroups.ForEachRow([&](const CTRow& row) {
        const std::string group = row.GetDisplayText(groupColumn);
        std::string_view clients = clientsColumn < 0 ? std::string_view() : row.GetText(clientsColumn);
        while (!clients.empty()) {
            const size_t comma = clients.find(',');
            const std::string item = kestra::Trim(clients.substr(0, comma));
            clients = comma == std::string_view::npos ? std::string_view() : clients.substr(comma + 1);
            const size_t at = item.find('@');
            if (at == std::string::npos) continue;
            auto& groups = map[item.substr(0, at)][item.substr(at + 1)];
            // A group naming a pair twice still counts its positions once.
            if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
        }
    });
    return map;
}

MembersPositionsTable::MembersPositionsTable(CTRowSet* rows)
    : TableWrapper(rows), m_columns{TableColumnRef("MEMBERID"),       TableColumnRef("MEMBERNAME"),
                                    TableColumnRef("CURRCODE"),       TableColumnRef("ETC_SECCODE"),
                                    TableColumnRef("ETC_SECNAME"),    TableColumnRef("OPENBAL"),
                                    TableColumnRef("CURRENTPOS"),     TableColumnRef("PLANNEDPOSBUY"),
                                    TableColumnRef("PLANNEDPOSSELL"), TableColumnRef("ORDERBUY"),
                                    TableColumnRef("ORDERSELL"),      TableColumnRef("NETTO")}
{
}

GroupMembersPositionsTable::GroupMembersPositionsTable(CTRowSet* rows) : VirtualTable(rows)
{
    struct Definition {
        const char* name;
        const char* caption;
        int kind;
    };
    static constexpr Definition kColumns[kFieldCount] = {
        {"GROUPNAME", "Общий счет", kestra::tables::kKindText},
        {"ETC_SECCODE", "Инструмент", kestra::tables::kKindText},
        {"ETS_SECNAME", "Описание", kestra::tables::kKindText},
        {"OPENBAL", "Входящий", kestra::tables::kKindInteger},
        {"CURRENTPOS", "Текущий", kestra::tables::kKindInteger},
        {"PLANNEDPOSBUY", "Плановый на покупку", kestra::tables::kKindInteger},
        {"PLANNEDPOSSELL", "Плановый на продажу", kestra::tables::kKindInteger},
        {"ORDERBUY", "В заявках на покупку", kestra::tables::kKindInteger},
        {"ORDERSELL", "В заявках на продажу", kestra::tables::kKindInteger},
        {"NETTO", "Нетто", kestra::tables::kKindInteger},
    };
    m_columns.reserve(kFieldCount);
    for (const Definition& column : kColumns) {
        m_columns.emplace_back(column.name, W(column.caption));
        AddColumn(m_columns.back(), column.kind);
    }
}

GroupMembersPositionsUpdateProcessor::GroupMembersPositionsUpdateProcessor(CTRowSet* target, GroupsSource groups)
    : m_target(target), m_table(target), m_groups(std::move(groups))
{
}

void GroupMembersPositionsUpdateProcessor::Process(CTableProcess& source, const ChangedRows&)
{
    m_target->Clear();
    CTRowSet* sourceRows = source.GetRowSet();
    if (!sourceRows || sourceRows->GetCount() == 0) return;
    const GroupClientsMap groups = m_groups ? m_groups() : GroupClientsMap();
    if (groups.empty()) return;
    MembersPositionsTable positions(sourceRows);
    using P = MembersPositionsTable;
    using G = GroupMembersPositionsTable;
    if (!positions.Column(P::kMemberId).Resolve() || !positions.Column(P::kCurrCode).Resolve() ||
        !positions.Column(P::kSecCode).Resolve()) {
        return;
    }

    std::map<std::string, std::map<std::string, Totals>> totals;
    sourceRows->ForEachRow([&](const CTRow& row) {
        const auto member = groups.find(positions.Column(P::kMemberId).GetDisplayText(row));
        if (member == groups.end()) return;
        const std::string code = positions.Column(P::kCurrCode).GetDisplayText(row);
        const auto named = member->second.find(code);
        if (named == member->second.end()) return;
        const std::string security = positions.Column(P::kSecCode).GetDisplayText(row);
        Totals values;
        for (int i = 0; i < G::kTotalCount; ++i) {
            values[i] =
                ReadDisplayedNumber(positions.Column(static_cast<P::Field>(P::kOpenBal + i)).GetDisplayText(row));
        }
        for (const std::string& group : named->second) {
            const std::string key = group + "|" + security;
            if (!m_target->FindRow(key)) {
                CTRow* added = m_target->GetRow(m_target->AddRow(key));
                added->SetDecimals(code == "SUR" ? 2 : 0);
                m_table.Column(G::kGroupName).SetValue(*added, group);
                m_table.Column(G::kSecCode).SetValue(*added, security);
                m_table.Column(G::kSecName).SetValue(*added, positions.Column(P::kSecName).GetDisplayText(row));
            }
            auto [it, fresh] = totals[group].try_emplace(security);
            if (fresh) it->second.fill(0.0);
            for (int i = 0; i < G::kTotalCount; ++i)
                it->second[i] += values[i];
        }
    });

    for (const auto& [group, securities] : totals) {
        for (const auto& [security, sums] : securities) {
            CTRow* row = m_target->FindRow(group + "|" + security);
            if (!row) continue;
            for (int i = 0; i < G::kTotalCount; ++i) {
                m_table.Column(static_cast<G::Field>(G::kOpenBal + i))
                    .SetValue(*row, FormatStr("%.*lf", row->GetDecimals(), sums[i]));
            }
        }
    }
}
