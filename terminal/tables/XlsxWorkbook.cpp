// The .xlsx workbook session of the table export queue (see ExcelWorkbook.h).
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/FilePath.h"
#include "terminal/tables/ExcelWorkbook.h"
#include "terminal/tables/XlsxBook.h"
#include "terminal/tables/XlsxPackage.h"

namespace kestra::tables {

namespace {

using xlsx::XlsxBook;

constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;

bool IsValidSheetName(const std::string& name)
{
    if (name.empty() || name.size() > 31 || name.front() == '\'' || name.back() == '\'') return false;
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

bool IsSheetCell(int row, int column)
{
    return row >= 1 && row <= kMaxSheetRows && column >= 1 && column <= kMaxSheetColumns;
}

class XlsxWorkbook final : public ExcelWorkbook {
public:
    ExcelResult Open(const std::string& path) override
    {
        SetPath(path);
        return Load();
    }

    ExcelResult Refresh() override
    {
        if (m_path.empty()) return ExcelResult::Failed;
        if (IdentityOf(m_file) == m_identity) return Current();
        const ExcelResult loaded = Load();
        if (loaded == ExcelResult::Failed) {
            // The file went: a new workbook takes its place.
            m_book = XlsxBook::New();
            GiveStoredBytes();
            m_state = State::Ready;
            return ExcelResult::Reopened;
        }
        return loaded == ExcelResult::Ok ? ExcelResult::Reopened : loaded;
    }

    ExcelResult Add() override
    {
        m_book = XlsxBook::New();
        GiveStoredBytes();
        m_state = State::Ready;
        return ExcelResult::Ok;
    }

    ExcelResult SaveAs(const std::string& path) override
    {
        // Only a workbook held whole in memory goes to a new file; it is
        // written at the flush that ends the pass.
        if (m_state != State::Ready || !m_book->IsNew()) return ExcelResult::Failed;
        SetPath(path);
        m_identity.reset();
        return ExcelResult::Ok;
    }

    ExcelResult EnsureSheet(const std::string& name) override
    {
        if (m_state != State::Ready) return Current();
        if (m_book->FindSheet(name, false) >= 0) return ExcelResult::Ok;
        // The workbook program refuses these names, and a name that differs
        // from an existing one only in case.
        if (!IsValidSheetName(name) || m_book->FindSheet(name, true) >= 0) return ExcelResult::Failed;
        m_book->AddSheet(name);
        return ExcelResult::Ok;
    }

    ExcelResult ClearRange(const std::string& name, int row1, int column1, int row2, int column2) override
    {
        if (!IsSheetCell(row1, column1) || !IsSheetCell(row2, column2)) return ExcelResult::Failed;
        xlsx::XlsxSheet* sheet = nullptr;
        if (const ExcelResult found = FindCells(name, sheet); found != ExcelResult::Ok) return found;
        if (!sheet->Clear(std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
                          std::max(column1, column2)))
            return StoredRowsLost();
        return ExcelResult::Ok;
    }

    ExcelResult WriteRows(const std::string& name, int firstColumn, int rowOffset, int lastColumnNumber,
                          const ExcelRowBlock& rows) override
    {
        xlsx::XlsxSheet* sheet = nullptr;
        if (const ExcelResult found = FindCells(name, sheet); found != ExcelResult::Ok) return found;
        for (const auto& [n, texts] : rows) {
            const int row = rowOffset + n;
            if (!IsSheetCell(row, firstColumn) || !IsSheetCell(row, lastColumnNumber)) return ExcelResult::Failed;
            if (!sheet->WriteRow(row, firstColumn, lastColumnNumber, texts)) return StoredRowsLost();
        }
        return ExcelResult::Ok;
    }

    ExcelResult Flush() override
    {
        if (m_state != State::Ready || m_path.empty()) return Current();
        // A workbook holds a sheet at least: one not named yet is not written.
        if (!m_book->Changed() || m_book->SheetCount() == 0) return ExcelResult::Ok;
        std::vector<PackageMember> members;
        std::vector<std::string> removed;
        m_book->Collect(members, removed);
        std::optional<FileIdentity> written;
        switch (const PackageWrite result = WritePackage(m_file, m_identity, members, removed, &written)) {
        case PackageWrite::Written:
        case PackageWrite::WrittenOtherNamesKeepOld:
            m_book->Saved();
            m_identity = written;
            return result == PackageWrite::Written ? ExcelResult::Ok : ExcelResult::OtherNamesKeepOld;
        case PackageWrite::Changed:
            // Another program wrote the file since this pass read it: it is
            // read anew by the next session, and nothing of it is lost.
            return ExcelResult::SessionLost;
        case PackageWrite::ReadOnly: return ExcelResult::ReadOnly;
        case PackageWrite::OwnerNotKept: return ExcelResult::OwnerNotKept;
        case PackageWrite::FolderReadOnly: return ExcelResult::FolderReadOnly;
        case PackageWrite::Failed: break;
        }
        return ExcelResult::Failed;
    }

    void Close() override {}

private:
    enum class State {
        Closed,      // no workbook: the file is missing, or nothing was opened
        Ready,       // a workbook read from the file, or a new one
        Foreign,     // the file is not a workbook the terminal made
        Unreadable,  // the file is the terminal's, but cannot be read back
    };

    void SetPath(const std::string& path)
    {
        m_path = path;
        m_file = kestra::platform::FilePath(path);
    }

    // Rows the session keeps only in the file could not be read back from
    // it: the file changed, and the next session reads it anew.
    ExcelResult StoredRowsLost()
    {
        m_state = State::Closed;
        m_book.reset();
        return ExcelResult::SessionLost;
    }

    // The sheets read their rows back from the file as the session knows it.
    void GiveStoredBytes()
    {
        m_book->SetStoredBytes(
            [this](const std::string& member, std::uint64_t from, std::uint64_t length) -> std::optional<std::string> {
                if (!m_identity) return std::nullopt;
                return ReadStoredBytes(m_file, *m_identity, member, from, length);
            });
    }

    ExcelResult Current() const
    {
        switch (m_state) {
        case State::Ready: return ExcelResult::Ok;
        case State::Foreign: return ExcelResult::ForeignFile;
        case State::Unreadable: return ExcelResult::Unreadable;
        case State::Closed: break;
        }
        return ExcelResult::Failed;
    }

    // Reads the workbook's sheet list from the file; the file stays as it is
    // whatever is found. Failed: there is no file.
    ExcelResult Load()
    {
        m_book.reset();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<FileIdentity> before = IdentityOf(m_file);
            if (!before) {
                m_state = State::Closed;
                m_identity.reset();
                return ExcelResult::Failed;
            }
            ZipReader::Opened how = ZipReader::Opened::Failed;
            const auto zip = ZipReader::Open(m_file, &how);
            std::unique_ptr<XlsxBook> book;
            XlsxBook::Readable readable = XlsxBook::Readable::Unreadable;
            if (zip)
                readable = XlsxBook::Read(*zip, &book);
            else if (how == ZipReader::Opened::NotAZip)
                readable = XlsxBook::Readable::Foreign;
            m_identity = before;
            // Read while another program was writing it: read it again.
            if (IdentityOf(m_file) != before) continue;
            m_book = std::move(book);
            if (m_book) GiveStoredBytes();
            m_state = readable == XlsxBook::Readable::Ok        ? State::Ready
                      : readable == XlsxBook::Readable::Foreign ? State::Foreign
                                                                : State::Unreadable;
            return Current();
        }
        m_state = State::Unreadable;
        return Current();
    }

    // The cells of the sheet, read from the file on their first use.
    ExcelResult FindCells(const std::string& name, xlsx::XlsxSheet*& cells)
    {
        if (m_state != State::Ready) return Current();
        const int index = m_book->FindSheet(name, true);
        if (index < 0 || !m_book->IsWorksheet(index)) return ExcelResult::Failed;
        cells = m_book->Cells(index);
        if (cells) return ExcelResult::Ok;
        if (IdentityOf(m_file) != m_identity) return ExcelResult::SessionLost;
        const auto zip = ZipReader::Open(m_file, nullptr);
        if (!zip) return ExcelResult::SessionLost;
        const bool read = m_book->ReadCells(index, *zip);
        if (IdentityOf(m_file) != m_identity) return ExcelResult::SessionLost;
        if (!read) {
            // Its sheet cannot be written back whole: the file is left as it is.
            m_state = State::Unreadable;
            m_book.reset();
            return ExcelResult::Unreadable;
        }
        cells = m_book->Cells(index);
        return ExcelResult::Ok;
    }

    State m_state = State::Closed;
    std::string m_path;  // Windows-1251, as the settings hold it
    std::filesystem::path m_file;
    std::unique_ptr<XlsxBook> m_book;
    // The file the workbook was read from or last written as; none: the
    // workbook is new and no file may be in its place when it is written.
    std::optional<FileIdentity> m_identity;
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

bool IsOwnWorkbookFile(const std::filesystem::path& file)
{
    const auto zip = ZipReader::Open(file, nullptr);
    return zip && xlsx::XlsxBook::HasOwnMark(*zip);
}

std::unique_ptr<ExcelWorkbook> MakeXlsxWorkbook() { return std::make_unique<XlsxWorkbook>(); }

}  // namespace kestra::tables
