// Day files in the layout the terminal reads, for the archive-server double
// to serve: a 32-byte header (first time, last time, 8 unread bytes, the kind
// byte, 7 unread bytes), then 48-byte bar records or 24-byte tick records.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestra::testing {

using DayBytes = std::vector<std::uint8_t>;

// A packed decimal: the mantissa shifted left by four, the number of decimals in the low four bits.
constexpr std::int64_t PackedDecimal(std::int64_t mantissa, int decimals)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(mantissa) << 4) | (decimals & 15);
}

// YYYYMMDD of the day that many days after the given one.
std::int32_t AddDays(std::int32_t dayId, int days);
// Milliseconds since 2000-01-01 00:00 of the day's midnight.
std::int64_t DayStart(std::int32_t dayId);

// A day of count bars, each barMinutes long, from 10:00; prices vary with the day and the bar.
DayBytes MakeBarDay(std::int32_t dayId, int barMinutes, int count);
// A day of count ticks, one a second from 10:00.
DayBytes MakeTickDay(std::int32_t dayId, int count);

// The folder name of a bar period number ("Ticks", "1 second", "1 minute",
// "5 minutes", "15 minutes", "30 minutes", "1 hour", "1 day"); empty for a
// number that is no period.
std::string FixturePeriodFolder(int period);

// The folder of one security's days at one period under root:
// root/table/board/code/<period folder name>, the names (Windows-1251 texts)
// in the file system's encoding, as the programs name their folders.
std::filesystem::path DayFolder(const std::filesystem::path& root, const std::string& table, const std::string& board,
                                const std::string& code, int period);

// Writes days consecutive calendar days from firstDay into the folder (bars of
// the period's length, ticks for period 0); returns their ids.
std::vector<std::int32_t> WriteDays(const std::filesystem::path& folder, int period, std::int32_t firstDay, int days,
                                    int recordsPerDay);

}  // namespace kestra::testing
