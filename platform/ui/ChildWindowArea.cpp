#include "platform/ui/ChildWindowArea.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <algorithm>

namespace kestra::ui {

// While it lives, the toolkit can activate no child but `allowed`: it
// activates enabled windows only, so every other one shown is disabled
// meanwhile, except one that holds the keyboard (disabled, it would hand
// the focus on to the next field, in whatever window that is).
class ChildWindowArea::NoChoice {
public:
    NoChoice(QMdiArea& area, QMdiSubWindow* allowed)
    {
        // The main window's: while the program is not active the toolkit
        // names no widget with the keys, and the window keeps them for the
        // trader's return.
        const QWidget* keys = area.window()->focusWidget();
        for (QMdiSubWindow* w : area.subWindowList())
            if (w != allowed && w->isEnabled() && !w->isHidden() && !w->isAncestorOf(keys)) {
                w->setEnabled(false);
                held_.emplace_back(w);
            }
    }
    ~NoChoice()
    {
        for (const QPointer<QMdiSubWindow>& w : held_)
            if (w) w->setEnabled(true);
    }
    NoChoice(const NoChoice&) = delete;
    NoChoice& operator=(const NoChoice&) = delete;

private:
    std::vector<QPointer<QMdiSubWindow>> held_;
};

ChildWindowArea::ChildWindowArea(QWidget* parent) : QMdiArea(parent)
{
    connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (!w) return;
        if (w != closingActive_) closingActive_ = nullptr;
        Worked latest{w, nullptr};
        for (const Worked& p : worked_)
            if (p.window == w) latest.keys = p.keys;
        std::erase_if(worked_, [w](const Worked& p) { return !p.window || p.window == w; });
        worked_.push_back(latest);
    });
    // The field each window had the keys in last: the window gets them back
    // when it takes over while the program is not active.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (QMdiSubWindow* w = WindowOf(now))
            for (Worked& p : worked_)
                if (p.window == w) p.keys = now;
    });
}

ChildWindowArea::~ChildWindowArea() = default;

void ChildWindowArea::ActivateWhenActivated(QMdiSubWindow* w)
{
    if (!w || w->mdiArea() != this || activeSubWindow() == w) return;
    activeWhenLeft_ = w;
}

QMdiSubWindow* ChildWindowArea::WindowOf(QWidget* w) const
{
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub->mdiArea() == this ? sub : nullptr;
    return nullptr;
}

template <class Handle>
bool ChildWindowArea::Reactivating(Handle handle)
{
    if (activeSubWindow() || !isVisible() || window()->isMinimized()) return handle();
    QMdiSubWindow* back = activeWhenLeft_;
    if (back && (back->isHidden() || !back->isEnabled() || !subWindowList().contains(back))) back = nullptr;
    // The toolkit activates the window it lists first, the keyboard left
    // where it was: as it should, when that is the one that was active.
    if (back && currentSubWindow() == back) return handle();
    bool handled = false;
    {
        NoChoice none(*this, nullptr);
        handled = handle();
    }
    if (back) {
        QWidget* keys = window()->focusWidget();
        setActiveSubWindow(back);
        if (keys && !back->isAncestorOf(keys) && keys->isVisible() && keys->isEnabled())
            keys->setFocus(Qt::ActiveWindowFocusReason);
    } else if (!activeSubWindow()) {
        // None is active: what shows the active window (the main window's
        // title) stops naming one that went while the program was left.
        emit subWindowActivated(nullptr);
    }
    return handled;
}

bool ChildWindowArea::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::WindowDeactivate:
        // The program's deactivation, which comes first, deactivates the window.
        if (!left_) activeWhenLeft_ = activeSubWindow();
        left_ = true;
        break;
    case QEvent::WindowActivate: {
        const bool handled = Reactivating([&] { return QMdiArea::event(e); });
        left_ = false;
        return handled;
    }
    default: break;
    }
    return QMdiArea::event(e);
}

bool ChildWindowArea::eventFilter(QObject* watched, QEvent* e)
{
    // The area watches its windows and, for the program's activation, the
    // application (every event of it: the types come first).
    switch (e->type()) {
    case QEvent::Close:
    case QEvent::Hide:
        if (auto* w = qobject_cast<QMdiSubWindow*>(watched); w && w->mdiArea() == this) {
            // The trader's window: the active one, or, while the program is
            // left (the toolkit then has none active), the one active when
            // it was left.
            const bool his = w == activeSubWindow() || (left_ && w == activeWhenLeft_);
            // The toolkit deactivates a window that closes before it hides it.
            if (e->type() == QEvent::Close && his)
                closingActive_ = w;
            else if (e->type() == QEvent::Hide && w->isHidden() && (his || w == closingActive_))
                HandOver(*w);
        }
        break;
    case QEvent::ApplicationDeactivate:
        if (!left_) activeWhenLeft_ = activeSubWindow();
        left_ = true;
        break;
    case QEvent::ApplicationActivate: {
        const bool handled = Reactivating([&] { return QMdiArea::eventFilter(watched, e); });
        left_ = false;
        return handled;
    }
    default: break;
    }
    return QMdiArea::eventFilter(watched, e);
}

bool ChildWindowArea::viewportEvent(QEvent* e)
{
    // A window that goes makes the toolkit activate the next one in its
    // list: the window that takes over has been chosen as it hid.
    if (e->type() == QEvent::ChildRemoved) {
        NoChoice none(*this, activeSubWindow());
        return QMdiArea::viewportEvent(e);
    }
    return QMdiArea::viewportEvent(e);
}

void ChildWindowArea::showEvent(QShowEvent* e)
{
    Reactivating([&] {
        QMdiArea::showEvent(e);
        return true;
    });
}

void ChildWindowArea::HandOver(QMdiSubWindow& leaving)
{
    closingActive_ = nullptr;
    // Keys the trader gives elsewhere (the tool bar's search box) stay there
    // when a window closes by itself: only keys that were in the window
    // area go on to the window taking over. The main window's keys: while
    // the program is left they wait there for his return.
    QWidget* keys = window()->focusWidget();
    const bool keysElsewhere = keys && !isAncestorOf(keys) && keys->isVisible() && keys->isEnabled();
    const QList<QMdiSubWindow*> open = subWindowList();
    for (auto it = worked_.rbegin(); it != worked_.rend(); ++it) {
        QMdiSubWindow* w = it->window;
        if (!w || w == &leaving || !open.contains(w) || !w->isVisible() || !w->isEnabled()) continue;
        if (left_) {
            // The toolkit activates no window now: this one becomes active
            // when the trader comes back, with the field he left in it.
            activeWhenLeft_ = w;
            if (!keysElsewhere) {
                QWidget* his = it->keys && w->isAncestorOf(it->keys) && it->keys->isVisible() && it->keys->isEnabled()
                                   ? it->keys.data()
                                   : w;
                his->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        setActiveSubWindow(w);
        if (activeSubWindow() != w) continue;
        if (keysElsewhere && window()->focusWidget() != keys) keys->setFocus(Qt::OtherFocusReason);
        return;
    }
    // None of the trader's is left: the keys leave with the window, to no other.
    if (leaving.isAncestorOf(keys)) setFocus(Qt::OtherFocusReason);
    if (left_) activeWhenLeft_ = nullptr;
    if (activeSubWindow() == &leaving) setActiveSubWindow(nullptr);
}

}  // namespace kestra::ui
