/*
 * Totals member positions by account group and instrument, and builds the filter text that selects
 * one group's positions. Both start from the groups' "clients" text, split into member and code
 * pairs. The processor asks its callback for the map of pairs to groups on each run, sums the
 * matching position rows, then writes the sums into target rows keyed "group|security". Money
 * positions differ between the two: the map gives "SUR" to the first group naming a member and to
 * groups that list it themselves, while the filter includes it for every member of the group.
 */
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
    // Thousands separators go first, so "1 234 567" is parsed as 1234567; an empty cell counts as
    // zero.
    std::erase(text, ' ');
    return text.empty() ? 0.0 : ParseDouble(text);
}

}  // namespace

std::vector<GroupClientPair> SplitGroupClients(std::string_view clients)
{
    std::vector<GroupClientPair> pairs;
    while (!clients.empty()) {
        // With no comma left, find gives npos and substr takes the whole rest. "A@X, B,," gives A
        // with code X and B with an empty code; the empty items are dropped.
        const size_t comma = clients.find(',');
        const std::string item = kestra::Trim(clients.substr(0, comma));
        clients = comma == std::string_view::npos ? std::string_view() : clients.substr(comma + 1);
        if (item.empty()) continue;
        // Only the first '@' splits, so "A@X@Y" has the code "X@Y". Blanks next to the '@' are
        // kept, since only the item as a whole is trimmed.
        const size_t at = item.find('@');
        if (at == std::string::npos)
            pairs.push_back({item, {}});
        else
            pairs.push_back({item.substr(0, at), item.substr(at + 1)});
    }
    return pairs;
}

GroupClientsMap BuildGroupClientsMap(const CTRowSet& accountGroups)
{
    GroupClientsMap map;
    const CTHeader& header = accountGroups.GetHeader();
    const int groupColumn = header.FindColumn("group");
    const int clientsColumn = header.FindColumn("clients");
    if (groupColumn < 0) return map;
    auto add = [](std::vector<std::string>& groups, const std::string& group) {
        // A group naming a pair twice still counts its positions once.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    };
    accountGroups.ForEachRow([&](const CTRow& row) {
        const std::string group = row.GetDisplayText(groupColumn);
        if (clientsColumn < 0) return;
        for (const GroupClientPair& pair : SplitGroupClients(row.GetText(clientsColumn))) {
            // Must be read before map[pair.client] creates the entry, or no group would ever count
            // as the first. With G1 listing "A@X" and then G2 listing "A@Y", A ends with X for G1,
            // Y for G2 and SUR for G1 alone.
            const bool firstMeeting = !map.contains(pair.client);
            auto& codes = map[pair.client];
            add(codes[pair.code], group);
            if (firstMeeting) add(codes["SUR"], group);
        }
    });
    return map;
}

namespace {

// A value as the filter compares a text cell: padded to the column's width
// (the given width when the column declares none).
std::string Padded(std::string value, const CTColumn* column, size_t fallback)
{
    // A value longer than the target is not cut. Without a declared width, "SUR" with fallback 12
    // gets nine blanks, and fallback 0 leaves the value as it is.
    const int width = column ? column->GetWidth() : 0;
    const size_t target = width > 0 ? static_cast<size_t>(width) : fallback;
    if (value.size() < target) value.append(target - value.size(), ' ');
    return value;
}

}  // namespace

std::string BuildGroupPositionsFilter(const CTRowSet& positions, const CTRowSet& accountGroups, std::string_view group)
{
    const CTHeader& header = positions.GetHeader();
    const int memberIndex = header.FindColumn("MEMBERID");
    const int currencyIndex = header.FindColumn("CURRCODE");
    const CTColumn* memberColumn = memberIndex >= 0 ? header.GetColumn(memberIndex) : nullptr;
    const CTColumn* currencyColumn = currencyIndex >= 0 ? header.GetColumn(currencyIndex) : nullptr;
    const int member = std::max(memberIndex, 0);
    const int currency = std::max(currencyIndex, 0);
    // A term "<column>=\x03<value>\x03" as the filter reads it.
    auto term = [](std::string& out, int column, std::string_view value) {
        out.append(std::to_string(column)).append("=\x03").append(value).append(1, '\x03');
    };
    std::string none;
    term(none, member, "!");
    const int groupColumn = accountGroups.GetHeader().FindColumn("group");
    const int clientsColumn = accountGroups.GetHeader().FindColumn("clients");
    if (groupColumn < 0 || clientsColumn < 0) return none;
    std::string clients;
    bool found = false;
    accountGroups.ForEachRow([&](const CTRow& row) {
        // The first row with the group's name wins; the flag makes the remaining rows pass without
        // effect, as the loop is not left early.
        if (found || row.GetText(groupColumn) != group) return;
        clients = row.GetText(clientsColumn);
        found = true;
    });
    // Keyed by member, so several items of one member join in one bracket, and members come out in
    // ascending order.
    std::map<std::string, std::vector<std::string>> codes;
    for (const GroupClientPair& pair : SplitGroupClients(clients)) {
        auto& list = codes[pair.client];
        // Put in once per member, ahead of the listed codes, even when the group's text does not
        // name it.
        if (list.empty()) list.push_back(Padded("SUR", currencyColumn, 12));
        list.push_back(Padded(pair.code, currencyColumn, 0));
    }
    if (codes.empty()) return none;
    std::string filter;
    // For member A with code X, member column 0 and currency column 2, this gives
    // (0=A&(2=SUR|2=X)), with the \x03 marks and the padding left out here. Further members follow
    // after a '|'.
    for (const auto& [client, list] : codes) {
        if (!filter.empty()) filter += '|';
        filter += '(';
        term(filter, member, Padded(client, memberColumn, 5));
        filter += "&(";
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) filter += '|';
            term(filter, currency, list[i]);
        }
        filter += "))";
    }
    return filter;
}

// The names must stand in the order of the Field enum, because Column() uses the enum value as the
// array index.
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
    // Same order as the Field enum, which indexes m_columns; a new column needs its place in both.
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
    // Room for all columns is taken at once, so growth never moves a reference already passed to
    // AddColumn.
    m_columns.reserve(kFieldCount);
    for (const Definition& column : kColumns) {
        m_columns.emplace_back(column.name, W(column.caption));
        AddColumn(m_columns.back(), column.kind);
    }
}

// Building m_table adds the computed columns to the target at once, before any Process call. The
// target is kept as a plain pointer, so it must outlive the processor.
GroupMembersPositionsUpdateProcessor::GroupMembersPositionsUpdateProcessor(CTRowSet* target, GroupsSource groups)
    : m_target(target), m_table(target), m_groups(std::move(groups))
{
}

void GroupMembersPositionsUpdateProcessor::Process(CTableProcess& source, const ChangedRows&)
{
    // Cleared before the checks below, so a run that ends early leaves an empty table rather than
    // old totals.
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

    // Group, then security, to running sums. They stay doubles until all rows are read, so
    // rounding to the shown decimals happens once per total and not once per row.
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
            // The seven figures from kOpenBal to kNetto stand in the same order in both enums, so
            // one offset picks the same figure on either side. Reordering one enum alone would mix
            // up the totals.
            values[i] =
                ReadDisplayedNumber(positions.Column(static_cast<P::Field>(P::kOpenBal + i)).GetDisplayText(row));
        }
        // A position counts in full for each group that names its member and code.
        for (const std::string& group : named->second) {
            const std::string key = group + "|" + security;
            if (!m_target->FindRow(key)) {
                CTRow* added = m_target->GetRow(m_target->AddRow(key));
                // The first position met for a group and security settles the decimals: with 2, a
                // sum of 1234.56 is written as "1234.56", with 0 as "1235".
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
