/*
 * Lays out a stack of chart panes over a shared time scale, draws them into one off-screen image
 * and copies that image to the window. Qt mouse, resize and custom events become chart messages,
 * which ViewWndProc hands first to the panes and then to the scale. Redrawing has two steps:
 * CalcPaint lays out and fills the image under the scale's lock, then Paint asks Qt to show it.
 * Between BeginUpdate and EndUpdate nothing is shown, and the last EndUpdate runs both steps.
 * Other threads reach the control through posted events and an atomic flag.
 */
#include "zivozarivid/components/trend/TrendView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/Cp1251.h"
#include "zivozarivid/components/QtValues.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {

namespace {

// The floor DoResize gives a pane's height. The assertion keeps the heights of a full chart at
// this floor, borders aside, within the largest image side.
constexpr int kMinPaneHeight = 50;
static_assert(kMaxChartPanes * kMinPaneHeight <= kMaxImageSide);

Time64 NowTime() { return Time64(zivozarivid::Now()); }

// System colours are given as the colours they stand for.
QColor QColorOfColor(TColor c) { return QColorOfRgb(ColorToRGB(c)); }

TColor ColorOf(const QColor& c) { return static_cast<TColor>(RgbOf(c)); }

// The face name is held in code page 1251 and Qt wants Unicode, hence the detour through UTF-8.
// The colour is lost on the way, as a QFont has none.
QFont QFontOf(const TFontDef& f)
{
    QFont font(QString::fromStdString(cp1251::ToUtf8(f.Name)));
    font.setPointSize(BoundedFontPoints(f.Size));
    return font;
}

// A font of a form keeps the colour the control's font had. A font given
// by its pixel size has the points the chart draws that many pixels with
// (96 pixels an inch).
TFontDef FontDefOf(const QFont& font, TColor color)
{
    // Qt reports a point size of -1 for a font set in pixels, so only a positive one is used. A
    // font of 16 pixels gives 16 * 72 / 96 = 12 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    return {cp1251::FromUtf8(font.family().left(kMaxFaceName).toStdString()), BoundedFontPoints(std::llround(points)),
            color};
}

// Read in both directions, by QPenOf and PenOf, so a style added here works both ways. A style
// without an entry becomes a solid line.
constexpr std::pair<std::uint8_t, Qt::PenStyle> kPenStyles[] = {
    {psSolid, Qt::SolidLine},           {psDash, Qt::DashLine}, {psDot, Qt::DotLine}, {psDashDot, Qt::DashDotLine},
    {psDashDotDot, Qt::DashDotDotLine}, {psClear, Qt::NoPen},
};

QPen QPenOf(const TPen& p)
{
    Qt::PenStyle style = Qt::SolidLine;
    for (const auto& [ours, qt] : kPenStyles)
        if (ours == p.Style) style = qt;
    return QPen(QBrush(QColorOfColor(p.Color)), p.Width, style);
}

// QPen::width gives whole pixels, so a fractional width loses its fraction here. The width is not
// bounded yet; the setters that take the result do that.
TPen PenOf(const QPen& p)
{
    std::uint8_t style = psSolid;
    for (const auto& [ours, qt] : kPenStyles)
        if (qt == p.style()) style = ours;
    return {ColorOf(p.color()), p.width(), style};
}

// Packs the buttons held and the modifiers into one bit mask: a left drag with Shift gives
// kMkLButton | kMkShift.
int KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    int keys = 0;
    if (buttons & Qt::LeftButton) keys |= kMkLButton;
    if (buttons & Qt::RightButton) keys |= kMkRButton;
    if (buttons & Qt::MiddleButton) keys |= kMkMButton;
    if (mods & Qt::ShiftModifier) keys |= kMkShift;
    if (mods & Qt::ControlModifier) keys |= kMkControl;
    return keys;
}

}  // namespace

// Counted from QEvent::User, which keeps it clear of Qt's own event types and makes Qt deliver it
// to customEvent.
const QEvent::Type TTrendView::kDaysEvent = static_cast<QEvent::Type>(QEvent::User + kWmChartDays);

TTrendView::TTrendView(QWidget* owner, bool designing) : QWidget(owner)
{
    // paintEvent draws an opaque image, so Qt need not erase the background first, which would
    // flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held too, or the cursor would not change over a splitter.
    setMouseTracking(true);
    // The widget is still hidden, so Qt holds the resize event back until it is shown. resizeEvent
    // needs data_ and bitmap_, which do not exist yet.
    resize(100, 100);
    // Set before data_ is made, because the data side can ask for it through the callback as soon
    // as it exists.
    hasWindow_.store(owner != nullptr);
    data_ = std::make_unique<TTrendData>(
        width(), NowTime(), !designing, [this] { return hasWindow_.load(); }, [this] { PostDaysMessage(); });
    // Posting puts the redraw off to the event loop, so it never runs inside the scale's own call.
    // It shares the event of newly loaded days, as both end in a full redraw.
    data_->Scale().Repaint = [this] { QCoreApplication::postEvent(this, new QEvent(kDaysEvent)); };
    data_->Scale().View = this;
    backBrush_ = {clBtnFace, bsSolid};
    bitmap_ = std::make_unique<TBitmap>(width(), height());
    bitmap_->Font = mainLinesFont_;
    // Room for two lines of text and 2 pixels more: a text height of 13 gives 28. The font has to
    // be set before it is measured.
    horizontalScaleHeight_ = 2 * bitmap_->TextHeight("A") + 2;
    // All surfaces draw into the same bitmap_. control_ is the root and the other three are placed
    // relative to it; they get their places and sizes in DoResize.
    control_ = std::make_unique<TFakeBitmap>(nullptr, bitmap_.get(), 0, 0, width(), height());
    scaleStrip_ = std::make_unique<TFakeBitmap>(control_.get(), bitmap_.get());
    controlPanel_ = std::make_unique<TFakeBitmap>(control_.get(), bitmap_.get());
    panesArea_ = std::make_unique<TFakeBitmap>(control_.get(), bitmap_.get());
    windowColor_ = clBtnFace;
    areaColor_ = clWhite;
    setFocusPolicy(Qt::StrongFocus);
}

TTrendView::~TTrendView()
{
    // The series go back to their managers before the managers are stopped.
    panes_.clear();
    // PostDaysMessage may still be called until this returns. Events left in the queue are dropped
    // by Qt when the QObject is destroyed.
    data_.reset();
}

// postEvent may be called from any thread and takes ownership of the event.
void TTrendView::PostDaysMessage() { QCoreApplication::postEvent(this, new QEvent(kDaysEvent)); }

// Qt sends ParentChange after the parent has changed, so parentWidget already gives the new one.
bool TTrendView::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange) hasWindow_.store(parentWidget() != nullptr);
    return QWidget::event(e);
}

// Batches nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and the
// second draws. The count must drop before Paint is called, since Paint does nothing while it is
// not zero. Each call needs its own BeginUpdate.
void TTrendView::EndUpdate()
{
    if (--updateCount_ == 0) {
        CalcPaint();
        Paint();
    }
}

TDataMgr* TTrendView::FindData(const TSec* sec) { return sec ? data_->FindData(*sec, TDataFor::Host) : nullptr; }

TDataMgr* TTrendView::AddData(const TTrendSettings* settings) { return data_->AddData(settings, TDataFor::Host); }

TTrendWindow* TTrendView::AddWindow()
{
    // Checked before BeginUpdate, so that leaving here keeps the batch count balanced.
    if (WindowCount() >= kMaxChartPanes) return nullptr;
    BeginUpdate();
    // The list holds owning pointers, so the address returned stays valid when the list grows.
    TTrendWindow* pane = panes_.emplace_back(std::make_unique<TTrendWindow>(this)).get();
    pane->BackColor = windowColor_;
    EndUpdate();
    return pane;
}

// Looks a pane up by the number it carries, not by its place from the top as GetWindowAt does.
TTrendWindow* TTrendView::FindWindow(int number) const
{
    for (const auto& p : panes_)
        if (p->Number() == number) return p.get();
    return nullptr;
}

TTrendWindow* TTrendView::GetWindowAt(int index) const
{
    return index >= 0 && index < WindowCount() ? panes_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TTrendView::RemoveAllWindows() { panes_.clear(); }

// A number of -1 asks for a new pane, any other names an existing one. Both settings go into the
// same pane as separate series, and a null one is passed over.
bool TTrendView::AddGraph(int* number, int, const TTrendSettings* intraday, const TTrendSettings* history, void*,
                          const TDrawSet* draw)
{
    if (!number) return false;
    if (*number == -1) {
        if (WindowCount() >= kMaxChartPanes) return false;
        auto pane = std::make_unique<TTrendWindow>(this);
        *number = pane->Number();
        // The new pane is not in panes_ yet, so when a series is refused the whole pane is
        // discarded and the chart stays as it was.
        for (const TTrendSettings* s : {intraday, history})
            if (s && !pane->AddSeries(*s, draw)) return false;
        pane->AutoScale = true;
        BeginUpdate();
        pane->BackColor = windowColor_;
        panes_.push_back(std::move(pane));
        EndUpdate();
        return true;
    }
    TTrendWindow* pane = FindWindow(*number);
    if (!pane) return false;
    pane->AutoScale = true;
    bool ok = true;
    // In an existing pane one refused series does not stop the other: the result is false, but a
    // series that was accepted stays.
    for (const TTrendSettings* s : {intraday, history})
        if (s && !pane->AddSeries(*s, draw)) ok = false;
    return ok;
}

// Takes the oldest request off the queue, or gives null when there is none. GetRequest does the
// same with its own queue.
void* TTrendView::GetIntradayRequest()
{
    if (intradayRequests_.empty()) return nullptr;
    void* r = intradayRequests_.front();
    intradayRequests_.pop_front();
    return r;
}

void* TTrendView::GetRequest()
{
    if (requests_.empty()) return nullptr;
    void* r = requests_.front();
    requests_.pop_front();
    return r;
}

void TTrendView::ShowAll()
{
    const std::lock_guard guard(data_->Scale().Lock());
    data_->Scale().ShowAll();
}

void TTrendView::ShowHint(int x, int y, const std::string& text, bool repaint)
{
    hint_.X = x;
    hint_.Y = y;
    hint_.Text = text;
    hint_.Visible = true;
    // The parameter hides QWidget::repaint, so the call needs this->.
    if (repaint) this->repaint();
}

void TTrendView::HideHint(bool repaint)
{
    hint_.Visible = false;
    if (repaint) this->repaint();
}

// Finds the gap between two neighbouring panes that holds y, both edges included. With an upper
// pane at 3 of height 100 and a lower one at 106, y from 103 to 106 hits. The numbers are written
// only on a hit, and either pointer may be null.
bool TTrendView::IsWindowsResizing(int, int y, int* upper, int* lower) const
{
    for (std::size_t i = 1; i < panes_.size(); ++i) {
        TTrendWindow& up = *panes_[i - 1];
        TTrendWindow& down = *panes_[i];
        if (up.Surface().AbsTop() + up.Surface().GetHeight() <= y && y <= down.Surface().AbsTop()) {
            if (upper) *upper = up.Number();
            if (lower) *lower = down.Number();
            return true;
        }
    }
    return false;
}

bool TTrendView::ResizeWindows(int x, int y, bool leftDown)
{
    // Zero means that no drag is under way; the next step with the button held takes the lower
    // pane's top as its start.
    if (!leftDown) resizeAnchor_ = 0;
    int upper = -1, lower = -1;
    if (!IsWindowsResizing(x, y, &upper, &lower)) {
        // ViewWndProc passes this move on to the scale, which can still set a cursor of its own
        // after this default.
        SetScaleCursor(TScale::kCrDefault);
        return false;
    }
    SetScaleCursor(kCrSizeNS);
    if (!leftDown) return true;
    TTrendWindow* up = FindWindow(upper);
    TTrendWindow* down = FindWindow(lower);
    if (!up || !down) return false;
    if (resizeAnchor_ == 0) resizeAnchor_ = down->Surface().AbsTop();
    // Moves the lower pane by the distance from the anchor to the pointer: anchor 106, y 104 and a
    // top of 103 give a new top of 101. The anchor is then read again from the pane, so the next
    // step counts from where it really is.
    down->SetTop(down->Surface().GetTop() + (y - resizeAnchor_));
    resizeAnchor_ = down->Surface().AbsTop();
    bitmap_->Brush = {clRed, bsDiagCross};
    control_->Rectangle({0, y - borderWidth_ / 2, width(), y + borderWidth_ / 2});
    // The brush belongs to the bitmap all surfaces share, so the hatching must not stay behind for
    // the next fill.
    bitmap_->Brush.Style = bsSolid;
    return true;
}

// The one entry for all messages. A new size and new days are handled as a batch, so one redraw
// follows once the panes and the scale have both seen the message. A mouse move over a splitter is
// used up by ResizeWindows and goes no further.
void TTrendView::ViewWndProc(TChartMessage& m)
{
    const bool batch = m.Msg == kWmSize || m.Msg == kWmChartDays;
    if (batch) BeginUpdate();
    if (m.Msg == kWmLButtonDown && !hasFocus()) setFocus();
    if (m.Msg == kWmSetFocus) m.Result = 0;
    bool handled = false;
    if (m.Msg == kWmMouseMove) {
        handled = ResizeWindows(m.X, m.Y, m.LeftDown());
        m.Result = 0;
    }
    if (!handled) {
        // A pane may add or remove nothing here, but a copy of the list keeps
        // the walk safe whatever its handler does.
        std::vector<TTrendWindow*> panes;
        for (const auto& p : panes_)
            panes.push_back(p.get());
        for (TTrendWindow* p : panes)
            p->MouseMessage(m);
        // Held only while the scale handles the message. It is released before EndUpdate below,
        // whose CalcPaint takes the same lock.
        const std::lock_guard guard(data_->Scale().Lock());
        data_->Scale().MouseMessage(m);
    }
    if (batch) EndUpdate();
}

// Picks the first listed interval, not shorter than the one asked for, that is at least one pixel
// wide. At 100 ms a pixel, a length of 60 ms truncates to 0 and is passed over, while 150 ms gives
// 1 and is taken.
std::int32_t TTrendView::CalcSplitInterval(std::int32_t period)
{
    if (!data_) return 0;
    const long double msPerPixel = data_->Scale().MsPerPixel;
    for (std::int32_t code : {0, 1, 5, 10, 30, 50, 60}) {
        if (code < period) continue;
        const long double length = static_cast<long double>(PeriodToMilliseconds(code));
        // Written as a negation so that a zero, negative or NaN scale takes the first candidate
        // instead of being divided by.
        if (!(msPerPixel > 0) || std::trunc(length / msPerPixel) != 0) return code;
    }
    return si1Day;
}

// Places everything from the outer edges inward; CalcPaint calls it on each redraw, with the
// scale's lock held.
void TTrendView::DoResize()
{
    // The image takes the control's size as a whole: built from one side at
    // a time, an image that once had no height would never get one back. A
    // control larger than any screen is laid out and drawn at the image's
    // largest size.
    const int w = BoundedImageSide(width()), h = BoundedImageSide(height());
    bitmap_->SetSize(w, h);
    control_->SetWidth(w);
    control_->SetHeight(h);
    scaleStrip_->SetLeft(borderWidth_);
    scaleStrip_->SetHeight(horizontalScaleHeight_);
    // For a control of 100 by 100 with borders of 3, a strip height of 28 and a vertical scale of
    // 50, the strip's top is 69 and its width 47.
    scaleStrip_->SetTop(h - horizontalScaleHeight_ - borderWidth_);
    scaleStrip_->SetWidth(w - verticalScaleWidth_ - borderWidth_);
    // Layout runs with each redraw, so the scale is left alone unless its width really changed.
    if (data_->Scale().Width != scaleStrip_->GetWidth()) data_->Scale().SetWidth(scaleStrip_->GetWidth());
    panesArea_->SetLeft(borderWidth_);
    panesArea_->SetTop(borderWidth_);
    panesArea_->SetWidth(w - borderWidth_);
    panesArea_->SetHeight(scaleStrip_->GetTop());
    controlPanel_->SetLeft(scaleStrip_->GetLeft() + scaleStrip_->GetWidth());
    controlPanel_->SetTop(scaleStrip_->GetTop());
    controlPanel_->SetWidth(verticalScaleWidth_);
    controlPanel_->SetHeight(horizontalScaleHeight_);
    const int n = WindowCount();
    // Panes share the height equally and the division's remainder is left over: 400 pixels for
    // three panes give 133 each. The test avoids dividing by zero in an empty chart.
    const int paneHeight = n ? panesArea_->GetHeight() / n : 0;
    int t = 0;
    for (int i = 0; i < n; ++i) {
        TTrendWindow& p = *panes_[static_cast<std::size_t>(i)];
        p.SetTop(t);
        p.SetWidth(panesArea_->GetWidth());
        // The floor wins over the share: four panes in 100 pixels get 50 each, not 25, and the
        // stack then runs past the area.
        p.SetHeight(std::max(paneHeight, kMinPaneHeight));
        p.UpdateScale();
        if (i + 1 < n) t += p.Surface().GetHeight() + borderWidth_;
    }
}

void TTrendView::CalcPaint()
{
    // The paint thread changes the scale and the days' places on it.
    const std::lock_guard guard(data_->Scale().Lock());
    // Read under the same lock as the drawing, so the number matches the days that get into this
    // picture.
    drawnDays_ = data_->DaysPlaced();
    // Layout comes first because it gives the scale its width, and the scale must be worked out
    // before the panes draw against it.
    DoResize();
    data_->Scale().CalcPaint();
    bitmap_->Brush = backBrush_;
    bitmap_->FillArea(0, 0, bitmap_->Width(), bitmap_->Height(), backBrush_.Color);
    for (auto& p : panes_)
        p->Paint();
    bitmap_->Brush = {windowColor_, bsSolid};
    // Fills the splitter above each pane after the panes are drawn: a pane with its top at 103 and
    // borders of 3 gets the band from 100 to 103.
    for (auto it = panes_.rbegin(); it != panes_.rend(); ++it) {
        const int top = (*it)->Surface().GetTop();
        panesArea_->FillRect({0, top - borderWidth_, panesArea_->GetWidth(), top});
    }
    DrawScale();
    DrawBorder();
    DrawControlPanel();
    // Drawn last so that the hint lies over everything else.
    DrawHint();
}

bool TTrendView::DrawnWithEveryDayPosted()
{
    const std::lock_guard guard(data_->Scale().Lock());
    // drawnDays_ is what CalcPaint saw, so a day already placed on the scale but not yet drawn
    // still gives false.
    return drawnDays_ == data_->DaysPosted();
}

void TTrendView::Paint()
{
    // Qt merges several update calls into one paint event. Setters may call this inside a batch,
    // where it does nothing.
    if (updateCount_ == 0) update();
}

void TTrendView::paintEvent(QPaintEvent*)
{
    // During a batch the image may be only partly up to date, so the window keeps its old contents
    // until EndUpdate asks for a new paint.
    if (updateCount_ != 0 || !bitmap_->HasImage()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap_->Image());
}

// The message carries no size; DoResize reads the widget's own width and height in the redraw that
// ends the batch.
void TTrendView::resizeEvent(QResizeEvent*)
{
    TChartMessage m;
    m.Msg = kWmSize;
    ViewWndProc(m);
}

// Runs in the thread that owns the widget, whichever thread posted the event, so drawing from here
// is allowed.
void TTrendView::customEvent(QEvent* e)
{
    if (e->type() != kDaysEvent) return;
    TChartMessage m;
    m.Msg = kWmChartDays;
    ViewWndProc(m);
}

namespace {

TChartMessage MouseMessage(int msg, const QPointF& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    TChartMessage m;
    m.Msg = msg;
    m.X = static_cast<int>(pos.x());
    m.Y = static_cast<int>(pos.y());
    m.Keys = KeysOf(buttons, mods);
    return m;
}

}  // namespace

// Qt's default handling of a double click calls this as well, so its second press arrives as
// another kWmLButtonDown.
void TTrendView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    TChartMessage m = MouseMessage(kWmLButtonDown, e->position(), e->buttons(), e->modifiers());
    ViewWndProc(m);
}

void TTrendView::mouseReleaseEvent(QMouseEvent* e)
{
    // Zero stands for a button the chart does not handle. In a release, buttons() no longer holds
    // the released button, so the keys of kWmLButtonUp lack kMkLButton.
    const int msg = e->button() == Qt::LeftButton ? kWmLButtonUp : e->button() == Qt::RightButton ? kWmRButtonUp : 0;
    if (!msg) return;
    TChartMessage m = MouseMessage(msg, e->position(), e->buttons(), e->modifiers());
    ViewWndProc(m);
}

void TTrendView::mouseMoveEvent(QMouseEvent* e)
{
    TChartMessage m = MouseMessage(kWmMouseMove, e->position(), e->buttons(), e->modifiers());
    ViewWndProc(m);
}

void TTrendView::wheelEvent(QWheelEvent* e)
{
    // A swipe that goes more sideways than up or down is a sideways wheel.
    // The toolkit counts a turn to the left as positive, the message a turn
    // to the right.
    const QPoint delta = e->angleDelta();
    // A turn of (120, 30) is sideways and sends -120; equal amounts count as vertical.
    const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
    TChartMessage m =
        MouseMessage(sideways ? kWmMouseHWheel : kWmMouseWheel, e->position(), e->buttons(), e->modifiers());
    m.WheelDelta = sideways ? -delta.x() : delta.y();
    ViewWndProc(m);
    // Keeps a parent, such as a scroll area, from scrolling on the same turn.
    e->accept();
}

std::int32_t TTrendView::ScaleLeft() const { return scaleStrip_->AbsLeft(); }

std::int32_t TTrendView::ScaleTop() const { return scaleStrip_->AbsTop(); }

// Although const, it changes the font of the shared bitmap, so code that draws text later must set
// its own.
std::int32_t TTrendView::HintTextWidth(const std::string& text) const
{
    bitmap_->Font = mainLinesFont_;
    return bitmap_->TextWidth(text);
}

void TTrendView::SetScaleCursor(int cursor)
{
    scaleCursor_ = cursor;
    switch (cursor) {
    case TScale::kCrHSplit: setCursor(Qt::SplitHCursor); break;
    case kCrSizeNS: setCursor(Qt::SizeVerCursor); break;
    // Without a cursor of its own the control shows its parent's.
    default: unsetCursor(); break;
    }
}

// Stores the value, redraws the image and asks for a paint, as the setters below do. Panes copied
// the colour when they were made, so existing ones keep theirs; only the splitters drawn by
// CalcPaint follow at once.
void TTrendView::SetWindowColor(TColor c)
{
    windowColor_ = c;
    CalcPaint();
    Paint();
}

void TTrendView::SetBackColor(TColor c)
{
    backBrush_.Color = c;
    CalcPaint();
    Paint();
}

void TTrendView::SetAreaColor(TColor c)
{
    areaColor_ = c;
    CalcPaint();
    Paint();
}

void TTrendView::SetVerticalScaleWidth(int v)
{
    verticalScaleWidth_ = BoundedExtent(v);
    CalcPaint();
    Paint();
}

void TTrendView::SetHorizontalScaleHeight(int v)
{
    horizontalScaleHeight_ = BoundedExtent(v);
    CalcPaint();
    Paint();
}

void TTrendView::SetBorderWidth(int v)
{
    borderWidth_ = BoundedExtent(v);
    CalcPaint();
    Paint();
}

// The width is bounded here, so PenOf and other callers may pass one outside the range.
void TTrendView::SetMainLinesPen(const TPen& p)
{
    mainLinesPen_ = {p.Color, BoundedPenWidth(p.Width), p.Style};
    CalcPaint();
    Paint();
}

void TTrendView::SetAuxLinesPen(const TPen& p)
{
    auxLinesPen_ = {p.Color, BoundedPenWidth(p.Width), p.Style};
    CalcPaint();
    Paint();
}

void TTrendView::SetMainLinesFont(const TFontDef& f)
{
    mainLinesFont_ = {BoundedFaceName(f.Name), BoundedFontPoints(f.Size), f.Color};
    CalcPaint();
    Paint();
}

void TTrendView::SetAuxLinesFont(const TFontDef& f)
{
    auxLinesFont_ = {BoundedFaceName(f.Name), BoundedFontPoints(f.Size), f.Color};
    CalcPaint();
    Paint();
}

}  // namespace kestra::components

namespace kestra::components {

QColor TTrendView::windowColor() const { return QColorOfColor(windowColor_); }
QColor TTrendView::backColor() const { return QColorOfColor(backBrush_.Color); }
QColor TTrendView::areaColor() const { return QColorOfColor(areaColor_); }
QPen TTrendView::mainLinesPen() const { return QPenOf(mainLinesPen_); }
QPen TTrendView::auxLinesPen() const { return QPenOf(auxLinesPen_); }
QFont TTrendView::mainLinesFont() const { return QFontOf(mainLinesFont_); }
QFont TTrendView::auxLinesFont() const { return QFontOf(auxLinesFont_); }
// A system colour read through windowColor and set again through here comes back as a fixed RGB
// value and no longer follows the system.
void TTrendView::setWindowColor(const QColor& c) { SetWindowColor(ColorOf(c)); }
void TTrendView::setBackColor(const QColor& c) { SetBackColor(ColorOf(c)); }
void TTrendView::setAreaColor(const QColor& c) { SetAreaColor(ColorOf(c)); }
void TTrendView::setMainLinesPen(const QPen& p) { SetMainLinesPen(PenOf(p)); }
void TTrendView::setAuxLinesPen(const QPen& p) { SetAuxLinesPen(PenOf(p)); }
void TTrendView::setMainLinesFont(const QFont& f) { SetMainLinesFont(FontDefOf(f, mainLinesFont_.Color)); }
void TTrendView::setAuxLinesFont(const QFont& f) { SetAuxLinesFont(FontDefOf(f, auxLinesFont_.Color)); }

}  // namespace kestra::components
