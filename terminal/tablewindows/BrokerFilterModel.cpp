/*
 * Turns the rows of a table into accounts and clients that can be chosen, and writes the choice
 * back as row marks. Load fills both lists and ties each client to its account by position; the
 * List methods then return positions in those lists, which the Set methods take back. Choosing an
 * account touches only that account's flag, and a client counts as shown through its parent's
 * flag. ApplyMarks finds rows again by key, so it needs no row index from Load.
 */
#include "terminal/tablewindows/BrokerFilterModel.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {

bool BrokerFilterItem::Matches(std::string_view search) const
{
    // Without this check the result would be the same, since an empty text is found in any string;
    // it saves the conversion.
    if (search.empty()) return true;
    const std::string wanted = cp1251::Upper(search);
    for (const std::string* text : {&nameUpper, &accountUpper, &codeUpper, &contractUpper})
        if (text->find(wanted) != std::string::npos) return true;
    return false;
}

std::string ContractDateText(std::string_view stored)
{
    // For "20240315" the pieces taken are "15", "03" and "2024", giving "15.03.2024". Only the
    // length is checked, not that the characters are digits.
    if (stored.size() != 8 || stored == "00000000") return std::string(stored);
    std::string out;
    out.append(stored.substr(6, 2)).append(".").append(stored.substr(4, 2)).append(".").append(stored.substr(0, 4));
    return out;
}

void BrokerFilterModel::Load(const CTRowSet& set)
{
    *this = BrokerFilterModel();
    std::lock_guard lock(set.GetRowsLock());
    const CTHeader& header = set.GetHeader();
    const int accountColumn = header.FindColumn("firmaccount");
    // The model was reset first, so leaving here gives empty lists and a cleared changed flag, not
    // the previous contents.
    if (accountColumn < 0) return;
    const int nameColumn = header.FindColumn("membername");
    const int codeColumn = header.FindColumn("memberid");
    const int contractColumn = header.FindColumn("contract_number");
    const int dateColumn = header.FindColumn("contract_date");
    // Other columns may be absent; their texts are then empty.
    const auto cell = [](const CTRow& row, int column) { return column >= 0 ? row.GetText(column) : std::string(); };

    std::map<std::string, int, std::less<>> positions;
    const int count = set.GetCount();
    for (int r = 0; r < count; ++r) {
        const CTRow& row = *set.GetRow(r);
        const std::string account = cell(row, accountColumn);
        const bool marked = row.GetMark() != 0;
        // The candidate position is the list's size before the item is added. Rows with accounts
        // A, B, A get positions 0, 1, 0, and the third row adds no account.
        auto [it, added] = positions.try_emplace(account, static_cast<int>(accounts_.size()));
        if (added) {
            BrokerFilterItem item;
            item.name = item.code = item.account = account;
            item.nameUpper = item.codeUpper = item.accountUpper = cp1251::Upper(account);
            item.index = it->second;
            accounts_.push_back(std::move(item));
        }
        // One marked row is enough to choose the account; later unmarked rows do not undo it.
        if (marked) accounts_[it->second].selected = true;

        BrokerFilterItem client;
        client.name = cell(row, nameColumn);
        client.nameUpper = cp1251::Upper(client.name);
        client.code = cell(row, codeColumn);
        client.codeUpper = cp1251::Upper(client.code);
        client.account = account;
        client.accountUpper = cp1251::Upper(account);
        client.contract = cell(row, contractColumn);
        client.contractUpper = cp1251::Upper(client.contract);
        client.contractDate = cell(row, dateColumn);
        client.contractDateText = ContractDateText(client.contractDate);
        client.index = r;
        client.parentIndex = it->second;
        client.rowKey = set.GetKeyText(r);
        client.selected = marked;
        clients_.push_back(std::move(client));
    }
}

bool BrokerFilterModel::IsClientShown(const BrokerFilterItem& client) const
{
    return client.parentIndex >= 0 && client.parentIndex < static_cast<int>(accounts_.size()) &&
           accounts_[client.parentIndex].selected;
}

std::vector<int> BrokerFilterModel::ListAccounts(bool chosen, std::string_view search) const
{
    std::vector<int> out;
    for (int a = 0; a < static_cast<int>(accounts_.size()); ++a)
        if (accounts_[a].selected == chosen && accounts_[a].Matches(search)) out.push_back(a);
    // Positions are sorted, not items, so parentIndex stays valid.
    std::stable_sort(out.begin(), out.end(), [this](int a, int b) { return accounts_[a].code < accounts_[b].code; });
    return out;
}

std::vector<int> BrokerFilterModel::ListClients(bool chosen, std::string_view search, int column, bool descending) const
{
    std::vector<int> out;
    for (int c = 0; c < static_cast<int>(clients_.size()); ++c)
        if (IsClientShown(clients_[c]) && clients_[c].selected == chosen && clients_[c].Matches(search))
            out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        // Texts() passes the date as stored, year first; the displayed form would order by day.
        return CompareFilterItems(clients_[a].Texts(), clients_[b].Texts(), column, descending) < 0;
    });
    return out;
}

void BrokerFilterModel::SetAccountsChosen(const std::vector<int>& positions, bool chosen)
{
    for (int a : positions)
        if (a >= 0 && a < static_cast<int>(accounts_.size())) accounts_[a].selected = chosen;
    // Set even when the list is empty or no flag took a new value.
    changed_ = true;
}

void BrokerFilterModel::SetClientsChosen(const std::vector<int>& positions, bool chosen)
{
    for (int c : positions)
        if (c >= 0 && c < static_cast<int>(clients_.size())) clients_[c].selected = chosen;
    changed_ = true;
}

FilterMarks BrokerFilterModel::ApplyMarks(CTRowSet& set, std::string_view extraAccount) const
{
    // Held to the end, because the row pointers collected below are used after the search.
    std::lock_guard lock(set.GetRowsLock());
    FilterMarks out;
    std::vector<CTRow*> rows;
    for (const BrokerFilterItem& client : clients_) {
        if (!client.selected || !IsClientShown(client)) continue;
        if (CTRow* row = set.FindRow(client.rowKey))
            rows.push_back(row);
        else
            out.gone.push_back(client.code + " - " + client.account + " - " + client.name);
    }
    // Nothing has been marked or cleared yet, so a return here leaves the table's marks as they
    // were.
    if (!out.Applied()) return out;
    set.SetMarkAll(0, false);
    const int codeColumn = set.GetHeader().FindColumn("memberid");
    for (CTRow* row : rows) {
        row->SetMark(1);
        if (!extraAccount.empty() && codeColumn >= 0 && row->GetText(codeColumn) == extraAccount) out.extraKept = true;
    }
    return out;
}

}  // namespace kestra::tablewindows
