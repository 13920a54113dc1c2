// A cell of the index order's basket grid: it knows where it stands and hands
// the end of an edit and a double click to the form that owns the grid. It
// computes nothing itself.
#pragma once
#include <string>

namespace kestra::orderforms {

// What the cells call back: the index order form.
class IIdxCellTarget {
public:
    virtual ~IIdxCellTarget() = default;
    virtual void OnCellEdited(int row, int column, const std::string& text) = 0;
    virtual void OnCellDoubleClicked(int row, int column) = 0;
};

class CGridCellIdx {
public:
    // The grid places the cell; a cell never placed stands at (0, 0).
    void SetCoords(int row, int column)
    {
        m_row = row;
        m_column = column;
    }
    int Row() const { return m_row; }
    int Column() const { return m_column; }
    // The edit has ended with `text`; a grid without a form has nobody to tell.
    void EndEdit(IIdxCellTarget* form, const std::string& text) const
    {
        if (form) form->OnCellEdited(m_row, m_column, text);
    }
    void DoubleClicked(IIdxCellTarget* form) const
    {
        if (form) form->OnCellDoubleClicked(m_row, m_column);
    }

private:
    int m_row = 0;
    int m_column = 0;
};

}  // namespace kestra::orderforms
