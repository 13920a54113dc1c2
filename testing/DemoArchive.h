// Day files for the instruments of a demo market, so that the archive-server
// double serves history for whatever a terminal on the trading-server double
// charts.
#pragma once
#include "testing/trading/MarketData.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestra::testing {

// Today's date as YYYYMMDD, local calendar.
std::int32_t TodayDayId();

// Writes, for every row of the market's "securities" reference block, the
// `days` calendar days before today (bars of the period's length, ticks for
// period 0) under root/ALL_TRADES/<board>/<code>/<period folder>. Returns the
// (board, code) pairs written.
std::vector<std::pair<std::string, std::string>> WriteDemoArchive(const std::filesystem::path& root,
                                                                  const MarketData& market, int period, int days,
                                                                  int recordsPerDay);

}  // namespace kestra::testing
