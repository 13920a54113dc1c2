// The main window's menus on the screen: an item that opens a pop-up of its
// own shows the arrow that says so.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMenu>
#include <QMenuBar>

#include "platform/ui/Frames.h"

namespace kestra::screen {
namespace {

struct Menus : ScreenTerminal {
    void EditConfig(testing::TradingConfig& config) override
    {
        // A broker: the administration menu is shown to brokers.
        config.group.SetParameter("MemberType", "BROKR");
    }

    // Opens the menu bar's pop-up whose title holds `title`, by a click.
    QMenu* OpenMenu(const QString& title)
    {
        QMenuBar* bar = Main().menuBar();
        for (QAction* a : bar->actions()) {
            if (!a->menu() || !a->text().contains(title)) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            QMenu* menu = a->menu();
            return QTest::qWaitFor([menu] { return menu->isVisible(); }, kWaitMs) ? menu : nullptr;
        }
        return nullptr;
    }
    static QAction* Item(QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions())
            if (a->text().remove(QLatin1Char('&')).startsWith(text)) return a;
        return nullptr;
    }
    // Pixels of the menu text's colour at the right end of an item, where
    // no text of an item without a key reaches, as the screen shows them.
    static int MarkAtTheRight(QMenu& menu, QAction& item)
    {
        const QRect r = menu.actionGeometry(&item);
        const QRect band(menu.mapToGlobal(QPoint(r.right() - 12, r.top())), QSize(12, r.height()));
        return CountColour(GrabScreen(band), menu.palette().color(QPalette::WindowText));
    }
};

TEST_F(Menus, AnItemThatOpensAPopUpShowsItsArrow)
{
    Main().resize(1100, 800);
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QMenu* admin = OpenMenu(QString::fromUtf8("дминистрирование"));
    ASSERT_NE(admin, nullptr);
    QAction* derivatives = Item(*admin, QString::fromUtf8("Срочный рынок"));
    QAction* command = Item(*admin, QString::fromUtf8("Изменить входящие позиции"));
    ASSERT_TRUE(derivatives && derivatives->menu());
    ASSERT_TRUE(command && !command->menu());
    // A menu just mapped may not be painted yet: the screen then shows the
    // windows under it, whose text is in the same colour.
    ASSERT_TRUE(ScreenShows(*admin));
    EXPECT_GE(MarkAtTheRight(*admin, *derivatives), 10) << "the arrow of \"Срочный рынок\"";
    EXPECT_EQ(MarkAtTheRight(*admin, *command), 0);
    admin->close();
}

}  // namespace
}  // namespace kestra::screen
