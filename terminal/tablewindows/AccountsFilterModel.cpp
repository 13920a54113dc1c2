/*
 * Copies an accounts table into position-indexed vectors and keeps the user's choice as two sets
 * of positions. Load fills them from the table's marks, the Choose and GiveUp methods edit them,
 * and ApplyMarks writes the chosen rows back as marks. Throughout, a row is in chosenRows_ only
 * while its account is in chosenAccounts_.
 */
#include "terminal/tablewindows/AccountsFilterModel.h"

#include <mutex>

#include "platform/Cp1251.h"

#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {

// Stock leaves the switch for the final return, which also serves a value outside the enumeration.
ClientFilterTables ClientTablesOf(FilterMarket market)
{
    switch (market) {
    case FilterMarket::Forts: return {"forts_accounts", "member_account", "FortsClients"};
    case FilterMarket::Rts: return {"rts_accounts", "firmaccount", "RtsClients"};
    case FilterMarket::Stock: break;
    }
    return {"accounts", "firmaccount", "Clients"};
}

std::string FilterRowsGoneText(const std::vector<std::string>& gone)
{
    std::string names;
    for (const std::string& name : gone)
        names += (names.empty() ? "" : ", ") + name;
    return W("Список обновился с сервера, пока было открыто окно, и в нём больше нет: ") + names +
           W(".\nФильтр не применён: закройте окно и откройте его снова.");
}

void AccountsFilterModel::Load(const CTRowSet& set, FilterMarket market)
{
    *this = AccountsFilterModel();
    std::lock_guard lock(set.GetRowsLock());
    const CTHeader& header = set.GetHeader();
    const int accountColumn = header.FindColumn(ClientTablesOf(market).accountColumn);
    const int codeColumn = header.FindColumn("memberid");
    const int nameColumn = header.FindColumn("membername");
    const auto cell = [](const CTRow* row, int column) {
        return column >= 0 && row ? row->GetText(column) : std::string();
    };
    const int count = set.GetCount();
    for (int r = 0; r < count; ++r) {
        const CTRow* row = set.GetRow(r);
        const std::string account = cell(row, accountColumn);
        clientTexts_.push_back(cell(row, codeColumn) + " - " + account + " - " + cell(row, nameColumn));
        rowKeys_.push_back(set.GetKeyText(r));
        // Accounts are numbered as first met: rows with X, Y, X give accounts_ {X, Y},
        // accountRows_ {{0, 2}, {1}} and rowAccount_ {0, 1, 0}.
        int position = -1;
        for (int a = 0; a < AccountCount(); ++a)
            if (accounts_[a] == account) position = a;
        if (position < 0) {
            position = AccountCount();
            accounts_.push_back(account);
            accountRows_.emplace_back();
        }
        accountRows_[position].push_back(r);
        rowAccount_.push_back(position);
        // One marked row is enough to choose its account; the account's unmarked rows stay
        // unchosen clients.
        if (row && row->GetMark() != 0) {
            chosenAccounts_.insert(position);
            chosenRows_.insert(r);
        }
    }
}

void AccountsFilterModel::ChooseAccounts(const std::vector<int>& accounts)
{
    for (int a : accounts) {
        // An account already chosen is skipped, so choosing it again does not wipe the choice
        // among its clients.
        if (a < 0 || a >= AccountCount() || !chosenAccounts_.insert(a).second) continue;
        for (int r : accountRows_[a])
            chosenRows_.erase(r);
    }
    changed_ = true;
}

void AccountsFilterModel::GiveUpAccounts(const std::vector<int>& accounts)
{
    for (int a : accounts) {
        // A position out of range is never in the set, so this test also guards the index into
        // accountRows_.
        if (chosenAccounts_.erase(a) == 0) continue;
        for (int r : accountRows_[a])
            chosenRows_.erase(r);
    }
    changed_ = true;
}

void AccountsFilterModel::ChooseClients(const std::vector<int>& rows)
{
    // Rows of an account that is not chosen are ignored, which keeps the two sets consistent.
    for (int r : rows)
        if (r >= 0 && r < RowCount() && chosenAccounts_.contains(rowAccount_[r])) chosenRows_.insert(r);
    changed_ = true;
}

void AccountsFilterModel::GiveUpClients(const std::vector<int>& rows)
{
    for (int r : rows)
        chosenRows_.erase(r);
    changed_ = true;
}

FilterMarks AccountsFilterModel::ApplyMarks(CTRowSet& set, std::string_view extraAccount) const
{
    std::lock_guard lock(set.GetRowsLock());
    FilterMarks out;
    std::vector<CTRow*> rows;
    for (int r : chosenRows_) {
        // Looked up by key, because a reload may have given the row another number.
        if (CTRow* row = set.FindRow(rowKeys_[r]))
            rows.push_back(row);
        else
            out.gone.push_back(clientTexts_[r]);
    }
    // All rows are looked up before any mark is touched, so one missing client leaves the previous
    // filter marks whole.
    if (!out.Applied()) return out;
    // Clearing and marking happen under the same lock, so a reader that takes it never meets a
    // half-written filter.
    set.SetMarkAll(0, false);
    const int codeColumn = set.GetHeader().FindColumn("memberid");
    for (CTRow* row : rows) {
        row->SetMark(1);
        if (!extraAccount.empty() && codeColumn >= 0 && row->GetText(codeColumn) == extraAccount) out.extraKept = true;
    }
    return out;
}

}  // namespace kestra::tablewindows
