// The edits and pickers of the order forms as the presenters see them, held
// to one contract on the real controls of a form and on the fake the
// presenter tests use: the same cases run on both. A value a control cannot
// hold whole is never cut or changed to fit: the control shows none, and
// says it does not hold it; a value it holds it shows whole. Focus changes
// no value: a picker that shows none shows none when the trader tabs or
// clicks into it; the date or time he picks is shown, and the form is told.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <functional>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/FormDates.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"

namespace kestra::orderforms {
namespace {

constexpr int kEdit = ids::kClientCode;  // five characters, as a firm's client code edit
constexpr int kDate = 1500;
constexpr int kTime = 1501;

// What the trader does to a picker, on the real controls and on the fake.
class Trader {
public:
    virtual ~Trader() = default;
    virtual IOrderFormView& View() = 0;
    // Tabs into the control.
    virtual void Enter(int id) = 0;
    // Clicks into the control.
    virtual void ClickInto(int id) = 0;
    // Picks the day ("YYYYMMDD") in the date picker's calendar.
    virtual void Pick(int id, const std::string& day) = 0;
    // Presses the up arrow in the picker.
    virtual void Step(int id) = 0;
    // How often the form was told of a value he gave.
    virtual int Told() const = 0;
};

// A form with an edit of five characters, a date picker and a time picker.
class EditsForm : public OrderFormWidget {
public:
    explicit EditsForm(IOrderFormHost& host) : OrderFormWidget(0, host)
    {
        AddEdit(kEdit, 5, 0, 1);
        AddDate(kDate, 1, 1);
        AddTime(kTime, 2, 1);
    }
    int told = 0;

protected:
    void ControlTextChanged(int) override { ++told; }
};

// The real controls: a form's own, through the view the presenters are given.
struct RealEdits : Trader {
    test::FakeHost host;
    EditsForm form{host};
    IOrderFormView& View() override { return form; }
    QAbstractSpinBox* Picker(int id) { return form.findChild<QAbstractSpinBox*>(QString::number(id)); }
    void Enter(int id) override
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(Picker(id), &in);
    }
    void ClickInto(int id) override { QTest::mouseClick(Picker(id)->findChild<QLineEdit*>(), Qt::LeftButton); }
    void Pick(int id, const std::string& day) override
    {
        // What a click on a day of the calendar does: the day is selected, and clicked.
        QCalendarWidget* calendar = static_cast<QDateEdit*>(Picker(id))->calendarWidget();
        ASSERT_NE(calendar, nullptr);
        const QDate date = QDate::fromString(QString::fromStdString(day), "yyyyMMdd");
        calendar->setSelectedDate(date);
        emit calendar->clicked(date);
    }
    void Step(int id) override { QTest::keyClick(Picker(id), Qt::Key_Up); }
    int Told() const override { return form.told; }
};

// A presenter that counts what it is told of the trader's values.
class Counting final : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;
    int told = 0;
    void OnTextChanged(int) override { ++told; }
    void LoadFromOrder() override {}
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override {}
    void SaveToOrder() override {}
    bool ServesInPlace(int) const override { return false; }
};

// The fake the presenter tests use, given the same controls.
struct FakeEdits : Trader {
    test::FakeView view;
    test::FakeHost host;
    Counting presenter{view, host};
    FakeEdits()
    {
        view.limits[kEdit] = 5;
        view.dates.insert(kDate);
        view.times.insert(kTime);
    }
    IOrderFormView& View() override { return view; }
    void Enter(int id) override { view.Enter(id); }
    void ClickInto(int id) override { view.Enter(id); }
    void Pick(int id, const std::string& day) override { view.PickDate(presenter, id, day); }
    void Step(int id) override
    {
        if (view.Text(id).empty()) view.PickDate(presenter, id, id == kDate ? TodayText() : NowTimeText());
    }
    int Told() const override { return presenter.told; }
};

struct Case {
    const char* name;
    int id;
    std::function<void(IOrderFormView&)> act;
    const char* value;  // what the control is asked whether it holds
    bool holds;
    const char* shown;  // what the control shows after the steps
};

const Case kCases[] = {
    {"a text as long as the edit shows whole", kEdit, [](IOrderFormView& v) { v.SetText(kEdit, "MC001"); }, "MC001",
     true, "MC001"},
    {"a longer text shows none, never its first characters", kEdit,
     [](IOrderFormView& v) { v.SetText(kEdit, "MC0000100000"); }, "MC0000100000", false, ""},
    {"a longer text after one it held shows none", kEdit,
     [](IOrderFormView& v) {
         v.SetText(kEdit, "MC001");
         v.SetText(kEdit, "MC0000100000");
     },
     "MC0000100000", false, ""},
    {"the order model's client code: a longer one shows none", kEdit,
     [](IOrderFormView& v) { v.ClientCodeEdit().SetText("MC0000100000"); }, "MC0000100000", false, ""},
    {"the order model's client code that fits shows whole", kEdit,
     [](IOrderFormView& v) { v.ClientCodeEdit().SetText("CL01"); }, "CL01", true, "CL01"},
    {"a date that exists", kDate, [](IOrderFormView& v) { v.SetText(kDate, "20991231"); }, "20991231", true,
     "20991231"},
    {"a date that does not exist shows none, never today's", kDate,
     [](IOrderFormView& v) { v.SetText(kDate, "20991399"); }, "20991399", false, ""},
    {"no date shows none", kDate, [](IOrderFormView& v) { v.SetText(kDate, ""); }, "", true, ""},
    {"a date after none shows", kDate,
     [](IOrderFormView& v) {
         v.SetText(kDate, "2099");
         v.SetText(kDate, "20240229");
     },
     "20240229", true, "20240229"},
    {"a time that exists", kTime, [](IOrderFormView& v) { v.SetText(kTime, "103000"); }, "103000", true, "103000"},
    {"a time of no day shows none, never now", kTime, [](IOrderFormView& v) { v.SetText(kTime, "256100"); }, "256100",
     false, ""},
    {"a date written short shows none, never a day read from its digits", kDate,
     [](IOrderFormView& v) { v.SetText(kDate, "2026123"); }, "2026123", false, ""},
    {"a date written with dots shows none", kDate, [](IOrderFormView& v) { v.SetText(kDate, "31.12.2026"); },
     "31.12.2026", false, ""},
    {"a time written short shows none, never a time read from its digits", kTime,
     [](IOrderFormView& v) { v.SetText(kTime, "1030"); }, "1030", false, ""},
    {"a time written with colons shows none", kTime, [](IOrderFormView& v) { v.SetText(kTime, "10:3"); }, "10:3", false,
     ""},
};

template <class Subject>
class EditContract : public ::testing::Test {
};

using Subjects = ::testing::Types<RealEdits, FakeEdits>;
TYPED_TEST_SUITE(EditContract, Subjects);

TYPED_TEST(EditContract, EveryCase)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TypeParam subject;
        IOrderFormView& view = subject.View();
        c.act(view);
        EXPECT_EQ(view.Holds(c.id, c.value), c.holds);
        EXPECT_EQ(view.Text(c.id), c.shown);
    }
}

// What a picker shows after the steps: the text, or today's date or a time
// of day, which the clock gives.
constexpr const char* kToday = "today";
constexpr const char* kATime = "a time";

struct PickerCase {
    const char* name;
    int id;
    std::function<void(Trader&)> steps;
    const char* shown;
    int told;  // how often the form was told
};

const PickerCase kPickerCases[] = {
    {"a date not taken shows none when the trader tabs into it", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, "2026123");
         t.Enter(kDate);
     },
     "", 0},
    {"a date not taken shows none when the trader clicks into it", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, "2026123");
         t.ClickInto(kDate);
     },
     "", 0},
    {"a picker that showed another date before shows none when entered", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, "20991231");
         t.View().SetText(kDate, "20991399");
         t.Enter(kDate);
         t.ClickInto(kDate);
     },
     "", 0},
    {"a time not taken shows none when entered", kTime,
     [](Trader& t) {
         t.View().SetText(kTime, "1030");
         t.Enter(kTime);
         t.ClickInto(kTime);
     },
     "", 0},
    {"a date the form writes is not told", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, "20991231");
         t.Enter(kDate);
     },
     "20991231", 0},
    {"a day picked in the calendar is shown and told", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, "2026123");
         t.Pick(kDate, "20991230");
     },
     "20991230", 1},
    {"today picked from none is told, the day the picker held too", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, TodayText());
         t.View().SetText(kDate, "2026123");
         t.Pick(kDate, TodayText());
     },
     kToday, 1},
    {"a step from none gives today's date, told", kDate,
     [](Trader& t) {
         t.View().SetText(kDate, "2026123");
         t.Enter(kDate);
         t.Step(kDate);
     },
     kToday, 1},
    {"a step from none gives the time now, told", kTime,
     [](Trader& t) {
         t.View().SetText(kTime, "1030");
         t.Enter(kTime);
         t.Step(kTime);
     },
     kATime, 1},
};

TYPED_TEST(EditContract, APickerChangesNothingOnFocusAndTellsWhatTheTraderPicks)
{
    for (const PickerCase& c : kPickerCases) {
        SCOPED_TRACE(c.name);
        TypeParam subject;
        const std::string before = TodayText();
        c.steps(subject);
        const std::string shown = subject.View().Text(c.id);
        if (c.shown == kToday)
            EXPECT_TRUE(shown == before || shown == TodayText()) << shown;
        else if (c.shown == kATime)
            EXPECT_TRUE(orders::IsTimeText(shown)) << shown;
        else
            EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(subject.Told(), c.told);
    }
}

// From none the up arrow gives today's date or the time now, even where the
// value the picker starts from allows no step up (a time in the day's last
// hour, a date picker whose range ends today).
TEST(RealPickers, AStepFromNoneGivesAValueWhateverThePickerStartsFrom)
{
    RealEdits subject;
    const QDate today = QDate::currentDate();
    static_cast<QDateEdit*>(subject.Picker(kDate))->setMaximumDate(today);
    static_cast<QTimeEdit*>(subject.Picker(kTime))->setMaximumTime(QTime(0, 0));
    subject.View().SetText(kDate, "2026123");
    subject.View().SetText(kTime, "1030");
    const int told = subject.Told();
    subject.Enter(kDate);
    subject.Step(kDate);
    EXPECT_EQ(subject.View().Text(kDate), today.toString("yyyyMMdd").toStdString());
    subject.Enter(kTime);
    subject.Step(kTime);
    EXPECT_EQ(subject.View().Text(kTime), "000000");
    EXPECT_EQ(subject.Told(), told + 2);
}

TYPED_TEST(EditContract, AnEditSaysHowManyCharactersItHolds)
{
    TypeParam subject;
    EXPECT_EQ(subject.View().TextLimit(kEdit), 5);
    EXPECT_EQ(subject.View().TextLimit(kDate), 0);
}

}  // namespace
}  // namespace kestra::orderforms
