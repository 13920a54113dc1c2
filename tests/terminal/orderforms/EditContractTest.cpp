// The edits and pickers of the order forms as the presenters see them, held
// to one contract on the real controls of a form and on the fake the
// presenter tests use: the same cases run on both. A value a control cannot
// hold whole is never cut or changed to fit: the control shows none, and
// says it does not hold it; a value it holds it shows whole.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"

namespace kestra::orderforms {
namespace {

constexpr int kEdit = ids::kClientCode;  // five characters, as a firm's client code edit
constexpr int kDate = 1500;
constexpr int kTime = 1501;

// A form with an edit of five characters, a date picker and a time picker.
class EditsForm : public OrderFormWidget {
public:
    explicit EditsForm(IOrderFormHost& host) : OrderFormWidget(0, host)
    {
        AddEdit(kEdit, 5, 0, 1);
        AddDate(kDate, 1, 1);
        AddTime(kTime, 2, 1);
    }
};

// The real controls: a form's own, through the view the presenters are given.
struct RealEdits {
    test::FakeHost host;
    EditsForm form{host};
    IOrderFormView& View() { return form; }
};

// The fake the presenter tests use, given the same controls.
struct FakeEdits {
    test::FakeView view;
    FakeEdits()
    {
        view.limits[kEdit] = 5;
        view.dates.insert(kDate);
        view.times.insert(kTime);
    }
    IOrderFormView& View() { return view; }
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

TYPED_TEST(EditContract, AnEditSaysHowManyCharactersItHolds)
{
    TypeParam subject;
    EXPECT_EQ(subject.View().TextLimit(kEdit), 5);
    EXPECT_EQ(subject.View().TextLimit(kDate), 0);
}

}  // namespace
}  // namespace kestra::orderforms
