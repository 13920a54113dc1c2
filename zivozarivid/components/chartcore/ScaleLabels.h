// The labelled sections of the chart's time axis, the date formats used for
// them at each split of the axis, and the steps of a pane's price grid.
#pragma once
#include "zivozarivid/Time64.h"
#include "zivozarivid/components/chartcore/ScaleDay.h"
#include "zivozarivid/components/core/MoneyType.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestra::components {

using zivozarivid::Time64;

// The axis divisions, finest first: 1 s, 5 s, 15 s, 1 min, 5 min, 10 min,
// 15 min, 1 h, 2 h, 1 day, 31 days, 365 days.
inline constexpr int kSplitCount = 12;
extern const std::array<std::int64_t, kSplitCount> kSplitIntervals;
inline constexpr std::uint8_t kNoSplit = 255;

// A date-time pattern applied to a time: h/hh hour, n/nn minute, s/ss second,
// d/dd day, m/mm month, mmm short Russian month name, mmmm full name, yy/yyyy
// year; any other character is copied. Windows-1251 result.
std::string FormatDateTime(const std::string& format, Time64 t);

struct TSection {
    Time64 Begin;
    Time64 End;
    std::string Text;
    std::int32_t X1 = 0;
    std::int32_t X2 = 0;
};

struct TScaleLabels {
    std::uint8_t Split = kNoSplit;
    std::uint8_t MajorSplit = kNoSplit;
    std::uint8_t AllSplit = kNoSplit;
    std::string MinorFormat;
    std::string MajorFormat;
    std::string BandFormat;
    std::vector<TSection> Minor;
    std::vector<TSection> Major;
    std::vector<TSection> Band;
    std::int32_t MinWidth = 0;

    void Clear();
    // Clears, empties the band when asked, and takes the formats of the two splits.
    void Set(std::uint8_t split, std::uint8_t allSplit, bool clearBand);
    void Add(std::vector<TSection>& list, Time64 begin, Time64 end, std::int32_t x1, std::int32_t x2,
             const std::string& format);
};

// x of a time inside a day, for a range starting at axis position p0.
std::int32_t DayTimeToX(const TScaleDay& day, Time64 t, std::int64_t p0, long double msPerPixel);

// Appends the sections of one day at a split of 9 or below; true when the
// split is coarser than a day and nothing was made.
bool DaySections(const TScaleDay& day, TScaleLabels& labels, std::vector<TSection>& list, const std::string& format,
                 std::uint8_t split, std::int64_t p0, std::int64_t p1, long double msPerPixel);

// Whether two times fall into one interval of the split.
bool SameInterval(std::uint8_t split, Time64 a, Time64 b);

// The 39 grid steps of a price axis, 0.0001 to 5e8 in a 1-2-5 series.
const std::array<TKestraFixed, 39>& PriceSteps();
// The first step at least ten pixels tall on a pane with that top price and
// price per pixel; 0.1 when none is.
TKestraFixed ChoosePriceStep(const TKestraFixed& maximum, long double pricePerPixel);

}  // namespace kestra::components
