// The "Сортировка" page over a real table: the sort list and what the table
// takes, the selection after a removal, the order-book rules and the row
// scope's clamps.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/TableSortPage.h"
#include "terminal/tables/CTableData.h"
#include "tests/terminal/tables/ExportTestTable.h"

namespace kestra::settings {
namespace {

// Stands in for the page's widgets. Setters record what the presenter pushed and getters return
// what a test put there. The field selected works both ways: SetEntries writes it and
// SelectedEntry reads it, so the selection left by one command is the input of the next.
struct FakeSortView : ITableSortView {
    std::vector<std::pair<std::string, int>> columns;
    int chosen = -1;
    std::vector<std::string> entries;
    int selected = -1;
    bool ascending = false;
    int mode = -1;
    std::string count;
    SortButtons buttons;

    void SetColumns(const std::vector<std::pair<std::string, int>>& c) override { columns = c; }
    int ChosenColumn() const override { return chosen; }
    void SetEntries(const std::vector<std::string>& e, int s) override
    {
        entries = e;
        selected = s;
    }
    int SelectedEntry() const override { return selected; }
    bool Ascending() const override { return ascending; }
    void SetAscending(bool on) override { ascending = on; }
    int RowMode() const override { return mode; }
    void SetRowMode(int m) override { mode = m; }
    std::string RowCountText() const override { return count; }
    void SetRowCountText(const std::string& t) override { count = t; }
    void EnableButtons(const SortButtons& b) override { buttons = b; }
};

// The members are built in declaration order, so table, kept and view exist before the presenter
// is made from them. The table holds two rows and is filled in the constructor body, before a test
// calls Load().
struct SortPage : ::testing::Test {
    explicit SortPage(const char* name = "TEST") : table(name)
    {
        CTRowSet& rows = *table.GetRowSet();
        std::lock_guard lock(table.GetRowsLock());
        tables::test::AddExportColumns(rows);
        tables::test::AddExportRow(rows, "A1", "one", "5", "1");
        tables::test::AddExportRow(rows, "B2", "two", "20", "2");
    }
    // Returns by value: the copy is made while the lock is still held, so the caller compares a
    // stable list.
    std::vector<SSortColInfo> TableSort()
    {
        std::lock_guard lock(table.GetRowsLock());
        return table.GetRowSet()->GetSortColumns();
    }
    void Add(int column)
    {
        // The presenter asks the view for the column, so chosen has to be set before either
        // handler runs.
        view.chosen = column;
        presenter.OnColumnChosen();
        presenter.OnAdd();
    }

    CTableData table;
    STableWindowSettings kept;
    FakeSortView view;
    TableSortPresenter presenter{table, kept, view};
};

TEST(SortScope, CountsAreHeldToTheirRange)
{
    const struct {
        const char* text;
        // Above the range the count drops to 10000, as with 20000. Below it, and for text that is
        // no number, it becomes 0.
        int n;
    } cases[] = {{"50", 50}, {"20000", 10000}, {"10000", 10000}, {"-5", 0}, {"abc", 0}, {"", 0}, {"0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampRowScope(c.text), c.n) << c.text;
}

TEST_F(SortPage, AddingHandsTheColumnsToTheTableInOrder)
{
    presenter.Load();
    Add(2);
    Add(0);
    // A column may stand in the list more than once: the second Add(2) becomes a third entry.
    Add(2);
    EXPECT_EQ(TableSort(), (std::vector<SSortColInfo>{{2, 1}, {0, 1}, {2, 1}}));
    EXPECT_EQ(view.entries, (std::vector<std::string>{W("Количество (+)"), W("Код (+)"), W("Количество (+)")}));
    EXPECT_EQ(view.selected, 2);
    // Descending, then moved to the top.
    view.ascending = false;
    // Acts on the selected entry, index 2, turning {2, 1} into {2, 0}. The two moves then carry it
    // from index 2 to 1 to 0, and the selection goes with it.
    presenter.OnDirection();
    presenter.OnUp();
    presenter.OnUp();
    EXPECT_EQ(TableSort(), (std::vector<SSortColInfo>{{2, 0}, {2, 1}, {0, 1}}));
    EXPECT_EQ(view.entries[0], W("Количество (-)"));
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(view.buttons.up);
    EXPECT_TRUE(view.buttons.down);
}

TEST_F(SortPage, RemovingSelectsTheNextOrTheLastEntry)
{
    presenter.Load();
    Add(0);
    Add(1);
    Add(2);
    // Removing index 2 of three leaves no entry there, so the selection falls back to 1. Removing
    // index 0 afterwards keeps 0, where the next entry has moved up. Removing the last one leaves
    // -1.
    view.selected = 2;
    presenter.OnRemove();
    EXPECT_EQ(view.selected, 1);
    view.selected = 0;
    presenter.OnRemove();
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(TableSort(), (std::vector<SSortColInfo>{{1, 1}}));
    presenter.OnRemove();
    EXPECT_EQ(view.selected, -1);
    EXPECT_TRUE(TableSort().empty());
    EXPECT_FALSE(view.buttons.remove);
}

TEST_F(SortPage, RowScopeReachesTheViewAndTheEditShowsTheClamp)
{
    presenter.Load();
    EXPECT_EQ(view.mode, 0);
    EXPECT_FALSE(view.buttons.count);
    view.mode = 1;
    view.count = "20000";
    presenter.OnRows();
    EXPECT_EQ(view.count, "10000");
    EXPECT_EQ(table.GetView().GetMode(), 1);
    EXPECT_EQ(table.GetView().GetLimit(), 10000);
    EXPECT_TRUE(view.buttons.count);
    view.mode = 2;
    view.count = "-5";
    presenter.OnRows();
    EXPECT_EQ(view.count, "0");
    EXPECT_EQ(table.GetView().GetLimit(), 0);
    view.count = "50";
    presenter.OnRows();
    EXPECT_EQ(kept.recordsScope, 2);
    // kept holds the count that was asked for, 50, although the table has fewer rows.
    EXPECT_EQ(kept.recordsScopeN, 50);
    // Fewer rows than N: all of them.
    EXPECT_EQ(table.GetView().GetCount(), 2);
}

// TEST_F default-constructs its fixture, so the table name is passed on through a constructor
// without arguments.
struct OrderBookSortPage : SortPage {
    OrderBookSortPage() : SortPage("BIDSTQBRKDRE") {}
};

TEST_F(OrderBookSortPage, OnlyTheOrderAndRemoveAllAct)
{
    // The sort is given to the table before Load(), because on this table the page's own OnAdd()
    // adds nothing.
    table.SetSortColumns({{0, 1}, {1, 1}});
    presenter.Load();
    view.chosen = 2;
    presenter.OnColumnChosen();
    EXPECT_FALSE(view.buttons.add);
    view.selected = 1;
    presenter.OnEntrySelected();
    EXPECT_FALSE(view.buttons.direction);
    EXPECT_FALSE(view.buttons.remove);
    EXPECT_TRUE(view.buttons.up);
    // Both handlers are called although their buttons are disabled: the presenter itself has to
    // refuse, and the two columns stay.
    presenter.OnAdd();
    presenter.OnRemove();
    EXPECT_EQ(presenter.Columns().size(), 2u);
    presenter.OnUp();
    EXPECT_EQ(TableSort(), (std::vector<SSortColInfo>{{1, 1}, {0, 1}}));
    presenter.OnRemoveAll();
    EXPECT_TRUE(TableSort().empty());
}

}  // namespace
}  // namespace kestra::settings
