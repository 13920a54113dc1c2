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
        const QWidget* keys = QApplication::focusWidget();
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
        std::erase_if(worked_, [w](const QPointer<QMdiSubWindow>& p) { return !p || p == w; });
        worked_.emplace_back(w);
    });
}

ChildWindowArea::~ChildWindowArea() = default;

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
            // The toolkit deactivates a window that closes before it hides it.
            if (e->type() == QEvent::Close && w == activeSubWindow())
                closingActive_ = w;
            else if (e->type() == QEvent::Hide && w->isHidden() && (w == activeSubWindow() || w == closingActive_))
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
    // area go on to the window taking over.
    QWidget* keys = window()->focusWidget();
    const bool keysElsewhere = keys && !isAncestorOf(keys) && keys->isVisible() && keys->isEnabled();
    const QList<QMdiSubWindow*> open = subWindowList();
    for (auto it = worked_.rbegin(); it != worked_.rend(); ++it) {
        QMdiSubWindow* w = *it;
        if (!w || w == &leaving || !open.contains(w) || !w->isVisible() || !w->isEnabled()) continue;
        setActiveSubWindow(w);
        if (activeSubWindow() != w) continue;
        if (keysElsewhere && window()->focusWidget() != keys) keys->setFocus(Qt::OtherFocusReason);
        return;
    }
    // None of the trader's is left: the keys leave with the window, to no other.
    if (leaving.isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    if (activeSubWindow() == &leaving) setActiveSubWindow(nullptr);
}

}  // namespace kestra::ui
