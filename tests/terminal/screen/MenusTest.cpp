// The main window's menus on the screen: an item that opens a pop-up of its
// own shows the arrow that says so, and a separator shows its line in a
// place of its own between the items.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMenu>
#include <QMenuBar>

#include "platform/ui/Frames.h"
#include "platform/ui/QtConvert.h"
#include "terminal/shell/OwnerDrawMenu.h"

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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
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

TEST_F(Menus, ASeparatorShowsItsLineBetweenTheItems)
{
    Main().resize(1100, 800);
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    QMenu* admin = OpenMenu(QString::fromUtf8("дминистрирование"));
    ASSERT_NE(admin, nullptr);
    // "&Загрузка фондовых позиций...", a separator, "Срочный рынок".
    QAction* upload = Item(*admin, QString::fromUtf8("Загрузка фондовых позиций"));
    QAction* derivatives = Item(*admin, QString::fromUtf8("Срочный рынок"));
    ASSERT_TRUE(upload && derivatives);
    const QList<QAction*> actions = admin->actions();
    const qsizetype at = actions.indexOf(upload);
    ASSERT_TRUE(at >= 0 && at + 2 < actions.size() && actions[at + 1]->isSeparator() && actions[at + 2] == derivatives);
    const QRect line = admin->actionGeometry(actions[at + 1]);
    ASSERT_FALSE(line.isEmpty()) << "the menu left the separator out";
    EXPECT_EQ(line.top(), admin->actionGeometry(upload).bottom() + 1);
    EXPECT_EQ(admin->actionGeometry(derivatives).top(), line.bottom() + 1);
    auto* style = dynamic_cast<shell::OwnerDrawMenuStyle*>(admin->style());
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(ScreenShows(*admin));
    // Its line, from 30 pixels in to the right edge less one, at the middle.
    const QRect middle(admin->mapToGlobal(QPoint(line.left(), line.top() + line.height() / 2)), QSize(line.width(), 1));
    EXPECT_EQ(CountColour(GrabScreen(middle), ui::QColorOf(style->Colors().separator)), line.width() - 31);
    admin->close();
}

}  // namespace
}  // namespace kestra::screen
