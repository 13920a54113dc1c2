// A server's text of any length is handed to a label, a tip or a menu's
// measure no further than the screen shows it: its width in pixels and one
// character. An ordinary text is shown and measured whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/shell/AboutDlg.h"
#include "terminal/shell/AlertsToolbar.h"
#include "terminal/shell/OwnerDrawMenu.h"

namespace kestra::shell {
namespace {

// What a place hands the toolkit of a text, and the width of its screen.
struct Handed {
    std::vector<QString> texts;
    int screenWidth = 0;
};

struct Place {
    const char* name;
    std::function<Handed(const std::string& text)> show;
};

// The About box's label for one of the user's fields, and its tip.
Place AboutField(const char* name, std::string AboutFields::*field, int id)
{
    return {name, [field, id](const std::string& text) {
                AboutFields fields;
                fields.*field = text;
                CAboutDlg dlg(fields);
                dlg.OnInitDialog();
                auto* label = dlg.Control<QLabel>(id);
                return Handed{{label->text(), label->toolTip()}, label->screen()->availableGeometry().width()};
            }};
}

TEST(ServerTextsOnScreen, ALabelOrATipIsHandedWhatTheScreenShowsOfATextOfAnyLength)
{
    const std::vector<Place> places{
        AboutField("member name", &AboutFields::memberName, CAboutDlg::IDC_MEMBER_NAME),
        AboutField("user name", &AboutFields::userName, CAboutDlg::IDC_USER_NAME),
        AboutField("role name", &AboutFields::roleName, CAboutDlg::IDC_ROLE_NAME),
        {"alert title's tip",
         [](const std::string& text) {
             QToolBar bar;
             SpectatorToolbar panel;
             panel.CreateLabels(bar);
             panel.SetUnread(1, &text);
             QLabel* title = panel.TitleLabel();
             return Handed{{title->toolTip()}, title->screen()->availableGeometry().width()};
         }},
    };
    const std::string ordinary = W("ООО \"Иванов и партнеры\"");
    const std::string huge = W("Иванов") + std::string(1000000, 'M');
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        for (const QString& text : place.show(ordinary).texts)
            EXPECT_EQ(text.toStdString(), cp1251::ToUtf8(ordinary));
        const Handed handed = place.show(huge);
        ASSERT_GT(handed.screenWidth, 0);
        const std::size_t shown = static_cast<std::size_t>(handed.screenWidth) + 1;
        ASSERT_FALSE(handed.texts.empty());
        for (const QString& text : handed.texts) {
            EXPECT_LE(static_cast<std::size_t>(text.size()), shown);
            EXPECT_TRUE(text.toStdString() == cp1251::ToUtf8(huge.substr(0, shown)));
        }
    }
}

// The width an owner-drawn menu asks for its items.
int MenuWidth(const QString& itemText)
{
    OwnerDrawMenuStyle style(nullptr);
    QMenu menu;
    menu.setStyle(&style);
    menu.addAction(itemText);
    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    return style.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(), &menu).width();
}

// A menu's label or key of any length (a window's title from a server or a
// file) is measured as far as the screen shows it; an ordinary one whole.
TEST(ServerTextsOnScreen, AMenuMeasuresWhatTheScreenShowsOfAnItemOfAnyLength)
{
    QMenu menu;
    const int screenWidth = menu.screen()->availableGeometry().width();
    const QFontMetrics metrics(menu.font());
    const QString ordinary = QString::fromUtf8("&Открыть окно");
    EXPECT_EQ(
        MenuWidth(ordinary + "\tCtrl+O"),
        MeasureOwnerDrawItem(PackMenuItemData(metrics.horizontalAdvance(QString::fromUtf8("Открыть окно")),
                                              metrics.horizontalAdvance("Ctrl+O"), MenuItemHeight(metrics.height())))
            .width);
    const QString huge(1000000, QLatin1Char('W'));
    const QString shown = huge.left(screenWidth + 1);
    struct Case {
        const char* name;
        QString whole, asShown;
    } cases[] = {{"label", huge, shown}, {"key", "Item\t" + huge, "Item\t" + shown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuWidth(c.whole), MenuWidth(c.asShown));
    }
}

}  // namespace
}  // namespace kestra::shell
