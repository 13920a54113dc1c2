// The main frame's child windows as MDI programs handle them: a maximised
// child's system button and its minimise, restore and close buttons in the
// menu bar (the child has no caption then); the window menu's list of the
// open windows, the active one checked; Ctrl+Tab and Ctrl+Shift+Tab through
// all of them, which, like a choice from the list, take the maximised state
// from the active window to the next; and activation by the program that
// never moves the maximised state to the window activated (a window brought
// forward after an action shows over the maximised one, which stays as it is).
#pragma once
#include <QObject>
#include <QString>
#include <vector>

class QMdiArea;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;

namespace kestra::ui {

class ChildFrame;

class MdiWindows : public QObject {
    Q_OBJECT
public:
    // Object names of the menu-bar buttons.
    static constexpr const char* kSystemButton = "mdiSystemButton";
    static constexpr const char* kMinimizeButton = "mdiMinimizeButton";
    static constexpr const char* kRestoreButton = "mdiRestoreButton";
    static constexpr const char* kCloseButton = "mdiCloseButton";

    // Works on `area` and the menu bar of `window`, its main window.
    MdiWindows(QMdiArea& area, QWidget& window, QMenuBar& menuBar);

    // The top-level pop-up of the menu bar whose text is `text` (as built,
    // with its "&") lists the windows; call again after the bar is rebuilt.
    void SetWindowMenu(const QString& text);
    void AttachWindowMenu();
    // A child frame to follow (its state changes, its going).
    void Watch(ChildFrame& frame);

    // The topmost visible maximised child; null when none is maximised.
    ChildFrame* MaximizedChild() const;
    // Child frames that are shown, in the order they were opened.
    std::vector<ChildFrame*> ListedChildren() const;
    // The next (or previous) shown window after the active one, round.
    void ActivateNext(bool forward);
    // Shows and activates `frame`, restoring it when it is minimised.
    void Activate(ChildFrame& frame);
    // The user goes to `frame` (Ctrl+Tab, the window list): activated, and
    // maximised in place of the active window when that one is maximised.
    void GoTo(ChildFrame& frame);
    // The menu-bar buttons follow the maximised child now.
    void UpdateMenuBarButtons();

private:
    void FillWindowList(QMenu& menu);
    QToolButton* MakeButton(const char* name, int icon, const QString& tip);

    QMdiArea& area_;
    QWidget& window_;
    QMenuBar& menuBar_;
    QString windowMenuText_;
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
};

}  // namespace kestra::ui
