#include "zivozarivid/components/chartcore/Scale.h"

#include "zivozarivid/components/core/MoneyType.h"

#include <algorithm>
#include <cmath>

namespace kestra::components {

namespace {

constexpr std::int64_t kMargin = 60000;
constexpr std::int64_t kDayMs = 86400000;
constexpr std::int32_t kMinLabel = 80;
constexpr std::int32_t kMinHandles = 20;
constexpr std::int32_t kGrab = 6;
constexpr std::int32_t kBandScroll = 20;
constexpr std::int32_t kWheelScroll = 6;
// Hints stand this far above the navigator band.
constexpr std::int32_t kHintRise = 20;

std::int32_t KeyYear(std::int32_t key) { return key / 10000; }
std::int32_t KeyMonth(std::int32_t key) { return key / 100 % 100; }

// The days of the month of `key`; null when the scale holds none of it.
TScaleMonth* MonthOf(std::map<std::int32_t, TScaleYear>& years, std::int32_t key)
{
    const auto y = years.find(KeyYear(key));
    if (y == years.end()) return nullptr;
    const auto m = y->second.find(KeyMonth(key));
    return m == y->second.end() ? nullptr : &m->second;
}

// The axis distance that many pixels cover, held where its sums with axis
// positions stay inside the type: a strip of one pixel over years of days
// turns a large count of pixels into more milliseconds than the type holds.
std::int64_t PixelSpan(std::int32_t pixels, long double msPerPixel)
{
    constexpr std::int64_t kMost = 1000000000000000000;
    return std::clamp<std::int64_t>(TruncToInt64(pixels * msPerPixel), -kMost, kMost);
}

// The date-time text shown for the range ends.
std::string DefaultText(Time64 t) { return FormatDateTime("dd.mm.yyyy hh:nn:ss", t); }

}  // namespace

TScale::TScale(std::int32_t width, Time64 now) : Width(width)
{
    EmptyDay.Start = now - Time64::FromValue(kMargin);
    EmptyDay.End = now + Time64::FromValue(kMargin);
    ShortestDay = FirstVisible = LastVisible = &EmptyDay;
    Update();
}

TScaleDay* TScale::FirstDay()
{
    if (Years.empty() || Years.begin()->second.empty() || Years.begin()->second.begin()->second.empty())
        return &EmptyDay;
    return &Years.begin()->second.begin()->second.begin()->second;
}

TScaleDay* TScale::LastDay()
{
    if (Years.empty() || Years.rbegin()->second.empty() || Years.rbegin()->second.rbegin()->second.empty())
        return &EmptyDay;
    return &Years.rbegin()->second.rbegin()->second.rbegin()->second;
}

void TScale::Relink()
{
    // Days are few (one per trading day shown), so the chain and the positions
    // are simply laid out again from the first day.
    TScaleDay* prev = nullptr;
    for (auto& [y, year] : Years)
        for (auto& [m, month] : year)
            for (auto& [k, day] : month) {
                day.Prev = prev;
                day.Next = nullptr;
                day.Pos = prev ? prev->EndPos() + 1 : 0;
                if (prev) prev->Next = &day;
                prev = &day;
            }
}

TScaleDay* TScale::AddTime(Time64 time)
{
    if (Years.empty()) {
        T0 = Time64::FromValue(-1);
        T1 = Time64::FromValue(-1);
    }
    time = ChartTime(time);
    const std::int32_t key = time.ToYYYYMMDD();
    TScaleMonth& month = Years[KeyYear(key)][KeyMonth(key)];
    auto [it, fresh] = month.try_emplace(key);
    TScaleDay& day = it->second;
    bool changed = fresh;
    if (fresh) {
        day.Start = time - Time64::FromValue(kMargin);
        day.End = time + Time64::FromValue(kMargin);
    } else if (time - Time64::FromValue(kMargin) < day.Start) {
        day.Start = time - Time64::FromValue(kMargin);
        changed = true;
    } else if (time + Time64::FromValue(kMargin) > day.End) {
        day.End = time + Time64::FromValue(kMargin);
        changed = true;
    }
    if (changed) Relink();
    if (ShortestDay == &EmptyDay || ShortestDay == &day || day.Span() < ShortestDay->Span()) ShortestDay = &day;
    return &day;
}

TScaleDay* TScale::FindDayByPos(std::int64_t pos)
{
    for (auto& [y, year] : Years)
        for (auto& [m, month] : year)
            for (auto& [k, day] : month)
                if (day.HoldsPos(pos)) return &day;
    return nullptr;
}

TScaleDay* TScale::FindDay(Time64 time)
{
    if (Years.empty()) return &EmptyDay;
    if (time.GetValue() < 0) return LastDay();
    const std::int32_t key = ChartTime(time).ToYYYYMMDD();
    TScaleMonth* month = MonthOf(Years, key);
    if (!month) return nullptr;
    const auto d = month->find(key);
    return d == month->end() ? nullptr : &d->second;
}

TScaleDay* TScale::FindDayNear(Time64 time, bool& exact)
{
    exact = false;
    if (Years.empty()) return &EmptyDay;
    if (time.GetValue() < 0) return LastDay();
    const std::int32_t key = ChartTime(time).ToYYYYMMDD();
    TScaleMonth* month = MonthOf(Years, key);
    if (!month || month->empty()) return nullptr;
    auto it = month->upper_bound(key);
    if (it == month->begin()) {
        exact = true;
        return &it->second;
    }
    --it;
    exact = it->second.End.ToYYYYMMDD() == key;
    return &it->second;
}

void TScale::SetT0(Time64 t)
{
    T0 = t;
    if (t.GetValue() >= 0) T0Text = DefaultText(t);
}

void TScale::SetT1(Time64 t)
{
    T1 = t;
    if (t.GetValue() >= 0) T1Text = DefaultText(t);
}

void TScale::SetRange(Time64 t0, Time64 t1)
{
    bool exact0 = false, exact1 = false;
    TScaleDay* first = FindDayNear(t0, exact0);
    if (!first) return;
    TScaleDay* last = nullptr;
    if (ChartTime(t1).ToYYYYMMDD() == first->Start.ToYYYYMMDD()) {
        last = first;
        exact1 = exact0;
    } else {
        last = FindDayNear(t1, exact1);
    }
    if (!last) return;
    FirstVisible = first;
    LastVisible = last;
    SetT0(exact0 ? t0 : first->Start);
    P0 = first->TimeToPos(T0);
    SetT1(exact1 ? t1 : last->End);
    P1 = last->TimeToPos(T1);
    Recompute();
}

void TScale::SetPositions(std::int64_t p0, std::int64_t p1)
{
    const std::int64_t length = Length();
    auto inRange = [&](std::int64_t p) { return p >= FirstDay()->Pos && p <= length; };
    // The day and time at p; a p outside the scale stands for the scale's
    // edge on its side (`atStart`). False when no day holds p.
    auto locate = [&](std::int64_t& p, bool atStart, TScaleDay*& day, Time64& t) {
        if (!inRange(p)) {
            day = atStart ? FirstDay() : LastDay();
            p = atStart ? 0 : length;
            t = atStart ? day->Start : day->End;
            return true;
        }
        day = FindDayByPos(p);
        if (day) t = day->PosToTime(p);
        return day != nullptr;
    };
    TScaleDay* first = nullptr;
    TScaleDay* last = nullptr;
    Time64 t0, t1;
    if (!locate(p0, true, first, t0) || !locate(p1, false, last, t1)) return;
    FirstVisible = first;
    LastVisible = last;
    SetT0(t0);
    SetT1(t1);
    P0 = p0;
    P1 = p1;
    Recompute();
}

void TScale::AskRepaint()
{
    if (Repaint) Repaint();
}

void TScale::ShowAll()
{
    SetPositions(0, Length());
    AskRepaint();
}

void TScale::SetWidth(std::int32_t width)
{
    Width = width;
    Recompute();
    AskRepaint();
}

void TScale::Recompute()
{
    // A strip not yet laid out counts as one pixel wide.
    const long double width = std::max(Width, 1);
    MsPerPixel = static_cast<long double>(P1 - P0) / width;
    CurSplit = ChooseSplit(MsPerPixel, false);
    AllSplit = ChooseSplit(static_cast<long double>(Length()) / width, true);
}

std::uint8_t TScale::ChooseSplit(long double msPerPixel, bool absolute) const
{
    if (!(msPerPixel > 0)) return 0;
    const std::int64_t shortest = ShortestDay->Span();
    const long double ratio = static_cast<long double>(shortest) / kDayMs;
    for (std::uint8_t i = 0; i < kSplitCount; ++i) {
        const long double f = (kSplitIntervals[i] > shortest && !absolute) ? ratio : 1.0L;
        const std::int64_t n = TruncToInt64(f * kSplitIntervals[i]);
        const std::int64_t pixels = TruncToInt64(n / msPerPixel);
        if (pixels > kMinLabel) return (i > 0 && !absolute && pixels / kMinLabel > 5) ? i - 1 : i;
    }
    return 11;
}

void TScale::Zoom(std::int32_t pixels)
{
    if (pixels > 0 && CurSplit == 0) return;
    const std::int64_t d = PixelSpan(pixels, MsPerPixel);
    if (P1 - d < P0 + d) return;
    if (P0 == 0 && pixels < 0)
        SetPositions(0, P1 - d);
    else
        SetPositions(std::max<std::int64_t>(P0 + d, 0), P1);
    AskRepaint();
}

void TScale::Scroll(std::int32_t pixels)
{
    const std::int64_t d = PixelSpan(pixels, MsPerPixel);
    const std::int64_t length = Length();
    if (P0 + d < 0)
        SetPositions(0, P1 - P0);
    else if (P1 + d <= length)
        SetPositions(P0 + d, P1 + d);
    else
        SetPositions(length - (P1 - P0), length);
    AskRepaint();
}

std::int32_t TScale::TimeToX(Time64 time, const TScaleDay* day)
{
    if (!day) day = FindDay(time);
    if (!day) return 0;
    return DayTimeToX(*day, time, P0, MsPerPixel);
}

void TScale::SetLeftX(std::int32_t x) { LeftX = std::clamp(x, ScaleLeft(), ScaleRight()); }

void TScale::SetRightX(std::int32_t x) { RightX = std::clamp(x, ScaleLeft(), ScaleRight()); }

bool TScale::NormalizeHandles()
{
    bool swapped = false;
    if (RightX < LeftX) {
        std::swap(LeftX, RightX);
        swapped = true;
    }
    if (RightX - LeftX >= kMinHandles) return swapped;
    if (Mode != kModeHandle) {
        const std::int32_t middle = (LeftX + RightX) / 2;
        SetLeftX(middle - kMinHandles / 2);
        SetRightX(middle + kMinHandles / 2);
    } else if (Which == 1) {
        if (RightX - kMinHandles < ScaleLeft()) {
            SetLeftX(ScaleLeft());
            SetRightX(LeftX + kMinHandles);
        } else {
            SetLeftX(RightX - kMinHandles);
        }
    } else {
        if (LeftX + kMinHandles > ScaleRight()) {
            SetRightX(ScaleRight());
            SetLeftX(RightX - kMinHandles);
        } else {
            SetRightX(LeftX + kMinHandles);
        }
    }
    return swapped;
}

void TScale::GetHandles(std::int32_t& left, std::int32_t& right)
{
    if (Mode != kModeHandle && Mode != kModeSelection) {
        // An axis of no length yet counts as one position long.
        const std::int64_t length = std::max<std::int64_t>(Length(), 1);
        LeftX = ScaleLeft() + static_cast<std::int32_t>(P0 * Width / length);
        RightX = ScaleLeft() + static_cast<std::int32_t>(P1 * Width / length);
    }
    NormalizeHandles();
    left = LeftX;
    right = RightX;
}

std::int64_t TScale::HandleToPos(std::int32_t x) { return Length() * (x - ScaleLeft()) / std::max(Width, 1); }

void TScale::ApplyHandles(bool final)
{
    const bool swapped = NormalizeHandles();
    if (final && RightX - LeftX <= kMinHandles) {
        const std::int64_t c = HandleToPos((LeftX + RightX) / 2);
        SetPositions(c - SavedSpan / 2, c + SavedSpan / 2);
    } else {
        const std::int64_t p1 = swapped || final ? HandleToPos(RightX) : P1;
        if (!final && !swapped && Mode == kModeHandle && Which == 0)
            SetPositions(P0, HandleToPos(RightX));
        else
            SetPositions(HandleToPos(LeftX), p1);
    }
    AskRepaint();
}

std::int32_t TScale::BandTop() const { return View->ScaleTop() + View->HorizontalScaleHeight() / 2; }

bool TScale::OnBand(int y) const
{
    return View && y >= BandTop() && y <= View->ScaleTop() + View->HorizontalScaleHeight();
}

bool TScale::InSelection(int x, int y) const
{
    return OnBand(y) && std::min(LeftX, RightX) + kGrab <= x && x <= std::max(LeftX, RightX) - kGrab;
}

bool TScale::OnHandle(int x, int y)
{
    if (!OnBand(y)) return false;
    if (std::abs(x - LeftX) <= kGrab) {
        Which = 1;
        return true;
    }
    if (std::abs(x - RightX) <= kGrab) {
        Which = 0;
        return true;
    }
    return false;
}

void TScale::ShowRangeHint(bool repaint)
{
    const std::string text = T0Text + " - " + T1Text;
    View->ShowHint((LeftX + RightX) / 2 - View->HintTextWidth(text) / 2, BandTop() - kHintRise, text, repaint);
}

void TScale::ShowHandleHint(bool repaint)
{
    View->ShowHint(Which == 1 ? LeftX : RightX, BandTop() - kHintRise, Which == 1 ? T0Text : T1Text, repaint);
}

void TScale::EndGesture()
{
    Mode = kModeNone;
    View->SetScaleCursor(kCrDefault);
    View->HideHint(false);
    AskRepaint();
}

void TScale::MouseMessage(TChartMessage& m)
{
    if (!View) return;
    const int x = m.X, y = m.Y;
    switch (m.Msg) {
    case kWmLButtonDown: {
        std::int32_t left = 0, right = 0;
        GetHandles(left, right);
        DownX = static_cast<std::int16_t>(x);
        DownY = static_cast<std::int16_t>(y);
        LastX = x;
        SavedSpan = P1 - P0;
        if (InSelection(x, y)) {
            Mode = kModeSelection;
            GrabOffset = x - LeftX;
            GrabWidth = RightX - LeftX;
            ShowRangeHint(true);
        } else if (OnHandle(x, y)) {
            Mode = kModeHandle;
            ShowHandleHint(true);
        } else if (OnBand(y) && x >= ScaleLeft() && x <= ScaleRight()) {
            Scroll(x > LeftX ? kBandScroll : -kBandScroll);
        } else if (y < View->ViewHeight() - View->HorizontalScaleHeight()) {
            Mode = kModePan;
        }
        m.Result = 0;
        break;
    }
    case kWmMouseMove:
        MoveX = static_cast<std::int16_t>(x);
        MoveY = static_cast<std::int16_t>(y);
        if (Mode == kModeHandle) {
            if (Which == 1)
                SetLeftX(x);
            else
                SetRightX(x);
            ShowHandleHint(false);
            ApplyHandles(false);
            m.Result = 0;
        } else if (Mode == kModeSelection) {
            ShowRangeHint(false);
            const std::int32_t at = std::clamp(
                x, ScaleLeft() + GrabOffset, std::max(ScaleRight() - GrabWidth + GrabOffset, ScaleLeft() + GrabOffset));
            if (x > LastX) {
                SetRightX(at - GrabOffset + GrabWidth);
                SetLeftX(at - GrabOffset);
            } else {
                SetLeftX(at - GrabOffset);
                SetRightX(LeftX + GrabWidth);
            }
            if (x != LastX) ApplyHandles(true);
            m.Result = 0;
        } else if (Mode == kModePan) {
            Scroll(LastX - x);
            m.Result = 0;
        } else {
            std::int32_t left = 0, right = 0;
            GetHandles(left, right);
            if (OnHandle(x, y))
                View->SetScaleCursor(kCrHSplit);
            else if (View->ScaleCursor() != kCrDefault)
                View->SetScaleCursor(kCrDefault);
        }
        LastX = x;
        break;
    case kWmLButtonUp:
        if (Mode == kModeSelection) ApplyHandles(true);
        EndGesture();
        m.Result = 0;
        break;
    case kWmMouseWheel:
    case kWmMouseHWheel:
        // A wheel event that did not turn (a touchpad's) moves nothing;
        // a sideways one scrolls the way it goes and never zooms.
        if (m.WheelDelta != 0) {
            if (m.Msg == kWmMouseWheel && (m.Keys & kMkControl))
                Zoom(m.WheelDelta);
            else if (m.Keys == 0)
                Scroll(m.WheelDelta > 0 ? kWheelScroll : -kWheelScroll);
        }
        m.Result = 0;
        break;
    default: break;
    }
}

void TScale::AddMonth(TScaleMonth& month, std::vector<TSection>& list, const std::string& format, std::int64_t p0,
                      long double msPerPixel)
{
    const TScaleDay& first = month.begin()->second;
    const TScaleDay& last = month.rbegin()->second;
    Labels.Add(list, first.Start, last.End, DayTimeToX(first, first.Start, p0, msPerPixel),
               DayTimeToX(last, last.End, p0, msPerPixel), format);
}

void TScale::AddYear(TScaleYear& year, std::vector<TSection>& list, const std::string& format, std::int64_t p0,
                     long double msPerPixel)
{
    const TScaleDay& first = year.begin()->second.begin()->second;
    const TScaleDay& last = year.rbegin()->second.rbegin()->second;
    Labels.Add(list, first.Start, last.End, DayTimeToX(first, first.Start, p0, msPerPixel),
               DayTimeToX(last, last.End, p0, msPerPixel), format);
}

void TScale::CalcPaint()
{
    const long double total = static_cast<long double>(Length()) / std::max(Width, 1);
    if (P0 == cacheP0_ && P1 == cacheP1_ && T0 == cacheT0_ && T1 == cacheT1_ && MsPerPixel == cacheMsPerPixel_ &&
        !Labels.Minor.empty() && !Labels.Major.empty())
        return;
    cacheP0_ = P0;
    cacheP1_ = P1;
    cacheT0_ = T0;
    cacheT1_ = T1;
    cacheMsPerPixel_ = MsPerPixel;
    const bool newBand = total != cacheTotal_;
    Labels.Set(CurSplit, AllSplit, newBand);
    cacheTotal_ = total;

    if (Years.empty()) {
        DaySections(EmptyDay, Labels, Labels.Minor, Labels.MinorFormat, CurSplit, P0, P1, MsPerPixel);
        // The band is only rebuilt when it was cleared, so it never repeats.
        if (newBand) DaySections(EmptyDay, Labels, Labels.Band, Labels.BandFormat, AllSplit, 0, Length(), total);
        return;
    }

    if (CurSplit < 10) {
        const TScaleDay* groupFirst = nullptr;
        for (TScaleDay* day = FirstVisible; day; day = day->Next) {
            DaySections(*day, Labels, Labels.Minor, Labels.MinorFormat, CurSplit, P0, P1, MsPerPixel);
            if (Labels.MajorSplit != kNoSplit) {
                if (!Labels.Major.empty() && groupFirst != day &&
                    SameInterval(Labels.MajorSplit, groupFirst->Start, day->End)) {
                    Labels.Major.back().X2 = DayTimeToX(*day, day->End, P0, MsPerPixel);
                } else {
                    Labels.Add(Labels.Major, day->Start, day->End, DayTimeToX(*day, day->Start, P0, MsPerPixel),
                               DayTimeToX(*day, day->End, P0, MsPerPixel), Labels.MajorFormat);
                    groupFirst = day;
                }
            }
            if (day == LastVisible) break;
        }
    } else if (CurSplit == 10) {
        const std::int32_t fromKey = FirstVisible->Start.ToYYYYMMDD();
        const std::int32_t toKey = LastVisible->Start.ToYYYYMMDD();
        const std::int32_t toMonth = KeyYear(toKey) * 100 + KeyMonth(toKey);
        bool done = false;
        for (auto y = Years.lower_bound(KeyYear(fromKey)); y != Years.end() && !done; ++y) {
            bool any = false;
            for (auto& [m, month] : y->second) {
                const std::int32_t ym = y->first * 100 + m;
                if (ym < KeyYear(fromKey) * 100 + KeyMonth(fromKey) || month.empty()) continue;
                if (ym > toMonth) {
                    done = true;
                    break;
                }
                AddMonth(month, Labels.Minor, Labels.MinorFormat, P0, MsPerPixel);
                any = true;
            }
            if (any) AddYear(y->second, Labels.Major, Labels.MajorFormat, P0, MsPerPixel);
        }
    } else {
        for (auto y = Years.lower_bound(KeyYear(FirstVisible->Start.ToYYYYMMDD())); y != Years.end(); ++y)
            AddYear(y->second, Labels.Minor, Labels.MinorFormat, P0, MsPerPixel);
    }

    if (newBand && AllSplit != kNoSplit) {
        for (auto& [y, year] : Years) {
            if (AllSplit > 10) {
                AddYear(year, Labels.Band, Labels.BandFormat, 0, total);
                continue;
            }
            for (auto& [m, month] : year) {
                if (AllSplit == 10) {
                    AddMonth(month, Labels.Band, Labels.BandFormat, 0, total);
                    continue;
                }
                for (auto& [k, day] : month)
                    DaySections(day, Labels, Labels.Band, Labels.BandFormat, AllSplit, 0, Length(), total);
            }
        }
    }
}

}  // namespace kestra::components
