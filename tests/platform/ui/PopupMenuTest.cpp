/*
 * Checks popup menus built from a MenuDef: the state of an item belongs to the menu shown, even
 * when two menus share a command id. TrackPopupMenu shows a menu and returns the chosen id, or 0
 * for none. In the first test a DialogScript answers in place of a user and records what was
 * shown; in the last one a real menu runs and is answered by a key press.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/testing/DialogScript.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPoint>
#include <QTimer>

namespace kestra::ui {
namespace {

using Entry = testing::DialogScript::MenuEntry;

TEST(PopupMenu, EachMenuKeepsItsOwnItemStateForASharedCommand)
{
    testing::DialogScript script;
    MenuDef tableMenu = {MenuItem::Command(33001, W("&Копировать")), MenuItem::Separator(),
                         MenuItem::Popup(W("Вид"), {MenuItem::Command(33002, W("Сетка"))})};
    MenuDef chartMenu = {MenuItem::Command(33001, W("Копировать график")), MenuItem::Command(33003, W("Печать"))};
    chartMenu[0].checked = true;
    // The chart menu is shown without rules, so these flags in the definition decide its look.
    chartMenu[1].grayed = true;

    // The table's rules grey the shared command and relabel nothing.
    script.AnswerMenu(33002).AnswerMenu(33001).AnswerMenu(33003);
    // Id 33001 comes back disabled and with no text set, so it is greyed and keeps its own label;
    // 33002 comes back enabled and checked.
    auto tableRules = [](unsigned id) {
        CmdUI ui;
        ui.id = id;
        ui.enabled = id == 33002;
        if (id == 33002) ui.SetCheck(true);
        return ui;
    };
    EXPECT_EQ(TrackPopupMenu(tableMenu, QPoint(10, 10), nullptr, tableRules), 33002u);
    EXPECT_EQ(TrackPopupMenu(chartMenu, QPoint(10, 10)), 33001u);
    // A greyed item cannot be chosen.
    EXPECT_EQ(TrackPopupMenu(chartMenu, QPoint(10, 10)), 0u);

    ASSERT_EQ(script.Menus().size(), 3u);
    const auto& t = script.Menus()[0];
    // The separator and the popup are not listed, while the command inside the popup is: 33001,
    // then 33002.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].id, 33001u);
    EXPECT_EQ(t[0].text, W("&Копировать"));
    EXPECT_FALSE(t[0].enabled);
    EXPECT_TRUE(t[1].enabled && t[1].checked);
    const auto& c = script.Menus()[1];
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].text, W("Копировать график"));
    EXPECT_TRUE(c[0].enabled && c[0].checked);
    EXPECT_FALSE(c[1].enabled);
    // The one problem is the third answer, 33003, which asked for a greyed item.
    EXPECT_EQ(script.Problems().size(), 1u);
}

TEST(PopupMenu, UpdateRelabelsOnlyThatMenu)
{
    MenuDef def = {MenuItem::Command(5, "a")};
    QMenu one, two;
    BuildPopupMenu(one, def);
    BuildPopupMenu(two, def);
    UpdatePopupMenu(one, [](unsigned id) {
        CmdUI ui;
        ui.id = id;
        ui.enabled = true;
        ui.SetText(W("Новый\tCtrl+N"));
        return ui;
    });
    // The key is shown after a tab, as in every menu.
    EXPECT_EQ(one.actions()[0]->text(), QString::fromUtf8("Новый\tCtrl+N"));
    EXPECT_EQ(two.actions()[0]->text(), "a");
    EXPECT_EQ(CommandIdOf(two.actions()[0]), 5u);
}

TEST(PopupMenu, WithoutAScriptTheMenuRunsAndReturnsTheChosenCommand)
{
    MenuDef def = {MenuItem::Command(41, "one"), MenuItem::Command(42, "two")};
    // Queued beforehand because TrackPopupMenu does not return until the menu closes. The timer
    // fires inside the menu's own event loop, when the popup is already active.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Return chooses the active action, here the second one, with id 42.
        menu->setActiveAction(menu->actions()[1]);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    EXPECT_EQ(TrackPopupMenu(def, QPoint(20, 20)), 42u);
}

}  // namespace
}  // namespace kestra::ui
