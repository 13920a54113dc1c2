// The list over a source: whatever its length it asks for the cells of the
// rows on screen only; the rows chosen and the current row stay with their
// keys whatever the source's rows do, and a row that leaves takes its choice
// along; a typed letter reads no row and chooses none.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/SourceListView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

// Rows named by their keys, the keys in row order; notes the keys of the
// rows whose cells were asked for.
class KeyedRows final : public ListSource {
public:
    explicit KeyedRows(std::uint64_t count = 0)
    {
        for (std::uint64_t key = 1; key <= count; ++key)
            keys.push_back(key);
        Index();
    }
    void Index()
    {
        rowOf.clear();
        for (std::size_t row = 0; row < keys.size(); ++row)
            rowOf[keys[row]] = static_cast<int>(row);
    }

    int RowCount() const override { return static_cast<int>(keys.size()); }
    std::string Text(int row, int column) override
    {
        asked.insert(keys[static_cast<std::size_t>(row)]);
        return "R" + std::to_string(keys[static_cast<std::size_t>(row)]) + "." + std::to_string(column);
    }
    std::int64_t RowData(int row) const override
    {
        return static_cast<std::int64_t>(keys[static_cast<std::size_t>(row)]) * 10;
    }
    std::uint64_t RowKey(int row) const override { return keys[static_cast<std::size_t>(row)]; }
    int RowOfKey(std::uint64_t key) const override
    {
        const auto at = rowOf.find(key);
        return at == rowOf.end() ? -1 : at->second;
    }

    std::vector<std::uint64_t> keys;
    std::unordered_map<std::uint64_t, int> rowOf;
    std::set<std::uint64_t> asked;
};

struct Shown {
    KeyedRows rows;
    SourceListView view{rows};

    explicit Shown(std::uint64_t count) : rows(count)
    {
        view.SetColumns({{"Name", 80}, {"Value", 60, true}});
        view.resize(300, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        test::Drain();
    }
    // The rows on screen: from the one at the top of the viewport to the
    // one at its bottom (the last row when the rows end above it).
    std::pair<int, int> OnScreen() const
    {
        const QModelIndex top = view.indexAt(QPoint(1, 1));
        const QModelIndex bottom = view.indexAt(QPoint(1, view.viewport()->height() - 1));
        return {top.row(), bottom.isValid() ? bottom.row() : view.RowCount() - 1};
    }
    // The keys asked for that are neither on screen nor the first row's,
    // whose height every row takes.
    std::vector<std::uint64_t> AskedOffScreen() const
    {
        const auto [top, bottom] = OnScreen();
        std::vector<std::uint64_t> off;
        for (std::uint64_t key : rows.asked) {
            const int row = rows.RowOfKey(key);
            if (row != 0 && (row < top || row > bottom)) off.push_back(key);
        }
        return off;
    }
    std::vector<std::uint64_t> SelectedKeys() const
    {
        std::vector<std::uint64_t> keys;
        for (int row : view.SelectedRows())
            keys.push_back(rows.RowKey(row));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::uint64_t CurrentKey() const { return view.CurrentRow() < 0 ? 0 : rows.RowKey(view.CurrentRow()); }
};

TEST(SourceListView, AListOfAnyLengthAsksForTheRowsOnScreenOnly)
{
    Shown list(100000);
    ASSERT_EQ(list.view.RowCount(), 100000);
    EXPECT_EQ(list.view.ColumnCount(), 2);
    const auto [top, bottom] = list.OnScreen();
    ASSERT_EQ(top, 0);
    ASSERT_GT(bottom, 0);
    EXPECT_FALSE(list.rows.asked.empty()) << "nothing was painted";
    EXPECT_EQ(list.AskedOffScreen(), std::vector<std::uint64_t>{});
    EXPECT_EQ(list.view.model()->data(list.view.model()->index(4, 1)).toString(), QString("R5.1"));
    EXPECT_EQ(list.view.Text(99999, 0), "R100000.0");
    EXPECT_EQ(list.view.RowData(7), 80);

    // The trader drags the scroll bar to the end: the rows now on screen are read.
    list.rows.asked.clear();
    list.view.verticalScrollBar()->setValue(list.view.verticalScrollBar()->maximum());
    test::Drain();
    EXPECT_EQ(list.OnScreen().second, 99999);
    EXPECT_EQ(list.rows.asked.count(100000), 1u);
    EXPECT_EQ(list.AskedOffScreen(), std::vector<std::uint64_t>{});
}

// The trader chose two rows, the second of them current; then the source's
// rows change, one way after another. The rows chosen stay chosen wherever
// their keys go; a key that leaves takes its choice along, and the row that
// comes where it was is not chosen.
TEST(SourceListView, TheRowsChosenStayWithTheirKeys)
{
    Shown list(10);
    list.view.SetMultiSelect(true);
    list.view.SelectRows({2, 5});
    ASSERT_EQ(list.SelectedKeys(), (std::vector<std::uint64_t>{3, 6}));
    list.view.selectionModel()->setCurrentIndex(list.view.model()->index(5, 0), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list.CurrentKey(), 6u);
    int resets = 0, inserted = 0;
    QObject::connect(list.view.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(list.view.model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });

    // Rows appended: taken as one insertion, nothing listed anew.
    list.rows.keys.insert(list.rows.keys.end(), {11, 12});
    list.rows.Index();
    list.view.RowsAppended();
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(list.view.RowCount(), 12);
    EXPECT_EQ(list.SelectedKeys(), (std::vector<std::uint64_t>{3, 6}));
    EXPECT_EQ(list.CurrentKey(), 6u);

    struct Step {
        const char* what;
        std::function<void(std::vector<std::uint64_t>&)> change;
        std::vector<std::uint64_t> chosen;
        std::uint64_t current;  // 0: none
    };
    const auto remove = [](std::vector<std::uint64_t>& keys, std::uint64_t key) {
        keys.erase(std::find(keys.begin(), keys.end(), key));
    };
    const Step steps[] = {
        {"a row above them removed", [&](auto& keys) { remove(keys, 1); }, {3, 6}, 6},
        {"the rows in the other order", [](auto& keys) { std::reverse(keys.begin(), keys.end()); }, {3, 6}, 6},
        {"a row put before them", [](auto& keys) { keys.insert(keys.begin(), 20); }, {3, 6}, 6},
        {"the current row's key left, another row in its place",
         [&](auto& keys) { *std::find(keys.begin(), keys.end(), 6) = 21; },
         {3},
         0},
        {"the last chosen row left", [&](auto& keys) { remove(keys, 3); }, {}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        list.view.ChangeRows([&] {
            step.change(list.rows.keys);
            list.rows.Index();
        });
        EXPECT_EQ(list.view.RowCount(), list.rows.RowCount());
        EXPECT_EQ(list.SelectedKeys(), step.chosen);
        EXPECT_EQ(list.CurrentKey(), step.current);
    }
}

// No row current and a letter typed: the list reads no row to look for one
// and makes none current.
TEST(SourceListView, ATypedLetterReadsNoRowAndChoosesNone)
{
    Shown list(100000);
    list.view.setFocus();
    test::Drain();
    const std::set<std::uint64_t> before = list.rows.asked;
    ASSERT_EQ(list.view.CurrentRow(), -1);
    QTest::keyClicks(&list.view, "Z");
    test::Drain();
    EXPECT_EQ(list.rows.asked, before);
    EXPECT_EQ(list.view.CurrentRow(), -1);
    EXPECT_TRUE(list.view.SelectedRows().empty());
}

}  // namespace
}  // namespace kestra::ui
