#pragma once

// One axis strip of a chart pane: its total and visible range, divisions,
// scale marks, value labels, colours and label placement. Everything here is
// plain geometry so it can be checked without pixels; the axis window paints
// from it and forwards the mouse to it.

#include "terminal/core/StoredSettings.h"
#include "terminal/core/WindowSettings.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace kestra::charts {

class CChartDays;

// 0x00BBGGRR, the byte order the stored colour texts were written from.
using Colorref = std::uint32_t;
constexpr Colorref MakeRgb(int r, int g, int b)
{
    return static_cast<Colorref>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RgbRed(Colorref c) { return static_cast<int>(c & 0xFF); }
constexpr int RgbGreen(Colorref c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int RgbBlue(Colorref c) { return static_cast<int>((c >> 16) & 0xFF); }

// Appends "r g b\t".
void ColorToText(std::string& text, Colorref color);

// A colour of a stored colour text that was not taken, and stays as it was:
// its place in the text (from 1), its text and why.
struct UntakenColor {
    int place = 0;
    std::string text;
    StoredRead how = StoredRead::NotNumber;
};
// Takes one colour off the front of the text by the colour dialog's rule:
// three whole numbers 0 to 255. True with the colour in `color`; false, with
// the colour's text in `taken` and the reason in `how`, when a part is no
// such number.
bool ReadColorText(std::string& text, Colorref& color, std::string& taken, StoredRead& how);

// A place in pixels far off a chart's picture (a price far outside the
// scale, a label's value off its axis) is held this far off it: nothing of
// it shows, and sums of such places stay within an int.
inline constexpr int kFarPixels = 1 << 24;
// A pixel place computed in floating point, truncated and held within
// kFarPixels of the origin (0 for a value that is not a number).
int PixelOf(long double place);
// The part of the segment from (ax, ay) to (bx, by) within kFarPixels of the
// origin each way, its direction kept: a line to a price or a time far off
// the picture is drawn as far as the picture shows it. False when no part
// of it is that near (or a place is not a number).
bool ClipToFar(double& ax, double& ay, double& bx, double& by);

// The range request code that asks the plot only to draw its area again.
constexpr int kRedrawAreaCode = 666;

// The labels' font of a new axis: the system's user-interface font with the
// face "Arial" and a character height of 9 pixels.
SLogFont DefaultAxeFont();

struct SAxeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CRAxe {
public:
    static constexpr int kColorCount = 7;
    // The most decimals a scale step is computed at: 10^18 units still fit
    // a 64-bit integer, and a double is whole numbers there already.
    static constexpr int kMostPrecision = 18;
    // Called by RequestRange with (min, max, axis index, plot); 0 leaves the
    // range to the callee.
    using RangeCallback = std::function<int(double, double, int)>;
    using FormatCallback = std::function<std::string(double, int)>;

    CRAxe();

    double GetMin() const { return minValue_; }
    double GetMax() const { return maxValue_; }
    double GetTotalMin() const { return totalMin_; }
    double GetTotalMax() const { return totalMax_; }
    int SetMin(double value);
    int SetMax(double value);
    int SetRange(double min, double max);
    int SetTotalRange(double min, double max);
    int RequestRange(double min, double max);
    // Asks the owner of the range callback to draw its area again (code 666).
    void RequestAreaRedraw();
    void SetRangeCallback(RangeCallback callback, int index)
    {
        rangeCallback_ = std::move(callback);
        index_ = index;
    }
    void SetFormatCallback(FormatCallback callback) { formatCallback_ = std::move(callback); }
    std::string FormatValue(double value) const;

    int SetDivisions(int count);
    int GetDivisions() const { return divisions_; }
    int SetPrecision(int decimals);
    int GetPrecision() const { return precision_; }
    void SetLabelSide(bool side) { labelSide_ = side; }
    bool GetLabelSide() const { return labelSide_; }
    void SetHorizontal(bool flag)
    {
        horizontal_ = flag;
        dragState = 0;
    }
    bool IsHorizontal() const { return horizontal_; }
    void SetVolumeScale(bool flag) { volumeScale_ = flag; }
    bool IsVolumeScale() const { return volumeScale_; }
    void SetForward(bool flag) { forward_ = flag; }
    bool IsForward() const { return forward_; }
    void SetEvenGrid(bool flag) { evenGrid_ = flag; }
    bool GetEvenGrid() const { return evenGrid_; }
    void SetTransparent(bool flag) { transparent_ = flag; }
    bool GetTransparent() const { return transparent_; }
    void SetScroll(bool flag) { scroll_ = flag; }
    bool GetScroll() const { return scroll_; }
    void SetDragScale(bool flag) { dragScale_ = flag; }
    bool GetDragScale() const { return dragScale_; }
    void SetMargins(const SAxeRect& margins) { margins_ = margins; }
    const SAxeRect& GetMargins() const { return margins_; }
    void SetValueMarker(bool shown, double value)
    {
        markerShown = shown;
        markerValue = value;
    }

    // The marks for the visible range, largest first, min last: at most
    // the divisions and three more, whatever the range.
    void MakeScaleMarks(double max, double min);
    const std::list<double>& Marks() const { return marks; }

    // The window's client size; the inner rectangle is it less the margins.
    void SetClientSize(int width, int height)
    {
        clientWidth_ = width;
        clientHeight_ = height;
    }
    SAxeRect InnerRect() const;
    // Where a value label box of w x h goes for value v.
    SAxeRect PlaceValueLabel(int w, int h, double v) const;
    SAxeRect GetScrollStripRect() const;

    std::string ColorsToText() const;
    // The colours in index order while text remains; a colour not taken
    // (ReadColorText) keeps its value and is returned.
    std::vector<UntakenColor> ColorsFromText(std::string text);

    // The visible time span of [min, max] is at the smallest zoom allowed.
    static bool IsAtMinimumZoom(const CChartDays& days, std::time_t min, std::time_t max);
    static bool IsSpanAtMinimumZoom(double spanFraction, int periodIndex, int barCount);

    Colorref colors[kColorCount];
    SLogFont font = DefaultAxeFont();
    const CChartDays* timeScale = nullptr;
    int pointerX = 0;
    std::list<double> marks;
    std::map<const void*, double> valueLabels;
    int dragState = 0;
    int bandThickness = 10;
    int tickLength = 3;
    int dragPos = 0, thumbLength = 0, dragAnchor = 0;
    double markerValue = 0.0;
    bool markerShown = false;

private:
    bool transparent_ = false;
    bool scroll_ = false;
    bool dragScale_ = true;
    bool forward_ = true;
    bool evenGrid_ = false;
    bool labelSide_ = false;
    bool horizontal_ = false;
    bool volumeScale_ = false;
    FormatCallback formatCallback_;
    RangeCallback rangeCallback_;
    int index_ = 0;
    double totalMax_ = 1.0, totalMin_ = 0.0;
    double maxValue_ = 1.0, minValue_ = 0.0;
    SAxeRect margins_;
    int divisions_ = 4;
    int precision_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
};

}  // namespace kestra::charts
