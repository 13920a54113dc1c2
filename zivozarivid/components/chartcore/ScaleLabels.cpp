/*
 * Cuts trading days of the compressed time axis into labelled pixel sections and chooses the step
 * of a price grid. TScaleLabels::Set comes first: it resets the labels and looks up the formats
 * that belong to a split number. DaySections then divides one day at that split, turns both ends
 * of each piece into pixels with DayTimeToX and hands them to Add, which formats the text and
 * tracks the narrowest width. The split number ties the format table, kSplitIntervals and
 * SameInterval together, so their orders must change as one. The price step functions share no
 * state with the time labels.
 */
#include "zivozarivid/components/chartcore/ScaleLabels.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace kestra::components {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// One row per split: the format of the fine labels, the split and format of the coarser row of
// labels, and the format used when this split divides the band.
struct SplitFormats {
    const char* minor;
    std::uint8_t majorSplit;
    const char* major;
    const char* band;
};

const SplitFormats& FormatsOf(std::uint8_t split)
{
    // Indexed by split. Splits finer than a day are grouped by day (9), days by month (10) and
    // months by year (11), while years name themselves as their own major split.
    static const SplitFormats table[kSplitCount] = {
        {"h:nn:ss", 9, "dd.mm.yyyy", "h:nn"}, {"h:nn:ss", 9, "dd.mm.yyyy", "h:nn"},
        {"h:nn:ss", 9, "dd.mm.yyyy", "h:nn"}, {"h:nn", 9, "dd.mm.yyyy", "h:nn"},
        {"h:nn", 9, "dd.mm.yyyy", "h:nn"},    {"h:nn", 9, "dd.mm.yyyy", "h:nn"},
        {"h:nn", 9, "dd.mm.yyyy", "h:nn"},    {"h\xF7", 9, "dd.mm.yyyy", "h:nn"},
        {"h\xF7", 9, "dd.mm.yyyy", "h:nn"},   {"d", 10, "mmm yyyy", "d mmm"},
        {"mmm", 11, "yyyy", "mmm yy"},        {"yyyy", 11, "yyyy", "yyyy"}};
    // Numbers past the table, kNoSplit among them, get empty formats, which FormatDateTime turns
    // into empty texts.
    static const SplitFormats none = {"", kNoSplit, "", ""};
    return split < kSplitCount ? table[split] : none;
}

const std::array<std::string, 12>& ShortMonths()
{
    static const std::array<std::string, 12> names = {W("янв"), W("фев"), W("мар"), W("апр"), W("май"), W("июн"),
                                                      W("июл"), W("авг"), W("сен"), W("окт"), W("ноя"), W("дек")};
    return names;
}

const std::array<std::string, 12>& LongMonths()
{
    static const std::array<std::string, 12> names = {W("Январь"),   W("Февраль"), W("Март"),   W("Апрель"),
                                                      W("Май"),      W("Июнь"),    W("Июль"),   W("Август"),
                                                      W("Сентябрь"), W("Октябрь"), W("Ноябрь"), W("Декабрь")};
    return names;
}

std::string Num(int v, int width)
{
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

struct Parts {
    std::int32_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

Parts Split(Time64 t)
{
    Parts p;
    t.Decode(&p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second);
    return p;
}

}  // namespace

// Milliseconds by split number. Real months and years vary in length, so the last two entries are
// nominal; DaySections steps only by entries 0 to 8.
const std::array<std::int64_t, kSplitCount> kSplitIntervals = {kSecond,     5 * kSecond,  15 * kSecond, kMinute,
                                                               5 * kMinute, 10 * kMinute, 15 * kMinute, kHour,
                                                               2 * kHour,   kDay,         31 * kDay,    365 * kDay};

std::string FormatDateTime(const std::string& format, Time64 t)
{
    const Parts p = Split(t);
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        std::size_t run = 1;
        // Letter case is ignored, so "MM" and "mm" are one token. Minutes are written with n,
        // since m always means the month.
        while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == c)
            ++run;
        switch (c) {
        case 'h': out += Num(p.hour, run >= 2 ? 2 : 1); break;
        case 'n': out += Num(p.minute, run >= 2 ? 2 : 1); break;
        case 's': out += Num(p.second, run >= 2 ? 2 : 1); break;
        case 'd': out += Num(p.day, run >= 2 ? 2 : 1); break;
        case 'm':
            // Keeps a month outside 1 to 12 from indexing past the name tables; the token then
            // yields no text.
            if (p.month < 1 || p.month > 12) break;
            if (run >= 4)
                out += LongMonths()[p.month - 1];
            else if (run == 3)
                out += ShortMonths()[p.month - 1];
            else
                out += Num(p.month, run);
            break;
        case 'y': out += run >= 3 ? Num(p.year, 4) : Num(p.year % 100, 2); break;
        // Copies from the pattern itself rather than from the lowered c, so literal text keeps its
        // case.
        default: out.append(format, i, run); break;
        }
        i += run;
    }
    return out;
}

// Leaves Band alone; Set empties it only on request, so the band's sections can outlive a change
// of the fine split.
void TScaleLabels::Clear()
{
    MinWidth = 0;
    Minor.clear();
    Major.clear();
    Split = MajorSplit = AllSplit = kNoSplit;
    MinorFormat.clear();
    MajorFormat.clear();
    BandFormat.clear();
}

// Clear has to run first because it also wipes the split numbers and formats assigned below. With
// split 7 and allSplit 9 the major labels use split 9 as "dd.mm.yyyy" and the band uses "d mmm".
void TScaleLabels::Set(std::uint8_t split, std::uint8_t allSplit, bool clearBand)
{
    Clear();
    if (clearBand) Band.clear();
    Split = split;
    AllSplit = allSplit;
    const SplitFormats& cur = FormatsOf(split);
    MinorFormat = cur.minor;
    MajorSplit = cur.majorSplit;
    MajorFormat = cur.major;
    BandFormat = FormatsOf(allSplit).band;
}

void TScaleLabels::Add(std::vector<TSection>& list, Time64 begin, Time64 end, std::int32_t x1, std::int32_t x2,
                       const std::string& format)
{
    // Columns far off the strip are held at the type's ends; their distance
    // is taken within it.
    const auto w = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{x2} - x1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // Zero stands for "no width yet", so the first section sets the minimum. The minimum is shared
    // by whichever lists are filled after a Clear.
    MinWidth = MinWidth == 0 ? w : std::min(MinWidth, w);
    list.push_back(TSection{begin, end, FormatDateTime(format, begin), x1, x2});
}

// The time must lie inside the day, because TimeToPos answers 0 for others. Position 120000 with
// p0 at 60000 and 500 ms per pixel gives x = 120; positions before p0 give negative x.
std::int32_t DayTimeToX(const TScaleDay& day, Time64 t, std::int64_t p0, long double msPerPixel)
{
    // A degenerate range has no pixels to speak of.
    if (!(msPerPixel > 0)) return 0;
    const std::int64_t x = TruncToInt64(static_cast<long double>(day.TimeToPos(t) - p0) / msPerPixel);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
}

// The caller passes the format that matches the split. For a day from 10:30 to 18:45 in full view
// at split 7, the sections are 10:30-11:00, then whole hours up to 18:00, then 18:00-18:45.
bool DaySections(const TScaleDay& day, TScaleLabels& labels, std::vector<TSection>& list, const std::string& format,
                 std::uint8_t split, std::int64_t p0, std::int64_t p1, long double msPerPixel)
{
    if (split > 9) return true;
    auto add = [&](Time64 a, Time64 b) {
        labels.Add(list, a, b, DayTimeToX(day, a, p0, msPerPixel), DayTimeToX(day, b, p0, msPerPixel), format);
    };
    // A day section is never trimmed to the visible range, so its x values may lie outside the
    // strip.
    if (split == 9) {
        add(day.Start, day.End);
        return false;
    }
    const std::int64_t step = kSplitIntervals[split];
    // Boundaries are counted from the hour in which the day starts, not from midnight: with
    // two-hour steps a day opening at 9:30 is divided at 11:00, 13:00 and so on.
    const std::int64_t base = day.Start.GetValue() / kHour * kHour;
    Time64 from = day.Start;
    // Starting at the visible edge avoids building hidden sections, which matters at one-second
    // steps. The HoldsPos test is needed because PosToTime returns time zero for a position
    // outside the day.
    if (day.Pos < p0 && day.HoldsPos(p0)) from = day.PosToTime(p0);
    Time64 to = day.End;
    if (day.EndPos() > p1 && day.HoldsPos(p1)) to = day.PosToTime(p1);
    // Whole steps before the starting time. From 10:37 with base 10:00 and ten-minute steps k is
    // 3, so the first boundary is 10:40.
    const std::int64_t k = (from.GetValue() - base) / step;
    // The first boundary may lie past the day's end when the day is shorter
    // than a step; the section then stops at the end so its x stays on the day.
    Time64 first = Time64::FromValue(base + (k + 1) * step);
    if (first > day.End) first = day.End;
    add(from, first);
    Time64 c = first;
    for (Time64 b = first + Time64::FromValue(step); b <= to; b += Time64::FromValue(step)) {
        add(b - Time64::FromValue(step), b);
        c = b;
    }
    // Whatever is left after the last full step becomes one section up to the day's end, even
    // where that end lies beyond p1.
    if (c < day.End) add(c, day.End);
    return false;
}

// Pass the earlier time as a: diff is signed, so a reversed pair would meet every distance limit.
bool SameInterval(std::uint8_t split, Time64 a, Time64 b)
{
    const Parts x = Split(a);
    const Parts y = Split(b);
    const std::int64_t diff = (b - a).GetValue();
    // Each flag includes the coarser ones, so the same hour on two different days does not match.
    const bool year = x.year == y.year;
    const bool month = year && x.month == y.month;
    const bool day = month && x.day == y.day;
    const bool hour = day && x.hour == y.hour;
    const bool minute = hour && x.minute == y.minute;
    const bool second = minute && x.second == y.second;
    switch (split) {
    case 11: return year;
    case 10: return month;
    case 9: return day;
    // Splits that are multiples of a unit test the distance within the enclosing day, hour or
    // minute, not grid boundaries: at split 4, 10:04 and 10:06 count as one interval.
    case 8: return day && diff <= 2 * kHour;
    case 7: return hour;
    case 6: return hour && diff <= 15 * kMinute;
    case 5: return hour && diff <= 10 * kMinute;
    case 4: return hour && diff <= 5 * kMinute;
    case 3: return minute;
    case 2: return minute && diff <= 15 * kSecond;
    case 1: return minute && diff <= 5 * kSecond;
    case 0: return second;
    default: return false;
    }
}

const std::array<TKestraFixed, 39>& PriceSteps()
{
    static const std::array<TKestraFixed, 39> steps = [] {
        std::array<TKestraFixed, 39> s;
        std::size_t i = 0;
        std::int64_t whole = 1;
        // Thirteen exponents times three digits fill exactly the 39 slots, in ascending order,
        // which ChoosePriceStep relies on to find the smallest fitting step.
        for (int exp = -4; exp <= 8; ++exp) {
            for (const std::int64_t digit : {1, 2, 5}) {
                // Below exponent 0 the digit is stored with -exp decimals, so -2 and 5 give 0.05;
                // from 0 upwards it is multiplied by whole, which grows tenfold per round.
                s[i++] = exp < 0 ? TKestraFixed::FromRaw(TKestraFixed::MakeRaw(-exp, digit))
                                 : TKestraFixed::FromRaw(TKestraFixed::MakeRaw(0, digit * whole));
            }
            if (exp >= 0) whole *= 10;
        }
        return s;
    }();
    return steps;
}

TKestraFixed ChoosePriceStep(const TKestraFixed& maximum, long double pricePerPixel)
{
    if (pricePerPixel > 0) {
        for (const TKestraFixed& step : PriceSteps()) {
            const TKestraFixed lower = maximum - step;
            // Truncation makes "> 9" mean at least ten full pixels. At 0.03 per pixel a step of
            // 0.2 is 6 pixels tall and is passed over, while 0.5 is 16 and is chosen.
            const long double height = std::trunc((maximum.ToFloat() - lower.ToFloat()) / pricePerPixel);
            if (height > 9) return step;
        }
    }
    return TKestraFixed::FromRaw(TKestraFixed::MakeRaw(1, 1));
}

}  // namespace kestra::components
