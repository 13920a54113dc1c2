// The morning after a server upgrade, for an alert rule: the terminal as main
// puts it together quits with a rule "price above 150" on one instrument;
// the double is started again sending the securities columns in another
// order, or without the price; the terminal starts again. The rule tests
// the price wherever the server now sends it; while the price is not sent
// the rule stays silent, is named once in the journal and is written back as
// it was, and once the price is sent again it notifies as before.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <functional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/alerts/AlertRuleDialogs.h"
#include "terminal/alerts/AlertRulesDlg.h"
#include "terminal/shell/AppCommandRules.h"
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
    // A stored rule "SECURITIES, price <op> <limit>" for one instrument's
    // row, as a terminal that kept no names wrote it (column 7 is the price
    // among the demo market's own columns), of the detailed or the standard
    // editor.
    static std::string PriceRule(const char* op, const std::string& limit, bool detailed = true)
    {
        CTHeader header;
        std::string value = limit + "00";
        header.AddColumn("ETC_LAST", "", 10, kestra::tables::kKindPrice, true, -1)->FormatValue(value, true, 2);
        return "SECURITIES*7 " + std::string(op) + " \x03" + value + "\x03*" + W(" [Цена] ") + op + " \"" + limit +
               "\" *1*0*" + kKey + "*1**" + (detailed ? "1" : "0") + "*0*";
    }
    // "price above 150".
    static std::string OlderRule() { return PriceRule(">", "150"); }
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
    // The header's column of that name now; -1: none sent.
    int HeaderColumn(const char* name) const
    {
        auto table = Securities();
        std::lock_guard lock(table->GetRowsLock());
        return table->GetRowSet()->GetHeader().FindColumn(name);
    }
    // "Оповещения...": the rule list's only rule changed in its editor.
    void ChangeTheRule(int editor, const std::function<void(ui::Dialog&)>& edit)
    {
        ui::testing::DialogScript script;
        script.OnDialog(kestra::alerts::IDD_ALERT_RULES, [](ui::Dialog& d) {
            ASSERT_EQ(d.Control<ui::ListView>(kestra::alerts::IDC_RULES_LIST)->RowCount(), 1);
            ui::testing::Choose(d, kestra::alerts::IDC_RULES_LIST, 0);
            ui::testing::Click(d, kestra::alerts::IDC_RULES_CHANGE);
            ui::testing::Click(d, ui::IDOK);
        });
        script.OnDialog(editor, edit);
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    }
    std::string JournalText() const
    {
        std::string out;
        CTRowSet& rows = Store()->GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        for (int i = 0; i < rows.GetCount(); ++i)
            out += "\n" + kestra::cp1251::ToUtf8(rows.GetRow(i)->GetText(1));
        return out;
    }
    // How many commands of that payload the double has answered.
    int Answered(const std::string& payload) const
    {
        int n = 0;
        for (const auto& c : server->Commands())
            n += c.payload == payload && c.answered ? 1 : 0;
        return n;
    }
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
    // The rule by its row, the column by the caption the rule gives it.
    EXPECT_EQ(JournalLines(W("Оповещение таблицы 'Финансовые инструменты' [Цена] > \"150\" (строки: Кедр-Энерго - "
                             "Акции) не проверяется: сервер больше не передаёт столбец 'Цена' (ETC_LAST)")),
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

// A rule waiting for the price, changed in the detailed editor: the editor
// shows its condition as stored, and a term added over a column the server
// sends ("ИЛИ [Код] = KDRE", true of the row at once) is placed by its name.
// The rule stays silent while the price is not sent, is written back with
// the names of both its columns, and once the price comes back the whole
// condition is tested, each column by its name.
TEST_F(AlertAfterAnUpgrade, AWaitingRuleGivenATermInTheDetailedEditorWaitsForThePrice)
{
    securitiesColumns = kDemo;
    ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=" + OlderRule() + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14530);
    StopTerminal();

    securitiesColumns = Without(kDemo, "ETC_LAST");
    ASSERT_NO_FATAL_FAILURE(StartDouble());
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    const int code = HeaderColumn("ETC_SECCODE");
    ASSERT_GE(code, 0);
    ChangeTheRule(kestra::alerts::IDD_ALERT_DETAILED, [&](ui::Dialog& d) {
        using namespace kestra::alerts;
        EXPECT_EQ(ui::S(d.Control<QPlainTextEdit>(IDC_DETAILED_EXPRESSION)->toPlainText()), W(" [Цена] > \"150\" "));
        ui::testing::Click(d, IDC_DETAILED_OR);
        ui::testing::Choose(d, IDC_DETAILED_FIELDS, d.Control<ui::ListView>(IDC_DETAILED_FIELDS)->FindData(code));
        ui::testing::Type(d, IDC_DETAILED_VALUE, "KDRE");
        ui::testing::Click(d, IDC_DETAILED_APPEND);
        ui::testing::Click(d, ui::IDOK);
    });
    for (std::int64_t last : {15100, 14000, 15200})
        ASSERT_NO_FATAL_FAILURE(Trade(last, "ETC_BID"));
    EXPECT_EQ(Notices(), 0) << "tested while the price is not sent";
    EXPECT_EQ(NotTestedLines(), 1) << "named once, as it began to wait";
    StopTerminal();
    const std::string stored = StoredRule();
    EXPECT_EQ(stored.rfind("SECURITIES*7 > \x03", 0), 0u) << stored;
    EXPECT_NE(stored.find("\x03 | 1 = \x03"), std::string::npos) << stored;
    EXPECT_EQ(stored.substr(stored.rfind('*') + 1),
              "ETC_SECBOARD^ETC_SECCODE^ETC_SHORTNAME^ETC_DECIMALS^ETC_LOTSIZE^ETC_BID^ETC_OFFER^ETC_LAST");

    // The price is sent again: the code's term holds, and the rule notifies once.
    securitiesColumns = kReordered;
    ASSERT_NO_FATAL_FAILURE(StartDouble());
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14600);
    ASSERT_TRUE(ui::test::WaitFor([&] { return Notices() == 1; }, kWait));
    MovePrice(14700);
    ui::test::Drain();
    EXPECT_EQ(Notices(), 1);
}

// The same rule of the standard editor: the editor shows the price it
// compares by the caption the rule gives it, with its operator and value,
// and takes no change of it while the price is not sent; OK keeps the rule
// as it was stored.
TEST_F(AlertAfterAnUpgrade, AWaitingStandardRuleShowsItsColumnByCaptionAndStaysAsStored)
{
    securitiesColumns = kDemo;
    ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=" + PriceRule(">", "150", false) + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    MovePrice(14530);
    StopTerminal();
    const std::string stored = StoredRule();

    securitiesColumns = Without(kDemo, "ETC_LAST");
    ASSERT_NO_FATAL_FAILURE(StartDouble());
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    ChangeTheRule(kestra::alerts::IDD_ALERT_STANDARD, [](ui::Dialog& d) {
        using namespace kestra::alerts;
        const auto box = [&](int id) { return d.Control<QComboBox>(id); };
        EXPECT_EQ(ui::S(box(IDC_STANDARD_FIELD)->currentText()), W("Цена"));
        EXPECT_EQ(box(IDC_STANDARD_OPERATOR)->currentText(), ">");
        EXPECT_EQ(box(IDC_STANDARD_VALUE)->currentText(), "150");
        for (int id : {IDC_STANDARD_FIELD, IDC_STANDARD_OPERATOR, IDC_STANDARD_VALUE})
            EXPECT_FALSE(box(id)->isEnabled()) << id;
        ui::testing::Click(d, ui::IDOK);
    });
    for (std::int64_t last : {15100, 14000})
        ASSERT_NO_FATAL_FAILURE(Trade(last, "ETC_BID"));
    EXPECT_EQ(Notices(), 0);
    StopTerminal();
    EXPECT_EQ(StoredRule(), stored);
}

// The server is started again while the terminal runs, its securities
// columns in another order (the decimals where the price was), then without
// the price, with it again, and in another order once more; each time the
// terminal reconnects by itself. "Price below 10" is never true of the row
// (its price is about 150) and never notifies, not even at the first merge
// of a new session; "price above 150" notifies each time the price crosses
// it while it is sent, and its row is named by its instrument and board.
TEST_F(AlertAfterAnUpgrade, AReconnectToOtherColumnsTestsNoRuleByTheColumnsOfBefore)
{
    securitiesColumns = kDemo;
    const std::string below = PriceRule("<", "10");
    ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=" + below + "|" + OlderRule() + "\r\n"));
    app = std::make_unique<CBrokerApp>(Parts());
    login = std::make_unique<CLoginFlow>(*app);
    kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
    ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
    ASSERT_TRUE(ui::test::WaitFor(
        [&] { return kestra::test::LoggedInAndReady(*app) && alerts->Engine().GetAllRules().size() == 2; }, kWait));
    MovePrice(14530);

    // Each column from the decimals on one place to the left, the decimals
    // where the price was: read by the columns of before, the price would
    // be 2 at 10 decimals, and below 10.
    const std::vector<std::string> decimalsWherePriceWas{
        "ETC_SECBOARD", "ETC_SECCODE",  "ETC_SHORTNAME", "ETC_LOTSIZE",   "ETC_BID",   "ETC_OFFER",
        "ETC_LAST",     "ETC_DECIMALS", "ETC_VOLTODAY",  "ETC_NUMTRADES", "ETC_STATUS"};
    struct Reconnect {
        std::vector<std::string> columns;
        std::int64_t last;
        int above;  // notices of "above 150" by then
    };
    const Reconnect reconnects[] = {
        {decimalsWherePriceWas, 15100, 1},
        {Without(kDemo, "ETC_LAST"), 14600, 1},
        {kDemo, 14600, 1},
        {kReordered, 15200, 2},
    };
    // Every column the double had, so that one left out can come back.
    const std::vector<kestra::testing::ColumnDef> columns =
        group->WithMarket([](kestra::testing::Market& m) { return m.Data().FindTable("SECURITIES")->columns; });
    for (const Reconnect& r : reconnects) {
        const int loads = Answered("i");
        const bool sent = std::find(r.columns.begin(), r.columns.end(), "ETC_LAST") != r.columns.end();
        // The price moves where the double has it: before the columns change, or after.
        ASSERT_TRUE(group->WithMarket([&](kestra::testing::Market& m) {
            if (!sent)
                return m.SetLastPrice("TQBR", "KDRE", r.last) && m.ServeTableColumns("SECURITIES", r.columns, columns);
            return m.ServeTableColumns("SECURITIES", r.columns, columns) && m.SetLastPrice("TQBR", "KDRE", r.last);
        }));
        group->RestartSessions();
        // Logged in to the new session, its descriptions read and its rows polled.
        ASSERT_TRUE(ui::test::WaitFor([&] { return Answered("i") > loads; }, kWait));
        const int polls = Answered("x");
        ASSERT_TRUE(ui::test::WaitFor([&] { return Answered("x") > polls + 1; }, kWait));
        if (sent) {
            ASSERT_TRUE(ui::test::WaitFor([&] { return Cell("ETC_LAST") == std::to_string(r.last); }, kWait));
        }
        ui::test::Drain();
        EXPECT_EQ(Cell("ETC_SECBOARD"), "TQBR");
        EXPECT_EQ(JournalLines(W(" [Цена] < \"10\"")) - JournalLines(W("[Цена] < \"10\" (строки")), 0)
            << "below 10 at a price of " << r.last;
        EXPECT_EQ(JournalLines(W("\"Финансовые инструменты\": Кедр-Энерго - Акции   [Цена] > \"150\"")), r.above)
            << "at a price of " << r.last << JournalText();
    }
    EXPECT_EQ(Notices(), 2);
}

}  // namespace
