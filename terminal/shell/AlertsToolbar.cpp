/*
 * Shows the unread count, the latest title and a blinking button on a tool bar. UnreadDisplay
 * holds the state and decides what changes; SpectatorToolbar passes counts and timer ticks to it,
 * starts or stops the blink timer to match, and copies the result to the widgets in Show. The
 * labels and the button may be absent, so the state can change before CreateLabels runs.
 */
#include "terminal/shell/AlertsToolbar.h"

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/MenuBuilder.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/ToolBarControls.h"
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QToolBar>
#include <algorithm>

namespace kestra::shell {
namespace {

constexpr int kBlinkImages[2] = {0, 4};
constexpr int kCountWidth = 24;
// The count label reaches this far beyond its place.
constexpr int kCountRightEdge = 10;
constexpr int kTitleWidth = 220;
constexpr int kAlertsFontPixels = 14;

}  // namespace

std::string CutNoticeTitle(std::string_view title)
{
    // Exactly 28 characters stay whole; 29 become the first 28 and three dots, 31 in all.
    if (title.size() <= kNoticeTitleLength) return std::string(title);
    return std::string(title.substr(0, kNoticeTitleLength)) + "...";
}

std::string NoticesCaption() { return W("Оповещения"); }

void UnreadDisplay::SetUnread(int count, const std::string* title)
{
    // An unchanged count changes nothing, the title included.
    if (count == shownCount) return;
    countText = count > 0 ? std::to_string(count) : std::string();
    countEnabled = count > 0;
    if (count != 0 && title) {
        titleText = CutNoticeTitle(*title);
        toolTip = *title;
    }
    if (count > 0) {
        // Blinking begins on the step up from zero; going from 3 to 4 leaves it as it is.
        if (shownCount == 0) blinking = true;
        shownCount = count;
        return;
    }
    if (count == 0) {
        titleText = NoticesCaption();
        toolTip = NoticesCaption();
    }
    // The blink may have stopped on the second image, so the button goes back to its normal one.
    if (blinking) {
        blinking = false;
        buttonImage = 0;
    }
    shownCount = count;
}

void UnreadDisplay::Blink()
{
    blinkIndex = blinkIndex == 0 ? 1 : 0;
    buttonImage = kBlinkImages[blinkIndex];
}

SpectatorToolbar::SpectatorToolbar(QObject* parent)
    : QObject(parent), timers_([this](unsigned id) { OnTimer(id); }, this)
{
}

SpectatorToolbar::~SpectatorToolbar() = default;

void SpectatorToolbar::CreateLabels(QToolBar& bar, ui::ActionRegistry* actions)
{
    const QFont font = BarControlFont(kAlertsFontPixels);
    // Names the label by its item id and sets it over that item; the indent is a left margin,
    // which Show takes into account when it measures text.
    auto place = [&](unsigned id, QLabel* label, int width, int indent) {
        label->setObjectName(QString::number(id));
        label->setFont(font);
        label->setFixedWidth(width);
        label->setContentsMargins(indent, 2, 0, 0);
        PlaceOverItem(bar, actions, id, label);
    };
    count_ = new QLabel(&bar);
    count_->setEnabled(false);
    place(ID_NOTICE_COUNT_PLACE, count_, kCountWidth + kCountRightEdge, 4);
    title_ = new QLabel(ToQt(NoticesCaption()), &bar);
    place(ID_NOTICE_TITLE_PLACE, title_, kTitleWidth, 15);
    button_ = actions ? actions->Find(ID_SHOW_UNREAD_NOTICES) : nullptr;
    // Brings the new labels up to date with a state that may have been set before they existed.
    Show();
}

void SpectatorToolbar::SetUnread(int count, const std::string* title)
{
    // The timer is touched just when blinking starts or ends, so further notices do not restart
    // its half-second period.
    const bool wasBlinking = display_.blinking;
    display_.SetUnread(count, title);
    if (display_.blinking && !wasBlinking)
        timers_.SetTimer(kBlinkTimer, std::chrono::milliseconds(kBlinkPeriodMs));
    else if (!display_.blinking && wasBlinking)
        timers_.KillTimer(kBlinkTimer);
    Show();
}

void SpectatorToolbar::EnableNoticeButton()
{
    if (button_) button_->setEnabled(true);
}

void SpectatorToolbar::OnTimer(unsigned id)
{
    if (id != kBlinkTimer) return;
    display_.Blink();
    Show();
}

void SpectatorToolbar::Show()
{
    if (count_) {
        // The count shows whole: a count wider than its place (four digits
        // and more) widens the place, never cut to its first digits.
        const QString text = ToQt(display_.countText);
        count_->setText(text);
        const QMargins margins = count_->contentsMargins();
        // With the left margin of 4, a text 20 pixels wide needs 26 and keeps the usual width of
        // 34; one of 40 pixels widens the label to 46.
        const int needed = count_->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2;
        count_->setFixedWidth(std::max(kCountWidth + kCountRightEdge, needed));
        count_->setEnabled(display_.countEnabled);
    }
    if (title_) {
        // The cut to 28 characters is meant to fit the place; where this
        // font's letters are wider, the title ends in "…" where the place ends.
        const int room = title_->contentsRect().width();
        title_->setText(title_->fontMetrics().elidedText(ToQt(display_.titleText), Qt::ElideRight, room));
        // The tip shows the title as far as the screen does, whatever its length.
        title_->setToolTip(ToQt(ui::ShownOnScreen(display_.toolTip, *title_)));
        // Paints at once instead of waiting for the next paint event.
        title_->repaint();
    }
    if (button_ && images_) button_->setIcon(images_(display_.buttonImage));
}

}  // namespace kestra::shell
