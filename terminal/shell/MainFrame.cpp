#include "terminal/shell/MainFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/TimerHost.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WindowPolicy.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/core/SectionLock.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/WindowLayout.h"
#include "terminal/shell/DrawHelpers.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/MainFrameRules.h"
#include "terminal/shell/ShellResources.h"
#include "terminal/shell/SplashDlg.h"

namespace kestra::shell {
namespace {

enum IconKind { kEnvelope, kConnector, kClock };

// The small status-bar pictures, drawn here.
QPixmap DrawIcon(int kind)
{
    QPixmap pm(10, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    switch (kind) {
    case kEnvelope:
        p.drawRect(0, 3, 9, 7);
        p.drawLine(0, 3, 4, 7);
        p.drawLine(9, 3, 5, 7);
        break;
    case kConnector:
        p.drawLine(2, 1, 2, 5);
        p.drawLine(7, 1, 7, 5);
        p.drawRect(1, 5, 7, 4);
        p.drawLine(4, 9, 4, 13);
        break;
    default:
        p.drawEllipse(0, 2, 9, 9);
        p.drawLine(4, 6, 4, 3);
        p.drawLine(4, 6, 7, 6);
        break;
    }
    return pm;
}

// An icon over a status-bar pane; a double click reaches the frame as the
// control's notification 1.
class StatusIcon : public QLabel {
public:
    StatusIcon(int kind, unsigned controlId, std::shared_ptr<platform::MessageTarget> frame)
        : controlId_(controlId), frame_(std::move(frame))
    {
        setPixmap(DrawIcon(kind));
        setAlignment(Qt::AlignCenter);
        setObjectName(QString::number(controlId));
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        platform::Message m;
        m.id = ui::WM_COMMAND;
        m.wparam = (1u << 16) | controlId_;
        frame_->Post(std::move(m));
    }

private:
    unsigned controlId_;
    std::shared_ptr<platform::MessageTarget> frame_;
};

// The pictures of a strip, one icon each, the key colour as button face.
std::vector<QIcon> StripIcons(const std::string& name)
{
    EnsureShellResources();
    const QImage strip(QString::fromStdString(":/bitmap/" + name));
    std::vector<QIcon> icons;
    if (strip.isNull()) return icons;
    for (const QImage& image : SplitImageStrip(ReplaceKeyColor(strip, kToolbarKeyColor, ButtonFaceColor())))
        icons.emplace_back(QPixmap::fromImage(image));
    return icons;
}

// The stored "WndRect" (left, top, right, bottom, tab-separated) by the one
// reader of it, which named a corner it did not take when the settings were
// read: such a rectangle is none here either.
bool ParseRectText(const std::string& text, QRect& out)
{
    const std::optional<SRect> r = ParseWindowRect(text);
    if (!r) return false;
    out = QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
    return true;
}

}  // namespace

CMainFrame::CMainFrame(IMainFrameOwner& owner, MainFrameServices services)
    : owner_(owner), services_(std::move(services))
{
    setObjectName("BrokerMainFrm");
    target_ = Target();
    if (!services_.wallNow) services_.wallNow = [] { return std::chrono::system_clock::now(); };
    if (!services_.steadyNow) services_.steadyNow = [] { return std::chrono::steady_clock::now(); };

    Messages().On(ui::WM_COMMAND, [this](ui::Message& m) {
        const auto id = static_cast<unsigned>(m.wparam & 0xFFFF);
        // The journal asks to be shown by itself, at a new record: not the
        // user's command, and not to be run as one.
        if (id == ID_EVENT_LOG && ((m.wparam >> 16) & 0xFFFF) == kProgramsOwnRequest)
            ui::RunAtTop(this, [this] { owner_.BringUpEventLog(); });
        else
            ExecuteCommand(id);
    });
    Messages().On(kMsgDataReady, [this](ui::Message& m) {
        // The login's windows wait while the trader has a menu or a dialog
        // open or a command running, and come up behind a window he opened
        // meanwhile: what he chose reaches the window he chose it in, and his
        // keys stay there. Only when he has no window and nothing of the main
        // window has his keys does the last of them become active.
        ui::RunAtTop(this, [this, login = m.wparam] {
            // The notice of a login that has ended (the user logged out before
            // it came) must not load the next login's extra accounts or settings.
            IDataStore* data = owner_.DataStore();
            if (closing_ || (data && !data->IsCurrentReadyNotice(login))) return;
            ui::BehindTheTradersWindow behind(MdiArea(), ui::BehindTheTradersWindow::WithoutHisWindow::LastOneActive);
            OnDataReady();
        });
    });
    Messages().On(kMsgLines, [this](ui::Message& m) { OnMessageLines(static_cast<int>(m.wparam)); });
    // A close posted to the window is the program's end, by the one road
    // every other takes.
    Messages().On(ui::WM_CLOSE, [this](ui::Message&) { owner_.RequestExit(); });
    Messages().On(kMsgReferenceReloaded, [this](ui::Message& m) {
        // The refill waits while the trader has a menu or a question open or
        // a command running (a send and its confirmation among them): the
        // form he is acting on changes only once he is done with it.
        ui::RunAtTop(this, [this, login = m.wparam, load = static_cast<std::uint64_t>(m.lparam)] {
            // The tables of a login that has ended are no business of this one's windows.
            IDataStore* data = owner_.DataStore();
            if (!data || data->IsCurrentReadyNotice(login)) owner_.OnReferenceReloaded(load);
        });
    });
    // The menus are rebuilt and the key dialog comes only once no menu or
    // dialog of the trader's is open.
    Messages().On(kMsgSessionStarted, [this](ui::Message&) {
        ui::RunAtTop(this, [this] {
            // A login the program's end overtook shows nothing more.
            if (!closing_) OnSessionStarted();
        });
    });
    Messages().On(kMsgNotice, [this](ui::Message& m) {
        std::unique_ptr<NoticeRecord> notice(dynamic_cast<NoticeRecord*>(m.payload.get()));
        if (notice) m.payload.release();
        if (notice && services_.alerts) services_.alerts->OnNotice(std::move(notice));
    });
    Messages().On(kMsgNoticeGone, [](ui::Message&) {});  // the record goes with the message

    OnCommand(ID_REFRESH, [this] {
        if (IDataStore* data = owner_.DataStore()) data->WakeWorker();
    });
    OnCommand(ID_FULL_SCREEN, [this] { OnFullScreen(); });
    OnUpdate(ID_FULL_SCREEN, [this](ui::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(fullScreen_);
    });
    auto toggle = [this](unsigned id, int bar) {
        OnCommand(id, [this, bar] { ShowBar(bars_[bar], !bars_[bar]->isVisible()); });
    };
    toggle(ID_VIEW_CHART_BAR, 1);
    toggle(ID_VIEW_SEARCH_BAR, 2);
    toggle(ID_VIEW_ALERTS_BAR, 3);
    OnUpdate(ID_VIEW_CHART_BAR, [this](ui::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(bars_[1] && bars_[1]->isVisible());
    });
    OnUpdate(ID_VIEW_SEARCH_BAR, [this](ui::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(bars_[2] && bars_[2]->isVisible());
    });
    OnUpdate(ID_VIEW_ALERTS_BAR, [this](ui::CmdUI& ui) {
        bool allowed = HasRight(owner_.GetUserRights(), UserRight::Alerts);
        ui.Enable(allowed);
        if (allowed) ui.SetCheck(bars_[3] && bars_[3]->isVisible());
    });
    OnCommand(ID_SHOW_UNREAD_NOTICES, [this] {
        if (panels_) panels_->ShowUnreadNotices();
    });
    OnUpdate(ID_SHOW_UNREAD_NOTICES,
             [this](ui::CmdUI& ui) { ui.Enable(panels_ && panels_->Alerts().UpdateShowUnread()); });
    OnCommand(ID_SEARCH_FIND, [this] {
        if (panels_) panels_->Search().OnFind();
    });
    OnUpdate(ID_SEARCH_FIND, [](ui::CmdUI& ui) { ui.Enable(); });
    // Chart windows handle the chart types while they are active.
    OnUpdateRange(ID_CHART_TYPE_FIRST, ID_CHART_TYPE_LAST, [](ui::CmdUI& ui) {
        ui.Enable(false);
        ui.SetCheck(false);
    });
}

CMainFrame::~CMainFrame()
{
    panels_.reset();
    splash_.reset();
    uiContext_.reset();  // cancels what is still queued
}

bool CMainFrame::Create()
{
    uiContext_ = std::make_unique<WndContext>(*target_, kMsgUiContext);
    // Its close button ends the program by the road every close takes,
    // under the boxes and dialogs of the start and the login too (they are
    // cancelled) and while the login connects.
    systemClose_ = std::make_unique<ui::SystemCloseWatcher>(*this, [this] { owner_.RequestExit(); });
    Messages().On(kMsgUiContext, [this](ui::Message&) {
        if (uiContext_) uiContext_->OnMessage();
    });

    // Scroll bars of the client area follow the machine-wide setting.
    bool scroll = !owner_.Settings() || owner_.Settings()->MFScroll() != 0;
    MdiArea()->setHorizontalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    MdiArea()->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    static const char* const kBarNames[] = {"ToolBar", "ToolBarChart", "SearchBar", "SpectatorBar"};
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        bars_[i] = AddToolBar(services_.toolBars[i]);
        if (!bars_[i]) return false;
        bars_[i]->setObjectName(kBarNames[i]);
        bars_[i]->setAllowedAreas(Qt::TopToolBarArea);
        // A bar without its pictures still works: its buttons show their texts.
        SetToolbarImages(bars_[i], services_.toolBarImages[i].normal, services_.toolBarImages[i].disabled);
    }
    bars_[1]->setVisible(false);

    MainFramePanels::Services panels;
    panels.searchData = services_.searchData;
    panels.engine = services_.spectatorEngine;
    panels.sounds = services_.sounds;
    panels.settings = [this] { return owner_.Settings(); };
    panels.viewerTemplate = [this] { return owner_.GetNotificationsTemplate(); };
    panels.trackMenu = services_.trackMenu;
    panels_ = std::make_unique<MainFramePanels>(*this, Boxes(), std::move(panels));
    std::vector<QIcon> alertIcons = StripIcons(services_.toolBarImages[3].normal);
    panels_->Place(*bars_[2], *bars_[3], [alertIcons = std::move(alertIcons)](int image) {
        return image >= 0 && static_cast<std::size_t>(image) < alertIcons.size()
                   ? alertIcons[static_cast<std::size_t>(image)]
                   : QIcon();
    });
    if (!services_.alerts) services_.alerts = &panels_->Alerts();

    status_ = std::make_unique<MPCStatusBar>(GetStatusBar());
    status_->SetIndicators({ui::StatusPane(ID_PANE_MESSAGE, 0, true, false, W("Нет новых сообщений.")),
                            ui::StatusPane(ID_PANE_TEXT, 200), ui::StatusPane(ID_PANE_TEXT, 50)});
    InsertIconPane(0, ID_PANE_ENVELOPE, kEnvelope);
    InsertIconPane(3, ID_PANE_CONNECTOR, kConnector);

    if (!status_->InsertPane(4, ID_PANE_PROGRESS, true)) return false;
    status_->ResizePane(4, 60);
    auto* progress = new QProgressBar;
    progress->setObjectName(QString::number(ID_PANE_PROGRESS));
    progress->setTextVisible(false);
    progress->setAccessibleName(QString::fromStdString(cp1251::ToUtf8(W("Progress Control for connection speed"))));
    auto* sink = new ui::MessageSink(progress);
    QPointer<QProgressBar> weak(progress);
    sink->On(PBM_SETRANGE32, [weak](ui::Message& m) {
        if (weak) weak->setRange(static_cast<int>(m.wparam), static_cast<int>(m.lparam));
    });
    sink->On(PBM_SETPOS, [weak](ui::Message& m) {
        if (weak) weak->setValue(static_cast<int>(m.wparam));
    });
    if (!status_->HostControl(progress, ID_PANE_PROGRESS, true)) return false;
    progress_ = progress;
    {
        std::lock_guard lock(progressLock_);
        progressTarget_ = sink->Target();
    }
    SetProgressRange(0, 10000);
    SetProgressPos(0);

    InsertIconPane(5, ID_PANE_CLOCK, kClock);
    DockToolbars();
    return true;
}

void CMainFrame::ClearSearch()
{
    if (panels_) panels_->Search().ClearSearch();
}

void CMainFrame::ClearUnreadAlerts()
{
    if (panels_) panels_->Alerts().ClearUnreadAlerts();
}

void CMainFrame::InsertIconPane(int position, unsigned id, int iconKind)
{
    status_->InsertPane(position, id, true);
    status_->ResizePane(position, 10);
    auto controlId = static_cast<unsigned>(position) + kIconControlBase;
    status_->HostControl(new StatusIcon(iconKind, controlId, target_), id, true);
}

ISession* CMainFrame::Session()
{
    IDataStore* data = owner_.DataStore();
    return data ? data->Session() : nullptr;
}

ui::MessageBoxService& CMainFrame::Boxes()
{
    if (services_.messageBoxes) return *services_.messageBoxes;
    if (!ownBoxes_) ownBoxes_ = std::make_unique<ui::QtMessageBoxService>();
    return *ownBoxes_;
}

void CMainFrame::PostToSelf(unsigned id, std::uintptr_t wparam)
{
    platform::Message m;
    m.id = id;
    m.wparam = wparam;
    target_->Post(std::move(m));
}

void CMainFrame::AddMessage(std::string_view text)
{
    ISession* session = Session();
    if (!session) return;
    {
        CSectionLock lock(session->Lock());
        session->Queue(kLinesMessages).lines.push_back("$ " + std::string(text));
    }
    // A refused post means the window is gone: nothing to retry.
    PostToSelf(kMsgLines, kLinesMessages);
}

void CMainFrame::ShowStatusTexts(std::string message, std::string serverTime)
{
    status_->Bar().SetPaneText(kPaneTime, serverTime);
    if (!message.empty()) status_->Bar().SetPaneText(kPaneMessage, CutStatusText(message));
}

void CMainFrame::ShowUserRole()
{
    status_->Bar().SetPaneText(kPaneRole, UserRoleText(owner_.GetUserRoleName(), owner_.GetUserRights()));
}

void CMainFrame::ShowSplash()
{
    // Nothing of the login outlives the main window.
    if (closing_ || owner_.IsExitRequested()) return;
    if (!splash_ && services_.makeSplash) {
        // Showing a window may run the event loop while the window system
        // answers, and the data may become ready meanwhile: a splash that
        // comes up only after that goes at once instead of hiding the
        // windows for its whole period.
        const unsigned readyBefore = readyCount_;
        std::unique_ptr<QWidget> splash = services_.makeSplash(this);
        if (readyCount_ != readyBefore) return;
        splash_ = std::move(splash);
        if (auto* dlg = dynamic_cast<CDlgSplash*>(splash_.get())) dlg->Timers().SetTimer(1, CDlgSplash::kShowPeriod);
    }
    if (splash_) splash_->show();
}

void CMainFrame::PostToProgress(unsigned id, int wparam, int lparam)
{
    std::lock_guard lock(progressLock_);
    if (!progressTarget_) return;
    platform::Message m;
    m.id = id;
    m.wparam = static_cast<std::uintptr_t>(wparam);
    m.lparam = lparam;
    progressTarget_->Post(std::move(m));
}

void CMainFrame::SetProgressRange(int minimum, int maximum)
{
    progressMin_ = minimum;
    progressMax_ = maximum;
    PostToProgress(PBM_SETRANGE32, minimum, maximum);
}

void CMainFrame::SetProgressPos(int position)
{
    progressPos_ = position;
    PostToProgress(PBM_SETPOS, position, 0);
}

void CMainFrame::ResetConnectionProgress()
{
    lastPollDuration_ = std::chrono::milliseconds(progressMax_.load() + 1);
    SetProgressPos(progressMin_);
}

void CMainFrame::GetProgressRange(int& minimum, int& maximum) const
{
    minimum = progressMin_;
    maximum = progressMax_;
}

void CMainFrame::UpdateConnectionProgress()
{
    IDataStore* data = owner_.DataStore();
    ISession* session = data ? data->Session() : nullptr;
    std::optional<std::chrono::milliseconds> inFlight;
    if (data)
        if (auto sent = data->PollSendTime())
            inFlight = std::chrono::duration_cast<std::chrono::milliseconds>(services_.steadyNow() - *sent);
    SetProgressPos(ConnectionProgressPos(session && session->IsConnected(), inFlight, lastPollDuration_, progressMin_,
                                         progressMax_));
}

void CMainFrame::ShowBar(QToolBar* bar, bool show)
{
    if (bar) bar->setVisible(show);
}

void CMainFrame::DockToolbars()
{
    // The search panel right of the main tool bar, the alerts panel right of
    // it; the chart tool bar in a row of its own.
    std::array<bool, 4> visible{};
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        visible[i] = bars_[i]->isVisibleTo(this) || (!isVisible() && !bars_[i]->isHidden());
        removeToolBarBreak(bars_[i]);
        removeToolBar(bars_[i]);
    }
    for (int i : {0, 2, 3})
        addToolBar(Qt::TopToolBarArea, bars_[static_cast<std::size_t>(i)]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bars_[1]);
    if (!HasRight(owner_.GetUserRights(), UserRight::Alerts)) visible[3] = false;
    for (std::size_t i = 0; i < bars_.size(); ++i)
        bars_[i]->setVisible(visible[i]);
    if (layout()) layout()->activate();
}

void CMainFrame::FitWindowToMonitor()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The whole screen stands, whenever the window manager gets to it.
    if (screen) ui::AskPlace(*this, screen->geometry(), Qt::WindowNoState);
    show();
}

void CMainFrame::EnterFullScreen()
{
    if (fullScreen_) return;
    savedNormal_ = ui::NormalPlace(*this);
    savedMaximized_ = isMaximized();
    if (savedMaximized_) showNormal();
    FitWindowToMonitor();
    fullScreen_ = true;
    DockToolbars();
}

void CMainFrame::SetFramed()
{
    if (!fullScreen_) return;
    fullScreen_ = false;
    RestorePlacement();
    DockToolbars();
}

void CMainFrame::RestorePlacement()
{
    setWindowFlag(Qt::FramelessWindowHint, false);
    // The normal place may come from a layout saved on a larger screen.
    ui::AskPlace(*this, savedNormal_.isValid() ? savedNormal_ : normalGeometry(),
                 savedMaximized_ ? Qt::WindowMaximized : Qt::WindowNoState);
    if (!isVisible()) showNormal();
}

void CMainFrame::OnFullScreen()
{
    ISettingsStore* settings = owner_.Settings();
    bool full = settings && settings->GetMachineString("MainWindow", "bFullScr") == "TRUE";
    if (settings) {
        std::string pending = settings->TakePendingNormalRect();
        QRect r;
        if (!pending.empty() && ParseRectText(pending, r)) {
            savedNormal_ = r;
            savedMaximized_ = false;
        }
    }
    if (full) {
        RestorePlacement();
    } else {
        savedNormal_ = ui::NormalPlace(*this);
        savedMaximized_ = isMaximized();
        if (savedMaximized_) showNormal();
        FitWindowToMonitor();
    }
    fullScreen_ = !full;
    if (settings) settings->SetMachineString("MainWindow", "bFullScr", full ? "FALSE" : "TRUE");
    DockToolbars();
}

void CMainFrame::OnDataReady()
{
    SetTimer(kTimerTables, kTablesPeriod);
    SetTimer(kTimerAlerts, kAlertsPeriod);
    ++readyCount_;
    splash_.reset();
    const std::string connected = W("Соединение установлено.");
    AddMessage(connected);

    ISettingsStore* settings = owner_.Settings();
    IDataStore* data = owner_.DataStore();
    if (settings) {
        // The layout's windows are placed for the client area as it is now;
        // the window manager may still frame and maximise the main window.
        const std::vector<ui::ChildFrame*> before = Children();
        settings->LoadExtraAccounts();
        std::vector<ui::ChildFrame*> placed = Children();
        std::erase_if(placed, [&](ui::ChildFrame* f) { return std::ranges::find(before, f) != before.end(); });
        KeepPlacedInsideWhileSettling(placed);
    }
    if (data) {
        data->AddJournalRecord(2, connected);
        if (settings && settings->HasRiskPlugin()) data->AddJournalRecord(2, W("Подключена библиотека CalcRisks.dll"));
        data->WakeWorker();
    }
    if (!settings) return;
    if (settings->IsFirstStart()) {
        settings->SetFirstStart(false);
        std::optional<std::string> scheme = data ? data->FirstSchemeId() : std::nullopt;
        if (scheme) {
            // Refused as on the profiles page, and told as there: the
            // trader starts with nothing of the scheme and should know why.
            if (!settings->LoadServerProfile(*scheme)) {
                ui::RunAtTop(this,
                             [this] { Boxes().ShowAside(W("Не удалось загрузить шаблон."), ui::MbIcon::Error, this); });
            }
        } else
            settings->LoadUserDefaults(owner_.ProgramFolder() / "Config" / "default.icf");
    }
    settings->StartMetaStockExports(owner_.MetaStockRestore());
    settings->LoadAlertRules();
}

void CMainFrame::OnMessageLines(int kind)
{
    IDataStore* data = owner_.DataStore();
    if (data)
        if (auto sent = data->TakePollSendTime())
            lastPollDuration_ = std::chrono::duration_cast<std::chrono::milliseconds>(services_.steadyNow() - *sent);
    UpdateConnectionProgress();

    ISession* session = data ? data->Session() : nullptr;
    if (!session) return;
    DrainSettings ds;
    if (ISettingsStore* settings = owner_.Settings()) {
        ds.lastMsgShow = settings->LastMsgShow();
        ds.userMsgShow = settings->UserMsgShow();
    }
    // Lines taken while a box is open are not boxed, and the lines a drain
    // leaves once its box has ten wait in the queue for the next box. A box
    // that waits for the top is not open yet: it takes the lines that come
    // meanwhile, up to ten in all; once it has them it is as one that is open.
    const bool waiting = boxOpen_ && !waitingBox_.empty();
    const int counted = waiting ? waitingLines_ : boxOpen_ ? kMaxBoxLines : 0;
    if (counted >= kMaxBoxLines) {
        ds.lastMsgShow = 0;
        ds.userMsgShow = false;
    }
    std::string now = LocalStamp(services_.wallNow());
    DrainResult r;
    std::string message, serverTime;
    bool serverTimeKnown = false;
    {
        CSectionLock lock(session->Lock());
        if (kind == kLinesServerTime)
            r.statusChanged = true;
        else if (kind >= kLinesMessages && kind <= kLinesBroadcast)
            r = DrainMessageLines(kind, session->Queue(kind), session->LastMessage(), ds, now,
                                  counted < kMaxBoxLines ? counted : 0);
        if (r.statusChanged) {
            message = session->LastMessage();
            serverTime = session->ServerTime();
        }
        serverTimeKnown = !session->ServerTime().empty();
    }
    if (r.statusChanged) ShowStatusTexts(message, serverTime);

    const bool boxed = !r.boxText.empty() && serverTimeKnown;
    if (boxed && waiting) {
        waitingBox_ += r.boxText;
        waitingLines_ += r.boxLines;
    } else if (boxed && !boxOpen_) {
        boxOpen_ = true;
        waitingBox_ = r.boxText;
        waitingLines_ = r.boxLines;
        // The box waits while the trader has a menu or a dialog open or a
        // command running: the answer he is giving is not the box's. It then
        // stands over the main window and leaves him the keyboard: what he
        // types goes on into his window, and he closes the box when he likes.
        ui::RunAtTop(this, [this] {
            waitingLines_ = 0;
            Boxes().ShowAside(std::exchange(waitingBox_, {}), ui::MbIcon::None, this,
                              [frame = QPointer<CMainFrame>(this)] {
                                  if (frame) frame->OnLinesBoxClosed();
                              });
        });
    } else if (r.more) {
        PostToSelf(kMsgLines, static_cast<std::uintptr_t>(kind));
    }
}

void CMainFrame::OnLinesBoxClosed()
{
    boxOpen_ = false;
    ISession* now = Session();
    if (!now) return;
    CSectionLock lock(now->Lock());
    for (int k = kLinesMessages; k <= kLinesBroadcast; ++k)
        if (!now->Queue(k).lines.empty()) PostToSelf(kMsgLines, static_cast<std::uintptr_t>(k));
}

void CMainFrame::OnSessionStarted()
{
    // What the steps need is read first; the key dialog and the message box
    // are shown with no lock held, so the session's threads keep running.
    ISettingsStore* settings = owner_.Settings();
    bool signing = settings && settings->SignTransWithMessagePro();
    DockToolbars();
    owner_.RebuildMenus();
    if (!signing) return;
    if (services_.messagePro && services_.messagePro->IsLibraryPresent()) {
        services_.messagePro->ShowKeySetup();
        return;
    }
    // Over the main window, without the keys of whatever the trader has begun to type.
    Boxes().ShowAside(W("В параметрах приложения задана подпись заявок при помощи Message-PRO,\nно библиотеки "
                        "Message-PRO не установлены\n\nПодпись заявок будет отключена"),
                      ui::MbIcon::Error, this);
    if (ISettingsStore* now = owner_.Settings()) now->HoldMessageProSigningOff();
}

void CMainFrame::OnTimer(unsigned id)
{
    if (id == kTimerTables) {
        UpdateConnectionProgress();
        if (IDataStore* data = owner_.DataStore()) RenotifyQuietTables(*data, services_.steadyNow());
    } else if (id == kTimerAlerts) {
        if (services_.alerts) services_.alerts->OnRepeatTimer();
    }
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    ui::WaitCursor wait;
    closing_ = true;
    // The main window's close is the program's end, whoever asked for it.
    owner_.RequestExit();
    KillTimer(kTimerTables);
    KillTimer(kTimerAlerts);
    if (fullScreen_) RestorePlacement();  // the normal position is what gets saved
    if (ISession* session = Session()) session->SetAutoReconnect(false);
    if (owner_.IsLoggedIn()) owner_.Logout();
    // A window of its own, the splash would outlive the main window.
    splash_.reset();
    ui::MainFrame::closeEvent(e);
    owner_.MainWindowClosed();
}

void CMainFrame::changeEvent(QEvent* e)
{
    ui::MainFrame::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    bool minOrMax = windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
    if (wasMinimizedOrMaximized_ && !minOrMax) DockToolbars();
    wasMinimizedOrMaximized_ = minOrMax;
}

}  // namespace kestra::shell
