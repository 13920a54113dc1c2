// Timers by number for a window: SetTimer(id, ms) starts or restarts timer
// `id`, KillTimer(id) stops it, and each expiry calls the handler with the id
// on the window's thread.
#pragma once
#include <QObject>
#include <chrono>
#include <functional>
#include <map>

namespace kestra::ui {

class TimerHost : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(unsigned id)>;

    explicit TimerHost(Handler handler, QObject* parent = nullptr);
    ~TimerHost() override;

    void SetTimer(unsigned id, std::chrono::milliseconds period);
    // False when the timer was not running.
    bool KillTimer(unsigned id);
    void KillAll();
    bool IsRunning(unsigned id) const;

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    Handler handler_;
    std::map<unsigned, int> byId_;  // our id -> Qt timer id
};

}  // namespace kestra::ui
