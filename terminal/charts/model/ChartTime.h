// Local calendar conversions of the chart model. They report failure instead
// of throwing, so a bad time field from the server or an archive file drops
// one line or ends one file and never escapes an update.
#pragma once
#include <ctime>
#include <functional>
#include <optional>

namespace kestra::charts {

// The local time of the calendar fields; nothing when a field is out of range
// (year before 1900, month outside 1..12, day outside 1..31, hour above 23,
// minute or second above 59) or the calendar cannot form it.
std::optional<std::time_t> MakeLocalTime(int year, int month, int day, int hour, int minute, int second);
// Local midnight of the time's date; nothing when it cannot be formed.
std::optional<std::time_t> LocalMidnight(std::time_t time);
// The local hour of the time; -1 when it cannot be converted.
int LocalHour(std::time_t time);
// The local date and time of the time, split; false when it cannot be converted.
bool SplitLocal(std::time_t time, std::tm& out);
bool SplitUtc(std::time_t time, std::tm& out);

// A chart's time axis as its days place it: a pixel of the axis or a
// fraction of its whole span to a time, and a time to its fraction.
struct ChartTimeMapping {
    std::function<std::time_t(double)> pixelToTime;
    std::function<std::time_t(double)> fractionToTime;
    std::function<double(std::time_t)> timeToFraction;
};

}  // namespace kestra::charts
