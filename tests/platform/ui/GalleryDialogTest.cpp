// Gallery: a modal dialog with every kind of control the order forms and
// dialogs use, run by the code under test through DoModal and driven here by
// a DialogScript. New dialogs copy this pattern: controls made in the
// constructor and numbered with SetControlId, values moved in
// DoDataExchange, the caller asking for the dialog as the program does.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

namespace kestra::ui {
namespace {

using testing::Choose;
using testing::Click;
using testing::DialogScript;
using testing::Type;

// Numbers as a template would give them.
enum : int {
    // The script matches its steps to a dialog by this number.
    IDD_GALLERY_ORDER = 7001,
    IDC_ACCOUNT = 1001,   // combo box with item data
    IDC_QUANTITY = 1002,  // integer edit, 1..1000
    IDC_PRICE = 1003,     // number edit of the shared rules, 2 decimals, groups
    IDC_LOTS = 1004,      // spin box
    // The order of the two buttons in DoDataExchange, not these numbers, decides which value of
    // `side` each one stands for.
    IDC_BUY = 1005,       // radio group: buy / sell
    IDC_SELL = 1006,
    IDC_SPLIT = 1007,       // plain check box
    IDC_CONFIRM = 1008,     // three-state check box
    IDC_DATE = 1009,        // date edit
    IDC_TIME = 1010,        // time edit
    IDC_EXPIRY = 1011,      // date-time edit
    IDC_COMMENT = 1012,     // text, at most 20 characters
    IDC_INSTRUMENTS = 1013  // list view: columns, sort mark, many selected
};

struct GalleryOrder {
    // The combo box's item data, not a row. The default 0 matches no item, so nothing is selected
    // and OK is refused until an account is chosen.
    std::int64_t account = 0;
    int quantity = 1;
    // The default lies below the 0.01 minimum, so an order that starts from it needs a price
    // before OK is accepted.
    double price = 0;
    int lots = 1;
    int side = 0;  // 0 buy, 1 sell
    bool split = false;
    CheckState confirm = CheckState::Indeterminate;
    platform::CivilDate date{2024, 1, 10};
    // Seconds since midnight: 10 * 3600 = 36000 is 10:00.
    int time = 10 * 3600;
    // Milliseconds, counted in days from 2000 as Initial() builds it: the 18:45 part adds (18 *
    // 3600 + 45 * 60) * 1000 = 67500000. Such values need 64 bits.
    std::int64_t expiry = 0;
    std::string comment;
    // The data given to AddRow, not row positions, so the selection keeps its meaning when the
    // list is sorted.
    std::vector<std::int64_t> instruments;
};

// Works on its own copy of the order, so the caller's stays as it was. DoDataExchange fills the
// controls from that copy and reads them back into it, and the result is meant to be taken from
// `order` only after DoModal has returned IDOK.
class CGalleryOrderDlg : public Dialog {
public:
    // Inside the body `order` is the parameter, already moved from. Code here that needs the
    // values has to use this->order.
    explicit CGalleryOrderDlg(GalleryOrder order, QWidget* parent = nullptr)
        : Dialog(IDD_GALLERY_ORDER, parent), order(std::move(order))
    {
        auto* form = new QFormLayout(this);
        // Numbers the control, by which DoDataExchange and the tests find it, and puts it in the
        // layout, which makes the dialog its parent and owner. A control made without this step
        // would have neither.
        auto add = [&](const char* label, QWidget* w, int id) {
            SetControlId(w, id);
            form->addRow(QString::fromUtf8(label), w);
            return w;
        };
        auto* accounts = new QComboBox;
        // Pairs of shown text and item data. ComboData moves the data, so the third row comes back
        // as 30, not 2.
        FillCombo(accounts, {{"L01-00000F00", 11}, {"L01-00000F01", 12}, {W("Брокерский"), 30}});
        add("Счёт", accounts, IDC_ACCOUNT);
        add("Количество", new QLineEdit, IDC_QUANTITY);
        // The decimals and the grouping are repeated in dx.Number; change them in both places, or
        // the field and the exchange will disagree.
        auto* price = new CNumEdit;  // the shared key rules: digits and one point
        price->realMode = true;
        price->decimals = 2;
        price->groupDigits = true;
        add("Цена", price, IDC_PRICE);
        auto* lots = new QSpinBox;
        // The spin box itself keeps the value within 1..100, which is why DoDataExchange has no
        // MinMax for the lots.
        lots->setRange(1, 100);
        add("Лоты", lots, IDC_LOTS);
        // Qt makes radio buttons with the same parent exclude each other, so these two need no
        // button group as long as they are the dialog's only ones.
        add("", new QRadioButton(QString::fromUtf8("Купить")), IDC_BUY);
        add("", new QRadioButton(QString::fromUtf8("Продать")), IDC_SELL);
        add("", new QCheckBox(QString::fromUtf8("Разбить")), IDC_SPLIT);
        // Built like the plain check box above. The third state comes in with the exchange,
        // because `confirm` is a CheckState and not a bool.
        add("", new QCheckBox(QString::fromUtf8("Подтверждать")), IDC_CONFIRM);
        add("Дата", new QDateEdit, IDC_DATE);
        add("Время", new QTimeEdit, IDC_TIME);
        add("Срок", new QDateTimeEdit, IDC_EXPIRY);
        add("Комментарий", new QLineEdit, IDC_COMMENT);
        auto* list = new ListView;
        list->SetColumns({{W("Код"), 80}, {W("Цена"), 80, true}});
        list->SetMultiSelect(true);
        // The last argument is the row's data, which `instruments` holds: selecting the first and
        // third rows gives {1, 3}.
        list->AddRow({"SBER", "250.10"}, 1);
        list->AddRow({"GAZP", "160.05"}, 2);
        list->AddRow({"AFLT", "40.00"}, 3);
        add("Инструменты", list, IDC_INSTRUMENTS);
        // The owner sorts on a header click and shows the mark.
        connect(list, &ListView::HeaderClicked, this, [list](int column) {
            auto mark = list->SortMark();
            // Descending only when the column is already marked ascending; otherwise ascending.
            // Clicks on column 0 give no mark -> (0, true) -> (0, false) -> (0, true), and a click
            // on another column starts with ascending again.
            bool ascending = !(mark && mark->first == column && mark->second);
            // Descending swaps the operands instead of negating the result, so equal texts compare
            // as false both ways, as a sort's ordering requires.
            list->SortRows([&](int a, int b) {
                return ascending ? list->Text(a, column) < list->Text(b, column)
                                 : list->Text(b, column) < list->Text(a, column);
            });
            list->SetSortMark(column, ascending);
        });
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The standard buttons get the program's own numbers, so that Click(d, IDOK) finds them
        // like any other control.
        SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
        SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
        // QDialog::accept is virtual, so connecting to the base class's slot still runs an
        // override. On this path a refused value keeps the dialog open.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
    }

    // One list serves both directions, filling and reading. A new control needs its line here as
    // well as in the constructor, or its value will not move.
    void DoDataExchange(DataExchange& dx) override
    {
        dx.ComboData(IDC_ACCOUNT, order.account);
        dx.Int(IDC_QUANTITY, order.quantity);
        // Has to follow Int for the same control, since it checks the value just read. "12a" fails
        // in Int as no whole number; 5000 passes Int and fails here.
        dx.MinMax(IDC_QUANTITY, order.quantity, 1, 1000);
        // Two decimals with grouping: 1234.5 is shown as "1 234.50".
        dx.Number(IDC_PRICE, order.price, 2, true);
        dx.MinMax(IDC_PRICE, order.price, 0.01, 1e6);
        dx.Int(IDC_LOTS, order.lots);
        // `side` is the position in this list, so swapping the two ids would turn buy into sell.
        dx.Radio({IDC_BUY, IDC_SELL}, order.side);
        dx.Check(IDC_SPLIT, order.split);
        dx.Check(IDC_CONFIRM, order.confirm);
        dx.Date(IDC_DATE, order.date);
        dx.Time(IDC_TIME, order.time);
        dx.DateTime(IDC_EXPIRY, order.expiry);
        dx.Text(IDC_COMMENT, order.comment);
        // The limit is inclusive: 20 characters pass and 21 are refused.
        dx.MaxChars(IDC_COMMENT, order.comment, 20);
        dx.Selection(IDC_INSTRUMENTS, order.instruments);
    }

    GalleryOrder order;
};

// The code under test: asks for the order as a window would.
std::optional<GalleryOrder> AskOrder(const GalleryOrder& initial)
{
    CGalleryOrderDlg dlg(initial);
    // Any result but IDOK gives nullopt, so a cancelled dialog cannot pass on half-edited values.
    if (dlg.DoModal() != IDOK) return std::nullopt;
    return dlg.order;
}

// Most values set here differ from the defaults, so a member that is not exchanged shows up in the
// tests. Lots, split, confirm, date, time and comment keep their defaults.
GalleryOrder Initial()
{
    GalleryOrder o;
    o.account = 12;
    o.quantity = 10;
    o.price = 1234.5;
    o.side = 1;
    // 2024-03-05 18:45:00
    o.expiry = (platform::DaysFrom2000(2024, 3, 5) * 86400 + 18 * 3600 + 45 * 60) * 1000;
    // The data of GAZP, which is row 1 of the list; the test below looks for that row.
    o.instruments = {2};
    return o;
}

TEST(GalleryDialog, FilledFromTheMembers)
{
    DialogScript script;
    // Only registers the steps; they run later, inside DoModal, once the controls have been filled
    // from the members.
    script.OnDialog(IDD_GALLERY_ORDER, [](Dialog& d) {
        EXPECT_EQ(d.Control<QComboBox>(IDC_ACCOUNT)->currentText(), "L01-00000F01");
        EXPECT_EQ(d.Control<QLineEdit>(IDC_QUANTITY)->text(), "10");
        EXPECT_EQ(d.Control<QLineEdit>(IDC_PRICE)->text(), "1 234.50");
        EXPECT_FALSE(d.Control<QRadioButton>(IDC_BUY)->isChecked());
        EXPECT_TRUE(d.Control<QRadioButton>(IDC_SELL)->isChecked());
        EXPECT_EQ(d.Control<QCheckBox>(IDC_CONFIRM)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(d.Control<QDateEdit>(IDC_DATE)->date(), QDate(2024, 1, 10));
        EXPECT_EQ(d.Control<QTimeEdit>(IDC_TIME)->time(), QTime(10, 0));
        EXPECT_EQ(d.Control<QDateTimeEdit>(IDC_EXPIRY)->dateTime(), QDateTime(QDate(2024, 3, 5), QTime(18, 45)));
        EXPECT_EQ(d.Control<ListView>(IDC_INSTRUMENTS)->SelectedRows(), std::vector<int>{1});
        // The steps have to close the dialog themselves. One left open is cancelled too, but is
        // also listed in Problems().
        Click(d, IDCANCEL);
    });
    EXPECT_FALSE(AskOrder(Initial()));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].result, IDCANCEL);
}

TEST(GalleryDialog, UserInputComesBackInTheMembers)
{
    DialogScript script;
    script.OnDialog(IDD_GALLERY_ORDER, [](Dialog& d) {
        // Takes a row, while the order gets the row's data: row 2 comes back as account 30.
        Choose(d, IDC_ACCOUNT, 2);
        Type(d, IDC_QUANTITY, "250");
        Type(d, IDC_PRICE, "25x00.257");  // the letter and the third decimal are refused
        d.Control<QSpinBox>(IDC_LOTS)->setValue(7);
        Click(d, IDC_BUY);
        Click(d, IDC_SPLIT);
        Click(d, IDC_CONFIRM);  // partly -> checked
        d.Control<QDateEdit>(IDC_DATE)->setDate(QDate(2024, 12, 31));
        d.Control<QTimeEdit>(IDC_TIME)->setTime(QTime(23, 59, 58));
        Type(d, IDC_COMMENT, W("Срочно"));
        auto* list = d.Control<ListView>(IDC_INSTRUMENTS);
        list->SelectRows({0, 2});
        Click(d, IDOK);
    });
    auto order = AskOrder(Initial());
    ASSERT_TRUE(order);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(script.Boxes().empty());
    EXPECT_EQ(order->account, 30);
    EXPECT_EQ(order->quantity, 250);
    EXPECT_DOUBLE_EQ(order->price, 2500.25);
    EXPECT_EQ(order->lots, 7);
    EXPECT_EQ(order->side, 0);
    EXPECT_TRUE(order->split);
    EXPECT_EQ(order->confirm, CheckState::Checked);
    EXPECT_EQ(order->date.year, 2024);
    EXPECT_EQ(order->date.month, 12);
    EXPECT_EQ(order->date.day, 31);
    EXPECT_EQ(order->time, 23 * 3600 + 59 * 60 + 58);
    // Not touched by the steps, so the date and time have to survive the way into the control and
    // back to the exact millisecond.
    EXPECT_EQ(order->expiry, Initial().expiry);
    EXPECT_EQ(order->comment, W("Срочно"));
    EXPECT_EQ(order->instruments, (std::vector<std::int64_t>{1, 3}));
}

TEST(GalleryDialog, RefusedValueShowsOneMessageAndKeepsTheFocusThere)
{
    // Each control fails in its own way: out of range, not a whole number, below the minimum,
    // empty, and 21 characters where 20 are allowed.
    struct Case {
        int control;
        const char* typed;
        const char* message;
    } cases[] = {
        {IDC_QUANTITY, "5000", "Введите целое число от 1 до 1000."},
        {IDC_QUANTITY, "12a", "Введите целое число."},
        {IDC_PRICE, "0", "Введите число от 0.01 до 1000000."},
        {IDC_PRICE, "", "Введите число."},  // letters never get in: the key rules refuse them
        {IDC_COMMENT, "123456789012345678901", "Введите не более 20 символов."},
    };
    for (const Case& c : cases) {
        // A new script for each case, so that Boxes() counts the messages of this case only.
        DialogScript script;
        script.OnDialog(IDD_GALLERY_ORDER, [&](Dialog& d) {
            Type(d, c.control, c.typed);
            Click(d, IDOK);
            // Click returns after the message has been shown and answered, so the refused dialog
            // can be examined here, still open, before Cancel ends it.
            EXPECT_TRUE(d.isVisible()) << c.typed;
            EXPECT_EQ(d.focusWidget(), d.Control(c.control)) << c.typed;
            Click(d, IDCANCEL);
        });
        EXPECT_FALSE(AskOrder(Initial()));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        ASSERT_EQ(script.Boxes().size(), 1u) << c.typed;
        EXPECT_EQ(script.Boxes()[0].text, cp1251::FromUtf8(c.message));
        EXPECT_EQ(script.Boxes()[0].icon, MbIcon::Warning);
    }
}

TEST(GalleryDialog, ComboWithoutAChoiceIsRefused)
{
    DialogScript script;
    script.OnDialog(IDD_GALLERY_ORDER, [](Dialog& d) {
        // Refused, as no account is selected. The second OK, after row 0 is chosen, passes without
        // a message, so the count below stays at one.
        Click(d, IDOK);
        EXPECT_EQ(d.focusWidget(), d.Control(IDC_ACCOUNT));
        Choose(d, IDC_ACCOUNT, 0);
        Click(d, IDOK);
    });
    GalleryOrder o = Initial();
    o.account = 99;  // not in the list: nothing selected
    auto order = AskOrder(o);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->account, 11);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Выберите значение из списка."));
}

TEST(GalleryDialog, HeaderClickSortsAndMarksTheColumn)
{
    DialogScript script;
    script.OnDialog(IDD_GALLERY_ORDER, [](Dialog& d) {
        auto* list = d.Control<ListView>(IDC_INSTRUMENTS);
        EXPECT_FALSE(list->SortMark());
        // Emitted directly instead of clicking the header. The dialog's lambda runs within the
        // emit, so the new order can be checked on the next line.
        emit list->HeaderClicked(0);
        EXPECT_EQ(list->SortMark(), (std::pair<int, bool>(0, true)));
        EXPECT_EQ(list->Text(0, 0), "AFLT");
        EXPECT_EQ(list->Text(2, 0), "SBER");
        // The selection stays with its row (GAZP), now the middle one.
        EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
        emit list->HeaderClicked(0);
        EXPECT_EQ(list->SortMark(), (std::pair<int, bool>(0, false)));
        EXPECT_EQ(list->Text(0, 0), "SBER");
        Click(d, IDCANCEL);
    });
    AskOrder(Initial());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST(ModalRunner, AnswersWithoutShowingAndReportsWhatWentOffScript)
{
    DialogScript script;
    // Writes the member directly, without typing into a control. The cast holds because
    // CGalleryOrderDlg is the dialog that uses this number.
    script.Answer(IDD_GALLERY_ORDER, IDOK, [](Dialog& d) { static_cast<CGalleryOrderDlg&>(d).order.quantity = 77; });
    auto order = AskOrder(Initial());
    ASSERT_TRUE(order);
    EXPECT_EQ(order->quantity, 77);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    // No answer left: the dialog is cancelled and the script says so.
    EXPECT_FALSE(AskOrder(Initial()));
    // Steps that leave the dialog open.
    script.OnDialog(IDD_GALLERY_ORDER, [](Dialog&) {});
    EXPECT_FALSE(AskOrder(Initial()));
    // Nothing asks for dialog 4242 or for a message box after this, so both answers stay unused.
    script.Answer(4242, IDOK);
    script.AnswerBox(IDYES);
    // One each for the dialog without an answer, the steps that left it open, the unused dialog
    // answer and the unused box answer.
    EXPECT_EQ(script.Problems().size(), 4u);
}

TEST(ModalRunner, MessageBoxesOfTheProgramGoThroughTheScript)
{
    DialogScript script;
    // Answers are used up in the order they were queued: the first box gets IDNO, the second IDOK
    // with its check box ticked, and the third finds none left.
    script.AnswerBox(IDNO).AnswerBox(IDOK, true);
    QtMessageBoxService boxes;
    EXPECT_EQ(boxes.Show(W("Выйти?"), "", MbIcon::Question, MbButtons::YesNo), IDNO);
    MessageBoxRequest r;
    r.text = "x";
    r.checkText = W("Больше не показывать");
    EXPECT_TRUE(boxes.Show(r).checked);
    // Unanswered: the default button.
    EXPECT_EQ(boxes.Show("y", "", MbIcon::Warning, MbButtons::YesNoCancel, IDCANCEL), IDCANCEL);
    ASSERT_EQ(script.Boxes().size(), 3u);
    EXPECT_EQ(script.Boxes()[0].text, W("Выйти?"));
    EXPECT_EQ(script.Boxes()[0].buttons, MbButtons::YesNo);
    // A box without an answer takes its default button and is no problem, unlike a dialog without
    // an answer in the test above.
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST(ModalRunner, ScriptsNestAndRestoreTheOuterRunner)
{
    DialogScript outer;
    outer.AnswerBox(IDYES);
    {
        // Scripts have to end in the reverse order of their making, which the block ensures:
        // `inner` becomes the current runner here and hands back to `outer` at the brace.
        DialogScript inner;
        inner.AnswerBox(IDNO);
        EXPECT_EQ(&ModalRunner::Current(), &inner);
        EXPECT_EQ(QtMessageBoxService().Show("a", "", MbIcon::None, MbButtons::YesNo), IDNO);
    }
    EXPECT_EQ(&ModalRunner::Current(), &outer);
    // The IDYES queued before `inner` existed is still there, so the inner box did not draw on the
    // outer script's answers.
    EXPECT_EQ(QtMessageBoxService().Show("b", "", MbIcon::None, MbButtons::YesNo), IDYES);
}

TEST(ModalRunner, WithoutAScriptTheDialogRunsModally)
{
    // What the running program does: a real modal loop, ended here by the
    // user's OK once the dialog is up.
    QTimer::singleShot(0, [] {
        // No event loop runs between queuing this and DoModal, so it fires inside the dialog's own
        // loop, when the dialog is the active modal widget.
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DialogId(), IDD_GALLERY_ORDER);
        // The other values come from Initial() and pass the checks, so changing this one is enough
        // for OK to be accepted.
        Type(*d, IDC_QUANTITY, "3");
        Click(*d, IDOK);
    });
    auto order = AskOrder(Initial());
    ASSERT_TRUE(order);
    EXPECT_EQ(order->quantity, 3);
}

}  // namespace
}  // namespace kestra::ui
