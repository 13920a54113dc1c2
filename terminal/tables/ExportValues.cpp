/*
 * Turns the cells of a table row into export text and picks the columns an export covers. Database
 * text is built on the plain export text, so a change to the blank removal reaches both. The
 * column lists hold header indexes, the same numbering the cell functions take. Apart from one
 * constant list built on first use, no state is kept between calls.
 */
#include "terminal/tables/ExportValues.h"

#include <algorithm>
#include <array>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {

namespace {

struct LeftOut {
    std::string_view table;
    std::vector<std::string_view> columns;
};

const std::array<LeftOut, 3>& LeftOutColumns()
{
    static const std::array<LeftOut, 3> lists = {{
        {"SECURITIES",
         {"ETC_CURRENCYID", "ETC_INSTRID", "ETC_BUYBACKPRICE", "ETC_BUYBACKDATE", "ETC_AGENTID", "ETC_QUOTEBASIS",
          "ETC_ISIN", "ETC_LATNAME", "ETC_REGNUMBER", "ETC_LASTBID", "ETC_LASTOFFER", "ETC_MARKETPRICETODAY",
          "ETC_DURATION", "ETC_SETTLECODE", "ETC_LOPENPRICE", "ETC_LCURRENTPRICE", "ETC_LCLOSEPRICE",
          "ETC_MARKETPRICE2", "ETC_ADMITTEDQUOTE"}},
        {"RPQUOTES", {"ETC_PERIOD"}},
        {"DEALS_TIME",
         {"ETC_ACCRUED2", "ETC_REPOVALUE", "ETC_REPO2VALUE", "ETC_REPOTERM", "ETC_STARTDISCOUNT", "ETC_LOWERDISCOUNT",
          "ETC_UPPERDISCOUNT", "ETC_BLOCKSECURITIES", "ETC_CLEARINGCENTERCOMM", "ETC_EXCHANGECOMM",
          "ETC_TRADINGSYSTEMCOMM"}},
    }};
    return lists;
}

}  // namespace

std::string ExportCellText(const CTRow& row, int column)
{
    std::string text = row.GetDisplayText(column);
    // Only the plain space is removed; a tab or a non-breaking space stays in the text. The column
    // index must be valid, as the column is dereferenced unchecked.
    if (IsNumericKind(row.GetHeader().GetColumn(column)->GetKind()))
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string DatabaseCellValue(const CTRow& row, int column)
{
    std::string text = ExportCellText(row, column);
    // Tested after the blanks are gone, so a numeric cell of spaces alone also becomes "0", while
    // an empty text cell stays empty.
    if (text.empty() && IsNumericKind(row.GetHeader().GetColumn(column)->GetKind())) text.push_back('0');
    return text;
}

std::string FormatExportTimeStamp(std::time_t time)
{
    std::tm parts{};
    // localtime_r fills the caller's own struct, so exports on several threads do not overwrite
    // each other's result.
    if (!localtime_r(&time, &parts)) return {};
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &parts);
    return std::string(buffer, n);
}

std::vector<int> VisibleColumns(const CTHeader& header)
{
    std::vector<int> columns;
    for (int i = 0; i < header.GetColumnCount(); ++i)
        if (header.GetColumn(i)->IsVisible()) columns.push_back(i);
    return columns;
}

std::vector<int> DefaultDatabaseColumns(const CTHeader& header, std::string_view tableName)
{
    // Stays null for a table without a list, which then sends every column, hidden ones included;
    // for "RPQUOTES" only ETC_PERIOD is dropped.
    const std::vector<std::string_view>* leftOut = nullptr;
    for (const LeftOut& list : LeftOutColumns())
        if (list.table == tableName) leftOut = &list.columns;
    std::vector<int> columns;
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        const std::string& name = header.GetColumnName(i);
        if (leftOut && std::find(leftOut->begin(), leftOut->end(), name) != leftOut->end()) continue;
        columns.push_back(i);
    }
    return columns;
}

std::filesystem::path ExportPath(std::string_view cp1251Name) { return kestra::platform::FilePath(cp1251Name); }

}  // namespace kestra::tables
