// The terminal's top-level window: the MDI frame with its tool bars, the
// status bar with its hosted controls, the message lines of the session, the
// connection-speed indicator, the periodic timers, full-screen mode and the
// first steps of closing. Other threads reach it by posting to Target() or
// through its task queue (GetUiContext).
#pragma once
#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Frames.h"
#include "platform/ui/MenuDef.h"
#include "platform/ui/Services.h"
#include "platform/ui/SystemClose.h"
#include "terminal/core/WndContext.h"
#include "terminal/shell/MPCStatusBar.h"
#include "terminal/shell/ShellInterfaces.h"

class QProgressBar;
class QToolBar;

namespace kestra::ui {
class DocTemplate;
class SoundService;
}  // namespace kestra::ui

namespace kestra::shell {

class ISearchData;
class ISpectatorEngine;
class MainFramePanels;

// What the frame asks of the application object.
class IMainFrameOwner {
public:
    virtual ~IMainFrameOwner() = default;
    virtual ISettingsStore* Settings() = 0;
    virtual IDataStore* DataStore() = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual void Logout() = 0;
    // Rebuilds the menus for the logged-in user's rights.
    virtual void RebuildMenus() = 0;
    virtual std::string GetUserRoleName() const = 0;
    virtual const UserRights* GetUserRights() const = 0;
    virtual std::filesystem::path ProgramFolder() const = 0;
    // The unread-notice viewer's template, made on first use; null: none.
    virtual ui::DocTemplate* GetNotificationsTemplate() { return nullptr; }
    // What brings the MetaStock exports back when the data is ready; null: none.
    virtual IMetaStockRestore* MetaStockRestore() { return nullptr; }
    // The event journal brought up by a new record of its own, not by the user.
    virtual void BringUpEventLog() = 0;
    // The reference tables were loaded anew (a login, a reconnect to a new
    // session) by the reload numbered `load`: the open windows that list
    // their rows refill their lists.
    virtual void OnReferenceReloaded(std::uint64_t load) = 0;
    // The program's end: asked for by any road (the main window's close
    // among them), and whether it has been.
    virtual void RequestExit() = 0;
    virtual bool IsExitRequested() const = 0;
    // The main window has closed: the program ends.
    virtual void MainWindowClosed() = 0;
};

// The pictures of a tool bar: the resource names of its normal and disabled strips.
struct ToolBarImages {
    std::string normal;
    std::string disabled;
};

// The frame's other collaborators; null ones are left out.
struct MainFrameServices {
    ui::MessageBoxService* messageBoxes = nullptr;  // null: the toolkit's boxes
    // Null: the frame's own alerts panel takes the notices.
    IAlertNotices* alerts = nullptr;
    ISpectatorEngine* spectatorEngine = nullptr;  // null: no alert rules
    ui::SoundService* sounds = nullptr;           // null: sounds through SDL
    ISearchData* searchData = nullptr;            // null: the search finds nothing
    // The chosen command of the search's pop-up menu; null: shown at the mouse.
    std::function<unsigned(const ui::MenuDef&)> trackMenu;
    IMessageProKeySetup* messagePro = nullptr;  // null: the library is absent
    // The certificate choice without its automatic start; 1 when a
    // certificate is chosen after it, 0 when none is. Null: none can be.
    std::function<int()> changeCertificate;
    std::function<std::unique_ptr<QWidget>(QWidget* parent)> makeSplash;
    // Tool bars: main, charts, instrument search, alerts.
    std::array<ui::ToolBarDef, 4> toolBars;
    std::array<ToolBarImages, 4> toolBarImages{{{"419", "420"}, {"421", "423"}, {"427", "428"}, {"424", "425"}}};
    // Clocks (tests fix them).
    std::function<std::chrono::system_clock::time_point()> wallNow;
    std::function<SteadyTime()> steadyNow;
};

class CMainFrame : public ui::MainFrame {
    Q_OBJECT
public:
    static constexpr unsigned WM_USER = platform::WM_USER;
    static constexpr unsigned kMsgDataReady = WM_USER + 13;
    static constexpr unsigned kMsgLines = WM_USER + 14;
    static constexpr unsigned kMsgReferenceReloaded = WM_USER + 15;
    static constexpr unsigned kMsgSessionStarted = WM_USER + 101;
    static constexpr unsigned kMsgNotice = WM_USER + 102;
    static constexpr unsigned kMsgNoticeGone = WM_USER + 103;
    static constexpr unsigned kMsgUiContext = WndContext::kDefaultMessage;
    // Progress-control messages.
    static constexpr unsigned PBM_SETPOS = WM_USER + 2;
    static constexpr unsigned PBM_SETRANGE32 = WM_USER + 6;

    static constexpr unsigned kTimerTables = 100;
    static constexpr unsigned kTimerAlerts = 200;
    static constexpr std::chrono::milliseconds kTablesPeriod{1000};
    static constexpr std::chrono::milliseconds kAlertsPeriod{15000};

    static constexpr unsigned ID_REFRESH = 32782;
    static constexpr unsigned ID_EVENT_LOG = 32840;
    // The notification code of a command the program posts by itself.
    static constexpr unsigned kProgramsOwnRequest = 0xFFFE;
    static constexpr unsigned ID_FULL_SCREEN = 32952;
    static constexpr unsigned ID_VIEW_CHART_BAR = 33079;
    static constexpr unsigned ID_VIEW_SEARCH_BAR = 33116;
    static constexpr unsigned ID_VIEW_ALERTS_BAR = 33192;
    static constexpr unsigned ID_CHART_TYPE_FIRST = 32986;
    static constexpr unsigned ID_CHART_TYPE_LAST = 33012;

    // Status-bar panes and hosted controls.
    static constexpr unsigned ID_PANE_MESSAGE = 101;
    static constexpr unsigned ID_PANE_TEXT = 132;
    static constexpr unsigned ID_PANE_ENVELOPE = 200;
    static constexpr unsigned ID_PANE_CONNECTOR = 201;
    static constexpr unsigned ID_PANE_CLOCK = 202;
    static constexpr unsigned ID_PANE_PROGRESS = 61446;
    static constexpr unsigned kIconControlBase = 247;  // icon control id = pane index + 247
    enum PaneIndex { kPaneEnvelope, kPaneMessage, kPaneRole, kPaneConnector, kPaneProgress, kPaneClock, kPaneTime };

    explicit CMainFrame(IMainFrameOwner& owner, MainFrameServices services = {});
    ~CMainFrame() override;

    // Builds the bars, the status bar and the task queue; false when a part fails.
    bool Create();

    WndContext& GetUiContext() { return *uiContext_; }
    MPCStatusBar& GetStatusPanes() { return *status_; }

    // Any thread: queues "$ <text>" as a message line and asks for it to be shown.
    void AddMessage(std::string_view text);
    void ShowStatusTexts(std::string message, std::string serverTime);
    void ShowUserRole();
    void ShowSplash();

    // Any thread.
    void SetProgressRange(int minimum, int maximum);
    void SetProgressPos(int position);
    void GetProgressRange(int& minimum, int& maximum) const;
    int GetProgressPos() const { return progressPos_; }
    void UpdateConnectionProgress();

    QToolBar* MainToolBar() const { return bars_[0]; }
    QToolBar* ChartToolBar() const { return bars_[1]; }
    QToolBar* SearchBar() const { return bars_[2]; }
    QToolBar* AlertsBar() const { return bars_[3]; }
    QToolBar* GetBar(QToolBar* bar) const { return bar; }
    // The search box and the alerts panel on their bars, with what drives them.
    MainFramePanels& Panels() { return *panels_; }
    // Log-out: the search box's text and list emptied.
    void ClearSearch();
    // Log-out: no unread notices, no repeats, sounds stopped.
    void ClearUnreadAlerts();
    void ShowBar(QToolBar* bar, bool show);
    void DockToolbars();

    // The message boxes the frame and the application show.
    ui::MessageBoxService& Boxes();

    bool IsClosing() const { return closing_; }
    bool IsFullScreen() const { return fullScreen_; }
    void FitWindowToMonitor();
    // The saved layout's placement: full screen over the monitor, or the
    // framed window (leaving full screen when it was on).
    void EnterFullScreen();
    void SetFramed();
    // The normal rectangle, kept while in full screen.
    QRect NormalRect() const { return fullScreen_ ? savedNormal_ : normalGeometry(); }
    std::chrono::milliseconds LastPollDuration() const { return lastPollDuration_; }
    // How many data-ready notices of a login the frame has acted on.
    unsigned DataReadyNotices() const { return readyCount_; }
    // After a reconnect: the indicator at its minimum and the last poll taken
    // as slower than the range, until a poll of the new connection answers.
    void ResetConnectionProgress();

    // Set by the first main-settings load, read by later ones.
    bool GetFeedDecision() const { return feedDecision_; }
    void SetFeedDecision(bool on) { feedDecision_ = on; }

protected:
    void OnTimer(unsigned id) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void OnDataReady();
    void OnMessageLines(int kind);
    // The box of message lines is closed: lines taken meanwhile may make the next.
    void OnLinesBoxClosed();
    void OnSessionStarted();
    void OnFullScreen();
    void RestorePlacement();
    void InsertIconPane(int position, unsigned id, int iconKind);
    ISession* Session();
    void PostToSelf(unsigned id, std::uintptr_t wparam);
    void PostToProgress(unsigned id, int wparam, int lparam);

    IMainFrameOwner& owner_;
    MainFrameServices services_;
    std::shared_ptr<platform::MessageTarget> target_;
    std::unique_ptr<ui::MessageBoxService> ownBoxes_;

    // Full-screen placement: the normal rectangle and whether it was maximised.
    QRect savedNormal_;
    bool savedMaximized_ = false;
    bool fullScreen_ = false;
    std::unique_ptr<QWidget> splash_;
    unsigned readyCount_ = 0;  // data-ready notices handled
    std::unique_ptr<MPCStatusBar> status_;
    std::array<QToolBar*, 4> bars_{};
    std::unique_ptr<MainFramePanels> panels_;
    bool boxOpen_ = false;
    std::string waitingBox_;  // the lines of a box that waits for the top
    int waitingLines_ = 0;    // the lines it holds
    std::chrono::milliseconds lastPollDuration_{0};
    bool closing_ = false;
    QPointer<QProgressBar> progress_;
    std::unique_ptr<WndContext> uiContext_;
    // The window system's close of this window, whatever is up.
    std::unique_ptr<ui::SystemCloseWatcher> systemClose_;
    bool wasMinimizedOrMaximized_ = false;
    std::atomic<int> progressMin_{0};
    std::atomic<int> progressMax_{0};
    std::atomic<int> progressPos_{0};
    mutable std::mutex progressLock_;  // guards progressTarget_
    std::shared_ptr<platform::MessageTarget> progressTarget_;
    bool feedDecision_ = false;
};

}  // namespace kestra::shell
