#include "platform/ui/WorkAtTop.h"

#include "platform/ui/Failures.h"
#include "platform/ui/ModalRunner.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>
#include <vector>

namespace kestra::ui {
namespace {

// How often waiting work asks again while the trader acts: a menu or a
// dialog may close without a command, and tests drive the loop without
// ever letting it block.
constexpr std::chrono::milliseconds kAskAgain{50};

int g_commands = 0;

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
                explicit Running(Pump& p) : pump(p) { pump.running_ = true; }
                ~Running() { pump.running_ = false; }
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

void ResumeWaitingWork()
{
    if (Pump* pump = Pump::Get(false)) pump->Resume();
}

// Keeps the trader's window the one active child, or keeps every child
// inactive when he has none: every other child of the area, and every child
// that joins it meanwhile, is disabled until the hold ends, and a disabled
// child is one the area cannot activate (its showing, raising or activation
// by the code that opens it moves neither the activation nor the focus). At
// the end they are enabled again, and those that came over the trader's
// window go under it, in the order they came.
class BehindTheTradersWindow::Hold final : public QObject {
public:
    Hold(QMdiArea& area, QMdiSubWindow* working) : area_(&area), working_(working), hadWorking_(working != nullptr)
    {
        const QList<QMdiSubWindow*> order = area.subWindowList(QMdiArea::StackingOrder);
        if (working)
            for (qsizetype i = order.indexOf(working) + 1; i < order.size(); ++i)
                over_.push_back(order[i]);
        for (QMdiSubWindow* w : order)
            Keep(w);
        // Children join the area's viewport.
        area.viewport()->installEventFilter(this);
    }
    ~Hold() override
    {
        if (area_) area_->viewport()->removeEventFilter(this);
        for (const QPointer<QMdiSubWindow>& w : held_)
            if (w) w->setEnabled(true);
        if (!area_ || !working_ || !working_->isVisible()) return;
        const QList<QMdiSubWindow*> order = area_->subWindowList(QMdiArea::StackingOrder);
        for (qsizetype i = order.indexOf(working_) + 1; i < order.size(); ++i)
            if (std::find(over_.begin(), over_.end(), order[i]) == over_.end()) order[i]->stackUnder(working_);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A child is added as a whole window, or made with the viewport as
        // its parent and known as a window only once it is polished, before
        // it is first shown.
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished)
            Keep(qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child()));
        return false;
    }

private:
    void Keep(QMdiSubWindow* w)
    {
        // One disabled by its own code stays so, and is no more activated.
        // Once the trader's window is closed, what opens opens as it would.
        // One that holds the keyboard is left alone: disabled, it would hand
        // the focus on to the next field, in whatever window that is.
        if (!w || w == working_ || !w->isEnabled()) return;
        if (hadWorking_ && (!working_ || !working_->isVisible())) return;
        if (w->isAncestorOf(w->window()->focusWidget())) return;
        w->setEnabled(false);
        held_.emplace_back(w);
    }

    QPointer<QMdiArea> area_;
    QPointer<QMdiSubWindow> working_;
    const bool hadWorking_;
    std::vector<QPointer<QMdiSubWindow>> held_;
    std::vector<QPointer<QMdiSubWindow>> over_;  // over the trader's window before
};

BehindTheTradersWindow::BehindTheTradersWindow(QMdiArea* area, WithoutHisWindow none)
{
    if (!area) return;
    QMdiSubWindow* working = area->currentSubWindow();
    if (working && !working->isVisible()) working = nullptr;
    if (!working && none == WithoutHisWindow::LastOneActive) {
        // Nothing of the main window has the keyboard: the windows open and
        // activate as they would.
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || !area->window()->isAncestorOf(focus)) return;
    }
    hold_ = std::make_unique<Hold>(*area, working);
}

BehindTheTradersWindow::~BehindTheTradersWindow() = default;

CommandRun::CommandRun() { ++g_commands; }

CommandRun::~CommandRun()
{
    if (--g_commands == 0) ResumeWaitingWork();
}

}  // namespace kestra::ui
