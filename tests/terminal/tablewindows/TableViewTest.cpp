// The table view kept in step with its table: hidden rows, the title's two
// forms, and the header double click's sort cycle, on a table the test fills.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>

#include "platform/Cp1251.h"
#include "platform/ui/testing/FakeGridSource.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableDialogs.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::tablewindows {
namespace {

using namespace kestra::tables;

std::string Key(int i)
{
    std::string key("C");
    key += std::to_string(i);
    return key;
}

struct ViewOnTable : ::testing::Test {
    void SetUp() override
    {
        table = std::make_shared<CTableData>("SECURITIES");
        table->SetCaption(W("Инструменты"));
        {
            std::lock_guard lock(table->GetRowsLock());
            CTHeader& h = table->GetRowSet()->GetHeader();
            h.AddColumn("CODE", W("Код"), 8, kKindText, true, 0)->SetPosition(0);
            h.AddColumn("LAST", W("Цена"), 8, kKindInteger, true, -1)->SetPosition(1);
            for (int i = 0; i < 6; ++i) {
                auto row = std::make_unique<CTRow>(table->GetRowSet());
                row->SetText(0, Key(i));
                row->SetText(1, std::to_string(100 - i));
                table->GetRowSet()->AddRow(Key(i), std::move(row));
            }
        }
        doc.SetTable(table);
        view = new CBrokerView;
        doc.AddView(view);
        view->resize(400, 300);
        view->OnInitialUpdate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return view->GetGrid() != nullptr; }, 5000));
    }
    void TearDown() override
    {
        view->DetachTable();
        delete view;
    }
    void Notify(std::uintptr_t reason)
    {
        table->NotifyViews(reason, 0);
        QTest::qWait(20);
    }
    void SetMarks(std::initializer_list<int> hidden)
    {
        std::lock_guard lock(table->GetRowsLock());
        CTRowSet& rows = *table->GetRowSet();
        for (int i = 0; i < rows.GetCount(); ++i)
            rows.GetRow(i)->SetMark(1);
        for (int i : hidden)
            rows.GetRow(i)->SetMark(0);
    }

    std::shared_ptr<CTableData> table;
    CBrokerDoc doc;
    CBrokerView* view = nullptr;
};

TEST_F(ViewOnTable, FilteredRowsAreHiddenAndTheTitleCountsThem)
{
    EXPECT_EQ(doc.GetTitle(), W("Инструменты [6]"));
    SetMarks({1, 4});
    Notify(CTableProcess::kFilteredViewChanged);
    ui::GridView* grid = view->GetGrid();
    std::vector<bool> hidden;
    for (int r = 0; r < 6; ++r)
        hidden.push_back(grid->isRowHidden(r));
    EXPECT_EQ(hidden, (std::vector<bool>{false, true, false, false, true, false}));
    EXPECT_EQ(doc.GetTitle(), W("Инструменты [4 из 6]"));

    SetMarks({});
    Notify(CTableProcess::kFilteredViewChanged);
    EXPECT_FALSE(grid->isRowHidden(1));
    EXPECT_EQ(doc.GetTitle(), W("Инструменты [6]"));

    doc.showRowCount = false;
    doc.titlePending = true;
    Notify(CTableProcess::kPeriodic);
    EXPECT_EQ(doc.GetTitle(), W("Инструменты"));
}

// The history tables' "DefaultRef": the table either takes it or gives its own
// request to it, and in both cases is loaded again whole.
TEST_F(ViewOnTable, AHistoryTableIsLoadedAgainWholeWhetherItTakesOrGivesItsRequest)
{
    const struct {
        HistoryRefAction action;
        std::string defaultRef;
        std::string request;
    } cases[] = {
        {HistoryRefAction::TakeTableParameter, "5", "5"},
        {HistoryRefAction::ReopenWithDefaultRef, "7", "7"},
    };
    for (const auto& c : cases) {
        table->SetParameterText("5");
        table->SetParameterRefreshWanted(false);
        STableWindowSettings settings = doc.CollectTableSettings();
        settings.historyAction = c.action;
        settings.defaultRef = c.defaultRef;
        doc.ApplyTableSettings(settings);
        EXPECT_TRUE(table->IsParameterRefreshWanted()) << static_cast<int>(c.action);
        EXPECT_EQ(table->GetParameterText(), c.request);
    }
}

TEST_F(ViewOnTable, HiddenFocusRowLosesTheFocus)
{
    ui::GridView* grid = view->GetGrid();
    grid->setCurrentIndex(grid->model()->index(2, 0));
    SetMarks({2});
    Notify(CTableProcess::kFilteredViewChanged);
    EXPECT_FALSE(grid->currentIndex().isValid());
}

// The trader selected three rows with the mouse, the focus on the last; a
// filter hides that one. It takes its own focus and selection with it; the
// other two stay selected.
TEST_F(ViewOnTable, AHiddenFocusRowTakesOnlyItsOwnSelectionAlong)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ui::GridView* grid = view->GetGrid();
    const auto click = [&](int line, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                          grid->visualRect(grid->model()->index(line, 1)).center());
    };
    click(1, {});
    click(3, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    ASSERT_EQ(grid->SelectedKeys(), (std::vector<std::string>{Key(1), Key(3), Key(4)}));
    ASSERT_EQ(grid->CurrentKey(), Key(4));

    SetMarks({4});
    table->NotifyViews(CTableProcess::kFilteredViewChanged, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isRowHidden(4); }, 5000));
    EXPECT_FALSE(grid->currentIndex().isValid()) << "no row is focused";
    EXPECT_EQ(grid->CurrentKey(), "");
    EXPECT_EQ(grid->SelectedKeys(), (std::vector<std::string>{Key(1), Key(3)}));
    std::set<int> selectedLines;
    for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
        selectedLines.insert(index.row());
    EXPECT_EQ(selectedLines, (std::set<int>{1, 3})) << "the hidden row's selection went with it";
}

// ---- a selected column of a long table that a filter thins

constexpr int kLongRows = 2000;

// A table of 2000 rows sorted on their prices, in a window, its price column
// selected as a click on its heading selects it.
struct ViewOnALongTable : ::testing::Test {
    void SetUp() override
    {
        table = std::make_shared<CTableData>("SECURITIES");
        table->SetCaption(W("Инструменты"));
        {
            std::lock_guard lock(table->GetRowsLock());
            CTRowSet& rows = *table->GetRowSet();
            rows.GetHeader().AddColumn("CODE", W("Код"), 8, kKindText, true, 0)->SetPosition(0);
            rows.GetHeader().AddColumn("LAST", W("Цена"), 8, kKindInteger, true, -1)->SetPosition(1);
            for (int i = 0; i < kLongRows; ++i)
                rows.AddRow(Key(i), Row(Key(i), 10000 + i));
        }
        doc.SetTable(table);
        view = new CBrokerView;
        doc.AddView(view);
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        view->OnInitialUpdate();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return view->GetGrid() && view->GetGrid()->model()->rowCount() == kLongRows; }, 5000));
        // Sorted on the price, as a double click on its heading sorts it.
        {
            std::lock_guard lock(table->GetRowsLock());
            table->GetRowSet()->RebuildSortIndex({{1, 1}});
        }
        Merge({});
        if (HasFatalFailure()) return;
        ASSERT_EQ(view->GetGrid()->GetGridModel()->Cell(7, 0).text, Key(7));
        view->GetGrid()->selectColumn(1);
        ASSERT_EQ(view->GetGrid()->SelectedKeys().size(), static_cast<std::size_t>(kLongRows + merged));
    }
    void TearDown() override
    {
        view->DetachTable();
        delete view;
    }
    std::unique_ptr<CTRow> Row(const std::string& code, int price)
    {
        auto row = std::make_unique<CTRow>(table->GetRowSet());
        row->SetText(0, code);
        row->SetText(1, std::to_string(price));
        return row;
    }
    // A merge: the rows given take their prices (moving in the sort order)
    // and their marks (0: the filter hides them, 1: it shows them), and a new
    // row comes in at the end, by which the window's taking the notice is seen.
    void Merge(const std::vector<std::tuple<int, int, int>>& changes)
    {
        {
            std::lock_guard lock(table->GetRowsLock());
            CTRowSet& rows = *table->GetRowSet();
            for (const auto& [row, price, mark] : changes) {
                const int index = rows.FindRowIndex(Key(row));
                rows.GetRow(index)->SetText(1, std::to_string(price));
                rows.GetRow(index)->SetMark(mark);
                rows.UpdateRowKeys(index);
            }
            ++merged;
            rows.AddRow("N" + std::to_string(merged), Row("N" + std::to_string(merged), 90000 + merged));
        }
        table->NotifyViews(CTableProcess::kRowsChanged, 0);
        int shown = 0;
        {
            std::lock_guard lock(table->GetRowsLock());
            table->GetRowSet()->ForEachRow([&](const CTRow& row) { shown += row.GetMark() != 0 ? 1 : 0; });
        }
        // The window has taken the notice: its title counts the rows shown
        // and the new one.
        const int total = kLongRows + merged;
        const std::string title = W("Инструменты [") +
                                  (shown == total ? std::string() : std::to_string(shown) + W(" из ")) +
                                  std::to_string(total) + "]";
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.GetTitle() == title; }, 5000)) << doc.GetTitle();
    }
    bool Selected(int row) const
    {
        const std::vector<std::string> keys = view->GetGrid()->SelectedKeys();
        return std::find(keys.begin(), keys.end(), Key(row)) != keys.end();
    }

    std::shared_ptr<CTableData> table;
    CBrokerDoc doc;
    CBrokerView* view = nullptr;
    int merged = 0;
};

// A filter hides a row of the selected column, and notices keep coming with
// changes that move rows: each notice looks rows up by key for the lines in
// view at most, not for every row the selection holds.
TEST_F(ViewOnALongTable, ANoticeOfAFilteredTableLooksUpNoMoreRowsThanTheLinesInView)
{
    Merge({{7, 10007, 0}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(view->GetGrid()->isRowHidden(7));
    const std::uint64_t inView =
        static_cast<std::uint64_t>(view->GetGrid()->viewport()->height() / view->GetGrid()->rowHeight(0) + 2);
    for (int notice = 0; notice < 5; ++notice) {
        const std::uint64_t before = view->GetGrid()->GetGridModel()->KeyLookups();
        Merge({{100 + notice, 30000 + notice, 1}, {7, 20000 - notice, 0}});
        if (HasFatalFailure()) return;
        EXPECT_LE(view->GetGrid()->GetGridModel()->KeyLookups() - before, inView) << "notice " << notice;
    }
    EXPECT_EQ(view->GetGrid()->SelectedKeys().size(), static_cast<std::size_t>(kLongRows + 1 - 1));
}

// Rows the filter hides leave the selection, wherever the change that hid
// one moved it (onto a line a hidden row stood on before, too): once the
// filter shows every row again, they are not selected and every other row
// still is. A column selected while the filter hides a row does not take it.
TEST_F(ViewOnALongTable, ARowAFilterHidesLeavesTheSelectionWhereverItMoves)
{
    std::vector<std::tuple<int, int, int>> lowest;
    for (int i = 0; i < 10; ++i)
        lowest.emplace_back(i, 10000 + i, 0);
    Merge(lowest);
    if (HasFatalFailure()) return;
    // Row 500 falls below every price, among the hidden rows, and is hidden with them.
    Merge({{500, 9000, 0}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(view->GetGrid()->isRowHidden(0)) << "row 500 on the first line, hidden";
    EXPECT_FALSE(Selected(500));
    std::vector<std::tuple<int, int, int>> showAll{{500, 9000, 1}};
    for (int i = 0; i < 10; ++i)
        showAll.emplace_back(i, 10000 + i, 1);
    Merge(showAll);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Selected(500)) << "the row the filter hid as it moved";
    EXPECT_FALSE(Selected(0));
    EXPECT_FALSE(Selected(9));
    EXPECT_TRUE(Selected(10));
    EXPECT_TRUE(Selected(600));
    EXPECT_EQ(view->GetGrid()->SelectedKeys().size(), static_cast<std::size_t>(kLongRows + 1 - 11));

    // The column selected again while row 3 is hidden.
    Merge({{3, 10003, 0}});
    if (HasFatalFailure()) return;
    view->GetGrid()->selectColumn(1);
    Merge({{3, 10003, 1}});
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Selected(3)) << "the row hidden when the column was selected";
    EXPECT_TRUE(Selected(500));
    EXPECT_EQ(view->GetGrid()->SelectedKeys().size(), static_cast<std::size_t>(kLongRows + merged - 2));
}

// ---- the grid search

// A table whose rows a merge moves the moment the grid lets the rows lock
// go after reading the text searched for: a row comes in above it, so the
// line it was found on holds another row by the time the search acts.
class RacingSource : public ui::testing::FakeGridSource {
public:
    using FakeGridSource::FakeGridSource;
    bool CellText(int row, int column, std::string& text) const override
    {
        const bool shown = FakeGridSource::CellText(row, column, text);
        if (shown && text == sought) read = true;
        return shown;
    }
    void UnlockRows() override
    {
        FakeGridSource::UnlockRows();
        if (!read || merged) return;
        merged = true;
        Mutate([](std::vector<std::vector<std::string>>& rows) { rows.insert(rows.begin(), {"X", "x"}); });
    }
    std::string sought;
    mutable bool read = false;
    bool merged = false;
};

TEST(GridSearch, TheFocusGoesToTheRowWhoseTextWasFound)
{
    RacingSource source({{"CODE", "CODE", 0, false, 0}, {"NAME", "NAME", 0, false, 0}},
                        {{"A", "Alpha"}, {"B", "Bravo"}, {"C", "Charlie"}, {"D", "Delta"}});
    source.keyColumn = 0;
    source.sought = "Charlie";
    ui::GridModel model(source);
    ui::GridView grid;
    grid.SetGridModel(&model);
    DlgGridSearch search(grid, "T");
    search.Control<QLineEdit>(DlgGridSearch::kTextId)->setText("charl");
    ASSERT_TRUE(search.FindNext());
    ASSERT_TRUE(source.merged);
    EXPECT_EQ(grid.CurrentKey(), "C");
    model.Refresh();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_EQ(grid.CurrentKey(), "C");
}

TEST_F(ViewOnTable, FirstNoticeSizesTheColumnsOnceByHeaderAndData)
{
    EXPECT_EQ(doc.autoSizeMode, 0) << "mode 4 sizes once, then becomes 0";
    EXPECT_GE(view->GetGrid()->columnWidth(0), 15);
}

TEST_F(ViewOnTable, HeaderDoubleClicksSortAscendingDescendingThenNot)
{
    doc.LoadSettings(false);  // sorting waits for the settings
    std::vector<std::vector<SSortColInfo>> seen;
    for (int i = 0; i < 3; ++i) {
        doc.OnGridClick(0, 1);
        std::lock_guard lock(table->GetRowsLock());
        seen.push_back(table->GetRowSet()->GetSortColumns());
    }
    EXPECT_EQ(seen, (std::vector<std::vector<SSortColInfo>>{{{1, 1}}, {{1, 0}}, {}}));
}

// Runs `act` when the first queued call reaches the object it watches.
class OnFirstQueuedCall : public QObject {
public:
    OnFirstQueuedCall(QObject& watched, std::function<void()> act) : act_(std::move(act))
    {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && act_) std::exchange(act_, {})();
        return false;
    }

private:
    std::function<void()> act_;
};

// The table merges its first rows after the grid has taken the notice of
// its being empty and before the window refreshes for that notice: the
// window sizes its columns by the rows its grid shows, so by the values once
// they reach the grid with the next notice, not by the captions alone.
TEST(ViewOnEmptyTable, SizesItsColumnsByTheRowsItsGridTookNotByRowsStillOnTheirWay)
{
    auto table = std::make_shared<CTableData>("SECURITIES");
    table->SetCaption(W("Инструменты"));
    {
        std::lock_guard lock(table->GetRowsLock());
        CTHeader& h = table->GetRowSet()->GetHeader();
        h.AddColumn("CODE", W("Код"), 8, kKindText, true, 0)->SetPosition(0);
        h.AddColumn("NAME", W("Имя"), 8, kKindText, true, -1)->SetPosition(1);
    }
    CBrokerDoc doc;
    doc.SetTable(table);
    auto* view = new CBrokerView;
    doc.AddView(view);
    view->resize(600, 300);
    view->show();
    view->OnInitialUpdate();
    // What the merge does on its thread, at the moment the window's refresh is due.
    OnFirstQueuedCall merge(*view, [&] {
        {
            std::lock_guard lock(table->GetRowsLock());
            for (int i = 0; i < 6; ++i) {
                auto row = std::make_unique<CTRow>(table->GetRowSet());
                row->SetText(0, Key(i));
                row->SetText(1, W("Длинное наименование инструмента ") + Key(i));
                table->GetRowSet()->AddRow(Key(i), std::move(row));
            }
        }
        table->NotifyViews(CTableProcess::kRowsChanged, 0);
    });
    table->NotifyViews(CTableProcess::kRowsChanged, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->GetGrid() && view->GetGrid()->model() && view->GetGrid()->model()->rowCount() == 6; },
        5000));
    Drain();
    const std::vector<std::string> cut = CutCells(*view->GetGrid(), 1);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    view->DetachTable();
    delete view;
}

// A server that names two columns alike: the window's layout puts each of
// them at its own place, so every column is shown under its own heading,
// none blank and none lost, whichever column of the name a layout entry
// came from.
TEST(ViewOnTable2, TwoColumnsOfOneNameKeepTheirOwnPlacesInTheLayout)
{
    auto table = std::make_shared<CTableData>("SECURITIES");
    table->SetCaption(W("Инструменты"));
    {
        std::lock_guard lock(table->GetRowsLock());
        CTHeader& h = table->GetRowSet()->GetHeader();
        int position = 0;
        for (const auto& [name, caption] : std::vector<std::pair<std::string, std::string>>{{"CODE", W("Код")},
                                                                                            {"PX", W("Бумага")},
                                                                                            {"DEC", W("Точность")},
                                                                                            {"PX", W("Цена")},
                                                                                            {"STATUS", W("Статус")}})
            h.AddColumn(name, caption, 8, kKindText, true, name == "CODE" ? 0 : -1)->SetPosition(position++);
        auto row = std::make_unique<CTRow>(table->GetRowSet());
        for (int c = 0; c < 5; ++c)
            row->SetText(c, "v" + std::to_string(c));
        table->GetRowSet()->AddRow("K", std::move(row));
    }
    CBrokerDoc doc;
    doc.SetTable(table);
    auto* view = new CBrokerView;
    doc.AddView(view);
    view->resize(600, 300);
    view->OnInitialUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetGrid() != nullptr; }, 5000));
    // The layout the window keeps, the second of the name moved first.
    STableWindowSettings settings = doc.CollectTableSettings();
    ASSERT_EQ(settings.columns.size(), 5u);
    const int positions[] = {1, 2, 3, 0, 4};
    for (std::size_t i = 0; i < 5; ++i)
        settings.columns[i].position = positions[i];
    doc.ApplyTableSettings(settings);
    table->NotifyViews(CTableProcess::kRowsChanged, 0);
    Drain();
    std::vector<std::string> shown;
    ui::GridModel* model = view->GetGrid()->GetGridModel();
    for (int c = 0; c < model->columnCount(); ++c)
        shown.push_back(model->Header(c));
    EXPECT_EQ(shown, (std::vector<std::string>{W("Цена"), W("Код"), W("Бумага"), W("Точность"), W("Статус")}));
    std::vector<std::string> cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells.push_back(model->Cell(0, c).text);
    EXPECT_EQ(cells, (std::vector<std::string>{"v3", "v0", "v1", "v2", "v4"}));
    view->DetachTable();
    delete view;
}

}  // namespace
}  // namespace kestra::tablewindows
