// An order window opened from a row of a table's window as the trader opens
// it: the line that shows the order of a number made the grid's current
// line, the window active, and the key pressed on the grid (F2 for a new
// order against the row, F4 for the row's order changed).
#pragma once
#include <QApplication>
#include <QTest>

#include <mutex>
#include <string>

#include "platform/ui/GridView.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"

namespace kestra::orderforms {

// The form the key opened on the line of `table`'s window that shows the
// order `number`, once the order window shows an order of the `action`;
// null, with a failure, when it opened none.
template <class Fixture>
OrderFormWidget* FormFromTheRow(Fixture& f, const std::string& table, const std::string& number, Qt::Key key,
                                int action)
{
    f.app->ShowTableWindow(table);
    int line = -1;
    const bool shown = QTest::qWaitFor(
        [&] {
            tablewindows::CBrokerDoc* doc = f.Doc(table);
            if (!doc || !f.Model(table)) return false;
            CTableData* t = doc->GetTable();
            std::lock_guard lock(t->GetRowsLock());
            for (int i = 0; i < t->GetView().GetCount() && line < 0; ++i) {
                const std::string* cell =
                    t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i))->GetTextByName("ETC_ORDERNO");
                if (cell && Trim(*cell) == number) line = i;
            }
            return line >= 0 && f.Model(table)->rowCount() > line;
        },
        f.kWaitMs);
    EXPECT_TRUE(shown) << table << " shows no order " << number;
    if (!shown) return nullptr;
    shell::CMainFrame* frame = f.app->GetMainFrame();
    QApplication::setActiveWindow(frame);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame; }, f.kWaitMs));
    f.app->ActivateDocument(f.Doc(table));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->ActiveChild() == f.Doc(table)->GetFrame(); }, f.kWaitMs));
    ui::GridView* grid = f.Doc(table)->GetView()->GetGrid();
    grid->setCurrentIndex(grid->model()->index(line, 1));
    grid->setFocus();
    QTest::keyClick(grid, key);
    OrderFormWidget* form = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            COrderFrame* window = f.orders->Window().Window();
            form = window && window->GetFormView() ? dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm())
                                                   : nullptr;
            return form && window->Order()->GetAction() == action;
        },
        f.kWaitMs);
    EXPECT_TRUE(opened) << "the key on order " << number << " of " << table << " opened no form";
    return opened ? form : nullptr;
}

}  // namespace kestra::orderforms
