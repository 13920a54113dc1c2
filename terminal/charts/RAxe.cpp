#include "terminal/charts/RAxe.h"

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
    std::int64_t factor = 1;
    for (int i = 0; i < precision_ && i < 18; ++i)
        factor *= 10;
    const double f = static_cast<double>(factor);
    const auto bigM = static_cast<std::int64_t>(max * f);
    const auto smallM = static_cast<std::int64_t>(min * f);
    double step = std::fabs(static_cast<double>(bigM - smallM)) / n;

    static constexpr double kMultipliers[] = {1, 2, 2.5, 5, 7.5};
    bool found = false;
    double power = 1;
    for (int i = 0; i <= 9 && !found; ++i, power *= 10) {
        for (double k : kMultipliers) {
            if (i == 0 && (k == 2.5 || k == 7.5)) continue;  // no fractional steps below the last decimal
            const double c = k * power;
            if (c < step) continue;
            const double tc = std::trunc(c);
            const auto first = static_cast<std::int64_t>(std::floor(static_cast<double>(smallM) / tc) * tc);
            if (static_cast<std::int64_t>(static_cast<double>(first) + n * c) >= bigM) {
                step = c;
                found = true;
                break;
            }
        }
    }

    std::vector<double> ascending;
    if (step > 0) {
        const double firstMark = std::trunc(std::floor(static_cast<double>(smallM) / step) * step);
        const double d = firstMark / f;
        int j = 0;
        if (min != d) {
            ascending.push_back(min);
            j = 1;
        }
        for (;; ++j) {
            const double v = (firstMark + j * step) / f;
            if (!(v < max)) break;
            ascending.push_back(v);
        }
    } else {
        ascending.push_back(min);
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
    const double span = maxValue_ - minValue_;
    const double extent = horizontal_ ? in.Width() : in.Height();
    const double k = span == 0 ? 0.0 : extent / span;
    const double d = forward_ ? v - minValue_ : maxValue_ - v;
    SAxeRect r;
    if (!horizontal_) {
        int y = static_cast<int>(std::trunc(k * d)) - h / 2;
        y = std::max(y, 0);
        if (y + h > in.bottom) y = in.bottom - h;
        const int x = labelSide_ ? in.left + tickLength + 2 : in.right - tickLength - 1 - w;
        r = {x, y, x + w, y + h};
    } else {
        int x = static_cast<int>(std::trunc(k * d)) - w / 2;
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
