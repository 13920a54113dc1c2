// Showing a row of a table window found by its texts (the quick actions).
#include <QScrollBar>
#include <mutex>
#include <string>

#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableGridBinding.h"

namespace kestra::tablewindows {

bool CBrokerView::SelectMatchingRow(const MatchPairs& pairs)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!table || !table->GetRowSet()) return false;
    if (!GetGrid()) {
        pendingSelection_ = pairs;
        return false;
    }
    int found = -1;
    std::string key;
    {
        std::lock_guard lock(table->GetRowsLock());
        const CTRowSet& rows = *table->GetRowSet();
        std::vector<std::pair<int, const std::string*>> columns;
        for (const auto& [name, text] : pairs)
            if (const int c = rows.GetHeader().FindColumn(name); c >= 0) columns.emplace_back(c, &text);
        const CTRowSetView& view = table->GetView();
        for (int line = 0; line < view.GetCount() && found < 0; ++line) {
            const int index = view.GetRowIndex(line);
            const CTRow* row = index >= 0 && index < rows.GetCount() ? rows.GetRow(index) : nullptr;
            if (!row) continue;
            bool match = true;
            // A column that shows a looked-up text (a board's name for its
            // code) matches by the value it holds as well.
            for (const auto& [c, text] : columns)
                if (row->GetDisplayText(c) != *text && row->GetText(c) != *text) {
                    match = false;
                    break;
                }
            if (match) found = line;
        }
        if (found >= 0 && binding_) key = binding_->Source().RowKey(found);
    }
    if (found < 0) return false;
    // The focus goes to the row by the key it has in this look (in a table
    // without keys, to the line it was found on). A row the
    // grid does not show yet (its change is still on its way to the window)
    // gets it once the grid has taken that change.
    if (!grid_->SetCurrentKeyOrLine(key, found, 0)) {
        pendingSelection_ = pairs;
        return true;
    }
    const QModelIndex index = grid_->currentIndex();
    // The row comes to the top.
    grid_->verticalScrollBar()->setValue(0);
    grid_->scrollTo(index, QAbstractItemView::PositionAtTop);
    return true;
}

}  // namespace kestra::tablewindows
