// The values the table exports write: cell texts as the file, the workbook
// and the database receive them, the export time stamp and the default list
// of columns sent to the database.
#pragma once
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class CTRow;
class CTHeader;

namespace kestra::tables {

// The cell's display text (its override text when it has one); for the
// numeric kinds 1 to 5 every blank is removed, so "1 234 567" is "1234567".
std::string ExportCellText(const CTRow& row, int column);
// As ExportCellText, but a numeric cell left empty is "0".
std::string DatabaseCellValue(const CTRow& row, int column);

// The local time as "%d.%m.%Y %H:%M:%S"; empty when it cannot be formatted.
std::string FormatExportTimeStamp(std::time_t time);

// Indexes of the visible columns in column order.
std::vector<int> VisibleColumns(const CTHeader& header);

// Every column of the header in column order except those the table leaves
// out of its database export by default.
std::vector<int> DefaultDatabaseColumns(const CTHeader& header, std::string_view tableName);

// A file name kept as Windows-1251 text, as the file system names it.
std::filesystem::path ExportPath(std::string_view cp1251Name);

}  // namespace kestra::tables
