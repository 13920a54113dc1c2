#include "terminal/shell/LoginFlow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <optional>
#include <thread>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ChangePwdDlg.h"
#include "terminal/shell/CrashHandler.h"

namespace kestra::shell {
namespace {

constexpr std::string_view kLimitRole = "LIMIT";

// Takes none of the trader's keys, clicks and wheel turns while it lives:
// what the window system sends otherwise (a close, a repaint) goes on.
class TradersInputHeld final : public QObject {
public:
    TradersInputHeld() { QCoreApplication::instance()->installEventFilter(this); }
    ~TradersInputHeld() override { QCoreApplication::instance()->removeEventFilter(this); }
    TradersInputHeld(const TradersInputHeld&) = delete;
    TradersInputHeld& operator=(const TradersInputHeld&) = delete;

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: return event->spontaneous();
        default: return false;
        }
    }
};

}  // namespace

bool LoginDialogRunner::Run(const LoginDialogSetup& setup, LoginDialogData& data, bool acceptAtOnce)
{
    CLoginDlg dlg(setup);
    dlg.m_strUser = data.user;
    dlg.m_strPassword = data.password;
    dlg.m_nSettingsIndex = data.settingsIndex;
    dlg.m_strNetProfile = data.netProfile;
    bool ok = false;
    if (acceptAtOnce) {
        dlg.CreateModeless();
        dlg.OnOK();
        ok = dlg.result() == ui::IDOK;
        // A field the command line left out: the user completes it.
        if (!ok) dlg.hide();
    }
    if (!ok) ok = dlg.DoModal() == ui::IDOK;
    if (ok) {
        data.user = dlg.m_strUser;
        data.password = dlg.m_strPassword;
        data.settingsIndex = dlg.m_nSettingsIndex;
        data.netProfile = dlg.m_strNetProfile;
    }
    return ok;
}

std::optional<std::string> ChangePasswordDialog::Ask(const std::string& user, const std::string& oldPassword)
{
    CChangePwdDlg dlg(boxes_);
    dlg.userId = user;
    dlg.oldPassword = oldPassword;
    if (dlg.DoModal() != ui::IDOK) return std::nullopt;
    return dlg.newPassword;
}

CLoginFlow::CLoginFlow(CBrokerApp& app, LoginFlowServices services) : app_(app), services_(std::move(services))
{
    app_.SetLoginFlow(this);
}

CLoginFlow::~CLoginFlow() { app_.SetLoginFlow(nullptr); }

ISession* CLoginFlow::Session()
{
    IDataStore* data = app_.DataStore();
    return data ? data->Session() : nullptr;
}

ui::MessageBoxService& CLoginFlow::Boxes()
{
    if (services_.boxes) return *services_.boxes;
    return app_.GetMainFrame()->Boxes();
}

void CLoginFlow::Post(unsigned id, std::uintptr_t wparam)
{
    if (services_.post) {
        services_.post(id, wparam);
        return;
    }
    if (CMainFrame* frame = app_.GetMainFrame()) {
        platform::Message m;
        m.id = id;
        m.wparam = wparam;
        frame->Target()->Post(std::move(m));
    }
}

bool CLoginFlow::Ending() const { return app_.IsExitRequested(); }

bool CLoginFlow::GiveUp(ISession& session)
{
    // The server took the login, nothing of the user's settings was taken
    // into the session: the server is told, and the user's file stays as it is.
    session.SendLogout(services_.logoutWait);
    return true;
}

void CLoginFlow::OnLogin()
{
    // The program is ending: no login starts. A start command that waited
    // in the queue while a login connects is that login's own.
    if (Ending() || connecting_) return;
    if (app_.IsLoggedIn()) {
        // The dialog comes back through the posted command, after the log-out.
        ui::WaitCursor wait;
        app_.Logout();
        Post(ui::WM_COMMAND, ID_APP_START);
        return;
    }
    if (CMainFrame* frame = app_.GetMainFrame()) frame->ShowUserRole();
    if (ISettingsStore* settings = app_.Settings()) settings->OnSessionStart();
    LoginLoop();
    app_.SetRetryMode(false);
    if (CMainFrame* frame = app_.GetMainFrame()) frame->ShowUserRole();
}

void CLoginFlow::LoginLoop()
{
    CBrokerCommandLine& cmd = app_.CommandLine();
    LoginDialogData data;
    for (;;) {
        // After every box or dialog of the login: a close asked for while it
        // was up ends the login there.
        if (Ending()) return;
        const bool retry = app_.IsRetryMode();
        ISettingsStore* settings = app_.Settings();
        if (!settings) return;
        data.settingsIndex = settings->GetLastProfile();
        settings->SetProfileNumber(data.settingsIndex);
        data.netProfile = cmd.m_strNetProfile.empty() ? settings->GetLastNetProfile() : cmd.m_strNetProfile;
        data.user = cmd.m_strUser.empty() ? settings->GetMachineString("Network", "LastLogin") : cmd.m_strUser;
        // A retry keeps the password the dialog gave: the session still has
        // it, and an expired one is the old password of the change.
        if (!retry) data.password = cmd.m_strPassword;
        if (services_.showMainWindow)
            if (CMainFrame* frame = app_.GetMainFrame()) frame->showNormal();

        if (!retry) {
            if (IDataStore* store = app_.DataStore()) store->ClearEnumerations();
            LoginDialogSetup setup;
            setup.programFolder = app_.ProgramFolder();
            setup.lastDir = settings->GetLastDir();
            setup.profileNames = settings->GetProfileNames();
            setup.highestProfile = settings->HighestProfileNumber();
            setup.version = settings->ProductVersion();
            setup.netProfileEditor = services_.netProfileEditor;
            const bool atOnce = std::exchange(cmd.m_bLogin, false);
            ILoginDialogRunner& dialog = services_.dialog ? *services_.dialog : ownDialog_;
            if (!dialog.Run(setup, data, atOnce)) {
                if (ISession* session = Session()) session->SetUser({}, {}, {});
                Post(ui::WM_CLOSE);
                return;
            }
            if (Ending()) return;
        }

        std::optional<ui::WaitCursor> wait(std::in_place);
        ISession* session = Session();
        if (!retry) {
            if (session) session->SetUser(data.user, data.password, LoginClientId(data.user));
            // Either store may name a settings file it could not read or write.
            settings = app_.RecreateSettingsStore();
            if (!settings || Ending()) return;
            settings->SetAccountType("FUND+");
            settings->ReadStartupFlags();
            settings->SetUserName(data.user);
            settings->SetProfileNumber(data.settingsIndex);
            settings->SetLastProfile(data.settingsIndex);
            settings->SetMachineString("Network", "LastLogin", data.user);
            settings->SetLastNetProfile(data.netProfile);
            settings->OnSessionStart();
            SNetProfile profile;
            if (!settings->LoadNetProfile(platform::FilePath(data.netProfile), profile)) {
                wait.reset();
                Boxes().Show(NetProfileErrorText(data.netProfile), {}, ui::MbIcon::Error, ui::MbButtons::Ok);
                continue;
            }
            if (session) session->ApplyNetProfile(profile);
        }

        const int result = session ? ConnectAside(*session, !retry) : 1;
        if (Ending()) return;
        const bool limited = session && session->RoleCode() == kLimitRole;
        if (result != 0 || limited) {
            const std::string error = limited ? W("Неверное имя пользователя или пароль.")
                                      : session ? session->GetLoginErrorText(result)
                                                : std::string();
            wait.reset();
            if (error.empty()) continue;
            const std::string question =
                RetryQuestion(error, session ? session->UnreachableServers() : std::vector<std::vector<std::string>>{});
            const int answer = Boxes().Show(question, {}, ui::MbIcon::Error, ui::MbButtons::YesNo, ui::IDNO);
            if (Ending()) return;
            if (answer != ui::IDYES) {
                app_.SetRetryMode(false);
                Post(ui::WM_COMMAND, ID_APP_START);
                return;
            }
            app_.SetRetryMode(true);
            continue;
        }

        if (FinishLogin(*session, data, retry)) return;
    }
}

int CLoginFlow::ConnectAside(ISession& session, bool readServerList)
{
    // The server list's probes, the connect and the login wait on the
    // network for seconds: they run on a thread of their own while this one
    // keeps handling the main window's close and the termination request,
    // which give them up, but no input of the trader's (the toolkit's own
    // exclusion of input would hold the window's close back too).
    if (Ending()) return 1;
    session.SetConnectCancelled(false);
    const auto connecting = std::exchange(connecting_, true);
    int result = 1;
    QEventLoop wait;
    const TradersInputHeld held;
    std::thread connect([&] {
        if (readServerList) session.PrepareServerList();
        result = session.ConnectServer();
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop ends when the connect does, or when the program ends (which
    // gave the connect up).
    wait.exec();
    connect.join();
    connecting_ = connecting;
    return result;
}

bool CLoginFlow::FinishLogin(ISession& session, const LoginDialogData& data, bool retry)
{
    CBrokerCommandLine& cmd = app_.CommandLine();
    CMainFrame* frame = app_.GetMainFrame();
    if (!retry) {
        session.SendSystemInfo();
        // Sent once: the name is forgotten whatever becomes of it.
        if (std::string named = std::exchange(cmd.m_strDumpFile, {}); !named.empty()) {
            if (auto report = crash::SendableReport(app_.ProgramFolder(), named)) {
                if (frame)
                    frame->GetStatusPanes().Bar().SetPaneText(CMainFrame::kPaneMessage,
                                                              W("Отправляется отчёт об ошибке..."));
                session.SendCrashReport(*report);
            } else {
                app_.AddMessage(W("Файл не является отчётом об ошибке терминала и не отправлен: ") + named);
            }
        }
    }
    // The update check closes the terminal when a mandatory update is declined.
    session.CheckForUpdateAtLogin();
    if (Ending()) return GiveUp(session);

    if (session.IsPasswordExpired()) {
        Boxes().Show(W("Внимание!!! Срок действия пароля истёк. Требуется смена пароля."), {}, ui::MbIcon::Warning,
                     ui::MbButtons::Ok);
        if (Ending()) return GiveUp(session);
        ChangePasswordDialog own(Boxes());
        IChangePasswordDialog& dialog = services_.changePassword ? *services_.changePassword : own;
        const std::optional<std::string> changed = dialog.Ask(data.user, data.password);
        if (Ending()) return GiveUp(session);
        if (!changed) return false;
        session.SendPasswordChange(data.user, data.password, *changed);
        session.ClearPasswordExpired();
    }

    ISettingsStore* settings = app_.Settings();
    IDataStore* store = app_.DataStore();
    // A file that cannot be read is named in a box.
    settings->LoadUserFile();
    if (Ending()) return GiveUp(session);
    store->StartWorker();
    settings->LoadStartupCfg();
    settings->LoadMainSettings();
    store->WakeWorker();
    app_.AddMessage(W("Инициализация..."));
    app_.SetLoggedIn(true);
    store->SetReadyNotice();
    store->ResetHistoryTables();
    // The main settings may have asked for a certificate and said why
    // signing is off: a close asked for meanwhile ends the login made so far
    // with the close's log-out, and nothing more of it comes up.
    if (Ending()) return true;
    if (!retry && frame) frame->ShowSplash();
    session.SetAutoReconnect(true);
    Post(CMainFrame::kMsgSessionStarted);
    return true;
}

void CLoginFlow::Logout()
{
    ISettingsStore* settings = app_.Settings();
    if (settings && settings->SaveOnClose() && app_.SaveAtLogout()) settings->SaveAtLogout();
    // The extra-account window works on this login's settings and tables.
    if (ITableWindows* tables = app_.Openers().tables; tables && tables->IsExtraAccountWindowOpen())
        tables->CloseExtraAccountWindow();
    app_.CloseAllDocuments();
    ISession* session = Session();
    if (session) session->SendLogout(services_.logoutWait);
    if (IDataStore* store = app_.DataStore()) {
        store->StopWorker();
        store->ReleaseAllTables();
    }
    app_.SetLoggedIn(false);
    if (services_.clearFrame) {
        services_.clearFrame();
    } else if (CMainFrame* frame = app_.GetMainFrame()) {
        frame->ClearUnreadAlerts();
        frame->ClearSearch();
    }
    app_.AddMessage(W("Соединение не установлено."));
}

void CLoginFlow::Reconnect()
{
    if (ISession* session = Session()) {
        session->SetAutoReconnect(true);
        session->DropSession(true);
    }
}

void CLoginFlow::Disconnect()
{
    const std::string text = W("Соединение разорвано");
    if (ISession* session = Session()) {
        session->SetAutoReconnect(false);
        session->DisconnectLink();
        session->DropSession(false);
    }
    app_.AddMessage(text);
    if (IDataStore* store = app_.DataStore()) store->AddJournalRecord(2, text);
}

void CLoginFlow::SelectServer()
{
    if (services_.selectServer) services_.selectServer();
}

}  // namespace kestra::shell
