/*
 * Keeps a map from the caller's timer numbers to Qt's ids, which timerEvent searches by Qt id to
 * find the number for the handler.
 */
#include "platform/ui/TimerHost.h"

#include <QTimerEvent>

namespace kestra::ui {

TimerHost::TimerHost(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

TimerHost::~TimerHost() { KillAll(); }

void TimerHost::SetTimer(unsigned id, std::chrono::milliseconds period)
{
    // Without this a restart would leave the old Qt timer running with no entry to stop it by.
    KillTimer(id);
    int qtId = startTimer(period, Qt::PreciseTimer);
    // Qt returns 0 when it cannot start a timer; the id then counts as not running.
    if (qtId != 0) byId_[id] = qtId;
}

bool TimerHost::KillTimer(unsigned id)
{
    auto it = byId_.find(id);
    if (it == byId_.end()) return false;
    killTimer(it->second);
    byId_.erase(it);
    return true;
}

void TimerHost::KillAll()
{
    for (auto& [id, qtId] : byId_)
        killTimer(qtId);
    byId_.clear();
}

bool TimerHost::IsRunning(unsigned id) const { return byId_.count(id) != 0; }

void TimerHost::timerEvent(QTimerEvent* e)
{
    for (auto& [id, qtId] : byId_) {
        if (qtId == e->timerId()) {
            // Copy: the handler may kill or restart this timer.
            unsigned ours = id;
            if (handler_) handler_(ours);
            // The handler may have erased this entry, so the loop must not go on.
            return;
        }
    }
    QObject::timerEvent(e);
}

}  // namespace kestra::ui
