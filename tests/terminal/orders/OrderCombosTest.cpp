// The standard combos of the order forms filled from the reference tables and
// the choice written back into the order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/LockOrder.h"
#include "tests/terminal/orders/FakeCombo.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

using test::FakeCombo;

// The texts a list shows, in its order.
std::vector<std::string> Texts(const FakeCombo& combo)
{
    std::vector<std::string> texts;
    for (const auto& item : combo.items)
        texts.push_back(item.first);
    return texts;
}

class FakeText : public IOrderText {
public:
    void SetText(const std::string& t) override { text = t; }
    void Show(bool on) override { shown = on; }
    std::string text;
    bool shown = false;
};

class FakeWindow : public IOrderWindowCommands {
public:
    void PostCommand(unsigned id, unsigned argument) override { posted.emplace_back(id, argument); }
    std::vector<std::pair<unsigned, unsigned>> posted;
};

// Board classes by board code, as the boards dictionary would give them.
class BoardServices : public FakeOrderServices {
public:
    int BoardMarketFlags(std::string_view board) const override
    {
        using namespace kestra::tables;
        if (board == "TQBR" || board == "SMAL" || board == "smaL") return kMarketStockAndBond;
        if (board == "DEPZ") return kMarketDeposit;
        if (board == "EQRP") return kMarketRepo;
        if (board == "EQRC") return kMarketRepoCp;
        if (board == "PSEQ") return kMarketRps;
        return 0;
    }
    int InstrumentClass(const CTRow& row) const override { return row.GetKey().substr(0, 4) == "PSEQ" ? 3 : 1; }
};

struct Securities {
    BoardServices s;
    Securities()
    {
        CTRowSet& sec = MakeTable(s.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
        for (const char* board : {"TQBR", "SMAL", "smaL", "DEPZ", "EQRP", "EQRC", "PSEQ"})
            AddRow(sec, std::string(board) + "AAA         ", {{"etc_shortname", std::string("A@") + board}});
        CTRowSet& boards = MakeTable(s.referenceSets, "boards", {{"etc_boardname"}});
        AddRow(boards, "TQBR", {{"etc_boardname", "T+"}});
    }
    std::vector<std::string> List(int kind, int action = 0)
    {
        COrderData o(s);
        o.SetKind(kind);
        o.SetAction(action);
        FakeCombo combo;
        FillSecurityCombo(o, combo);
        enabled = combo.enabled;
        return Texts(combo);
    }
    bool enabled = false;
};

TEST(OrderCombos, InstrumentsByBoardClassOfTheKind)
{
    Securities f;
    EXPECT_EQ(f.List(0), (std::vector<std::string>{"A@TQBR - T+", "A@SMAL", "A@smaL"}));
    EXPECT_TRUE(f.enabled);
    EXPECT_EQ(f.List(5), (std::vector<std::string>{"A@TQBR"})) << "no board named smal in any case, no board name";
    EXPECT_EQ(f.List(12), (std::vector<std::string>{"A@DEPZ"}));
    EXPECT_FALSE(f.enabled) << "a single item";
    EXPECT_EQ(f.List(21), (std::vector<std::string>{"A@EQRP"}));
    EXPECT_EQ(f.List(22), (std::vector<std::string>{"A@EQRC"}));
    EXPECT_EQ(f.List(15), (std::vector<std::string>{"A@PSEQ"}));
    f.List(0, kActionWithdraw);
    EXPECT_FALSE(f.enabled) << "an order being changed or withdrawn keeps its instrument";
    // In market mode 2 the instrument class decides.
    f.s.session["MicexMarket"] = "2";
    EXPECT_EQ(f.List(16), (std::vector<std::string>{"A@PSEQ"}));
    EXPECT_EQ(f.List(0).size(), 0u);
}

// The stock kind's list of the fixture's instruments, A@TQBR first, filled
// for an order that names `key` (and `name` as the instrument it shows):
// a new order's, or one loaded from a row, the pocket or a file. Only a new
// order's default gives way to the list's first entry. A loaded order's
// instrument the kind does not offer, one that left, and one the order names
// without a key are none, held as gone under the name the order shows (a
// loaded order that names none is held too, to be named as not chosen); while
// the session's answer is still to be read a key the list lacks is none and
// named nothing.
TEST(OrderCombos, OnlyANewOrdersDefaultGivesWayToTheListsFirstEntry)
{
    struct Case {
        const char* title;
        bool loaded;
        const char* key;
        const char* name;
        bool unread;
        int selected;
        bool held;  // held as gone
        const char* named;
    } cases[] = {
        {"a new order's listed instrument", false, "SMALAAA         ", "", false, 1, false, ""},
        {"a loaded order's listed instrument", true, "SMALAAA         ", "", false, 1, false, ""},
        {"a new order's default the kind does not offer", false, "EQRPAAA         ", "A@EQRP", false, 0, false, ""},
        {"a loaded order's instrument the kind does not offer", true, "EQRPAAA         ", "A@EQRP", false, -1, true,
         "A@EQRP"},
        {"a new order without an instrument", false, "", "", false, 0, false, ""},
        {"a loaded order naming an instrument without a key", true, "", "WHT3", false, -1, true, "WHT3"},
        {"a loaded order naming no instrument at all", true, "", "", false, -1, true, ""},
        {"a loaded order's instrument that left", true, "TQBRGONE        ", "GONE", false, -1, true, "GONE"},
        {"a new order's instrument that left", false, "TQBRGONE        ", "GONE", false, -1, true, "GONE"},
        {"a loaded order's instrument while the answer is unread", true, "EQRPAAA         ", "A@EQRP", true, -1, false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Securities f;
        f.s.answerUnread = c.unread;
        COrderData o(f.s);
        o.SetLoaded(c.loaded);
        o.SetParam("SecurityKey", std::string_view(c.key));
        o.SetParam("SecurityName", std::string_view(c.name));
        FakeCombo combo;
        FillSecurityCombo(o, combo);
        ASSERT_EQ(Texts(combo), (std::vector<std::string>{"A@TQBR - T+", "A@SMAL", "A@smaL"}));
        EXPECT_EQ(combo.selection, c.selected);
        EXPECT_EQ(o.NothingChosen("SecurityKey"), c.held);
        if (c.held) {
            EXPECT_EQ(*o.GoneEntry("SecurityKey"), c.named);
        }
    }
}

// A choice held as gone (the kind did not offer it) is the choice again in
// a kind whose list offers it, with the order's value; the list of a kind
// that does not goes on holding none.
TEST(OrderCombos, AChoiceHeldAsGoneIsTheChoiceAgainWhereTheListOffersIt)
{
    Securities f;
    COrderData o(f.s);
    o.SetLoaded(true);
    o.SetParam("SecurityKey", std::string_view("EQRPAAA         "));
    FakeCombo combo;
    FillSecurityCombo(o, combo);
    ASSERT_TRUE(o.NothingChosen("SecurityKey"));
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "");
    o.SetKind(12);
    FillSecurityCombo(o, combo);
    EXPECT_EQ(combo.selection, -1) << "the deposit's list does not offer it either";
    EXPECT_TRUE(o.NothingChosen("SecurityKey"));
    o.SetKind(21);
    FillSecurityCombo(o, combo);
    ASSERT_EQ(Texts(combo), (std::vector<std::string>{"A@EQRP"}));
    EXPECT_EQ(combo.selection, 0);
    EXPECT_FALSE(o.NothingChosen("SecurityKey"));
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "EQRPAAA         ");
}

// A merge holds a server table's rows lock while it looks instruments up in
// the reference set. Choosing an instrument must not hold the reference set
// while it waits for the server's instruments table, or the two wait for
// each other for ever. Here a merge stand-in holds SECURITIES, and tries for
// the reference set while the choice reads its row.
TEST(OrderCombos, ChoosingAnInstrumentLetsGoOfTheReferenceSetBeforeTheServerTable)
{
    struct ReadingCombo : FakeCombo {
        std::function<void()> onRead;
        int Selection() const override
        {
            if (onRead) onRead();
            return FakeCombo::Selection();
        }
    };
    Securities f;
    CTRowSet& server = MakeTable(f.s.serverTables, "SECURITIES", {{"ETC_QUOTEBASIS"}});
    AddRow(server, "SMALAAA         ", {{"ETC_QUOTEBASIS", "F"}});
    CTRowSet& reference = *f.s.referenceSets["securities"];
    COrderData o(f.s);
    ReadingCombo combo;
    FillSecurityCombo(o, combo);
    combo.Select(1);

    std::mutex m;
    std::condition_variable cv;
    bool held = false, reading = false, waitedForEver = false;
    std::thread merge([&] {
        std::lock_guard serverLock(server.GetRowsLock());
        {
            std::unique_lock lock(m);
            held = true;
            cv.notify_all();
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return reading; });
        }
        // Two seconds stand for for ever: the choice lets go at once.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!reference.GetRowsLock().try_lock()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                waitedForEver = true;
                return;
            }
            std::this_thread::yield();
        }
        reference.GetRowsLock().unlock();
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return held; });
    }
    combo.onRead = [&] {
        std::lock_guard lock(m);
        reading = true;
        cv.notify_all();
    };
    OnSecuritySelected(o, combo);
    merge.join();
    EXPECT_FALSE(waitedForEver);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "SMALAAA         ");
    EXPECT_TRUE(o.GetQuotedInPercentFlag());
}

TEST(OrderCombos, UnmarkedInstrumentsOnlyWhenChosen)
{
    Securities f;
    f.s.referenceSets["securities"]->GetRow(0)->SetMark(0);
    EXPECT_EQ(f.List(0), (std::vector<std::string>{"A@SMAL", "A@smaL"}));
    COrderData o(f.s);
    o.SetParam("SecurityKey", std::string_view("TQBRAAA         "));
    FakeCombo combo;
    FillSecurityCombo(o, combo);
    ASSERT_EQ(combo.Count(), 3);
    EXPECT_EQ(combo.selection, 0);
    // Choosing another writes its key and instrument figures.
    combo.Select(1);
    OnSecuritySelected(o, combo);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "SMALAAA         ");
    // An item stands for its row by the row's key, whatever its data says.
    combo.items[2].second = 99;
    combo.Select(2);
    OnSecuritySelected(o, combo);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "smaLAAA         ");
}

// The server's list reloaded while the form lists it: a new instrument first,
// one the list shows dropped, another moved. An item is found by its key, so
// the instrument shown is the one chosen wherever its row went; an item whose
// row is gone finds nothing, and the order keeps what it had.
TEST(OrderCombos, AnItemIsFoundByItsKeyAfterTheTableReloadedInAnotherOrder)
{
    Securities f;
    COrderData o(f.s);
    FakeCombo combo;
    FillSecurityCombo(o, combo);
    ASSERT_EQ(Texts(combo), (std::vector<std::string>{"A@TQBR - T+", "A@SMAL", "A@smaL"}));
    ASSERT_EQ(combo.keys, (std::vector<std::string>{"TQBRAAA         ", "SMALAAA         ", "smaLAAA         "}));

    CTRowSet& sec = *f.s.referenceSets["securities"];
    sec.Clear();
    AddRow(sec, "TQBRNEW         ", {{"etc_shortname", "NEW"}});
    AddRow(sec, "smaLAAA         ", {{"etc_shortname", "A@smaL"}, {"etc_lotsize", "7"}});
    AddRow(sec, "TQBRAAA         ", {{"etc_shortname", "A@TQBR"}, {"etc_lotsize", "10"}});

    // The list is as it was; row 0 and row 2 now hold other instruments.
    combo.Select(2);
    OnSecuritySelected(o, combo);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "smaLAAA         ");
    EXPECT_EQ(o.GetLotSize(), 7);
    combo.Select(0);
    OnSecuritySelected(o, combo);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "TQBRAAA         ");
    EXPECT_EQ(o.GetLotSize(), 10);
    {
        std::lock_guard lock(sec.GetRowsLock());
        EXPECT_EQ(ChosenRow(combo, &sec), sec.FindRow("TQBRAAA         "));
    }

    // SMAL left the list: its item, still shown, finds nothing.
    combo.Select(1);
    {
        std::lock_guard lock(sec.GetRowsLock());
        EXPECT_EQ(ChosenRow(combo, &sec), nullptr);
    }
    OnSecuritySelected(o, combo);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "TQBRAAA         ");
    EXPECT_EQ(o.GetLotSize(), 10);
    EXPECT_EQ(FindItemByKey(combo, "SMALAAA         "), 1);
    EXPECT_EQ(FindItemByKey(combo, "TQBRNEW         "), -1);
    EXPECT_EQ(FindItemByKey(combo, ""), -1);
    EXPECT_EQ(RowGoneText(W("Инструмент"), Texts(combo)[1]), W("Инструмент A@SMAL больше не доступен"));

    // Nothing chosen, or an item that stands for no row, finds nothing either.
    combo.Select(-1);
    EXPECT_EQ(ChosenKey(combo), "");
    combo.AddItem(W("(все инструменты)"), 0);
    combo.Select(3);
    EXPECT_EQ(ChosenKey(combo), "");
    std::lock_guard lock(sec.GetRowsLock());
    EXPECT_EQ(ChosenRow(combo, &sec), nullptr);
}

struct Clients {
    FakeOrderServices s;
    Clients()
    {
        CTRowSet& acc = MakeTable(s.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(acc, "1", {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L01"}});
        AddRow(acc, "2", {{"memberid", "C2"}, {"membername", "Second"}, {"firmaccount", "L01"}});
        AddRow(acc, "3", {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L02"}});
        AddRow(acc, "4", {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L03"}});
    }
};

TEST(OrderCombos, ClientsOnceEachAndTheirTradeAccounts)
{
    Clients f;
    COrderData o(f.s);
    o.SetParam("Account", std::string_view("C1"));
    o.SetParam("FirmAccount", std::string_view("L02"));
    FakeCombo clients, accounts;
    FakeText text;
    FillClientCombo(o, clients, text);
    EXPECT_EQ(Texts(clients), (std::vector<std::string>{"C1 - First", "C2 - Second"}));
    EXPECT_EQ(clients.selection, 0);
    EXPECT_TRUE(clients.shown);
    EXPECT_FALSE(text.shown);
    FillFirmAccountCombo(o, clients, accounts);
    EXPECT_EQ(Texts(accounts), (std::vector<std::string>{"L01", "L02", "L03"}));
    EXPECT_EQ(accounts.selection, 1);
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L02");
    accounts.Select(2);
    OnFirmAccountSelected(o, accounts);
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L03");

    // The extra account keeps only that client.
    f.s.extraAccount = "C2";
    FillClientCombo(o, clients, text);
    EXPECT_EQ(Texts(clients), (std::vector<std::string>{"C2 - Second"}));
    EXPECT_FALSE(clients.enabled);
}

// A client is its code and a trade account its account code, whichever row
// of the reloaded accounts table carries them: a client or an account listed
// before the reload is taken as listed, and one gone is no choice.
TEST(OrderCombos, ClientsAndAccountsAreFoundByTheirCodesAfterAReload)
{
    Clients f;
    COrderData o(f.s);
    o.SetParam("Account", std::string_view("C1"));
    FakeCombo clients, accounts;
    FakeText text;
    FillClientCombo(o, clients, text);
    FillFirmAccountCombo(o, clients, accounts);
    ASSERT_EQ(clients.keys, (std::vector<std::string>{"C1", "C2"}));
    ASSERT_EQ(accounts.keys, (std::vector<std::string>{"L01", "L02", "L03"}));

    // A new client first; C1 loses L02, C2 keeps L01.
    CTRowSet& acc = *f.s.referenceSets["accounts"];
    acc.Clear();
    AddRow(acc, "0", {{"memberid", "C0"}, {"membername", "New"}, {"firmaccount", "L09"}});
    AddRow(acc, "2", {{"memberid", "C2"}, {"membername", "Second"}, {"firmaccount", "L01"}});
    AddRow(acc, "4", {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L03"}});
    AddRow(acc, "1", {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L01"}});

    accounts.Select(2);
    OnFirmAccountSelected(o, accounts);
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L03");
    accounts.Select(1);
    OnFirmAccountSelected(o, accounts);
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L03") << "L02 is gone";

    // The trader chooses C2, whose accounts are listed anew.
    clients.Select(1);
    FillFirmAccountCombo(o, clients, accounts, true);
    EXPECT_EQ(o.GetParamValue("Account"), "C2");
    EXPECT_EQ(Texts(accounts), (std::vector<std::string>{"L01"}));
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L01");

    // C2 leaves too: its item, still listed, changes nothing.
    acc.DeleteRowByKey("2");
    clients.Select(1);
    FillFirmAccountCombo(o, clients, accounts);
    EXPECT_EQ(o.GetParamValue("Account"), "C2");
    std::lock_guard lock(acc.GetRowsLock());
    EXPECT_EQ(ChosenRow(clients, &acc, "memberid"), nullptr);
    clients.Select(0);
    EXPECT_EQ(ChosenRow(clients, &acc, "memberid"), acc.FindRow("4"));
}

TEST(OrderCombos, FirmUserTypesTheClient)
{
    Clients f;
    f.s.role = "FIRMA";
    COrderData o(f.s);
    o.SetParam("Account", std::string_view("C9"));
    FakeCombo clients, accounts;
    FakeText text;
    FillClientCombo(o, clients, text);
    EXPECT_FALSE(clients.shown);
    EXPECT_TRUE(text.shown);
    EXPECT_EQ(text.text, "C9");
    // The hidden combo still chooses whose trade accounts are listed.
    FillFirmAccountCombo(o, clients, accounts);
    EXPECT_EQ(accounts.Count(), 3);
}

// A firm's staff member's order keeps the client code typed, whether the
// hidden list holds it or not, and is offered the trade accounts of the
// client its own account is of, that account chosen: the typed client's when
// the account is one of theirs, else the first client's that holds it, new
// or loaded from the pocket, a file or a row. Never the accounts of a client
// on which its account is not traded, nor the hidden list's client for the
// code typed. An order whose account no client holds lists the first
// client's, its account then none, named.
TEST(OrderCombos, AFirmOrderListsTheAccountsOfItsOwnAccountsClient)
{
    struct Case {
        const char* account;
        bool loaded;
        const char* typed;                // the client code typed
        std::vector<std::string> listed;  // the trade accounts listed
        int chosen;                       // the account chosen; -1: none
        bool named;
    };
    const std::vector<std::string> first{"L01", "L02", "L03"}, second{"L01", "L09"};
    for (const Case& c : {Case{"L09", true, "CL01", second, 1, false}, Case{"L09", false, "CL01", second, 1, false},
                          Case{"L02", true, "CL01", first, 1, false}, Case{"L77", true, "CL01", first, -1, true},
                          Case{"L09", false, "C1", second, 1, false}, Case{"L09", true, "C1", second, 1, false},
                          Case{"L02", false, "C2", first, 1, false}, Case{"L01", false, "C2", second, 0, false},
                          Case{"L01", false, "C1", first, 0, false}}) {
        SCOPED_TRACE(std::string(c.account) + (c.loaded ? " loaded" : " new") + ", " + c.typed + " typed");
        Clients f;
        f.s.role = "FIRMA";
        AddRow(*f.s.referenceSets["accounts"], "5",
               {{"memberid", "C2"}, {"membername", "Second"}, {"firmaccount", "L09"}});
        COrderData o(f.s);
        o.SetLoaded(c.loaded);
        o.SetParam("Account", std::string_view(c.typed));
        o.SetParam("FirmAccount", std::string_view(c.account));
        FakeCombo clients, accounts;
        FakeText text;
        FillClientCombo(o, clients, text);
        EXPECT_EQ(text.text, c.typed);
        FillFirmAccountCombo(o, clients, accounts);
        EXPECT_EQ(o.GetParamValue("Account"), c.typed);
        EXPECT_EQ(Texts(accounts), c.listed);
        EXPECT_EQ(accounts.selection, c.chosen) << (accounts.selection >= 0 ? Texts(accounts)[accounts.selection] : "");
        if (!c.named) {
            EXPECT_EQ(o.GetParamValue("FirmAccount"), c.listed[static_cast<std::size_t>(c.chosen)]);
        }
        EXPECT_EQ(o.NothingChosen("FirmAccount"), c.named);
    }
}

TEST(OrderCombos, KindAndActionCombos)
{
    FakeOrderServices s;
    MakeTable(s.referenceSets, "accounts", {{"memberid"}});
    AddRow(*s.referenceSets["accounts"], "1", {{"memberid", "C1"}});
    s.rights.insert("right_stop_orders");
    COrderData o(s);
    o.SetKind(7);
    FakeCombo kinds;
    FillKindCombo(o, kinds);
    EXPECT_EQ(Texts(kinds).front(), W("ММВБ-заявка"));
    ASSERT_GE(kinds.selection, 0);
    EXPECT_EQ(kinds.ItemData(kinds.selection), 7);
    FakeWindow window;
    OnKindSelected(o, kinds, window);
    EXPECT_TRUE(window.posted.empty()) << "the order's own kind";
    kinds.Select(0);
    OnKindSelected(o, kinds, window);
    EXPECT_EQ(window.posted, (std::vector<std::pair<unsigned, unsigned>>{{33195u, 0x10000u}}));

    FakeCombo actions;
    o.SetAction(kActionExecute);
    FillActionCombo(o, actions);
    EXPECT_EQ(Texts(actions), (std::vector<std::string>{W("Ввод"), W("Изменение"), W("Выполнение"), W("Снятие")}));
    EXPECT_EQ(actions.selection, 2);
    EXPECT_TRUE(actions.enabled);
    actions.Select(0);
    OnActionSelected(o, actions);
    EXPECT_EQ(o.GetAction(), 0);
    EXPECT_FALSE(actions.enabled);
}

TEST(OrderCombos, BasketsAndLinkedRepoInstruments)
{
    FakeOrderServices s;
    CTRowSet& assets = MakeTable(s.referenceSets, "assetinfo", {{"etc_shortname"}});
    AddRow(assets, "B1", {{"etc_shortname", "Basket 1"}});
    AddRow(assets, "B2", {{"etc_shortname", "Basket 2"}});
    COrderData o(s);
    o.SetParam("LSecCode", std::string_view("B2"));
    FakeCombo combo;
    FillBasketCombo(o, combo);
    EXPECT_EQ(Texts(combo), (std::vector<std::string>{"Basket 1", "Basket 2"}));
    EXPECT_EQ(combo.selection, 1);
    combo.Select(0);
    OnBasketSelected(o, combo);
    EXPECT_EQ(o.GetParamValue("LSecCode"), "B1");

    CTRowSet& sec = MakeTable(s.serverTables, "SECURITIES", {{"ETC_INSTRID"}, {"ETC_SHORTNAME"}});
    AddRow(sec, "FKRPKPI1        ", {{"ETC_INSTRID", "FKPI"}, {"ETC_SHORTNAME", "KPI"}});
    AddRow(sec, "FKRPGC1         ", {{"ETC_INSTRID", "GCPI"}, {"ETC_SHORTNAME", "GC one"}});
    AddRow(sec, "FKRPGC2         ", {{"ETC_INSTRID", "GCPI"}, {"ETC_SHORTNAME", "GC two"}});
    AddRow(sec, "TQBRGC3         ", {{"ETC_INSTRID", "GCPI"}, {"ETC_SHORTNAME", "other board"}});
    COrderData repo(s);
    repo.SetKind(22);
    repo.SetParam("SecurityKey", std::string_view("FKRPKPI1        "));
    repo.SetParam("LSecCode", std::string_view("GC2"));
    FakeCombo linked;
    FillCcpRepoSecurityCombo(repo, linked);
    EXPECT_EQ(Texts(linked), (std::vector<std::string>{"GC one", "GC two"}));
    EXPECT_EQ(linked.selection, 1);
    linked.Select(0);
    OnCcpRepoSecuritySelected(repo, linked);
    EXPECT_EQ(repo.GetParamValue("LSecCode"), "GC1");
}

std::vector<std::string> g_lockOrderBroken;

// Lists the money codes and the instruments of the clients' transfer
// positions, taking the positions' lock (a server table's) before the
// instruments' (a reference set's), as a merge does.
TEST(OrderCombos, MoneyTransferListsPositionsWithoutTakingTheLocksOutOfOrder)
{
    using kestra::tables::LockRank;
    FakeOrderServices s;
    s.session["MicexMarket"] = "2";  // every instrument of the list fits the form
    CTRowSet& securities = MakeTable(s.referenceSets, "securities", {{"etc_shortname"}});
    AddRow(securities, "TRANRUB         ", {{"etc_shortname", "RUB"}});
    AddRow(securities, "TRANSBER        ", {{"etc_shortname", "SBER"}});
    AddRow(securities, "TRANGAZP        ", {{"etc_shortname", "GAZP"}});
    CTRowSet& accounts = MakeTable(s.referenceSets, "accounts", {{"firmaccount"}});
    AddRow(accounts, "C1L01+00000F00", {{"firmaccount", "L01+00000F00"}});
    CTRowSet& positions = MakeTable(s.serverTables, "MEMBERSPOSITIONS", {{"ETC_SECCODE"}, {"CURRCODE"}});
    AddRow(positions, "1", {{"ETC_SECCODE", "SBER"}, {"CURRCODE", "L01+00000F00"}});
    AddRow(positions, "2", {{"ETC_SECCODE", "GAZP"}, {"CURRCODE", "L09+00000F00"}});
    securities.GetRowsLock().SetRank(LockRank::ReferenceSet);
    accounts.GetRowsLock().SetRank(LockRank::ReferenceSet);
    positions.GetRowsLock().SetRank(LockRank::ServerTable);
    g_lockOrderBroken.clear();
    auto previous = kestra::tables::lockorder::SetViolationHandler(
        [](LockRank, LockRank) { g_lockOrderBroken.push_back("broken"); });

    COrderData o(s);
    o.SetKind(25);
    FakeCombo combo;
    FillSecurityCombo(o, combo);
    kestra::tables::lockorder::SetViolationHandler(previous);
    EXPECT_EQ(Texts(combo), (std::vector<std::string>{"RUB", "SBER"}));
    EXPECT_TRUE(g_lockOrderBroken.empty());
}

}  // namespace
}  // namespace kestra::orders::test
