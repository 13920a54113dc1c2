// A screen switched ("Настройка → Экраны") and the settings page's loads
// ("Выбрать", "Загрузить") with an order half typed, in the terminal as main
// puts it together: they close what "Закрыть все" closes (the table, chart
// and news windows), so the order window keeps what the trader typed and
// the settings window stays; a load of the page brings it back on top.
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>

#include <functional>
#include <string>

#include "platform/FilePath.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/settings/SchemesPage.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/settings/DoublesTerminal.h"

namespace kestra::settings::test {
namespace {

constexpr unsigned kNewOrder = 32980;  // "&Новая заявка...\tF2"

// What the last step posted (closes, deferred deletions) is done.
void Settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct ScreenSwitch : DoublesTerminal {
    void SetUp() override
    {
        // The screens of the menu are the trader's right.
        sessionParameters = {{"right_virtual_scr", "1"}};
        DoublesTerminal::SetUp();
    }
    orderforms::COrderFrame* OrderWindow() { return orders->Window().Window(); }
    QLineEdit* Quantity()
    {
        orderforms::COrderFrame* window = OrderWindow();
        ui::Form* form = window && window->GetFormView() ? window->GetFormView()->GetForm() : nullptr;
        return form ? form->Control<QLineEdit>(orderforms::ids::kQuantity) : nullptr;
    }
    ui::SettingsPage* SchemesPage()
    {
        CConfigSettings::ShowSettingsWindow(page::kSchemes);
        return CurrentPage(page::kSchemes);
    }
};

TEST_F(ScreenSwitch, TheOrderWindowKeepsWhatWasTypedAndTheSettingsWindowComesBackOnTop)
{
    const fs::path file = dir / "mine.icf";
    struct Road {
        const char* name;
        std::function<void(ScreenSwitch&)> take;
        bool settingsOnTop;  // the page's own command brings its window back on top
    };
    const Road roads[] = {
        {"Экраны → 2",
         [](ScreenSwitch& t) { ASSERT_TRUE(t.app->GetMainFrame()->ExecuteCommand(shell::cmd::kProfileFirst + 2)); },
         false},
        {"Выбрать",
         [](ScreenSwitch& t) {
             ui::SettingsPage* page = t.SchemesPage();
             ASSERT_NE(page, nullptr);
             auto* profiles = page->Control<QListWidget>(IDC_PROFILES_LIST);
             for (int i = 0; i < profiles->count(); ++i)
                 if (profiles->item(i)->data(Qt::UserRole).toInt() == 1) profiles->setCurrentRow(i);
             page->Control<QPushButton>(IDC_PROFILE_CHOOSE)->click();
         },
         true},
        {"Загрузить",
         [file](ScreenSwitch& t) {
             ui::SettingsPage* page = t.SchemesPage();
             ASSERT_NE(page, nullptr);
             page->Control<QLineEdit>(IDC_SETTINGS_PATH)->setText(ui::Q(platform::PathText(file)));
             page->Control<QPushButton>(IDC_SETTINGS_SAVE)->click();
             ASSERT_TRUE(fs::exists(file));
             page->Control<QPushButton>(IDC_SETTINGS_LOAD)->click();
         },
         true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        app->ShowTableWindow("SECURITIES");
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kNewOrder));
        orderforms::COrderFrame* window = OrderWindow();
        ASSERT_NE(window, nullptr);
        QLineEdit* quantity = Quantity();
        ASSERT_NE(quantity, nullptr);
        quantity->setFocus();
        QTest::keyClicks(quantity, "7");
        ASSERT_EQ(quantity->text(), "7");
        CConfigSettings::ShowSettingsWindow(page::kConnection);
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        ASSERT_NE(frame, nullptr);
        // The trader goes back to his order before he switches.
        app->GetMainFrame()->MdiArea()->setActiveSubWindow(window->GetParentFrame());

        road.take(*this);
        Settle();

        EXPECT_EQ(OrderWindow(), window) << "the order window closed";
        ASSERT_NE(Quantity(), nullptr);
        EXPECT_EQ(Quantity()->text(), "7");
        EXPECT_EQ(CConfigSettings::FindSettingsFrame(), frame) << "the settings window closed";
        if (road.settingsOnTop) {
            EXPECT_EQ(app->GetMainFrame()->MdiArea()->activeSubWindow(), frame);
        }
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
        // The next road starts from a new order.
        if (OrderWindow()) OrderWindow()->CloseWindow();
    }
}

}  // namespace
}  // namespace kestra::settings::test
