// One worksheet of a workbook the table export writes into. Its rows are
// kept as the XML they were read as (or written as), so that every cell the
// export does not touch, with its formula and style, goes back into the file
// as it was; the parts of the sheet around its rows (column widths, merged
// cells, page set-up) are kept byte for byte. The rows are held in chunks of
// 256, each deflated on its own: a chunk the export has not touched stays
// compressed, and once the sheet is in the file it is not held at all but
// copied from the file at each write, so that the memory and the work of a
// write follow the rows the export writes, not the trader's rows around them.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/XlsxPackage.h"

namespace kestra::tables::xlsx {

class XlsxSheetReader;

class XlsxSheet {
public:
    // Bytes [from, from + length) of the sheet's compressed member in the
    // file as the workbook last read or wrote it; nullopt when they cannot be
    // read back (the file changed).
    using StoredBytes = std::function<std::optional<std::string>(std::uint64_t from, std::uint64_t length)>;

    // Reads a sheet from its part as the bytes come.
    class Builder {
    public:
        Builder();
        ~Builder();
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;
        // False once the part cannot be read back whole.
        bool Feed(std::string_view bytes);
        // The sheet; null when the part cannot be read back whole (not a
        // worksheet, rows or cells out of order, a bad reference).
        std::unique_ptr<XlsxSheet> Finish();

    private:
        std::unique_ptr<XlsxSheet> m_sheet;
        std::unique_ptr<XlsxSheetReader> m_reader;
    };
    // A sheet read from its whole part (see Builder).
    static std::unique_ptr<XlsxSheet> Read(std::string_view xml);
    // A sheet without cells, as the export adds one to a workbook.
    static std::unique_ptr<XlsxSheet> Empty();
    ~XlsxSheet();

    // Where the chunks in the file are read back from.
    void SetStoredBytes(StoredBytes read) { m_stored = std::move(read); }

    // Removes the cells of the rectangle (1-based, corners included). False
    // when rows it had to look at could not be read back from the file.
    bool Clear(int top, int left, int bottom, int right);
    // Puts the texts (Windows-1251) into the row from column `first` on, up
    // to column `last`; an empty text leaves its cell empty. A cell written
    // over keeps its style, as a value put into a cell does. False as Clear.
    bool WriteRow(int row, int first, int last, const std::vector<std::string>& texts);

    // Whether a cell that held a formula was cleared or written over since
    // the sheet was read.
    bool FormulaRemoved() const { return m_formulaRemoved; }
    // Whether a cell changed since the sheet was last written.
    bool Changed() const { return m_changed; }
    // The sheet's member as pieces: chunks that changed compressed again,
    // the others as they lie in the file or in memory. They stay valid until
    // the next change.
    std::vector<PackagePiece> Pieces();
    // The member was written with the last Pieces: the sheet is unchanged
    // from here on, and its chunks are read back from the file written.
    void Saved();

private:
    friend class XlsxSheetReader;
    struct Row {
        std::string open;                                  // the start tag as read; empty: a row the export made
        std::string inner;                                 // the content: cells and whatever lies between them
        std::vector<std::pair<int, std::uint32_t>> cells;  // column, where its cell starts in `inner`
        std::uint32_t cellsEnd = 0;                        // past the last cell
        bool formulas = false;                             // a cell read holds a formula
    };
    // 256 rows of the sheet.
    struct Chunk {
        bool open = false;   // its rows are in m_rows
        bool stale = false;  // its rows changed since it was compressed
        // Compressed: in memory (held), or in the file's member (from, length).
        bool held = false;
        DeflatedPiece piece;  // crc and size always; data while held
        std::uint64_t from = 0, length = 0;
        std::uint64_t next = 0;  // where the last Pieces put it in the member
        // Where its cells lie; top 0: it has none.
        int top = 0, bottom = 0, left = 0, right = 0;
    };

    XlsxSheet() = default;
    using RowIterator = std::map<int, Row>::const_iterator;
    // Compresses the rows of a chunk read from the part and lets them go.
    void Seal(int chunk, const std::map<int, Row>& rows);
    // Compresses the rows [first, last) into the chunk, with where their
    // cells lie; false when they give no bytes.
    bool Compress(Chunk& chunk, RowIterator first, RowIterator last);
    // The chunk's rows into m_rows; false when they cannot be read back.
    bool OpenChunk(int chunk);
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
    std::map<int, Chunk> m_chunks;       // by chunk number
    std::map<int, Row> m_rows;           // the rows of the open chunks
    std::vector<DeflatedPiece> m_frame;  // head before, dimension, head after, tail
    bool m_frameStale = true;
    bool m_dimensionStale = false;
    bool m_formulaRemoved = false;
    bool m_changed = false;
    StoredBytes m_stored;
};

}  // namespace kestra::tables::xlsx
