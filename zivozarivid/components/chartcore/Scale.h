// The chart's horizontal time axis: the trading days of every shown data set
// laid end to end, so the time between trading days takes no room. It keeps
// the visible range, maps times to pixels, picks how finely the axis is
// divided, zooms and pans (by code and under the mouse), and computes the
// labelled sections for drawing.
#pragma once
#include "zivozarivid/Time64.h"
#include "zivozarivid/components/chartcore/ChartMessage.h"
#include "zivozarivid/components/chartcore/ScaleDay.h"
#include "zivozarivid/components/chartcore/ScaleLabels.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace kestra::components {

using TScaleMonth = std::map<std::int32_t, TScaleDay>;   // by year*10000 + month*100 + day
using TScaleYear = std::map<std::int32_t, TScaleMonth>;  // by month 1..12

// What the scale needs of the control it belongs to: where the time-scale
// strip lies (control pixels), the hint box and the mouse cursor.
class TScaleView {
public:
    virtual ~TScaleView() = default;
    virtual std::int32_t ScaleLeft() const = 0;
    virtual std::int32_t ScaleTop() const = 0;
    virtual std::int32_t HorizontalScaleHeight() const = 0;
    virtual std::int32_t ViewHeight() const = 0;
    // Width of a hint's text in pixels.
    virtual std::int32_t HintTextWidth(const std::string& text) const = 0;
    virtual void ShowHint(int x, int y, const std::string& text, bool repaint) = 0;
    virtual void HideHint(bool repaint) = 0;
    // 0 the default cursor, kCrHSplit over a handle.
    virtual int ScaleCursor() const = 0;
    virtual void SetScaleCursor(int cursor) = 0;
};

class TScale {
public:
    // Mouse gestures (Mode).
    static constexpr std::uint8_t kModeNone = 255;
    static constexpr std::uint8_t kModePan = 0;
    static constexpr std::uint8_t kModeHandle = 1;
    static constexpr std::uint8_t kModeSelection = 2;
    static constexpr int kCrDefault = 0;
    static constexpr int kCrHSplit = -14;

    // The empty axis stands around `now`: one minute either side.
    TScale(std::int32_t width, Time64 now);
    virtual ~TScale() = default;
    TScale(const TScale&) = delete;
    TScale& operator=(const TScale&) = delete;

    // The one lock of the scale: the paint thread holds it around AddTime and
    // Update, the window thread around everything else.
    std::mutex& Lock() { return lock_; }
    // Called when the scale wants the control repainted.
    std::function<void()> Repaint;

    TScaleDay* AddTime(Time64 time);
    void SetRange(Time64 t0, Time64 t1);
    void Update() { SetRange(T0, T1); }
    void SetPositions(std::int64_t p0, std::int64_t p1);
    void ShowAll();
    void SetWidth(std::int32_t width);
    void Zoom(std::int32_t pixels);
    void Scroll(std::int32_t pixels);
    std::int32_t TimeToX(Time64 time, const TScaleDay* day = nullptr);
    // Navigator handles in control coordinates, at least 20 pixels apart;
    // while a handle or the selection is dragged, where the mouse put them.
    void GetHandles(std::int32_t& left, std::int32_t& right);
    // The mouse and the wheel over the control: the navigator band, a drag
    // across the panes, wheel scrolling and Ctrl+wheel zooming.
    void MouseMessage(TChartMessage& message);
    void CalcPaint();

    TScaleDay* FirstDay();
    TScaleDay* LastDay();
    TScaleDay* FindDayByPos(std::int64_t pos);
    TScaleDay* FindDay(Time64 time);
    TScaleDay* FindDayNear(Time64 time, bool& exact);
    std::uint8_t ChooseSplit(long double msPerPixel, bool absolute) const;
    std::int64_t Length() { return LastDay()->EndPos(); }
    bool HasDays() const { return !Years.empty(); }

    std::string T0Text, T1Text;
    std::uint8_t CurSplit = kNoSplit;
    std::uint8_t AllSplit = kNoSplit;
    TScaleLabels Labels;
    std::uint8_t Mode = kModeNone;
    std::uint8_t Which = 0;  // the handle dragged or hovered: 1 left, 0 right
    std::int16_t DownX = 0, DownY = 0;
    std::int16_t MoveX = 0, MoveY = 0;
    std::int32_t LastX = 0;
    // Selection drag: press x minus the left handle, right minus left handle.
    std::int32_t GrabOffset = 0, GrabWidth = 0;
    std::int32_t LeftX = 0, RightX = 0;
    // The owning control; without one the strip starts at 0 and the mouse is
    // not handled.
    TScaleView* View = nullptr;
    std::map<std::int32_t, TScaleYear> Years;
    TScaleDay EmptyDay;
    TScaleDay* ShortestDay = nullptr;
    TScaleDay* FirstVisible = nullptr;
    TScaleDay* LastVisible = nullptr;
    Time64 T0, T1;
    std::int64_t P0 = 0, P1 = 0;
    // P1 - P0 at the last button press.
    std::int64_t SavedSpan = 0;
    std::int32_t Width = 0;
    long double MsPerPixel = 0;

private:
    void Recompute();
    void SetT0(Time64 t);
    void SetT1(Time64 t);
    void Relink();
    void AskRepaint();
    std::int32_t ScaleLeft() const { return View ? View->ScaleLeft() : 0; }
    std::int32_t ScaleRight() const { return ScaleLeft() + Width; }
    void SetLeftX(std::int32_t x);
    void SetRightX(std::int32_t x);
    // Puts the handles in order and at least 20 pixels apart; true when
    // they were swapped.
    bool NormalizeHandles();
    std::int64_t HandleToPos(std::int32_t x);
    void ApplyHandles(bool final);
    // The navigator band: the lower half of the time-scale strip.
    std::int32_t BandTop() const;
    bool OnBand(int y) const;
    bool InSelection(int x, int y) const;
    bool OnHandle(int x, int y);
    void ShowRangeHint(bool repaint);
    void ShowHandleHint(bool repaint);
    void EndGesture();
    void AddMonth(TScaleMonth& month, std::vector<TSection>& list, const std::string& format, std::int64_t p0,
                  long double msPerPixel);
    void AddYear(TScaleYear& year, std::vector<TSection>& list, const std::string& format, std::int64_t p0,
                 long double msPerPixel);

    std::mutex lock_;
    // Values of the last label computation.
    std::int64_t cacheP0_ = -1, cacheP1_ = -1;
    Time64 cacheT0_, cacheT1_;
    long double cacheMsPerPixel_ = -1, cacheTotal_ = -1;
};

}  // namespace kestra::components
