// A form's problem names a server's texts (an account, a position, a field's
// caption): whatever their length, its line and its tip are handed no more
// of it than the screen shows, its width in pixels and one character; an
// ordinary problem is shown whole.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <functional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/GrainWindows.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/GrainPurchasePresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

// A form with its send buttons only.
class SendForm : public OrderFormWidget {
public:
    explicit SendForm(IOrderFormHost& host) : OrderFormWidget(0, host)
    {
        int row = 0;
        AddSendButtons(row);
    }
};

// What a form hands the toolkit of a problem: its line's text and its tip.
struct Place {
    const char* name;
    // Shows the problem; returns the texts handed over and the screen's width.
    std::function<std::vector<QString>(const std::string& problem, int& screenWidth)> show;
};

std::vector<QString> Handed(QWidget& form, const std::vector<int>& labels, const std::vector<int>& tips,
                            int& screenWidth)
{
    std::vector<QString> texts;
    for (int id : labels)
        if (auto* label = form.findChild<QLabel*>(QString::number(id))) texts.push_back(label->text());
    for (int id : tips)
        if (QWidget* w = form.findChild<QWidget*>(QString::number(id))) texts.push_back(w->toolTip());
    screenWidth = form.screen()->availableGeometry().width();
    return texts;
}

TEST(ProblemOnScreen, AProblemOfAnyLengthHandsItsLineAndTipWhatTheScreenShows)
{
    const std::vector<Place> places{
        {"order form",
         [](const std::string& problem, int& screenWidth) {
             test::FakeHost host;
             SendForm form(host);
             form.ShowProblem(problem);
             return Handed(form, {kProblemLineId}, {ids::kSend}, screenWidth);
         }},
        {"grain purchase form",
         [](const std::string& problem, int& screenWidth) {
             orders::test::FakeOrderServices services;
             GrainPurchaseForm form(services, [] {});
             form.ShowProblem(problem);
             return Handed(form, {}, {ids::purchase::kApply}, screenWidth);
         }},
    };
    const std::string ordinary = W("Счет L01-00000F02 больше не доступен");
    const std::string huge = W("Счет ") + std::string(1000000, 'L') + W(" больше не доступен");
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        int screenWidth = 0;
        std::vector<QString> handed = place.show(ordinary, screenWidth);
        ASSERT_FALSE(handed.empty());
        for (const QString& text : handed)
            EXPECT_EQ(text.toStdString(), cp1251::ToUtf8(ordinary));
        handed = place.show(huge, screenWidth);
        ASSERT_GT(screenWidth, 0);
        const std::size_t shown = static_cast<std::size_t>(screenWidth) + 1;
        ASSERT_FALSE(handed.empty());
        for (const QString& text : handed) {
            EXPECT_LE(static_cast<std::size_t>(text.size()), shown);
            EXPECT_TRUE(text.toStdString() == cp1251::ToUtf8(huge.substr(0, shown)));
        }
    }
}

}  // namespace
}  // namespace kestra::orderforms
