// The order window's form on the screen while its problem line comes and
// goes: a price with more decimals than the instrument chosen next takes,
// the line naming the field, and the price typed again. No row of the form
// moves meanwhile: what the trader reaches for stays where it was.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <map>

#include "platform/ui/Form.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

struct OrderFormRows : ScreenTerminal {
    static int IndexOf(ui::Form& form, int id, const char* utf8)
    {
        auto* combo = form.Control<QComboBox>(id);
        return combo ? combo->findText(QString::fromUtf8(utf8)) : -1;
    }
    // Where each shown control of the form is, but the problem line: its
    // top and height by its number.
    static std::map<int, std::pair<int, int>> Places(ui::Form& form)
    {
        std::map<int, std::pair<int, int>> out;
        for (QWidget* w : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            bool numbered = false;
            const int id = w->objectName().toInt(&numbered);
            if (numbered && w->isVisible() && id != orderforms::kProblemLineId) out[id] = {w->y(), w->height()};
        }
        return out;
    }
    static std::string Problem(ui::Form& form)
    {
        auto* line = form.Control<QLabel>(orderforms::kProblemLineId);
        return line && line->isVisible() ? cp1251::FromUtf8(line->text().toStdString()) : std::string();
    }
};

TEST_F(OrderFormRows, StayWhereTheyAreWhenTheProblemLineComesAndGoes)
{
    Main().resize(1100, 800);
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::Form* form = window->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // SVTL has three decimals, KDRE two.
    const int svtl = IndexOf(*form, orderforms::ids::kSecurity, "Светлый путь - Акции");
    const int kdre = IndexOf(*form, orderforms::ids::kSecurity, "Кедр-Энерго - Акции");
    ASSERT_TRUE(svtl >= 0 && kdre >= 0);
    ui::testing::Choose(*form, orderforms::ids::kSecurity, svtl);
    ui::testing::Type(*form, orderforms::ids::kQuantity, "1");
    ui::testing::Type(*form, orderforms::ids::kPrice, "12.345");
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), "");
    const auto before = Places(*form);
    ASSERT_GE(before.size(), 20u) << "the form's numbered controls";

    ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), W("Недопустимое значение в поле \"Цена\""));
    EXPECT_FALSE(form->Control<QPushButton>(orderforms::ids::kSend)->isEnabled());
    EXPECT_EQ(Places(*form), before) << "with the line";

    ui::testing::Type(*form, orderforms::ids::kPrice, "12.34");
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), "");
    EXPECT_EQ(Places(*form), before) << "without it again";
}

// The main window as it first opens on a 1600x900 screen; the trader opens
// the order pocket first (Файл -> "Открыть карман заявок"), then each order
// form of the "Действия" menu in that same window: every control of each form
// keeps the height it asks for, and what does not fit in the window is
// scrolled to, never squeezed.
struct OrderFormsAfterThePocket : OrderFormRows {
    QSize MainWindowSize() const override { return {1066, 600}; }
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
};

TEST_F(OrderFormsAfterThePocket, EveryFormKeepsEachControlsHeight)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return Main().height() == MainWindowSize().height(); }, kWaitMs));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kOrderPocket));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The empty pane left of the pocket is the placeholder's 150 pixels wide.
    EXPECT_LE(window->Splitter().sizes().value(0), 150 + window->Splitter().handleWidth());

    // The order forms of the "Действия" menu.
    const unsigned kinds[] = {shell::cmd::kNewOrder, 33063, 33242, shell::cmd::kNewStopOrder, 32981, 32982, 32975};
    int forms = 0;
    for (unsigned command : kinds) {
        SCOPED_TRACE("command " + std::to_string(command));
        if (!Main().ExecuteCommand(command)) continue;
        window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        ui::Form* form = window->GetFormView()->GetForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // The form fills its lists and the window fits it after the first update.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->height() >= form->sizeHint().height(); }, kWaitMs))
            << "the form keeps its height: " << form->height() << " < " << form->sizeHint().height();
        QCoreApplication::processEvents();
        ++forms;
        int numbered = 0;
        for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            bool isNumber = false;
            const int id = w->objectName().toInt(&isNumber);
            if (!isNumber || !w->isVisible()) continue;
            ++numbered;
            EXPECT_GE(w->height(), w->sizeHint().height()) << "control " << id;
            EXPECT_TRUE(form->rect().contains(w->geometry())) << "control " << id << " cut by the form's edge";
        }
        EXPECT_GE(numbered, 10);
        // What the window cannot show is scrolled to.
        auto* pane = qobject_cast<QScrollArea*>(window->Splitter().widget(0));
        ASSERT_NE(pane, nullptr) << "the form stands in a pane that scrolls";
        if (pane->viewport()->height() < form->height())
            EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
        else
            EXPECT_GE(pane->viewport()->height(), form->height());
        EXPECT_LE(window->GetParentFrame()->geometry().bottom(), Area().viewport()->height())
            << "the window stays inside the main window";
    }
    EXPECT_GE(forms, 5);
}

}  // namespace
}  // namespace kestra::screen
