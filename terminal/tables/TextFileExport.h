// The text file export of a table: a tab-separated file in Windows-1251 with
// CR LF line ends, a heading line when the file is empty and one line per
// row that passes the table's filters, each with the export's time stamp.
#pragma once
#include <filesystem>
#include <string>

class CTRowSet;

namespace kestra::tables {

enum class FileExportResult {
    Written,
    NotOpened,    // skipped silently: the next export tries again
    WriteFailed,  // the user is told; the rest of this export is not written
};

// The caller holds the rows lock for the whole call. With truncate the file
// is created anew, else the lines are appended (the heading only when the
// file is still empty). *error gets the reason of a failure.
FileExportResult ExportRowsToFile(const CTRowSet& rows, const std::filesystem::path& file, bool truncate,
                                  const std::string& timeStamp, std::string* error = nullptr);

}  // namespace kestra::tables
