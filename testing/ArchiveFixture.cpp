/*
 * Builds made-up day files whose bytes depend on nothing but the date, the bar length and the
 * record count, so that a test can work out what to expect. WriteDays drives the rest: it steps
 * through the dates with AddDays, has MakeTickDay or MakeBarDay build each day in memory, and
 * writes it to a file named by the date. Both makers put the 32-byte header first and append
 * records made of 64-bit little-endian fields.
 */
#include "testing/ArchiveFixture.h"

#include "platform/Calendar.h"
#include "platform/FilePath.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace kestra::testing {

namespace {

constexpr std::int64_t kMsPerMinute = 60'000;

void Put64(DayBytes& out, std::int64_t v)
{
    // Shifting the unsigned value puts the low byte first whatever the machine's own byte order
    // is, and also works for negative numbers.
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

DayBytes Header(std::int64_t first, std::int64_t last, std::uint8_t kind)
{
    DayBytes out;
    Put64(out, first);
    Put64(out, last);
    // Both resizes pad with zeros: the kind lands at offset 24 and the first record at offset 32.
    out.resize(24, 0);
    out.push_back(kind);
    out.resize(32, 0);
    return out;
}

// Bar length in minutes of a bar period number.
int BarMinutes(int period)
{
    switch (period) {
    case 1: return 1;  // one-second bars are not served; a minute stands in
    case 5: return 1;
    case 10: return 5;
    case 30: return 15;
    case 50: return 30;
    case 60: return 60;
    case 120: return 24 * 60;
    default: return 1;
    }
}

}  // namespace

std::int32_t AddDays(std::int32_t dayId, int days)
{
    // Going through a day count carries month and year ends: 20240228 plus 2 days gives 20240301.
    const auto count = platform::DaysFrom2000(dayId / 10000, dayId / 100 % 100, dayId % 100) + days;
    const platform::CivilDate d = platform::DateFromDays(count);
    return d.year * 10000 + d.month * 100 + d.day;
}

std::int64_t DayStart(std::int32_t dayId)
{
    return platform::DaysFrom2000(dayId / 10000, dayId / 100 % 100, dayId % 100) * platform::kMsPerDay;
}

DayBytes MakeBarDay(std::int32_t dayId, int barMinutes, int count)
{
    const std::int64_t open = DayStart(dayId) + 10 * 60 * kMsPerMinute;
    const std::int64_t step = barMinutes * kMsPerMinute;
    // The last time is the start of the last bar, not its end: three 5-minute bars give 10:00 and
    // 10:10. With no bars both times are 10:00.
    DayBytes out = Header(open, open + (count > 0 ? count - 1 : 0) * step, 1);
    out.reserve(32 + 48 * static_cast<std::size_t>(count));
    const std::int64_t base = 25000 + dayId % 100 * 10;  // 250.00 and a little per day of month
    for (int i = 0; i < count; ++i) {
        const std::int64_t o = base + i % 17;
        const std::int64_t c = base + (i * 7) % 19;
        Put64(out, open + i * step);
        Put64(out, PackedDecimal(o, 2));
        Put64(out, PackedDecimal(c, 2));
        // The bounds are taken from the smaller and the larger of o and c, so both lie between
        // them: at i = 3, o is base + 3 and c is base + 2, which gives base - 1 here and base + 7
        // next.
        Put64(out, PackedDecimal(std::min(o, c) - 3, 2));
        Put64(out, PackedDecimal(std::max(o, c) + 4, 2));
        Put64(out, PackedDecimal(1000 + i * 10, 0));
    }
    return out;
}

DayBytes MakeTickDay(std::int32_t dayId, int count)
{
    const std::int64_t open = DayStart(dayId) + 10 * 60 * kMsPerMinute;
    DayBytes out = Header(open, open + (count > 0 ? count - 1 : 0) * 1000, 0);
    for (int i = 0; i < count; ++i) {
        Put64(out, open + i * 1000);
        Put64(out, PackedDecimal(25000 + i % 23, 2));
        Put64(out, PackedDecimal(1 + i % 9, 0));
    }
    return out;
}

std::string FixturePeriodFolder(int period)
{
    switch (period) {
    case 0: return "Ticks";
    case 1: return "1 second";
    case 5: return "1 minute";
    case 10: return "5 minutes";
    case 30: return "15 minutes";
    case 50: return "30 minutes";
    case 60: return "1 hour";
    case 120: return "1 day";
    default: return "";
    }
}

std::filesystem::path DayFolder(const std::filesystem::path& root, const std::string& table, const std::string& board,
                                const std::string& code, int period)
{
    return root / platform::FilePath(table) / platform::FilePath(board) / platform::FilePath(code) /
           FixturePeriodFolder(period);
}

std::vector<std::int32_t> WriteDays(const std::filesystem::path& folder, int period, std::int32_t firstDay, int days,
                                    int recordsPerDay)
{
    std::filesystem::create_directories(folder);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < days; ++i) {
        const std::int32_t id = AddDays(firstDay, i);
        const DayBytes bytes =
            period == 0 ? MakeTickDay(id, recordsPerDay) : MakeBarDay(id, BarMinutes(period), recordsPerDay);
        std::ofstream out(folder / std::to_string(id), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One check covers a failed open too, since a stream that did not open is already in a
        // failed state. The days written before the failure stay on disk.
        if (!out) throw std::runtime_error("cannot write " + (folder / std::to_string(id)).string());
        ids.push_back(id);
    }
    return ids;
}

}  // namespace kestra::testing
