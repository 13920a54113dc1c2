// The alert rule dialogs over server tables merged as the data store merges
// them and the real engine: the detailed editor's buttons, checks and
// operators, the standard editor's column per table and read-back, the row
// choice and the rules list's check boxes, deletion and widening.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/alerts/AlertRowChoiceDlg.h"
#include "terminal/alerts/AlertRuleDialogs.h"
#include "terminal/alerts/AlertRulesDlg.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/EnumData.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/alerts/engine/AlertFakes.h"

namespace {

using namespace kestra::alerts;
using namespace kestra::alerts::test;
namespace ui = kestra::ui;
using ui::testing::Choose;
using ui::testing::Click;
using ui::testing::Type;

class Services : public AlertDialogServices {
public:
    Services() : engine(fake) {}
    std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override { return fake.FindTable(name); }
    std::vector<std::shared_ptr<CTableProcess>> OpenTables() const override
    {
        std::vector<std::shared_ptr<CTableProcess>> out;
        for (const auto& [name, table] : fake.tables)
            out.push_back(table);
        return out;
    }
    SpectatorTextContext TextContext() const override { return fake.context; }
    // The texts' sets are the fake's fixed few: nothing reloads them.
    kestra::tables::ReferenceReading HoldReferenceSets() override { return {}; }
    ui::MessageBoxService& Boxes() override { return boxes; }
    ui::FileDialogService& Files() override { return files; }
    TableSpectator& Engine() override { return engine; }

    FakeSpectatorServices fake;
    TableSpectator engine;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
};

struct Dialogs : ::testing::Test {
    void SetUp() override
    {
        tableServices.hook = &services.engine;
        // Orders: key, code, side, status (an enumeration), price.
        orders = Add("SHORDERS", "ETC_ORDERNO^" + W("Номер") + "^8^0^1^T\nETC_SECCODE^Code^8^0^0^T\n" +
                                     "ETC_BUYSELL^Side^1^0^0^T\nETC_STATUS^Status^1^0^0^T\nETC_PRICE^Price^8^3^0^T\n");
        status.SetEntry("O", W("Активна"));
        status.SetEntry("M", W("Исполнена"));
        {
            CTColumn& column = *orders->GetRowSet()->GetHeader().GetColumn(3);
            column.SetKind(12);
            column.SetEnumData(&status);
        }
        Merge(*orders, "1^1^SBER^B^O^10000\n2^2^GAZP^S^M^20000\n");
        deals = Add("DEALS_TIME", "ETC_TRADENO^No^8^0^1^T\nETC_BUYSELL^Side^1^0^0^T\nETC_SECCODE^Code^8^0^0^T\n");
        Merge(*deals, "5^5^B^SBER\n");
    }
    std::shared_ptr<CTableData> Add(const char* name, const std::string& columns)
    {
        auto table = MakeTable(name, columns, tableServices);
        table->SetCaption(std::string("Caption of ") + name);
        services.fake.tables[name] = table;
        return table;
    }
    static bool Enabled(ui::Dialog& d, int id) { return d.Control(id)->isEnabled(); }
    static std::string Expression(ui::Dialog& d)
    {
        return kestra::cp1251::FromUtf8(
            d.Control<QPlainTextEdit>(IDC_DETAILED_EXPRESSION)->toPlainText().toStdString());
    }
    static void ChooseField(ui::Dialog& d, int column)
    {
        Choose(d, IDC_DETAILED_FIELDS, d.Control<ui::ListView>(IDC_DETAILED_FIELDS)->FindData(column));
    }

    Services services;
    HookedServices tableServices;
    CEnumData status;
    std::shared_ptr<CTableData> orders;
    std::shared_ptr<CTableData> deals;
    ui::testing::DialogScript script;
};

TEST_F(Dialogs, DetailedEditorBuildsAConditionOnlyInItsOrder)
{
    SpectatorRule rule;
    rule.id = 0;
    rule.table = "SHORDERS";
    AlertRuleDetailedDlg dlg(rule, services);
    script.OnDialog(IDD_ALERT_DETAILED, [&](ui::Dialog& d) {
        // Nothing to join before a comparison; no field, nothing to append.
        EXPECT_FALSE(Enabled(d, IDC_DETAILED_AND));
        EXPECT_FALSE(Enabled(d, IDC_DETAILED_OR));
        EXPECT_FALSE(Enabled(d, IDC_DETAILED_CLOSE));
        EXPECT_FALSE(Enabled(d, IDC_DETAILED_APPEND));
        EXPECT_TRUE(Enabled(d, IDC_DETAILED_OPEN));
        EXPECT_FALSE(Enabled(d, IDC_ALERT_TABLE));

        // A price: the ordered operators apply; a refused number changes nothing.
        ChooseField(d, 4);
        EXPECT_TRUE(Enabled(d, IDC_DETAILED_OP_GREATER));
        Click(d, IDC_DETAILED_OP_GREATER);
        Click(d, IDC_DETAILED_OPEN);
        Type(d, IDC_DETAILED_VALUE, "05");
        Click(d, IDC_DETAILED_APPEND);
        ASSERT_EQ(services.boxes.calls.size(), 1u);
        EXPECT_EQ(services.boxes.calls[0].text, W("Введите значение в числовом формате"));
        EXPECT_EQ(Expression(d), "(");
        Type(d, IDC_DETAILED_VALUE, "150,5");
        Click(d, IDC_DETAILED_APPEND);
        EXPECT_EQ(Expression(d), "( [Price] > \"150,5\" ");
        EXPECT_FALSE(Enabled(d, IDC_DETAILED_APPEND));
        EXPECT_TRUE(Enabled(d, IDC_DETAILED_CLOSE));

        // Not finished: the open parenthesis is refused at OK.
        Click(d, ui::IDOK);
        ASSERT_EQ(services.boxes.calls.size(), 2u);
        EXPECT_EQ(services.boxes.calls[1].text, W("Ошибка в условии оповещения"));
        EXPECT_EQ(services.boxes.calls[1].icon, ui::MbIcon::Warning);
        ASSERT_TRUE(d.isVisible());

        // A text column: only "=" and "<>"; the checked ">" gives way to "=".
        Click(d, IDC_DETAILED_AND);
        ChooseField(d, 1);
        EXPECT_FALSE(Enabled(d, IDC_DETAILED_OP_GREATER));
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_DETAILED_OP_EQUAL)->isChecked());
        Type(d, IDC_DETAILED_VALUE, "SBER");
        Click(d, IDC_DETAILED_APPEND);
        Click(d, IDC_DETAILED_CLOSE);
        Click(d, IDC_DETAILED_OR);
        // An enumeration offers only its texts.
        ChooseField(d, 3);
        auto* value = d.Control<QComboBox>(IDC_DETAILED_VALUE);
        EXPECT_FALSE(value->isEditable());
        ASSERT_EQ(value->count(), 2);
        Choose(d, IDC_DETAILED_VALUE, 1);
        Click(d, IDC_DETAILED_OP_NOT_EQUAL);
        Click(d, IDC_DETAILED_APPEND);
        Click(d, IDC_DETAILED_NEW_ROWS);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(dlg.Run());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    const SpectatorRule edited = dlg.GetEditedRule();
    EXPECT_EQ(edited.conditionText, "( [Price] > \"150,5\" " + W(" И ") + " [Code] = \"SBER\" )" + W(" ИЛИ ") +
                                        " [Status] <> \"" + W("Исполнена") + "\" ");
    EXPECT_EQ(edited.filter.substr(0, 6), "(4 > \x03");
    EXPECT_NE(edited.filter.find(" & 1 = \x03SBER    \x03) | 3 <> \x03"), std::string::npos) << edited.filter;
    EXPECT_TRUE(edited.detailed);
    EXPECT_TRUE(edited.newRowsOnly);
    EXPECT_TRUE(edited.enabled);
}

// Typed on the keyboard into value boxes whose lists hold values that begin
// with what is typed: the value is the one typed, never a listed one the user
// did not choose. An enumeration takes only its listed texts.
TEST_F(Dialogs, AValueIsTakenAsTypedThoughAListedValueBeginsWithIt)
{
    const auto listedBeginning = [](QComboBox* box, const QString& typed) {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(typed) && box->itemText(i) != typed) return true;
        return false;
    };
    SpectatorRule rule;
    rule.id = 0;
    rule.table = "SHORDERS";
    AlertRuleDetailedDlg detailed(rule, services);
    script.OnDialog(IDD_ALERT_DETAILED, [&](ui::Dialog& d) {
        auto* value = d.Control<QComboBox>(IDC_DETAILED_VALUE);
        ChooseField(d, 1);  // the codes
        ASSERT_TRUE(listedBeginning(value, "SB"));
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        ui::test::TypeText("SB");
        EXPECT_EQ(value->currentText(), "SB");
        Click(d, IDC_DETAILED_APPEND);
        Click(d, IDC_DETAILED_OR);
        // The status: typing picks among its texts only.
        ChooseField(d, 3);
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        ui::test::TypeText(QString::fromUtf8("И"));
        EXPECT_EQ(value->currentText(), QString::fromUtf8("Исполнена"));
        Click(d, IDC_DETAILED_APPEND);
        Click(d, IDC_DETAILED_OR);
        // The price, in the box made editable again.
        ChooseField(d, 4);
        Click(d, IDC_DETAILED_OP_GREATER);
        ASSERT_TRUE(listedBeginning(value, "1"));
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        ui::test::TypeText("1");
        ui::test::PressKey(Qt::Key_Return);
        EXPECT_EQ(value->currentText(), "1");
        Click(d, IDC_DETAILED_APPEND);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(detailed.Run());
    EXPECT_EQ(detailed.GetEditedRule().conditionText, " [Code] = \"SB\" " + W(" ИЛИ ") + " [Status] = \"" +
                                                          W("Исполнена") + "\" " + W(" ИЛИ ") + " [Price] > \"1\" ");

    // The standard editor of the instruments: the last price above "0", with
    // prices below 1 listed; OK by Enter.
    auto securities = Add("SECURITIES", "ETC_SECCODE^Code^8^0^1^T\nETC_LAST^" + W("Цена") + "^8^3^0^T\n");
    Merge(*securities, "SBER^SBER^0.827\nGAZP^GAZP^145.3\n");
    SpectatorRule standardRule;
    standardRule.id = 0;
    standardRule.table = "SECURITIES";
    standardRule.detailed = false;
    AlertRuleStandardDlg standard(standardRule, services);
    script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
        auto* value = d.Control<QComboBox>(IDC_STANDARD_VALUE);
        Choose(d, IDC_STANDARD_OPERATOR, d.Control<QComboBox>(IDC_STANDARD_OPERATOR)->findText(">"));
        ASSERT_TRUE(listedBeginning(value, "0"));
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        ui::test::TypeText("0");
        ui::test::PressKey(Qt::Key_Return);
    });
    ASSERT_TRUE(standard.Run());
    EXPECT_EQ(standard.GetEditedRule().conditionText, " [" + W("Цена") + "] > \"0\" ");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(Dialogs, NewRuleTakesTheLastTableAndATableChangeStartsAfresh)
{
    SpectatorRule rule;  // new: id -1
    rule.filter = "x";
    AlertRuleDetailedDlg dlg(rule, services);
    script.OnDialog(IDD_ALERT_DETAILED, [](ui::Dialog& d) {
        auto* tables = d.Control<QComboBox>(IDC_ALERT_TABLE);
        EXPECT_TRUE(tables->isEnabled());
        ASSERT_EQ(tables->count(), 2);
        EXPECT_EQ(tables->currentIndex(), 1);
        Choose(d, IDC_ALERT_TABLE, 0);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(dlg.Run());
    EXPECT_EQ(dlg.GetEditedRule().filter, "");
    EXPECT_FALSE(dlg.GetEditedRule().table.empty());
}

TEST_F(Dialogs, StandardEditorOffersTheTablesColumnAndReadsItsComparisonBack)
{
    // Deals: no column, new rows only.
    SpectatorRule dealRule;
    dealRule.id = 3;
    dealRule.table = "DEALS_TIME";
    dealRule.detailed = false;
    script.OnDialog(IDD_ALERT_STANDARD, [](ui::Dialog& d) {
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_STANDARD_NEW_ROW)->isChecked());
        EXPECT_TRUE(Enabled(d, IDC_STANDARD_NEW_ROW));
        for (int id : {IDC_STANDARD_FIELD, IDC_STANDARD_OPERATOR, IDC_STANDARD_VALUE, IDC_ALERT_CHOOSE_ROWS,
                       IDC_STANDARD_CHOSEN_ROWS})
            EXPECT_FALSE(Enabled(d, id)) << id;
        Click(d, ui::IDOK);
    });
    AlertRuleStandardDlg deals(dealRule, services);
    ASSERT_TRUE(deals.Run());
    EXPECT_TRUE(deals.GetEditedRule().newRowsOnly);
    EXPECT_FALSE(deals.GetEditedRule().detailed);

    // Orders: their status, "=" and "<>"; the stored comparison shown again.
    SpectatorRule orderRule;
    orderRule.id = 4;
    orderRule.table = "SHORDERS";
    orderRule.detailed = false;
    orderRule.filter = "3 <> \x03x\x03";
    orderRule.conditionText = " [Status] <> \"" + W("Исполнена") + "\" ";
    script.OnDialog(IDD_ALERT_STANDARD, [](ui::Dialog& d) {
        auto* field = d.Control<QComboBox>(IDC_STANDARD_FIELD);
        EXPECT_EQ(field->currentData().toInt(), 3);
        EXPECT_EQ(field->currentText(), "Status");
        auto* ops = d.Control<QComboBox>(IDC_STANDARD_OPERATOR);
        ASSERT_EQ(ops->count(), 2);
        EXPECT_EQ(ops->currentText(), "<>");
        EXPECT_EQ(d.Control<QComboBox>(IDC_STANDARD_VALUE)->currentText(), QString::fromUtf8("Исполнена"));
        EXPECT_FALSE(Enabled(d, IDC_STANDARD_NEW_ROW));
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_STANDARD_CHOSEN_ROWS)->isChecked());
        Choose(d, IDC_STANDARD_OPERATOR, 0);
        Click(d, ui::IDOK);
    });
    AlertRuleStandardDlg standard(orderRule, services);
    ASSERT_TRUE(standard.Run());
    EXPECT_EQ(standard.GetEditedRule().conditionText, " [Status] = \"" + W("Исполнена") + "\" ");
    EXPECT_EQ(standard.GetEditedRule().filter.substr(0, 5), "3 = \x03");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A stored comparison the editor's lists do not offer (an operator the
// orders' status is not tested by, a status text its enumeration no longer
// has, a column the table's condition does not test) is shown as none, never
// as the list's first entry or an empty value: OK names it and keeps the
// dialog open, the rule as it was, until the trader picks his own.
TEST_F(Dialogs, StandardEditorNamesAStoredComparisonItsListsDoNotOffer)
{
    struct Case {
        const char* name;
        std::string filter;
        std::string text;
        int control;          // the box that shows none
        std::string message;  // what OK says
        int pick;             // the trader's pick in that box
        std::string stored;   // the condition OK then stores
    };
    const std::vector<Case> cases = {
        {"an operator the status is not tested by", "3 > \x03O\x03", " [Status] > \"" + W("Активна") + "\" ",
         IDC_STANDARD_OPERATOR, W("Недопустимое значение \">\" в поле \"Условие\""), 1,
         " [Status] <> \"" + W("Активна") + "\" "},
        {"a status its enumeration no longer has", "3 = \x03X\x03", " [Status] = \"" + W("Снята") + "\" ",
         IDC_STANDARD_VALUE, W("Недопустимое значение \"Снята\" в поле \"Значение\""), 0,
         " [Status] = \"" + W("Активна") + "\" "},
        {"a column the condition does not test", "4 = \x03O\x03", " [Price] = \"" + W("Активна") + "\" ",
         IDC_STANDARD_FIELD, W("Недопустимое значение \"Price\" в поле \"Поле\""), 0,
         " [Status] = \"" + W("Активна") + "\" "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.boxes.calls.clear();
        SpectatorRule rule;
        rule.id = 4;
        rule.table = "SHORDERS";
        rule.detailed = false;
        rule.filter = c.filter;
        rule.conditionText = c.text;
        script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
            EXPECT_EQ(d.Control<QComboBox>(c.control)->currentIndex(), -1);
            EXPECT_EQ(d.Control<QComboBox>(c.control)->currentText(), "");
            Click(d, ui::IDOK);
            ASSERT_EQ(services.boxes.calls.size(), 1u);
            EXPECT_EQ(services.boxes.calls[0].text, c.message);
            EXPECT_TRUE(d.isVisible());
            Choose(d, c.control, c.pick);
            Click(d, ui::IDOK);
        });
        AlertRuleStandardDlg dlg(rule, services);
        ASSERT_TRUE(dlg.Run());
        EXPECT_EQ(dlg.GetEditedRule().conditionText, c.stored);
        EXPECT_EQ(services.boxes.calls.size(), 1u);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

TEST_F(Dialogs, SoundControlsShowAndTakeTheRulesSound)
{
    SpectatorRule rule;
    rule.id = 2;
    rule.table = "DEALS_TIME";
    rule.detailed = false;
    rule.sound = false;
    rule.soundFile = "/old.wav";
    services.files.Script(std::string("/sounds/ding.mp3"));
    script.OnDialog(IDD_ALERT_STANDARD, [](ui::Dialog& d) {
        // Off: the file, its chooser and the repeat wait for the sound.
        EXPECT_FALSE(d.Control<QAbstractButton>(IDC_ALERT_PLAY_SOUND)->isChecked());
        for (int id : {IDC_ALERT_SOUND_FILE, IDC_ALERT_SOUND_BROWSE, IDC_STANDARD_REPEAT, IDC_STANDARD_REPEAT_MINUTES})
            EXPECT_FALSE(Enabled(d, id)) << id;
        EXPECT_EQ(d.Control<QLineEdit>(IDC_STANDARD_REPEAT_MINUTES)->text(), "1");
        Click(d, IDC_ALERT_PLAY_SOUND);
        EXPECT_TRUE(Enabled(d, IDC_ALERT_SOUND_BROWSE));
        Click(d, IDC_ALERT_SOUND_BROWSE);
        EXPECT_EQ(d.Control<QLineEdit>(IDC_ALERT_SOUND_FILE)->text(), "/sounds/ding.mp3");
        Click(d, IDC_STANDARD_REPEAT);
        Type(d, IDC_STANDARD_REPEAT_MINUTES, "5");
        Click(d, ui::IDOK);
    });
    AlertRuleStandardDlg dlg(rule, services);
    ASSERT_TRUE(dlg.Run());
    ASSERT_EQ(services.files.calls.size(), 1u);
    EXPECT_EQ(services.files.calls[0].defaultExt, "mp3");
    EXPECT_EQ(services.files.calls[0].filter, W("MP3 файлы (*.mp3)|*.mp3|WAV файлы (*.wav)|*.wav|Все файлы|*.*|"));
    const SpectatorRule edited = dlg.GetEditedRule();
    EXPECT_TRUE(edited.sound);
    EXPECT_EQ(edited.soundFile, "/sounds/ding.mp3");
    EXPECT_EQ(edited.repeatMinutes, 5);

    // A path the stored rules could not hold back keeps the dialog open.
    rule.sound = true;
    rule.soundFile = "/a|b.wav";
    script.OnDialog(IDD_ALERT_STANDARD, [this](ui::Dialog& d) {
        Click(d, ui::IDOK);
        EXPECT_EQ(services.boxes.calls.size(), 1u);
        EXPECT_TRUE(d.isVisible());
        Click(d, ui::IDCANCEL);
    });
    AlertRuleStandardDlg refused(rule, services);
    EXPECT_FALSE(refused.Run());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(Dialogs, RowChoiceMovesRowsBetweenTheListsAndSearchesEach)
{
    AlertRowChoiceDlg dlg(*orders, {"2"}, {});
    script.OnDialog(IDD_ALERT_ROW_CHOICE, [](ui::Dialog& d) {
        auto* left = d.Control<ui::ListView>(IDC_ROWS_AVAILABLE);
        auto* right = d.Control<ui::ListView>(IDC_ROWS_CHOSEN);
        ASSERT_EQ(left->RowCount(), 1);
        ASSERT_EQ(right->RowCount(), 1);
        EXPECT_EQ(left->Text(0, 0), W("№1 - B SBER"));
        Type(d, IDC_ROWS_AVAILABLE_SEARCH, "sber");
        EXPECT_EQ(left->RowCount(), 1);
        Type(d, IDC_ROWS_AVAILABLE_SEARCH, "gazp");
        EXPECT_EQ(left->RowCount(), 0);
        Type(d, IDC_ROWS_AVAILABLE_SEARCH, "");
        Choose(d, IDC_ROWS_AVAILABLE, 0);
        Click(d, IDC_ROWS_ADD);
        EXPECT_EQ(left->RowCount(), 0);
        EXPECT_EQ(right->RowCount(), 2);
        Choose(d, IDC_ROWS_CHOSEN, 1);  // "№2 - S GAZP", sorted after "№1"
        Click(d, IDC_ROWS_REMOVE);
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetChosenKeys(), (SpectatorKeys{"1"}));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(Dialogs, RulesListSwitchesRulesAtOnceDeletesAndWidensItsData)
{
    SpectatorRule on;
    on.table = "SHORDERS";
    on.conditionText = "first";
    SpectatorRule unopened;
    unopened.table = "RPTRADES";
    const int id = services.engine.AddRule(on);
    ASSERT_GT(id, 0);
    services.engine.LoadSpectatorRules(SpectatorRulesToString({on, unopened}, {{}, {}}));
    const int loaded = services.engine.GetAllRules().front().id;

    AlertRulesDlg dlg(services);
    script.OnDialog(IDD_ALERT_RULES, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
        // The rule of a table that is not open has no line.
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 0), "Caption of SHORDERS");
        EXPECT_EQ(list->Text(0, 1), "first");
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(services.engine.GetRule(loaded).enabled);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(services.engine.GetRule(loaded).enabled);

        const int before = list->columnWidth(2);
        d.resize(d.width() + 100, d.height());
        EXPECT_EQ(list->columnWidth(2), before + 100);

        list->clearSelection();
        Click(d, IDC_RULES_DELETE);  // nothing selected: nothing happens
        EXPECT_EQ(list->RowCount(), 1);
        Choose(d, IDC_RULES_LIST, 0);
        Click(d, IDC_RULES_DELETE);
        EXPECT_EQ(list->RowCount(), 0);
        Click(d, ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(services.engine.GetRule(loaded).id, -1);
    EXPECT_TRUE(services.boxes.calls.empty());
}

// The stored rules load while the list is open (the login's data arrive): the
// load numbers the rules anew, and the lines still act on their own rules.
TEST_F(Dialogs, RulesListActsOnItsRulesAfterTheStoredRulesLoadAgain)
{
    SpectatorRule first;
    first.table = "SHORDERS";
    first.conditionText = "first";
    SpectatorRule second = first;
    second.conditionText = "second";
    SpectatorRule third = first;
    third.conditionText = "third";
    ASSERT_EQ(services.engine.AddRule(first), 1);
    ASSERT_EQ(services.engine.AddRule(second), 2);

    AlertRulesDlg dlg(services);
    script.OnDialog(IDD_ALERT_RULES, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
        ASSERT_EQ(list->RowCount(), 2);
        ASSERT_EQ(list->Text(0, 1), "first");
        // Loaded in the other order: "second" is rule 1 now, "first" rule 2.
        services.engine.LoadSpectatorRules(SpectatorRulesToString({second, first}, {{}, {}}));
        ASSERT_EQ(services.engine.GetRule(1).conditionText, "second");
        Choose(d, IDC_RULES_LIST, 0);
        Click(d, IDC_RULES_DELETE);
        ASSERT_EQ(services.engine.GetAllRules().size(), 1u);
        EXPECT_EQ(services.engine.GetAllRules()[0].conditionText, "second") << "the line's own rule went";
        EXPECT_TRUE(services.boxes.calls.empty());

        // Switched off by its line's box, then gone from the store and refused.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(services.engine.GetAllRules()[0].enabled);
        services.engine.LoadSpectatorRules(SpectatorRulesToString({third}, {{}}));
        Choose(d, IDC_RULES_LIST, 0);
        Click(d, IDC_RULES_CHANGE);  // no editor opens
        Click(d, IDC_RULES_DELETE);
        ASSERT_EQ(services.boxes.calls.size(), 2u);
        EXPECT_EQ(services.boxes.calls[0].text,
                  W("Этого оповещения больше нет: оповещения были загружены заново. Ничего не изменено."));
        ASSERT_EQ(services.engine.GetAllRules().size(), 1u);
        EXPECT_EQ(services.engine.GetAllRules()[0].conditionText, "third");
        Click(d, ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The rules list opens as soon as the tables are known at a login, which can
// be before that login's stored rules are read: a rule made in it then stays
// beside the stored ones, and its line still acts on it.
TEST_F(Dialogs, RulesListKeepsARuleMadeBeforeTheLoginsStoredRulesAreRead)
{
    SpectatorRule stored;
    stored.table = "SHORDERS";
    stored.conditionText = "stored";
    services.engine.ClearRules();  // the last log-out

    AlertRulesDlg dlg(services);
    script.OnDialog(IDD_ALERT_STANDARD, [&](ui::Dialog& d) {
        Choose(d, IDC_ALERT_TABLE, d.Control<QComboBox>(IDC_ALERT_TABLE)->findData(QString("SHORDERS")));
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_ALERT_RULES, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_RULES_LIST);
        ASSERT_EQ(list->RowCount(), 0);
        Click(d, IDC_RULES_NEW);
        ASSERT_EQ(list->RowCount(), 1);
        const std::string made = list->Text(0, 1);
        ASSERT_NE(made, "stored");

        // The login's stored rules arrive while the list is open.
        services.engine.LoadSpectatorRules(SpectatorRulesToString({stored}, {{}}));
        std::vector<SpectatorRule> rules = services.engine.GetAllRules();
        ASSERT_EQ(rules.size(), 2u);
        EXPECT_EQ(rules[0].conditionText, "stored");
        EXPECT_EQ(rules[1].conditionText, made);

        // The made rule's line switches the made rule, with nothing refused.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        rules = services.engine.GetAllRules();
        ASSERT_EQ(rules.size(), 2u);
        EXPECT_TRUE(rules[0].enabled);
        EXPECT_FALSE(rules[1].enabled);
        EXPECT_TRUE(services.boxes.calls.empty());
        Click(d, ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
