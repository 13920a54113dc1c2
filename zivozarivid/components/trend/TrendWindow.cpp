/*
 * Draws one pane of the trend chart with its price series, and maps prices to rows. Paint leads:
 * ApplyAutoScale reads the extremes of the visible bars, SetPriceRange and UpdateScale turn them
 * into a price per pixel, BuildMarks lays out the price marks, and then the area, its series and
 * the price strip are drawn with that range. The pane's surfaces share the control's bitmap, so
 * pens, brushes and fonts carry over between steps. Each series fetches its bars from a data
 * manager and holds its lock while drawing.
 */
#include "zivozarivid/components/trend/TrendWindow.h"

#include "zivozarivid/components/core/ScreenBounds.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/trend/TrendView.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace kestra::components {

namespace {

std::atomic<int> gPaneCounter{0};
std::atomic<int> gSeriesCounter{0};

constexpr int kMaxMarks = 10000;

// The value with the given decimals, its mantissa cut toward zero; null
// when the mantissa would not fit the type.
TKestraFixed FixedWithDecimals(long double x, int decimals)
{
    const long double m = x * static_cast<long double>(TKestraFixed::Pow10(decimals));
    return TKestraFixed::FromRaw(TKestraFixed::MakeRaw(decimals, TruncToInt64(m)));
}

// The extreme widened by the margin, or the extreme itself where the sum
// leaves the type.
TKestraFixed Widened(const TKestraFixed& extreme, const TKestraFixed& margin, bool down)
{
    const TKestraFixed v = down ? extreme - margin : extreme + margin;
    return v.IsNull() ? extreme : v;
}

// Brings values of different decimals to one integer scale, so they can be compared and divided
// exactly; 1.5 at two decimals is 150. SetDecimals changes the object, hence the copy.
std::int64_t MantissaAt(const TKestraFixed& v, int decimals)
{
    TKestraFixed copy = v;
    copy.SetDecimals(decimals);
    return copy.GetMantissa();
}

// Division in C++ cuts toward zero, which would round a negative price up; this rounds down.
// FloorDiv(-7, 5) starts from quotient -1 and remainder -2 and gives -2. The divisor must not be
// 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

TTrendItem::TTrendItem(const TTrendSettings& settings, TTrendWindow* window, const TDrawSet* draw)
    : Serial(++gSeriesCounter), Window(window), Settings(settings), DrawSet(draw ? *draw : TDrawSet{})
{
    DrawSet.Width = BoundedPenWidth(DrawSet.Width);
}

// The surfaces have to exist before SetPriceRange, because UpdateScale reads the pane's height.
// The starting range of -5 to 5 over 200 rows makes 0.05 a pixel.
TTrendWindow::TTrendWindow(TTrendView* control) : control_(control), caption_(1, 1), number_(gPaneCounter++)
{
    const int width = control->PanesArea().GetWidth();
    const int strip = control->VerticalScaleWidth();
    pane_ = std::make_unique<TFakeBitmap>(&control->PanesArea(), &control->Bitmap(), 0, 0, width, 200);
    priceStrip_ = std::make_unique<TFakeBitmap>(pane_.get(), &control->Bitmap(), width - strip, 0, strip, 200);
    area_ = std::make_unique<TFakeBitmap>(pane_.get(), &control->Bitmap(), 0, 0, width - strip, 200);
    SetPriceRange(TKestraFixed::FromRaw(TKestraFixed::MakeRaw(0, -5)),
                  TKestraFixed::FromRaw(TKestraFixed::MakeRaw(0, 5)));
}

TTrendWindow::~TTrendWindow() { ReleaseSeries(); }

void TTrendWindow::BeginUpdate() { control_->BeginUpdate(); }
void TTrendWindow::EndUpdate() { control_->EndUpdate(); }

void TTrendWindow::SetTop(int top) { pane_->SetTop(top); }

void TTrendWindow::SetWidth(int width)
{
    const int strip = control_->VerticalScaleWidth();
    pane_->SetWidth(width);
    priceStrip_->SetLeft(width - strip);
    priceStrip_->SetWidth(strip);
    area_->SetWidth(width - strip);
}

void TTrendWindow::SetHeight(int height)
{
    pane_->SetHeight(height);
    priceStrip_->SetHeight(height);
    area_->SetHeight(height);
}

std::int32_t TTrendWindow::TimeToX(Time64 time, const TScaleDay* day) { return control_->Scale().TimeToX(time, day); }

// Row 0 is the top of the range and rows grow as prices fall: with a maximum of 100 and 0.5 a
// pixel, 90 lies at row 20. Clamping comes before the cast, which could otherwise lose high bits.
int TTrendWindow::PriceToY(long double value) const
{
    // A price far outside the range lies far outside the pane.
    const std::int64_t y = TruncToInt64((rangeMax_.ToFloat() - value) / pricePerPixel_);
    return static_cast<int>(std::clamp<std::int64_t>(y, -kFarOffImage, kFarOffImage));
}

// An unchanged range costs nothing. decimals_ only grows here, so the marks keep the finest
// decimals the pane's ranges have had.
void TTrendWindow::SetPriceRange(const TKestraFixed& minimum, const TKestraFixed& maximum)
{
    if (minimum == rangeMin_ && maximum == rangeMax_) return;
    rangeMin_ = minimum;
    rangeMax_ = maximum;
    decimals_ = std::max({decimals_, minimum.GetDecimals(), maximum.GetDecimals()});
    UpdateScale();
}

// Has to run after a change of the range or of the pane's height, since PriceToY and the marks
// rest on its results. A range of 100 to 300 over 400 rows gives 0.5 a pixel; a height or range of
// 0 falls back to 1, so PriceToY can still divide.
void TTrendWindow::UpdateScale()
{
    const int height = pane_->GetHeight();
    pricePerPixel_ = height != 0 ? (rangeMax_ - rangeMin_).ToFloat() / height : 0.0L;
    if (pricePerPixel_ == 0) pricePerPixel_ = 1.0L;
    gridStep_ = ChoosePriceStep(rangeMax_, pricePerPixel_);
}

void TTrendWindow::BuildMarks()
{
    if (!marks_.empty() && rangeMin_ == marksMin_ && rangeMax_ == marksMax_ && pane_->GetHeight() == marksHeight_)
        return;
    marksMin_ = rangeMin_;
    marksMax_ = rangeMax_;
    marksHeight_ = pane_->GetHeight();
    marks_.clear();
    // Whole multiples of the step, counted in the finest decimals of the
    // three values, so the marks are exact; every fifth from 0 is major.
    const int d = std::max({decimals_, gridStep_.GetDecimals(), rangeMax_.GetDecimals(), rangeMin_.GetDecimals()});
    const std::int64_t step = MantissaAt(gridStep_, d);
    if (step <= 0) return;
    const std::int64_t top = MantissaAt(rangeMax_, d);
    const std::int64_t bottom = MantissaAt(rangeMin_, d);
    // A range too wide for any step to leave rows between its marks puts
    // many marks on one row: the row is drawn and labelled once, by a major
    // mark where one falls on it, so the marks cost no more than the rows
    // they fall on. No more than kMaxMarks multiples are looked at.
    std::int64_t k = FloorDiv(top, step);
    // Marks run from the top down. With d at 2, a step of 0.25 and a range of 100.10 to 101.30,
    // the step is 25 and k starts at 405 (101.25, a major mark) and ends at 401 (100.25), as 400
    // would lie below the bottom.
    for (int n = 0; n < kMaxMarks && k * step >= bottom; ++n, --k) {
        TMark mark;
        mark.Value = TKestraFixed::FromRaw(TKestraFixed::MakeRaw(d, k * step));
        mark.Y = PriceToY(mark.Value);
        mark.Major = k % 5 == 0;
        if (!marks_.empty() && marks_.back().Y == mark.Y) {
            if (mark.Major && !marks_.back().Major) marks_.back() = mark;
            continue;
        }
        marks_.push_back(mark);
    }
}

// A positive count lowers the range, which moves prices up the pane. Dragging down by 8 rows
// passes -8: at 0.5 a pixel the range 100 to 300 becomes 104 to 304, and prices follow the mouse 8
// rows down.
void TTrendWindow::Scroll(int pixels)
{
    BeginUpdate();
    const TKestraFixed d(pixels * pricePerPixel_);
    SetPriceRange(rangeMin_ - d, rangeMax_ - d);
    EndUpdate();
}

// Both ends move by the same amount, so the middle of the range stays put. At 0.5 a pixel, 6 turns
// 100 to 300 into 97 to 303. A negative count that would make the ends meet or cross is dropped
// whole.
void TTrendWindow::Zoom(int pixels)
{
    BeginUpdate();
    const TKestraFixed d(pixels * pricePerPixel_);
    const TKestraFixed low = rangeMin_ - d, high = rangeMax_ + d;
    if (low < high) SetPriceRange(low, high);
    EndUpdate();
}

void TTrendWindow::SetActive(bool active)
{
    BeginUpdate();
    active_ = active;
    EndUpdate();
}

// Tests the plotting area without the price strip, in absolute coordinates. The comparisons are
// strict, so the area's first column and row count as outside.
bool TTrendWindow::IsInArea(int x, int y) const
{
    const int left = area_->AbsLeft(), top = area_->AbsTop();
    return x > left && x < left + area_->GetWidth() && y > top && y < top + area_->GetHeight();
}

// A press inside the area activates the pane and starts a drag; a press elsewhere makes it
// inactive, which is how activity passes between panes that get the same message.
void TTrendWindow::MouseMessage(TChartMessage& m)
{
    if (m.Msg == kWmLButtonDown) {
        const bool inside = IsInArea(m.X, m.Y);
        if (inside != active_) SetActive(inside);
        pressed_ = inside;
        lastMouseY_ = m.Y;
    } else if (m.Msg == kWmMouseMove && pressed_ && !AutoScale) {
        // Each move scrolls by the rows since the last one. Dragging is off under AutoScale, as
        // the next Paint would set the range from the data again.
        Scroll(lastMouseY_ - m.Y);
        lastMouseY_ = m.Y;
    } else if (m.Msg == kWmLButtonUp) {
        pressed_ = false;
    }
    if (m.Msg == kWmRButtonUp && m.Result != 0) {
        // The panel that hosts the chart's frame shows its menu; every pane
        // gets the message, but the menu comes up once.
        QWidget* frame = control_->parentWidget();
        auto* panel = frame ? qobject_cast<TActivePanel*>(frame->parentWidget()) : nullptr;
        if (panel && panel->Menu()) {
            panel->Menu()->popup(QCursor::pos());
            m.Result = 0;
        }
    }
    if (m.Msg == kWmMouseWheel && active_) {
        // A positive wheel turn widens the range by 6 pixels at each end. The active pane takes
        // the message even when it does not zoom.
        if (m.Shift() && !AutoScale && m.WheelDelta != 0) Zoom(m.WheelDelta > 0 ? 6 : -6);
        m.Result = 0;
    }
}

TTrendItem* TTrendWindow::FindSeries(const TTrendSettings& settings) const
{
    for (const auto& s : series_)
        if (SameSec(s->Settings, settings) && s->Settings.Type == settings.Type &&
            s->Settings.Intraday == settings.Intraday)
            return s.get();
    return nullptr;
}

// Returns null without adding a line when the pane already has the series, the whole control is at
// its limit, or AddData gives no manager. series_ owns the line; the manager gets a bare pointer
// to it, and DataMgr tells ReleaseSeries where to take it out.
TPriceLine* TTrendWindow::AddSeries(const TTrendSettings& settings, const TDrawSet* draw)
{
    if (FindSeries(settings) || control_->seriesCount_ >= kMaxChartSeries) return nullptr;
    TDataMgr* mgr = control_->Data().AddData(&settings, TDataFor::Series);
    if (!mgr) return nullptr;
    BeginUpdate();
    auto line = std::make_unique<TPriceLine>(settings, this, draw);
    TPriceLine* made = line.get();
    mgr->AddItem(made);
    made->DataMgr = mgr;
    ++control_->seriesCount_;
    // Volume series go to the front because DrawArea draws in this order, so the price series lie
    // on top of them.
    if (settings.LineType == 3)
        series_.insert(series_.begin(), std::move(line));
    else
        series_.push_back(std::move(line));
    EndUpdate();
    return made;
}

// A line held by a manager is handed over with release(), so the unique_ptr no longer deletes it;
// a line without one is deleted here. The count is lowered while the vector still has its size.
void TTrendWindow::ReleaseSeries()
{
    control_->seriesCount_ -= static_cast<int>(series_.size());
    for (auto& s : series_) {
        if (s->DataMgr)
            s->DataMgr->RemoveItem(s.release());
        else
            s.reset();
    }
    series_.clear();
}

void TTrendWindow::Paint()
{
    // The range the data gives comes first: the marks, the grid and the
    // price strip are of the range the series are drawn in.
    ApplyAutoScale();
    BuildMarks();
    TBitmap& bitmap = control_->Bitmap();
    bitmap.Brush = {control_->WindowColor(), bsSolid};
    pane_->FillRect({0, 0, pane_->GetWidth(), pane_->GetHeight()});
    DrawArea();
    DrawPriceScale();
    bitmap.Pen = control_->MainLinesPen();
    bitmap.Brush.Style = bsClear;
    pane_->Rectangle({0, 0, pane_->GetWidth(), pane_->GetHeight()});
    bitmap.Brush.Style = bsSolid;
}

void TTrendWindow::DrawArea()
{
    TBitmap& bitmap = control_->Bitmap();
    bitmap.Brush = {control_->AreaColor(), bsSolid};
    area_->FillRect({0, 0, area_->GetWidth(), area_->GetHeight()});
    DrawCaption();
    DrawGrid();
    for (auto& s : series_)
        s->Draw(*area_);
}

// Runs with AutoScale off too, because DrawVolume needs volumeMax_; only the range is then left
// alone. It asks for the same times and split interval as TPriceLine::Draw, so the extremes belong
// to the bars that get drawn.
void TTrendWindow::ApplyAutoScale()
{
    if (series_.empty()) return;
    dataMax_.SetZero();
    dataMin_.SetZero();
    volumeMax_.SetZero();
    TScale& scale = control_->Scale();
    for (auto& s : series_) {
        if (!s->DataMgr || s->Settings.LineType < 0 || s->Settings.LineType > 3) continue;
        const std::int32_t p = control_->CalcSplitInterval(s->Settings.Interval);
        const std::lock_guard guard(s->DataMgr->Lock());
        // A volume histogram widens only the volume maximum, so a pane that
        // holds nothing else still has bars to draw.
        if (s->Settings.LineType == 3)
            s->DataMgr->GetBars(scale.T0, scale.T1, p, s->Settings.Intraday != 0, nullptr, nullptr, nullptr,
                                &volumeMax_);
        else
            s->DataMgr->GetBars(scale.T0, scale.T1, p, s->Settings.Intraday != 0, nullptr, &dataMin_, &dataMax_,
                                &volumeMax_);
    }
    if (!AutoScale) return;
    // With both extremes still at 0, a range of 100 to 1000 is taken. Its margin is 900 * 0.0625 =
    // 56.25, cut to 56 at no decimals, so the pane shows 44 to 1056.
    if (dataMax_.IsZero() && dataMin_.IsZero()) {
        dataMax_ = TKestraFixed::FromRaw(TKestraFixed::MakeRaw(0, 1000));
        dataMin_ = TKestraFixed::FromRaw(TKestraFixed::MakeRaw(0, 100));
    }
    // The extremes are numbers (a null price widens nothing), but their
    // difference may not fit the type: it is taken as floats.
    const long double margin = (dataMax_.ToFloat() - dataMin_.ToFloat()) * 0.0625L;
    SetPriceRange(Widened(dataMin_, FixedWithDecimals(margin, dataMin_.GetDecimals()), true),
                  Widened(dataMax_, FixedWithDecimals(margin, dataMax_.GetDecimals()), false));
}

// DrawCaption keeps one fit for measuring and one for drawing, so a change of font between the two
// does not force both to be made again. The reference is good until the next call with the same
// fit.
const std::vector<TBitmap::TFitted>& TTrendWindow::FitNames(TCaptionFit& fit, const std::vector<std::string>& names)
{
    if (fit.Names != names || !(fit.Font == caption_.Font)) {
        fit.Names = names;
        fit.Font = caption_.Font;
        fit.Fits.clear();
        for (const std::string& n : names)
            fit.Fits.push_back(caption_.FitText(n, kMaxImageSide));
    }
    return fit.Fits;
}

void TTrendWindow::DrawCaption()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = SameSec(series_[j]->Settings, series_[i]->Settings);
        if (!seen) names.push_back(series_[i]->Settings.CodeView);
    }
    if (names.empty()) return;
    // A name is measured and drawn as far as the image can show it, and is
    // fitted again only when it or the font changes: a name of any length
    // costs no more than one that fills the image.
    int w = 0;
    for (const TBitmap::TFitted& f : FitNames(measured_, names))
        w = std::max(w, f.Width);
    const int h = caption_.TextHeight(names.front());
    const int total = static_cast<int>(names.size()) * (h + 1);
    // Names of any length make an image no larger than any other.
    caption_.SetSize(BoundedImageSide(std::max(w, 1)), BoundedImageSide(std::max({area_->GetHeight(), total, 1})));
    caption_.FillArea(0, 0, caption_.Width(), caption_.Height(), control_->AreaColor());
    caption_.Font = {"Tahoma", 72, clBtnFace};
    caption_.Brush.Style = bsClear;
    int y = (caption_.Height() - total) / 2;
    for (const TBitmap::TFitted& f : FitNames(drawn_, names)) {
        caption_.TextOut((caption_.Width() - f.Width) / 2, y, f.Text);
        y += h + 1;
    }
    // The image is scaled to the area in both directions, so a caption wider than the area is
    // squeezed into it.
    area_->StretchDraw({0, 0, area_->GetWidth(), area_->GetHeight()}, caption_.Image());
}

// Major time lines come after the minor ones and cover them where they meet. The price lines use
// marks_, so BuildMarks has to run first.
void TTrendWindow::DrawGrid()
{
    TBitmap& bitmap = control_->Bitmap();
    const TScaleLabels& labels = control_->Scale().Labels;
    bitmap.Pen = control_->AuxLinesPen();
    for (const TSection& s : labels.Minor)
        area_->Line(s.X1, 0, s.X1, area_->GetHeight());
    bitmap.Pen = control_->MainLinesPen();
    for (const TSection& s : labels.Major)
        area_->Line(s.X1, 0, s.X1, area_->GetHeight());
    for (const TMark& m : marks_) {
        bitmap.Pen = m.Major ? control_->MainLinesPen() : control_->AuxLinesPen();
        area_->Line(0, m.Y, area_->GetWidth(), m.Y);
    }
}

void TTrendWindow::DrawPriceScale()
{
    TBitmap& bitmap = control_->Bitmap();
    bitmap.Brush = {control_->WindowColor(), bsSolid};
    bitmap.Pen = control_->MainLinesPen();
    priceStrip_->Rectangle({0, 0, priceStrip_->GetWidth(), priceStrip_->GetHeight()});
    for (const TMark& m : marks_)
        DrawPriceLabel(m, false, clBlack);
    if (!ShowLastPrices) return;
    for (auto& s : series_) {
        if (!s->DataMgr) continue;
        TMark mark;
        {
            // The bar belongs to the manager, so its close is copied under the lock and the label
            // is drawn after the lock is gone.
            const std::lock_guard guard(s->DataMgr->Lock());
            const TBarEx* last = s->DataMgr->GetLastBar(s->Settings.Interval);
            if (!last) continue;
            mark.Value = last->Close;
        }
        mark.Y = PriceToY(mark.Value);
        mark.Major = true;
        DrawPriceLabel(mark, true, clRed);
    }
}

// The color argument counts only for highlighted labels. Each way out leaves the shared brush
// solid.
void TTrendWindow::DrawPriceLabel(const TMark& mark, bool highlighted, TColor color)
{
    TBitmap& bitmap = control_->Bitmap();
    const int h = priceStrip_->Bitmap()->TextHeight("A");
    const int half = h / 2;
    bitmap.Pen = mark.Major ? control_->MainLinesPen() : control_->AuxLinesPen();
    bitmap.Font = mark.Major ? control_->MainLinesFont() : control_->AuxLinesFont();
    const int tick = mark.Major ? 5 : 3;
    if (highlighted) bitmap.Pen.Color = color;
    priceStrip_->Line(0, mark.Y, tick, mark.Y);
    const std::string text = mark.Value.ToText(false);
    if (highlighted) {
        int top = mark.Y - half - 2, bottom = mark.Y + half + 2;
        // A box past an edge is moved inside it. With text 14 high, a border of 2 and a mark on
        // row 5, the top would be 5 - 7 - 2 = -4, so the box runs from 2 to 18.
        if (top < 0) {
            top = control_->BorderWidth();
            bottom = top + h + 2;
        } else if (bottom > priceStrip_->GetHeight()) {
            bottom = priceStrip_->GetHeight() - control_->BorderWidth();
            top = bottom - h - 2;
        }
        bitmap.Brush = {control_->WindowColor(), bsSolid};
        priceStrip_->TextRect({tick, top, control_->VerticalScaleWidth() - 2, bottom}, tick + 2, top + 1, text, true);
        return;
    }
    bitmap.Brush.Style = bsClear;
    if (!mark.Major && !labelMinorMarks_) {
        bitmap.Brush.Style = bsSolid;
        return;
    }
    priceStrip_->TextOut(tick + 4, mark.Y - half, text);
    bitmap.Brush.Style = bsSolid;
}

void TPriceLine::SetPen(TBitmap& bitmap) const { bitmap.Pen = {DrawSet.OutlineColor, DrawSet.Width, DrawSet.Style}; }

// Keeps a pointer, not a copy, so the bar must live until the next DrawSegment. Draw sees to this
// with its bars vector and clears the pointer at its end.
void TPriceLine::StartLine(const TBarEx& bar, std::int64_t w)
{
    lastPoint_ = &bar;
    lastWidth_ = w;
}

// Joins the middles of two bars, in time and between high and low: a bar starting at 1000 with a
// width of 300 is joined at 1150. Without a starting bar nothing is drawn.
void TPriceLine::DrawSegment(TFakeBitmap& area, const TBarEx& bar, std::int64_t w)
{
    if (!lastPoint_) return;
    const TBarEx& last = *lastPoint_;
    const std::int32_t x1 =
        Window->TimeToX(Time64::FromValue((2 * last.Time.GetValue() + lastWidth_) / 2), last.Day->ScaleDay);
    const std::int32_t x2 = Window->TimeToX(Time64::FromValue((2 * bar.Time.GetValue() + w) / 2), bar.Day->ScaleDay);
    const int y1 = Window->PriceToY((last.High.ToFloat() + last.Low.ToFloat()) * 0.5L);
    const int y2 = Window->PriceToY((bar.High.ToFloat() + bar.Low.ToFloat()) * 0.5L);
    SetPen(*area.Bitmap());
    area.Line(x1, y1, x2, y2);
    StartLine(bar, w);
}

void TPriceLine::DrawCandleOrBar(TFakeBitmap& area, const TBarEx& bar, std::int64_t w)
{
    const std::int32_t x1 = Window->TimeToX(bar.Time, bar.Day->ScaleDay);
    const std::int32_t x2 = Window->TimeToX(bar.Time + Time64::FromValue(w), bar.Day->ScaleDay);
    if ((x1 < 0 && x2 < 0) || (x1 > area.GetWidth() && x2 > area.GetWidth())) return;
    TBitmap& bitmap = *area.Bitmap();
    SetPen(bitmap);
    bitmap.Brush = {bar.Close > bar.Open ? DrawSet.RiseCandleColor : DrawSet.FallCandleColor, bsSolid};
    const int yOpen = Window->PriceToY(bar.Open), yClose = Window->PriceToY(bar.Close);
    const int yHigh = Window->PriceToY(bar.High), yLow = Window->PriceToY(bar.Low);
    if (Settings.LineType == 2)
        area.DrawCandle(x1, x2, yOpen, yClose, yHigh, yLow);
    else
        area.DrawOhlcBar(x1, x2, yOpen, yClose, yHigh, yLow);
}

// Fills the slots between two bars of a day with flat bars. The drawing follows the visible
// columns, not the slots: neighbouring slots on the same two columns are drawn once. With from 0,
// to 300 and L 60, n is 5 and slots 1 to 4 are filled.
void TPriceLine::DrawGap(TFakeBitmap& area, TBarEx flat, std::int64_t from, std::int64_t to, std::int64_t L)
{
    // Times are chart times (ChartTime), so no sum below leaves the type.
    const TScaleDay* day = flat.Day->ScaleDay;
    if (!day || to - from <= L) return;
    // Slot k starts at from + k * L; slots 1 .. n - 1 start before `to`.
    const std::int64_t n = (to - from + L - 1) / L;
    const std::int32_t width = area.GetWidth();
    auto columns = [&](std::int64_t k) {
        const std::int64_t t = from + k * L;
        return std::pair{Window->TimeToX(Time64::FromValue(t), day), Window->TimeToX(Time64::FromValue(t + L), day)};
    };
    // A time maps to its column inside the scale day and to one column
    // outside it, so between the slots where a slot's start or end enters
    // or leaves the day both columns only grow with k: equal columns there
    // are one run, and the runs off the area lie at the piece's two ends.
    auto firstAtOrAfter = [&](std::int64_t bound) {
        // Rounds up: with from 0 and L 60, a bound of 150 gives slot 3, which starts at 180. The
        // result stays between 1 and n.
        return bound <= from + L ? std::int64_t{1} : std::min(n, (bound - from + L - 1) / L);
    };
    std::vector<std::int64_t> cuts{1, n};
    for (const std::int64_t bound :
         {day->Start.GetValue(), day->End.GetValue() + 1, day->Start.GetValue() - L, day->End.GetValue() + 1 - L})
        cuts.push_back(firstAtOrAfter(bound));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::int64_t end = cuts[i + 1];
        // The first slot not wholly left of the area.
        std::int64_t k = cuts[i];
        for (std::int64_t hi = end; k < hi;) {
            const std::int64_t mid = k + (hi - k) / 2;
            const auto [x1, x2] = columns(mid);
            if (std::max(x1, x2) < 0)
                k = mid + 1;
            else
                hi = mid;
        }
        while (k < end) {
            const auto run = columns(k);
            if (std::min(run.first, run.second) > width) break;
            // The last slot of the run: galloping, then halving.
            std::int64_t last = k, step = 1;
            // For a run of 10 slots, last moves on to 1, 3 and 7 past k, the try at 15 fails, and
            // halving between 7 and 15 ends at 9.
            while (last + step < end && columns(last + step) == run) {
                last += step;
                step *= 2;
            }
            for (std::int64_t over = std::min(last + step, end); over - last > 1;) {
                const std::int64_t mid = last + (over - last) / 2;
                if (columns(mid) == run)
                    last = mid;
                else
                    over = mid;
            }
            flat.Time = Time64::FromValue(from + k * L);
            DrawCandleOrBar(area, flat, L);
            k = last + 1;
        }
    }
}

void TPriceLine::DrawVolume(TFakeBitmap& area, const TBarEx& bar, std::int64_t w)
{
    const std::int32_t x1 = Window->TimeToX(bar.Time, bar.Day->ScaleDay);
    const std::int32_t x2 = Window->TimeToX(bar.Time + Time64::FromValue(w), bar.Day->ScaleDay);
    if ((x1 < 0 && x2 < 0) || (x1 > area.GetWidth() && x2 > area.GetWidth())) return;
    const TKestraFixed& maximum = Window->VolumeMax();
    // The maximum comes from ApplyAutoScale earlier in the same Paint. At 0 there is nothing to
    // divide by; otherwise a volume of 250 under 1000 gives a ratio of 0.25.
    if (maximum.IsZero()) return;
    // The ratio of the two values, not their fixed-point quotient, which keeps
    // the volume's decimals and so turns every bar but the tallest into 0.
    const long double ratio = bar.Volume.ToFloat() / maximum.ToFloat();
    area.Bitmap()->Brush = {DrawSet.VolumeColor, bsSolid};
    area.DrawVolumeBar(x1, x2, static_cast<double>(ratio));
}

void TPriceLine::Draw(TFakeBitmap& area)
{
    TTrendView* view = Window->Control();
    TDataMgr* mgr = view->Data().FindData(Settings, TDataFor::Series);
    if (!mgr) return;
    const std::int32_t p = view->CalcSplitInterval(Settings.Interval);
    const std::int64_t L = PeriodToMilliseconds(p);
    TScale& scale = view->Scale();
    std::vector<TBarEx> bars;
    // The manager's thread adds bars and changes the days' times meanwhile.
    const std::lock_guard guard(mgr->Lock());
    mgr->GetBars(scale.T0, scale.T1, p, Settings.Intraday != 0, &bars, nullptr, nullptr, nullptr);
    lastPoint_ = nullptr;
    lastWidth_ = 0;
    const TBarEx* prev = nullptr;
    for (TBarEx& bar : bars) {
        if (!bar.Day) break;
        const TDataDay& day = *bar.Day;
        if (bar.Time < day.FirstTime) bar.Time = day.FirstTime;
        // Gaps are filled only within one day, and L must be above 0 because DrawGap divides by
        // it. prev points into bars, so the vector must not change size in this loop.
        if (prev && prev->Day == bar.Day && p != si1Day && L > 0) {
            TBarEx flat = *prev;
            flat.Open = flat.High = flat.Low = prev->Close;
            DrawGap(area, flat, prev->Time.GetValue(), bar.Time.GetValue(), L);
        }
        std::int64_t w = 0;
        if (p == si1Day) {
            w = (day.LastTime - day.FirstTime).GetValue();
        } else {
            w = L;
            // A bar is cut at the day's last time: one hour from 18:00 in a day ending at 18:45
            // gets 45 minutes.
            if (bar.Time + Time64::FromValue(L) > day.LastTime) w = (day.LastTime - bar.Time).GetValue();
        }
        switch (Settings.LineType) {
        case 0:
            // An intraday line starts afresh with each day, so nights are not bridged; day bars
            // are joined from one day to the next.
            if (!prev || (prev->Day != bar.Day && p != si1Day))
                StartLine(bar, w);
            else
                DrawSegment(area, bar, w);
            break;
        case 1:
        case 2: DrawCandleOrBar(area, bar, w); break;
        case 3: DrawVolume(area, bar, w); break;
        default: break;
        }
        prev = &bar;
    }
    lastPoint_ = nullptr;
}

}  // namespace kestra::components
