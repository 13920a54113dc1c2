// One cell of a row: its column index, changed flag, stored text and an
// optional override text shown until the cell next changes.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/tables/ValueKinds.h"

class CTRow;
class CTColumn;

class CTField {
public:
    CTField(CTRow* row, int column) : m_column(static_cast<int16_t>(column)), m_row(row) {}

    const std::string& GetText() const { return m_text; }
    // Stores length bytes of data (all of it when length is negative),
    // cleaned by the column's kind when normalize is set; marks the cell changed.
    void SetText(const char* data, int length, bool normalize);
    void SetText(std::string_view text, bool normalize);
    // Stores the text cleaned by the given kind (the column's own, looked up
    // once by a caller storing many cells) and marks the cell changed, but
    // not its row: the caller marks the row once for all its cells.
    void StoreCleaned(int kind, std::string_view text)
    {
        if (kestra::tables::IsStoredAsIs(kind, text)) {
            // A new value mostly has the old one's length: it is then
            // written over the old bytes, without assign's checks and call.
            if (text.size() == m_text.size() && text.size() <= 16) {
                CopyShort(m_text.data(), text.data(), text.size());
            } else {
                m_text.assign(text.data(), text.size());
            }
        } else {
            kestra::tables::CleanStoredTextTo(kind, text, m_text);
        }
        m_flags |= kChanged;
        if (m_flags & kHasOverride) DropOverride();
    }

    bool IsChanged() const { return (m_flags & 1) != 0; }
    // Setting also marks the row changed and drops the override text.
    void SetChanged(bool changed);
    // An empty text removes the override.
    void SetOverrideText(std::string_view text);
    const std::string* GetOverrideText() const;

    // The override when present, else the display form of the stored text.
    void GetDisplayText(std::string& out) const;
    // The override when present, else the fixed-width (normalized) form.
    void Format(std::string& out, bool normalize) const;
    int GetColumnWidth() const;
    int GetColumnIndex() const { return m_column; }
    CTRow* GetRow() const { return m_row; }
    const CTColumn& GetColumn() const;

private:
    // Up to 16 bytes by at most two overlapping copies of fixed size, which
    // compile to plain moves.
    static void CopyShort(char* to, const char* from, size_t n)
    {
        if (n >= 8) {
            std::memmove(to, from, 8);
            std::memmove(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memmove(to, from, 4);
            std::memmove(to + n - 4, from + n - 4, 4);
        } else {
            for (size_t i = 0; i < n; ++i)
                to[i] = from[i];
        }
    }
    static constexpr uint8_t kChanged = 1;
    static constexpr uint8_t kHasOverride = 2;  // the text is kept by the row
    void DropOverride();

    uint8_t m_flags = 0;
    int16_t m_column;
    CTRow* m_row;
    std::string m_text;
};
