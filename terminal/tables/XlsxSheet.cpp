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

constexpr int kSheetRows = 1048576;
constexpr int kSheetColumns = 16384;
// Rows of a sheet are compressed in chunks of this many.
constexpr int kRowsPerChunk = 256;

const char kSheetHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
const char kSheetTail[] = "</sheetData></worksheet>";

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
    while (at < name.size() && at < 3 && name[at] >= 'A' && name[at] <= 'Z')
        column = column * 26 + (name[at++] - 'A' + 1);
    if (at == 0 || at == name.size() || name[at] == '0') return false;
    const auto [end, ec] = std::from_chars(name.data() + at, name.data() + name.size(), row);
    return ec == std::errc() && end == name.data() + name.size() && row >= 1 && row <= kSheetRows && column >= 1 &&
           column <= kSheetColumns;
}

bool ParseRowNumber(std::string_view text, int& row)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), row);
    return ec == std::errc() && end == text.data() + text.size() && row >= 1 && row <= kSheetRows;
}

// The qualified name of a start tag: "<x:row r=..." -> "x:row".
std::string_view TagName(std::string_view tag)
{
    std::size_t end = 1;
    while (end < tag.size() && !std::strchr(" \t\r\n/>", tag[end]))
        ++end;
    return tag.substr(1, end - 1);
}

bool IsEmptyTag(std::string_view tag) { return tag.size() >= 2 && tag[tag.size() - 2] == '/'; }

// An empty-element tag made a start tag: "<row r="3"/>" -> "<row r="3">".
std::string OpenedTag(std::string_view tag)
{
    std::size_t end = tag.size() - 2;
    while (end > 0 && std::strchr(" \t\r\n", tag[end - 1]))
        --end;
    return std::string(tag.substr(0, end)) + ">";
}

// Whether the XML of a cell holds a formula element.
bool HoldsFormula(std::string_view cell, std::string_view prefix)
{
    const std::string open = "<" + std::string(prefix) + "f";
    for (std::size_t at = cell.find(open); at != std::string_view::npos; at = cell.find(open, at + 1)) {
        const std::size_t next = at + open.size();
        if (next < cell.size() && std::strchr(" \t\r\n/>", cell[next])) return true;
    }
    return false;
}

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
    if (const double* number = std::get_if<double>(&value); number && std::isfinite(*number)) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
        out += '>';
        open("v>");
        out.append(digits, end);
        close("v");
        close("c");
        return;
    }
    const bool keepBlanks =
        std::isspace(static_cast<unsigned char>(text.front())) || std::isspace(static_cast<unsigned char>(text.back()));
    out += " t=\"inlineStr\">";
    open("is>");
    open(keepBlanks ? "t xml:space=\"preserve\">" : "t>");
    AppendEscaped(out, kestra::cp1251::ToUtf8(text));
    close("t");
    close("is");
    close("c");
}

}  // namespace

// Reads the sheet's rows and cells and where the parts around them lie.
class XlsxSheet::Reader final : public XmlHandler {
public:
    Reader(std::string_view xml, XlsxSheet& sheet) : m_xml(xml), m_sheet(sheet) {}

    bool Start(const char* name, const char** attributes, std::size_t start, std::size_t tagEnd, bool empty) override
    {
        const int depth = ++m_depth;
        const std::string_view local = LocalName(name);
        if (depth == 1) return local == "worksheet";
        if (depth == 2) {
            if (local == "sheetData") {
                if (m_dataStart != std::string_view::npos) return false;
                m_dataStart = start;
                m_dataTagEnd = tagEnd;
                m_dataEmpty = empty;
                m_sheet.m_prefix = PrefixOf(name);
                m_inData = true;
            } else if (local == "dimension" && m_dataStart == std::string_view::npos) {
                m_dimensionStart = start;
                m_dimensionEnd = tagEnd;
            }
            return true;
        }
        if (!m_inData) return true;
        if (depth == 3) return StartRow(local, attributes, start, tagEnd);
        if (depth == 4 && local == "c") return StartCell(attributes, start, tagEnd, empty);
        if (depth == 5 && local == "f") m_row.formulas = true;
        return true;
    }

    bool End(const char* name, std::size_t endTagStart, std::size_t end) override
    {
        const int depth = m_depth--;
        const std::string_view local = LocalName(name);
        if (depth == 2 && local == "sheetData" && m_inData) {
            m_inData = false;
            m_dataEndStart = endTagStart;
        } else if (depth == 2 && local == "dimension" && m_dimensionStart != std::string_view::npos &&
                   m_dataStart == std::string_view::npos) {
            m_dimensionEnd = end;
        } else if (m_inData && depth == 4 && local == "c") {
            m_cellEnd = end;
        } else if (m_inData && depth == 3) {
            EndRow(endTagStart);
        }
        return true;
    }

    // After a whole document: the parts around the rows.
    bool Finish()
    {
        if (m_dataStart == std::string_view::npos) return false;
        XlsxSheet& s = m_sheet;
        const std::string qname(TagName(m_xml.substr(m_dataStart)));
        std::string head, tail;
        if (m_dataEmpty) {
            head = std::string(m_xml.substr(0, m_dataStart)) + "<" + qname + ">";
            tail = "</" + qname + ">" + std::string(m_xml.substr(m_dataTagEnd));
        } else {
            head = m_xml.substr(0, m_dataTagEnd);
            tail = m_xml.substr(m_dataEndStart);
        }
        if (m_dimensionStart != std::string_view::npos) {
            s.m_hasDimension = true;
            s.m_headBefore = head.substr(0, m_dimensionStart);
            s.m_dimensionTag = head.substr(m_dimensionStart, m_dimensionEnd - m_dimensionStart);
            s.m_headAfter = head.substr(m_dimensionEnd);
        } else {
            s.m_headBefore = std::move(head);
        }
        s.m_tail = std::move(tail);
        return true;
    }

private:
    bool StartRow(std::string_view local, const char** attributes, std::size_t start, std::size_t tagEnd)
    {
        if (local != "row") return false;
        int number = m_rowNumber + 1;
        bool named = false;
        for (const char** a = attributes; a[0]; a += 2)
            if (std::strcmp(a[0], "r") == 0) {
                if (!ParseRowNumber(a[1], number)) return false;
                named = true;
            }
        if (number <= m_rowNumber || number > kSheetRows) return false;
        m_rowNumber = number;
        m_row = Row();
        const std::string_view tag = m_xml.substr(start, tagEnd - start);
        // A row without its number takes it, so that rows put before it
        // later cannot renumber it.
        m_row.open = named ? std::string(tag) : TagWith(tag, "r=\"" + std::to_string(number) + "\"");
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
        if (row != m_rowNumber || column <= m_column || column > kSheetColumns) return false;
        m_column = column;
        // The row's content is copied whole at its end, but for the tags
        // that take their references.
        if (named) {
            m_row.cells.emplace_back(column, static_cast<std::uint32_t>(m_row.inner.size() + start - m_copied));
        } else {
            // So with a cell without its reference: cells put before it
            // later cannot move it.
            m_row.inner += m_xml.substr(m_copied, start - m_copied);
            m_row.cells.emplace_back(column, static_cast<std::uint32_t>(m_row.inner.size()));
            std::string ref;
            AppendCellName(ref, row, column);
            m_row.inner += TagWith(m_xml.substr(start, tagEnd - start), "r=\"" + ref + "\"");
            m_copied = tagEnd;
        }
        m_cellEnd = empty ? tagEnd : std::string_view::npos;
        return true;
    }

    void EndRow(std::size_t innerEnd)
    {
        const std::size_t cellsEnd = m_row.cells.empty() ? innerEnd : m_cellEnd;
        m_row.cellsEnd = static_cast<std::uint32_t>(m_row.inner.size() + cellsEnd - m_copied);
        m_row.inner += m_xml.substr(m_copied, innerEnd - m_copied);
        // A row that carries nothing but its number (and the span of its
        // columns, a hint for readers) is as the export makes them: it may go
        // with its last cell.
        const std::string_view qname = TagName(m_row.open);
        if (!IsEmptyTag(m_row.open) && PrefixOf(qname) == m_sheet.m_prefix &&
            TagWithout(TagWithout(m_row.open, "r"), "spans") == "<" + std::string(qname) + ">")
            m_row.open.clear();
        m_sheet.m_rows.emplace(m_rowNumber, std::move(m_row));
        m_sheet.m_stale.insert(m_rowNumber / kRowsPerChunk);
        m_row = Row();
    }

    std::string_view m_xml;
    XlsxSheet& m_sheet;
    int m_depth = 0;
    std::size_t m_dataStart = std::string_view::npos, m_dataTagEnd = 0, m_dataEndStart = 0;
    bool m_dataEmpty = false, m_inData = false;
    std::size_t m_dimensionStart = std::string_view::npos, m_dimensionEnd = 0;
    int m_rowNumber = 0, m_column = 0;
    Row m_row;
    std::size_t m_copied = 0, m_cellEnd = 0;
};

std::unique_ptr<XlsxSheet> XlsxSheet::Read(std::string_view xml)
{
    auto sheet = std::unique_ptr<XlsxSheet>(new XlsxSheet());
    Reader reader(xml, *sheet);
    if (!ParseXml(xml, reader) || !reader.Finish()) return nullptr;
    return sheet;
}

std::unique_ptr<XlsxSheet> XlsxSheet::Empty()
{
    auto sheet = std::unique_ptr<XlsxSheet>(new XlsxSheet());
    sheet->m_headBefore = kSheetHead;
    sheet->m_tail = kSheetTail;
    sheet->m_changed = true;
    return sheet;
}

void XlsxSheet::Touch(int row)
{
    m_stale.insert(row / kRowsPerChunk);
    m_dimensionStale = m_hasDimension;
    m_changed = true;
}

void XlsxSheet::ReplaceCells(int number, int left, int right, const std::vector<std::pair<int, std::string>>& fresh)
{
    const auto found = m_rows.find(number);
    if (found == m_rows.end() && fresh.empty()) return;
    Row& row = found != m_rows.end() ? found->second : m_rows[number];
    std::string inner;
    std::vector<std::pair<int, std::uint32_t>> cells;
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
    bool removed = false;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const auto [column, from] = row.cells[i];
        const std::uint32_t to = i + 1 < row.cells.size() ? row.cells[i + 1].second : row.cellsEnd;
        const std::string_view slice = std::string_view(row.inner).substr(from, to - from);
        if (column >= left && column <= right) {
            removed = true;
            if (row.formulas && HoldsFormula(slice, PrefixOf(TagName(slice)))) m_formulaRemoved = true;
            continue;
        }
        if (column > right && !put) putFresh();
        cells.emplace_back(column, static_cast<std::uint32_t>(inner.size()));
        inner += slice;
    }
    if (!removed && fresh.empty()) return;
    if (!put) putFresh();
    const std::uint32_t cellsEnd = static_cast<std::uint32_t>(inner.size());
    inner.append(row.inner, row.cellsEnd, std::string::npos);
    row.inner = std::move(inner);
    row.cells = std::move(cells);
    row.cellsEnd = cellsEnd;
    Touch(number);
    if (row.open.empty()) {
        // A row the export made goes with its last cell.
        if (row.cells.empty()) m_rows.erase(number);
        return;
    }
    // The row's span of columns, when it gives one, may no longer hold.
    if (row.open.find("spans") != std::string::npos) row.open = TagWithout(row.open, "spans");
    if (IsEmptyTag(row.open) && !row.inner.empty()) row.open = OpenedTag(row.open);
}

void XlsxSheet::Clear(int top, int left, int bottom, int right)
{
    std::vector<int> rows;
    for (auto it = m_rows.lower_bound(top); it != m_rows.end() && it->first <= bottom; ++it)
        rows.push_back(it->first);
    for (int row : rows)
        ReplaceCells(row, left, right, {});
}

void XlsxSheet::WriteRow(int row, int first, int last, const std::vector<std::string>& texts)
{
    const int count = std::min(static_cast<int>(texts.size()), last - first + 1);
    if (count <= 0) return;
    const auto found = m_rows.find(row);
    const Row* old = found != m_rows.end() ? &found->second : nullptr;
    std::vector<std::pair<int, std::string>> fresh;
    for (int i = 0; i < count; ++i) {
        const int column = first + i;
        // The style of the cell written over stays with the cell.
        std::string_view style;
        if (old) {
            const auto cell = std::lower_bound(old->cells.begin(), old->cells.end(), std::make_pair(column, 0u),
                                               [](const auto& a, const auto& b) { return a.first < b.first; });
            if (cell != old->cells.end() && cell->first == column)
                style = TagAttribute(std::string_view(old->inner).substr(cell->second), "s").value_or("");
        }
        if (texts[i].empty() && style.empty()) continue;
        std::string xml;
        AppendCellXml(xml, m_prefix, row, column, texts[i], style);
        fresh.emplace_back(column, std::move(xml));
    }
    ReplaceCells(row, first, first + count - 1, fresh);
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
    out += TagName(row.open);
    out += '>';
}

std::string XlsxSheet::Dimension() const
{
    int top = 0, bottom = 0, left = kSheetColumns + 1, right = 0;
    for (const auto& [number, row] : m_rows) {
        if (row.cells.empty()) continue;
        if (top == 0) top = number;
        bottom = number;
        left = std::min(left, row.cells.front().first);
        right = std::max(right, row.cells.back().first);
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

std::vector<const DeflatedPiece*> XlsxSheet::Pieces()
{
    if (m_frameStale) {
        m_frame = {DeflatePiece(m_headBefore), DeflatePiece(m_dimensionTag), DeflatePiece(m_headAfter),
                   DeflatePiece(m_tail)};
        m_frameStale = false;
    }
    if (m_dimensionStale) {
        m_dimensionTag = Dimension();
        m_frame[1] = DeflatePiece(m_dimensionTag);
        m_dimensionStale = false;
    }
    for (int chunk : m_stale) {
        std::string xml;
        const int first = chunk * kRowsPerChunk;
        for (auto it = m_rows.lower_bound(first); it != m_rows.end() && it->first < first + kRowsPerChunk; ++it)
            AppendRow(xml, it->first, it->second);
        if (xml.empty())
            m_chunks.erase(chunk);
        else
            m_chunks[chunk] = DeflatePiece(xml);
    }
    m_stale.clear();
    std::vector<const DeflatedPiece*> pieces{&m_frame[0], &m_frame[1], &m_frame[2]};
    for (const auto& [chunk, piece] : m_chunks)
        pieces.push_back(&piece);
    pieces.push_back(&m_frame[3]);
    return pieces;
}

}  // namespace kestra::tables::xlsx
