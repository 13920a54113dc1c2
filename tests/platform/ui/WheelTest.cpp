// The wheel turns the value of the control the keyboard is in, never of one
// the pointer merely passes over: scrolling a page or a form over its lists,
// spin boxes, date and time edits leaves their values alone and scrolls the
// page, and the wheel never brings the keyboard to a control.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/Wheel.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <string>
#include <vector>

namespace kestra::ui {
namespace {

// Builds one page holding a control of each kind, turns the wheel over them as a mouse would, and
// compares what each shows and tells before and after. Page gathers the controls' change signals
// into one vector of ids, told, and reads any value control back as text, so one loop can check
// them all. The ids serve both to find a control and to name it in told. A test settles where the
// keyboard is, winds the scroll bar back, notes the value, empties told and only then turns the
// wheel.
enum : int {
    IDC_OTHER = 1000,  // the edit the trader works in
    IDC_LIST = 1001,
    IDC_TYPED_LIST = 1002,
    IDC_SPIN = 1003,
    IDC_DOUBLE_SPIN = 1004,
    IDC_DATE = 1005,
    IDC_TIME = 1006,
    IDC_DATE_TIME = 1007,
    IDC_SLIDER = 1008,
    IDC_TABS = 1009,
    IDC_ROWS = 1010,
};

// A page of numbered controls, each holding a value, in a pane much lower
// than the page, as a long settings page or order form stands. What the
// controls tell of a change is what a presenter hears.
struct Page {
    QScrollArea pane;
    // Has no owner until the constructor hands it to pane, which then deletes it with all its
    // controls; nothing here may delete it.
    QWidget* page = new QWidget;
    // One turn may add the same id several times, since some controls are heard through more than
    // one signal, so the tests ask only whether it is empty.
    std::vector<int> told;

    // Each control gets its starting value before its signals are connected, so filling the page
    // tells nothing. The values lie inside their ranges, not at an end (index 1 of 0 to 2, 5 of 0
    // to 100), so that a notch either way has room to change them.
    Page()
    {
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(MakeControl<QLineEdit>(page, IDC_OTHER));

        auto* list = MakeControl<QComboBox>(page, IDC_LIST);
        FillCombo(list, {{"A", 1}, {"B", 2}, {"C", 3}});
        list->setCurrentIndex(1);
        Tell(list, IDC_LIST);
        layout->addWidget(list);

        auto* typed = MakeControl<QComboBox>(page, IDC_TYPED_LIST);
        FillCombo(typed, {{"10", 10}, {"20", 20}, {"30", 30}});
        SetValueTyping(typed, true);
        typed->setCurrentIndex(1);
        Tell(typed, IDC_TYPED_LIST);
        layout->addWidget(typed);

        auto* spin = MakeControl<QSpinBox>(page, IDC_SPIN);
        spin->setRange(0, 100);
        spin->setValue(5);
        connect(spin, &QSpinBox::valueChanged, IDC_SPIN);
        layout->addWidget(spin);

        auto* real = MakeControl<QDoubleSpinBox>(page, IDC_DOUBLE_SPIN);
        real->setRange(0, 100);
        real->setValue(2.5);
        connect(real, &QDoubleSpinBox::valueChanged, IDC_DOUBLE_SPIN);
        layout->addWidget(real);

        auto* date = MakeControl<QDateEdit>(page, IDC_DATE);
        date->setDate(QDate(2024, 3, 15));
        // The signal belongs to QDateTimeEdit, the base of the date edit and the time edit, so all
        // three kinds are heard through the same one.
        connect(date, &QDateTimeEdit::dateTimeChanged, IDC_DATE);
        layout->addWidget(date);

        auto* time = MakeControl<QTimeEdit>(page, IDC_TIME);
        time->setTime(QTime(10, 30, 0));
        connect(time, &QDateTimeEdit::dateTimeChanged, IDC_TIME);
        layout->addWidget(time);

        auto* both = MakeControl<QDateTimeEdit>(page, IDC_DATE_TIME);
        both->setDateTime(QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0)));
        connect(both, &QDateTimeEdit::dateTimeChanged, IDC_DATE_TIME);
        layout->addWidget(both);

        auto* slider = MakeControl<QSlider>(page, IDC_SLIDER);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        connect(slider, &QSlider::valueChanged, IDC_SLIDER);
        layout->addWidget(slider);

        auto* tabs = MakeControl<QTabBar>(page, IDC_TABS);
        for (const char* t : {"Первая", "Вторая", "Третья"})
            tabs->addTab(QString::fromUtf8(t));
        tabs->setCurrentIndex(1);
        connect(tabs, &QTabBar::currentChanged, IDC_TABS);
        layout->addWidget(tabs);

        auto* rows = MakeControl<ListView>(page, IDC_ROWS);
        rows->SetColumns({{"N", 120}});
        // Fifty rows cannot fit into the fixed height of 100 set below, which gives the list a
        // scroll range of its own.
        for (int i = 0; i < 50; ++i)
            rows->AddRow({"L" + std::to_string(i)}, i);
        rows->SetCurrentRow(3);
        rows->SelectRows({3});
        rows->setFixedHeight(100);
        // The selection and the current row can change apart from each other, so both are heard;
        // either one counts as a change of the choice.
        QObject::connect(rows, &QTreeWidget::itemSelectionChanged, rows, [this] { told.push_back(IDC_ROWS); });
        QObject::connect(rows, &QTreeWidget::currentItemChanged, rows, [this] { told.push_back(IDC_ROWS); });
        layout->addWidget(rows);

        // The rest of a long page, below the fold.
        layout->addSpacing(2000);
        pane.setWidget(page);
        // The page is then stretched to the pane but never below its minimum height, which the
        // spacing puts above 2000. Against a pane 450 high that leaves well over 1500 to scroll.
        pane.setWidgetResizable(true);
        pane.resize(400, 450);
    }

    QWidget* Control(int id) const { return FindControl(page, id); }
    int Scrolled() const { return pane.verticalScrollBar()->value(); }

    // The value the control shows, whatever kind it is.
    std::string Value(int id) const
    {
        QWidget* c = Control(id);
        // Index and text together, as "1:B" for the list at the start, so that a changed text
        // shows even where the index stays.
        if (auto* list = qobject_cast<QComboBox*>(c))
            return std::to_string(list->currentIndex()) + ":" + list->currentText().toStdString();
        // Covers the spin boxes and the date and time edits alike, as all of them derive from
        // QAbstractSpinBox. The text depends on the locale, so compare it only with an earlier
        // reading.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(c)) return spin->text().toStdString();
        if (auto* slider = qobject_cast<QSlider*>(c)) return std::to_string(slider->value());
        if (auto* tabs = qobject_cast<QTabBar*>(c)) return std::to_string(tabs->currentIndex());
        if (auto* rows = qobject_cast<ListView*>(c)) {
            // The current row first, then the selected ones: "3,3" at the start.
            std::string chosen = std::to_string(rows->CurrentRow());
            for (int r : rows->SelectedRows())
                chosen += "," + std::to_string(r);
            return chosen;
        }
        // A null control or a kind not handled above, such as the line edit, gives an empty text.
        // Two such readings are always equal, so a new kind of control needs its own branch before
        // a comparison means anything.
        return {};
    }

private:
    // A choice is heard as a new index, as an activation, which Qt sends for a user's choice even
    // when the index stays, and as a new text in a list that takes typing.
    void Tell(QComboBox* list, int id)
    {
        connect(list, &QComboBox::currentIndexChanged, id);
        connect(list, &QComboBox::activated, id);
        connect(list, &QComboBox::editTextChanged, id);
    }
    // Page is no QObject, so this name is free for a helper that takes an id in place of a
    // receiver. The lambda keeps the address of this Page, which therefore must not be copied or
    // moved while its controls live.
    template <class Control, class Signal>
    void connect(Control* control, Signal signal, int id)
    {
        QObject::connect(control, signal, control, [this, id] { told.push_back(id); });
    }
};

struct Case {
    int id;
    const char* kind;
};

// The line edit is left out because it is where the keyboard waits, and the rows because a turn
// scrolls them instead of changing a value; they have a test of their own.
const Case kValueControls[] = {
    {IDC_LIST, "list"},
    {IDC_TYPED_LIST, "list that takes typing"},
    {IDC_SPIN, "spin box"},
    {IDC_DOUBLE_SPIN, "spin box of decimals"},
    {IDC_DATE, "date edit"},
    {IDC_TIME, "time edit"},
    {IDC_DATE_TIME, "date and time edit"},
    {IDC_SLIDER, "slider"},
    {IDC_TABS, "tabs"},
};

TEST(Wheel, OverAControlTheTraderIsNotInItScrollsThePageAndChangesNoValue)
{
    Application app;  // installs the rules
    Page p;
    QWidget* other = p.Control(IDC_OTHER);
    // Done once for the whole loop: each turn must leave the keyboard here, which is checked
    // below, so every case starts from the same state.
    ASSERT_EQ(test::KeyboardFocus(*other), other);
    for (const Case& c : kValueControls) {
        SCOPED_TRACE(c.kind);
        QWidget* control = p.Control(c.id);
        ASSERT_NE(control, nullptr);
        // Back to the top, so that a scroll seen below comes from this turn and not from the case
        // before.
        p.pane.verticalScrollBar()->setValue(0);
        const std::string before = p.Value(c.id);
        p.told.clear();

        // Towards the trader, an angle of -120, which scrolls down. From the top of the page a
        // turn the other way could not move the scroll bar.
        test::TurnWheel(*control, -1);

        EXPECT_EQ(p.Value(c.id), before);
        // Catches what the value alone would miss: a change made and taken back within the same
        // turn.
        EXPECT_TRUE(p.told.empty()) << "a change was told";
        EXPECT_EQ(QApplication::focusWidget(), other) << "the wheel took the keyboard";
        EXPECT_GT(p.Scrolled(), 0) << "the page did not scroll";
    }
}

TEST(Wheel, TheControlTheTraderIsInTakesTheTurnAsBefore)
{
    Application app;
    Page p;
    for (const Case& c : kValueControls) {
        SCOPED_TRACE(c.kind);
        QWidget* control = p.Control(c.id);
        ASSERT_NE(control, nullptr);
        p.pane.verticalScrollBar()->setValue(0);
        ASSERT_NE(test::KeyboardFocus(*control), nullptr);
        const std::string before = p.Value(c.id);
        p.told.clear();

        test::TurnWheel(*control, -1);

        // Only a difference is asked for, since the kinds step in different directions: a notch
        // down takes the list from index 1 to 2 but the spin box from 5 to 4.
        EXPECT_NE(p.Value(c.id), before);
        EXPECT_FALSE(p.told.empty()) << "the change was not told";
        // A control that uses the turn accepts it, so it must not travel on to the pane.
        EXPECT_EQ(p.Scrolled(), 0) << "the page scrolled too";
    }
}

// A list of rows scrolls its rows under the wheel, in the keyboard or not,
// and its choice stays.
TEST(Wheel, AListOfRowsScrollsAndKeepsItsChoice)
{
    Application app;
    Page p;
    auto* rows = qobject_cast<ListView*>(p.Control(IDC_ROWS));
    ASSERT_NE(rows, nullptr);
    for (bool inIt : {false, true}) {
        SCOPED_TRACE(inIt ? "in the keyboard" : "not in the keyboard");
        QWidget* focus = inIt ? static_cast<QWidget*>(rows) : p.Control(IDC_OTHER);
        ASSERT_NE(test::KeyboardFocus(*focus), nullptr);
        // The rows stand last on the page and may lie below the fold. The wheel helper looks up
        // the widget at a point of the window, so the list has to be in view to be found.
        p.pane.ensureWidgetVisible(rows);
        rows->verticalScrollBar()->setValue(0);
        const std::string before = p.Value(IDC_ROWS);
        p.told.clear();

        // The viewport is the part that shows the rows and gets the mouse's events, so the turn is
        // aimed at its middle and not at the frame around it.
        test::TurnWheel(*rows->viewport(), -1);

        EXPECT_EQ(p.Value(IDC_ROWS), before);
        EXPECT_TRUE(p.told.empty()) << "a change was told";
        EXPECT_GT(rows->verticalScrollBar()->value(), 0) << "the rows did not scroll";
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
}

}  // namespace
}  // namespace kestra::ui
