#include "platform/ui/WorkAtTop.h"

#include "platform/ui/Failures.h"
#include "platform/ui/ModalRunner.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <deque>
#include <utility>

namespace kestra::ui {
namespace {

// How often waiting work asks again while the trader acts: a menu or a
// dialog may close without a command, and tests drive the loop without
// ever letting it block.
constexpr std::chrono::milliseconds kAskAgain{50};

int g_commands = 0;
int g_waitedRuns = 0;

struct Waiting {
    QPointer<QObject> owner;
    bool owned = false;
    std::function<void()> work;
};

// Holds the waiting work and runs it when the program is back at the top.
class Pump final : public QObject {
public:
    Pump() : QObject(QCoreApplication::instance())
    {
        askAgain_.setSingleShot(true);
        askAgain_.setInterval(kAskAgain);
        connect(&askAgain_, &QTimer::timeout, this, [this] { Run(); });
        // The loop is about to wait for events: the top, unless something is open.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread()))
            connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (!queue_.empty() && !TraderActing()) Resume();
            });
    }

    static Pump* Get(bool make = false)
    {
        static QPointer<Pump> pump;
        if (!pump && make && QCoreApplication::instance()) pump = new Pump;
        return pump;
    }

    bool Idle() const { return queue_.empty() && !running_; }
    void Add(Waiting w)
    {
        queue_.push_back(std::move(w));
        if (!running_ && !askAgain_.isActive()) askAgain_.start();
    }
    // Asks for a run from the loop, once, whatever asks in between.
    void Resume()
    {
        if (queue_.empty() || resumed_) return;
        resumed_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                resumed_ = false;
                Run();
            },
            Qt::QueuedConnection);
    }

private:
    void Run()
    {
        // Work that runs a loop of its own (a dialog) finishes first: what
        // came after it runs after it.
        if (running_) return;
        while (!queue_.empty()) {
            if (TraderActing()) {
                askAgain_.start();
                return;
            }
            Waiting next = std::move(queue_.front());
            queue_.pop_front();
            if (next.owned && !next.owner) continue;
            struct Running {
                Pump& pump;
                explicit Running(Pump& p) : pump(p)
                {
                    pump.running_ = true;
                    ++g_waitedRuns;
                }
                ~Running()
                {
                    --g_waitedRuns;
                    pump.running_ = false;
                }
            } running(*this);
            RunGuarded({DispatchPoint::Kind::Event, 0}, next.work);
        }
    }

    std::deque<Waiting> queue_;
    QTimer askAgain_;
    bool resumed_ = false;
    bool running_ = false;
};

}  // namespace

bool TraderActing()
{
    if (g_commands > 0 || ModalRunner::Running()) return true;
    // The top-level loop is the program's one loop (a test's body runs in none).
    if (QThread::currentThread()->loopLevel() > 1) return true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    return QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr;
}

void RunAtTop(QObject* owner, std::function<void()> work)
{
    if (!work) return;
    Pump* pump = Pump::Get(false);
    if ((!pump || pump->Idle()) && !TraderActing()) {
        work();
        return;
    }
    pump = Pump::Get(true);
    if (!pump) return;
    pump->Add({owner, owner != nullptr, std::move(work)});
}

bool WorkWaiting()
{
    const Pump* pump = Pump::Get(false);
    return pump && !pump->Idle();
}

bool RunningWaitedWork() { return g_waitedRuns > 0; }

void ResumeWaitingWork()
{
    if (Pump* pump = Pump::Get(false)) pump->Resume();
}

CommandRun::CommandRun() { ++g_commands; }

CommandRun::~CommandRun()
{
    if (--g_commands == 0) ResumeWaitingWork();
}

}  // namespace kestra::ui
