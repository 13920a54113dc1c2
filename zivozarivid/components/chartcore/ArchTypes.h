// The small value types that name one chart series and carry its settings, the
// bar periods shared with the downloader, and the bar length of each period.
// Texts are Windows-1251.
#pragma once
#include "zivozarivid/Time64.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestra::components {

using zivozarivid::Time64;

// A bar period, held as its code.
enum TSplitInterval : std::int32_t {
    siTicks = 0,
    si1Second = 1,
    si1Minute = 5,
    si5Minutes = 10,
    si15Minutes = 30,
    si30Minutes = 50,
    si1Hour = 60,
    si1Day = 120,
};

// The eight periods in table order; the first seven are the ones a chart day
// keeps bars for.
inline constexpr std::array<std::int32_t, 8> kPeriodCodes = {0, 1, 5, 10, 30, 50, 60, 120};
extern const std::array<std::string, 8> kPeriodNamesEn;
extern const std::array<std::string, 8> kPeriodNamesRu;

// The shorter list without the one-second period, with its own bar lengths
// (ticks 1 ms, the day 0).
inline constexpr std::array<std::int32_t, 7> kPeriodCodesNoSecond = {0, 5, 10, 30, 50, 60, 120};
extern const std::array<std::string, 7> kPeriodNamesNoSecond;
inline constexpr std::array<std::int64_t, 7> kPeriodLengthsNoSecond = {1, 60000, 300000, 900000, 1800000, 3600000, 0};

// Drawing kinds: line, bars, candles, volume.
inline constexpr std::array<std::int8_t, 4> kLineTypeCodes = {0, 1, 2, 3};
extern const std::array<std::string, 4> kLineTypeNames;

// Bar length of a period in milliseconds; 0 for the day and any unknown code.
std::int64_t PeriodToMilliseconds(std::int32_t period);

// The instrument a series shows.
struct TSec {
    std::string Code;
    std::string CodeView;
    std::string Board;
    std::string Adp;
};

// Two instruments are one data set when code, board and source match byte for
// byte; the display text takes no part.
bool SameSec(const TSec& a, const TSec& b);

// Everything a series is made from.
struct TTrendSettings : TSec {
    std::int32_t Interval = siTicks;
    Time64 TimeBegin;
    Time64 TimeEnd;
    std::uint8_t Intraday = 1;
    std::uint8_t History = 1;
    std::uint8_t UseTimeBegin = 0;
    std::uint8_t UseTimeEnd = 0;
    std::int8_t LineType = 0;
    std::int8_t Type = 0;
};

}  // namespace kestra::components
