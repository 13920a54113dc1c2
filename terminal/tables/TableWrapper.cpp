/*
 * Reads and writes cells of a row set by column name. A wrapper either borrows its rows or owns
 * the table that holds them, and it binds column references to those rows. Use leaves the search
 * for the column to the first access, while AddColumn settles the index at once. A reference that
 * finds no column reads as empty text or zero and drops writes.
 */
#include "terminal/tables/TableWrapper.h"

#include <stdexcept>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"

namespace {
constexpr int kComputedColumnWidth = 17;
}

void TableColumnRef::Bind(TableWrapper* wrapper, CTRowSet* rows)
{
    // An index holds for one header only, so it is dropped when the rows change; binding another
    // wrapper over the same rows keeps it.
    if (rows != m_rows) m_index = -1;
    m_wrapper = wrapper;
    m_rows = rows;
}

int TableColumnRef::GetIndex()
{
    if (m_index < 0 && m_rows) m_index = m_rows->GetHeader().FindColumn(m_name);
    return m_index;
}

std::string TableColumnRef::GetText(const CTRow& row)
{
    const int index = GetIndex();
    return index < 0 ? std::string() : row.GetText(index);
}

std::string TableColumnRef::GetDisplayText(const CTRow& row)
{
    const int index = GetIndex();
    return index < 0 ? std::string() : row.GetDisplayText(index);
}

int TableColumnRef::GetInt(const CTRow& row) { return kestra::AtoI(GetText(row)); }

void TableColumnRef::SetValue(CTRow& row, std::string_view text)
{
    const int index = GetIndex();
    if (index >= 0) row.SetText(index, text);
}

TableWrapper::TableWrapper(CTRowSet* rows) : m_rows(rows)
{
    if (!m_rows) throw std::invalid_argument("TableWrapper: no row set");
}

// m_rows is declared before m_owned and so is set first, while table still holds the pointer; with
// the members the other way round it would be read after the move.
TableWrapper::TableWrapper(std::unique_ptr<CTableProcess> table)
    : m_rows(table ? table->GetRowSet() : nullptr), m_owned(std::move(table))
{
    if (!m_rows) throw std::invalid_argument("TableWrapper: the table has no row set");
}

TableWrapper::~TableWrapper() = default;

int TableWrapper::GetCount() const { return m_rows->GetCount(); }

CTRow* TableWrapper::GetRow(int index) const { return m_rows->GetRow(index); }

bool TableWrapper::LoadFromText(std::string_view text)
{
    if (!m_owned) return false;
    CAutoBuffer buffer(1024);
    buffer.Append(text);
    m_owned->ApplyUpdate(&buffer);
    return true;
}

TableColumnRef& TableWrapper::Use(TableColumnRef& ref)
{
    if (ref.GetWrapper() != this) ref.Bind(this, m_rows);
    return ref;
}

int VirtualTable::AddColumn(ComputedColumnRef& ref, int kind)
{
    CTRowSet& rows = *GetRowSet();
    ref.Bind(this, &rows);
    CTHeader& header = rows.GetHeader();
    int index = header.FindColumn(ref.GetName());
    if (index < 0) {
        index = header.GetColumnCount();
        header.AddColumn(ref.GetName(), ref.GetCaption(), kComputedColumnWidth, kind, true, -1);
    }
    ref.m_index = index;
    return index;
}
