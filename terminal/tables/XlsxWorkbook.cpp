// The .xlsx workbook session of the table export queue (see ExcelWorkbook.h).
#include <zlib.h>

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "platform/Cp1251.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/tables/ExcelWorkbook.h"
#include "terminal/tables/XlsxPackage.h"

namespace kestra::tables {

namespace {

constexpr const char* kOwnerProperty = "KestraTableExport";
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

uint32_t Le16(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// One member of a zip archive, inflated; nullopt when it is missing or the
// archive cannot be read.
std::optional<std::string> ReadZipMember(const std::string& zip, std::string_view name)
{
    if (zip.size() < 22) return std::nullopt;
    // The end record is the last one; it may be followed by a comment.
    size_t end = std::string::npos;
    for (size_t at = zip.size() - 22;; --at) {
        if (Le32(zip, at) == 0x06054b50) {
            end = at;
            break;
        }
        if (at == 0 || zip.size() - at > 22 + 0xFFFF) break;
    }
    if (end == std::string::npos) return std::nullopt;
    const uint32_t count = Le16(zip, end + 10);
    size_t at = Le32(zip, end + 16);
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || Le32(zip, at) != 0x02014b50) return std::nullopt;
        const uint32_t method = Le16(zip, at + 10);
        const uint32_t packed = Le32(zip, at + 20);
        const uint32_t size = Le32(zip, at + 24);
        const uint32_t nameLength = Le16(zip, at + 28);
        const uint32_t extra = Le16(zip, at + 30);
        const uint32_t comment = Le16(zip, at + 32);
        const uint32_t local = Le32(zip, at + 42);
        if (at + 46 + nameLength > zip.size()) return std::nullopt;
        if (std::string_view(zip).substr(at + 46, nameLength) == name) {
            if (local + 30 > zip.size() || Le32(zip, local) != 0x04034b50) return std::nullopt;
            const size_t data = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
            if (data + packed > zip.size() || size > (64u << 20)) return std::nullopt;
            if (method == 0) return zip.substr(data, packed);
            if (method != 8) return std::nullopt;
            std::string out(size, '\0');
            z_stream z{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = size;
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (rc != Z_STREAM_END || z.total_out != size) return std::nullopt;
            return out;
        }
        at += 46 + nameLength + extra + comment;
    }
    return std::nullopt;
}

bool IsValidSheetName(const std::string& name)
{
    if (name.empty() || name.size() > 31 || name.front() == '\'' || name.back() == '\'') return false;
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

// Rows of a sheet are written, and kept compressed, in chunks of this many.
constexpr int kChunkRows = 256;

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char* const kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A Windows-1251 text as XML character data in UTF-8; characters that XML
// cannot hold are left out.
void AppendXmlText(std::string& out, std::string_view cp1251)
{
    for (char c : kestra::cp1251::ToUtf8(cp1251)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
            break;
        }
    }
}

void AppendCellName(std::string& out, int row, int column)
{
    char letters[4];
    int n = 0;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out += letters[--n];
    out += std::to_string(row);
}

void AppendCell(std::string& out, int row, int column, const ExcelCell& value)
{
    out += "<c r=\"";
    AppendCellName(out, row, column);
    if (const double* number = std::get_if<double>(&value); number && std::isfinite(*number)) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
        out += "\"><v>";
        out.append(digits, end);
        out += "</v></c>";
        return;
    }
    std::string text;
    if (const double* number = std::get_if<double>(&value))
        text = std::to_string(*number);
    else
        text = std::get<std::string>(value);
    const bool keepBlanks = !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                                              std::isspace(static_cast<unsigned char>(text.back())));
    out += keepBlanks ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" : "\" t=\"inlineStr\"><is><t>";
    AppendXmlText(out, text);
    out += "</t></is></c>";
}

class XlsxWorkbook final : public ExcelWorkbook {
public:
    ExcelResult Open(const std::string&) override
    {
        // A workbook cannot be read back: the queue then adds a new one.
        return ExcelResult::Failed;
    }

    ExcelResult Add() override
    {
        m_open = true;
        m_sheets.clear();
        m_dirty = true;
        return ExcelResult::Ok;
    }

    ExcelResult SaveAs(const std::string& path) override
    {
        if (!m_open) return ExcelResult::Failed;
        m_path = path;
        m_dirty = true;
        return Flush();
    }

    ExcelResult EnsureSheet(const std::string& name) override
    {
        if (!m_open) return ExcelResult::Failed;
        for (const auto& sheet : m_sheets)
            if (sheet->name == name) return ExcelResult::Ok;
        // The workbook program refuses these names, and a name that differs
        // from an existing one only in case.
        if (!IsValidSheetName(name) || FindSheet(name)) return ExcelResult::Failed;
        m_sheets.push_back(std::make_unique<Sheet>());
        m_sheets.back()->name = name;
        m_dirty = true;
        return ExcelResult::Ok;
    }

    ExcelResult ClearRange(const std::string& name, int row1, int column1, int row2, int column2) override
    {
        Sheet* sheet = FindSheet(name);
        if (!sheet || !IsCell(row1, column1) || !IsCell(row2, column2)) return ExcelResult::Failed;
        const int top = std::min(row1, row2), bottom = std::max(row1, row2);
        const int left = std::min(column1, column2), right = std::max(column1, column2);
        auto it = sheet->cells.lower_bound({top, 0});
        while (it != sheet->cells.end() && it->first.first <= bottom) {
            const auto [row, column] = it->first;
            if (column >= left && column <= right) {
                sheet->Touch(row);
                it = sheet->cells.erase(it);
            } else {
                ++it;
            }
        }
        m_dirty = true;
        return ExcelResult::Ok;
    }

    ExcelResult WriteRows(const std::string& name, int firstColumn, int rowOffset, int lastColumnNumber,
                          const ExcelRowBlock& rows) override
    {
        Sheet* sheet = FindSheet(name);
        if (!sheet) return ExcelResult::Failed;
        for (const auto& [n, texts] : rows) {
            const int row = rowOffset + n;
            if (!IsCell(row, firstColumn) || !IsCell(row, lastColumnNumber)) return ExcelResult::Failed;
            for (size_t i = 0; i < texts.size() && firstColumn + static_cast<int>(i) <= lastColumnNumber; ++i) {
                const std::pair<int, int> at{row, firstColumn + static_cast<int>(i)};
                if (texts[i].empty())
                    sheet->cells.erase(at);
                else
                    sheet->cells[at] = CellTextToVariant(texts[i]);
            }
            sheet->Touch(row);
            m_dirty = true;
        }
        return ExcelResult::Ok;
    }

    ExcelResult Flush() override
    {
        if (!m_open || m_path.empty()) return ExcelResult::Failed;
        if (!m_dirty) return ExcelResult::Ok;
        const std::filesystem::path file(kestra::cp1251::ToUtf8(m_path));
        std::error_code ec;
        // Never write over a file that this terminal did not write.
        if (std::filesystem::exists(file, ec) && !IsOwnWorkbookFile(file.string())) return ExcelResult::ForeignFile;
        std::filesystem::path temporary = file;
        temporary += ".tmp";
        if (!WriteFile(temporary.string())) {
            std::filesystem::remove(temporary, ec);
            return ExcelResult::Failed;
        }
        std::filesystem::rename(temporary, file, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            return ExcelResult::Failed;
        }
        m_dirty = false;
        return ExcelResult::Ok;
    }

    void Close() override {}

private:
    struct Sheet {
        std::string name;
        std::map<std::pair<int, int>, ExcelCell> cells;  // (row, column), 1-based
        // The compressed rows of each chunk that holds cells, by chunk
        // number; a chunk whose rows changed since it was compressed is
        // named in `stale`.
        std::map<int, DeflatedPiece> chunks;
        std::set<int> stale;

        void Touch(int row) { stale.insert(row / kChunkRows); }
        // Compresses again the chunks whose rows changed.
        void Recompress()
        {
            for (int chunk : stale) {
                const int first = chunk * kChunkRows, last = first + kChunkRows - 1;
                std::string xml;
                int open = 0;
                for (auto it = cells.lower_bound({first, 0}); it != cells.end() && it->first.first <= last; ++it) {
                    const auto [row, column] = it->first;
                    if (row != open) {
                        if (open != 0) xml += "</row>";
                        xml += "<row r=\"" + std::to_string(row) + "\">";
                        open = row;
                    }
                    AppendCell(xml, row, column, it->second);
                }
                if (open == 0) {
                    chunks.erase(chunk);
                    continue;
                }
                xml += "</row>";
                chunks[chunk] = DeflatePiece(xml);
            }
            stale.clear();
        }
    };

    static bool IsCell(int row, int column)
    {
        return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
    }

    // Exactly named, else named alike without regard to case (as the workbook
    // program looks sheets up by name).
    Sheet* FindSheet(const std::string& name)
    {
        for (auto& sheet : m_sheets)
            if (sheet->name == name) return sheet.get();
        for (auto& sheet : m_sheets)
            if (kestra::cp1251::EqualNoCase(sheet->name, name)) return sheet.get();
        return nullptr;
    }

    // The parts of the package besides the sheets' rows.
    std::string ContentTypes(std::size_t sheets) const
    {
        std::string xml = kXmlHead;
        xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/styles.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
               "<Override PartName=\"/docProps/custom.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
        for (std::size_t i = 1; i <= sheets; ++i)
            xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
                   ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        return xml + "</Types>";
    }

    std::string Workbook() const
    {
        std::vector<std::string> names;
        for (const auto& sheet : m_sheets)
            names.push_back(sheet->name);
        // A workbook has at least one sheet: an empty one when none was named.
        if (names.empty()) names.push_back("Sheet1");
        std::string xml = kXmlHead;
        xml += std::string("<workbook xmlns=\"") + kMainNamespace + "\" xmlns:r=\"" + kRelationships + "\"><sheets>";
        for (std::size_t i = 0; i < names.size(); ++i) {
            xml += "<sheet name=\"";
            AppendXmlText(xml, names[i]);
            xml += "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
        }
        return xml + "</sheets></workbook>";
    }

    std::string WorkbookRelations(std::size_t sheets) const
    {
        std::string xml = kXmlHead;
        xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (std::size_t i = 1; i <= sheets; ++i)
            xml += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelationships +
                   "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
        xml += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + kRelationships +
               "/styles\" Target=\"styles.xml\"/>";
        return xml + "</Relationships>";
    }

    static const std::vector<std::pair<std::string, DeflatedPiece>>& FixedParts()
    {
        static const std::vector<std::pair<std::string, DeflatedPiece>> parts = [] {
            std::vector<std::pair<std::string, DeflatedPiece>> p;
            p.emplace_back("_rels/.rels",
                           DeflatePiece(std::string(kXmlHead) +
                                        "<Relationships "
                                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                        "<Relationship Id=\"rId1\" Type=\"" +
                                        kRelationships +
                                        "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                        "<Relationship Id=\"rId2\" Type=\"" +
                                        kRelationships +
                                        "/custom-properties\" Target=\"docProps/custom.xml\"/></Relationships>"));
            // The mark by which the terminal knows the workbooks it wrote.
            p.emplace_back("docProps/custom.xml",
                           DeflatePiece(std::string(kXmlHead) +
                                        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                        "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/"
                                        "officeDocument/2006/docPropsVTypes\"><property "
                                        "fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"" +
                                        kOwnerProperty + "\"><vt:lpwstr>1</vt:lpwstr></property></Properties>"));
            p.emplace_back(
                "xl/styles.xml",
                DeflatePiece(std::string(kXmlHead) + "<styleSheet xmlns=\"" + kMainNamespace +
                             "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
                             "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
                             "<left/><right/><top/><bottom/><diagonal/></border></borders>"
                             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                             "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                             "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
                             "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>"));
            p.emplace_back("sheet head", DeflatePiece(std::string(kXmlHead) + "<worksheet xmlns=\"" + kMainNamespace +
                                                      "\" xmlns:r=\"" + kRelationships + "\"><sheetData>"));
            p.emplace_back("sheet tail", DeflatePiece("</sheetData></worksheet>"));
            return p;
        }();
        return parts;
    }

    bool WriteFile(const std::string& utf8Path)
    {
        const auto& fixed = FixedParts();
        const std::size_t sheets = std::max<std::size_t>(m_sheets.size(), 1);
        const DeflatedPiece types = DeflatePiece(ContentTypes(sheets));
        const DeflatedPiece workbook = DeflatePiece(Workbook());
        const DeflatedPiece relations = DeflatePiece(WorkbookRelations(sheets));
        std::vector<ZipMember> members;
        members.push_back({"[Content_Types].xml", {&types}});
        members.push_back({fixed[0].first, {&fixed[0].second}});
        members.push_back({fixed[1].first, {&fixed[1].second}});
        members.push_back({"xl/workbook.xml", {&workbook}});
        members.push_back({"xl/_rels/workbook.xml.rels", {&relations}});
        members.push_back({fixed[2].first, {&fixed[2].second}});
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            Sheet& sheet = *m_sheets[i];
            sheet.Recompress();
            ZipMember member{"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", {&fixed[3].second}};
            for (const auto& [chunk, piece] : sheet.chunks)
                member.pieces.push_back(&piece);
            member.pieces.push_back(&fixed[4].second);
            members.push_back(std::move(member));
        }
        if (m_sheets.empty()) members.push_back({"xl/worksheets/sheet1.xml", {&fixed[3].second, &fixed[4].second}});
        return WriteZipFile(utf8Path, members);
    }

    bool m_open = false;
    bool m_dirty = false;
    std::string m_path;  // Windows-1251, as the settings hold it
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

}  // namespace

ExcelCell CellTextToVariant(const std::string& text)
{
    if (text.find('.') != std::string::npos) {
        // strtod in the "C" locale: numbers never depend on the user's locale.
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        char* end = nullptr;
        errno = 0;
        const double value = strtod_l(text.c_str(), &end, c);
        if (end && end != text.c_str() && *end == '\0') return value;
    }
    return text;
}

bool IsOwnWorkbookFile(const std::string& utf8Path)
{
    const std::optional<std::string> zip = kestra::ReadWholeFile(utf8Path);
    if (!zip) return false;
    const std::optional<std::string> custom = ReadZipMember(*zip, "docProps/custom.xml");
    return custom && custom->find(std::string("name=\"") + kOwnerProperty + "\"") != std::string::npos;
}

std::unique_ptr<ExcelWorkbook> MakeXlsxWorkbook() { return std::make_unique<XlsxWorkbook>(); }

}  // namespace kestra::tables
