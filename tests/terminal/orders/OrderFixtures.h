// The order model's services over real row sets: session values, rights,
// settings and tables that a test fills, and the journal and warnings it records.
#pragma once
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/orders/OrderServices.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orders::test {

struct Col {
    std::string name;
    int width = 12;
};

inline CTRowSet& MakeTable(std::map<std::string, std::unique_ptr<CTRowSet>, std::less<>>& into, const std::string& name,
                           const std::vector<Col>& columns)
{
    auto rows = std::make_unique<CTRowSet>();
    rows->SetName(name);
    for (const Col& c : columns)
        rows->GetHeader().AddColumn(c.name, c.width, 0, -1);
    CTRowSet& ref = *rows;
    into[name] = std::move(rows);
    return ref;
}

inline CTRow& AddRow(CTRowSet& rows, const std::string& key, const std::map<std::string, std::string>& cells)
{
    CTRow* row = rows.GetRow(rows.AddRow(key));
    for (const auto& [name, value] : cells)
        row->SetTextByName(name, value);
    return *row;
}

class FakeOrderServices : public OrderServices {
public:
    std::map<std::string, std::string, std::less<>> session{{"MicexInterface", "23.0.0.0"}, {"MicexMarket", "0"}};
    std::string role = "CLIEN";
    std::string login = "TRADER1";
    std::set<std::string, std::less<>> rights;
    std::string accountType = "FUND+";
    bool replaceCpBs = false;
    std::string extraAccount;
    OrderSwitches switches;
    std::map<std::string, std::string, std::less<>> lastUsed;
    SGrainPurchase grainPurchase;
    std::map<std::string, std::unique_ptr<CTRowSet>, std::less<>> serverTables;
    std::map<std::string, std::shared_ptr<CTableProcess>, std::less<>> serverProcesses;
    std::map<std::string, std::unique_ptr<CTRowSet>, std::less<>> referenceSets;
    std::map<std::string, CEnumData, std::less<>> enumerations;
    std::vector<std::pair<int, std::string>> journal;
    std::vector<std::string> warnings;
    // What happens while the next warning box is open (a reconnect).
    std::function<void()> whileWarning;
    // The boards dictionary, when a test gives one.
    std::unique_ptr<CDataBoards> boards;
    // The reference sets are being reloaded: a hold that waits runs
    // `whileWaiting` (where a test ends the reload) and then reads this
    // again, taking the sets as being read while it is still set; a hold
    // that does not wait holds nothing meanwhile.
    bool referenceReloading = false;
    std::function<void()> whileWaiting;
    // The server's session began afresh and its answer is still to be read:
    // the sets hold the old session's rows, which are no answer.
    bool answerUnread = false;
    mutable int referenceWaits = 0;
    // The refill of a reload whose notice waits for the top (a test sets it
    // when it reloads the sets while the trader acts): a command of the
    // trader's runs it first.
    std::function<void()> refillDue;
    int commandRefills = 0;  // refills a command of the trader's ran
    // The reference tables' hold, which no reload here ever takes.
    mutable tables::ReferenceHold referenceHold;

    std::string SessionParameter(std::string_view name) const override
    {
        auto it = session.find(name);
        return it == session.end() ? std::string() : it->second;
    }
    std::string UserRole() const override { return role; }
    std::string LoginName() const override { return login; }
    bool HasUserRight(std::string_view right) const override { return rights.count(std::string(right)) != 0; }
    std::string AccountType() const override { return accountType; }
    bool ReplaceCounterpartyBuySell() const override { return replaceCpBs; }
    std::string ExtraAccount() const override { return extraAccount; }
    OrderSwitches Switches() const override { return switches; }
    std::string LastUsedValue(std::string_view name) const override
    {
        auto it = lastUsed.find(name);
        return it == lastUsed.end() ? std::string() : it->second;
    }
    void SetLastUsedValue(std::string_view name, std::string_view value) override
    {
        lastUsed[std::string(name)] = std::string(value);
    }
    SGrainPurchase GrainPurchase() const override { return grainPurchase; }
    void SetGrainPurchase(const SGrainPurchase& choice) override { grainPurchase = choice; }
    CTRowSet* ServerTable(std::string_view name) const override
    {
        auto it = serverTables.find(name);
        return it == serverTables.end() ? nullptr : it->second.get();
    }
    std::shared_ptr<CTableProcess> ServerTableProcess(std::string_view name) const override
    {
        auto it = serverProcesses.find(name);
        return it == serverProcesses.end() ? nullptr : it->second;
    }
    CTRowSet* ReferenceSet(std::string_view name) const override
    {
        auto it = referenceSets.find(name);
        return it == referenceSets.end() ? nullptr : it->second.get();
    }
    int ReferenceRows(std::string_view name) const override
    {
        const CTRowSet* rows = ReferenceSet(name);
        return rows ? rows->GetCount() : 0;
    }
    tables::ReferenceReading HoldReferenceSets(bool wait) const override
    {
        ++referenceWaits;
        if (referenceReloading && !wait) return tables::ReferenceReading::NotHeld();
        if (referenceReloading && whileWaiting) whileWaiting();
        // Whole once the reload is done: its hold says so.
        if (referenceReloading || answerUnread)
            referenceHold.NewSession();
        else if (!referenceHold.Whole())
            referenceHold.AnswerRead(referenceHold.Session());
        return tables::ReferenceReading(referenceHold, true);
    }
    void RefillBeforeCommand() override
    {
        if (std::function<void()> refill = std::exchange(refillDue, nullptr)) {
            ++commandRefills;
            refill();
        }
    }
    const CDataBoards* Boards() const override { return boards.get(); }
    const CEnumData* Enumeration(std::string_view name) const override
    {
        auto it = enumerations.find(name);
        return it == enumerations.end() ? nullptr : &it->second;
    }
    int BoardMarketFlags(std::string_view) const override { return 8; }
    int InstrumentClass(const CTRow&) const override { return 0; }
    void AddJournalRecord(int type, const std::string& text) override { journal.emplace_back(type, text); }
    void ShowWarning(const std::string& text) override
    {
        warnings.push_back(text);
        if (std::function<void()> meanwhile = std::exchange(whileWarning, nullptr)) meanwhile();
    }
};

// Lists clients with their trade accounts in the reference set "accounts",
// as the session's answer holds them, adding to what it lists already.
inline void ListClients(FakeOrderServices& s, std::initializer_list<std::pair<const char*, const char*>> clients)
{
    CTRowSet* accounts = s.ReferenceSet("accounts");
    if (!accounts) accounts = &MakeTable(s.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}});
    for (const auto& [client, tradeAccount] : clients)
        AddRow(*accounts, std::string(client) + tradeAccount, {{"memberid", client}, {"firmaccount", tradeAccount}});
}

// The reference sets as the session's answer lists SBER of TQBR (its lot
// and decimals as given) and the client C1 with the trade account L01, both
// chosen in the filters.
inline void ListSberForC1(FakeOrderServices& s, const char* lot = "1", const char* decimals = "2")
{
    AddRow(
        MakeTable(s.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}, {"etc_decimals"}, {"facevalue"}}),
        "TQBRSBER        ", {{"etc_shortname", "SBER"}, {"etc_lotsize", lot}, {"etc_decimals", decimals}})
        .SetMark(1);
    AddRow(MakeTable(s.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}}), "C1L01",
           {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}})
        .SetMark(1);
}

}  // namespace kestra::orders::test
