// The splash window: the "SPLASH" picture, hidden by its timer 1 or a click.
#pragma once
#include <chrono>

#include "platform/ui/Dialog.h"
#include "terminal/shell/DisplayControls.h"

namespace kestra::ui {
class TimerHost;
}

namespace kestra {
inline constexpr int IDD_SPLASH = 218;
}

class CDlgSplash : public kestra::ui::Dialog {
    Q_OBJECT
public:
    explicit CDlgSplash(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Enter and Esc do nothing.
    void OnOK() override {}
    void OnCancel() override {}
    // How long the owner lets timer 1 run. The splash normally goes when the
    // first data of the login is ready; on a slow or stalled server it must
    // not cover the terminal for longer than a wait the user would accept
    // (the same half minute the server's answers are waited for).
    static constexpr std::chrono::milliseconds kShowPeriod{30'000};
    // The owner starts timer 1; when it fires the splash hides.
    kestra::ui::TimerHost& Timers() { return *timers_; }
    void OnTimer(unsigned id);
    const CPicture& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CPicture picture_;
    kestra::ui::TimerHost* timers_ = nullptr;
};
