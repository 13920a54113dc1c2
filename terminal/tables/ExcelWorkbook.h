// One workbook session of the table export queue: the operations the queue
// carries out on a workbook file, and the cell values it puts into sheets.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kestra::tables {

enum class ExcelResult {
    Ok,
    SessionLost,  // the session is gone: the queue drops it and opens a new one later
    Failed,
    // A file that the terminal did not write is at the path: it is left as it is.
    ForeignFile,
    // The terminal's workbook is at the path but cannot be read back: it is
    // left as it is rather than written again without what it holds.
    Unreadable,
    // The session read its file anew: the rows written before may be missing.
    Reopened,
    // The user may not write the file (or nobody may): it is left as it is.
    ReadOnly,
    // The file's owner or group cannot be given to the file that would take
    // its place: it is left as it is.
    OwnerNotKept,
    // No file may be made in the file's folder, where the new one is made
    // before it takes the old one's place: the file is left as it is (or,
    // when there is none, not made).
    FolderReadOnly,
    // Written; the file had other names (hard links), which keep the old file.
    OtherNamesKeepOld,
};

// Row number of a table's area (1-based; row 1 holds the captions) -> the
// cell texts by display position.
using ExcelRowBlock = std::map<int, std::vector<std::string>>;

// A number when the text holds a '.' and reads whole as a number, else the text.
using ExcelCell = std::variant<double, std::string>;
ExcelCell CellTextToVariant(const std::string& text);

// Sheet coordinates are 1-based, as in the workbook program.
class ExcelWorkbook {
public:
    virtual ~ExcelWorkbook() = default;
    // Opens the workbook file; Failed when there is none.
    virtual ExcelResult Open(const std::string& path) = 0;
    // Brings an open session up to date with its file before a pass writes
    // into it: Ok when the file is as the session left it, Reopened when it
    // was read anew (another program wrote it, or it went and a new workbook
    // takes its place).
    virtual ExcelResult Refresh() = 0;
    virtual ExcelResult Add() = 0;
    virtual ExcelResult SaveAs(const std::string& path) = 0;
    // Adds the sheet when no sheet has exactly that name.
    virtual ExcelResult EnsureSheet(const std::string& name) = 0;
    virtual ExcelResult ClearRange(const std::string& sheet, int row1, int column1, int row2, int column2) = 0;
    // Row n of the block goes to sheet row rowOffset + n, its texts to the
    // columns firstColumn .. lastColumnNumber.
    virtual ExcelResult WriteRows(const std::string& sheet, int firstColumn, int rowOffset, int lastColumnNumber,
                                  const ExcelRowBlock& rows) = 0;
    // Brings the file up to date after a pass of the queue.
    virtual ExcelResult Flush() = 0;
    virtual void Close() = 0;
};

// A workbook session on an .xlsx file. Opening reads the workbook's list of
// sheets, and a sheet's cells when a job first writes into it; a flush writes
// back the sheets whose cells changed and the list when a sheet was added,
// while every other part of the file (other sheets, styles, formulas, the
// cells of a sheet outside what was cleared or written) is copied as its
// bytes lie. The rows of a sheet are kept compressed in chunks: a flush
// compresses again only the chunks whose rows changed, and once written a
// chunk is read back from the file only when a job writes into it. The book
// then asks a reader to compute its formulas when it opens it. Texts are
// written in their cells (inline strings). The file is written where its
// symbolic links lead, keeps its mode and owner, and is replaced only once
// the new one is whole. A file the terminal did not write (it lacks the
// custom document property "KestraTableExport") is never written, nor is one
// that cannot be read back, one another program wrote since it was read, or
// one the user may not write.
std::unique_ptr<ExcelWorkbook> MakeXlsxWorkbook();

// True when the file is an .xlsx workbook written by MakeXlsxWorkbook's sessions.
bool IsOwnWorkbookFile(const std::filesystem::path& file);

}  // namespace kestra::tables
