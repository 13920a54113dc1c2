/*
 * Adapts a CTRowSet to the settings store's row-set interface. Callers get row numbers, copied
 * strings and counts, never a CTRow pointer, so nothing they hold reaches into the set once the
 * rows lock is released. The lock spans one call only: a row number from FindOrAddRow or a loop
 * over GetRowCount keeps its meaning only while the set isn't changed in between. Row numbers with
 * no row are tolerated throughout, reading as empty or unmarked and writing nothing.
 */
#include "terminal/tables/RowSetSettingsView.h"

#include <mutex>

namespace kestra::tables {

std::string RowSetSettingsView::GetName() const { return m_rows.GetName(); }

int RowSetSettingsView::GetRowCount() const
{
    std::lock_guard lock(m_rows.GetRowsLock());
    return m_rows.GetCount();
}

std::string RowSetSettingsView::GetRowKey(int row) const
{
    std::lock_guard lock(m_rows.GetRowsLock());
    const CTRow* r = m_rows.GetRow(row);
    return r ? r->GetKey() : std::string();
}

bool RowSetSettingsView::IsRowMarked(int row) const
{
    std::lock_guard lock(m_rows.GetRowsLock());
    const CTRow* r = m_rows.GetRow(row);
    return r && r->GetMark() != 0;
}

void RowSetSettingsView::SetRowMarked(int row, bool marked)
{
    std::lock_guard lock(m_rows.GetRowsLock());
    if (CTRow* r = m_rows.GetRow(row)) r->SetMark(marked ? 1 : 0);
}

std::vector<std::string> RowSetSettingsView::GetMarkedKeys() const
{
    std::vector<std::string> keys;
    std::lock_guard lock(m_rows.GetRowsLock());
    m_rows.ForEachRow([&](const CTRow& row) {
        if (row.GetMark() != 0) keys.push_back(row.GetKey());
    });
    return keys;
}

// Sets every row's mark, so a row the predicate refuses loses a mark it had. With keys A, B, C and
// a predicate true for B alone, the marks become 0, 1, 0 and the result is 1. The predicate runs
// while the rows lock is held.
int RowSetSettingsView::MarkRowsByKey(const std::function<bool(const std::string& key)>& marked)
{
    int count = 0;
    std::lock_guard lock(m_rows.GetRowsLock());
    for (int i = 0; i < m_rows.GetCount(); ++i) {
        CTRow* row = m_rows.GetRow(i);
        if (!row) continue;
        const bool on = marked(row->GetKey());
        row->SetMark(on ? 1 : 0);
        count += on ? 1 : 0;
    }
    return count;
}

int RowSetSettingsView::GetColumnCount() const
{
    std::lock_guard lock(m_rows.GetRowsLock());
    return m_rows.GetHeader().GetColumnCount();
}

int RowSetSettingsView::FindColumn(std::string_view name) const
{
    std::lock_guard lock(m_rows.GetRowsLock());
    return m_rows.GetHeader().FindColumn(name);
}

std::string RowSetSettingsView::GetCellText(int row, int column) const
{
    std::lock_guard lock(m_rows.GetRowsLock());
    const CTRow* r = m_rows.GetRow(row);
    // The column is checked against the header before the row is asked for its text.
    if (!r || column < 0 || column >= m_rows.GetHeader().GetColumnCount()) return {};
    return r->GetText(column);
}

void RowSetSettingsView::SetCellText(int row, int column, std::string text)
{
    std::lock_guard lock(m_rows.GetRowsLock());
    CTRow* r = m_rows.GetRow(row);
    if (!r || column < 0 || column >= m_rows.GetHeader().GetColumnCount()) return;
    r->SetText(column, text);
    // A keyed set files the row under the key its key columns now give.
    if (m_rows.IsKeyedMode()) m_rows.UpdateRowKeys(row);
}

void RowSetSettingsView::RemoveAllRows()
{
    std::lock_guard lock(m_rows.GetRowsLock());
    m_rows.Clear();
}

int RowSetSettingsView::FindOrAddRow(std::string_view key)
{
    // Search and insertion share one lock; otherwise two callers with the same new key could both
    // miss it and both add a row.
    std::lock_guard lock(m_rows.GetRowsLock());
    const int found = m_rows.FindRowIndex(key);
    if (found >= 0) return found;
    return m_rows.AddRow(key);
}

}  // namespace kestra::tables
