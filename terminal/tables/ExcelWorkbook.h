// One workbook session of the table export queue: the operations the queue
// carries out on a workbook file, and the cell values it puts into sheets.
#pragma once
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
    virtual ExcelResult Open(const std::string& path) = 0;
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

// A workbook kept in memory and written as an .xlsx file at each flush (to a
// temporary name, then renamed over the file). The rows of a sheet are kept
// compressed in chunks of rows: a flush compresses again only the chunks
// whose rows changed, so a partial export costs what it changed plus the
// writing of the file. Texts are written in their cells (inline strings). It never overwrites a
// file that it did not write itself: those carry the custom document
// property "KestraTableExport". It cannot read a workbook back, so opening
// an existing file fails and the queue starts the workbook afresh.
std::unique_ptr<ExcelWorkbook> MakeXlsxWorkbook();

// True when the file is an .xlsx workbook written by MakeXlsxWorkbook's sessions.
bool IsOwnWorkbookFile(const std::string& utf8Path);

}  // namespace kestra::tables
