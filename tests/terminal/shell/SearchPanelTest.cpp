/*
 * Checks the instrument search at three levels: the search function over reference row sets, the
 * plain functions that decide selection and menus, and the whole panel driven by keystrokes in a
 * real window. A fake host plays the data store and the main frame, answering lookups from
 * in-memory row sets and recording filter additions, charts, menus, result lists and message
 * boxes. The panel tests type text, let the event loop run, then compare the drop-down items and
 * the host's records. Instruments travel between panel and host as a row set name plus a key,
 * which lets a test replace the row sets halfway through. A test has to set the host's menu answer
 * before the key or call that opens the menu.
 */
#include "tests/terminal/shell/PanelTestSupport.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/InstrumentSearchPanel.h"
#include "terminal/shell/SecurityActionToolbar.h"
#include "tests/platform/ui/Keyboard.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <map>
#include <mutex>
#include <set>

namespace kestra::shell {
namespace {

using test::MakeInstruments;

// The data store and main frame as the search panel sees them.
class FakeSearchHost : public ISearchHost {
public:
    // Keyed by row set name. The transparent std::less<> lets the finder look up a string_view
    // without building a std::string.
    std::map<std::string, std::unique_ptr<CTRowSet>, std::less<>> sets;
    // Pairs of row set name and row key, so equal keys in different sets stay apart.
    std::set<std::pair<std::string, std::string>> filter;
    // One entry per ShowSearchResults call, which lets tests check both how often results were
    // shown and what they held.
    std::vector<std::vector<FoundInstrument>> resultDialogs;
    std::vector<ui::MenuDef> menus;
    // The command id that TrackPopupMenu hands back at once. It stays in force for later menus
    // until a test changes it.
    unsigned menuAnswer = 0;
    std::vector<std::pair<InstrumentRef, int>> charts;
    int focusCalls = 0;
    ui::testing::FakeMessageBoxService boxes;
    // Recursive, so a reader that calls ReadReferenceSets again on the same thread does not
    // deadlock.
    std::recursive_mutex lock;  // the data store lock

    // Holds the lock for the whole run of the reader. The finder gives nullptr for a set name that
    // is not loaded, so a reader must be ready for absent sets.
    void ReadReferenceSets(const std::function<void(const RowSetFinder&)>& reader) override
    {
        std::lock_guard g(lock);
        reader([this](std::string_view name) -> const CTRowSet* {
            auto it = sets.find(name);
            return it == sets.end() ? nullptr : it->second.get();
        });
    }
    // Resolves the reference afresh on each call, so a reference taken before a reload finds the
    // new row object, or nullptr if the set or the row is gone.
    const CTRow* Row(const InstrumentRef& ref)
    {
        auto it = sets.find(ref.rowSet);
        return it == sets.end() ? nullptr : it->second->FindRow(ref.key);
    }
    // Three answers: nullopt when the instrument no longer exists, otherwise whether it is in the
    // filter. Folding nullopt into false would make a vanished instrument look like one that can
    // still be added.
    std::optional<bool> IsInFilter(const InstrumentRef& ref) override
    {
        if (!Row(ref)) return std::nullopt;
        return filter.count({ref.rowSet, ref.key}) > 0;
    }
    // Fails only when the row is gone. Adding an instrument twice still returns true and leaves
    // one entry, because the filter is a set.
    bool AddSecurityToFilter(const InstrumentRef& ref) override
    {
        if (!Row(ref)) return false;
        filter.insert({ref.rowSet, ref.key});
        return true;
    }
    // Records the mode as passed; the tests below expect 1 for the quotes command and 0 for the
    // chart command.
    bool OpenChartForTableRow(const InstrumentRef& ref, int mode) override
    {
        if (!Row(ref)) return false;
        charts.emplace_back(ref, mode);
        return true;
    }
    void ShowSearchResults(const std::vector<FoundInstrument>& found) override { resultDialogs.push_back(found); }
    unsigned TrackPopupMenu(const ui::MenuDef& menu) override
    {
        menus.push_back(menu);
        return menuAnswer;
    }
    void FocusMainWindow() override { ++focusCalls; }
    ui::MessageBoxService& Boxes() override { return boxes; }
};

// Flattens a menu to its command ids with 0 for a separator, so a single vector comparison checks
// items, order and separators.
std::vector<unsigned> Ids(const ui::MenuDef& menu)
{
    std::vector<unsigned> ids;
    for (const ui::MenuItem& m : menu)
        ids.push_back(m.separator ? 0 : m.id);
    return ids;
}

std::vector<std::string> KeyTexts(const std::vector<FoundInstrument>& found)
{
    std::vector<std::string> out;
    for (const FoundInstrument& f : found)
        out.push_back(f.keyText);
    return out;
}

// The rows are picked so that "GAZ" occurs in the name of GZX but only in the code of GAZP, and
// "rts" only in a board. Assigning over an existing entry destroys the old set, so a second call
// leaves any kept row pointer dangling.
void FillReferenceTables(FakeSearchHost& host)
{
    host.sets["securities"] = MakeInstruments("securities", {{"SBER", "Сбербанк", "TQBR"},
                                                             {"SBERP", "Сбербанк-п", "TQBR"},
                                                             {"GAZP", "Газпром", "TQBR"},
                                                             {"GZX", "GAZ Group", "TQBR"}});
    host.sets["fo_secinfo"] = MakeInstruments("fo_secinfo", {{"SRH5", "Сбербанк фьючерс", "FUT"}});
    host.sets["rts_securities"] = MakeInstruments("rts_securities", {{"AAA", "Альфа", "RTS"}});
}

TEST(SearchPanel, SearchesTheReferenceSetsInOrderWithoutRegardToCase)
{
    FakeSearchHost host;
    FillReferenceTables(host);
    RowSetFinder find = [&](std::string_view n) -> const CTRowSet* {
        auto it = host.sets.find(n);
        return it == host.sets.end() ? nullptr : it->second.get();
    };
    struct Case {
        const char* text;
        std::vector<std::string> keyTexts;
    } cases[] = {
        // Cyrillic upper-casing; the derivatives set's name column; set order, then each set's sort order.
        {"сбер", {W("SBER\tСбербанк\tTQBR"), W("SBERP\tСбербанк-п\tTQBR"), W("SRH5\tСбербанк фьючерс\tFUT")}},
        {"gaz", {W("GAZP\tГазпром\tTQBR"), W("GZX\tGAZ Group\tTQBR")}},
        {"rts", {W("AAA\tАльфа\tRTS")}},  // by board alone
        {"zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyTexts(SearchInstruments(find, W(c.text))), c.keyTexts) << c.text;
    // Results name their row set and key.
    auto found = SearchInstruments(find, "SRH");
    // Fatal on purpose: the next line indexes found[0], which must not run on an empty result.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ref, (InstrumentRef{"fo_secinfo", "SRH5"}));
}

TEST(SearchPanel, TheKeyTextStartsWithTheCodeWhenTheBoardLeadsTheKey)
{
    // A stock instrument is keyed by board, then code: the first part of the
    // result, the column "Код инструмента", is the code.
    CTRowSet set;
    set.SetName("securities");
    set.GetHeader().AddColumn("etc_secboard", 4, 0, 0);
    set.GetHeader().AddColumn("etc_seccode", 12, 0, 1);
    set.GetHeader().AddColumn("etc_shortname", 30, 0, -1);
    set.GetHeader().AddColumn("etc_boardname", 12, 0, -1);
    auto row = std::make_unique<CTRow>(&set);
    row->SetText(0, "TQBR");
    row->SetText(1, "KDRE");
    row->SetText(2, W("Кедр-Энерго"));
    row->SetText(3, W("Акции"));
    // The key joins the two key columns padded to their widths: "TQBR" fills 4 characters and
    // "KDRE" is padded with 8 spaces to 12, giving 16.
    set.AddRow("TQBRKDRE        ", std::move(row));
    RowSetFinder find = [&](std::string_view n) -> const CTRowSet* { return n == "securities" ? &set : nullptr; };
    EXPECT_EQ(KeyTexts(SearchInstruments(find, W("кедр"))), std::vector<std::string>{W("KDRE\tКедр-Энерго\tАкции")});
}

TEST(SearchPanel, SelectionAndMenuRules)
{
    // Index 0 counts as a choice only when it is the sole item: with 2 or 3 items it becomes -1,
    // with 1 item it stays 0 even if there are no results, and with no items it is -1. An index
    // above 0, as in the last case, is kept.
    struct Sel {
        int selected;
        std::size_t results, items;
        int effective;
    } sels[] = {{0, 2, 2, -1}, {0, 2, 3, -1}, {0, 2, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}, {1, 3, 2, 1}};
    for (const Sel& s : sels)
        EXPECT_EQ(EffectiveSelection(s.selected, s.results, s.items), s.effective)
            << s.selected << " " << s.results << " " << s.items;

    EXPECT_EQ(Ids(SearchPopupMenu(false)), (std::vector<unsigned>{33106, 0, 33095, 33096}));
    EXPECT_EQ(Ids(SearchPopupMenu(true)), (std::vector<unsigned>{33095, 33096}));
    EXPECT_EQ(SearchMenuTemplate().size(), 11u);

    // The results list: "*" marks an instrument already in the filter.
    ui::MenuDef plain = QuickActionMenu("SBER", false);
    // Without "*" command 33106 is grayed; with it 33106 is available and the seven ids in the
    // loop are grayed. The second argument matters separately: true grays 33112 even for an
    // unmarked code.
    EXPECT_TRUE(ui::FindCommand(plain, 33106)->grayed);
    EXPECT_FALSE(ui::FindCommand(plain, 33112)->grayed);
    EXPECT_TRUE(ui::FindCommand(QuickActionMenu("SRH5", true), 33112)->grayed);
    ui::MenuDef marked = QuickActionMenu("*SBER", false);
    EXPECT_FALSE(ui::FindCommand(marked, 33106)->grayed);
    for (unsigned id : {33095u, 33096u, 33097u, 33101u, 33104u, 33102u, 33112u})
        EXPECT_TRUE(ui::FindCommand(marked, id)->grayed) << id;
    // The double click has to follow the same marker as the menu: 33095 is grayed for a marked
    // row, so there it must run 33106 instead.
    EXPECT_EQ(QuickActionDoubleClickCommand("*SBER"), 33106u);
    EXPECT_EQ(QuickActionDoubleClickCommand("SBER"), 33095u);
}

// The panel on a tool bar of a shown window, typed into key by key.
class SearchPanelWidget : public ::testing::Test {
protected:
    // The search box must exist before the panel is built on the toolbar. If the box fails to get
    // the focus, the fatal assertion keeps the test body from running, since its keystrokes would
    // go elsewhere.
    void SetUp() override
    {
        FillReferenceTables(host);
        bar = window.addToolBar("search");
        toolbar.CreateSearchBox(*bar);
        panel = std::make_unique<InstrumentSearchPanel>(toolbar, host);
        // Keys go where a keyboard sends them: to the active window, which
        // hands them to the open list or to the box that has the focus.
        ASSERT_EQ(ui::test::KeyboardFocus(*toolbar.Box()), toolbar.Box());
    }
    QLineEdit* Edit() { return toolbar.Box()->lineEdit(); }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        for (int i = 0; i < toolbar.ItemCount(); ++i)
            items.push_back(toolbar.ItemText(i));
        return items;
    }
    // The size is passed because a string_view need not end in a null; it counts bytes, so one
    // Cyrillic letter counts as 2. Settling afterwards lets work queued by the keystrokes finish
    // before the test looks at the list.
    void TypeAndSettle(std::string_view utf8)
    {
        ui::test::TypeText(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
        test::Settle();
    }

    // Members are destroyed in reverse order, so the panel goes before the toolbar and the host it
    // was built with. Keep the panel last.
    FakeSearchHost host;
    QMainWindow window;
    // Owned by the window, which creates it in addToolBar.
    QToolBar* bar = nullptr;
    SecurityActionToolbar toolbar;
    std::unique_ptr<InstrumentSearchPanel> panel;
};

// The limit counts characters, not UTF-8 bytes: "Сб" takes 4 bytes yet must not search.
TEST_F(SearchPanelWidget, TypingFewerThanThreeCharactersClearsTheList)
{
    TypeAndSettle("С");
    EXPECT_TRUE(Items().empty());
    TypeAndSettle("б");
    EXPECT_TRUE(Items().empty());
    EXPECT_FALSE(toolbar.IsListOpen());
    TypeAndSettle("е");  // the third character searches
    EXPECT_EQ(Items(),
              (std::vector<std::string>{W("Сбербанк (TQBR)"), W("Сбербанк-п (TQBR)"), W("Сбербанк фьючерс (FUT)")}));
    EXPECT_TRUE(toolbar.IsListOpen());
    // Opening the list must select nothing, or the selected item could replace what the user is
    // still typing.
    EXPECT_EQ(toolbar.SelectedIndex(), -1);
    EXPECT_EQ(toolbar.GetSearchText(), W("Сбе"));

    ui::test::PressKey(Qt::Key_Backspace);
    test::Settle();
    EXPECT_TRUE(Items().empty());
    EXPECT_FALSE(toolbar.IsListOpen());
    EXPECT_EQ(toolbar.GetSearchText(), W("Сб"));
    // The caret stays behind the last letter; if clearing the list moved it, the next key would
    // land in the wrong place.
    EXPECT_EQ(Edit()->cursorPosition(), 2);
}

// The drop-down matches names only, while Enter searches code, name and board. Even a single hit
// goes to the results list, not to the pop-up menu.
TEST_F(SearchPanelWidget, CodeOnlyMatchIsNotListedButEnterOpensTheResults)
{
    TypeAndSettle("SBERP");
    EXPECT_TRUE(Items().empty());
    ui::test::PressKey(Qt::Key_Return);
    test::Settle();
    ASSERT_EQ(host.resultDialogs.size(), 1u);
    EXPECT_EQ(KeyTexts(host.resultDialogs[0]), (std::vector<std::string>{W("SBERP\tСбербанк-п\tTQBR")}));
    EXPECT_TRUE(host.boxes.calls.empty());
    EXPECT_TRUE(host.menus.empty());
}

TEST_F(SearchPanelWidget, EnterWithoutItemsOrResultsSaysNotFound)
{
    TypeAndSettle("QQQ");
    ui::test::PressKey(Qt::Key_Return);
    test::Settle();
    ASSERT_EQ(host.boxes.calls.size(), 1u);
    EXPECT_EQ(host.boxes.calls[0].text, W("Инструмент не найден!"));
    EXPECT_EQ(host.boxes.calls[0].caption, W("Поиск"));
    EXPECT_EQ(host.boxes.calls[0].icon, ui::MbIcon::Information);
    EXPECT_TRUE(host.resultDialogs.empty());
}

TEST_F(SearchPanelWidget, EnterWhileTheListShowsFindsTheTypedText)
{
    TypeAndSettle("Сбербанк");
    ASSERT_TRUE(toolbar.IsListOpen());
    // No item is selected and three are listed, so Enter searches for the typed text rather than
    // taking the first item.
    ui::test::PressKey(Qt::Key_Return);  // reaches the open list first
    test::Settle();
    ASSERT_EQ(host.resultDialogs.size(), 1u);
    EXPECT_EQ(KeyTexts(host.resultDialogs[0]),
              (std::vector<std::string>{W("SBER\tСбербанк\tTQBR"), W("SBERP\tСбербанк-п\tTQBR"),
                                        W("SRH5\tСбербанк фьючерс\tFUT")}));
    EXPECT_EQ(toolbar.GetSearchText(), W("Сбербанк"));
}

TEST_F(SearchPanelWidget, ChosenInstrumentOffersItsPopupByFilterState)
{
    TypeAndSettle("GAZ");  // GZX by name (listed), GAZP by code only
    ASSERT_EQ(Items(), (std::vector<std::string>{"GAZ Group (TQBR)"}));
    toolbar.Box()->setCurrentIndex(0);
    // Setting the index from code is not a user's choice, so the handler for an accepted choice is
    // called by hand.
    panel->OnSelEndOk();

    host.menuAnswer = ID_SEARCH_ADD_TO_FILTER;
    ui::test::PressKey(Qt::Key_Return);
    test::Settle();
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(Ids(host.menus[0]), (std::vector<unsigned>{33106, 0, 33095, 33096}));
    EXPECT_EQ(host.filter.count({"securities", "GZX"}), 1u);
    EXPECT_EQ(host.focusCalls, 1);

    // Now in the filter: only quotes and chart, which open without adding again.
    host.menuAnswer = ID_SEARCH_SHOW_QUOTES;
    // The same item is still chosen. The menu differs this time because the filter state is asked
    // for again on each Enter.
    ui::test::PressKey(Qt::Key_Return);
    test::Settle();
    ASSERT_EQ(host.menus.size(), 2u);
    EXPECT_EQ(Ids(host.menus[1]), (std::vector<unsigned>{33095, 33096}));
    ASSERT_EQ(host.charts.size(), 1u);
    EXPECT_EQ(host.charts[0].first, (InstrumentRef{"securities", "GZX"}));
    EXPECT_EQ(host.charts[0].second, 1);
}

TEST_F(SearchPanelWidget, ChartOfAnInstrumentNotInTheFilterAddsItFirst)
{
    TypeAndSettle("GAZ");
    toolbar.Box()->setCurrentIndex(0);
    host.menuAnswer = ID_SEARCH_BUILD_CHART;
    // Called directly, with no accepted choice first: the only listed item, at index 0, is enough
    // to count as selected.
    panel->OnFind();
    EXPECT_EQ(host.filter.count({"securities", "GZX"}), 1u);
    ASSERT_EQ(host.charts.size(), 1u);
    EXPECT_EQ(host.charts[0].second, 0);
}

TEST_F(SearchPanelWidget, SurvivesAReferenceReloadWithItsListOpen)
{
    TypeAndSettle("GAZ");
    ASSERT_TRUE(toolbar.IsListOpen());
    // A reconnect reloads the reference tables: every row object is new.
    FillReferenceTables(host);
    // The list was filled before the reload, so this works only if its items hold row set name and
    // key rather than row pointers.
    toolbar.Box()->setCurrentIndex(0);
    host.menuAnswer = ID_SEARCH_ADD_TO_FILTER;
    panel->OnFind();
    EXPECT_EQ(host.filter.count({"securities", "GZX"}), 1u);

    // A reload without that instrument: the stale choice is reported, not used.
    host.sets["securities"] = MakeInstruments("securities", {{"SBER", "Сбербанк", "TQBR"}});
    host.filter.clear();
    // Sends the command without a menu, as if a menu opened before the reload were answered after
    // it. The row must be looked up again at this point.
    panel->OnMenuCommand(ID_SEARCH_SHOW_QUOTES);
    EXPECT_TRUE(host.charts.empty());
    ASSERT_EQ(host.boxes.calls.size(), 1u);
    EXPECT_EQ(host.boxes.calls[0].text, W("Инструмент не найден!"));
    panel->OnFind();  // the chosen item is gone too: reported again, no pop-up
    // Still 1, from the OnFind before the second reload; the box count rises to 2, one for the
    // command and one for this search.
    EXPECT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.boxes.calls.size(), 2u);
}

TEST_F(SearchPanelWidget, TypedTextSurvivesTheListClosingAndReopening)
{
    TypeAndSettle("Сбер");
    ASSERT_EQ(toolbar.ItemCount(), 3);
    panel->OnSelEndCancel();  // closed without a choice
    // The typed text is put in front as an extra item, 3 + 1 = 4. It carries no instrument
    // reference, so it cannot be taken for a found instrument.
    EXPECT_EQ(toolbar.ItemCount(), 4);
    EXPECT_EQ(toolbar.ItemText(0), W("Сбер"));
    EXPECT_FALSE(toolbar.ItemRef(0).has_value());
    panel->OnDropDown();  // opened again: the kept text goes, the edit keeps it
    EXPECT_EQ(toolbar.ItemCount(), 3);
    EXPECT_EQ(toolbar.GetSearchText(), W("Сбер"));
}

TEST_F(SearchPanelWidget, ClearSearchEmptiesTextAndItems)
{
    TypeAndSettle("Сбер");
    panel->ClearSearch();
    EXPECT_EQ(toolbar.GetSearchText(), "");
    EXPECT_EQ(toolbar.ItemCount(), 0);
}

}  // namespace
}  // namespace kestra::shell
