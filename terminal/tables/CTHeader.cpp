/*
 * Keeps the columns of a row set in a vector and their names in an index, filled and cleared
 * together, so that a column's number is its place in both. The AddColumn overloads all end in the
 * first one, which also counts key columns, notes the special ones and renews the layout number.
 * Moving a column changes display positions, not column numbers, and so leaves the layout number
 * alone.
 */
#include "terminal/tables/CTHeader.h"

#include <atomic>
#include <stdexcept>

#include "platform/Cp1251.h"

using kestra::cp1251::EqualNoCase;

namespace {

// One count for every header of the process: no two layouts, of one header
// or of two (one in the place of another freed), are ever numbered alike.
std::atomic<std::uint64_t> g_layouts{0};

}  // namespace

CTHeader::CTHeader() : m_layout(++g_layouts) {}

CTHeader::~CTHeader() = default;

void CTHeader::NoteLayoutChanged() { m_layout = ++g_layouts; }

int CTHeader::AddColumn(const CTColumn& column, std::string_view name)
{
    const int index = static_cast<int>(m_columns.size());
    m_names.Add(name);
    m_changed = 1;
    NoteLayoutChanged();
    // The header keeps a column of its own, as the template may be a local of the caller, as in
    // the overloads below.
    auto added = std::make_unique<CTColumn>(this);
    added->CopyFrom(column);
    // A negative key order means that the column is no part of the row key.
    if (added->GetKeyOrder() >= 0) ++m_keyColumns;
    m_columns.push_back(std::move(added));
    if (EqualNoCase(name, "ETC_SECBOARD")) m_boardColumn = index;
    if (EqualNoCase(name, "ETC_SECCODE")) m_securityColumn = index;
    if (EqualNoCase(name, "ETC_BUYSELL") || EqualNoCase(name, "BUYSELL")) m_buySellColumn = index;
    return index;
}

int CTHeader::AddColumn(std::string_view name, int width, int kind, int keyOrder)
{
    CTColumn column;
    column.SetWidth(width);
    column.SetKind(kind);
    column.SetKeyOrder(keyOrder);
    return AddColumn(column, name);
}

CTColumn* CTHeader::AddColumn(std::string_view name, std::string_view caption, int width, int kind, bool visible,
                              int keyOrder)
{
    CTColumn column;
    column.SetCaption(caption);
    column.SetWidth(width);
    column.SetKind(kind);
    column.SetVisible(visible);
    column.SetKeyOrder(keyOrder);
    return m_columns[AddColumn(column, name)].get();
}

const std::string& CTHeader::GetColumnName(int index) const
{
    if (index < 0 || index >= GetColumnCount()) throw std::invalid_argument("CTHeader: column out of range");
    return m_names.GetKey(index);
}

CTColumn* CTHeader::GetColumn(int index) const
{
    if (index < 0 || index >= GetColumnCount()) throw std::invalid_argument("CTHeader: column out of range");
    return m_columns[index].get();
}

int CTHeader::FindColumnAtPosition(int position) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->IsVisible() && m_columns[i]->GetPosition() == position) return static_cast<int>(i);
    }
    return -1;
}

int CTHeader::GetVisibleCount() const
{
    int count = 0;
    for (const auto& column : m_columns)
        count += column->IsVisible() ? 1 : 0;
    return count;
}

void CTHeader::MoveColumn(int column, int position)
{
    // Throws for a bad number before any position has changed.
    CTColumn* moved = GetColumn(column);
    const int old = moved->GetPosition();
    moved->SetPosition(position);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        CTColumn& c = *m_columns[i];
        if (static_cast<int>(i) == column || !c.IsVisible()) continue;
        const int p = c.GetPosition();
        // Columns the move passes over shift by one towards the old place: with positions 0 to 3,
        // moving 0 to 2 turns 1 into 0 and 2 into 1, and 3 stays.
        if (old >= 0) {
            if (old < p && p <= position) {
                c.SetPosition(p - 1);
            } else if (position <= p && p < old) {
                c.SetPosition(p + 1);
            }
        } else if (p >= position) {
            // With no old place to close up, the columns from the new position onward make room.
            c.SetPosition(p + 1);
        }
    }
}

void CTHeader::Clear()
{
    m_columns.clear();
    m_names.Clear();
    m_keyColumns = 0;
    // These must go with the columns, or Sent would index an empty vector.
    m_boardColumn = m_securityColumn = m_buySellColumn = -1;
    m_changed = 1;
    NoteLayoutChanged();
}
