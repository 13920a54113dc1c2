#include "terminal/charts/RAxe.h"

#include "platform/Saturate.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kestra::charts {

namespace {

// Default colours: line and text, background, focused background, marker
// text, scroll thumb, label box, value label text.
constexpr Colorref kDefaultColors[CRAxe::kColorCount] = {
    MakeRgb(0, 0, 0), MakeRgb(200, 200, 200), MakeRgb(240, 200, 240), MakeRgb(255, 255, 255),
    MakeRgb(0, 0, 0), MakeRgb(0, 0, 0),       MakeRgb(0, 255, 255),
};

}  // namespace

void ColorToText(std::string& text, Colorref color)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d %d %d\t", RgbRed(color), RgbGreen(color), RgbBlue(color));
    text += buf;
}

bool ReadColorText(std::string& text, Colorref& color, std::string& taken, StoredRead& how)
{
    // One part of a colour, as the colour dialog gives it; no default (the
    // colour stays as it was).
    static constexpr StoredSetting kPart{"", SettingType::Integer, 0, 255, 0};
    const std::size_t before = text.size();
    const std::string whole = text;
    const std::string parts[3] = {CutToken(text, ' '), CutToken(text, ' '), CutToken(text, '\t')};
    taken = whole.substr(0, before - text.size());
    if (!taken.empty() && taken.back() == '\t') taken.pop_back();
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        const StoredValue read = ReadStoredValue(kPart, &parts[i]);
        if (read.how != StoredRead::Taken && read.how != StoredRead::Missing) {
            how = read.how;
            return false;
        }
        rgb[i] = static_cast<int>(read.value);
    }
    color = MakeRgb(rgb[0], rgb[1], rgb[2]);
    return true;
}

int PixelOf(long double place) { return std::clamp(TruncToInt(place), -kFarPixels, kFarPixels); }

bool ClipToFar(double& ax, double& ay, double& bx, double& by)
{
    // The segment's parameters t in [0, 1] inside the box, edge by edge, in
    // long double: the ends may lie a whole double away.
    const long double x0 = ax, y0 = ay, dx = static_cast<long double>(bx) - ax, dy = static_cast<long double>(by) - ay;
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(dx) || std::isnan(dy)) return false;
    if (std::isinf(x0) || std::isinf(y0) || std::isinf(dx) || std::isinf(dy)) return false;
    constexpr long double far = kFarPixels;
    long double t0 = 0, t1 = 1;
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {x0 + far, far - x0, y0 + far, far - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel to the edge and outside it
            continue;
        }
        const long double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const long double sx = x0 + t0 * dx, sy = y0 + t0 * dy, ex = x0 + t1 * dx, ey = y0 + t1 * dy;
    ax = static_cast<double>(std::clamp(sx, -far, far));
    ay = static_cast<double>(std::clamp(sy, -far, far));
    bx = static_cast<double>(std::clamp(ex, -far, far));
    by = static_cast<double>(std::clamp(ey, -far, far));
    return true;
}

SLogFont DefaultAxeFont()
{
    // Not italic, Cyrillic characters, normal weight, as the system's font is.
    return SLogFont{"Arial", -9, 0, 204, 400};
}

CRAxe::CRAxe() { std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), colors); }

int CRAxe::SetMin(double value)
{
    if (!(value < maxValue_)) return 0;
    minValue_ = value;
    return 1;
}

int CRAxe::SetMax(double value)
{
    if (!(value > minValue_)) return 0;
    maxValue_ = value;
    return 1;
}

int CRAxe::SetRange(double min, double max)
{
    if (!(min < max)) return 0;
    minValue_ = min;
    maxValue_ = max;
    return 1;
}

int CRAxe::SetTotalRange(double min, double max)
{
    if (!(min < max)) return 0;
    totalMin_ = min;
    totalMax_ = max;
    if (min > minValue_ || max < maxValue_) {
        minValue_ = min;
        maxValue_ = max;
    }
    return 1;
}

int CRAxe::RequestRange(double min, double max)
{
    if (rangeCallback_ && rangeCallback_(min, max, index_) == 0) return 1;
    if (min < max) SetRange(min, max);
    return 1;
}

void CRAxe::RequestAreaRedraw()
{
    if (rangeCallback_) rangeCallback_(minValue_, maxValue_, kRedrawAreaCode);
}

std::string CRAxe::FormatValue(double value) const
{
    if (formatCallback_) return formatCallback_(value, index_);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

int CRAxe::SetDivisions(int count)
{
    if (count < 0) return 0;
    divisions_ = count;
    return 1;
}

int CRAxe::SetPrecision(int decimals)
{
    if (decimals < 0) return 0;
    precision_ = decimals;
    return 1;
}

void CRAxe::MakeScaleMarks(double max, double min)
{
    marks.clear();
    const int n = divisions_;
    if (n <= 0) return;  // no divisions: the axis shows its line only
    std::vector<double> ascending;
    // Scale units are the value times 10 to the precision, whole. A double
    // holds every whole number up to 2^53 and no step of one unit beyond it:
    // the step search below works in such units while both ends lie within
    // it. A range past it (a bound of 1e99, a price of an absurd feed) takes
    // its marks evenly in its own units, so that no value makes more marks
    // than the divisions ask for.
    constexpr double kWholeUnits = 9007199254740992.0;
    const double f = std::pow(10.0, std::min(precision_, kMostPrecision));
    const double bigM = std::trunc(max * f);
    const double smallM = std::trunc(min * f);
    if (!(min < max) || !std::isfinite(max) || !std::isfinite(min)) {
        ascending.push_back(min);
    } else if (!(std::fabs(bigM) <= kWholeUnits && std::fabs(smallM) <= kWholeUnits)) {
        ascending.push_back(min);
        for (int i = 1; i < n; ++i) {
            // Between the ends, never past them, whatever their size.
            const long double t = static_cast<long double>(i) / n;
            ascending.push_back(static_cast<double>(min * (1 - t) + max * t));
        }
    } else {
        double step = (bigM - smallM) / n;
        static constexpr double kMultipliers[] = {1, 2, 2.5, 5, 7.5};
        bool found = false;
        double power = 1;
        for (int i = 0; i <= 9 && !found; ++i, power *= 10) {
            for (double k : kMultipliers) {
                if (i == 0 && (k == 2.5 || k == 7.5)) continue;  // no fractional steps below the last decimal
                const double c = k * power;
                if (c < step) continue;
                const double tc = std::trunc(c);
                const double first = std::floor(smallM / tc) * tc;
                if (std::trunc(first + n * c) >= bigM) {
                    step = c;
                    found = true;
                    break;
                }
            }
        }
        if (step > 0) {
            const double firstMark = std::trunc(std::floor(smallM / step) * step);
            const double d = firstMark / f;
            int j = 0;
            if (min != d) {
                ascending.push_back(min);
                j = 1;
            }
            // The step spans the range in n steps from the first mark, so
            // at most n + 1 of them lie below max.
            for (; j <= n + 1; ++j) {
                const double v = (firstMark + j * step) / f;
                if (!(v < max)) break;
                ascending.push_back(v);
            }
        } else {
            ascending.push_back(min);
        }
    }
    ascending.push_back(max);
    for (double v : ascending)
        marks.push_front(v);
}

SAxeRect CRAxe::InnerRect() const
{
    return {margins_.left, margins_.top, clientWidth_ - margins_.right, clientHeight_ - margins_.bottom};
}

SAxeRect CRAxe::PlaceValueLabel(int w, int h, double v) const
{
    const SAxeRect in = InnerRect();
    // In long double: a label's value may lie any way off a range of any
    // size, and its place is taken within the int's range.
    const long double span = static_cast<long double>(maxValue_) - minValue_;
    const long double extent = horizontal_ ? in.Width() : in.Height();
    const long double k = span == 0 ? 0.0L : extent / span;
    const long double d = forward_ ? static_cast<long double>(v) - minValue_ : static_cast<long double>(maxValue_) - v;
    const int at = PixelOf(k * d);
    SAxeRect r;
    if (!horizontal_) {
        int y = at - h / 2;
        y = std::max(y, 0);
        if (y + h > in.bottom) y = in.bottom - h;
        const int x = labelSide_ ? in.left + tickLength + 2 : in.right - tickLength - 1 - w;
        r = {x, y, x + w, y + h};
    } else {
        int x = at - w / 2;
        x = std::max(x, 0);
        if (x + w > in.right) x = in.right - w;
        const int y = labelSide_ ? in.top + tickLength + 1 : in.bottom - tickLength - 1 - h;
        r = {x, y, x + w, y + h};
    }
    return r;
}

SAxeRect CRAxe::GetScrollStripRect() const
{
    SAxeRect r = InnerRect();
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
    if (horizontal_) {
        if (labelSide_)
            r.top = r.bottom - bandThickness;
        else
            r.bottom = r.top + bandThickness;
    } else {
        if (labelSide_)
            r.left = r.right - bandThickness;
        else
            r.right = r.left + bandThickness;
    }
    return r;
}

std::string CRAxe::ColorsToText() const
{
    std::string text;
    for (Colorref c : colors)
        ColorToText(text, c);
    return text;
}

std::vector<UntakenColor> CRAxe::ColorsFromText(std::string text)
{
    std::vector<UntakenColor> untaken;
    for (int i = 0; i < kColorCount && !text.empty(); ++i) {
        UntakenColor u;
        u.place = i + 1;
        if (!ReadColorText(text, colors[i], u.text, u.how)) untaken.push_back(std::move(u));
    }
    return untaken;
}

bool CRAxe::IsSpanAtMinimumZoom(double spanFraction, int periodIndex, int barCount)
{
    if (barCount <= 0) return true;  // nothing to zoom into
    const double least = std::max(static_cast<double>(periodIndex) / barCount, 0.001);
    return !(spanFraction > least);
}

bool CRAxe::IsAtMinimumZoom(const CChartDays& days, std::time_t min, std::time_t max)
{
    bool outside = false;
    const double span = days.TimeToFraction(max, outside) - days.TimeToFraction(min, outside);
    return IsSpanAtMinimumZoom(span, days.GetPeriod(), days.GetBarCount());
}

}  // namespace kestra::charts
