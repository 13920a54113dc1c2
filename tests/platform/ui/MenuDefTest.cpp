/*
 * Checks the functions that search and edit a menu held as plain data: a MenuDef is a list of
 * items whose children make nested menus. Most tests take a fresh tree from Sample, change it in
 * place and read it back by position or by command id. The last two tests need no tree: they split
 * an item's text into label and key, and turn key texts into chords and back.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/MenuDef.h"

#include <optional>

namespace kestra::ui {
namespace {

// Command 2 stands twice, under File and in the nested More, so a function that stops at its first
// match gives a wrong count. At the top level, index 2 is a separator and index 3 the last popup.
MenuDef Sample()
{
    return {
        MenuItem::Popup("File", {MenuItem::Command(1, "Open\tCtrl+O"), MenuItem::Command(2, "Save"),
                                 MenuItem::Separator(), MenuItem::Command(3, "Exit")}),
        MenuItem::Popup("Tables",
                        {MenuItem::Command(10, "Trades"),
                         MenuItem::Popup("More", {MenuItem::Command(11, "Quotes"), MenuItem::Command(2, "Save")})}),
        MenuItem::Separator(),
        MenuItem::Popup(W("Помощь"), {MenuItem::Command(20, "About")}),
    };
}

TEST(MenuDef, FindAndRemoveCommandsSearchSubMenus)
{
    MenuDef m = Sample();
    ASSERT_NE(FindCommand(m, 11), nullptr);
    EXPECT_EQ(FindCommand(m, 11)->text, "Quotes");
    EXPECT_EQ(FindCommand(m, 99), nullptr);
    // The result is the number of items removed: one under File and one two levels down.
    EXPECT_EQ(RemoveCommand(m, 2), 2);
    // Ids come in tree order, a popup's children before its next neighbour; popups and separators
    // add none.
    EXPECT_EQ(CommandIds(m), (std::vector<unsigned>{1, 3, 10, 11, 20}));
}

TEST(MenuDef, RemoveItemAfterACommand)
{
    MenuDef m = Sample();
    EXPECT_TRUE(RemoveItemAfter(m, 2));  // the separator after "Save"
    EXPECT_EQ(m[0].children.size(), 3u);
    EXPECT_EQ(m[0].children[2].id, 3u);
    // Exit is now the last of File's children. The search does not run on into the Tables popup.
    EXPECT_FALSE(RemoveItemAfter(m, 3));  // last item: nothing after it
}

TEST(MenuDef, RemoveByTextTakesThePrecedingSeparator)
{
    MenuDef m = Sample();
    ASSERT_EQ(FindText(m, W("Помощь")), 3u);
    EXPECT_TRUE(RemoveText(m, W("Помощь")));
    // Four items less the popup at index 3 and the separator at index 2.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FALSE(RemoveText(m, "Nothing"));
    // Only the first 255 bytes of a text are compared.
    std::string longText(300, 'x');
    // The text searched for below shares 255 bytes with this one and then differs, so it still
    // matches.
    m.push_back(MenuItem::Popup(longText, {}));
    EXPECT_TRUE(FindText(m, longText.substr(0, 255) + "different tail").has_value());
}

TEST(MenuDef, InsertGrayAndCheck)
{
    MenuDef m = Sample();
    InsertItem(m, 1, MenuItem::Popup("Window", {MenuItem::Command(30, "Cascade")}));
    // A position past the end appends.
    InsertItem(m, 100, MenuItem::Command(40, "Last"));
    EXPECT_EQ(m[1].text, "Window");
    EXPECT_EQ(m.back().id, 40u);
    EXPECT_EQ(SetGrayed(m, 2, true), 2);
    EXPECT_TRUE(m[0].children[1].grayed);
    EXPECT_EQ(SetChecked(m, 11, true), 1);
    EXPECT_TRUE(FindCommand(m, 11)->checked);
}

TEST(MenuDef, SplitMenuText)
{
    EXPECT_EQ(SplitMenuText("Open\tCtrl+O").label, "Open");
    EXPECT_EQ(SplitMenuText("Open\tCtrl+O").shortcut, "Ctrl+O");
    EXPECT_EQ(SplitMenuText("&Exit").label, "&Exit");
    EXPECT_EQ(SplitMenuText("&Exit").shortcut, "");
}

TEST(MenuDef, KeyTextsAreReadAsTheMenusWriteThem)
{
    struct Case {
        const char* text;
        // Empty for a text that names no key, doubles a modifier or has an unknown part.
        std::optional<KeyChord> chord;
    };
    const Case cases[] = {
        {"F8", KeyChord{false, false, false, "F8"}},
        {"Ctrl+P", KeyChord{true, false, false, "P"}},
        // Blanks around the parts, as "Открыть...\tCtrl + O" is written.
        {"Ctrl + O", KeyChord{true, false, false, "O"}},
        {"  ctrl+ f2 ", KeyChord{true, false, false, "F2"}},
        {"Ctrl+Alt+Shift+O", KeyChord{true, true, true, "O"}},
        {"Shift+Alt+Ctrl+o", KeyChord{true, true, true, "O"}},
        {"Ctrl+F9", KeyChord{true, false, false, "F9"}},
        {"F24", KeyChord{false, false, false, "F24"}},
        {"Ctrl+Del", KeyChord{true, false, false, "Del"}},
        {"Ctrl+5", KeyChord{true, false, false, "5"}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl", std::nullopt},
        {"Ctrl+Ctrl+O", std::nullopt},
        {"Hyper+O", std::nullopt},
        {"F0", std::nullopt},
        {"F25", std::nullopt},
        {"Ctrl+OO", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseKeyText(c.text), c.chord) << "'" << c.text << "'";
    EXPECT_EQ(KeyText(*ParseKeyText("Ctrl + O")), "Ctrl+O");
    // Writing a chord sets the order Ctrl, Alt, Shift, whatever order was read.
    EXPECT_EQ(KeyText(*ParseKeyText("shift+alt+ctrl+o")), "Ctrl+Alt+Shift+O");
}

}  // namespace
}  // namespace kestra::ui
