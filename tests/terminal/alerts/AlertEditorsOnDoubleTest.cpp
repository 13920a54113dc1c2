// The alert rule editors in the assembled terminal: the default parts logged
// in to the trading-server double from a private program folder. A rule is
// made from an instrument row the way a table window's "Добавить
// оповещение..." makes it, switched on in the rules list of the alerts
// command, fires when the double moves the price, survives a log-out and
// log-in, and turns standard through the editor's switch.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <functional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/alerts/AlertRuleDialogs.h"
#include "terminal/alerts/AlertRulesDlg.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/TerminalAlerts.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/alerts/AlertsOnDouble.h"
#include "tests/terminal/shell/LoginReady.h"

namespace {

using namespace kestra::shell;
using namespace kestra::alerts;
using namespace std::chrono_literals;
namespace ui = kestra::ui;
using ui::testing::Choose;
using ui::testing::Click;
using ui::testing::Type;

using kestra::alerts::test::kKey;
using kestra::alerts::test::kWait;
const std::string kSwitchQuestion = W("При перелючении в стандартный режим редактирования условие фильтра будет "
                                      "очищено.\nВы уверены что хотите продолжить?");

struct AlertEditorsOnDouble : kestra::alerts::test::AlertsOnDoubleBase {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDouble());
        BrokerAppParts parts = Parts();
        ASSERT_NE(alerts, nullptr);
        app = std::make_unique<CBrokerApp>(std::move(parts));
        login = std::make_unique<CLoginFlow>(*app);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(WaitForData());
    }
    // The main window has acted on the data-ready notice of the login begun
    // after `before` of them, which reads the stored rules back, and the
    // instruments the rules watch have their prices.
    bool WaitForData(unsigned before = 0)
    {
        return ui::test::WaitFor(
            [&] { return kestra::test::LoggedInAndReady(*app, before) && !Cell("ETC_LAST").empty(); }, kWait);
    }
    std::vector<SpectatorRule> Rules() { return alerts->Engine().GetAllRules(); }
    // The instruments' last price column, and a column's caption.
    int LastPriceColumn()
    {
        auto table = Securities();
        std::lock_guard lock(table->GetRowsLock());
        return table->GetRowSet()->GetHeader().FindColumn("ETC_LAST");
    }
    std::string Caption(int column)
    {
        auto table = Securities();
        std::lock_guard lock(table->GetRowsLock());
        return table->GetRowSet()->GetHeader().GetColumn(column)->GetCaption();
    }
};

TEST_F(AlertEditorsOnDouble, RuleFromARowFiresOnEitherTermAndSurvivesALoginThenTurnsStandard)
{
    MovePrice(14530);  // between the two limits
    const int last = LastPriceColumn();
    ASSERT_GE(last, 0);
    const std::string caption = Caption(last);

    // The row's add-alert entry: a rule without a condition opens in the
    // standard editor; the user goes on to the detailed one, builds "price
    // above 152 OR below 140", leaves it switched off, thinks better of
    // switching back (No) and confirms.
    ui::testing::DialogScript script;
    script.OnDialog(IDD_ALERT_STANDARD, [](ui::Dialog& d) {
        EXPECT_FALSE(d.Control(IDC_ALERT_TABLE)->isEnabled());
        Click(d, IDC_STANDARD_TO_DETAILED);
    });
    script.OnDialog(IDD_ALERT_DETAILED, [&](ui::Dialog& d) {
        EXPECT_FALSE(d.Control(IDC_ALERT_TABLE)->isEnabled());
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_DETAILED_GIVEN_ROWS)->isChecked());
        EXPECT_FALSE(d.Control(IDC_DETAILED_OR)->isEnabled());
        Choose(d, IDC_DETAILED_FIELDS, d.Control<ui::ListView>(IDC_DETAILED_FIELDS)->FindData(last));
        Click(d, IDC_DETAILED_OP_GREATER);
        Type(d, IDC_DETAILED_VALUE, "152");
        Click(d, IDC_DETAILED_APPEND);
        Click(d, IDC_DETAILED_OR);
        Click(d, IDC_DETAILED_OP_LESS);
        Type(d, IDC_DETAILED_VALUE, "140");
        Click(d, IDC_DETAILED_APPEND);
        Click(d, IDC_DETAILED_ENABLED);
        Click(d, IDC_DETAILED_TO_STANDARD);
        Click(d, ui::IDOK);
    });
    boxes.Script(ui::IDNO);
    app->Openers().alerts->AddAlertRule("SECURITIES", {kKey});
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, kSwitchQuestion);

    ASSERT_EQ(Rules().size(), 1u);
    const SpectatorRule made = Rules()[0];
    const std::string term = std::to_string(last);
    EXPECT_EQ(made.table, "SECURITIES");
    EXPECT_TRUE(made.detailed);
    EXPECT_FALSE(made.enabled);
    EXPECT_EQ(made.rowKeys, SpectatorKeys{kKey});
    EXPECT_EQ(made.conditionText, " [" + caption + "] > \"152\" " + W(" ИЛИ ") + " [" + caption + "] < \"140\" ");
    EXPECT_EQ(made.filter.rfind(term + " > \x03", 0), 0u) << made.filter;
    EXPECT_NE(made.filter.find("\x03 | " + term + " < \x03"), std::string::npos) << made.filter;

    // Switched on in the rules list of the alerts command.
    script.OnDialog(IDD_ALERT_RULES, [&made](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 1), made.conditionText);
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_TRUE(Rules()[0].enabled);

    MovePrice(15300);  // above 152
    ASSERT_TRUE(ui::test::WaitFor([&] { return Panel().Unread().size() == 1; }, kWait));
    MovePrice(14500);  // between: the match clears
    ASSERT_TRUE(ui::test::WaitFor([&] { return !alerts->HasMatchedRows(Rules()[0].id); }, kWait));
    MovePrice(13900);  // below 140: the other term
    ASSERT_TRUE(ui::test::WaitFor([&] { return Panel().Unread().size() == 2; }, kWait));
    EXPECT_EQ(Panel().Unread()[1].rfind("SECURITIES[", 0), 0u) << Panel().Unread()[1];

    // Log out (the rules are saved) and in again (they are read back).
    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->Logout();
    ASSERT_FALSE(app->IsLoggedIn());
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(ID_APP_START);
    ASSERT_TRUE(WaitForData(ready));
    ASSERT_EQ(Rules().size(), 1u);
    SpectatorRule back = Rules()[0];
    EXPECT_EQ(back.conditionText, made.conditionText);
    EXPECT_EQ(back.filter, made.filter);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.rowKeys, SpectatorKeys{kKey});
    // The row was below 140 at the log-out. Whether it notifies once more
    // depends on whether its first merge came before or after the stored
    // rules were read back; what counts is the crossing after that.
    MovePrice(14600);
    QCoreApplication::processEvents();  // a notice posted before the move reaches the panel
    const std::size_t unread = Panel().Unread().size();
    MovePrice(15400);
    ASSERT_TRUE(ui::test::WaitFor([&] { return Panel().Unread().size() == unread + 1; }, kWait))
        << Panel().Unread().size() << " notices, " << unread << " before the crossing";

    // Changed from the rules list: the detailed editor switches to the
    // standard one after its question (Yes), which starts without the
    // condition; its one comparison replaces it.
    script.OnDialog(IDD_ALERT_RULES, [](ui::Dialog& d) {
        Choose(d, IDC_RULES_LIST, 0);
        Click(d, IDC_RULES_CHANGE);
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_ALERT_DETAILED, [](ui::Dialog& d) { Click(d, IDC_DETAILED_TO_STANDARD); });
    script.OnDialog(IDD_ALERT_STANDARD, [](ui::Dialog& d) {
        auto* value = d.Control<QComboBox>(IDC_STANDARD_VALUE);
        EXPECT_EQ(value->currentText(), "");
        EXPECT_EQ(d.Control<QComboBox>(IDC_STANDARD_FIELD)->currentText(), QString::fromUtf8("Последняя цена"));
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_STANDARD_CHOSEN_ROWS)->isChecked());
        Choose(d, IDC_STANDARD_OPERATOR, 4);  // ">="
        Type(d, IDC_STANDARD_VALUE, "160");
        Click(d, ui::IDOK);
    });
    boxes.Script(ui::IDYES);
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[1].text, kSwitchQuestion);
    ASSERT_EQ(Rules().size(), 1u);
    const SpectatorRule standard = Rules()[0];
    EXPECT_FALSE(standard.detailed);
    EXPECT_EQ(standard.conditionText, " [" + caption + "] >= \"160\" ");
    EXPECT_EQ(standard.filter.rfind(term + " >= \x03", 0), 0u) << standard.filter;
    EXPECT_EQ(standard.filter.find('|'), std::string::npos) << standard.filter;
    EXPECT_EQ(standard.rowKeys, SpectatorKeys{kKey});
}

// A price typed on the keyboard into either editor's value box is the price
// the rule compares with, though the box lists prices that begin with it.
TEST_F(AlertEditorsOnDouble, APriceTypedIntoEitherEditorIsStoredAsTyped)
{
    const int last = LastPriceColumn();
    ASSERT_GE(last, 0);
    const std::string caption = Caption(last);
    const auto listedBeginning = [](QComboBox* box, const QString& typed) {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(typed) && box->itemText(i) != typed) return true;
        return false;
    };
    ui::testing::DialogScript script;
    // The standard editor: "0" and Enter, with prices below 1 listed.
    script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
        Choose(d, IDC_STANDARD_OPERATOR, d.Control<QComboBox>(IDC_STANDARD_OPERATOR)->findText(">"));
        auto* value = d.Control<QComboBox>(IDC_STANDARD_VALUE);
        ASSERT_TRUE(listedBeginning(value, "0"));
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        ui::test::TypeText("0");
        ui::test::PressKey(Qt::Key_Return);
    });
    app->Openers().alerts->AddAlertRule("SECURITIES", {kKey});
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(Rules().size(), 1u);
    EXPECT_EQ(Rules()[0].conditionText, " [" + caption + "] > \"0\" ");

    // The detailed editor: "1", with prices from 1 up listed.
    script.OnDialog(IDD_ALERT_STANDARD, [](ui::Dialog& d) { Click(d, IDC_STANDARD_TO_DETAILED); });
    script.OnDialog(IDD_ALERT_DETAILED, [&](ui::Dialog& d) {
        Choose(d, IDC_DETAILED_FIELDS, d.Control<ui::ListView>(IDC_DETAILED_FIELDS)->FindData(last));
        Click(d, IDC_DETAILED_OP_GREATER);
        auto* value = d.Control<QComboBox>(IDC_DETAILED_VALUE);
        ASSERT_TRUE(listedBeginning(value, "1"));
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        ui::test::TypeText("1");
        Click(d, IDC_DETAILED_APPEND);
        Click(d, ui::IDOK);
    });
    app->Openers().alerts->AddAlertRule("SECURITIES", {kKey});
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(Rules().size(), 2u);
    EXPECT_EQ(Rules()[1].conditionText, " [" + caption + "] > \"1\" ");
}

// "Удалить" in the rules list of the alerts command removes the rule the
// trader chose, and only that one: the list then has no rule chosen, so a
// second click removes nothing until the trader chooses another rule.
TEST_F(AlertEditorsOnDouble, ARemovedRuleLeavesNoOtherRuleChosen)
{
    for (const char* condition : {"first", "second", "third"}) {
        SpectatorRule rule;
        rule.table = "SECURITIES";
        rule.rowKeys = {kKey};
        rule.conditionText = condition;
        ASSERT_GT(alerts->Engine().AddRule(rule), 0);
    }
    ui::testing::DialogScript script;
    script.OnDialog(IDD_ALERT_RULES, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
        ASSERT_EQ(list->RowCount(), 3);
        ASSERT_EQ(list->Text(1, 1), "second");
        // The trader clicks the second rule and removes it, then clicks again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        ASSERT_EQ(list->SelectedRows(), std::vector<int>{1});
        Click(d, IDC_RULES_DELETE);
        EXPECT_EQ(list->RowCount(), 2);
        EXPECT_EQ(list->SelectedRows(), std::vector<int>{}) << "a neighbour was chosen by the removal";
        EXPECT_EQ(list->CurrentRow(), -1);
        Click(d, IDC_RULES_DELETE);
        EXPECT_EQ(list->RowCount(), 2);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    std::vector<std::string> left;
    for (const SpectatorRule& rule : Rules())
        left.push_back(rule.conditionText);
    EXPECT_EQ(left, (std::vector<std::string>{"first", "third"}));
}

// A rule whose sound repeats every 90 minutes, typed so into the editor,
// beyond the 0 to 60 its spin steps through: "Изменить..." shows 90 in the
// edit and in the spin, a step of the spin goes on from 90, and OK keeps
// what is shown; never held to 60, nor stepped from another number.
TEST_F(AlertEditorsOnDouble, ARepeatBeyondTheSpinsRangeIsShownAndKeptWhole)
{
    ui::testing::DialogScript script;
    script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
        Choose(d, IDC_STANDARD_OPERATOR, d.Control<QComboBox>(IDC_STANDARD_OPERATOR)->findText(">"));
        d.Control<QComboBox>(IDC_STANDARD_VALUE)->setEditText("0");
        for (int box : {IDC_ALERT_PLAY_SOUND, IDC_STANDARD_REPEAT})
            if (!d.Control<QAbstractButton>(box)->isChecked()) Click(d, box);
        Type(d, IDC_STANDARD_REPEAT_MINUTES, "90");
        Click(d, ui::IDOK);
    });
    app->Openers().alerts->AddAlertRule("SECURITIES", {kKey});
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(Rules().size(), 1u);
    EXPECT_EQ(Rules()[0].repeatMinutes, 90);

    const auto changeTheRule = [&](const std::function<void(ui::Dialog&)>& edit) {
        script.OnDialog(IDD_ALERT_RULES, [](ui::Dialog& d) {
            auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
            ASSERT_EQ(list->RowCount(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(0)).center());
            Click(d, IDC_RULES_CHANGE);
            Click(d, ui::IDOK);
        });
        script.OnDialog(IDD_ALERT_STANDARD, edit);
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    };
    changeTheRule([](ui::Dialog& d) {
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_STANDARD_REPEAT)->isChecked());
        EXPECT_EQ(d.Control<QLineEdit>(IDC_STANDARD_REPEAT_MINUTES)->text(), "90");
        EXPECT_EQ(d.Control<QSpinBox>(IDC_ALERT_REPEAT_SPIN)->value(), 90);
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(Rules().size(), 1u);
    EXPECT_EQ(Rules()[0].repeatMinutes, 90);
    changeTheRule([](ui::Dialog& d) {
        d.Control<QSpinBox>(IDC_ALERT_REPEAT_SPIN)->stepDown();
        EXPECT_EQ(d.Control<QLineEdit>(IDC_STANDARD_REPEAT_MINUTES)->text(), "89");
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(Rules().size(), 1u);
    EXPECT_EQ(Rules()[0].repeatMinutes, 89);
}

// A new rule ("Оповещения..." then "Новое оповещение..."): its repeat opens
// on 1 minute, in the edit and in its spin alike; one step up gives 2 in both.
TEST_F(AlertEditorsOnDouble, ANewRulesRepeatShowsOneMinuteInTheEditAndItsSpin)
{
    ui::testing::DialogScript script;
    script.OnDialog(IDD_ALERT_RULES, [](ui::Dialog& d) {
        Click(d, IDC_RULES_NEW);
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QLineEdit>(IDC_STANDARD_REPEAT_MINUTES)->text(), "1");
        EXPECT_EQ(d.Control<QSpinBox>(IDC_ALERT_REPEAT_SPIN)->value(), 1);
        for (int box : {IDC_ALERT_PLAY_SOUND, IDC_STANDARD_REPEAT})
            if (!d.Control<QAbstractButton>(box)->isChecked()) Click(d, box);
        d.Control<QSpinBox>(IDC_ALERT_REPEAT_SPIN)->stepUp();
        EXPECT_EQ(d.Control<QLineEdit>(IDC_STANDARD_REPEAT_MINUTES)->text(), "2");
        EXPECT_EQ(d.Control<QSpinBox>(IDC_ALERT_REPEAT_SPIN)->value(), 2);
        Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    EXPECT_TRUE(Rules().empty());
}

// A stored rule on the instruments whose comparison names a column the
// editor does not test (the table's columns stood otherwise when it was
// made): "Изменить..." shows no field, never the last price in its place;
// OK names the stored column and keeps the rule as it was; once the trader
// picks the field, OK stores his comparison.
TEST_F(AlertEditorsOnDouble, AStoredColumnTheEditorDoesNotTestIsNamedUntilTheTraderPicks)
{
    const int last = LastPriceColumn();
    ASSERT_GT(last, 0);
    const std::string other = Caption(0);
    SpectatorRule stored;
    stored.table = "SECURITIES";
    stored.rowKeys = {kKey};
    stored.detailed = false;
    stored.filter = "0 > \x03"
                    "100\x03";
    stored.conditionText = " [" + other + "] > \"100\" ";
    ASSERT_GT(alerts->Engine().AddRule(stored), 0);

    ui::testing::DialogScript script;
    script.OnDialog(IDD_ALERT_RULES, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
        ASSERT_EQ(list->RowCount(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        Click(d, IDC_RULES_CHANGE);
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
        auto* field = d.Control<QComboBox>(IDC_STANDARD_FIELD);
        EXPECT_EQ(field->currentIndex(), -1);
        EXPECT_EQ(d.Control<QComboBox>(IDC_STANDARD_OPERATOR)->currentText(), ">");
        EXPECT_EQ(d.Control<QComboBox>(IDC_STANDARD_VALUE)->currentText(), "100");
        boxes.calls.clear();
        Click(d, ui::IDOK);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, W("Недопустимое значение \"") + other + W("\" в поле \"Поле\""));
        EXPECT_TRUE(d.isVisible());
        Choose(d, IDC_STANDARD_FIELD, field->findData(last));
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(cmd::kAlerts));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(Rules().size(), 1u);
    EXPECT_EQ(Rules()[0].conditionText, " [" + Caption(last) + "] > \"100\" ");
}

}  // namespace
