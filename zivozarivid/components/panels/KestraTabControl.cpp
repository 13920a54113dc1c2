/*
 * Paints a tab strip's captions, turned when the tabs sit at a side, and sizes a scrolling surface
 * to what it holds. A long caption is kept whole as tab data while the tab's text gets only its
 * start; AddCaption, tabInserted and resizeEvent pass through ShowStart for this, and Caption
 * reads the data first. A cleared selection is a flag beside QTabBar's current index, so code must
 * ask TabIndex, not currentIndex. User changes reach OnChange, by default the panel manager, while
 * SetTabIndex changes the selection silently.
 */
#include "zivozarivid/components/panels/KestraTabControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <string_view>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "zivozarivid/components/QtValues.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace kestra::components {

namespace {

using kestra::ui::QColorOf;

}  // namespace

TKestraTabControl::TKestraTabControl(QWidget* parent) : QTabBar(parent)
{
    // The readiness check comes first because PanelManager() throws without a manager. A strip the
    // manager does not follow reports nothing.
    OnChange = [](TKestraTabControl* tabs) {
        if (PanelUnitReady() && PanelManager().TabControl() == tabs) PanelManager().TabSelectionChanged();
    };
    // The flag must fall before OnChange runs, since handlers ask TabIndex, which would still
    // answer -1.
    connect(this, &QTabBar::currentChanged, this, [this](int) {
        noSelection_ = false;
        if (OnChange) OnChange(this);
    });
}

void TKestraTabControl::SetFontColor(TRgb color)
{
    fontColor_ = color;
    update();
}

QColor TKestraTabControl::fontColor() const { return QColorOfRgb(fontColor_); }

void TKestraTabControl::setFontColor(const QColor& color) { SetFontColor(RgbOf(color)); }

void TKestraTabControl::SetTabIndex(int index)
{
    // With signals blocked the currentChanged handler does not run, so the flag has to be set by
    // hand in both branches.
    const QSignalBlocker quiet(this);
    // An index outside the tabs, such as 3 with three tabs, clears the selection too. QTabBar's
    // own index stays where it was; only TabIndex then answers -1.
    if (index < 0 || index >= count()) {
        noSelection_ = true;
    } else {
        noSelection_ = false;
        setCurrentIndex(index);
    }
    update();
}

std::vector<std::string> TKestraTabControl::Captions() const
{
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(Caption(i));
    return out;
}

std::string TKestraTabControl::Caption(int index) const
{
    // Data is present only for a caption too long to show; for others the tab's text is the whole
    // caption and is turned back into Windows-1251.
    const QVariant whole = tabData(index);
    if (whole.isValid()) return whole.toByteArray().toStdString();
    return cp1251::FromUtf8(tabText(index).toUtf8().toStdString());
}

int TKestraTabControl::AddCaption(const std::string& caption)
{
    // The first tab added becomes current by itself, which would otherwise run OnChange.
    const QSignalBlocker quiet(this);
    // The tab is made with the caption's start, so that the toolkit never
    // converts, measures or draws the rest.
    const int index = addTab(QString::fromStdString(cp1251::ToUtf8(caption.substr(0, ShownCaptionLength()))));
    // tabInserted has already run inside addTab and saw only the cut text, so the whole caption
    // must be kept here.
    ShowStart(index, QByteArray::fromStdString(caption));
    return index;
}

std::size_t TKestraTabControl::ShownCaptionLength() const
{
    // The longer side serves both lying and standing strips: 300 by 24 gives 301 characters, if
    // the limit allows 300.
    return static_cast<std::size_t>(std::clamp(std::max(width(), height()), 0, kMaxImageSide)) + 1;
}

void TKestraTabControl::ShowStart(int index, const QByteArray& caption)
{
    const std::size_t shown = ShownCaptionLength();
    const std::string_view bytes(caption.constData(), static_cast<std::size_t>(caption.size()));
    // A caption that fits needs no data. Clearing it matters when a strip grows, or Caption would
    // go on reading the old bytes.
    if (bytes.size() <= shown) {
        setTabData(index, QVariant());
        const QString text = QString::fromStdString(cp1251::ToUtf8(bytes));
        // Setting a text makes QTabBar lay out its tabs again, so an unchanged one is left alone
        // during resizes.
        if (tabText(index) != text) setTabText(index, text);
        return;
    }
    // The whole caption beside the tab, as its bytes (a character a byte),
    // shared with what was kept before: a resize copies none of it.
    setTabData(index, caption);
    const QString start = QString::fromStdString(cp1251::ToUtf8(bytes.substr(0, shown)));
    if (tabText(index) != start) setTabText(index, start);
}

void TKestraTabControl::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    if (!tabData(index).isValid() && static_cast<std::size_t>(tabText(index).size()) > ShownCaptionLength())
        ShowStart(index, QByteArray::fromStdString(Caption(index)));
}

void TKestraTabControl::resizeEvent(QResizeEvent* event)
{
    QTabBar::resizeEvent(event);
    // The kept bytes themselves, not a copy: a resize costs the starts shown.
    for (int i = 0; i < count(); ++i)
        if (const QVariant whole = tabData(i); whole.isValid()) ShowStart(i, whole.toByteArray());
}

TTabSide TKestraTabControl::Side() const
{
    switch (shape()) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth: return TTabSide::Bottom;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest: return TTabSide::Left;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast: return TTabSide::Right;
    default: return TTabSide::Top;
    }
}

void TKestraTabControl::BuildFonts()
{
    const int angle = TabFontAngle(Side());
    // The fonts are rebuilt only when the side or the widget's font has changed. They are not
    // turned themselves; DrawTab turns the painter by the angle.
    if (haveFonts_ && angle == fontAngle_ && builtFrom_ == font()) return;
    normalFont_ = font();
    boldFont_ = font();
    boldFont_.setWeight(QFont::Bold);
    builtFrom_ = font();
    fontAngle_ = angle;
    haveFonts_ = true;
}

void TKestraTabControl::DrawTab(QPainter& painter, int index)
{
    BuildFonts();
    const QRect q = tabRect(index);
    // Right and bottom are one past the last pixel: a tab at 10, 80 wide, ends at 90, where
    // QRect::right() would say 89.
    const TRect r{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
    const QWidget* owner = parentWidget() ? parentWidget() : this;
    painter.fillRect(q, owner->palette().color(QPalette::Window));
    // TabIndex respects a cleared selection, so no tab is drawn bold then.
    const bool selected = index == TabIndex();
    const QFont& f = selected ? boldFont_ : normalFont_;
    const QFontMetrics fm(f);
    const QString text = tabText(index);
    const TTabTextPlace place = TabTextPlace(Side(), r, fm.horizontalAdvance(text), fm.height(), selected);
    painter.save();
    painter.setClipRect(QRect(place.Clip.Left, place.Clip.Top, place.Clip.Width(), place.Clip.Height()));
    painter.setFont(f);
    painter.setPen(QColorOf(fontColor_));
    painter.translate(place.X, place.Y);
    // Turned by the font's angle: counter-clockwise 90 degrees on the left,
    // clockwise on the right; (X, Y) is the text's own top-left corner.
    if (fontAngle_ == 900)
        painter.rotate(-90);
    else if (fontAngle_ == 2700)
        painter.rotate(90);
    // drawText takes the baseline, so the ascent moves the text's top to the origin.
    painter.drawText(0, fm.ascent(), text);
    painter.restore();
}

void TKestraTabControl::paintEvent(QPaintEvent* event)
{
    if (!OwnerDraw) {
        QTabBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    for (int i = 0; i < count(); ++i)
        DrawTab(painter, i);
}

void TKestraTabControl::mousePressEvent(QMouseEvent* event)
{
    // QTabBar emits nothing when the tab clicked is already its current one. With tab 2 current
    // but cleared, a click on 2 leaves the flag set and is handled below; a click on 1 clears it
    // through the signal, so OnChange runs once either way.
    const bool hadNone = noSelection_;
    const int before = currentIndex();
    QTabBar::mousePressEvent(event);
    // A click on the tab that was current before the selection was cleared
    // selects it again.
    if (hadNone && noSelection_ && currentIndex() == before && tabAt(event->position().toPoint()) == before &&
        before >= 0) {
        noSelection_ = false;
        update();
        if (OnChange) OnChange(this);
    }
}

TKestraScrollBox::TKestraScrollBox(QWidget* parent) : QScrollArea(parent)
{
    // The client's size is managed by UpdateClientSize; a resizable widget would be sized by the
    // scroll area instead.
    setWidgetResizable(false);
    setWidget(new QWidget);
    UpdateClientSize();
}

void TKestraScrollBox::AutoScrollInView(QWidget* control)
{
    if (AutoInView && control) ensureWidgetVisible(control);
}

void TKestraScrollBox::SetAutoScroll(bool on)
{
    autoScroll_ = on;
    UpdateClientSize();
}

void TKestraScrollBox::UpdateClientSize()
{
    QWidget* client = widget();
    if (!client) return;
    QSize size = viewport()->size();
    if (autoScroll_) {
        // QRect's right and bottom are the last pixels, hence the added one. In a 400 by 300 view,
        // children reaching 499 and 199 give a client of 500 by 300.
        const QRect children = client->childrenRect();
        if (!children.isEmpty()) size = size.expandedTo(QSize(children.right() + 1, children.bottom() + 1));
    }
    // Resizing the client can show or hide scroll bars, which brings resizeEvent back here; an
    // equal size ends that round.
    if (client->size() != size) client->resize(size);
}

bool TKestraScrollBox::focusNextPrevChild(bool next)
{
    // The scroll area would scroll the newly focused child into view.
    return AutoInView ? QScrollArea::focusNextPrevChild(next) : QWidget::focusNextPrevChild(next);
}

void TKestraScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    UpdateClientSize();
}

}  // namespace kestra::components
