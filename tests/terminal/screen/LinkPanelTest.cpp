// The panel of a linked order's further orders ("связь >>>" of the stock
// form) on the screen, for each kind that has one: it opens as large as its
// fields need, each field whole in view, nothing to scroll, on the screen.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "platform/ui/Form.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

// The main window as it first opens on a 1600x900 screen.
struct LinkPanels : ScreenTerminal {
    QSize MainWindowSize() const override { return {1066, 600}; }
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
    static std::string Text(const QRect& r)
    {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
               std::to_string(r.y());
    }
};

TEST_F(LinkPanels, OpenAsLargeAsTheirFieldsWithEachFieldInView)
{
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    // The linked order, the order with execution conditions, the trailing stop.
    for (int kind : {8, 9, 10}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
        orderforms::COrderFrame* window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        window->OnChangeKind(static_cast<unsigned>(kind) | 0x10000);
        auto* form = dynamic_cast<orderforms::StockOrderForm*>(window->GetFormView()->GetForm());
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kWaitMs));
        auto* link = form->Control<QPushButton>(orderforms::ids::kLink);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->isVisible() && link->isEnabled());
        QTest::mouseClick(link, Qt::LeftButton);
        orderforms::LinkPanelView* panel = form->OpenPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, kWaitMs));
        QCoreApplication::processEvents();

        const QRect screen = panel->screen()->geometry();
        EXPECT_TRUE(screen.contains(panel->frameGeometry()))
            << "the panel " << Text(panel->frameGeometry()) << " leaves the screen " << Text(screen);
        auto* pane = panel->findChild<QScrollArea*>();
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->verticalScrollBar()->isVisible()) << "the panel is " << Text(panel->geometry());
        EXPECT_FALSE(pane->horizontalScrollBar()->isVisible()) << "the panel is " << Text(panel->geometry());
        int fields = 0;
        for (auto [id, w] : orderforms::NumberedControls<QWidget>(*panel)) {
            if (!w->isVisible()) continue;
            ++fields;
            EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect())
                << "control " << id << " shows " << Text(w->visibleRegion().boundingRect()) << " of " << Text(w->rect())
                << " in a panel of " << Text(panel->geometry());
            EXPECT_GE(w->height(), w->sizeHint().height()) << "control " << id << " squeezed";
        }
        EXPECT_GE(fields, kind == 9 ? 15 : 6);
        // The screen shows the panel as it draws itself.
        EXPECT_TRUE(ScreenShows(*panel));

        panel->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->OpenPanel() == nullptr; }, kWaitMs));
    }
}

}  // namespace
}  // namespace kestra::screen
