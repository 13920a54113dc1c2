/*
 * Sizes a frameless window to its resource picture and paints the picture across it; hiding only
 * takes the window off the screen, the object stays alive.
 */
#include "terminal/shell/SplashDlg.h"

#include "platform/ui/TimerHost.h"
#include <QMouseEvent>
#include <QPainter>

CDlgSplash::CDlgSplash(QWidget* parent) : Dialog(parent)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    timers_ = new kestra::ui::TimerHost([this](unsigned id) { OnTimer(id); }, this);
}

bool CDlgSplash::OnInitDialog()
{
    if (picture_.LoadFromResource("SPLASH", "REGISTRY")) resize(picture_.GetSizeInPixels());
    return true;
}

void CDlgSplash::OnTimer(unsigned id)
{
    if (id != 1) return;
    timers_->KillTimer(1);
    hide();
}

void CDlgSplash::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // A picture that cannot be drawn leaves the base dialog to paint itself.
    if (!picture_.Draw(p, rect())) Dialog::paintEvent(e);
}

void CDlgSplash::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) hide();
    Dialog::mousePressEvent(e);
}
