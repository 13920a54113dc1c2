// The MDI main frame (a QMainWindow around a QMdiArea, with menus, tool bars,
// status bar, numbered messages and timers) and the MDI child frames that
// hold the views. Commands from menus and posted WM_COMMAND messages travel
// view -> document -> child frame -> main frame -> application.
#pragma once
#include "platform/Messages.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MenuDef.h"
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMdiArea;
class QTimer;
class QToolBar;

namespace kestra::ui {

class AcceleratorKeys;
class ActionRegistry;
class Application;
class MdiWindows;
class Document;
class MessageSink;
class StatusBar;
class TimerHost;
class View;

// "Application - Document", or the application title alone without a document.
std::string FrameTitle(std::string_view appTitle, std::string_view docTitle);

// Whether a window that sizes itself may move to show what it holds, or
// keeps its top-left corner where its rule says so.
enum class SelfSizing { MovesToShowAll, KeepsItsCorner };

// Where a child window that sizes itself to what it shows (not by the
// user's hand) goes from `now` when it wants `wanted`: smaller at once, its
// top-left corner kept; larger to the right and down, moving left or up
// where the client area of size `area` ends, so that it shows all it holds
// as far as the area lets it (or, keeping its corner, only as far as the
// area's edge); over the windows under it, which the user sees it cover, but
// never under one of `over` (the windows over it that it does not overlap
// yet): there it would grow unseen and show itself larger only when they go,
// half hiding what lies under it.
QRect SelfSizedRect(const QRect& now, QSize wanted, const std::vector<QRect>& over, QSize area,
                    SelfSizing how = SelfSizing::MovesToShowAll);

class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget* parent = nullptr);
    ~ChildFrame() override;

    // The view shown in the frame (the frame takes ownership).
    void SetView(View* view);
    View* GetActiveView() const { return view_; }
    Document* GetActiveDocument() const;
    // Caption from the document's title.
    virtual void OnUpdateFrameTitle();

    // What the menu bar's buttons and the window list do with the frame
    // (a frame that draws its own caption keeps its own minimised state).
    virtual bool IsFrameMinimized() const { return isMinimized(); }
    virtual void MinimizeFrame() { showMinimized(); }
    virtual void RestoreFrame() { showNormal(); }
    // The frame's system menu at a screen point; none by default.
    virtual void ShowSystemMenu(QPoint globalPos) {}
    // Moves (and, when it is larger, shrinks) the frame into the main
    // frame's client area: windows open wholly inside it.
    void KeepInsideClientArea();
    // Where `rect` (client-area coordinates) lies once moved, and shrunk
    // when larger, into the client area; as it is while the frame is in none
    // or the area has no size yet.
    QRect InsideClientArea(QRect rect) const;
    // The same in a client area of `room`.
    QRect InsideRoom(QRect rect, QSize room) const;
    // The place a stored layout gave the frame (client-area coordinates),
    // which a smaller client area may not have let it take yet.
    void SetLayoutPlace(const QRect& place) { layoutPlace_ = place; }
    std::optional<QRect> LayoutPlace() const { return layoutPlace_; }
    // The frame takes the size its contents ask for (SelfSizedRect).
    void ResizeItself(QSize wanted, SelfSizing how = SelfSizing::MovesToShowAll);

    MessageSink& Messages() { return *messages_; }

protected:
    // Closing the last frame of a document closes the document.
    void closeEvent(QCloseEvent* e) override;
    // A frame shown for the first time lies inside the client area.
    void showEvent(QShowEvent* e) override;

private:
    View* view_ = nullptr;
    MessageSink* messages_ = nullptr;
    bool shownOnce_ = false;
    std::optional<QRect> layoutPlace_;
};

class MainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    QMdiArea* MdiArea() const { return mdi_; }
    // Room for child windows: the client area without scroll bars.
    QSize ClientAreaSize() const;
    void AddChild(ChildFrame* frame);
    ChildFrame* ActiveChild() const;
    // The window list, the maximised child's buttons in the menu bar, Ctrl+Tab.
    MdiWindows& Windows() { return *windows_; }
    // The menu-bar pop-up (its text as in the menu description) that lists
    // the open windows.
    void SetWindowMenu(std::string_view cp1251Text);
    // Child frames, bottom of the stack first.
    std::vector<ChildFrame*> Children() const;
    // Frames placed from a stored layout while this window's own place may
    // still change (the window manager frames and maximises it as it gets
    // to it, after the layout has been applied): each time the client area
    // changes size meanwhile, those of them that show normally are kept
    // inside it, each at the place it was given as far as the area lets it
    // (InsideClientArea), also after the window's asked place has settled
    // (PlaceSettled) while its bars settle at that place. It ends at the
    // trader's first key or button pressed in the program, or when the
    // window's size changes once its place has settled (a frame still
    // squeezed then only goes back towards its place): a window he moves or
    // sizes, or the main window he sizes himself, is never moved by it. A
    // later call replaces the frames of an earlier one.
    void KeepPlacedInsideWhileSettling(const std::vector<ChildFrame*>& placed);
    // The windows of a stored layout, bottom-most first, stack so; the top
    // one becomes the active window, now when the program is active, else
    // when it is activated next. A window the trader works in that is not
    // among them stays on top and active (and the program's own windows open
    // behind it disabled, which none of these can become).
    void BringUpLayout(const std::vector<ChildFrame*>& bottomFirst);

    // The command chain of the active child (view, document, frame), then this
    // frame and the application.
    std::vector<CommandTarget*> CommandChainNow() const;
    // The same chain from a given child (none: this frame and the application).
    std::vector<CommandTarget*> CommandChainOf(ChildFrame* child) const;
    // Routes a command; false when no target handled it.
    bool ExecuteCommand(unsigned id);
    CmdUI UpdateCommand(unsigned id) const;
    // The same through the chain of a given child, whichever child is active:
    // a pop-up's command goes to the window whose pop-up it is.
    bool ExecuteCommandIn(ChildFrame* child, unsigned id);
    CmdUI UpdateCommandIn(ChildFrame* child, unsigned id) const;

    ActionRegistry& Actions() { return *actions_; }
    // The window's keys, registered once: each key runs its command when the
    // command's update rule enables it in the current chain, as a menu item
    // would. Returns the key texts that name no key.
    std::vector<std::string> SetAccelerators(const AcceleratorTable& table);
    AcceleratorKeys& Keys() { return *keys_; }
    // A key's command: run when its rule enables it; true when it ran.
    bool RunAccelerator(unsigned id);
    void SetMenu(const MenuDef& menu);
    const MenuDef& GetMenuDef() const { return menu_; }
    QToolBar* AddToolBar(const ToolBarDef& def);
    StatusBar& GetStatusBar() { return *status_; }

    // Numbered messages: WM_COMMAND (wparam: command id) and WM_CLOSE are
    // handled here; others go to handlers set on Messages().
    MessageSink& Messages() { return *messages_; }
    std::shared_ptr<platform::MessageTarget> Target() const;

    void SetTimer(unsigned id, std::chrono::milliseconds period);
    bool KillTimer(unsigned id);
    bool IsTimerRunning(unsigned id) const;

    // Caption from the application title and the active document.
    void OnUpdateFrameTitle();

protected:
    virtual void OnTimer(unsigned id) {}

private:
    void UpdateToolBars();

    QMdiArea* mdi_ = nullptr;
    MdiWindows* windows_ = nullptr;
    ActionRegistry* actions_ = nullptr;
    AcceleratorKeys* keys_ = nullptr;
    StatusBar* status_ = nullptr;
    MessageSink* messages_ = nullptr;
    TimerHost* timers_ = nullptr;
    QTimer* toolBarUpdates_ = nullptr;
    std::vector<std::pair<QToolBar*, std::vector<unsigned>>> toolBars_;
    MenuDef menu_;
    class Settling;
    QPointer<Settling> settling_;
};

}  // namespace kestra::ui
