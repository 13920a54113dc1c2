// A list, tree or table view that the program keeps (the dialogs' report
// list among them) makes no row current when the keyboard comes to it: Tab
// into it, and Enter chooses nothing; a key or a click chooses. The
// toolkit's own view, as it comes, takes its first row there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/SourceListView.h"

namespace kestra::ui {
namespace {

// A window with an edit and, after it in the tab order, a view of two rows.
struct ViewAfterAnEdit {
    QWidget window;
    QLineEdit* edit = new QLineEdit;
    QAbstractItemView* view = nullptr;
    int activated = -1;  // the row Enter or a double click chose

    explicit ViewAfterAnEdit(const std::function<QAbstractItemView*()>& make)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        view = make();
        layout->addWidget(view);
        QObject::connect(view, &QAbstractItemView::activated, view,
                         [this](const QModelIndex& index) { activated = index.row(); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QApplication::processEvents();
    }
    int Current() const { return view->currentIndex().isValid() ? view->currentIndex().row() : -1; }
};

QListWidget* TwoItems(QListWidget* list)
{
    list->addItems({"A", "B"});
    return list;
}

// Two rows a long list asks for.
class TwoRows final : public ListSource {
public:
    int RowCount() const override { return 2; }
    std::string Text(int row, int) override { return row == 0 ? "A" : "B"; }
    std::int64_t RowData(int row) const override { return row; }
    std::uint64_t RowKey(int row) const override { return static_cast<std::uint64_t>(row) + 1; }
    int RowOfKey(std::uint64_t key) const override { return key >= 1 && key <= 2 ? static_cast<int>(key) - 1 : -1; }
};

struct Kind {
    const char* what;
    std::function<QAbstractItemView*()> make;
    bool kept;  // the program keeps it from choosing
};

const Kind kKinds[] = {
    {"the dialogs' report list",
     [] {
         auto* list = new ListView;
         list->SetColumns({{"Name", 80}});
         list->AddRow({"A"});
         list->AddRow({"B"});
         return static_cast<QAbstractItemView*>(list);
     },
     true},
    {"the long lists' view",
     [] {
         static TwoRows rows;
         auto* list = new SourceListView(rows);
         list->SetColumns({{"Name", 80}});
         return static_cast<QAbstractItemView*>(list);
     },
     true},
    {"a list kept",
     [] {
         auto* list = TwoItems(new QListWidget);
         KeepNoRowOnFocus(*list);
         return static_cast<QAbstractItemView*>(list);
     },
     true},
    {"a table kept",
     [] {
         auto* table = new QTableWidget(2, 1);
         table->setItem(0, 0, new QTableWidgetItem("A"));
         table->setItem(1, 0, new QTableWidgetItem("B"));
         // Tab leaves the table, as it leaves the lists.
         table->setTabKeyNavigation(false);
         KeepNoRowOnFocus(*table);
         return static_cast<QAbstractItemView*>(table);
     },
     true},
    {"the toolkit's list as it comes", [] { return static_cast<QAbstractItemView*>(TwoItems(new QListWidget)); },
     false},
};

TEST(ListsChooseNoRow, TheKeyboardComingToAViewChoosesNoRowOfItsOwn)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        ViewAfterAnEdit w(k.make);
        QTest::keyClick(w.edit, Qt::Key_Tab);
        ASSERT_TRUE(w.view->hasFocus());
        if (!k.kept) {
            // Why the program keeps its views: Qt chose the first row.
            EXPECT_EQ(w.Current(), 0);
            continue;
        }
        EXPECT_EQ(w.Current(), -1) << "the view took a row for current by itself";
        QTest::keyClick(w.view, Qt::Key_Return);
        EXPECT_EQ(w.activated, -1) << "Enter chose a row the trader never chose";
        // The trader's key chooses (the row each view moves to from none).
        QTest::keyClick(w.view, Qt::Key_Down);
        const int chosen = w.Current();
        EXPECT_GE(chosen, 0);
        QTest::keyClick(w.view, Qt::Key_Return);
        EXPECT_EQ(w.activated, chosen);
        // Away and back: the row chosen stays current.
        QTest::keyClick(w.view, Qt::Key_Backtab);
        QTest::keyClick(w.edit, Qt::Key_Tab);
        EXPECT_EQ(w.Current(), chosen);
    }
}

}  // namespace
}  // namespace kestra::ui

namespace kestra::ui {
namespace {

// A row removed from the dialogs' report list takes its choice along: no
// neighbour becomes current or selected by the removal, so a second
// "Удалить" has nothing to act on until the trader chooses again. The
// toolkit's list would make the next row current and, in a one-row list,
// select it.
TEST(ListsChooseNoRow, ARemovedRowTakesItsChoiceAlong)
{
    struct Case {
        const char* what;
        bool many;
        int chosen;  // the row the trader chose, then removed
    };
    const Case cases[] = {
        {"one row chosen, a row below it", false, 1},
        {"one row chosen, the last row", false, 3},
        {"many rows, the current one removed", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewAfterAnEdit w([&c] {
            auto* list = new ListView;
            list->SetMultiSelect(c.many);
            list->SetColumns({{"Name", 80}});
            for (const char* name : {"A", "B", "C", "D"})
                list->AddRow({name});
            return static_cast<QAbstractItemView*>(list);
        });
        auto& list = static_cast<ListView&>(*w.view);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.topLevelItem(c.chosen)).center());
        ASSERT_EQ(list.CurrentRow(), c.chosen);
        ASSERT_EQ(list.SelectedRows(), std::vector<int>{c.chosen});
        list.RemoveRow(c.chosen);
        EXPECT_EQ(list.RowCount(), 3);
        EXPECT_EQ(list.CurrentRow(), -1) << "a neighbour became current by the removal";
        EXPECT_EQ(list.SelectedRows(), std::vector<int>{}) << "a neighbour became selected by the removal";
        QTest::keyClick(&list, Qt::Key_Return);
        EXPECT_EQ(w.activated, -1) << "Enter chose a row the trader never chose";
    }
}

}  // namespace
}  // namespace kestra::ui
