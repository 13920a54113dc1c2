// What the broker's account and client filter (the dialog with search fields
// and contract columns) edits: one item per trading account and one per
// client row of the stock market's accounts table, each with its choice.
// A client's choice is kept while its account is given up, so choosing the
// account again brings its clients back as they were. A client is held by
// its row's key, as the table may be reloaded while the dialog is open.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tablewindows/AccountsFilterModel.h"

class CTRowSet;

namespace kestra::tablewindows {

struct BrokerFilterItem {
    std::string name, nameUpper;
    std::string code, codeUpper;
    std::string account, accountUpper;
    std::string contract, contractUpper;
    std::string contractDateText;   // DD.MM.YYYY
    std::string contractDate;       // as stored
    std::int32_t index = 0;         // client: row index when read; account: position
    std::int32_t parentIndex = -1;  // client: position of its account
    std::string rowKey;             // client: its row's key, by which Apply finds the row
    bool selected = false;

    FilterItemTexts Texts() const { return {codeUpper, nameUpper, account, contractUpper, contractDate}; }
    // An empty search matches; else its upper-case form occurs in the name,
    // the account, the code or the contract.
    bool Matches(std::string_view search) const;
};

// "YYYYMMDD" as "DD.MM.YYYY"; "00000000" and other texts as they are.
std::string ContractDateText(std::string_view stored);

class BrokerFilterModel {
public:
    // Reads the table under its rows lock. No items when it lacks "firmaccount".
    void Load(const CTRowSet& accounts);

    const std::vector<BrokerFilterItem>& Accounts() const { return accounts_; }
    const std::vector<BrokerFilterItem>& Clients() const { return clients_; }

    // Positions of the accounts of one side that match the search, in
    // ascending order of their text.
    std::vector<int> ListAccounts(bool chosen, std::string_view search) const;
    // Positions of the clients of chosen accounts on one side that match the
    // search, sorted by the column (stable: alike items keep table order).
    std::vector<int> ListClients(bool chosen, std::string_view search, int column, bool descending) const;

    void SetAccountsChosen(const std::vector<int>& positions, bool chosen);
    void SetClientsChosen(const std::vector<int>& positions, bool chosen);

    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // Under the table's rows lock, the row of each chosen client of a chosen
    // account found by its key; when all are found, every mark is cleared,
    // then each of them marked.
    FilterMarks ApplyMarks(CTRowSet& accounts, std::string_view extraAccount) const;

private:
    bool IsClientShown(const BrokerFilterItem& client) const;

    std::vector<BrokerFilterItem> accounts_;
    std::vector<BrokerFilterItem> clients_;
    bool changed_ = false;
};

}  // namespace kestra::tablewindows
