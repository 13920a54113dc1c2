// One worksheet of a workbook the table export writes into. Its rows are
// kept as the XML they were read as (or written as), so that every cell the
// export does not touch, with its formula and style, goes back into the file
// as it was; the parts of the sheet around its rows (column widths, merged
// cells, page set-up) are kept byte for byte. The sheet is written from
// pieces of 256 rows deflated on their own: a write compresses again only
// the pieces whose rows changed.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/XlsxPackage.h"

namespace kestra::tables::xlsx {

class XlsxSheet {
public:
    // A sheet read from its part; null when the part cannot be read back
    // whole (not a worksheet, rows or cells out of order, a bad reference).
    static std::unique_ptr<XlsxSheet> Read(std::string_view xml);
    // A sheet without cells, as the export adds one to a workbook.
    static std::unique_ptr<XlsxSheet> Empty();

    // Removes the cells of the rectangle (1-based, corners included).
    void Clear(int top, int left, int bottom, int right);
    // Puts the texts (Windows-1251) into the row from column `first` on, up
    // to column `last`; an empty text leaves its cell empty. A cell written
    // over keeps its style, as a value put into a cell does.
    void WriteRow(int row, int first, int last, const std::vector<std::string>& texts);

    // Whether a cell that held a formula was cleared or written over since
    // the sheet was read.
    bool FormulaRemoved() const { return m_formulaRemoved; }
    bool Changed() const { return m_changed; }
    // The sheet's member as pieces, rows that changed compressed again; they
    // stay valid until the next change.
    std::vector<const DeflatedPiece*> Pieces();
    // The member was written: the sheet is unchanged from here on.
    void Saved() { m_changed = false; }

private:
    struct Row {
        std::string open;                                  // the start tag as read; empty: a row the export made
        std::string inner;                                 // the content: cells and whatever lies between them
        std::vector<std::pair<int, std::uint32_t>> cells;  // column, where its cell starts in `inner`
        std::uint32_t cellsEnd = 0;                        // past the last cell
        bool formulas = false;                             // a cell read holds a formula
    };
    class Reader;

    // Puts the cells (column, XML) of [left, right] in place of the row's
    // cells there; the row goes when nothing the export did not make is left.
    void ReplaceCells(int row, int left, int right, const std::vector<std::pair<int, std::string>>& fresh);
    void Touch(int row);
    void AppendRow(std::string& out, int number, const Row& row) const;
    std::string Dimension() const;

    std::string m_prefix;  // of the sheet's elements ("x:" or nothing)
    // The sheet around its rows: up to the rows (the dimension element, when
    // it has one, on its own) and after them.
    std::string m_headBefore, m_dimensionTag, m_headAfter, m_tail;
    bool m_hasDimension = false;
    std::map<int, Row> m_rows;
    std::map<int, DeflatedPiece> m_chunks;  // by chunk number
    std::set<int> m_stale;                  // chunks whose rows changed since compressed
    std::vector<DeflatedPiece> m_frame;     // head before, dimension, head after, tail
    bool m_frameStale = true;
    bool m_dimensionStale = false;
    bool m_formulaRemoved = false;
    bool m_changed = false;
};

}  // namespace kestra::tables::xlsx
