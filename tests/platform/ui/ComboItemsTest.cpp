// A combo's items hold texts from a server (accounts, clients) of any
// length: the combo is handed no more of each than the screen shows, its
// width in pixels and one character, and measures no more; the item keeps
// its whole text for its owner. An ordinary text is shown whole.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScreen>

#include <string>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"

namespace kestra::ui {
namespace {

TEST(ComboItems, AnItemOfAnyLengthIsShownAsFarAsTheScreenShowsItAndKeptWhole)
{
    const std::string ordinary = W("L01-00000F00 Брокерский");
    const std::string huge = "L01-" + std::string(1000000, 'F');
    const std::string twin = huge + "1";  // the same as far as the screen shows it
    QComboBox combo;
    FillCombo(&combo, {{ordinary, 1}, {huge, 2}, {twin, 3}});
    ASSERT_EQ(combo.count(), 3);
    const int screenWidth = combo.screen()->availableGeometry().width();
    ASSERT_GT(screenWidth, 0);
    const std::size_t shown = static_cast<std::size_t>(screenWidth) + 1;
    struct Case {
        int index;
        std::string whole;
        std::string handed;
    } cases[] = {{0, ordinary, ordinary}, {1, huge, huge.substr(0, shown)}, {2, twin, huge.substr(0, shown)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_LE(static_cast<std::size_t>(combo.itemText(c.index).size()), shown);
        EXPECT_TRUE(combo.itemText(c.index).toStdString() == cp1251::ToUtf8(c.handed));
        EXPECT_TRUE(ComboText(&combo, c.index) == c.whole);
        EXPECT_EQ(FindComboText(&combo, c.whole), c.index);
        EXPECT_EQ(combo.itemData(c.index).toLongLong(), c.index + 1);
    }
    EXPECT_EQ(FindComboText(&combo, huge.substr(0, shown)), -1) << "an item is found by its whole text only";
    EXPECT_EQ(ComboText(&combo, 3), "");
    EXPECT_EQ(combo.currentIndex(), -1);
}

}  // namespace
}  // namespace kestra::ui
