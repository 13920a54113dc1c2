/*
 * Builds the terminal's stock menus, trims them for a given login and checks which commands
 * survive. A test fills a CommandContext with role, rights, market mode or interface version, lets
 * ApplyRightsToMenu or a Create...PopupMenu function apply it, then looks up command ids and
 * captions in the resulting MenuDef. ApplyRightsToMenu edits its argument in place, so where one
 * test compares contexts it usually starts again from a fresh menu. The later tests need no login:
 * they pin the key table against the shortcuts the menus show, the tool bars, and the measuring,
 * mnemonic and colour arithmetic of owner-drawn menus.
 */
#include "terminal/shell/AppMenus.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/shell/OwnerDrawMenu.h"

namespace {

using namespace kestra::shell;
using kestra::ui::FindCommand;
using kestra::ui::MenuDef;
using R = UserRight;

// Only the login flag and the role are set; the tests count on a fresh context granting no rights,
// and switch on what they need afterwards.
CommandContext User(std::string role)
{
    CommandContext c;
    c.loggedIn = true;
    c.role = std::move(role);
    return c;
}

bool Has(const MenuDef& m, unsigned id) { return FindCommand(m, id) != nullptr; }

// The caption must match in full, ampersand included. The result refers into `m`, so it is good
// only while `m` lives and is not reassigned. A missing caption records a failure but lets the
// test run on with an empty menu.
const MenuDef& Popup(const MenuDef& m, std::string_view utf8)
{
    int at = FindMenuItemByText(m, W(utf8));
    EXPECT_GE(at, 0) << utf8;
    // Static, because the function returns a reference that has to outlive the call.
    static const MenuDef empty;
    return at < 0 ? empty : m[static_cast<std::size_t>(at)].children;
}

TEST(MenuTrim, AdministrationMenuByRole)
{
    MenuDef m = MainMenu();
    ApplyRightsToMenu(m, User("BROKR"));
    ASSERT_GT(m.size(), kAdministrationPosition);
    EXPECT_EQ(m[kAdministrationPosition].text, AdministrationCaption());
    // The line above compares the caption with its own source, so it could not notice a Cyrillic
    // look-alike of the letter; this one can.
    EXPECT_EQ(m[kAdministrationPosition].text.substr(0, 2), "&A") << "the Latin letter";
    EXPECT_TRUE(Has(m[kAdministrationPosition].children, 33212));

    // Trimming again does not add a second one; a client's login removes it.
    ApplyRightsToMenu(m, User("BROKR"));
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](auto& i) { return i.text == AdministrationCaption(); }), 1);
    // The same menu is trimmed again without being rebuilt, so the entry inserted for BROKR has to
    // be taken out, not merely left out.
    ApplyRightsToMenu(m, User("CLIEN"));
    EXPECT_EQ(FindMenuItemByText(m, AdministrationCaption()), -1);

    for (const char* role : {"ADMIN", "BROKR"}) {
        MenuDef d = DocumentMenu();
        ApplyRightsToMenu(d, User(role));
        EXPECT_EQ(FindMenuItemByText(d, AdministrationCaption()), static_cast<int>(kAdministrationPosition)) << role;
    }
    // For FIRMA the role alone is not enough: with derivativesFirm empty the menu is absent, and
    // setting it to "F1" brings the menu in at the fixed position, even in a menu that was trimmed
    // before.
    CommandContext firm = User("FIRMA");
    MenuDef f = MainMenu();
    ApplyRightsToMenu(f, firm);
    EXPECT_EQ(FindMenuItemByText(f, AdministrationCaption()), -1);
    firm.derivativesFirm = "F1";
    ApplyRightsToMenu(f, firm);
    EXPECT_EQ(FindMenuItemByText(f, AdministrationCaption()), static_cast<int>(kAdministrationPosition));
}

TEST(MenuTrim, MarketModeSwapsTheSwapAndNegotiatedCommands)
{
    CommandContext c = User("FIRMA");
    // Mode 2 keeps 33201 and 33231 and drops the other four commands; mode 1 does the reverse.
    // Both halves check both groups, so a command left in for both modes fails.
    c.marketMode = 2;
    MenuDef m = MainMenu();
    ApplyRightsToMenu(m, c);
    const MenuDef& actions = Popup(m, "&Действия");
    for (unsigned id : {33201u, 33231u})
        EXPECT_TRUE(Has(actions, id)) << id;
    for (unsigned id : {33122u, 33066u, 32977u, 32978u})
        EXPECT_FALSE(Has(actions, id)) << id;

    c.marketMode = 1;
    // A fresh menu keeps the removals of the mode 2 pass out of the mode 1 result. The assignment
    // also replaces what `actions` referred to, hence the new lookup below.
    m = MainMenu();
    ApplyRightsToMenu(m, c);
    const MenuDef& other = Popup(m, "&Действия");
    for (unsigned id : {33201u, 33231u})
        EXPECT_FALSE(Has(other, id)) << id;
    for (unsigned id : {33122u, 33066u, 32977u, 32978u})
        EXPECT_TRUE(Has(other, id)) << id;
}

TEST(MenuTrim, RightsAndVersion)
{
    CommandContext none = User("CLIEN");
    MenuDef m = MainMenu();
    ApplyRightsToMenu(m, none);
    const MenuDef& actions = Popup(m, "&Действия");
    for (unsigned id : {32983u, 32981u, 32975u, 32982u, 33209u, 33210u, 33178u, 33238u})
        EXPECT_FALSE(Has(actions, id)) << id;
    // A command that needs no right stays, which shows that the pop-up was thinned out and not
    // emptied.
    EXPECT_TRUE(Has(actions, 32980u));
    EXPECT_EQ(FindMenuItemByText(Popup(m, "&Графики"), W("Экспорт в MetaStock")), -1);
    EXPECT_FALSE(Popup(m, "&Графики").back().separator) << "the separator before it went too";
    const MenuDef& settings = Popup(m, "&Настройка");
    EXPECT_FALSE(Has(settings, 32884));
    EXPECT_FALSE(Has(settings, 32805));
    EXPECT_EQ(FindMenuItemByText(settings, W("&Экраны")), -1);
    EXPECT_FALSE(Has(Popup(m, "Соо&бщения"), 32922));

    CommandContext all = User("FIRMA");
    all.rights.fill(1);
    all.derivativesFirm = "F";
    all.interfaceVersion = SVersion(15, 2);
    m = MainMenu();
    ApplyRightsToMenu(m, all);
    const MenuDef& full = Popup(m, "&Действия");
    for (unsigned id : {32983u, 32981u, 32975u, 32982u, 33209u, 33210u, 33178u, 33238u})
        EXPECT_TRUE(Has(full, id)) << id;
    EXPECT_GE(FindMenuItemByText(Popup(m, "&Графики"), W("Экспорт в MetaStock")), 0);
    EXPECT_GE(FindMenuItemByText(Popup(m, "&Настройка"), W("&Экраны")), 0);
    all.interfaceVersion = SVersion(15, 1, 9, 9);
    m = MainMenu();
    ApplyRightsToMenu(m, all);
    EXPECT_FALSE(Has(Popup(m, "&Действия"), 33238u));
}

TEST(MenuTrim, AlertsTakeTheItemAfterThem)
{
    CommandContext alerts = User("CLIEN");
    // The two contexts differ in this one right, so any difference between the trimmed menus comes
    // from it.
    alerts.rights[static_cast<std::size_t>(R::Alerts)] = 1;
    CommandContext none = User("CLIEN");
    MenuDef with = MainMenu(), without = MainMenu();
    ApplyRightsToMenu(with, alerts);
    ApplyRightsToMenu(without, none);
    const MenuDef& a = Popup(with, "&Действия");
    const MenuDef& b = Popup(without, "&Действия");
    EXPECT_TRUE(Has(a, 33178));
    EXPECT_FALSE(Has(b, 33178));
    EXPECT_EQ(a.size(), b.size() + 2) << "the item and the separator after it";
    auto at = std::find_if(a.begin(), a.end(), [](auto& i) { return i.id == 33178u; });
    // Stops the test before the next line reads an element past the end.
    ASSERT_NE(at + 1, a.end());
    EXPECT_TRUE((at + 1)->separator);
}

std::vector<unsigned> Ids(const MenuDef& m) { return kestra::ui::CommandIds(m); }

TEST(TablePopup, RemovalsByTableRoleAndRights)
{
    CommandContext broker = User("BROKR");
    broker.rights[static_cast<std::size_t>(R::Alerts)] = 1;
    // Answers whether alert rules watch a table. 33180 needs both this answer and the Alerts
    // right: BIDS fails the first, and the last ORDERS case, with a broker who has no rights,
    // fails the second.
    auto spectator = [](std::string_view t) { return t == "ORDERS"; };

    MenuDef bids = CreateTablePopupMenu("BIDS", broker, spectator);
    EXPECT_TRUE(Has(bids, 33175));
    EXPECT_TRUE(Has(bids, 33176));
    EXPECT_FALSE(Has(bids, 33180)) << "alert rules do not watch it";

    MenuDef orders = CreateTablePopupMenu("ORDERS", broker, spectator);
    EXPECT_FALSE(Has(orders, 33175));
    EXPECT_FALSE(Has(orders, 33176));
    EXPECT_TRUE(Has(orders, 33180));
    EXPECT_FALSE(Has(orders, 33194)) << "confirm only in RECVCONFIRMORDERS";
    EXPECT_TRUE(Has(orders, 32791));
    EXPECT_FALSE(Has(orders, 33233));
    EXPECT_FALSE(Has(orders, 33189));
    EXPECT_FALSE(Has(orders, 33224));
    EXPECT_FALSE(Has(orders, 32884));
    EXPECT_FALSE(Has(orders, 32805));

    // This table turns the pair around: 33194 appears and 32791 goes, the opposite of ORDERS.
    MenuDef recv = CreateTablePopupMenu("RECVCONFIRMORDERS", broker, spectator);
    EXPECT_TRUE(Has(recv, 33194));
    EXPECT_FALSE(Has(recv, 32791));
    // A null predicate is accepted. Each of these commands is tied to a table name, and 33224 is
    // also withheld from FIRMA on the very table where the broker gets it.
    EXPECT_TRUE(Has(CreateTablePopupMenu("SECURITIES", broker, nullptr), 33233));
    EXPECT_TRUE(Has(CreateTablePopupMenu("HISTORDERS", broker, nullptr), 33189));
    EXPECT_TRUE(Has(CreateTablePopupMenu("MEMBERSPOSITIONS", broker, nullptr), 33224));
    EXPECT_FALSE(Has(CreateTablePopupMenu("MEMBERSPOSITIONS", User("FIRMA"), nullptr), 33224));
    EXPECT_FALSE(Has(CreateTablePopupMenu("ORDERS", User("BROKR"), spectator), 33180)) << "no alerts right";

    // The broker above lacked 32884 and 32805 in the same table; a CLIEN with every right has
    // them, so they follow the rights and not the broker role.
    CommandContext all = User("CLIEN");
    all.rights.fill(1);
    MenuDef full = CreateTablePopupMenu("ORDERS", all, nullptr);
    EXPECT_TRUE(Has(full, 32884));
    EXPECT_TRUE(Has(full, 32805));
    // Holding every right does not enable this item: it is present but greyed.
    EXPECT_TRUE(FindCommand(full, 33274)->grayed);
    EXPECT_EQ(Ids(TablePopupMenu()).front(), 32789u);
}

TEST(TablePopup, TheTableSubMenuAlignsColumns)
{
    // The three commands size the columns; their items say so.
    const MenuDef popup = TablePopupMenu();
    // `table` refers into `popup`, which is why the menu is kept in a named object and not passed
    // as a temporary.
    const MenuDef& table = Popup(popup, "&Таблица");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].id, 32959u);
    EXPECT_EQ(table[0].text, W("Выровнять по &заголовку"));
    EXPECT_EQ(table[1].id, 32960u);
    EXPECT_EQ(table[1].text, W("Выровнять по &данным"));
    EXPECT_EQ(table[2].id, 32961u);
    EXPECT_EQ(table[2].text, W("Выровнять по данным &и заголовку"));
}

TEST(Accelerators, EveryKeyTheMenusShowIsAKeyOfTheFrame)
{
    const kestra::ui::AcceleratorTable keys = MainFrameAccelerators();
    // Each key as the Parts write it, with its command.
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"F1", 33245},
        {"F2", 32980},
        {"Ctrl+F2", 32983},
        {"F3", 32879},
        {"F4", 32791},
        {"F5", 32782},
        {"F7", 33034},
        {"F8", 33046},
        {"F9", 32885},
        {"Ctrl+F9", 32854},
        {"Ctrl + O", 33013},
        {"Ctrl+A", 32882},
        {"Ctrl+M", 32923},
        {"Ctrl+P", 32789},
        {"Ctrl+F", 33087},
        {"Ctrl+T", 33197},
        {"Ctrl+S", 33201},
        {"Ctrl+D", 33190},
        {"Ctrl+Alt+Shift+O", 33214},
    };
    std::vector<std::pair<std::string, unsigned>> table;
    for (const auto& k : keys)
        table.emplace_back(k.keys, k.id);
    // Vector equality pins the order and the exact spelling too, such as the spaces in "Ctrl + O".
    EXPECT_EQ(table, expected);
    // Every text is read as a key, no key twice.
    std::set<std::string> chords;
    for (const auto& k : keys) {
        const auto chord = kestra::ui::ParseKeyText(k.keys);
        ASSERT_TRUE(chord) << k.keys;
        // The parsed key is written out again before the comparison, so duplicates are judged by
        // the key itself and not by how the table spells it.
        EXPECT_TRUE(chords.insert(kestra::ui::KeyText(*chord)).second) << k.keys;
    }
    // A menu item that shows a key is that key's command; only the second
    // items of F2 and F8 in the new-order pop-up name keys of other commands.
    const auto keyOf = [&](unsigned id) {
        // The first match is enough because the expected table names each command once. The parse
        // can be dereferenced since the loop above has asserted it for every key.
        for (const auto& k : keys)
            if (k.id == id) return kestra::ui::KeyText(*kestra::ui::ParseKeyText(k.keys));
        // A command without a key yields an empty string, so a menu item showing a shortcut for
        // such a command fails the comparison in the walk.
        return std::string();
    };
    // Neither id is in the key table, so keyOf returns an empty string for both and the EXPECT_NE
    // below holds.
    const std::set<unsigned> others = {32982, 32792};
    // A std::function, since the lambda has to call itself by name. The ASSERT inside leaves only
    // the current level of the walk; the callers go on with their remaining items.
    std::function<void(const MenuDef&)> walk = [&](const MenuDef& menu) {
        for (const auto& item : menu) {
            walk(item.children);
            const std::string shown = kestra::ui::SplitMenuText(item.text).shortcut;
            // The children were walked already, so a pop-up itself can be passed over. Shortcut
            // text with a line break in it is not treated as a key.
            if (item.IsPopup() || shown.empty() || shown.find('\n') != std::string::npos) continue;
            const auto chord = kestra::ui::ParseKeyText(shown);
            ASSERT_TRUE(chord) << item.id;
            if (others.contains(item.id)) {
                EXPECT_NE(keyOf(item.id), kestra::ui::KeyText(*chord)) << item.id;
                continue;
            }
            EXPECT_EQ(keyOf(item.id), kestra::ui::KeyText(*chord)) << item.id;
        }
    };
    for (const MenuDef& menu :
         {DocumentMenu(), MainMenu(), TablePopupMenu(), ChartPopupMenu(), NewStopOrderPopup(), AdministrationMenu()})
        walk(menu);
}

TEST(ChartPopup, ByRights)
{
    MenuDef none = CreateChartPopupMenu(User("CLIEN"));
    for (unsigned id : {32805u, 32884u, 33040u, 33081u})
        EXPECT_FALSE(Has(none, id)) << id;
    // adjacent_find stops at the first of two neighbouring separators; reaching the end means no
    // doubled line was left behind.
    auto sep =
        std::adjacent_find(none.begin(), none.end(), [](auto& a, auto& b) { return a.separator && b.separator; });
    EXPECT_EQ(sep, none.end()) << "the separator after the export item went with it";
    CommandContext all = User("CLIEN");
    all.rights.fill(1);
    MenuDef full = CreateChartPopupMenu(all);
    for (unsigned id : {32805u, 32884u, 33040u, 33081u})
        EXPECT_TRUE(Has(full, id)) << id;
}

TEST(MenuEdits, TextHelpers)
{
    MenuDef m = {kestra::ui::MenuItem::Command(1, "A"), kestra::ui::MenuItem::Separator(),
                 kestra::ui::MenuItem::Command(2, "B"), kestra::ui::MenuItem::Command(3, "C")};
    // The index counts separators: A is 0, the separator 1, B 2.
    EXPECT_EQ(FindMenuItemByText(m, "B"), 2);
    EXPECT_EQ(FindMenuItemByText(m, "Z"), -1);
    // The last argument asks for a separator directly before the item to go as well. Before C
    // stands B, so only C is removed and four items become three.
    EXPECT_TRUE(RemoveMenuItemByText(m, "C", true)) << "the item before is no separator";
    EXPECT_EQ(m.size(), 3u);
    // With false the separator before B stays, although it is directly in front of it.
    EXPECT_TRUE(RemoveMenuItemByText(m, "B", false));
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(m.back().separator);
    m.push_back(kestra::ui::MenuItem::Command(4, "D"));
    // Now D follows the separator and true takes both, so three items become one.
    EXPECT_TRUE(RemoveMenuItemByText(m, "D", true));
    EXPECT_EQ(m.size(), 1u);
    EXPECT_FALSE(RemoveItemAfterCommand(m, 1)) << "nothing after the last item";
}

TEST(NewStopOrderPopup, GroupsAndGreyedItems)
{
    MenuDef p = NewStopOrderPopup();
    // Order and repeats count: 32982 stands first and again ninth, so an id does not single out
    // one item in this pop-up.
    EXPECT_EQ(Ids(p), (std::vector<unsigned>{32982, 33048, 33055, 32918, 32979, 33014, 33057, 32981, 32982, 32975,
                                             32983, 32976, 32977, 32978, 32791, 32792}));
    EXPECT_TRUE(FindCommand(p, 32791)->grayed);
    EXPECT_TRUE(FindCommand(p, 32792)->grayed);
}

TEST(ToolBars, FourBarsFromDescriptions)
{
    auto bars = MainFrameToolBars();
    EXPECT_EQ(bars[1].ids.front(), 32986u);
    EXPECT_EQ(bars[1].ids.size(), 22u);
    // The 0 is an entry of the list like the command ids, so its position is part of the check.
    EXPECT_EQ(bars[3].ids, (std::vector<unsigned>{33181, 33182, 33185, 0, 33178}));
    EXPECT_EQ(bars[2].ids.back(), 33091u);
}

TEST(OwnerDrawMenu, ItemDataAndMeasure)
{
    EXPECT_EQ(MenuItemHeight(13), 20);
    // Text heights 13 and 14 both give 20, and 15 is the first of the three to make the item
    // taller.
    EXPECT_EQ(MenuItemHeight(15), 21);
    EXPECT_EQ(MenuItemHeight(14), 20);
    EXPECT_EQ(MenuSeparatorHeight(13), 8);
    // A 300-pixel shortcut measures as 44 (300 & 0xFF).
    auto size = MeasureOwnerDrawItem(PackMenuItemData(120, 300, 20));
    // The sum is 206. Only the low byte of the shortcut width survives packing, so a width of 256
    // or more wraps round and is not clamped.
    EXPECT_EQ(size.width, 120 + 44 + 42);
    EXPECT_EQ(size.height, 20);
    // The label loses the ampersand and everything from the tab on; the shortcut is what follows
    // the tab, or empty when there is none.
    EXPECT_EQ(MenuLabelText("&Печать...\tCtrl+P"), "Печать...");
    EXPECT_EQ(MenuShortcutText("&Печать...\tCtrl+P"), "Ctrl+P");
    EXPECT_EQ(MenuShortcutText("X"), "");
}

TEST(MenuMnemonic, DoubleAmpersandIsSkipped)
{
    std::vector<std::string> items = {"Save && &Quit", "", "Tom && Jerry", "&Open\t&X", W("&Печать")};
    // The pair "&&" is passed over as a literal ampersand, so the single one before Q is found;
    // the lower-case q matches it.
    EXPECT_EQ(MatchMenuMnemonic('q', items), 0);
    EXPECT_EQ(MatchMenuMnemonic('J', items), -1) << "stands only after \"&&\"";
    // The empty string at index 1 matches nothing but still counts, which puts "&Open" at 3.
    EXPECT_EQ(MatchMenuMnemonic('o', items), 3);
    EXPECT_EQ(MatchMenuMnemonic('x', items), -1) << "the shortcut part is not scanned";
    // Taking element 0 as the whole letter works because W yields one byte for it; in UTF-8 the
    // letter takes two.
    EXPECT_EQ(MatchMenuMnemonic(W("п")[0], items), 4) << "Cyrillic letters are upper-cased too";
}

TEST(OwnerDrawMenu, ColoursThroughTheShadeFunction)
{
    // A shade that records its arguments in the colour.
    auto shade = [](kestra::ui::ColorRef c, int p, int q) {
        // Red carries the base colour, green and blue the two shade arguments. Adding 100 keeps
        // the small negative arguments used here from going below zero.
        return kestra::ui::Rgb(static_cast<int>(c & 0xFF), p + 100, q + 100);
    };
    MenuColors m = MakeMenuColors(1, 2, 3, shade);
    EXPECT_EQ(m.strip, kestra::ui::Rgb(1, 120, 100));
    EXPECT_EQ(m.background, kestra::ui::Rgb(1, 175, 100));
    // Reads back as base 2 shaded with 70 and -57, since 70 + 100 = 170 and -57 + 100 = 43. The
    // separator's 82 likewise stands for -18.
    EXPECT_EQ(m.selectedBrush, kestra::ui::Rgb(2, 170, 43));
    // The pen, like the text colour below, is the plain input and does not pass through the shade
    // function.
    EXPECT_EQ(m.selectedPen, 2u);
    EXPECT_EQ(m.separator, kestra::ui::Rgb(1, 82, 100));
    EXPECT_EQ(m.text, 3u);
}

}  // namespace
