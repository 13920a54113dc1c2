// An order's transactions are built from the reference rows of their own
// instruments, groups and strategies, read under the reference sets' hold
// whatever sends the order: a row that is not there refuses the order by its
// name, and no row's figures stand in for another's.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/tables/ReferenceHold.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orders::test {
namespace {

void WaitUntil(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::yield();
}

std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string Z(int n) { return std::string(static_cast<std::size_t>(n), '0'); }

const std::string kBond = "TQOBSU26238RMFS4";
const std::string kGazp = "TQBRGAZP        ";

// The instruments as the reference answer lists them: a bond quoted to four
// decimals, then GAZP to two.
void ListInstruments(CTRowSet& securities, bool bond, bool gazp)
{
    securities.Clear();
    if (bond) AddRow(securities, kBond, {{"etc_shortname", "OFZ 26238"}, {"etc_decimals", "4"}});
    if (gazp) AddRow(securities, kGazp, {{"etc_shortname", "GAZP"}, {"etc_decimals", "2"}});
}

// A basket of the bond at 101.1234 (two lots) and GAZP at 150.25 (three), as
// the index form writes it.
void BondThenGazp(COrderData& o)
{
    o.SetKind(5);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"FirmAccount", "L01"}, {"Account", "C1"}, {"BuySell", "B"}, {"MarketLimit", "L"}, {"MMaker", " "}})
        o.SetParam(n, std::string_view(v));
    o.SetParam("IdxTable", kBond +
                               "\x01"
                               "10\x01"
                               "2\x01"
                               "0\x01"
                               "5\x01"
                               "101.1234\x02" +
                               kGazp +
                               "\x01"
                               "10\x01"
                               "3\x01"
                               "0\x01"
                               "5\x01"
                               "150.25\x02");
    o.SetDescription("idx");
}

// One kind-0 order of the basket on interface 23, mode 0: firm account, side,
// limit, "S", the blank condition, "P", the key, the price in nine digits to
// the instrument's decimals, the lots, the client code, comment, market maker,
// hidden quantity, sum, activation type and time.
std::string Constituent(const std::string& key, const std::string& price, const std::string& lots)
{
    return "L01         " + std::string("BLS P") + key + price + lots + "C1/C1       " + B(8) + " " + Z(10) + B(16) +
           " " + B(6);
}

// As the pocket, a row command or the test orders send it: no rows chosen
// on a form, no confirmation.
TEST(IndexBasketBuild, EachConstituentGoesWithItsOwnDecimalsOrTheOrderIsRefusedNamingIt)
{
    const std::string bond = Constituent(kBond, "001011234", "0000000002");
    const std::string gazp = Constituent(kGazp, "000015025", "0000000003");
    struct Case {
        const char* title;
        bool bondListed, gazpListed;
        bool answerRead;  // the session's reference answer is read whole
        std::vector<std::string> sent;
        const char* refused;  // UTF-8; empty: sent
    } cases[] = {
        {"both listed", true, true, true, {bond, gazp}, ""},
        // Not GAZP at the bond's four decimals (001502500, a hundred times the price).
        {"GAZP gone after the bond", true, false, true, {}, "Инструмент GAZP (TQBR) больше не доступен"},
        {"the bond gone before GAZP", false, true, true, {}, "Инструмент SU26238RMFS4 (TQOB) больше не доступен"},
        {"GAZP missing while the answer is still to be read",
         true,
         false,
         false,
         {},
         "списки обновляются, повторите попытку"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        services.switches.indexOrders = true;
        ListInstruments(MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_decimals"}}),
                        c.bondListed, c.gazpListed);
        ListClients(services, {{"C1", "L01"}});
        services.referenceReloading = !c.answerRead;
        FakeSend send;
        COrderData o(services);
        BondThenGazp(o);
        const SendResult result = SendOrder(o, send, false);
        std::vector<std::string> texts;
        for (const auto& command : send.sent)
            texts.push_back(command.at(2));
        EXPECT_EQ(texts, c.sent);
        if (*c.refused == '\0') {
            EXPECT_EQ(result, SendResult::Sent);
            EXPECT_TRUE(send.errors.empty());
            continue;
        }
        const std::string refused = W("Заявка не отправлена: ") + W(c.refused);
        EXPECT_EQ(result, SendResult::Failed);
        EXPECT_EQ(send.errors, std::vector<std::string>{refused});
        EXPECT_EQ(services.journal, (std::vector<std::pair<int, std::string>>{{1, refused}}));
    }
}

// The order model's services over one real hold of the reference sets,
// which hold the session's answer read whole.
struct HeldServices : FakeOrderServices {
    HeldServices()
    {
        switches.indexOrders = switches.portfolioOrders = true;
        hold.AnswerRead(hold.Session());
    }
    mutable tables::ReferenceHold hold;
    tables::ReferenceReading HoldReferenceSets(bool wait) const override
    {
        return tables::ReferenceReading(hold, wait);
    }
};

// A reload clears the instruments and reads them again holding the sets
// alone. An order sent meanwhile with no rows chosen on a form (a pocket
// entry) waits for the reload, then builds from the instruments read again.
TEST(BuildUnderHold, ASendWithoutChosenRowsWaitsForTheReloadThatHasTheSets)
{
    HeldServices services;
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_decimals"}});
    ListInstruments(securities, true, true);
    ListClients(services, {{"C1", "L01"}});
    FakeSend send;
    COrderData o(services);
    BondThenGazp(o);
    std::atomic<bool> done{false};
    SendResult result = SendResult::Failed;
    std::thread sender;
    {
        std::lock_guard reload(services.hold);
        securities.Clear();
        sender = std::thread([&] {
            result = SendOrder(o, send, false);
            done = true;
        });
        WaitUntil([&] { return done || services.hold.ReadersWaiting() == 1; });
        EXPECT_FALSE(done) << "the order was built from sets a reload had cleared";
        ListInstruments(securities, true, true);
    }
    sender.join();
    EXPECT_EQ(result, SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 2u);
    EXPECT_EQ(send.sent[1].at(2), Constituent(kGazp, "000015025", "0000000003"));
    EXPECT_TRUE(send.errors.empty());
}

// An order put into the pocket is described (its client's and instrument's
// names) from one reference answer: a reload that has the sets is waited for.
TEST(BuildUnderHold, APocketCopyIsDescribedOnceTheReloadThatHasTheSetsIsDone)
{
    HeldServices services;
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_boardname"}});
    const auto list = [&] { AddRow(securities, kGazp, {{"etc_shortname", "GAZP"}, {"etc_boardname", W("Акции")}}); };
    list();
    FakeSend send;
    COrderData o(services);
    o.SetKind(0);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"BuySell", "B"}, {"MarketLimit", "L"}, {"Price", "150.25"}, {"Volume", "3"}})
        o.SetParam(n, std::string_view(v));
    o.SetParam("SecurityKey", kGazp);
    std::atomic<bool> done{false};
    std::thread putter;
    {
        std::lock_guard reload(services.hold);
        securities.Clear();
        putter = std::thread([&] {
            PutToPocket(o, send);
            done = true;
        });
        WaitUntil([&] { return done || services.hold.ReadersWaiting() == 1; });
        EXPECT_FALSE(done) << "the order was described from sets a reload had cleared";
        list();
    }
    putter.join();
    ASSERT_EQ(send.pocket.size(), 1u);
    COrderData back(services);
    ASSERT_TRUE(back.LoadFromString(send.pocket[0]));
    EXPECT_EQ(back.GetDescription(), W(" КУПИТЬ GAZP - Акции Курс 150.25 Объем 3"));
}

// A limit buy of ten lots of SBER at 100 for the account group, under the
// strategy (none when empty): kind 3, or 4 for REPO with the central
// counterparty.
void GroupOrder(COrderData& o, int kind, const char* group, const char* strategy)
{
    o.SetKind(kind);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"AccGroup", group},
                                                                                  {"Strategy", strategy},
                                                                                  {"BuySell", "B"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"Price", "100"},
                                                                                  {"Volume", "10"},
                                                                                  {"SecurityKey", "TQBRSBER        "}})
        o.SetParam(n, std::string_view(v));
}

// An account group's order whose strategy cuts a client warns the trader
// in a box once the orders are built: the reference sets are let go by then,
// so a reload is not kept waiting while the box is open.
TEST(BuildUnderHold, TheWarningOfAGroupOrderComesWithTheSetsLetGo)
{
    struct WarnedServices : HeldServices {
        bool shown = false;
        bool shownUnderTheHold = false;
        std::atomic<bool> looked{false};
        std::thread reload;
        void ShowWarning(const std::string& text) override
        {
            FakeOrderServices::ShowWarning(text);
            shown = true;
            // A reload starts while the box is open: it has the sets at once
            // unless this thread still reads them.
            reload = std::thread([this] {
                std::lock_guard reloading(hold);
                WaitUntil([this] { return looked.load(); });
            });
            WaitUntil([this] { return hold.ReloadUnderWay(); });
            shownUnderTheHold = tables::ReferenceReading(hold, false).Held();
            looked = true;
        }
    } services;
    CTRowSet& positions = MakeTable(services.serverTables, "MEMBERSPOSITIONS",
                                    {{"MEMBERID"}, {"CURRCODE"}, {"ETC_SECCODE"}, {"PLANNEDPOSBUY"}, {"CURRENTPOS"}});
    AddRow(positions, "1",
           {{"MEMBERID", "A1"}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "100"}});
    AddRow(positions, "2",
           {{"MEMBERID", "A2"}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "300"}});
    CTRowSet& portfolio = MakeTable(services.serverTables, "PORTFOL", {{"MEMBERID"}, {"VALUATION"}});
    AddRow(portfolio, "A1", {{"MEMBERID", "A1"}, {"VALUATION", "100000"}});
    AddRow(portfolio, "A2", {{"MEMBERID", "A2"}, {"VALUATION", "50000"}});
    AddRow(MakeTable(services.serverTables, "SECURITIES", {{"ETC_LAST"}}), "TQBRSBER        ", {{"ETC_LAST", "100"}});
    AddRow(MakeTable(services.referenceSets, "AccountGroups", {{"group"}, {"account"}, {"clients"}}), "G1",
           {{"group", "G1"}, {"clients", "A1@T1,A2@T2"}});
    AddRow(MakeTable(services.referenceSets, "strategies", {{"limit"}}), "S1", {{"limit", "1"}});
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}});
    AddRow(securities, "TQBRSBER        ", {{"etc_shortname", "SBER"}});
    ListClients(services, {{"A1", "T1"}, {"A2", "T2"}});
    FakeSend send;
    COrderData o(services);
    GroupOrder(o, 3, "G1", "S1");
    // Sent from its form, on the instrument the form's list chose.
    o.SetChosenRows({{"securities", "", "TQBRSBER        ", W("Инструмент"), "SBER"}});
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    if (services.reload.joinable()) services.reload.join();
    ASSERT_TRUE(services.shown);
    EXPECT_FALSE(services.shownUnderTheHold) << "the box was open while the build held the reference sets";
    // A2's 1% of 50000 at 100 allows 5 lots of the 7 its position asks.
    EXPECT_EQ(services.warnings,
              std::vector<std::string>{W("ВНИМАНИЕ: Превышение ограничения стратегии для клиента 'A2'. Отправлена "
                                         "заявка на 5 лотов (вместо 7 лотов)!\n")});
    EXPECT_EQ(send.sent.size(), 2u);
}

// What an account group's order needs of the reference tables (the group,
// the strategy, the instrument of a REPO order's base price) is named when it
// is not there; nothing is built in its place.
TEST(BuildUnderHold, AGroupOrderNamesTheReferenceRowItLacks)
{
    struct Case {
        const char* title;
        int kind;
        const char* group;
        const char* strategy;
        bool instrumentListed;
        const char* refused;  // UTF-8
    } cases[] = {
        {"the group", 3, "G9", "", true, "Портфель G9 больше не доступен"},
        {"the strategy", 3, "G1", "S9", true, "Стратегия S9 больше не доступна"},
        {"the REPO instrument", 4, "G1", "", false, "Инструмент SBER (TQBR) больше не доступен"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        services.switches.portfolioOrders = true;
        for (const char* table : {"MEMBERSPOSITIONS", "PORTFOL", "SECURITIES"})
            MakeTable(services.serverTables, table, {{"MEMBERID"}});
        AddRow(MakeTable(services.referenceSets, "AccountGroups", {{"group"}, {"account"}, {"clients"}}), "G1",
               {{"group", "G1"}, {"clients", "A1@T1"}});
        AddRow(MakeTable(services.referenceSets, "strategies", {{"limit"}}), "S1", {{"limit", "1"}});
        CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"baseprice"}});
        if (c.instrumentListed) AddRow(securities, "TQBRSBER        ", {{"baseprice", "100"}});
        FakeSend send;
        COrderData o(services);
        GroupOrder(o, c.kind, c.group, c.strategy);
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
        EXPECT_TRUE(send.sent.empty());
        const std::string refused = W("Заявка не отправлена: ") + W(c.refused);
        EXPECT_EQ(send.errors, std::vector<std::string>{refused});
        ASSERT_FALSE(services.journal.empty());
        EXPECT_EQ(services.journal.back().second, refused);
    }
}

}  // namespace
}  // namespace kestra::orders::test
