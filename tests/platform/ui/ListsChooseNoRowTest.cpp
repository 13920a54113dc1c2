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
