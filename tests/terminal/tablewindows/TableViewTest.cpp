// The table view kept in step with its table: hidden rows, the title's two
// forms, and the header double click's sort cycle, on a table the test fills.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <set>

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

}  // namespace
}  // namespace kestra::tablewindows
