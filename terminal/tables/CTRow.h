// One row of a row set: its cells (one contiguous block), key, mark,
// changed flag, decimals and minimum step of its instrument, and highlights.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/CTField.h"
#include "terminal/tables/RowMemory.h"

class CTRowSet;
class CTHeader;

class CTRow {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kNoColour = -1;

    // The row belongs to the row set (which must not be null) from the start,
    // though it is only counted once it is added.
    explicit CTRow(CTRowSet* rowSet);
    virtual ~CTRow();
    // Rows and their cells live in the row memory pool (see RowMemory.h).
    static void* operator new(std::size_t bytes) { return kestra::tables::detail::AllocateRowMemory(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept
    {
        kestra::tables::detail::FreeRowMemory(p, bytes);
    }
    CTRow(const CTRow&) = delete;
    CTRow& operator=(const CTRow&) = delete;
    // A copy of the row's cells, key, decimals and step that is in none of
    // the set's lines, made under the set's rows lock so that it can be read
    // after the lock is let go (a reference set's row used where server
    // tables' locks are taken next). It reads the set's header, which must not
    // gain columns while the copy lives.
    static std::unique_ptr<CTRow> CopyOutsideTheSet(const CTRow& row);

    // The cell of a column; the cells grow first when the header has gained
    // columns. Throws std::invalid_argument outside the header. The pointer
    // stays valid until the header gains columns.
    CTField* GetField(int index);
    // Read access without growth: null for a column added after the row was
    // built; throws outside the header.
    const CTField* FindField(int index) const;

    const std::string& GetText(int index) const;
    void GetDisplayText(std::string& out, int index) const;
    std::string GetDisplayText(int index) const;
    // All three store with cleaning by the column's kind.
    void SetText(int index, std::string_view text);
    void SetTextLength(int index, const char* data, int length);
    void SetTextString(int index, const std::string& text) { SetText(index, text); }
    // For a merge storing many cells of the row: PrepareFields makes the cells
    // of every column the header has (columns, which the caller read from it)
    // and gives the first (valid until the header gains columns), then
    // StoreCleaned stores a column's text cleaned by the kind passed (the
    // column's own) with no further checks, marking the cell changed; the
    // caller marks the row changed once after.
    CTField* PrepareFields(int columns)
    {
        if (static_cast<int>(m_fields.size()) < columns) GrowFields();
        return m_fields.data();
    }
    void StoreCleaned(int index, int kind, std::string_view text)
    {
        m_fields[static_cast<size_t>(index)].StoreCleaned(kind, text);
    }
    // By name: null / "" / nothing when the header has no such column.
    const std::string* GetTextByName(std::string_view name) const;
    void GetDisplayTextByName(std::string& out, std::string_view name) const;
    std::string GetDisplayTextByName(std::string_view name) const;
    void SetTextByName(std::string_view name, std::string_view text);

    // Changed: by its own flag, or because its line moved (marked by the row set).
    bool IsChanged() const;
    // Setting also marks the row set changed.
    void SetChanged(bool changed);
    // Neither touches the row set's flag (for passes that mark many rows).
    void SetChangedFlag(bool changed);
    void MarkChanged() { SetChangedFlag(true); }

    int GetMark() const { return m_mark; }
    void SetMark(int mark);
    // Whether the mark changed after the row set's count of mark changes
    // was `seen` (CTRowSet::GetMarkChanges).
    bool MarkChangedSince(uint32_t seen) const { return static_cast<int32_t>(m_markStamp - seen) > 0; }
    int GetFilterPass() const { return m_filterPass; }
    void SetFilterPass(int pass) { m_filterPass = static_cast<uint8_t>(pass ? 1 : 0); }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }

    int GetDecimals() const { return m_decimals; }
    // A count the row cannot hold (outside -32768..32767) is no count: the
    // row's decimals become unknown (-1), never a number wrapped around.
    void SetDecimals(int decimals);
    int GetMinStep() const { return m_minStep; }
    void SetMinStep(int step);
    const std::string& GetKey() const { return m_key; }
    void SetKey(std::string_view key);

    // Temporary highlight colours with the time they were set (now when the
    // time passed is the clock's epoch); kNoColour clears.
    void SetForeHighlight(int colour, Clock::time_point time = {});
    void SetBackHighlight(int colour, Clock::time_point time = {});
    int GetForeHighlight() const { return m_foreHighlight; }
    int GetBackHighlight() const { return m_backHighlight; }
    Clock::time_point GetForeHighlightTime() const { return m_foreHighlightTime; }
    Clock::time_point GetBackHighlightTime() const { return m_backHighlightTime; }
    // Lasting colours, pointing into the owning table's colour settings.
    void SetForeColorRef(const int* colour) { m_foreColour = colour; }
    const int* GetForeColorRef() const { return m_foreColour; }
    void SetBackColorRef(const int* colour) { m_backColour = colour; }
    const int* GetBackColorRef() const { return m_backColour; }

    CTRowSet* GetRowSet() const { return m_rowSet; }
    CTHeader& GetHeader() const;
    int GetColumnCount() const;

    void SetAllFieldsChanged(bool changed);
    // Replaces every cell by a fresh empty one; marks row and row set changed.
    void InitFields();

    // The key built from the key columns' normalized forms.
    std::string BuildKey() const;
    // The sort key from the row set's sort columns; false (and out untouched)
    // when there are none, the row's key then serving as sort key.
    bool BuildSortKey(std::string& out) const;

private:
    friend class CTRowSet;
    friend class CTField;
    void GrowFields();

    uint32_t m_changedStamp;  // changed when equal to the row set's current stamp
    int m_mark = 1;
    uint8_t m_filterPass = 1;
    uint8_t m_flags = 0xFF;  // bit 1: visited by passes limited to flagged rows
    int16_t m_minStep = -1;
    int16_t m_decimals = -1;
    uint32_t m_slot;           // place in the row set's indexes; none until added
    uint32_t m_markStamp = 0;  // the row set's count of mark changes at this row's last
    CTRowSet* m_rowSet;
    int m_foreHighlight = kNoColour;
    int m_backHighlight = kNoColour;
    Clock::time_point m_foreHighlightTime{};
    Clock::time_point m_backHighlightTime{};
    const int* m_foreColour = nullptr;
    const int* m_backColour = nullptr;
    std::string m_key;
    std::vector<CTField, kestra::tables::detail::RowAllocator<CTField>> m_fields;
    // Override texts by column: few cells ever have one, so the cells do not
    // carry room for it.
    std::unique_ptr<std::map<int, std::string>> m_overrides;
};
