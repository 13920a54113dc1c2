// The order confirmation and risk dialogs: the re-entry check, the confirm
// button's texts and countdown (ticked by hand), the reject answer and the
// risk dialog's record counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/SubmitConfirm.h"
#include "terminal/tables/CTColumn.h"
#include "tests/terminal/orders/CompleteOrders.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using ui::testing::Click;
using ui::testing::DialogScript;
using ui::testing::Type;

// Returns CP1251, whatever the name says: toStdString() gives UTF-8, which FromUtf8 converts.
// Widget texts need this before they are compared with the CP1251 strings of W().
std::string Utf(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

// gtest makes a new fixture object for each test, so every test gets its own services. The orders
// are built on those services, which is why they are a member and not a local of one helper.
class SubmitTest : public ::testing::Test {
protected:
    // Sets the kind first, then the parameters in the order given, and fills in nothing else. That
    // is enough for the re-entry check, the button's text and the heading. Tests that need
    // BuildTransaction to succeed call orders::test::Complete on their own order instead.
    orders::COrderData Order(int kind, std::vector<std::pair<std::string, std::string>> params)
    {
        orders::COrderData o(services);
        o.SetKind(kind);
        for (const auto& [name, value] : params)
            o.SetParam(name, std::string_view(value));
        return o;
    }
    orders::test::FakeOrderServices services;
};

// Each row gives an order, what the trader typed again, and the message ValidateReentry has to
// answer with. Acceptance is an empty message, so one comparison serves both outcomes.
TEST_F(SubmitTest, ReentryIsCheckedAgainstTheOrder)
{
    struct Case {
        const char* note;
        int kind;
        std::vector<std::pair<std::string, std::string>> params;
        // In order: the buy mark, the sell mark, the price and the quantity. The figures are text
        // as typed, so a decimal comma and blanks reach the check unchanged.
        orders::ReentryInput input;
        const char* error;  // UTF-8; empty: valid
    };
    // Kept in a named string because a row below stores only its c_str() pointer, so the string
    // has to live as long as the table does.
    const std::string wrongQty = "Введенное количество не совпадает с количеством в заявке";
    // Typed figures are compared as numbers: "10,5" matches a stored "10.5", and " 5" matches "5".
    // Hidden is added to Volume, so 10 and 5 hidden want 15, and 10 alone is refused. For kind 22
    // with Volume 3 and RepoOrderValue 1000, a typed 0 passes, while a typed 3 equals the volume
    // but not the value and is refused with the message about the sum.
    const Case cases[] = {
        {"side must match",
         0,
         {{"BuySell", "B"}, {"Price", "10"}, {"Volume", "5"}},
         {false, true, "10", "5"},
         "Введенное направление операции не совпадает с заявкой"},
        {"plain match", 0, {{"BuySell", "B"}, {"Price", "10.5"}, {"Volume", "5"}}, {true, false, "10,5", "5"}, ""},
        {"blanks in the figures",
         0,
         {{"BuySell", "S"}, {"Price", "1 000"}, {"Volume", "5"}},
         {false, true, "1 000", " 5"},
         ""},
        {"wrong price",
         0,
         {{"BuySell", "B"}, {"Price", "10"}, {"Volume", "5"}},
         {true, false, "11", "5"},
         "Введенная цена не совпадает с ценой в заявке"},
        {"hidden adds to the quantity",
         0,
         {{"BuySell", "B"}, {"Price", "10"}, {"Volume", "10"}, {"Hidden", "5"}},
         {true, false, "10", "15"},
         ""},
        {"hidden: the shown quantity alone is wrong",
         0,
         {{"BuySell", "B"}, {"Price", "10"}, {"Volume", "10"}, {"Hidden", "5"}},
         {true, false, "10", "10"},
         wrongQty.c_str()},
        {"zero for no price", 0, {{"BuySell", "B"}, {"Volume", "3"}}, {true, false, "0", "3"}, ""},
        {"sum kinds speak of sums",
         20,
         {{"BuySell", "B"}, {"Price", "100"}, {"Volume", "3"}},
         {true, false, "99", "3"},
         "Введенная сумма не совпадает с суммой в заявке"},
        {"repo: rate differs",
         22,
         {{"BuySell", "B"}, {"Price", "7"}, {"Volume", "3"}},
         {true, false, "8", "3"},
         "Введенная ставка не совпадает со ставкой в заявке"},
        {"repo: neither amount",
         22,
         {{"BuySell", "B"}, {"Price", "7"}},
         {true, false, "7", "3"},
         "Не введены сумма и количество в заявке"},
        {"repo: zero quantity passes",
         22,
         {{"BuySell", "B"}, {"Price", "7"}, {"Volume", "3"}, {"RepoOrderValue", "1000"}},
         {true, false, "7", "0"},
         ""},
        {"repo: must equal both",
         22,
         {{"BuySell", "B"}, {"Price", "7"}, {"Volume", "3"}, {"RepoOrderValue", "1000"}},
         {true, false, "7", "3"},
         "Введенная сумма не совпадает с суммой в заявке"},
    };
    for (const Case& c : cases) {
        orders::COrderData o = Order(c.kind, c.params);
        // The side passed in is the order's own, so a mismatch of sides can only come from the
        // marks in the input. EXPECT lets the remaining rows run after a failure, and the note
        // tells which row it was.
        EXPECT_EQ(orders::ValidateReentry(o, o.IsBuy(), c.input), W(c.error)) << c.note;
    }
}

// The button's word depends on four things at once: the kind, the action, the side, and whether
// the order replaces another. Each row fixes all four.
TEST_F(SubmitTest, ConfirmButtonTextByActionKindAndSide)
{
    struct Case {
        int kind;
        int action;
        bool buy;
        bool replace;
        const char* text;
    };
    // For kind 0, actions 2 to 4 each have a word of their own, and only action 1 names the side.
    // Kinds 22 and 24 turn the side round: a buy of kind 22 reads "ПРОДАТЬ", a sale of kind 24
    // reads "КУПИТЬ". The replace flag comes before that: the same buy of kind 22 with it set
    // reads "П/К". Kind 42 names no side without the flag.
    const Case cases[] = {
        {0, 1, true, false, "КУПИТЬ (Enter)"},     {0, 1, false, false, "ПРОДАТЬ (Enter)"},
        {0, 2, true, false, "ВЫПОЛНИТЬ (Enter)"},  {0, 3, true, false, "ПОДТВЕРДИТЬ (Enter)"},
        {0, 4, true, false, "СНЯТЬ (Enter)"},      {22, 1, true, true, "П/К (Enter)"},
        {22, 1, false, true, "К/П (Enter)"},       {22, 1, true, false, "ПРОДАТЬ (Enter)"},
        {24, 1, false, false, "КУПИТЬ (Enter)"},   {42, 1, true, false, "ВВОД (Enter)"},
        {42, 1, false, true, "К/П (Enter)"},       {19, 1, true, false, "ЗАПЛАТИТЬ (Enter)"},
        {19, 1, false, false, "ПОЛУЧИТЬ (Enter)"}, {35, 1, true, false, "ВВОД (Enter)"},
    };
    for (const Case& c : cases) {
        // The order holds no "BuySell", so the side in the expected text comes from the argument
        // alone.
        orders::COrderData o = Order(c.kind, {});
        o.SetAction(c.action);
        EXPECT_EQ(orders::ConfirmButtonText(o, c.buy, c.replace), W(c.text)) << c.kind << " " << c.action;
    }
}

// With a timeout of 3 the button reads (3), (2), (1) on successive ticks, and the third tick
// removes the number and enables both buttons. The test calls OnTimer itself, so the result
// doesn't depend on the clock.
TEST_F(SubmitTest, CountdownHoldsTheButtonsThenMakesConfirmDefault)
{
    orders::COrderData o = Order(0, {{"BuySell", "B"}, {"Price", "10"}, {"Volume", "5"}});
    o.SetAction(1);
    DialogScript script;
    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) {
        // OnTimer belongs to CDlgSubmt, not to ui::Dialog. static_cast checks nothing at run time,
        // so this holds only while IDD_SUBMIT is opened as a CDlgSubmt.
        auto& dlg = static_cast<CDlgSubmt&>(d);
        auto* ok = d.Control<QPushButton>(ui::IDOK);
        auto* reject = d.Control<QPushButton>(IDC_SUBMIT_REJECT);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(reject->isEnabled());
        EXPECT_EQ(Utf(ok->text()), W("КУПИТЬ (Enter) (3)"));
        dlg.OnTimer();
        EXPECT_EQ(Utf(ok->text()), W("КУПИТЬ (Enter) (2)"));
        Click(d, ui::IDOK);  // still waiting: nothing happens
        dlg.OnTimer();
        EXPECT_EQ(Utf(ok->text()), W("КУПИТЬ (Enter) (1)"));
        EXPECT_FALSE(ok->isEnabled());
        dlg.OnTimer();
        EXPECT_EQ(Utf(ok->text()), W("КУПИТЬ (Enter)"));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(reject->isEnabled());
        EXPECT_TRUE(ok->isDefault());
        // The wait being over is not enough to confirm: the side, price and quantity are entered
        // again, equal to the order's B, 10 and 5, before the last click.
        Click(d, IDC_SUBMIT_BUY);
        Type(d, IDC_SUBMIT_PRICE, "10");
        Type(d, IDC_SUBMIT_QTY, "5");
        Click(d, ui::IDOK);
    });
    // The settings have to be filled before the dialog opens, since its first text already carries
    // the count.
    SubmitSettings settings;
    settings.submitTimeout = 3;
    EXPECT_EQ(RunSubmitDialog(o, {}, true, true, settings), orders::ConfirmAnswer::Ok);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(SubmitTest, ValidatedOrderWantsItsFiguresAgain)
{
    orders::COrderData o(services);
    o.SetKind(0);
    // Complete comes before the test's own values, so that those set below are the ones that
    // stand. Without a complete order the build further down would fail.
    orders::test::Complete(o, services);
    o.SetAction(1);
    o.SetValidatedMark(true);
    // Hidden counts towards the quantity to be typed again. Emptied, it leaves 10 as the only
    // right answer.
    o.SetParam("Hidden", "");
    o.BeginDisplayList(true);
    // The values are as stored, and the list shows them in another form: "B" as "Купить" and "250"
    // as "250,00", as the handler below expects.
    std::string side = "B", price = "250", qty = "10", sideCap = W("Направление"), qtyCap = W("Количество");
    o.SetParam("BuySell", &side, nullptr, &sideCap);
    // No caption of its own: the price goes, so it is shown under the field's.
    o.SetParam("Price", &price);
    o.SetParam("Volume", &qty, nullptr, &qtyCap);
    o.AddDisplaySeparator();
    o.EndDisplayList();
    // Built once the display list is closed. The result is handed to the dialog, so a refused
    // build stops the test here with its error.
    const orders::TransactionBuild built = o.BuildTransaction();
    ASSERT_TRUE(built.ok) << cp1251::ToUtf8(built.error);

    DialogScript script;
    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
        std::vector<std::string> lines;
        for (int r = 0; r < list->RowCount(); ++r)
            lines.push_back(list->Text(r, 0) + "\t" + list->Text(r, 1));
        // The side, price and quantity the text carries, under their captions, in their order.
        const auto at = [&](const char* line) { return std::find(lines.begin(), lines.end(), W(line)); };
        EXPECT_NE(at("Направление\tКупить"), lines.end());
        EXPECT_LT(at("Направление\tКупить"), at("Цена\t250,00"));
        EXPECT_LT(at("Цена\t250,00"), at("Количество\t10"));
        // Needed beside the order checks: a missing quantity would give end(), which the price's
        // place still precedes, and the line above would pass. A missing side or price does fail
        // those checks, because end() precedes nothing.
        EXPECT_NE(at("Количество\t10"), lines.end());
        EXPECT_TRUE(d.Control<QPushButton>(IDC_SUBMIT_REJECT)->isVisibleTo(&d));
        EXPECT_EQ(Utf(d.Control<QLabel>(IDC_SUBMIT_QTY_LABEL)->text()), W("Количество:"));
        Click(d, IDC_SUBMIT_BUY);
        Type(d, IDC_SUBMIT_PRICE, "250");
        // 11 against the order's 10 brings up the message box, and the dialog stays open. The side
        // and price already entered are kept, so only the quantity is typed anew.
        Type(d, IDC_SUBMIT_QTY, "11");
        Click(d, ui::IDOK);  // refused with a message; the dialog stays
        Type(d, IDC_SUBMIT_QTY, "10");
        EXPECT_TRUE(d.Control<QPushButton>(ui::IDOK)->font().bold());
        Click(d, ui::IDOK);
    });
    // Queued before the dialog runs, because the box opens from inside the handler's click. One
    // answer is enough: only the 11 is refused.
    script.AnswerBox(ui::IDOK);
    EXPECT_EQ(RunSubmitDialog(o, built, true, true, {}), orders::ConfirmAnswer::Ok);
    // ASSERT, not EXPECT: the lines below index the first box and must not run when there is none.
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введенное количество не совпадает с количеством в заявке"));
    EXPECT_EQ(script.Boxes()[0].caption, W("Ошибка"));
    EXPECT_EQ(script.Boxes()[0].icon, ui::MbIcon::Warning);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Two handlers are queued for the same dialog and used in turn: the first run is answered with
// reject, the second with cancel.
TEST_F(SubmitTest, RejectAnswersRejectAndCancelClearsTheDisplayList)
{
    orders::COrderData o = Order(0, {{"BuySell", "S"}, {"Price", "10"}, {"Volume", "5"}});
    o.SetAction(1);
    // Puts the volume into the display list, so that the check for an empty list after the first
    // run has something to catch.
    o.BeginDisplayList(false);
    o.SetParam("Volume", std::string_view("5"));
    o.EndDisplayList();
    DialogScript script;
    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) {
        EXPECT_EQ(Utf(d.Control<QPushButton>(ui::IDOK)->text()), W("ПРОДАТЬ (Enter)"));
        Click(d, IDC_SUBMIT_REJECT);
    });
    // Serves the second run, whose fourth argument is false. That argument is true in the first
    // run, where reject can be clicked.
    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) {
        // Not validated: no reject, no re-entry.
        EXPECT_FALSE(d.Control<QPushButton>(IDC_SUBMIT_REJECT)->isVisibleTo(&d));
        EXPECT_FALSE(d.Control<QRadioButton>(IDC_SUBMIT_BUY)->isEnabled());
        Click(d, ui::IDCANCEL);
    });
    EXPECT_EQ(RunSubmitDialog(o, {}, false, true, {}), orders::ConfirmAnswer::Reject);
    // Stands between the two runs, so it is the rejected dialog that has to leave the list empty.
    EXPECT_TRUE(o.DisplayList().empty());
    EXPECT_EQ(RunSubmitDialog(o, {}, false, false, {}), orders::ConfirmAnswer::Cancel);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The action's and kind's names are taken from the order itself. What is fixed here is how they
// are joined, and the confirmation note that the mark puts before the colon.
TEST_F(SubmitTest, HeadingNamesActionKindAndConfirmMark)
{
    orders::COrderData o = Order(0, {});
    o.SetAction(1);
    o.SetConfirmMark(true);
    const std::string heading = orders::ConfirmHeading(o);
    EXPECT_EQ(heading, std::string(o.GetActionName()) + " - " + o.GetKindName() + W(" (с подтверждением):"));
}

// Captions of any length: every value stands in the one column of values,
// after the longest caption.
TEST_F(SubmitTest, ValuesStandInTheirColumnWhateverTheCaptions)
{
    orders::COrderData o(services);
    o.SetKind(46);
    orders::test::Complete(o, services);
    o.BeginDisplayList(true);
    // Complete has already given these parameters their values. Each is read back and set again
    // unchanged, now with a caption, which places it in the display list.
    for (const auto& [name, caption] :
         std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "Позиционный счет"},
                                                                    {"LimitBuy", "Ограничение на покупку"},
                                                                    {"LimitSell", "Ограничение на продажу"},
                                                                    {"Control", "Контроль позиций"},
                                                                    {"ForceReduce", "Принудительное понижение"}})
        o.SetTextParam(name, o.GetParamValue(name), W(caption));
    o.EndDisplayList();
    const orders::TransactionBuild built = o.BuildTransaction();
    ASSERT_TRUE(built.ok) << cp1251::ToUtf8(built.error);
    DialogScript script;
    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
        // Stops on too few rows: a single row would satisfy the one-column check below by itself,
        // and with none there would be no first element to read.
        ASSERT_GE(list->RowCount(), 5);
        std::set<int> valuesAt;
        int widestCaption = 0;
        for (int r = 0; r < list->RowCount(); ++r) {
            EXPECT_FALSE(list->Text(r, 1).empty());
            // Collects the left edge of each value's cell. A set keeps equal edges once, so a size
            // of one means that all rows share the same column.
            valuesAt.insert(list->visualRect(list->model()->index(r, 1)).x());
            // Measured in pixels with the list's own font, to be comparable with the cell's
            // position. The text goes through UTF-8 because fromStdString expects it.
            widestCaption = std::max(widestCaption, list->fontMetrics().horizontalAdvance(
                                                        QString::fromStdString(cp1251::ToUtf8(list->Text(r, 0)))));
        }
        EXPECT_EQ(valuesAt.size(), 1u);
        EXPECT_GT(*valuesAt.begin(), widestCaption);
        Click(d, ui::IDCANCEL);
    });
    EXPECT_EQ(RunSubmitDialog(o, built, true, false, {}), orders::ConfirmAnswer::Cancel);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A caption of a million characters is measured as far as the screen could
// show it: its column grows to the screen's width and a character's at most,
// and the list keeps no more of it than the widest column shows. (A value
// is measured by the same rule; the order's text holds each value within its
// field.) An ordinary caption and its value widen their columns as before.
TEST_F(SubmitTest, ALongCaptionIsMeasuredAsFarAsTheScreenShowsIt)
{
    for (const bool longOne : {true, false}) {
        SCOPED_TRACE(longOne ? "a million characters" : "ordinary");
        const std::string caption = longOne ? std::string(1000000, 'W') : W("Позиционный счет");
        orders::COrderData o(services);
        o.SetKind(46);
        orders::test::Complete(o, services);
        o.BeginDisplayList(true);
        o.SetTextParam("FirmAccount", o.GetParamValue("FirmAccount"), caption);
        o.EndDisplayList();
        const orders::TransactionBuild built = o.BuildTransaction();
        // The error is cut to 200 characters, so that a failure stays readable even if the text
        // carries the long caption.
        ASSERT_TRUE(built.ok) << cp1251::ToUtf8(built.error).substr(0, 200);
        DialogScript script;
        script.OnDialog(IDD_SUBMIT, [&](ui::Dialog& d) {
            auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
            ASSERT_NE(list, nullptr);
            // Stays -1 when no row matches. Rows are matched by their first 16 characters, since
            // the list holds the long caption cut short. The ordinary caption is exactly 16
            // characters, so it is compared whole.
            int row = -1;
            for (int r = 0; r < list->RowCount(); ++r)
                if (list->Text(r, 0).substr(0, 16) == caption.substr(0, 16)) row = r;
            const auto advance = [&](const std::string& text) {
                return list->fontMetrics().horizontalAdvance(QString::fromStdString(cp1251::ToUtf8(text)));
            };
            if (row >= 0 && longOne) {
                const int screen = list->screen()->availableGeometry().width();
                EXPECT_EQ(list->Text(row, 0).size(), static_cast<std::size_t>(ui::kMostCellCharacters));
                // The upper bound is counted in characters, not pixels: on a screen 800 wide it is
                // the width of 801 letters W, plus 16. The next line gives the lower bound, wider
                // than the screen itself.
                EXPECT_LE(list->columnWidth(0), advance(std::string(static_cast<std::size_t>(screen) + 1, 'W')) + 16);
                EXPECT_GT(list->columnWidth(0), screen);
            } else if (row >= 0) {
                EXPECT_EQ(list->Text(row, 0), caption);
                // At least, not exactly: another row with a longer text may have widened the same
                // column.
                EXPECT_GE(list->columnWidth(0), advance(caption) + 16);
                EXPECT_GE(list->columnWidth(1), advance(list->Text(row, 1)) + 16);
            }
            // Closed before the check for the row, because a failed ASSERT leaves this lambda at
            // once and the dialog would get no answer.
            Click(d, ui::IDCANCEL);
            ASSERT_GE(row, 0) << "the caption is listed";
        });
        EXPECT_EQ(RunSubmitDialog(o, built, true, false, {}), orders::ConfirmAnswer::Cancel);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

TEST_F(SubmitTest, RiskDialogByCount)
{
    DialogScript script;
    // A negative count: nothing to ask, the transaction goes.
    orders::RiskAnswer none;
    // A negative code sends without asking only while the error is empty. The same -1 with an
    // error opens the dialog, as the next test shows.
    none.code = -1;
    EXPECT_TRUE(RunSubmitRisksDialog(none));
    EXPECT_TRUE(script.Dialogs().empty());

    // Zero: the dialog with an empty list; a null name shows empty.
    script.OnDialog(IDD_SUBMIT_RISKS, [](ui::Dialog& d) {
        EXPECT_EQ(d.Control<ui::ListView>(IDC_SUBMIT_RISKS_LIST)->RowCount(), 0);
        Click(d, ui::IDCANCEL);
    });
    // Left as constructed: this is the zero case, with no records and no error. Unlike a negative
    // code it still asks, and cancel holds the transaction back.
    orders::RiskAnswer empty;
    EXPECT_FALSE(RunSubmitRisksDialog(empty));

    script.OnDialog(IDD_SUBMIT_RISKS, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_RISKS_LIST);
        ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 0), "");
        EXPECT_EQ(list->Text(0, 3), "0.250000");
        Click(d, ui::IDOK);
    });
    orders::RiskAnswer one;
    one.code = 1;
    // The three numbers differ, so "0.250000" in column 3 can only come from the last of them,
    // printed with six decimals.
    one.records.push_back({"", 1.0, 1.25, 0.25});
    EXPECT_TRUE(RunSubmitRisksDialog(one));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A plug-in that failed is asked about in the same dialog: its records, then
// the error on a line of its own; "Отмена" is the default, and only
// "Отправить" sends.
TEST_F(SubmitTest, RiskDialogShowsAFailedPluginsError)
{
    DialogScript script;
    orders::RiskAnswer failed;
    failed.code = -1;
    failed.error = W("Ошибка модуля расчета рисков");
    // The same answer is asked about twice, once for each button, so the two results differ by the
    // click alone.
    for (int button : {ui::IDCANCEL, ui::IDOK}) {
        script.OnDialog(IDD_SUBMIT_RISKS, [button](ui::Dialog& d) {
            auto* list = d.Control<ui::ListView>(IDC_SUBMIT_RISKS_LIST);
            ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
            ASSERT_EQ(list->RowCount(), 1);
            EXPECT_EQ(list->Text(0, 0), W("Ошибка модуля расчета рисков"));
            // Enter presses the default button, so a trader who only hits Enter does not send past
            // a failed risk calculation.
            EXPECT_TRUE(d.Control<QPushButton>(ui::IDCANCEL)->isDefault());
            EXPECT_FALSE(d.Control<QPushButton>(ui::IDOK)->isDefault());
            Click(d, button);
        });
        EXPECT_EQ(RunSubmitRisksDialog(failed), button == ui::IDOK);
    }
    // An answer it could not read: the records it gave are not shown as read.
    orders::RiskAnswer unreadable;
    // The code speaks of three records, yet one row is expected: with an error set, the list shows
    // the error's line and makes up no rows from the count.
    unreadable.code = 3;
    unreadable.error = W("Модуль расчета рисков вернул неверный ответ");
    script.OnDialog(IDD_SUBMIT_RISKS, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_RISKS_LIST);
        ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 0), W("Модуль расчета рисков вернул неверный ответ"));
        Click(d, ui::IDCANCEL);
    });
    EXPECT_FALSE(RunSubmitRisksDialog(unreadable));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
