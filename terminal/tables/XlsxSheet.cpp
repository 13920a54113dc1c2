/*
 * Holds a worksheet as XML text cut into deflated pieces, so that an edit rewrites only the rows
 * near it. The reader takes the part in as it is fed, splits off what surrounds the rows and seals
 * the rows by chunk. Clear and WriteRow first inflate the chunks they need into the sheet's open
 * rows, and both then change cells through ReplaceCells, which marks the chunk stale. Pieces
 * compresses stale chunks again and lists the part in file order, noting where chunks will lie.
 * Saved relies on those notes, so it must follow Pieces and the writing of its result, with no
 * edit between.
 */
#include "terminal/tables/XlsxSheet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/Cp1251.h"
#include "terminal/tables/ExcelWorkbook.h"
#include "terminal/tables/XlsxXml.h"

namespace kestra::tables::xlsx {

namespace {

// The highest row and column numbers accepted; both count from 1, and column 16384 is XFD.
constexpr int kSheetRows = 1048576;
constexpr int kSheetColumns = 16384;
// Rows of a sheet are compressed in chunks of this many.
constexpr int kRowsPerChunk = 256;

// Ends inside the opened sheetData, which the tail closes, so rows can be put between the two. The
// main namespace is the default one here, so rows added under an empty prefix belong to it.
const char kSheetHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
const char kSheetTail[] = "</sheetData></worksheet>";

// Column letters are base 26 without a zero digit, hence the c - 1 in both steps. The last letter
// comes out first: 28 gives B (27 % 26 = 1), then 27 / 26 = 1 gives A, and the second loop turns
// them round to AB. Four places are enough, as no sheet column has more than three letters.
void AppendColumnName(std::string& out, int column)
{
    char letters[4];
    int n = 0;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out += letters[--n];
}

void AppendCellName(std::string& out, int row, int column)
{
    AppendColumnName(out, column);
    out += std::to_string(row);
}

// "AB12" -> row 12, column 28; false unless it is a cell of a sheet.
bool ParseCellName(std::string_view name, int& row, int& column)
{
    std::size_t at = 0;
    column = 0;
    // Stops after three capitals, so column cannot overflow; a fourth letter is then left for the
    // number parser, which fails on it.
    while (at < name.size() && at < 3 && name[at] >= 'A' && name[at] <= 'Z')
        column = column * 26 + (name[at++] - 'A' + 1);
    // Refuses a name without letters, one without digits, and a row with a leading zero, such as
    // A01.
    if (at == 0 || at == name.size() || name[at] == '0') return false;
    const auto [end, ec] = std::from_chars(name.data() + at, name.data() + name.size(), row);
    // The parser must have used up the whole text, so that A1:B2 or A1x does not pass as A1.
    return ec == std::errc() && end == name.data() + name.size() && row >= 1 && row <= kSheetRows && column >= 1 &&
           column <= kSheetColumns;
}

// Unlike in a cell name, leading zeros pass here: 007 is row 7. The number is to be used only when
// the result is true.
bool ParseRowNumber(std::string_view text, int& row)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), row);
    return ec == std::errc() && end == text.data() + text.size() && row >= 1 && row <= kSheetRows;
}

// The qualified name of a start tag: "<x:row r=..." -> "x:row".
std::string_view TagName(std::string_view tag)
{
    std::size_t end = 1;
    // The search string's closing zero counts as a match too, so a zero byte also ends the name.
    while (end < tag.size() && !std::strchr(" \t\r\n/>", tag[end]))
        ++end;
    return tag.substr(1, end - 1);
}

bool IsEmptyTag(std::string_view tag) { return tag.size() >= 2 && tag[tag.size() - 2] == '/'; }

// An empty-element tag made a start tag: "<row r="3"/>" -> "<row r="3">".
std::string OpenedTag(std::string_view tag)
{
    // Drops the slash and the bracket, then any blanks before them. The tag must be an
    // empty-element one, since the last two characters go unchecked.
    std::size_t end = tag.size() - 2;
    while (end > 0 && std::strchr(" \t\r\n", tag[end - 1]))
        --end;
    return std::string(tag.substr(0, end)) + ">";
}

// Whether the XML of a cell holds a formula element.
bool HoldsFormula(std::string_view cell, std::string_view prefix)
{
    // The prefix is put straight before the name, so it has to carry its own colon.
    const std::string open = "<" + std::string(prefix) + "f";
    for (std::size_t at = cell.find(open); at != std::string_view::npos; at = cell.find(open, at + 1)) {
        const std::size_t next = at + open.size();
        // The character after the name decides: an element whose name merely begins with f is not
        // a formula, and the search goes on from there.
        if (next < cell.size() && std::strchr(" \t\r\n/>", cell[next])) return true;
    }
    return false;
}

// Writes one cell in one of three shapes: an empty element for empty text, which serves to keep a
// style, a number, or an inline string. The style is the raw value of the old s attribute and goes
// back unchanged.
void AppendCellXml(std::string& out, std::string_view p, int row, int column, const std::string& text,
                   std::string_view style)
{
    // Tags of the sheet's elements, under its prefix.
    const auto open = [&](std::string_view name) {
        out += '<';
        out += p;
        out += name;
    };
    const auto close = [&](std::string_view name) {
        out += "</";
        out += p;
        out += name;
        out += '>';
    };
    open("c r=\"");
    AppendCellName(out, row, column);
    out += '"';
    if (!style.empty()) {
        out += " s=\"";
        out += style;
        out += '"';
    }
    if (text.empty()) {
        out += "/>";
        return;
    }
    const ExcelCell value = CellTextToVariant(text);
    // Infinity and NaN have no number form in a sheet, so such values fall through and are written
    // as text.
    if (const double* number = std::get_if<double>(&value); number && std::isfinite(*number)) {
        char digits[32];
        // Gives the shortest digits that read back to the same double, whatever the locale; these
        // fit well within 32 characters.
        const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
        out += '>';
        open("v>");
        out.append(digits, end);
        close("v");
        close("c");
        return;
    }
    // Readers may trim blanks at the ends of a text unless told to preserve them. The text is not
    // empty here, so front and back exist, and the casts keep bytes above 127 from reaching
    // isspace as negative values.
    const bool keepBlanks =
        std::isspace(static_cast<unsigned char>(text.front())) || std::isspace(static_cast<unsigned char>(text.back()));
    // An inline string keeps the text in the cell itself, so no shared string table has to be
    // changed along with the sheet.
    out += " t=\"inlineStr\">";
    open("is>");
    open(keepBlanks ? "t xml:space=\"preserve\">" : "t>");
    AppendEscaped(out, kestra::cp1251::ToUtf8(text));
    close("t");
    close("is");
    close("c");
}

}  // namespace

// Reads the rows and cells of a sheet's part, and where the parts around
// them lie; or the rows of one chunk, as the sheet wrote them.
class XlsxSheetReader final : public XmlHandler {
public:
    // Part: a whole worksheet part, whose rows are sealed chunk by chunk.
    // Rows: the rows of a chunk inside one element, which go to the sheet's
    // open rows.
    enum class Mode { Part, Rows };
    // Rows lie at depth 3 in a part, under worksheet and sheetData, but at depth 2 under the
    // single element that OpenChunk wraps round a chunk. With no sheetData to wait for in that
    // mode, the reader is among the rows from the start.
    XlsxSheetReader(XlsxSheet& sheet, Mode mode)
        : m_sheet(sheet), m_mode(mode), m_rowDepth(mode == Mode::Part ? 3 : 2), m_stream(*this)
    {
        m_inData = mode == Mode::Rows;
    }

    bool Feed(std::string_view bytes, bool last) { return m_stream.Feed(bytes, last); }

    bool Start(const char* name, const char** attributes, std::size_t start, std::size_t tagEnd, bool empty) override
    {
        const int depth = ++m_depth;
        const std::string_view local = LocalName(name);
        if (m_mode == Mode::Part && depth <= 2) {
            if (depth == 1) return local == "worksheet";
            if (local == "sheetData") {
                // A second sheetData is refused, as the sheet has room for one run of rows between
                // a head and a tail.
                if (m_seenData) return false;
                m_seenData = true;
                m_inData = true;
                m_dataTagEnd = tagEnd;
                m_dataEmpty = empty;
                TakeHead(name, start, tagEnd, empty);
            } else if (local == "dimension" && !m_seenData) {
                m_dimensionStart = start;
                m_dimensionEnd = tagEnd;
            }
            return true;
        }
        // Elements outside sheetData need no handling: their bytes stay in the head or the tail.
        if (!m_inData) return true;
        if (depth == m_rowDepth) return StartRow(local, attributes, start, tagEnd);
        if (depth == m_rowDepth + 1 && local == "c") return StartCell(attributes, start, tagEnd, empty);
        // Noted per row so that ReplaceCells can skip the formula search in rows that had none
        // when read.
        if (depth == m_rowDepth + 2 && local == "f") m_row.formulas = true;
        return true;
    }

    bool End(const char* name, std::size_t endTagStart, std::size_t end) override
    {
        // Gives the depth of the element being closed, the same number Start saw for it.
        const int depth = m_depth--;
        const std::string_view local = LocalName(name);
        if (m_mode == Mode::Part && depth == 2) {
            if (local == "sheetData" && m_inData) {
                m_inData = false;
                m_dataEndStart = endTagStart;
                // The last chunk has no later row to push it out, so it is sealed here.
                SealPending();
            } else if (local == "dimension" && m_dimensionStart != std::string_view::npos && !m_seenData) {
                m_dimensionEnd = end;
            }
        } else if (m_inData && depth == m_rowDepth + 1 && local == "c") {
            m_cellEnd = end;
        } else if (m_inData && depth == m_rowDepth) {
            EndRow(endTagStart, end);
        }
        return true;
    }

    // After a whole part: the part after the rows.
    bool Finish()
    {
        if (m_mode == Mode::Rows) return true;
        // Fails when the part had no sheetData or ended inside it.
        if (!m_seenData || m_inData) return false;
        const std::string_view after = m_stream.Bytes(m_dataEmpty ? m_dataTagEnd : m_dataEndStart, m_stream.Size());
        // The tail has to begin with the end tag of sheetData. When the element was empty there
        // was none to copy, so it is made here, to match the start tag TakeHead made.
        m_sheet.m_tail = m_dataEmpty ? "</" + m_dataName + ">" + std::string(after) : std::string(after);
        return true;
    }

private:
    // The part up to the rows, split around the dimension element.
    void TakeHead(const char* name, std::size_t start, std::size_t tagEnd, bool empty)
    {
        XlsxSheet& s = m_sheet;
        s.m_prefix = PrefixOf(name);
        m_dataName = name;
        // The text starts at byte 0, so the stream offsets of the dimension serve as indexes into
        // it. For an empty sheetData it stops before the tag, and a plain start tag is put in its
        // place to make room for rows.
        std::string head(m_stream.Bytes(0, empty ? start : tagEnd));
        if (empty) head += "<" + m_dataName + ">";
        if (m_dimensionStart != std::string_view::npos) {
            s.m_hasDimension = true;
            s.m_headBefore = head.substr(0, m_dimensionStart);
            s.m_dimensionTag = head.substr(m_dimensionStart, m_dimensionEnd - m_dimensionStart);
            s.m_headAfter = head.substr(m_dimensionEnd);
        } else {
            s.m_headBefore = std::move(head);
        }
        // The bytes are given up only after the head has been copied out of them.
        m_stream.Release(tagEnd);
    }

    bool StartRow(std::string_view local, const char** attributes, std::size_t start, std::size_t tagEnd)
    {
        if (local != "row") return false;
        // A row without a number follows the one before: after row 3 it is row 4, and the first
        // row is 1.
        int number = m_rowNumber + 1;
        bool named = false;
        for (const char** a = attributes; a[0]; a += 2)
            if (std::strcmp(a[0], "r") == 0) {
                if (!ParseRowNumber(a[1], number)) return false;
                named = true;
            }
        // Numbers must rise strictly, so duplicates and rows out of order are refused. This also
        // brings the rows of a chunk together, so that it can be sealed once and for good.
        if (number <= m_rowNumber || number > kSheetRows) return false;
        m_rowNumber = number;
        m_row = XlsxSheet::Row();
        const std::string_view tag = m_stream.Bytes(start, tagEnd);
        // A row without its number takes it, so that rows put before it
        // later cannot renumber it.
        m_row.open = named ? std::string(tag) : TagWith(tag, "r=\"" + std::to_string(number) + "\"");
        // Marks how far the row's bytes have gone into inner; nothing of its content has been
        // copied yet.
        m_copied = tagEnd;
        m_column = 0;
        return true;
    }

    bool StartCell(const char** attributes, std::size_t start, std::size_t tagEnd, bool empty)
    {
        int row = m_rowNumber, column = m_column + 1;
        bool named = false;
        for (const char** a = attributes; a[0]; a += 2)
            if (std::strcmp(a[0], "r") == 0) {
                if (!ParseCellName(a[1], row, column)) return false;
                named = true;
            }
        // The reference must name the row it stands in, and columns must rise strictly.
        // ReplaceCells and the search in WriteRow depend on that order.
        if (row != m_rowNumber || column <= m_column || column > kSheetColumns) return false;
        m_column = column;
        // The row's content is copied whole at its end, but for the tags
        // that take their references.
        if (named) {
            // The offset the cell will have in inner once the bytes from m_copied on are added.
            // With inner empty and m_copied at 100, a cell starting at 130 gets 30.
            m_row.cells.emplace_back(column, static_cast<std::uint32_t>(m_row.inner.size() + start - m_copied));
        } else {
            // So with a cell without its reference: cells put before it
            // later cannot move it.
            m_row.inner += m_stream.Bytes(m_copied, start);
            m_row.cells.emplace_back(column, static_cast<std::uint32_t>(m_row.inner.size()));
            std::string ref;
            AppendCellName(ref, row, column);
            m_row.inner += TagWith(m_stream.Bytes(start, tagEnd), "r=\"" + ref + "\"");
            m_copied = tagEnd;
        }
        // For a cell with content the end is not known yet; End fills it in.
        m_cellEnd = empty ? tagEnd : std::string_view::npos;
        return true;
    }

    void EndRow(std::size_t innerEnd, std::size_t end)
    {
        // Splits content after the last cell from the cells, so that it stays behind any added
        // later. In a row without cells everything counts as coming before them.
        const std::size_t cellsEnd = m_row.cells.empty() ? innerEnd : m_cellEnd;
        m_row.cellsEnd = static_cast<std::uint32_t>(m_row.inner.size() + cellsEnd - m_copied);
        m_row.inner += m_stream.Bytes(m_copied, innerEnd);
        // A row that carries nothing but its number (and the span of its
        // columns, a hint for readers) is as the export makes them: it may go
        // with its last cell.
        const std::string_view qname = TagName(m_row.open);
        // An emptied open tag tells AppendRow to build the tag from the sheet's prefix, so a row
        // under another prefix must keep its own. A row with a height or a style, for one, keeps
        // its tag and outlives its cells.
        if (!IsEmptyTag(m_row.open) && PrefixOf(qname) == m_sheet.m_prefix &&
            TagWithout(TagWithout(m_row.open, "r"), "spans") == "<" + std::string(qname) + ">")
            m_row.open.clear();
        if (m_mode == Mode::Rows) {
            m_sheet.m_rows.emplace(m_rowNumber, std::move(m_row));
        } else {
            // Rows 1 to 255 fall in chunk 0 and 256 to 511 in chunk 1. A row of another chunk
            // seals the rows gathered so far.
            const int chunk = m_rowNumber / kRowsPerChunk;
            if (chunk != m_pendingChunk) SealPending();
            m_pendingChunk = chunk;
            m_pending.emplace(m_rowNumber, std::move(m_row));
        }
        m_row = XlsxSheet::Row();
        m_stream.Release(end);
    }

    void SealPending()
    {
        if (m_pending.empty()) return;
        m_sheet.Seal(m_pendingChunk, m_pending);
        m_pending.clear();
    }

    XlsxSheet& m_sheet;
    const Mode m_mode;
    const int m_rowDepth;
    XmlStream m_stream;
    int m_depth = 0;
    bool m_seenData = false, m_inData = false, m_dataEmpty = false;
    std::string m_dataName;
    std::size_t m_dataTagEnd = 0, m_dataEndStart = 0;
    std::size_t m_dimensionStart = std::string_view::npos, m_dimensionEnd = 0;
    int m_rowNumber = 0, m_column = 0;
    XlsxSheet::Row m_row;
    std::size_t m_copied = 0, m_cellEnd = 0;
    // The rows of the chunk being read.
    std::map<int, XlsxSheet::Row> m_pending;
    // No row gives -1, so the first row always counts as a change of chunk; the seal it sets off
    // finds nothing pending.
    int m_pendingChunk = -1;
};

XlsxSheet::Builder::Builder()
    : m_sheet(new XlsxSheet()), m_reader(std::make_unique<XlsxSheetReader>(*m_sheet, XlsxSheetReader::Mode::Part))
{
}

XlsxSheet::Builder::~Builder() = default;

// False also once Finish has succeeded, because the reader is gone by then.
bool XlsxSheet::Builder::Feed(std::string_view bytes) { return m_reader && m_reader->Feed(bytes, false); }

std::unique_ptr<XlsxSheet> XlsxSheet::Builder::Finish()
{
    if (!m_reader || !m_reader->Feed({}, true) || !m_reader->Finish()) return nullptr;
    // The reader refers to the sheet, so it goes before the sheet is handed over. A second Finish
    // then returns null.
    m_reader.reset();
    return std::move(m_sheet);
}

std::unique_ptr<XlsxSheet> XlsxSheet::Read(std::string_view xml)
{
    Builder builder;
    if (!builder.Feed(xml)) return nullptr;
    return builder.Finish();
}

std::unique_ptr<XlsxSheet> XlsxSheet::Empty()
{
    auto sheet = std::unique_ptr<XlsxSheet>(new XlsxSheet());
    sheet->m_headBefore = kSheetHead;
    sheet->m_tail = kSheetTail;
    // A new sheet is in no file yet, so it counts as changed before any cell is written.
    sheet->m_changed = true;
    return sheet;
}

XlsxSheet::~XlsxSheet() = default;

void XlsxSheet::Seal(int number, const std::map<int, Row>& rows)
{
    Compress(m_chunks[number], rows.begin(), rows.end());
}

// Writes the rows out, deflates them and notes the rectangle their cells cover; a top of 0 means
// no cells. Rows holding B to D in row 5 and A to C in row 9 give top 5, bottom 9, left 1, right
// 4. Returns false, leaving the old piece as it was, when there are no rows.
bool XlsxSheet::Compress(Chunk& chunk, RowIterator first, RowIterator last)
{
    std::string xml;
    chunk.top = chunk.bottom = chunk.left = chunk.right = 0;
    for (; first != last; ++first) {
        const auto& [row, content] = *first;
        AppendRow(xml, row, content);
        if (content.cells.empty()) continue;
        // Left starts from the first row with cells; starting from 0 would win every later min.
        if (chunk.top == 0) {
            chunk.top = row;
            chunk.left = content.cells.front().first;
        }
        chunk.bottom = row;
        chunk.left = std::min(chunk.left, content.cells.front().first);
        chunk.right = std::max(chunk.right, content.cells.back().first);
    }
    if (xml.empty()) return false;
    chunk.piece = DeflatePiece(xml);
    chunk.held = true;
    return true;
}

bool XlsxSheet::OpenChunk(int number)
{
    const auto found = m_chunks.find(number);
    // A chunk that does not exist has nothing to read, and reading an open one again would bring
    // old rows back, so both count as done.
    if (found == m_chunks.end() || found->second.open) return true;
    Chunk& chunk = found->second;
    std::optional<std::string> stored;
    if (!chunk.held) {
        // A chunk not held in memory lies in the saved file, and is fetched by its place and
        // compressed length. Without a way to fetch it, opening fails.
        stored = m_stored ? m_stored(chunk.from, chunk.length) : std::nullopt;
        if (!stored) return false;
    }
    const auto xml = InflatePiece(chunk.held ? chunk.piece.data : *stored, chunk.piece.size, chunk.piece.crc);
    if (!xml) return false;
    XlsxSheetReader reader(*this, XlsxSheetReader::Mode::Rows);
    // A chunk is a run of rows with no root, which is not a whole XML document, so one element is
    // put round them.
    if (!reader.Feed("<rows>", false) || !reader.Feed(*xml, false) || !reader.Feed("</rows>", true)) {
        // Nothing half read stays.
        const int first = number * kRowsPerChunk;
        m_rows.erase(m_rows.lower_bound(first), m_rows.lower_bound(first + kRowsPerChunk));
        return false;
    }
    chunk.open = true;
    return true;
}

void XlsxSheet::Touch(int row)
{
    Chunk& chunk = m_chunks[row / kRowsPerChunk];
    // A chunk first made here has no stored bytes. Marking it open keeps OpenChunk from trying to
    // read them.
    chunk.open = true;
    chunk.stale = true;
    // A sheet that came without a dimension element is not given one.
    m_dimensionStale = m_hasDimension;
    m_changed = true;
}

// Replaces the cells of columns left to right with fresh ones by building the row's content anew.
// The row's chunk must be open already, and fresh must rise by column within that range. With
// cells in columns 1, 3 and 5, putting 2 and 4 over 2 to 4 copies 1, drops 3, puts 2 and 4 ahead
// of 5, and leaves 1, 2, 4, 5.
void XlsxSheet::ReplaceCells(int number, int left, int right, const std::vector<std::pair<int, std::string>>& fresh)
{
    const auto found = m_rows.find(number);
    if (found == m_rows.end() && fresh.empty()) return;
    Row& row = found != m_rows.end() ? found->second : m_rows[number];
    std::string inner;
    std::vector<std::pair<int, std::uint32_t>> cells;
    // Whatever stands before the first cell is kept in front.
    const std::uint32_t lead = row.cells.empty() ? row.cellsEnd : row.cells.front().second;
    inner.append(row.inner, 0, lead);
    bool put = false;
    const auto putFresh = [&] {
        for (const auto& [column, xml] : fresh) {
            cells.emplace_back(column, static_cast<std::uint32_t>(inner.size()));
            inner += xml;
        }
        put = true;
    };
    bool removed = false, formulaRemoved = false;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const auto [column, from] = row.cells[i];
        // A slice runs to the start of the next cell, so anything between two cells goes with the
        // one before it.
        const std::uint32_t to = i + 1 < row.cells.size() ? row.cells[i + 1].second : row.cellsEnd;
        const std::string_view slice = std::string_view(row.inner).substr(from, to - from);
        if (column >= left && column <= right) {
            removed = true;
            if (row.formulas && HoldsFormula(slice, PrefixOf(TagName(slice)))) formulaRemoved = true;
            continue;
        }
        if (column > right && !put) putFresh();
        cells.emplace_back(column, static_cast<std::uint32_t>(inner.size()));
        inner += slice;
    }
    if (!removed && fresh.empty()) return;
    // With no cell to the right of the range, the fresh ones go last.
    if (!put) putFresh();
    const std::uint32_t cellsEnd = static_cast<std::uint32_t>(inner.size());
    inner.append(row.inner, row.cellsEnd, std::string::npos);
    // Cells written as they were change nothing: the file is not written for them.
    if (found != m_rows.end() && inner == row.inner) return;
    // Recorded only past the comparison above, so a write that changes nothing does not report a
    // lost formula. Once set it stays set here.
    m_formulaRemoved = m_formulaRemoved || formulaRemoved;
    row.inner = std::move(inner);
    row.cells = std::move(cells);
    row.cellsEnd = cellsEnd;
    // Comes before the row may be erased, since the chunk has to be written again even when the
    // row is gone.
    Touch(number);
    if (row.open.empty()) {
        // A row the export made goes with its last cell.
        if (row.cells.empty()) m_rows.erase(number);
        return;
    }
    // The row's span of columns, when it gives one, may no longer hold.
    if (row.open.find("spans") != std::string::npos) row.open = TagWithout(row.open, "spans");
    // AppendRow writes no content after an empty-element tag, so the fresh cells would be lost
    // without a real start tag.
    if (IsEmptyTag(row.open) && !row.inner.empty()) row.open = OpenedTag(row.open);
}

bool XlsxSheet::Clear(int top, int left, int bottom, int right)
{
    // Only chunks with cells in the rectangle are read back.
    for (auto it = m_chunks.lower_bound(top / kRowsPerChunk);
         it != m_chunks.end() && it->first <= bottom / kRowsPerChunk; ++it) {
        const Chunk& chunk = it->second;
        // The rectangle of an open chunk may be out of date, but its rows are in m_rows already
        // and are found below. For the others it is enough to tell whether a cell can be hit.
        if (chunk.open || chunk.top == 0 || chunk.top > bottom || chunk.bottom < top || chunk.left > right ||
            chunk.right < left)
            continue;
        // The chunks are opened before the first cell is removed, so a failure here leaves the
        // cells as they were.
        if (!OpenChunk(it->first)) return false;
    }
    // Row numbers are gathered first because ReplaceCells may erase a row, which would break an
    // iterator standing on it.
    std::vector<int> rows;
    for (auto it = m_rows.lower_bound(top); it != m_rows.end() && it->first <= bottom; ++it)
        rows.push_back(it->first);
    for (int row : rows)
        ReplaceCells(row, left, right, {});
    return true;
}

// Writes texts from column first on, up to last or the end of the texts, whichever comes first.
// Three texts for columns 2 to 5 touch 2 to 4 and leave 5 alone. False means the chunk could not
// be read back, and nothing was changed.
bool XlsxSheet::WriteRow(int row, int first, int last, const std::vector<std::string>& texts)
{
    const int count = std::min(static_cast<int>(texts.size()), last - first + 1);
    if (count <= 0) return true;
    if (!OpenChunk(row / kRowsPerChunk)) return false;
    const auto found = m_rows.find(row);
    const Row* old = found != m_rows.end() ? &found->second : nullptr;
    std::vector<std::pair<int, std::string>> fresh;
    for (int i = 0; i < count; ++i) {
        const int column = first + i;
        // The style of the cell written over stays with the cell.
        std::string_view style;
        if (old) {
            // The comparison looks at columns only, so the 0 paired with the column has no effect.
            const auto cell = std::lower_bound(old->cells.begin(), old->cells.end(), std::make_pair(column, 0u),
                                               [](const auto& a, const auto& b) { return a.first < b.first; });
            if (cell != old->cells.end() && cell->first == column)
                style = TagAttribute(std::string_view(old->inner).substr(cell->second), "s").value_or("");
        }
        // No cell is made for an empty text without a style. The column still lies in the range
        // replaced below, so an old cell there goes.
        if (texts[i].empty() && style.empty()) continue;
        std::string xml;
        AppendCellXml(xml, m_prefix, row, column, texts[i], style);
        fresh.emplace_back(column, std::move(xml));
    }
    ReplaceCells(row, first, first + count - 1, fresh);
    return true;
}

void XlsxSheet::AppendRow(std::string& out, int number, const Row& row) const
{
    if (row.open.empty()) {
        out += '<';
        out += m_prefix;
        out += "row r=\"";
        out += std::to_string(number);
        out += "\">";
        out += row.inner;
        out += "</";
        out += m_prefix;
        out += "row>";
        return;
    }
    out += row.open;
    if (IsEmptyTag(row.open)) return;
    out += row.inner;
    out += "</";
    // The end tag takes its name from the row's own start tag, whose prefix may differ from the
    // sheet's.
    out += TagName(row.open);
    out += '>';
}

// Joins the rectangles kept with the chunks, so no chunk has to be inflated for it. They must be
// up to date, which is why Pieces calls it after compressing. Cells from A5 to D9 give A5:D9, a
// lone B3 gives B3, and a sheet without cells gives A1.
std::string XlsxSheet::Dimension() const
{
    // Left starts one past the last column, so the first chunk with cells replaces it.
    int top = 0, bottom = 0, left = kSheetColumns + 1, right = 0;
    for (const auto& [number, chunk] : m_chunks) {
        if (chunk.top == 0) continue;
        if (top == 0) top = chunk.top;
        bottom = chunk.bottom;
        left = std::min(left, chunk.left);
        right = std::max(right, chunk.right);
    }
    std::string tag = "<" + std::string(TagName(m_dimensionTag)) + " ref=\"";
    if (top == 0) {
        tag += "A1";
    } else {
        AppendCellName(tag, top, left);
        if (top != bottom || left != right) {
            tag += ':';
            AppendCellName(tag, bottom, right);
        }
    }
    return tag + "\"/>";
}

std::vector<PackagePiece> XlsxSheet::Pieces()
{
    // Chunks whose rows changed are compressed again, with where their cells lie.
    for (auto it = m_chunks.begin(); it != m_chunks.end();) {
        Chunk& chunk = it->second;
        if (!chunk.stale) {
            ++it;
            continue;
        }
        const int first = it->first * kRowsPerChunk;
        if (!Compress(chunk, m_rows.lower_bound(first), m_rows.lower_bound(first + kRowsPerChunk))) {
            // A chunk left without rows is dropped whole.
            it = m_chunks.erase(it);
            continue;
        }
        chunk.stale = false;
        ++it;
    }
    if (m_frameStale) {
        m_frame = {DeflatePiece(m_headBefore), DeflatePiece(m_dimensionTag), DeflatePiece(m_headAfter),
                   DeflatePiece(m_tail)};
        m_frameStale = false;
    }
    // Has to come after the frame is compressed, or the new dimension would be overwritten by the
    // old one.
    if (m_dimensionStale) {
        m_dimensionTag = Dimension();
        m_frame[1] = DeflatePiece(m_dimensionTag);
        m_dimensionStale = false;
    }
    std::vector<PackagePiece> pieces;
    std::uint64_t at = 0;
    const auto add = [&](const DeflatedPiece& piece) {
        // The list points into the sheet's own pieces, so it is good only while the sheet lives
        // and is not changed.
        pieces.push_back({&piece, 0, 0, piece.crc, piece.size});
        at += piece.data.size();
    };
    add(m_frame[0]);
    add(m_frame[1]);
    add(m_frame[2]);
    for (auto& [number, chunk] : m_chunks) {
        // Where the chunk will start, in compressed bytes from the start of the sheet's data. With
        // frame pieces of 300, 20 and 10 bytes the first chunk lies at 330, and if it takes 1000,
        // the next lies at 1330.
        chunk.next = at;
        if (chunk.held) {
            add(chunk.piece);
        } else {
            // A chunk not in memory is named by its place in the file saved before, so it can be
            // carried over without being inflated.
            pieces.push_back({nullptr, chunk.from, chunk.length, chunk.piece.crc, chunk.piece.size});
            at += chunk.length;
        }
    }
    add(m_frame[3]);
    return pieces;
}

void XlsxSheet::Saved()
{
    // The chunks lie in the file written: none is held in memory any more.
    for (auto& [number, chunk] : m_chunks) {
        // The length is taken before the data is dropped. Chunks that were not held keep theirs,
        // as only their place changes.
        if (chunk.held) chunk.length = chunk.piece.data.size();
        chunk.from = chunk.next;
        chunk.held = false;
        // Swapping with a new string gives the memory back, where clear could keep it. The size
        // and checksum stay for later reads and saves.
        std::string().swap(chunk.piece.data);
    }
    m_changed = false;
}

}  // namespace kestra::tables::xlsx
