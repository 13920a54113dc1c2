// The alert engine over server tables merged as the data store merges them:
// first matches notify once, a row that stops matching clears, stored rules
// of tables that are not open come back unchanged, a released table is never
// used, and the journal lines go out after the engine's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/alerts/engine/AlertEditing.h"
#include "tests/terminal/alerts/engine/AlertFakes.h"

namespace {

using namespace kestra::alerts;
using namespace kestra::alerts::test;

// The row key is the first token of a data line, as the server sends it.
const std::string kSecurityColumns = "ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\nPRICE^Price^10^3^0^T\n";
const std::string kDealColumns = "ETC_TRADENO^No^10^0^1^T\nETC_BUYSELL^Side^1^0^0^T\nETC_SECCODE^Code^12^0^0^T\n"
                                 "QTY^Qty^8^1^0^T\n";

// The condition's value in the comparison form of the price column, as the
// rule editors write it.
std::string Term(const CTableData& table, int column, const char* op, std::string value)
{
    table.GetRowSet()->GetHeader().GetColumn(column)->FormatValue(value, true, 2);
    return std::to_string(column) + " " + op + " \x03" + value + "\x03";
}
std::string PriceAbove(const CTableData& table, std::string value) { return Term(table, 2, ">", std::move(value)); }

struct Engine : ::testing::Test {
    Engine()
    {
        tableServices.hook = &engine;
        securities = MakeTable("SECURITIES", kSecurityColumns, tableServices);
        securities->SetCaption("Securities");
        securities->SetClearBeforeUpdate(false);
        fake.tables["SECURITIES"] = securities;
        kPriceRule = "SECURITIES*" + PriceAbove(*securities, "300") + "* [Price] > \"300\" *1*0**1**1*0*";
    }
    void Price(const std::string& price) { Merge(*securities, "TQBRSBER^TQBR^SBER^" + price + "\n"); }

    FakeSpectatorServices fake;
    TableSpectator engine{fake};
    HookedServices tableServices;
    std::shared_ptr<CTableData> securities;
    // "SECURITIES, price above 300".
    std::string kPriceRule;
};

TEST_F(Engine, PriceCrossingNotifiesOnceAndFallingBackClears)
{
    engine.LoadSpectatorRules(kPriceRule);
    const std::vector<SpectatorRule> rules = engine.GetAllRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].id, 1);
    EXPECT_EQ(securities->GetRefreshFlag(), 1) << "an enabled rule keeps its table subscribed";

    Price("250");
    EXPECT_TRUE(fake.notices.empty());
    Price("301.5");
    ASSERT_EQ(fake.notices.size(), 1u);
    ASSERT_EQ(fake.journal.size(), 1u);
    EXPECT_EQ(fake.journal[0].first, "12.12.2026 10:00:00");
    EXPECT_EQ(fake.journal[0].second, "\"Securities\": TQBRSBER - TQBR   [Price] > \"300\" ");
    const SpectatorNotice& fired = fake.notices[0];
    EXPECT_TRUE(fired.fired);
    EXPECT_EQ(fired.ruleId, 1);
    EXPECT_EQ(fired.title, "TQBRSBER - TQBR");
    EXPECT_EQ(fired.text, "SECURITIES[10:00:00]\r\n" + W("Инструмент: ") +
                              "TQBRSBER - TQBR\r\nPrice = \"301.50\"  \r\n" + W("\r\nУсловие:\r\n") +
                              " [Price] > \"300\" ");
    EXPECT_TRUE(engine.HasMatchedRows(1));

    Price("302");  // still above: no second notice
    EXPECT_EQ(fake.notices.size(), 1u);
    Price("299");
    ASSERT_EQ(fake.notices.size(), 2u);
    EXPECT_FALSE(fake.notices[1].fired);
    EXPECT_EQ(fake.notices[1].ruleId, 1);
    EXPECT_TRUE(fake.notices[1].title.empty() && fake.notices[1].text.empty());
    EXPECT_FALSE(engine.HasMatchedRows(1));
    Price("305");  // across again
    EXPECT_EQ(fake.Fired(), 2);
    EXPECT_EQ(fake.journal.size(), 2u);
}

TEST_F(Engine, RulesOfTablesNotOpenAreSavedBackUnchangedAndAttachWhenTheTableOpens)
{
    // Odd but readable texts: ten fields, seen keys, a repeated key.
    auto deals = MakeTable("DEALS_TIME", kDealColumns, tableServices);
    deals->SetCaption("Deals");
    deals->SetClearBeforeUpdate(false);
    const std::string sold = Term(*deals, 1, "=", "S");
    const std::string stored = "DEALS_TIME*" + sold +
                               "* [Side] = \"S\" *1*0**1**0*5*7!7|"
                               "RPTRADES*f*c*0*1*K2!K1*0*/s.wav*1*0|" +
                               kPriceRule;
    fake.tables.clear();
    engine.LoadSpectatorRules(stored);
    EXPECT_TRUE(engine.GetAllRules().empty());
    EXPECT_EQ(engine.SaveSpectatorRules(), stored);
    EXPECT_TRUE(engine.HasEnabledRules("DEALS_TIME"));
    EXPECT_FALSE(engine.HasEnabledRules("RPTRADES"));

    // The deals table opens: its first merge attaches the rule, whose seen
    // key 7 is consumed without a notice.
    fake.tables["DEALS_TIME"] = deals;
    Merge(*deals, "7^7^S^SBER^20\n8^8^S^GAZP^30\n");
    ASSERT_EQ(engine.GetAllRules().size(), 1u);
    EXPECT_EQ(engine.GetAllRules()[0].table, "DEALS_TIME");
    ASSERT_EQ(fake.notices.size(), 1u);
    EXPECT_EQ(fake.notices[0].title, W("Сделка на продажу GAZP"));
    EXPECT_EQ(engine.MatchedKeys(engine.GetAllRules()[0].id), (SpectatorKeys{"7", "8"}));
    // The attached rule is written from the engine, with the names of the
    // columns its condition reads; the others as they were read.
    EXPECT_EQ(engine.SaveSpectatorRules(), "DEALS_TIME*" + sold +
                                               "* [Side] = \"S\" *1*0**1**0*5*7!8*ETC_TRADENO^ETC_BUYSELL|"
                                               "RPTRADES*f*c*0*1*K2!K1*0*/s.wav*1*0|" +
                                               kPriceRule);
}

TEST_F(Engine, AReleasedTableIsNeverTouched)
{
    engine.LoadSpectatorRules(kPriceRule);
    Price("301");
    ASSERT_EQ(fake.Fired(), 1);
    // The store releases the table: nothing of the engine holds it.
    fake.tables.clear();
    EXPECT_EQ(securities.use_count(), 1);
    securities.reset();

    SpectatorRule changed = engine.GetRule(1);
    changed.enabled = false;
    EXPECT_TRUE(engine.UpdateRule(1, changed));
    changed.enabled = true;
    EXPECT_TRUE(engine.UpdateRule(1, changed));
    EXPECT_TRUE(engine.HasEnabledRules("SECURITIES"));
    EXPECT_EQ(engine.SaveSpectatorRules(), kPriceRule + "*ETC_SECBOARD^ETC_SECCODE^PRICE");

    // Opened again: the same rule watches the new table object by its name.
    securities = MakeTable("SECURITIES", kSecurityColumns, tableServices);
    securities->SetClearBeforeUpdate(false);
    fake.tables["SECURITIES"] = securities;
    Price("310");
    EXPECT_EQ(fake.Fired(), 2);
}

TEST_F(Engine, RulesThatCouldNotBeStoredAreRefused)
{
    SpectatorRule rule = SpectatorRuleFromString(kPriceRule);
    SpectatorRule bad = rule;
    bad.conditionText = "a*b";
    EXPECT_EQ(engine.AddRule(bad), -1);
    bad = rule;
    bad.rowKeys = {"TQBR!SBER"};
    EXPECT_EQ(engine.AddRule(bad), -1);
    bad = rule;
    bad.soundFile = "a|b.wav";
    EXPECT_EQ(engine.AddRule(bad), -1);
    EXPECT_TRUE(engine.GetAllRules().empty());

    const int id = engine.AddRule(rule);
    EXPECT_EQ(id, 1);
    bad = rule;
    bad.conditionText = "x|y";
    EXPECT_FALSE(engine.UpdateRule(id, bad));
    EXPECT_EQ(engine.GetRule(id).conditionText, rule.conditionText);

    // A table that is not open, or not watchable, takes no new rule.
    SpectatorRule closed = rule;
    closed.table = "SHORDERS";
    EXPECT_EQ(engine.AddRule(closed), -1);
    fake.tables["!LOG!"] = securities;
    closed.table = "!LOG!";
    EXPECT_EQ(engine.AddRule(closed), -1);
}

TEST_F(Engine, AMarketMakerRuleIsHeldWhateverTheRoleOnlyTheEditorsAskForIt)
{
    // The engine has no user: a rule of "MM_STATS" read from the settings is
    // held and saved back as it was, for a client as for a broker.
    fake.tables["MM_STATS"] = securities;
    SpectatorRule rule = SpectatorRuleFromString(kPriceRule);
    rule.table = "MM_STATS";
    EXPECT_EQ(engine.AddRule(rule), 1);
    engine.LoadSpectatorRules("MM_STATS***1*0**1**1*0*");
    ASSERT_EQ(engine.GetAllRules().size(), 1u);
    EXPECT_EQ(engine.SaveSpectatorRules(), "MM_STATS***1*0**1**1*0*");
}

TEST_F(Engine, NewRowsOnlyRulesSkipTheFirstFillAndChangedRows)
{
    engine.LoadSpectatorRules("SECURITIES***1*1**1**1*0*");
    ASSERT_TRUE(engine.GetRule(1).newRowsOnly);
    ASSERT_TRUE(securities->IsUpdated());
    Merge(*securities, "A^TQBR^A^1\nB^TQBR^B^1\n");  // first fill
    EXPECT_TRUE(fake.notices.empty());
    Merge(*securities, "A^TQBR^A^2\n");  // a changed row
    EXPECT_TRUE(fake.notices.empty());
    Merge(*securities, "C^TQBR^C^1\n");  // a new row
    ASSERT_EQ(fake.notices.size(), 1u);
    EXPECT_NE(fake.notices[0].text.find(W("Новая запись в таблице \"") + "Securities\"\r\n\r\n"), std::string::npos);
    EXPECT_EQ(fake.journal[0].second, "\"Securities\": C - TQBR  " + W(" Новая запись в таблице"));
}

// The fields of stored rules that the rule dialog would refuse are reported
// once per load, one line each, naming each rule by its place.
TEST_F(Engine, LoadingReportsTheFieldsItDidNotTake)
{
    engine.LoadSpectatorRules("SECURITIES***1*0**1**1*0*|SECURITIES***x*0**1**1*-3*");
    EXPECT_EQ(fake.ruleNotes,
              (std::vector<std::string>{
                  W("Настройки: значение \"x\" параметра Notifications/2/enabled [SecSpectator] не является числом, "
                    "взято значение по умолчанию 1"),
                  W("Настройки: значение \"-3\" параметра Notifications/2/repeatMinutes [SecSpectator] вне пределов "
                    "от 0 до 9999, взято значение по умолчанию 0")}));
    ASSERT_EQ(engine.GetAllRules().size(), 2u);
    EXPECT_TRUE(engine.GetAllRules()[1].enabled);
    EXPECT_EQ(engine.GetAllRules()[1].repeatMinutes, 0);
}

TEST_F(Engine, LoadingGivesIdsFromOneAndCountsUnreadableRules)
{
    engine.LoadSpectatorRules(kPriceRule + "|short*rule|" + kPriceRule);
    EXPECT_EQ(fake.unreadReports, (std::vector<int>{1}));
    ASSERT_EQ(engine.GetAllRules().size(), 2u);
    EXPECT_EQ(engine.GetAllRules()[1].id, 2);
    engine.ClearRules();
    EXPECT_EQ(engine.AddRule(SpectatorRuleFromString(kPriceRule)), 1);
    engine.RemoveRule(1);
    EXPECT_EQ(engine.GetRule(1).id, -1);
    EXPECT_EQ(engine.SaveSpectatorRules(), "");
}

// A login's stored rules are read once its data is ready; a rule the trader
// made before that (its tables were already open) stays beside them with its
// id and its matched rows. A log-out clears every rule; any other load
// replaces them.
TEST_F(Engine, ALoginsLoadKeepsTheRulesMadeBeforeIt)
{
    engine.LoadSpectatorRules(kPriceRule);  // the last login's
    engine.ClearRules();                    // its log-out
    ASSERT_TRUE(engine.GetAllRules().empty());

    SpectatorRule made = SpectatorRuleFromString(kPriceRule);
    made.conditionText = "made";
    ASSERT_EQ(engine.AddRule(made), 1);
    Price("350");
    ASSERT_EQ(fake.notices.size(), 1u);

    engine.LoadSpectatorRules(kPriceRule);
    const std::vector<SpectatorRule> rules = engine.GetAllRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].conditionText, " [Price] > \"300\" ");
    EXPECT_EQ(rules[1].id, 1);
    EXPECT_EQ(rules[1].conditionText, "made");
    EXPECT_TRUE(engine.HasMatchedRows(1));
    Price("360");  // only the stored rule's first match
    ASSERT_EQ(fake.notices.size(), 2u);
    EXPECT_EQ(fake.notices[1].ruleId, rules[0].id);
    EXPECT_NE(engine.SaveSpectatorRules().find("*made*"), std::string::npos) << engine.SaveSpectatorRules();

    engine.LoadSpectatorRules(kPriceRule);  // read again within the login
    ASSERT_EQ(engine.GetAllRules().size(), 1u);
    EXPECT_EQ(engine.GetAllRules()[0].conditionText, " [Price] > \"300\" ");
}

TEST_F(Engine, DisablingARuleForgetsItsMatchedRowsAndEnablingNotifiesAgain)
{
    engine.LoadSpectatorRules(kPriceRule);
    Price("301");
    ASSERT_TRUE(engine.HasMatchedRows(1));
    SpectatorRule rule = engine.GetRule(1);
    rule.enabled = false;
    ASSERT_TRUE(engine.UpdateRule(1, rule));
    EXPECT_FALSE(engine.HasMatchedRows(1));
    EXPECT_FALSE(engine.HasEnabledRules(*securities));
    Price("302");  // disabled: not looked at
    EXPECT_EQ(fake.Fired(), 1);
    rule.enabled = true;
    rule.repeatMinutes = 3;
    ASSERT_TRUE(engine.UpdateRule(1, rule));
    Price("303");  // matches at its next change
    EXPECT_EQ(fake.Fired(), 2);
    EXPECT_EQ(engine.GetRule(1).repeatMinutes, 3);
    EXPECT_FALSE(engine.UpdateRule(7, rule));
}

// Counts the recomputations of a derived table.
class CountingProcessor : public UpdateProcessor {
public:
    explicit CountingProcessor(int& runs) : runs_(runs) {}
    void Process(CTableProcess&, const ChangedRows&) override { ++runs_; }

private:
    int& runs_;
};

TEST_F(Engine, DerivedTablesFollowTheirSourceUntilTheyGo)
{
    int runs = 0;
    auto derived = MakeTable(":GROUP:SECURITIES", kSecurityColumns, tableServices);
    derived->SetUpdateProcessor(std::make_unique<CountingProcessor>(runs));
    engine.SetTableProcess(derived, "SECURITIES");
    Price("100");
    EXPECT_EQ(runs, 1);
    engine.OnTableUpdate(*securities, {});  // nothing changed: nothing forwarded
    EXPECT_EQ(runs, 1);
    // The derived table goes without a word to the engine, which never runs it again.
    derived.reset();
    Price("101");
    EXPECT_EQ(runs, 1);
}

// A window may keep a table after the store's services and the engine have
// gone (the closing program ends them first): the table then ends quietly.
TEST(EngineLifetime, ATableOutlivesItsServicesAndTheEngine)
{
    auto fake = std::make_unique<FakeSpectatorServices>();
    auto engine = std::make_unique<TableSpectator>(*fake);
    auto services = std::make_unique<HookedServices>();
    services->hook = engine.get();
    std::shared_ptr<CTableData> table = MakeTable("SECURITIES", kSecurityColumns, *services);
    auto derived = MakeTable(":GROUP:SECURITIES", kSecurityColumns, *services);
    fake->tables["SECURITIES"] = table;
    engine->SetTableProcess(derived, "SECURITIES");
    engine->LoadSpectatorRules("SECURITIES***1*0**1**1*0*");
    Merge(*table, "A^TQBR^A^1\n");
    ASSERT_EQ(fake->Fired(), 1);

    services.reset();
    engine.reset();
    fake.reset();
    derived.reset();
    EXPECT_EQ(table.use_count(), 1);
    table.reset();
}

// Two threads: one merges a watched table whose rule fires and clears on
// every other merge (each firing appends to the journal), the other appends
// journal records, whose merge calls the engine too. Neither may wait for
// the other forever; under ThreadSanitizer neither may race.
TEST_F(Engine, AMergeAndAJournalAppendRaceWithoutDeadlock)
{
    kestra::tables::EventJournal journal(nullptr);
    HookedServices journalServices;
    journalServices.hook = &engine;
    journal.GetTable().SetServices(&journalServices);
    fake.journalTable = &journal.GetTable();
    engine.LoadSpectatorRules(kPriceRule);

    constexpr int kRounds = 200;
    std::atomic<bool> go{false};
    std::thread merger([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i)
            Price(i % 2 == 0 ? "301" : "299");
    });
    std::thread appender([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i)
            journal.AddJournalRecord(2, "record " + std::to_string(i));
    });
    go.store(true);
    merger.join();
    appender.join();

    EXPECT_EQ(fake.Fired(), kRounds / 2);
    EXPECT_EQ(fake.Cleared(), kRounds / 2);
    std::lock_guard lock(journal.GetRows().GetRowsLock());
    EXPECT_GT(journal.GetRows().GetCount(), 0);
}

// A rule keeps the names of the columns its condition's numbers meant. At a
// load against a server that sends the columns in another order each number
// follows its name; a rule one of whose columns is not sent is kept and
// written back as stored, not tested, named once, and tested again once the
// column comes back, at a restart or at a reconnect.
struct RuleColumns : Engine {
    RuleColumns()
    {
        // "SECURITIES, price above 300", stored against the header
        // ETC_SECBOARD ETC_SECCODE PRICE.
        std::string value = "300";
        securities->GetRowSet()->GetHeader().GetColumn(2)->FormatValue(value, true, 2);
        stored = "SECURITIES*2 > \x03" + value + "\x03* [Price] > \"300\" *1*0**1**1*0**ETC_SECBOARD^ETC_SECCODE^PRICE";
        priceValue = value;
    }
    // The securities table as a server describing it so sends it.
    void Serve(const std::string& columns)
    {
        securities = MakeTable("SECURITIES", columns, tableServices);
        securities->SetCaption("Securities");
        securities->SetClearBeforeUpdate(false);
        fake.tables["SECURITIES"] = securities;
    }
    std::string stored;
    std::string priceValue;
    const std::string kNotTested =
        W("Оповещение таблицы 'Securities' [Price] > \"300\" не проверяется: сервер больше не передаёт столбец ");
};

TEST_F(RuleColumns, ANumberFollowsItsNameToWhereTheServerSendsTheColumnNow)
{
    // The price first, then a column the rule never knew in the price's old place.
    Serve("PRICE^Price^10^3^0^T\nETC_SECBOARD^Board^4^0^1^T\nNAME^Name^20^0^0^T\nETC_SECCODE^Code^12^0^1^T\n");
    engine.LoadSpectatorRules(stored);
    Merge(*securities, "TQBRSBER^250^TQBR^Sberbank^SBER\n");
    EXPECT_EQ(fake.Fired(), 0) << "the name column is not the price";
    Merge(*securities, "TQBRSBER^301.5^TQBR^Sberbank^SBER\n");
    ASSERT_EQ(fake.Fired(), 1);
    EXPECT_NE(fake.notices[0].text.find("Price = \"301.50\""), std::string::npos) << fake.notices[0].text;
    EXPECT_TRUE(fake.ruleNotes.empty());
    // Written back in the numbers of this server, with its names.
    EXPECT_EQ(engine.SaveSpectatorRules(),
              "SECURITIES*0 > \x03" + priceValue + "\x03* [Price] > \"300\" *1*0**1**1*0**PRICE");

    // A rule stored before the names were kept reads its number as the
    // header's own, and is written back with the name it meant.
    engine.LoadSpectatorRules("SECURITIES*2 > \x03" + priceValue + "\x03* [Price] > \"300\" *1*0**1**1*0*");
    EXPECT_EQ(engine.SaveSpectatorRules(),
              "SECURITIES*2 > \x03" + priceValue + "\x03* [Price] > \"300\" *1*0**1**1*0**PRICE^ETC_SECBOARD^NAME");
}

TEST_F(RuleColumns, ARuleWhoseColumnLeftWaitsForItNamedOnce)
{
    Serve("ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\nNAME^Name^20^0^0^T\n");
    engine.LoadSpectatorRules(stored);
    for (const char* name : {"Sberbank", "Sberbank ao", "Sber"})
        Merge(*securities, std::string("TQBRSBER^TQBR^SBER^") + name + "\n");
    EXPECT_EQ(fake.Fired(), 0);
    // Named by the caption the rule's own condition gives the column.
    EXPECT_EQ(fake.ruleNotes, std::vector<std::string>{kNotTested + "'Price' (PRICE)"});
    ASSERT_EQ(engine.GetAllRules().size(), 1u) << "kept";
    EXPECT_EQ(engine.SaveSpectatorRules(), stored);

    // The server sends the price again after a reconnect: the rule is tested.
    auto described = MakeTable("SECURITIES", kSecurityColumns, tableServices);
    securities->TakeDescription(*described);
    Merge(*securities, "TQBRSBER^TQBR^SBER^250\n");
    EXPECT_EQ(fake.Fired(), 0);
    Merge(*securities, "TQBRSBER^TQBR^SBER^301.5\n");
    EXPECT_EQ(fake.Fired(), 1);
    EXPECT_EQ(fake.ruleNotes.size(), 1u);
}

TEST_F(RuleColumns, ARuleWhoseColumnStopsBeingSentAtAReconnectWaitsForItNamedOnce)
{
    engine.LoadSpectatorRules(stored);
    Price("250");
    auto without = MakeTable("SECURITIES", "ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\n", tableServices);
    securities->TakeDescription(*without);
    Merge(*securities, "TQBRSBER^TQBR^SBER\n");
    Merge(*securities, "TQBRGAZP^TQBR^GAZP\n");
    EXPECT_EQ(fake.notices.size(), 0u) << "neither fired nor cleared";
    EXPECT_EQ(fake.ruleNotes, std::vector<std::string>{kNotTested + "'Price' (PRICE)"});
    // Written back as it meant: the price, by its name.
    EXPECT_EQ(engine.SaveSpectatorRules(), stored);

    auto with = MakeTable("SECURITIES", kSecurityColumns, tableServices);
    securities->TakeDescription(*with);
    Price("301.5");
    EXPECT_EQ(fake.Fired(), 1);
    EXPECT_EQ(fake.ruleNotes.size(), 1u);
}

// The header object a rule was placed against is kept while its columns are
// numbered afresh: the rule is placed again by its names before a row of
// the new numbering is tested, never tested by the numbers of before.
TEST_F(RuleColumns, AHeaderNumberedAfreshInItsObjectPlacesTheRuleAgainByName)
{
    engine.LoadSpectatorRules(stored);
    Price("250");
    ASSERT_EQ(fake.Fired(), 0);
    // The name where the price was, the price first.
    auto renumbered =
        MakeTable("SECURITIES",
                  "PRICE^Price^10^3^0^T\nETC_SECBOARD^Board^4^0^1^T\nNAME^Name^20^0^0^T\nETC_SECCODE^Code^12^0^1^T\n",
                  tableServices);
    const CTHeader* header = &securities->GetRowSet()->GetHeader();
    securities->CopyLayoutFrom(*renumbered);
    ASSERT_EQ(&securities->GetRowSet()->GetHeader(), header) << "the same header object";
    Merge(*securities, "TQBRSBER^250^TQBR^Sberbank^SBER\n");
    EXPECT_EQ(fake.Fired(), 0) << "the name column is not the price";
    Merge(*securities, "TQBRSBER^301.5^TQBR^Sberbank^SBER\n");
    EXPECT_EQ(fake.Fired(), 1);
    EXPECT_TRUE(fake.ruleNotes.empty());
}

// A rule waiting for its column is tried again whenever the header changes,
// also when the change leaves as many columns and as many not sent as
// before: its column comes back at the reconnect at which another leaves.
TEST_F(RuleColumns, ARuleWaitingForAColumnIsTestedWhenItComesBackAsAnotherLeaves)
{
    Serve(kSecurityColumns + "NAME^Name^20^0^0^T\n");
    auto without = MakeTable(
        "SECURITIES", "ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\nNAME^Name^20^0^0^T\n", tableServices);
    securities->TakeDescription(*without);  // the price leaves
    engine.LoadSpectatorRules(stored);
    Merge(*securities, "TQBRSBER^TQBR^SBER^Sberbank\n");
    ASSERT_EQ(fake.ruleNotes.size(), 1u);
    // Four columns, one not sent, before and after.
    auto back = MakeTable("SECURITIES", kSecurityColumns, tableServices);
    securities->TakeDescription(*back);
    Merge(*securities, "TQBRSBER^TQBR^SBER^250\n");
    EXPECT_EQ(fake.Fired(), 0);
    Merge(*securities, "TQBRSBER^TQBR^SBER^301.5\n");
    EXPECT_EQ(fake.Fired(), 1) << "the rule still waits for the price it has";
}

// A rule waiting for its column, given one more term in the detailed editor
// over a column the server sends: the term is numbered by its name, the rule
// stays waiting, silent though the term holds, and once the price comes back
// it tests the price and the term, each by its name.
TEST_F(RuleColumns, AWaitingRuleGivenATermWaitsThenTestsEachColumnByName)
{
    Serve("ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\nNAME^Name^20^0^0^T\n");
    engine.LoadSpectatorRules(stored);
    Merge(*securities, "TQBRSBER^TQBR^SBER^Sberbank\n");
    ASSERT_EQ(fake.ruleNotes.size(), 1u);

    SpectatorRule rule = engine.GetRule(1);
    ConditionBuilder condition;
    condition.Reset(rule.filter, rule.conditionText);
    condition.And();
    const TermResult term = BuildRuleTerm(rule, *securities, 2, "=", "Sberbank");  // today's column 2: the name
    ASSERT_TRUE(term.term);
    condition.AppendTerm(*term.term);
    rule.filter = condition.Filter();
    rule.conditionText = condition.Text();
    ASSERT_TRUE(engine.UpdateRule(1, rule));
    for (const char* name : {"Sberbank", "Sberbank ao", "Sberbank"})
        Merge(*securities, std::string("TQBRSBER^TQBR^SBER^") + name + "\n");
    EXPECT_EQ(fake.notices.size(), 0u) << "tested while its price is not sent";
    // Written back waiting: the price by its old number, the name by a number
    // of its own, its value in the name column's comparison form.
    std::string name = "Sberbank";
    securities->GetRowSet()->GetHeader().GetColumn(2)->FormatValue(name, true, 0);
    EXPECT_EQ(engine.SaveSpectatorRules(),
              "SECURITIES*2 > \x03" + priceValue + "\x03 & 3 = \x03" + name + "\x03* [Price] > \"300\" " + W(" И ") +
                  " [Name] = \"Sberbank\" *1*0**1**1*0**ETC_SECBOARD^ETC_SECCODE^PRICE^NAME");

    // The price is sent again, after the name.
    Serve("ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\nNAME^Name^20^0^0^T\nPRICE^Price^10^3^0^T\n");
    engine.LoadSpectatorRules(engine.SaveSpectatorRules());
    Merge(*securities, "TQBRSBER^TQBR^SBER^Sberbank^250\n");
    Merge(*securities, "TQBRSBER^TQBR^SBER^Gazprom^301.5\n");
    EXPECT_EQ(fake.Fired(), 0);
    Merge(*securities, "TQBRSBER^TQBR^SBER^Sberbank^301.5\n");
    EXPECT_EQ(fake.Fired(), 1);
}

// The journal names a rule that waits by its rows, and the column by the
// caption it had: two rules of one condition give two lines.
TEST_F(RuleColumns, AWaitingRuleIsNamedWithItsRowsAndTheColumnsCaption)
{
    Serve("ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\n");
    Merge(*securities, "TQBRSBER^TQBR^SBER\nTQBRGAZP^TQBR^GAZP\n");
    const std::string sber = "SECURITIES*2 > \x03" + priceValue +
                             "\x03* [Price] > \"300\" *1*0*TQBRSBER*1**1*0**ETC_SECBOARD^ETC_SECCODE^PRICE";
    std::string gazp = sber;
    gazp.replace(gazp.find("TQBRSBER"), 8, "TQBRGAZP");
    const std::string fresh =
        "SECURITIES*2 > \x03" + priceValue + "\x03* [Price] > \"300\" *1*1**1**1*0**ETC_SECBOARD^ETC_SECCODE^PRICE";
    engine.LoadSpectatorRules(sber + "|" + gazp + "|" + fresh);
    // Rows titled as the notices title them; without reference sets, by key.
    const std::string rest = W(" не проверяется: сервер больше не передаёт столбец 'Price' (PRICE)");
    const std::string head = W("Оповещение таблицы 'Securities' [Price] > \"300\"");
    EXPECT_EQ(fake.ruleNotes, (std::vector<std::string>{head + W(" (строки: TQBRSBER - TQBR)") + rest,
                                                        head + W(" (строки: TQBRGAZP - TQBR)") + rest,
                                                        head + W(" (новые строки)") + rest}));
}

// A rule of a seen-key table that waits for its column keeps the rows it
// had seen: it is written back with them, and when the column comes back
// those rows do not notify again.
TEST_F(RuleColumns, AWaitingRuleOfASeenKeyTableIsWrittenBackWithTheRowsItHadSeen)
{
    auto deals = MakeTable("DEALS_TIME", "ETC_TRADENO^No^10^0^1^T\nETC_SECCODE^Code^12^0^0^T\n", tableServices);
    deals->SetCaption("Deals");
    deals->SetClearBeforeUpdate(false);
    fake.tables["DEALS_TIME"] = deals;
    const std::string rule = "DEALS_TIME*1 = \x03S\x03* [Side] = \"S\" *1*0**1**1*0*7!8*ETC_TRADENO^ETC_BUYSELL";
    engine.LoadSpectatorRules(rule);
    Merge(*deals, "7^7^SBER\n8^8^SBER\n");
    const std::string saved = engine.SaveSpectatorRules();
    EXPECT_EQ(saved, rule) << "written back as stored";

    // The side is sent again: the deals seen before stay silent, a new one notifies.
    deals = MakeTable("DEALS_TIME", "ETC_TRADENO^No^10^0^1^T\nETC_BUYSELL^Side^1^0^0^T\nETC_SECCODE^Code^12^0^0^T\n",
                      tableServices);
    deals->SetClearBeforeUpdate(false);
    fake.tables["DEALS_TIME"] = deals;
    engine.ClearRules();
    engine.LoadSpectatorRules(saved);
    Merge(*deals, "7^7^S^SBER\n8^8^S^SBER\n");
    EXPECT_EQ(fake.Fired(), 0);
    Merge(*deals, "9^9^S^SBER\n");
    EXPECT_EQ(fake.Fired(), 1);
}

}  // namespace
