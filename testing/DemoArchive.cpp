/*
 * Turns the securities table of a demo market into day files, one folder per row, and reports
 * which instruments were written.
 */
#include "testing/DemoArchive.h"

#include "testing/ArchiveFixture.h"

#include <ctime>

namespace kestra::testing {

std::int32_t TodayDayId()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0: 10 May 2024 is (124, 4, 10) and gives 20240510.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::vector<std::pair<std::string, std::string>> WriteDemoArchive(const std::filesystem::path& root,
                                                                  const MarketData& market, int period, int days,
                                                                  int recordsPerDay)
{
    std::vector<std::pair<std::string, std::string>> written;
    const ReferenceBlock* securities = market.FindReference("securities");
    // Without the block, or without either column, nothing is written and the list is empty.
    if (!securities) return written;
    const int boardColumn = securities->ColumnIndex("etc_secboard");
    const int codeColumn = securities->ColumnIndex("etc_seccode");
    if (boardColumn < 0 || codeColumn < 0) return written;
    const std::int32_t first = AddDays(TodayDayId(), -days);
    for (const std::string& row : securities->rows) {
        const auto fields = SplitAt(row, '^');
        // A row too short to hold both columns is skipped, so the indexing below stays in range.
        if (static_cast<int>(fields.size()) <= std::max(boardColumn, codeColumn)) continue;
        std::string board(fields[boardColumn]), code(fields[codeColumn]);
        WriteDays(DayFolder(root, "ALL_TRADES", board, code, period), period, first, days, recordsPerDay);
        // Moved only now, since the folder path above still needed both names.
        written.emplace_back(std::move(board), std::move(code));
    }
    return written;
}

}  // namespace kestra::testing
