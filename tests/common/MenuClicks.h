// The trader's mouse on the menus: a menu of the menu bar opened by a click
// on its title, and an item of an open menu chosen by a click on it.
#pragma once
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/ui/ModalRunner.h"

namespace kestra::test {

// The menu of the bar titled `utf8Title` (its "&" aside), once it is the open
// pop-up; null, and a failure, when there is none or it does not open.
inline QMenu* OpenBarMenu(QMenuBar& bar, const char* utf8Title, int waitMs)
{
    for (QAction* a : bar.actions()) {
        if (!a->menu() || a->text().remove('&') != QString::fromUtf8(utf8Title)) continue;
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(a).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == a->menu(); }, waitMs))
            << utf8Title << " did not open";
        return a->menu();
    }
    ADD_FAILURE() << "no menu " << utf8Title;
    return nullptr;
}

// Clicks the item of `command` in the open `menu`, which must be enabled.
inline void ChooseByClick(QMenu& menu, unsigned command)
{
    for (QAction* a : menu.actions())
        if (ui::CommandIdOf(a) == command) {
            ASSERT_TRUE(a->isEnabled()) << command;
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(a).center());
            return;
        }
    ADD_FAILURE() << "no item " << command;
}

}  // namespace kestra::test
