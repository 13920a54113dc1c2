// The morning after a server upgrade, for an alert rule: the terminal as main
// puts it together quits with a rule "price above 150" on one instrument;
// the double is started again sending the securities columns in another
// order, or without the price; the terminal starts again. The rule tests
// the price wherever the server now sends it; while the price is not sent
// the rule stays silent, is named once in the journal and is written back as
// it was, and once the price is sent again it notifies as before.
#include <gtest/gtest.h>

#include <QLabel>

#include "platform/Cp1251.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/ValueKinds.h"
#include "tests/terminal/alerts/AlertsOnDouble.h"
#include "tests/terminal/shell/LoginReady.h"

namespace {

using namespace kestra::shell;
using namespace kestra::alerts::test;
namespace ui = kestra::ui;

// The demo market's securities columns, as its file describes them.
const std::vector<std::string> kDemo{"ETC_SECBOARD", "ETC_SECCODE",   "ETC_SHORTNAME", "ETC_DECIMALS",
                                     "ETC_LOTSIZE",  "ETC_BID",       "ETC_OFFER",     "ETC_LAST",
                                     "ETC_VOLTODAY", "ETC_NUMTRADES", "ETC_STATUS"};
// The same, the name where the price was and the price third.
const std::vector<std::string> kReordered{"ETC_STATUS",   "ETC_NUMTRADES", "ETC_LAST",    "ETC_SECBOARD",
                                          "ETC_VOLTODAY", "ETC_OFFER",     "ETC_SECCODE", "ETC_SHORTNAME",
                                          "ETC_LOTSIZE",  "ETC_DECIMALS",  "ETC_BID"};

std::vector<std::string> Without(const std::vector<std::string>& columns, const std::string& gone)
{
    std::vector<std::string> out;
    for (const std::string& name : columns)
        if (name != gone) out.push_back(name);
    return out;
}

struct AlertAfterAnUpgrade : AlertsOnDoubleBase {
    // The user's stored rule "SECURITIES, price above 150" for one
    // instrument's row, as a terminal that kept no names wrote it: column 7
    // is the price among the demo market's own columns.
    static std::string OlderRule()
    {
        CTHeader header;
        std::string value = "15000";
        header.AddColumn("ETC_LAST", "", 10, kestra::tables::kKindPrice, true, -1)->FormatValue(value, true, 2);
        return "SECURITIES*7 > \x03" + value + "\x03*" + W(" [Цена] > \"150\" ") + "*1*0*" + kKey + "*1**1*0*";
    }
    void StartTerminal()
    {
        app = std::make_unique<CBrokerApp>(Parts());
        login = std::make_unique<CLoginFlow>(*app);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(ui::test::WaitFor(
            [&] { return kestra::test::LoggedInAndReady(*app) && alerts->Engine().GetAllRules().size() == 1; }, kWait));
        ASSERT_TRUE(ui::test::WaitFor([&] { return !Cell("ETC_SECCODE").empty(); }, kWait)) << "no instruments";
    }
    // The trader quits: the main settings, the rule among them, are saved.
    void StopTerminal()
    {
        app->GetMainFrame()->close();
        ui::test::WaitFor([] { return false; }, 200ms);
        login.reset();
        app->ExitInstance();
        app.reset();
        ui::test::FlushDeletes();
    }
    std::string StoredRule() const
    {
        const std::string file = kestra::test::ReadFile(folder.path() / "Config/_DEMO_0.icf");
        const std::size_t at = file.find("Notifications=");
        if (at == std::string::npos) return "<none>";
        const std::size_t value = at + std::string("Notifications=").size();
        return file.substr(value, file.find_first_of("\r\n", value) - value);
    }
    // The instrument's price changes on the double; returns once its row,
    // by the column named, has come.
    void Trade(std::int64_t last, const char* column)
    {
        const std::string was = Cell(column);
        ASSERT_TRUE(
            group->WithMarket([&](kestra::testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", last); }));
        ASSERT_TRUE(ui::test::WaitFor([&] { return Cell(column) != was; }, kWait)) << column << " stayed " << was;
        ui::test::Drain();
    }
    int Notices() { return static_cast<int>(Panel().Unread().size()); }
    int AlertLines() const { return JournalLines(W("[Цена] > \"150\"")) - NotTestedLines(); }
    int NotTestedLines() const { return JournalLines(W("не проверяется")); }
};

TEST_F(AlertAfterAnUpgrade, TheRuleTestsThePriceWhereverTheServerSendsIt)
{
    securitiesColumns = kDemo;
    ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=" + OlderRule() + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14530);
    EXPECT_EQ(Notices(), 0);
    StopTerminal();
    // Saved with the names its numbers meant.
    EXPECT_EQ(StoredRule(), OlderRule() + "*" +
                                "ETC_SECBOARD^ETC_SECCODE^ETC_SHORTNAME^ETC_DECIMALS^ETC_LOTSIZE^"
                                "ETC_BID^ETC_OFFER^ETC_LAST");

    // Column 7 is now the instrument's name.
    securitiesColumns = kReordered;
    ASSERT_NO_FATAL_FAILURE(StartDouble());
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14600);  // below the limit: nothing
    ui::test::Drain();
    EXPECT_EQ(Notices(), 0);
    EXPECT_EQ(AlertLines(), 0);
    MovePrice(15100);  // across
    ASSERT_TRUE(ui::test::WaitFor([&] { return Notices() == 1; }, kWait));
    EXPECT_EQ(AlertLines(), 1);
    EXPECT_EQ(app->GetMainFrame()->Panels().AlertsPanel().CountLabel()->text(), "1");
    EXPECT_EQ(NotTestedLines(), 0);
    StopTerminal();
    EXPECT_NE(StoredRule().find("*ETC_STATUS^ETC_NUMTRADES^ETC_LAST"), std::string::npos) << StoredRule();
    EXPECT_EQ(StoredRule().rfind("SECURITIES*2 > \x03", 0), 0u) << StoredRule();
}

TEST_F(AlertAfterAnUpgrade, ARuleWhosePriceIsNotSentWaitsForItNamedOnce)
{
    securitiesColumns = kDemo;
    ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=" + OlderRule() + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14530);
    StopTerminal();
    const std::string stored = StoredRule();

    // A server that sends no price: the rule is kept, silent, named once.
    securitiesColumns = Without(kDemo, "ETC_LAST");
    ASSERT_NO_FATAL_FAILURE(StartDouble());
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    for (std::int64_t last : {15100, 14000, 15200})
        ASSERT_NO_FATAL_FAILURE(Trade(last, "ETC_BID"));
    EXPECT_EQ(Notices(), 0);
    EXPECT_EQ(AlertLines(), 0);
    EXPECT_EQ(NotTestedLines(), 1);
    EXPECT_EQ(JournalLines(W("Оповещение таблицы 'Финансовые инструменты' [Цена] > \"150\" не проверяется: сервер "
                             "больше не передаёт столбец ETC_LAST")),
              1);
    StopTerminal();
    EXPECT_EQ(StoredRule(), stored) << "written back as it was";

    // The price is sent again: the rule notifies as before.
    securitiesColumns = kDemo;
    ASSERT_NO_FATAL_FAILURE(StartDouble());
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14530);
    ui::test::Drain();
    EXPECT_EQ(Notices(), 0);
    MovePrice(15100);
    ASSERT_TRUE(ui::test::WaitFor([&] { return Notices() == 1; }, kWait));
    EXPECT_EQ(AlertLines(), 1);
    EXPECT_EQ(NotTestedLines(), 0);
}

}  // namespace
