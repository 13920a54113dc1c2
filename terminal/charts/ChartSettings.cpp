/*
 * Moves a chart's view settings between ini sections and the live state of its two panes, and fits
 * the axes to the loaded days. LoadChartSettings reads numbers through one StoredValueReader,
 * checks pairs of values that depend on each other, and returns a note for what it could not take;
 * SaveChartSettings writes the keys back. The upper pane leads: SyncLowerArea and RecalcAxes copy
 * much of its state to the lower one. Loading depends on order: scroll flags come before axis
 * sizes, and the period and range mode before the history range.
 */
#include "terminal/charts/ChartSettings.h"

#include "platform/Cp1251.h"
#include "terminal/charts/IndicatorList.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/Config.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/StoredSettings.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>

namespace kestra::charts {

namespace {

// The chart's history range ("TimeBegin", "TimeEnd"): milliseconds since
// 2000-01-01 00:00 local. The format page takes no start date before 2000;
// the last is 9999-12-31 23:59:59.999, the last date written with four
// digits, which the calendar functions still turn into a time (a 64-bit
// time_t) and a double holds exactly. A value outside keeps the chart's own.
constexpr double kFirstRangeTime = 0;
// The 8000 years from 2000 to the end of 9999 are 20 calendar cycles of 146097 days, 2921940 days
// in all; times 86400000 milliseconds, less one, gives this number.
constexpr double kLastRangeTime = 252455615999999.0;

// Writes six decimals, so 12.5 becomes "12.500000". A text longer than the buffer is cut, not
// written past its end.
std::string Fixed(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", value);
    return buf;
}

// Times of day kept as the low 32 bits of a C time.
int Low32(std::time_t t) { return static_cast<int>(static_cast<std::uint32_t>(t)); }
// Goes through the unsigned type so that a negative stored number is not sign-extended: -1 comes
// back as 4294967295, the time that Low32 made it from.
std::time_t FromLow32(int v) { return static_cast<std::time_t>(static_cast<std::uint32_t>(v)); }

// The local time of day of a C time, in seconds.
int SecondsOfDay(std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    // For example, 10:15:00 gives 10 * 3600 + 15 * 60 = 36900.
    return parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

// The text form in which the history range is stored; LoadChartSettings turns it back through
// CTime64's GetDateTimeRecord.
std::string Ms(std::time_t t)
{
    CTime64 value;
    value.SetFromTime(t);
    return std::to_string(value.GetValue());
}

// The chart's keys read through the one reader of stored numbers.
struct Reader {
    // The chart's own section and the one consulted when a key is not in it; LoadChartSettings
    // allows for either being null.
    const IniSection* values;
    const IniSection* fallback;
    // Shared with LoadChartSettings, so the notes on refused numbers gather in one place whichever
    // way a key is read.
    StoredValueReader& numbers;
    int Int(std::string_view key, double min, double max, int def)
    {
        return numbers.Int({key, SettingType::Integer, min, max, static_cast<double>(def)});
    }
    // A value the chart keeps whole (a time of day, a draw mask) has no limit but a number's.
    int Whole(std::string_view key, int def) { return Int(key, INT32_MIN, INT32_MAX, def); }
    bool Flag(std::string_view key, bool def) { return numbers.Flag(key, def); }
    // Reads past the number reader, so a text leaves no note by itself; the caller has to make
    // one.
    std::string Text(std::string_view key) const { return CConfig::ReadString(values, fallback, key); }
};

}  // namespace

// The indices are fixed throughout: 0 and 1 are the left and right value axes, 2 and 3 the top and
// bottom time axes.
ChartPaneState::ChartPaneState()
{
    // The roles the plot gives its axes at creation.
    axes[0].SetVolumeScale(true);
    axes[1].SetLabelSide(true);
    axes[2].SetHorizontal(true);
    axes[3].SetHorizontal(true);
    axes[3].SetLabelSide(true);
    for (int i = 0; i < 2; ++i)
        axes[i].SetForward(false);
}

// LoadChartSettings passes the upper pane's own colours here, so in that call it is the lower pane
// that changes.
void SetChartColors(ChartPanes& panes, const SChartColors& colors)
{
    panes.upper.colors = colors;
    panes.lower.colors = colors;
}

void SetAxeColors(ChartPanes& panes, const Colorref (&colors)[CRAxe::kColorCount])
{
    Colorref copy[CRAxe::kColorCount];
    std::copy(std::begin(colors), std::end(colors), copy);  // the source may be one of the axes
    for (ChartPaneState* pane : {&panes.upper, &panes.lower})
        for (CRAxe& axe : pane->axes)
            std::copy(std::begin(copy), std::end(copy), axe.colors);
}

void SetAxeFont(ChartPanes& panes, const SLogFont& font)
{
    const SLogFont copy = font;  // the font may be one of the axes'
    for (ChartPaneState* pane : {&panes.upper, &panes.lower})
        for (CRAxe& axe : pane->axes)
            axe.font = copy;
}

// One axis can answer for all, because SetAxeFont gives every axis of both panes the same font.
SLogFont GetAxeFont(const ChartPanes& panes) { return panes.upper.axes[0].font; }

// Derives the lower pane's settings from the upper one's. The lower pane keeps its own bottom time
// axis height, tooltip switch and time axis scroll flags, which are not touched here.
void SyncLowerArea(ChartPanes& panes, int drawMode, bool autoPrice, bool autoVol)
{
    ChartPaneState& up = panes.upper;
    ChartPaneState& low = panes.lower;
    // Copied before the axes are picked by role, since it decides which side holds the volumes:
    // the price axis is number 0 when they are on the right and number 1 otherwise.
    low.volumeRight = up.volumeRight;
    for (int i = 0; i < 2; ++i) {
        low.axes[i].SetTransparent(up.axes[i].GetTransparent());
        low.axes[i].SetLabelSide(up.axes[i].GetLabelSide());
        low.axes[i].SetScroll(up.axes[i].GetScroll());
    }
    low.VolumeAxe().SetVolumeScale(true);
    low.PriceAxe().SetVolumeScale(false);
    low.axesCombine = false;
    low.axeVisible[2] = false;
    low.axeVisible[0] = up.axeVisible[0];
    low.axeVisible[1] = up.axeVisible[1];
    low.grid = up.grid;
    // Stops before index 3, as the lower pane's bottom axis has a stored height of its own,
    // "TimeBottomLowSize".
    for (int i = 0; i < 3; ++i)
        low.axeSize[i] = up.axeSize[i];
    for (int i = 0; i < 4; ++i)
        low.axes[i].SetDivisions(up.axes[i].GetDivisions());
    low.chartType = 1;
    low.toolTipActive = true;
    low.drawMask = drawMode;
    // An axis can be scaled by dragging just while its scale is not automatic; LoadChartSettings
    // sets the upper pane by the same rule.
    low.PriceAxe().SetDragScale(!autoPrice);
    low.VolumeAxe().SetDragScale(!autoVol);
}

// Fits the axes to the days now held. With reset the time axis shows its whole range; without it
// the visible ends are kept, except that an end resting on the old limit follows the new one.
// Without days nothing changes.
void RecalcAxes(CChartData& chart, ChartPanes& panes, bool reset, std::time_t now)
{
    ChartViewOptions& view = chart.view;
    chart.WithDays([&](CChartDays& days) {
        if (days.GetDayCount() == 0) return;
        CRAxe& T = panes.upper.axes[3];
        std::tm goodTm{}, todayTm{};
        localtime_r(&view.timeEndGood, &goodTm);
        localtime_r(&now, &todayTm);
        // Takes the date from now and the time of day from the stored value: 19:00:00 saved with a
        // date in 2000 means 19:00:00 today. A local time that cannot be made falls back to now.
        const std::time_t endGood = MakeLocalTime(todayTm.tm_year + 1900, todayTm.tm_mon + 1, todayTm.tm_mday,
                                                  goodTm.tm_hour, goodTm.tm_min, goodTm.tm_sec)
                                        .value_or(now);
        const double first = static_cast<double>(days.Days().front()->display.GetBeginTime());
        double last = static_cast<double>(days.Days().back()->display.GetEndTime());
        // Keeps the time range from being empty when both ends fall on the same second.
        if (last == first) last += 1;

        // 1. The time axis.
        if (reset) {
            const double top = view.autoTime ? last : static_cast<double>(endGood);
            T.SetTotalRange(first, top);
            T.SetRange(first, top);
        } else if (view.autoTime) {
            // Both tests must come before SetTotalRange replaces the limits they compare with.
            // With a total of 0 to 100 and 40 to 100 visible, a new end of 120 gives 40 to 120,
            // while 40 to 90 would stay as it is.
            bool atTop = T.GetMax() >= T.GetTotalMax();
            bool atBottom = T.GetMin() <= T.GetTotalMin();
            T.SetTotalRange(first, last);
            double bottom = T.GetTotalMin();
            // Done once: todayShown stops later calls from pulling the view back. While today has
            // no day in the data the flag stays false, so the next call tries again.
            if (view.showToday && !view.todayShown) {
                if (const auto midnight = LocalMidnight(now)) {
                    if (const CChartDay* today = days.FindDay(*midnight)) {
                        bottom = static_cast<double>(today->display.GetBeginTime());
                        view.todayShown = true;
                        atBottom = true;
                    }
                }
            }
            if (atTop) T.SetMax(T.GetTotalMax());
            if (atBottom) T.SetMin(bottom);
        } else {
            // With fixed times just the limits change here; the visible part is left alone.
            T.SetTotalRange(first, static_cast<double>(endGood));
        }
        CRAxe& top = panes.upper.axes[2];
        top.SetTotalRange(T.GetTotalMin(), T.GetTotalMax());
        top.SetRange(T.GetMin(), T.GetMax());

        // 2. The price axis; the visible ends are kept inside the new total.
        CRAxe& P = panes.upper.PriceAxe();
        // Taken before the new total is set, for the same reason as on the time axis.
        const bool priceAtBottom = P.GetTotalMin() >= P.GetMin();
        const bool priceAtTop = P.GetTotalMax() <= P.GetMax();
        double lo = view.autoPriceMinMax ? days.GetMinPrice() : view.priceMin;
        double hi = view.autoPriceMinMax ? days.GetMaxPrice() : view.priceMax;
        // A single price is widened to a real range: 50 becomes 49 to 51, and 0.5 becomes 0 to
        // 1.5.
        if (lo == hi) {
            lo = std::max(lo - 1, 0.0);
            hi = hi + 1;
        }
        double vmin = std::max(P.GetMin(), lo), vmax = std::min(P.GetMax(), hi);
        P.SetTotalRange(lo, hi);
        // With a fixed scale, an end that rested on the old limit moves to the new one: 100 to 110
        // fully visible becomes 100 to 115 when the top rises to 115. With an automatic scale,
        // RenderChartBackground sets the visible range from the bars.
        if (!view.autoPrice) {
            if (priceAtBottom) vmin = lo;
            if (priceAtTop) vmax = hi;
        }
        P.SetRange(vmin, vmax);

        // 3. The volume axis.
        CRAxe& V = panes.upper.VolumeAxe();
        const bool volumeAtTop = V.GetMax() == V.GetTotalMax();
        double largest = days.GetMaxVolume();
        // Without volumes the axis still needs a range that is not empty.
        if (largest == 0) largest = 1;
        double volMax = std::min(V.GetMax(), largest);
        V.SetTotalRange(0, largest);
        // The clipping above can just lower the top, so an axis that showed everything is raised
        // to the new largest volume here.
        if (!view.autoVol && volumeAtTop) volMax = largest;
        V.SetRange(V.GetMin(), volMax);

        // 4. The lower pane shows the same times, prices and volumes.
        ChartPaneState& low = panes.lower;
        // The total goes first and the visible range second, the order used for the upper axes
        // too.
        auto copy = [](CRAxe& to, const CRAxe& from) {
            to.SetTotalRange(from.GetTotalMin(), from.GetTotalMax());
            to.SetRange(from.GetMin(), from.GetMax());
        };
        copy(low.axes[2], T);
        copy(low.axes[3], T);
        copy(low.PriceAxe(), P);
        copy(low.VolumeAxe(), V);
    });
}

// Writes the keys that LoadChartSettings reads, so a key added or renamed in one has to change in
// the other.
void SaveChartSettings(CChartData& chart, const ChartPanes& panes, IniSection& values)
{
    const ChartPaneState& up = panes.upper;
    const ChartPaneState& low = panes.lower;
    const ChartViewOptions& v = chart.view;
    // Flags pass through here as well and are stored as 0 or 1.
    auto put = [&](std::string_view key, int value) { CConfig::PutInt(values, key, value); };
    auto text = [&](std::string_view key, std::string_view value) { CConfig::PutString(values, key, value); };
    put("VolR", up.volumeRight);
    put("TopVis", up.axeVisible[2]);
    put("BottomVis", up.axeVisible[3]);
    put("BottomLowVis", low.axeVisible[3]);
    put("LeftVis", up.axeVisible[0]);
    put("RightVis", up.axeVisible[1]);
    put("BkgrText", up.bkgrTextOn);
    put("Grid", up.grid);
    put("ToolTips", up.toolTipsOn);
    put("ToolTipsLow", low.toolTipsOn);
    put("PriceTrans", up.PriceAxe().GetTransparent());
    put("VolTrans", up.VolumeAxe().GetTransparent());
    put("VAxesCombine", up.axesCombine);
    put("TimeTopScroll", up.axes[2].GetScroll());
    put("TimeBottomScroll", up.axes[3].GetScroll());
    put("TimeBottomLowScroll", low.axes[3].GetScroll());
    put("PriceScroll", up.PriceAxe().GetScroll());
    put("VolScroll", up.VolumeAxe().GetScroll());
    // Before the windows exist, sizes and divisions are neither written here nor read by
    // LoadChartSettings, so numbers already in the section stay as they are.
    if (panes.windowsCreated) {
        put("TimeBottomSize", up.axeSize[3]);
        put("TimeTopSize", up.axeSize[2]);
        put("TimeBottomLowSize", low.axeSize[3]);
        put("HDiv", up.axes[3].GetDivisions());
        // The price axis stands opposite the volume axis: index 0 when the volumes are on the
        // right, otherwise 1.
        put("PriceSize", up.axeSize[up.volumeRight ? 0 : 1]);
        put("VDiv", up.PriceAxe().GetDivisions());
        put("VolSize", up.axeSize[up.volumeRight ? 1 : 0]);
    }
    put("Type", up.chartType);
    text("PriceMin", Fixed(v.priceMin));
    text("PriceMax", Fixed(v.priceMax));
    put("AutoPriceMinMax", v.autoPriceMinMax);
    put("AutoPrice", v.autoPrice);
    put("AutoVol", v.autoVol);
    put("AutoTime", v.autoTime);
    put("ShowBidOffer", v.showBidOffer);
    put("TimeStartGood", Low32(v.timeStartGood));
    put("TimeEndGood", Low32(v.timeEndGood));
    text("SplitPos", Fixed(v.splitPos));
    put("SplitMode", v.splitMode);
    put("Draw", up.drawMask);
    put("DrawLow", low.drawMask);
    put("LastPrice", v.lastPrice);
    // One set is stored for both panes, as SetChartColors keeps them equal; the axis colours on
    // the next line are likewise taken from a single axis.
    text("Colors", up.colors.ToText());
    text("AxeColors", up.axes[3].ColorsToText());
    put("AutoScroll", v.autoScroll);
    put("DaySeparators", v.daySeparators);
    put("ShowToday", v.showToday);
    put("SplitIndex", chart.GetPeriod());
    put("SplitDays", chart.splitDays);
    put("SplitPeriod", chart.splitPeriod);
    text("TimeBegin", Ms(chart.timeBegin));
    text("TimeEnd", Ms(chart.timeEnd));
    // The chart lock guards the indicator list, and LoadChartSettings takes it for the same list.
    std::lock_guard lock(chart.ChartLock());
    chart.GetIndicators().SaveSettings(values);
}

// Applies the stored settings to the chart and its panes and returns the notes on values it
// refused. Most keys fall back to a fixed default, but some keep what the chart has now, so the
// result can depend on the state before the call.
std::vector<std::string> LoadChartSettings(CChartData& chart, ChartPanes& panes, const IniSection* values,
                                           const IniSection* fallback, std::string_view valuesName,
                                           std::string_view fallbackName)
{
    StoredValueReader numbers(values, valuesName, fallback, fallbackName);
    Reader r{values, fallback, numbers};
    const std::time_t now = std::time(nullptr);
    ChartPaneState& up = panes.upper;
    ChartPaneState& low = panes.lower;
    ChartViewOptions& v = chart.view;

    // Just the time of day counts, since SecondsOfDay and RecalcAxes drop the date; 2000-01-01 is
    // a mere carrier.
    const int startGood = Low32(*MakeLocalTime(2000, 1, 1, 10, 15, 0));
    const int endGood = Low32(*MakeLocalTime(2000, 1, 1, 19, 0, 0));
    v.timeStartGood = FromLow32(r.Whole("TimeStartGood", startGood));
    v.timeEndGood = FromLow32(r.Whole("TimeEndGood", endGood));
    // Fixed price bounds are read as the bound edits take them, at the
    // instrument's decimals: a bound the axis could not scale in a few
    // marks is named and its default taken.
    v.priceMin = numbers.Read(limits::PriceBoundSetting("PriceMin", chart.GetPriceDecimals()));
    v.priceMax = numbers.Read(limits::PriceBoundSetting("PriceMax", chart.GetPriceDecimals()));
    up.volumeRight = r.Flag("VolR", false);
    const bool priceTrans = r.Flag("PriceTrans", false);
    up.PriceAxe().SetTransparent(priceTrans);
    // With volumes on the left and an opaque price axis, false == false sets the flag, as the
    // ChartPaneState constructor does for the right axis. Transparency turns it over, and the
    // volume axis below follows the mirrored rule.
    up.PriceAxe().SetLabelSide(up.volumeRight == priceTrans);
    const bool volTrans = r.Flag("VolTrans", false);
    up.VolumeAxe().SetTransparent(volTrans);
    up.VolumeAxe().SetLabelSide(up.volumeRight != volTrans);
    up.axesCombine = r.Flag("VAxesCombine", false);
    up.axeVisible[2] = r.Flag("TopVis", false);
    up.axeVisible[3] = r.Flag("BottomVis", true);
    low.axeVisible[3] = r.Flag("BottomLowVis", true);
    up.axeVisible[0] = r.Flag("LeftVis", true);
    up.axeVisible[1] = r.Flag("RightVis", true);
    up.bkgrTextOn = r.Flag("BkgrText", true);
    up.grid = r.Flag("Grid", true);
    up.toolTipsOn = r.Flag("ToolTips", true);
    low.toolTipsOn = r.Flag("ToolTipsLow", true);
    // The scroll flags must be in place before the sizes further down, because the height allowed
    // for a time axis depends on whether it scrolls.
    up.axes[2].SetScroll(r.Flag("TimeTopScroll", false));
    up.axes[3].SetScroll(r.Flag("TimeBottomScroll", true));
    low.axes[3].SetScroll(r.Flag("TimeBottomLowScroll", false));
    up.PriceAxe().SetScroll(r.Flag("PriceScroll", false));
    up.VolumeAxe().SetScroll(r.Flag("VolScroll", false));
    // Sizes and divisions the format page would refuse (or not numbers)
    // are named and their defaults taken. A time axis may carry the scroll
    // strip on top of the height the page shows.
    auto size = [&](int& target, const StoredSetting& row) {
        if (!panes.windowsCreated) return;
        target = numbers.Int(row);
    };
    size(up.axeSize[3], limits::TimeAxisSize(limits::kTimeBottomSize, up.axes[3].GetScroll()));
    size(up.axeSize[2], limits::TimeAxisSize(limits::kTimeTopSize, up.axes[2].GetScroll()));
    size(low.axeSize[3], limits::TimeAxisSize(limits::kTimeBottomLowSize, low.axes[3].GetScroll()));
    size(up.PriceAxeSize(), limits::kPriceSize);
    size(up.VolumeAxeSize(), limits::kVolSize);
    // One stored number serves both axes of a direction, so the top and bottom axes, and the two
    // value axes, stay divided alike.
    auto divisions = [&](const StoredSetting& row, CRAxe& a, CRAxe& b) {
        if (!panes.windowsCreated) return;
        const int value = numbers.Int(row);
        a.SetDivisions(value);
        b.SetDivisions(value);
    };
    divisions(limits::kHDiv, up.axes[3], up.axes[2]);
    divisions(limits::kVDiv, up.VolumeAxe(), up.PriceAxe());
    up.chartType = numbers.Int(limits::kType);
    up.toolTipActive = true;
    low.drawMask = r.Whole("DrawLow", 2);
    v.autoPriceMinMax = r.Flag("AutoPriceMinMax", true);
    v.autoPrice = r.Flag("AutoPrice", true);
    v.autoVol = r.Flag("AutoVol", true);
    v.autoTime = r.Flag("AutoTime", true);
    v.showBidOffer = r.Flag("ShowBidOffer", false);
    up.PriceAxe().SetDragScale(!v.autoPrice);
    up.VolumeAxe().SetDragScale(!v.autoVol);
    // The format page takes fixed good-day times only when the start comes
    // before the end, and fixed price bounds only when the minimum is below
    // the maximum: a stored pair it would refuse is named, and the defaults
    // stand in.
    std::vector<std::string> pairNotes;
    // Finds the raw text of a key and the name of the section it came from, own section first, for
    // use in notes. A key found in neither gives an empty text under the own section's name.
    const auto stored = [&](std::string_view key) -> std::pair<std::string, std::string_view> {
        for (const auto& [section, name] : {std::pair{values, valuesName}, std::pair{fallback, fallbackName}})
            if (section)
                if (const auto it = section->values.find(key); it != section->values.end()) return {it->second, name};
        return {std::string(), valuesName};
    };
    // Checked just when the fixed times are in use. A start of 20:00 and an end of 19:00 compare
    // as 72000 and 68400 seconds and are refused.
    if (!v.autoTime && !limits::GoodDayTaken(SecondsOfDay(v.timeStartGood), SecondsOfDay(v.timeEndGood))) {
        const auto [start, section] = stored("TimeStartGood");
        pairNotes.push_back(StoredTextNote(section, "TimeStartGood", start,
                                           W("не раньше конца дня (TimeEndGood \"") + stored("TimeEndGood").first +
                                               W("\"), взяты значения по умолчанию 10:15:00 и 19:00:00")));
        // Both are replaced together, as one default beside the other stored time could again be a
        // pair in the wrong order.
        v.timeStartGood = FromLow32(startGood);
        v.timeEndGood = FromLow32(endGood);
    }
    if (!v.autoPriceMinMax && !limits::PriceRangeTaken(v.priceMin, v.priceMax)) {
        const auto [autoBounds, section] = stored("AutoPriceMinMax");
        pairNotes.push_back(StoredTextNote(section, "AutoPriceMinMax", autoBounds,
                                           W("при PriceMin \"") + stored("PriceMin").first +
                                               W("\" не ниже PriceMax \"") + stored("PriceMax").first +
                                               W("\", взято значение по умолчанию 1")));
        // The bounds stay as read; with this flag on, RecalcAxes takes the days' lowest and
        // highest prices instead of them.
        v.autoPriceMinMax = true;
    }
    v.splitPos = numbers.Read(limits::kSplitPos);
    v.splitMode = numbers.Int(limits::kSplitMode);
    up.drawMask = r.Whole("Draw", 255);
    v.lastPrice = r.Flag("LastPrice", true);
    // A colour that is not three numbers 0 to 255 keeps the chart's own, and is named.
    std::vector<std::string> colorNotes;
    const auto nameColors = [&](std::string_view key, const std::vector<UntakenColor>& untaken) {
        // The note names the section the colours came from: the own one when it holds the key,
        // otherwise the fallback.
        const bool own = values && values->values.contains(key);
        for (const UntakenColor& u : untaken) {
            const std::string name = std::string(key) + "/" + std::to_string(u.place);
            // Describes one number of the colour list for the note, under a name such as
            // "Colors/3". The NaN means that there is no default to report.
            const StoredSetting part{name, SettingType::Integer, 0, 255, std::numeric_limits<double>::quiet_NaN()};
            colorNotes.push_back(StoredValueNote(own ? valuesName : fallbackName, part, u.text, u.how));
        }
    };
    if (const std::string colors = r.Text("Colors"); !colors.empty()) nameColors("Colors", up.colors.FromText(colors));
    SetChartColors(panes, up.colors);
    // The colours are read into the price axis alone and then spread to the axes of both panes by
    // SetAxeColors.
    if (const std::string colors = r.Text("AxeColors"); !colors.empty())
        nameColors("AxeColors", up.PriceAxe().ColorsFromText(colors));
    SetAxeColors(panes, up.PriceAxe().colors);

    // Values worked out for the old indicators go before the list is replaced; RecalcIndicators
    // near the end makes them for the new one.
    chart.ClearIndicatorValues(-1);
    std::vector<std::string> indicatorNotes;
    {
        std::lock_guard lock(chart.ChartLock());
        for (std::string& note : chart.GetIndicators().LoadSettings(values, fallback, valuesName, fallbackName))
            indicatorNotes.push_back(std::move(note));
    }
    // These three flags default to their current values, so a missing key changes nothing.
    v.daySeparators = r.Flag("DaySeparators", v.daySeparators);
    v.autoScroll = r.Flag("AutoScroll", v.autoScroll);
    v.showToday = r.Flag("ShowToday", v.showToday);
    // Set before the history range is read, since the number of days allowed depends on the
    // period.
    chart.SetPeriod(numbers.Int(limits::WithDefault(limits::kSplitIndex, chart.GetPeriod())), true);
    // The history's range by the page's rule for the period just read: the
    // number of days within the period's limit when the range is a number
    // of days, the start date no further back than that limit when it is a
    // date (the range mode is read first for that).
    const int period = chart.GetPeriod();
    const int mode = numbers.Int(limits::WithDefault(limits::kSplitPeriod, chart.splitPeriod));
    const StoredSetting days = mode == limits::kRangeDays ? limits::SplitDaysAt(period, chart.splitDays)
                                                          : limits::WithDefault(limits::kSplitDays, chart.splitDays);
    chart.splitDays = numbers.Int(days);
    chart.splitPeriod = mode;
    auto time = [&](std::string_view key, std::time_t& target, bool fromDate) {
        // An empty value keeps the current time, silently; a value that is no
        // time of the range keeps it too, and is named.
        if (r.Text(key).empty()) return;
        const double value = numbers.Read(
            {key, SettingType::Integer, kFirstRangeTime, kLastRangeTime, std::numeric_limits<double>::quiet_NaN()});
        if (std::isnan(value)) return;
        // The stored milliseconds become a C time again, the reverse of Ms.
        const std::time_t read = CTime64(static_cast<std::int64_t>(value)).GetDateTimeRecord();
        if (fromDate) {
            const std::time_t midnight = LocalMidnight(read).value_or(read);
            // Counts whole days from the start date's midnight: a midnight 3 days and 5 hours ago
            // gives 3.
            if (!limits::FromDateTaken(period, (now - midnight) / 86400)) {
                const auto [text, section] = stored(key);
                pairNotes.push_back(StoredTextNote(
                    section, key, text,
                    W("раньше, чем позволяет шаг графика: допустимый диапазон дней 1..") +
                        std::to_string(limits::MaxDaysOfPeriod(period)) + W(", оставлено прежнее значение")));
                return;
            }
        }
        target = read;
    };
    // Just the start is held to the period's limit, and just when the range begins at a date.
    // chart.splitPeriod must already hold the mode read above.
    time("TimeBegin", chart.timeBegin, chart.splitPeriod == limits::kRangeFromDate);
    time("TimeEnd", chart.timeEnd, false);
    // Comes after the upper pane is complete, as it copies from there; the lower draw mask read
    // earlier is handed back unchanged.
    SyncLowerArea(panes, low.drawMask, v.autoPrice, v.autoVol);
    chart.RecalcIndicators();
    // Taken after the last read through numbers, so that no note is missed. The notes on pairs,
    // colours and indicators follow in that order.
    std::vector<std::string> notes = numbers.TakeNotes();
    notes.insert(notes.end(), pairNotes.begin(), pairNotes.end());
    notes.insert(notes.end(), colorNotes.begin(), colorNotes.end());
    notes.insert(notes.end(), indicatorNotes.begin(), indicatorNotes.end());
    return notes;
}

}  // namespace kestra::charts
