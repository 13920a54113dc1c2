/*
 * Maps the lines a window shows onto the sorted rows of a row set, under a mode and a limit. No
 * counts are kept here: they are taken from the row set when needed, so the lines of the last-N
 * mode move as rows come and go.
 */
#include "terminal/tables/CTRowSetView.h"

#include <algorithm>

#include "terminal/tables/CTRowSet.h"

int CTRowSetView::GetCount() const
{
    const int count = m_rowSet->GetCount();
    if (m_mode == kAll) return count;
    return std::max(0, std::min(m_limit, count));
}

int CTRowSetView::GetRowIndex(int line) const
{
    if (m_mode == kFirstN && line >= m_limit) return -1;
    if (m_mode == kLastN) {
        const int shift = m_rowSet->GetCount() - m_limit;
        if (shift > 0) line += shift;
    }
    if (line < 0) return -1;
    return m_rowSet->GetSortedRow(line);
}

void CTRowSetView::ForEachLine(const std::function<void(int line, const CTRow& row)>& f) const
{
    ForEachLineFrom(0, [&](int line, const CTRow& row) {
        f(line, row);
        return true;
    });
}

void CTRowSetView::ForEachLineFrom(int first, const std::function<bool(int line, const CTRow& row)>& f) const
{
    const int count = GetCount();
    if (first < 0) first = 0;
    int shift = 0;
    if (m_mode == kLastN) shift = std::max(0, m_rowSet->GetCount() - m_limit);
    int line = first;
    m_rowSet->ForEachSortedRow(shift + first, [&](const CTRow& row) { return line < count && f(line++, row); });
}
