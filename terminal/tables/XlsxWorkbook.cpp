// The .xlsx workbook session of the table export queue (see ExcelWorkbook.h).
#include <xlsxwriter.h>
#include <zlib.h>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/tables/ExcelWorkbook.h"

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
        for (const Sheet& sheet : m_sheets)
            if (sheet.name == name) return ExcelResult::Ok;
        // The workbook program refuses these names, and a name that differs
        // from an existing one only in case.
        if (!IsValidSheetName(name) || FindSheet(name)) return ExcelResult::Failed;
        m_sheets.push_back(Sheet{name, {}});
        m_dirty = true;
        return ExcelResult::Ok;
    }

    ExcelResult ClearRange(const std::string& name, int row1, int column1, int row2, int column2) override
    {
        Sheet* sheet = FindSheet(name);
        if (!sheet || !IsCell(row1, column1) || !IsCell(row2, column2)) return ExcelResult::Failed;
        const int top = std::min(row1, row2), bottom = std::max(row1, row2);
        const int left = std::min(column1, column2), right = std::max(column1, column2);
        std::erase_if(sheet->cells, [&](const auto& cell) {
            const auto [row, column] = cell.first;
            return row >= top && row <= bottom && column >= left && column <= right;
        });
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
            m_dirty = true;
        }
        return ExcelResult::Ok;
    }

    ExcelResult Flush() override
    {
        if (!m_open || m_path.empty()) return ExcelResult::Failed;
        if (!m_dirty) return ExcelResult::Ok;
        const std::filesystem::path file = kestra::platform::FilePath(m_path);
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
    };

    static bool IsCell(int row, int column)
    {
        return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
    }

    // Exactly named, else named alike without regard to case (as the workbook
    // program looks sheets up by name).
    Sheet* FindSheet(const std::string& name)
    {
        for (Sheet& sheet : m_sheets)
            if (sheet.name == name) return &sheet;
        for (Sheet& sheet : m_sheets)
            if (kestra::cp1251::EqualNoCase(sheet.name, name)) return &sheet;
        return nullptr;
    }

    bool WriteFile(const std::string& utf8Path) const
    {
        lxw_workbook_options options{};
        lxw_workbook* book = workbook_new_opt(utf8Path.c_str(), &options);
        if (!book) return false;
        bool ok = workbook_set_custom_property_string(book, kOwnerProperty, "1") == LXW_NO_ERROR;
        for (const Sheet& sheet : m_sheets) {
            lxw_worksheet* ws = workbook_add_worksheet(book, kestra::cp1251::ToUtf8(sheet.name).c_str());
            if (!ws) {
                ok = false;
                break;
            }
            for (const auto& [at, value] : sheet.cells) {
                const lxw_row_t row = static_cast<lxw_row_t>(at.first - 1);
                const lxw_col_t column = static_cast<lxw_col_t>(at.second - 1);
                lxw_error e =
                    std::holds_alternative<double>(value)
                        ? worksheet_write_number(ws, row, column, std::get<double>(value), nullptr)
                        : worksheet_write_string(ws, row, column,
                                                 kestra::cp1251::ToUtf8(std::get<std::string>(value)).c_str(), nullptr);
                if (e != LXW_NO_ERROR) ok = false;
            }
        }
        if (m_sheets.empty()) workbook_add_worksheet(book, nullptr);
        const bool closed = workbook_close(book) == LXW_NO_ERROR;
        return ok && closed;
    }

    bool m_open = false;
    bool m_dirty = false;
    std::string m_path;  // Windows-1251, as the settings hold it
    std::vector<Sheet> m_sheets;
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
