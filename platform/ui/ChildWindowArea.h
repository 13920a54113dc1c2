// The area of the main frame's child windows, where a window becomes active
// only by the trader's click or command or the program's own explicit
// activation of it. The toolkit's area activates windows by choices of its
// own: when the active window closes, the next one in its list; when the
// main window or the program is activated again while no window is active,
// the one it lists first, which is the newest window opened even if nobody
// ever worked in it; and the keyboard, leaving a window that hides, goes on
// to the next field in line, in whatever window that is. Here, when the
// active window closes or hides, the window the trader worked in before it
// becomes active, with the field he left there (none when he worked in none
// of those left); when the program is activated again, the window that was
// active when it was left is active again, or none. A window that goes while
// the trader is in another program (or in a dialog or box of the program)
// hands over the same way, once he comes back: the toolkit activates no
// child while the program is not active, and the keyboard it gives back on
// his return would otherwise go to the first field in line.
#pragma once
#include <QMdiArea>
#include <QPointer>
#include <vector>

namespace kestra::ui {

class ChildWindowArea : public QMdiArea {
public:
    explicit ChildWindowArea(QWidget* parent = nullptr);
    ~ChildWindowArea() override;

    // `w` is the window the trader is to work in: while the program is not
    // active (the toolkit then activates no child), it becomes active when
    // the program is activated next.
    void ActivateWhenActivated(QMdiSubWindow* w);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    class NoChoice;
    template <class Handle>
    bool Reactivating(Handle handle);
    void HandOver(QMdiSubWindow& leaving);

    // Where the keys were in a window the trader worked in.
    struct Worked {
        QPointer<QMdiSubWindow> window;
        QPointer<QWidget> keys;
    };
    // The window of the area that holds `w`; null when none does.
    QMdiSubWindow* WindowOf(QWidget* w) const;

    std::vector<Worked> worked_;  // the latest last
    QPointer<QMdiSubWindow> activeWhenLeft_;
    bool left_ = false;  // the program or the main window was left and not activated again
    QPointer<QMdiSubWindow> closingActive_;
};

}  // namespace kestra::ui
