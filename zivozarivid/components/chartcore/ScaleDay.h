// One trading day on the chart's compressed time axis: the days lie end to end,
// each taking as many axis positions as it has milliseconds.
#pragma once
#include "platform/Calendar.h"
#include "zivozarivid/Time64.h"

#include <algorithm>
#include <cstdint>

namespace kestra::components {

using zivozarivid::Time64;

// The times a chart places: the years its date texts can show (1 to 9999).
// A time from the data or the host outside them is taken at the nearer end,
// so day keys, margins, bar ends and midpoints never leave the type.
inline constexpr std::int64_t kFirstChartTime = platform::DaysFrom2000(1, 1, 1) * platform::kMsPerDay;
inline constexpr std::int64_t kLastChartTime = platform::DaysFrom2000(10000, 1, 1) * platform::kMsPerDay - 1;
constexpr Time64 ChartTime(Time64 t)
{
    return Time64::FromValue(std::clamp(t.GetValue(), kFirstChartTime, kLastChartTime));
}

struct TScaleDay {
    TScaleDay* Prev = nullptr;
    TScaleDay* Next = nullptr;
    std::int64_t Pos = 0;
    Time64 Start;
    Time64 End;

    std::int32_t Span() const { return static_cast<std::int32_t>((End - Start).GetValue()); }
    std::int64_t EndPos() const { return Pos + Span(); }
    bool HoldsPos(std::int64_t p) const { return p >= Pos && p <= EndPos(); }
    bool HoldsTime(Time64 t) const { return t >= Start && t <= End; }
    // A time outside the day maps to position 0, a position outside it to time zero.
    std::int64_t TimeToPos(Time64 t) const { return HoldsTime(t) ? Pos + (t - Start).GetValue() : 0; }
    Time64 PosToTime(std::int64_t p) const { return HoldsPos(p) ? Start + Time64::FromValue(p - Pos) : Time64(); }
};

}  // namespace kestra::components
