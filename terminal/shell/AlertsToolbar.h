// The alerts panel on its tool bar: the unread count, the latest notice
// title (cut to 28 characters, whole in the tool tip) and the notice button,
// which blinks while notices are unread. The display rules are plain
// (UnreadDisplay); the widget only shows them.
#pragma once
#include "platform/ui/TimerHost.h"
#include "terminal/shell/AlertNotices.h"
#include <QAction>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class QIcon;
class QToolBar;

namespace kestra::ui {
class ActionRegistry;
}

namespace kestra::shell {

inline constexpr std::size_t kNoticeTitleLength = 28;
inline constexpr unsigned kBlinkTimer = 1;
inline constexpr int kBlinkPeriodMs = 500;

// The title as the label shows it: its first 28 characters and "..." when longer.
std::string CutNoticeTitle(std::string_view title);
// "Оповещения".
std::string NoticesCaption();

// What the panel shows and whether it blinks.
struct UnreadDisplay {
    int shownCount = 0;
    std::string countText;
    bool countEnabled = false;
    std::string titleText = NoticesCaption();
    std::string toolTip;
    bool blinking = false;  // timer 1 runs
    int blinkIndex = 0;
    int buttonImage = 0;  // image of the notice button: 0 or 4

    // SpectatorToolbar::SetUnread: the count and the title (none: keep it).
    void SetUnread(int count, const std::string* title);
    // Timer 1.
    void Blink();
};

class SpectatorToolbar : public QObject, public IUnreadPanel {
    Q_OBJECT
public:
    explicit SpectatorToolbar(QObject* parent = nullptr);
    ~SpectatorToolbar() override;

    // Places the labels over the bar's items 33182 and 33185 (appended when
    // the bar lacks them); `actions` gives the notice button (33181).
    void CreateLabels(QToolBar& bar, ui::ActionRegistry* actions = nullptr);
    // The icon of a bar image index (normal list); unset: the button keeps its icon.
    void SetImageSource(std::function<QIcon(int image)> source) { images_ = std::move(source); }

    // IUnreadPanel
    void SetUnread(int count, const std::string* title) override;
    void EnableNoticeButton() override;

    void OnTimer(unsigned id);
    const UnreadDisplay& Display() const { return display_; }
    QLabel* CountLabel() const { return count_; }
    QLabel* TitleLabel() const { return title_; }
    bool IsBlinkTimerRunning() const { return timers_.IsRunning(kBlinkTimer); }

private:
    void Show();

    UnreadDisplay display_;
    ui::TimerHost timers_;
    QPointer<QLabel> count_;
    QPointer<QLabel> title_;
    QPointer<QAction> button_;
    std::function<QIcon(int)> images_;
};

}  // namespace kestra::shell
