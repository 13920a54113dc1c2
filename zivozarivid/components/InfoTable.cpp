/*
 * Puts a Qt window around TInfoTableModel: Qt events are turned into the model's button, shift,
 * key and scroll codes, and the model reaches the screen, bars, cursor, clipboard and timer
 * through the overrides here. Pixels are copied from the model's buffer only during a paint event;
 * at other times DrawRaster just asks Qt for one. Scrolling runs both ways, from a bar to the
 * model and from ApplyScrollBar back to the bar, and applyingBar_ keeps the second way from
 * starting the first again. Clicks are worked out from press and release with clickPending_.
 */
#include "zivozarivid/components/InfoTable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <new>

#include "platform/Cp1251.h"
#include "zivozarivid/components/ControlHelpers.h"
#include "zivozarivid/components/QtValues.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace kestra::components {

TInfoTable::TInfoTable(QWidget* parent)
    : QWidget(parent), vbar_(new QScrollBar(Qt::Vertical, this)), hbar_(new QScrollBar(Qt::Horizontal, this)),
      corner_(new QWidget(this)), autoScrollTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("TInfoTable"));
    // Qt no longer clears the background before a paint, so what the raster leaves out has to be
    // covered by the bars and the corner.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is held, and MouseMove would miss the
    // plain hovering ones.
    setMouseTracking(true);
    // All three start hidden; ApplyScrollBar shows a bar once it has both a thickness and a range.
    vbar_->hide();
    hbar_->hide();
    corner_->hide();
    corner_->setAutoFillBackground(true);
    // The bars' actions go through the table's own scroll model as its codes;
    // the bar then shows the position the model chose.
    const auto wire = [this](QScrollBar* bar, bool vertical) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
            int code = -2;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = 0; break;
            case QAbstractSlider::SliderSingleStepAdd: code = 1; break;
            case QAbstractSlider::SliderPageStepSub: code = 2; break;
            case QAbstractSlider::SliderPageStepAdd: code = 3; break;
            case QAbstractSlider::SliderMove: code = 5; break;
            case QAbstractSlider::SliderToMinimum: code = 6; break;
            case QAbstractSlider::SliderToMaximum: code = 7; break;
            default: return;
            }
            // At this signal Qt has moved the slider position but not yet the value. What is read
            // here is where the action would lead, and what is set below is what Qt then takes as
            // the value.
            const int track = bar->sliderPosition();
            // ApplyScrollBar may change the value while the model scrolls; the flag stops
            // valueChanged from sending that back as a new scroll.
            applyingBar_ = true;
            if (vertical)
                WMVScroll(code, track);
            else
                WMHScroll(code, track);
            bar->setSliderPosition(vertical ? VerticalPos() : HorizontalPos());
            applyingBar_ = false;
        });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, vertical] {
            if (vertical)
                WMVScroll(4, NoValue);
            else
                WMHScroll(4, NoValue);
        });
        // A plain setValue on the bar triggers no action, so it arrives only here and goes to the
        // model under codes of its own.
        connect(bar, &QScrollBar::valueChanged, this, [this, vertical](int v) {
            if (applyingBar_) return;
            if (vertical)
                WMVScroll(81, v);
            else
                WMHScroll(80, v);
        });
    };
    wire(vbar_, true);
    wire(hbar_, false);
    autoScrollTimer_->setObjectName(QStringLiteral("autoScrollTimer"));
    connect(autoScrollTimer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    // A table made in code ends index filling at once.
    EndFillIndexes();
}

// The timer is a child, deleted by the QWidget base only after the model base is gone, so it is
// stopped first.
TInfoTable::~TInfoTable() { autoScrollTimer_->stop(); }

int TInfoTable::SystemScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The bar's maximum is the last position that still fills a page: range 99 and page 10 give 99 -
// 10 + 1 = 90. A page larger than the range gives 0.
void TInfoTable::ApplyScrollBar(bool vertical, int range, int page, int position)
{
    QScrollBar* bar = vertical ? vbar_ : hbar_;
    const bool shown = (vertical ? VBarWidth() : HBarHeight()) > 0 && range > 0;
    // The old flag is put back rather than cleared, because this can run inside a bar action that
    // still needs it set.
    const bool applying = applyingBar_;
    applyingBar_ = true;
    // Narrowing the range can itself move the value and emit valueChanged, so the flag must be set
    // before this call.
    bar->setRange(0, std::max(range - page + 1, 0));
    bar->setPageStep(page);
    bar->setSingleStep(GetDefRowHeight());
    bar->setValue(position);
    applyingBar_ = applying;
    bar->setVisible(shown);
    PlaceBars();
}

// With a table of 200 by 100 and both bars 16 thick, the vertical bar stands at x 184 with height
// 84, the horizontal one at y 84 with width 184, and the corner fills the 16 by 16 left over. A
// thickness of 0 gives the other bar the whole side.
void TInfoTable::PlaceBars()
{
    const int v = VBarWidth(), h = HBarHeight();
    vbar_->setGeometry(width() - v, 0, v, height() - h);
    hbar_->setGeometry(0, height() - h, width() - v, h);
    corner_->setGeometry(width() - v, height() - h, v, h);
    corner_->setVisible(vbar_->isVisible() && hbar_->isVisible());
}

// A QPainter may work on a widget only inside its paint event, so a call from elsewhere ends in
// update().
void TInfoTable::DrawRaster()
{
    if (!inPaintEvent_) {
        update();
        return;
    }
    TKestraBitmap& b = GetBuffer();
    if (b.IsEmpty()) return;
    // The image wraps the buffer without copying it, so the buffer must stay unchanged until
    // drawImage returns.
    const QImage image(b.Bits(), b.Width(), b.Height(), b.Stride(), QImage::Format_BGR888);
    QPainter p(this);
    const QRect source(0, 0, width() - VBarWidth(), height() - HBarHeight());
    p.drawImage(source.topLeft(), image, source);
}

void TInfoTable::paintEvent(QPaintEvent*)
{
    inPaintEvent_ = true;
    try {
        Paint();
    } catch (const std::bad_alloc&) {
        // No memory for the buffer: nothing is painted until there is.
    }
    // Reached after a failed allocation too; a flag left set would let a later DrawRaster paint
    // outside a paint event.
    inPaintEvent_ = false;
}

void TInfoTable::resizeEvent(QResizeEvent*)
{
    PlaceBars();
    update();
}

void TInfoTable::ShowError(const std::string& text)
{
    if (ErrorSink) {
        ErrorSink(text);
        return;
    }
    QMessageBox::critical(window(), QStringLiteral("TInfoTable's ERROR:"),
                          QString::fromStdString(cp1251::ToUtf8(text)));
}

namespace {

// Qt leaves the released button out of buttons(), so the release of the left button comes without
// ssLeft, while a move with it held has it.
int ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = {})
{
    int shift = 0;
    if (m & Qt::ShiftModifier) shift |= TInfoTableModel::ssShift;
    if (m & Qt::AltModifier) shift |= TInfoTableModel::ssAlt;
    if (m & Qt::ControlModifier) shift |= TInfoTableModel::ssCtrl;
    if (buttons & Qt::LeftButton) shift |= TInfoTableModel::ssLeft;
    return shift;
}

TInfoTableModel::TMouseButton ButtonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return TInfoTableModel::mbRight;
    case Qt::MiddleButton: return TInfoTableModel::mbMiddle;
    default: return TInfoTableModel::mbLeft;
    }
}

}  // namespace

void TInfoTable::FocusTable() { FocusControl(this); }

// Looks exactly two levels up, parent and then grandparent. Without a panel there the text goes to
// the panel manager, and is dropped while that is not ready.
void TInfoTable::LOG(const std::string& text)
{
    // A table on a frame of a panel reports through that panel.
    QWidget* frame = parentWidget();
    if (auto* panel = frame ? qobject_cast<TActivePanel*>(frame->parentWidget()) : nullptr) {
        panel->LOG("InfoTable -> " + text);
        return;
    }
    if (PanelUnitReady()) PanelManager().Log("InfoTable", text);
}

QColor TInfoTable::cursorBorderColor() const { return QColorOfRgb(CursorBorderColor); }

void TInfoTable::setCursorBorderColor(const QColor& c) { CursorBorderColor = RgbOf(c); }

QColor TInfoTable::granColor() const { return QColorOfRgb(GranColor); }

void TInfoTable::setGranColor(const QColor& c) { GranColor = RgbOf(c); }

void TInfoTable::SetControlCursor(int cursor)
{
    switch (cursor) {
    case crHSplit: setCursor(Qt::SplitHCursor); break;
    case crDrag: setCursor(Qt::DragMoveCursor); break;
    default: unsetCursor(); break;
    }
}

void TInfoTable::SetClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(cp1251::ToUtf8(text)));
}

void TInfoTable::StartAutoScrollTimer(int periodMs) { autoScrollTimer_->start(periodMs); }

void TInfoTable::StopAutoScrollTimer() { autoScrollTimer_->stop(); }

// A drag whose release never reaches the table (a window came up over it)
// must not leave the view scrolling: losing focus or hiding ends the loop
// as a release would.
void TInfoTable::focusOutEvent(QFocusEvent* event)
{
    // Only the model's release runs, at a point outside the table, so no Click follows from here.
    if (AutoScrolling()) MouseUp(mbLeft, 0, -1, -1);
    QWidget::focusOutEvent(event);
}

void TInfoTable::hideEvent(QHideEvent* event)
{
    if (AutoScrolling()) MouseUp(mbLeft, 0, -1, -1);
    QWidget::hideEvent(event);
}

void TInfoTable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) clickPending_ = true;
    const QPoint p = event->position().toPoint();
    MouseDown(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TInfoTable::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

// The model gets the release before Click runs. A press dragged out of the table and released
// there is no click, and the flag is cleared first so that events handled during Click find none
// pending.
void TInfoTable::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseUp(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    if (event->button() != Qt::LeftButton) return;
    const bool click = clickPending_ && rect().contains(p);
    clickPending_ = false;
    if (click) Click();
}

// Qt sends press, release, double click, release: the first release gives Click, this gives
// DblClick, and the last reaches only MouseUp.
void TInfoTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    clickPending_ = false;
    DblClick();
}

// The delta is in eighths of a degree, 120 for a usual wheel notch. A turn the model does not use
// is passed on to the parent.
void TInfoTable::wheelEvent(QWheelEvent* event)
{
    if (DoMouseWheel(ShiftOf(event->modifiers()), event->angleDelta().y()))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

// The listed keys count as handled whatever the model does with them, and the letters come with or
// without Ctrl, which the model can tell from shift.
void TInfoTable::keyPressEvent(QKeyEvent* event)
{
    int key = VirtualKeyOf(event->key());
    const int shift = ShiftOf(event->modifiers());
    bool handled = false;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case 'A':
    case 'C':
    case 'E':
    case 'F':
        KeyDown(key, shift);
        handled = true;
        break;
    default: break;
    }
    // The host's handler sees every key after the table; one it sets to 0 is used up.
    if (key != 0 && OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0) handled = true;
    }
    // An accepted key stops here; others go on to the parent, so a dialog still gets its Enter and
    // Escape.
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace kestra::components
