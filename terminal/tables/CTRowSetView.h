// A view over a row set: all rows, or only the first or last N lines.
#pragma once
#include <functional>

class CTRow;
class CTRowSet;

class CTRowSetView {
public:
    enum Mode : int { kAll = 0, kFirstN = 1, kLastN = 2 };

    explicit CTRowSetView(CTRowSet* rowSet) : m_rowSet(rowSet) {}
    virtual ~CTRowSetView() = default;

    void SetLimit(int mode, int n)
    {
        m_mode = mode;
        m_limit = n;
    }
    int GetMode() const { return m_mode; }
    int GetLimit() const { return m_limit; }
    CTRowSet* GetRowSet() const { return m_rowSet; }
    // Number of lines shown.
    int GetCount() const;
    // Row index shown on a line, or -1.
    int GetRowIndex(int line) const;
    // The rows shown, line by line from the first, at a constant cost a line
    // (GetRowIndex looks each line up in the sort order).
    void ForEachLine(const std::function<void(int line, const CTRow& row)>& f) const;
    // The same from line `first` on, until `f` returns false.
    void ForEachLineFrom(int first, const std::function<bool(int line, const CTRow& row)>& f) const;

private:
    CTRowSet* m_rowSet;
    int m_mode = kAll;
    int m_limit = 0;
};
