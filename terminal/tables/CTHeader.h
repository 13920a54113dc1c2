// The columns of a row set, found by exact name; the board, security and
// buy-sell columns are also kept by index for code that needs them often.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTIndex.h"

class CTHeader {
public:
    CTHeader();
    virtual ~CTHeader();
    CTHeader(const CTHeader&) = delete;
    CTHeader& operator=(const CTHeader&) = delete;

    // Adds a copy of the template column under the name; returns its index.
    int AddColumn(const CTColumn& column, std::string_view name);
    int AddColumn(std::string_view name, int width, int kind, int keyOrder);
    CTColumn* AddColumn(std::string_view name, std::string_view caption, int width, int kind, bool visible,
                        int keyOrder);

    // Exact, case-sensitive lookup; -1 when there is no such column, or the
    // server no longer sends it (it stays in the header, empty, but whoever
    // reads a row's cell by name finds that the table no longer has it).
    int FindColumn(std::string_view name) const
    {
        const int index = m_names.Find(name);
        return index >= 0 && m_columns[static_cast<size_t>(index)]->IsDeparted() ? -1 : index;
    }
    // The same, a column the server no longer sends included.
    int FindAnyColumn(std::string_view name) const { return m_names.Find(name); }
    const std::string& GetColumnName(int index) const;
    // Index of the first visible column shown at that position, or -1.
    int FindColumnAtPosition(int position) const;
    int GetVisibleCount() const;
    // Gives the column the display position and renumbers the other visible columns.
    void MoveColumn(int column, int position);

    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // Throws std::invalid_argument out of range.
    CTColumn* GetColumn(int index) const;
    const std::vector<std::unique_ptr<CTColumn>>& GetColumns() const { return m_columns; }
    int GetKeyColumnCount() const { return m_keyColumns; }
    // Found without regard to case when the column is added; -1 also once
    // the server no longer sends it.
    int GetBoardColumn() const { return Sent(m_boardColumn); }
    int GetSecurityColumn() const { return Sent(m_securityColumn); }
    int GetBuySellColumn() const { return Sent(m_buySellColumn); }

    // The layout the column numbers belong to: it changes whenever a column
    // is added, the columns are cleared, or the server's description is
    // merged (a column that left or came back, another order on the wire),
    // and never comes back, also not in another header. Whoever keeps a
    // column number across merges places it again once this changes.
    std::uint64_t GetLayoutVersion() const { return m_layout; }
    void NoteLayoutChanged();

    bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    void Clear();

private:
    int Sent(int index) const { return index >= 0 && m_columns[static_cast<size_t>(index)]->IsDeparted() ? -1 : index; }

    int m_keyColumns = 0;
    int m_boardColumn = -1;
    int m_securityColumn = -1;
    int m_buySellColumn = -1;
    int m_changed = 1;
    std::uint64_t m_layout = 0;
    CTIndex m_names;
    std::vector<std::unique_ptr<CTColumn>> m_columns;
};
