// The chart's horizontal time axis: the trading days of every shown data set
// laid end to end, so the time between trading days takes no room. It keeps
// the visible range, maps times to pixels, picks how finely the axis is
// divided, zooms and pans, and computes the labelled sections for drawing.
#pragma once
#include "zivozarivid/Time64.h"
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

class TScale {
public:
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
    // Navigator handles in strip coordinates, at least 20 pixels apart.
    void GetHandles(std::int32_t& left, std::int32_t& right);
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
    std::int32_t LeftX = 0, RightX = 0;
    std::map<std::int32_t, TScaleYear> Years;
    TScaleDay EmptyDay;
    TScaleDay* ShortestDay = nullptr;
    TScaleDay* FirstVisible = nullptr;
    TScaleDay* LastVisible = nullptr;
    Time64 T0, T1;
    std::int64_t P0 = 0, P1 = 0;
    std::int32_t Width = 0;
    long double MsPerPixel = 0;

private:
    void Recompute();
    void SetT0(Time64 t);
    void SetT1(Time64 t);
    void Relink();
    void AskRepaint();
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
