// What the account and client filter dialogs edit, apart from their lists:
// the market's accounts table read into trading accounts (one per distinct
// account text, each with its rows) and clients (one per row), which of them
// are chosen, and the marks that choosing writes back into the table. A
// client is held by its row's key: the table can be reloaded from the server
// while the dialog is open, and its rows found again only by their keys.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tablewindows/models/FilterItemOrder.h"

class CTRowSet;

namespace kestra::tablewindows {

// The reference tables of one market.
enum class FilterMarket { Stock = 0, Forts = 1, Rts = 2 };

struct ClientFilterTables {
    std::string accounts;  // the accounts reference table
    std::string accountColumn;
    std::string filterName;  // the server filter the marks become
};
ClientFilterTables ClientTablesOf(FilterMarket market);

// What writing a filter's marks came to. The rows are found again by their
// keys; when one the user chose is no longer in the table (it was reloaded
// meanwhile), no mark is changed and `gone` lists what is missing.
struct FilterMarks {
    std::vector<std::string> gone;  // the texts of the chosen items not found
    bool extraKept = false;         // a marked row's "memberid" is the extra account
    bool Applied() const { return gone.empty(); }
};

// The user's message for marks that could not be written.
std::string FilterRowsGoneText(const std::vector<std::string>& gone);

class AccountsFilterModel {
public:
    // Reads the table under its rows lock: accounts in order of their first
    // row; an account is chosen when one of its rows is marked.
    void Load(const CTRowSet& accounts, FilterMarket market);

    int AccountCount() const { return static_cast<int>(accounts_.size()); }
    const std::string& AccountText(int account) const { return accounts_[account]; }
    const std::vector<int>& RowsOf(int account) const { return accountRows_[account]; }
    // Clients by their position: the row they had when the table was read.
    int RowCount() const { return static_cast<int>(clientTexts_.size()); }
    // code " - " account " - " name
    const std::string& ClientText(int row) const { return clientTexts_[row]; }
    const std::string& RowKey(int row) const { return rowKeys_[row]; }
    int AccountOfRow(int row) const { return rowAccount_[row]; }

    bool IsAccountChosen(int account) const { return chosenAccounts_.contains(account); }
    bool IsClientChosen(int row) const { return chosenRows_.contains(row); }

    // Newly chosen accounts list all their clients as not chosen.
    void ChooseAccounts(const std::vector<int>& accounts);
    // Their clients leave both client lists.
    void GiveUpAccounts(const std::vector<int>& accounts);
    void ChooseClients(const std::vector<int>& rows);
    void GiveUpClients(const std::vector<int>& rows);

    // An empty client choice can be neither applied nor confirmed.
    bool CanConfirm() const { return !chosenRows_.empty(); }
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // Under the table's rows lock, each chosen client's row found by its key;
    // when all are found, every mark is cleared, then each of them marked.
    // `extraKept` tells whether a marked row's "memberid" is `extraAccount`
    // (non-empty).
    FilterMarks ApplyMarks(CTRowSet& accounts, std::string_view extraAccount) const;

private:
    std::vector<std::string> accounts_;
    std::vector<std::vector<int>> accountRows_;
    std::vector<std::string> clientTexts_;
    std::vector<std::string> rowKeys_;
    std::vector<int> rowAccount_;
    std::set<int> chosenAccounts_;
    std::set<int> chosenRows_;
    bool changed_ = false;
};

}  // namespace kestra::tablewindows
