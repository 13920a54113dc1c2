#include "terminal/shell/DefaultParts.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/core/Config.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/SignerStore.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/FrameConfigShell.h"
#include "terminal/shell/KeyPassphraseDlg.h"
#include "terminal/shell/LoginUpdateCheck.h"
#include "terminal/shell/MainFrameRules.h"
#include "terminal/shell/MessageProKeyDlg.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/shell/NoticeViewerCommand.h"
#include "terminal/shell/OrderDoc.h"
#include "terminal/shell/SelectCertDlg.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellMembersForms.h"
#include "terminal/shell/SplashDlg.h"
#include "terminal/shell/StoreSearchData.h"
#include "terminal/shell/TerminalAlertWindows.h"
#include "terminal/shell/TerminalAlerts.h"
#include "terminal/shell/TokenPasswordDlg.h"
#include "terminal/tables/ConfigStoreSettings.h"
#include "terminal/tables/DerivativesTables.h"
#include "terminal/tables/EnumerationStore.h"
#include "terminal/tables/NetNovaStoreSession.h"
#include "terminal/tables/TableDataFactory.h"

namespace kestra::shell {
namespace {

class StandInDocument : public ui::Document {
public:
    explicit StandInDocument(std::string name) { SetTitle(std::move(name)); }
};

// Lists the unread notices, newest last, read-only.
class StandInNoticeViewer : public ui::View, public INoticeViewer {
public:
    StandInNoticeViewer()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        text_ = new QPlainTextEdit(this);
        text_->setReadOnly(true);
        layout->addWidget(text_);
    }
    bool HasMessages() const override { return unread_ != nullptr; }
    void SetMessages(const std::vector<std::string>* unread) override
    {
        unread_ = unread;
        ShowCurrent();
    }
    void ShowCurrent() override
    {
        QStringList lines;
        if (unread_)
            for (const std::string& text : *unread_)
                lines << QString::fromStdString(cp1251::ToUtf8(text));
        text_->setPlainText(lines.join('\n'));
    }

private:
    const std::vector<std::string>* unread_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

// The settings store of the current login, as the threads of the data store
// and of the session reach it: a new store replaces the old one at each
// login, and the old one leaves here before it goes.
class CurrentConfig {
public:
    void Set(CConfig* config)
    {
        std::lock_guard lock(mutex_);
        config_ = config;
    }
    // Runs `fn` on the store under this object's lock; `fallback` without one.
    template <class R, class F>
    R With(R fallback, F fn) const
    {
        std::lock_guard lock(mutex_);
        return config_ ? fn(*config_) : fallback;
    }
    template <class F>
    void Do(F fn) const
    {
        std::lock_guard lock(mutex_);
        if (config_) fn(*config_);
    }

private:
    mutable std::mutex mutex_;  // guards config_
    CConfig* config_ = nullptr;
};

// The data store's view of the current settings store, and the commands'.
class CurrentStoreSettings final : public tables::StoreSettings, public kestra::CommandSettings {
public:
    explicit CurrentStoreSettings(const CurrentConfig& current) : current_(current) {}

    unsigned GetRefreshTime() const override
    {
        return current_.With(0u, [](CConfig& c) { return tables::ConfigStoreSettings(c).GetRefreshTime(); });
    }
    std::string GetClientFilterMode() const override
    {
        return current_.With(std::string("FUND+"), [](CConfig& c) { return c.GetAccountType(); });
    }
    bool HasRepoAccess() const override
    {
        return current_.With(false, [](CConfig& c) { return c.HasRepoAccess(); });
    }
    void SetMarketsPresent(bool rts, bool forts) override
    {
        current_.Do([&](CConfig& c) { tables::ConfigStoreSettings(c).SetMarketsPresent(rts, forts); });
    }
    std::vector<std::string> RestoreRowMarks(kestra::ISettingsRowSet& rows) override
    {
        return current_.With(std::vector<std::string>{}, [&](CConfig& c) { return c.RestoreLocalTable(rows); });
    }
    bool DecodeSecboard() const override
    {
        return current_.With(false, [](CConfig& c) { return c.ReadMain(&SMainSettings::decodeSecboard); });
    }
    bool DecodeSeccode() const override
    {
        return current_.With(false, [](CConfig& c) { return c.ReadMain(&SMainSettings::decodeSeccode); });
    }
    bool ShowAllUserMessages() const override
    {
        return current_.With(false, [](CConfig& c) { return tables::ConfigStoreSettings(c).ShowAllUserMessages(); });
    }
    bool ReplaceCounterpartyBuySell() const override
    {
        return current_.With(false,
                             [](CConfig& c) { return tables::ConfigStoreSettings(c).ReplaceCounterpartyBuySell(); });
    }
    bool AutoShowJournal() const override
    {
        return current_.With(true, [](CConfig& c) { return tables::ConfigStoreSettings(c).AutoShowJournal(); });
    }
    // The client chosen in the extra-account window and the own-orders term
    // narrow the tables: every re-filter reads them afresh.
    tables::SQuickFilterSettings GetQuickFilterSettings() const override
    {
        return current_.With(tables::SQuickFilterSettings{},
                             [](CConfig& c) { return tables::ConfigStoreSettings(c).GetQuickFilterSettings(); });
    }
    bool RevertBids() const override
    {
        return current_.With(false, [](CConfig& c) { return tables::ConfigStoreSettings(c).RevertBids(); });
    }

    void StartBoost() override
    {
        current_.Do([](CConfig& c) { c.StartBoost(); });
    }
    void NoteRecipient(const std::string& name) override
    {
        current_.Do([&](CConfig& c) { c.UseNickName(name); });
    }

private:
    const CurrentConfig& current_;
};

// The session's view of the current settings store.
class CurrentSessionSettings final : public kestra::SessionSettings {
public:
    explicit CurrentSessionSettings(const CurrentConfig& current) : current_(current) {}

    std::string GetProductVersion() const override
    {
        return current_.With(SessionSettings::GetProductVersion(), [](CConfig& c) { return c.GetProductVersion(); });
    }
    int GetRefreshTime() const override
    {
        return current_.With(0, [](CConfig& c) { return c.GetRefreshTime(); });
    }
    void SetRepoAccess(bool on) override
    {
        current_.Do([&](CConfig& c) { c.SetRepoAccess(on); });
    }

private:
    const CurrentConfig& current_;
};

// The settings store of a login, known to the data store's threads while it lives.
class WiredSettingsStore final : public ConfigSettingsStore {
public:
    WiredSettingsStore(std::unique_ptr<CConfig> config, std::shared_ptr<CurrentConfig> current)
        : ConfigSettingsStore(std::move(config)), current_(std::move(current))
    {
        current_->Set(&Config());
    }
    ~WiredSettingsStore() override { current_->Set(nullptr); }

private:
    std::shared_ptr<CurrentConfig> current_;
};

// The screens the session reports at login.
class QtScreenInfo final : public ScreenInfoSource {
public:
    std::vector<DisplaySize> Screens() const override
    {
        std::vector<DisplaySize> out;
        for (const QScreen* s : QGuiApplication::screens())
            out.push_back({s->size().width(), s->size().height()});
        return out;
    }
};

// The server's and the session's own lines in the main frame's message list.
class FrameMessages final : public kestra::CommandMessages {
public:
    void SetSession(CNetNova* session) { session_.store(session); }
    void SetWindow(std::weak_ptr<platform::MessageTarget> window)
    {
        std::lock_guard lock(mutex_);
        window_ = std::move(window);
    }
    void AddMessage(const std::string& text) override
    {
        CNetNova* session = session_.load();
        if (!session) return;
        session->AddMessageLine(MessageQueueKind::General, "$ " + text);
        std::shared_ptr<platform::MessageTarget> window;
        {
            std::lock_guard lock(mutex_);
            window = window_.lock();
        }
        if (window)
            window->Post(
                platform::Message{CMainFrame::kMsgLines, static_cast<std::uintptr_t>(kLinesMessages), 0, nullptr});
    }

private:
    // Set once the session is made (its threads may run before), cleared before it goes.
    std::atomic<CNetNova*> session_{nullptr};
    std::mutex mutex_;  // guards window_
    std::weak_ptr<platform::MessageTarget> window_;
};

// Work the store's threads hand to the UI thread: a closure carried by a
// message to the main window, dropped with the message when the window is gone.
struct UiCall final : platform::MessagePayload {
    explicit UiCall(std::function<void()> f) : fn(std::move(f)) {}
    std::function<void()> fn;
};
inline constexpr unsigned kMsgUiCall = platform::WM_USER + 260;

void InstallUiCalls(CMainFrame& frame)
{
    frame.Messages().On(kMsgUiCall, [](platform::Message& m) {
        if (auto* call = dynamic_cast<UiCall*>(m.payload.get())) call->fn();
    });
}

// Hands closures to the UI thread through the main window's messages; with no
// window (yet, or any more) they are dropped.
class FrameCalls final : public UiExecutor {
public:
    void SetWindow(std::weak_ptr<platform::MessageTarget> window)
    {
        std::lock_guard lock(mutex_);
        window_ = std::move(window);
    }
    void Post(std::function<void()> fn) override
    {
        std::shared_ptr<platform::MessageTarget> window;
        {
            std::lock_guard lock(mutex_);
            window = window_.lock();
        }
        if (window) window->Post(platform::Message{kMsgUiCall, 0, 0, std::make_unique<UiCall>(std::move(fn))});
    }

private:
    std::mutex mutex_;  // guards window_
    std::weak_ptr<platform::MessageTarget> window_;
};

// The windows the store reaches from its threads: the news window and the
// export error line run on the UI thread; the alert engine is the run's one.
class FrameStoreWindows final : public tables::StoreWindows {
public:
    FrameStoreWindows(FrameCalls& calls, TerminalAlerts* alerts) : calls_(calls), alerts_(alerts) {}
    void ShowNews(const std::string& text, const std::string& rowKey) override
    {
        calls_.Post([text, rowKey] {
            if (CBrokerApp* app = CBrokerApp::Get()) app->ShowNewsText(text, rowKey);
        });
    }
    void ShowExportError(const std::string& text) override
    {
        calls_.Post([text] {
            if (CMainFrame* f = MainFrame()) f->AddMessage(text);
        });
    }
    tables::TableUpdateHook* GetAlertEngine() const override { return alerts_ ? &alerts_->Engine() : nullptr; }
    // Tables that enabled alert rules watch stay open without windows.
    bool AlertsKeepWatchedTables() const override { return alerts_ != nullptr; }

private:
    FrameCalls& calls_;
    TerminalAlerts* alerts_;
};

// A reconnect starts the speed indicator and the poll timing afresh: the
// store forgets the poll of the lost connection, the main window (on its
// own thread) shows the minimum until a new poll answers.
class FrameSessionShell final : public SessionShell {
public:
    explicit FrameSessionShell(FrameCalls& calls) : calls_(calls) {}
    void SetStore(CDataStorage* store) { store_.store(store); }
    void ResetConnectionIndicator() override
    {
        if (CDataStorage* store = store_.load()) store->TakeLastPollTime();
        calls_.Post([] {
            if (CMainFrame* f = MainFrame()) f->ResetConnectionProgress();
        });
    }

private:
    FrameCalls& calls_;
    std::atomic<CDataStorage*> store_{nullptr};
};

// Order signing of the running terminal, one for the process: the switches
// of the current settings, the certificate the user chose (second method),
// the signers, the passphrases of the login session's key files, and what
// a failed signing told, kept for the box of the action it stopped.
class TerminalSigning final : public kestra::SigningSwitches {
public:
    explicit TerminalSigning(std::shared_ptr<CurrentConfig> current)
        : current_(std::move(current)), certificates_(
                                            kestra::CertificateStore(kestra::DefaultCertificateStoreFolder()),
                                            [this] {
                                                std::lock_guard lock(choiceMutex_);
                                                return choice_;
                                            },
                                            &passphrases_)
    {
        // Opening a key on the token asks its password; a key file on disk
        // asks its passphrase the first time in a login session.
        messagePro_.SetPasswordPrompt(&tokenPassword_);
        messagePro_.SetKeyPassphrases(&passphrases_);
    }

    // The login session ended: its passphrases are wiped and the key the
    // first method loaded goes.
    void EndLogin()
    {
        passphrases_.Forget();
        messagePro_.Close();
    }

    bool MessageProSigningOn() const override
    {
        return current_->With(false, [](CConfig& c) { return c.ReadMain(&SMainSettings::signTransWithMessagePro); });
    }
    bool SignTransOn() const override
    {
        return current_->With(false, [](CConfig& c) { return c.ReadMain(&SMainSettings::signTrans); });
    }
    void SwitchSignTransOff() override
    {
        current_->Do([](CConfig& c) { c.HoldSigningOff(CConfig::SigningWay::Certificate); });
    }

    // The certificate choice dialog, started by itself unless `autoStart` is
    // false; 1 when a certificate is chosen (now or before), 0 when none is.
    int ChooseCertificate(bool autoStart = true)
    {
        kestra::CertificateChoice choice;
        {
            std::lock_guard lock(choiceMutex_);
            choice = choice_;
        }
        const kestra::CertificateStore store(kestra::DefaultCertificateStoreFolder());
        CMainFrame* frame = MainFrame();
        DialogCertificatePicker picker(frame);
        CDlgSelectCert dialog(store, picker, choice, autoStart, frame);
        dialog.DoModal();
        std::lock_guard lock(choiceMutex_);
        choice_ = choice;
        return choice_.chosen ? 1 : 0;
    }

    kestra::OrderNumberCounter& OrderNumber() { return orderNumber_; }
    kestra::CMessageProSigner& MessagePro() { return messagePro_; }
    kestra::CertificateSigner& Certificates() { return certificates_; }
    // What a failed signing tells goes into the box of the action whose
    // order it was (ShellOrderSend.cpp), never into a box of its own.
    kestra::SigningNotice& Notice() { return notice_; }

private:
    std::shared_ptr<CurrentConfig> current_;
    kestra::OrderNumberCounter orderNumber_;
    // Made before the signers that ask them.
    TokenPasswordPrompt tokenPassword_;
    KeyPassphraseDialogPrompt keyPassphrase_;
    kestra::KeyPassphrases passphrases_{&keyPassphrase_};
    kestra::CMessageProSigner messagePro_;
    std::mutex choiceMutex_;  // guards choice_
    kestra::CertificateChoice choice_;
    kestra::StoreCertificateSigner certificates_;
    kestra::SigningNotice notice_;
};

// The first signing method's key set-up when a session starts with it on:
// the signer is the stand-in of the library, always present.
class FrameMessageProKeys final : public IMessageProKeySetup {
public:
    FrameMessageProKeys(std::shared_ptr<CurrentConfig> current, std::shared_ptr<TerminalSigning> signing)
        : current_(std::move(current)), signing_(std::move(signing))
    {
    }
    bool IsLibraryPresent() override { return true; }
    void ShowKeySetup() override
    {
        CBrokerApp* app = CBrokerApp::Get();
        if (!app) return;
        MessageProKeySettings settings;
        current_->Do([&](CConfig& c) {
            settings.keyContainer = c.ReadMain(&SMainSettings::messageProKeyContainer);
            settings.certificateFile = c.ReadMain(&SMainSettings::messageProCertificateFile);
        });
        MessageProKeyServices services{signing_->MessagePro(), app->Boxes(), app->FileDialogs(),
                                       [](const std::string& title) -> std::optional<std::string> {
                                           QFileDialog dialog(MainFrame(),
                                                              QString::fromStdString(cp1251::ToUtf8(title)));
                                           ui::RussianFileColumns(dialog);
                                           dialog.setFileMode(QFileDialog::Directory);
                                           dialog.setOption(QFileDialog::ShowDirsOnly);
                                           if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                                               return std::nullopt;
                                           return ui::SPath(dialog.selectedFiles().front());
                                       }};
        DlgMessageProKeySetup dialog(settings, std::move(services), MainFrame());
        dialog.DoModal();
        current_->Do([&](CConfig& c) {
            c.WriteMain(&SMainSettings::messageProKeyContainer, settings.keyContainer);
            c.WriteMain(&SMainSettings::messageProCertificateFile, settings.certificateFile);
            if (!settings.signingOn) c.HoldSigningOff(CConfig::SigningWay::MessagePro);
        });
    }

private:
    std::shared_ptr<CurrentConfig> current_;
    std::shared_ptr<TerminalSigning> signing_;
};

// The store's journal, known once the store is made.
class StoreJournal final : public kestra::JournalSink {
public:
    void SetStore(CDataStorage* store) { store_.store(store); }
    void AddJournalRecord(int type, const std::string& text) override
    {
        if (CDataStorage* store = store_.load()) store->AddJournalRecord(type, text);
    }

private:
    std::atomic<CDataStorage*> store_{nullptr};
};

// What the store is made with; made before it and gone after it.
struct StoreServices {
    StoreServices(std::shared_ptr<CurrentConfig> config, std::shared_ptr<TerminalAlerts> alertEngine,
                  std::shared_ptr<TerminalSigning> signer)
        : current(std::move(config)), alerts(std::move(alertEngine)), signers(std::move(signer))
    {
    }

    std::shared_ptr<CurrentConfig> current;
    CurrentStoreSettings settings{*current};
    CurrentSessionSettings sessionSettings{*current};
    std::shared_ptr<TerminalAlerts> alerts;
    FrameCalls calls;
    FrameStoreWindows windows{calls, alerts.get()};
    FrameMessages messages;
    QtScreenInfo screens;
    FrameSessionShell sessionShell{calls};
    StoreJournal journal;
    std::shared_ptr<TerminalSigning> signers;
    kestra::OrderSigningServices signing{signers->OrderNumber(),  *signers, signers->MessagePro(),
                                         signers->Certificates(), journal,  signers->Notice()};
};

// Points the settings store's services at the store and the session (null: at none).
void SetConfigServices(kestra::ConfigServices& forNewStores, kestra::IConfigDataStore* data,
                       kestra::IConfigSession* session)
{
    forNewStores.data = data;
    forNewStores.session = session;
    if (CBrokerApp* app = CBrokerApp::Get())
        if (auto* settings = dynamic_cast<ConfigSettingsStore*>(app->Settings())) {
            settings->Config().Services().data = data;
            settings->Config().Services().session = session;
        }
}

// The session and its adapters; made after the store and gone before it.
struct SessionParts {
    std::shared_ptr<kestra::ConfigServices> configServices;
    // The messages that reach the session; they outlive it (the store holds them).
    FrameMessages* messages = nullptr;
    std::unique_ptr<CNetNova> net;
    std::unique_ptr<tables::NetNovaStoreSession> bridge;
    std::unique_ptr<NetNovaSession> shell;
    // Told of the store and the session while both are there.
    std::shared_ptr<TerminalAlerts> alerts;

    ~SessionParts()
    {
        if (alerts) alerts->SetStore(nullptr, nullptr);
        // The settings stores forget the session and the store first.
        SetConfigServices(*configServices, nullptr, nullptr);
        if (messages) messages->SetSession(nullptr);
        shell.reset();
        bridge.reset();
        net->Reset();
        net.reset();
    }
};

std::weak_ptr<platform::MessageTarget> MainWindowTarget()
{
    if (CMainFrame* f = MainFrame()) return f->Target();
    return {};
}

// The data store of the running terminal: CDataStorage, then the session
// wired to it, then the store told of its session.
std::unique_ptr<IDataStore> MakeDataStore(const std::shared_ptr<CurrentConfig>& current,
                                          const std::shared_ptr<kestra::ConfigServices>& configServices,
                                          const std::shared_ptr<TerminalAlerts>& alerts,
                                          const std::shared_ptr<TerminalSigning>& signing,
                                          const SessionTimings& sessionTimings)
{
    auto services = std::make_shared<StoreServices>(current, alerts, signing);
    DataStoreSetup setup;
    setup.settings = &services->settings;
    setup.windows = &services->windows;
    auto store = std::make_unique<CDataStorage>(setup);
    CDataStorage& storeRef = *store;

    SessionServices sessionServices;
    sessionServices.commands.journal = store.get();
    sessionServices.commands.store = store.get();
    sessionServices.commands.messages = &services->messages;
    sessionServices.commands.settings = &services->settings;
    sessionServices.store = store.get();
    sessionServices.settings = &services->sessionSettings;
    sessionServices.ui = &services->calls;
    services->sessionShell.SetStore(store.get());
    sessionServices.shell = &services->sessionShell;
    services->journal.SetStore(store.get());
    sessionServices.signing = &services->signing;
    auto session = std::make_shared<SessionParts>();
    session->configServices = configServices;
    SessionOptions sessionOptions;
    sessionOptions.timings = sessionTimings;
    session->net = std::make_unique<CNetNova>(sessionServices, std::move(sessionOptions));
    services->messages.SetSession(session->net.get());
    session->messages = &services->messages;
    session->bridge = std::make_unique<tables::NetNovaStoreSession>(*session->net);
    NetNovaSessionServices shellServices;
    if (CBrokerApp* app = CBrokerApp::Get()) shellServices.updateCheck = MakeLoginUpdateCheck(*app);
    shellServices.screens = &services->screens;
    session->shell = std::make_unique<NetNovaSession>(*session->net, std::move(shellServices));
    store->SetSession(session->bridge.get());
    session->alerts = alerts;
    alerts->SetStore(store.get(), session->bridge.get());

    // The settings store made before the store, and those made later, reach both.
    SetConfigServices(*configServices, &storeRef, session->net.get());

    ISession* shellSession = session->shell.get();
    StoreServices* raw = services.get();
    ShellStoreParts parts;
    parts.clearEnumerations = [&storeRef] { storeRef.ClearEnumerations(); };
    parts.mainWindow = [raw] {
        if (CMainFrame* f = MainFrame()) InstallUiCalls(*f);
        std::weak_ptr<platform::MessageTarget> window = MainWindowTarget();
        raw->messages.SetWindow(window);
        raw->calls.SetWindow(window);
        raw->alerts->SetWindow(window);
        return window;
    };
    parts.services = std::move(services);
    parts.session = std::move(session);
    return std::make_unique<ShellDataStore>(std::move(store), shellSession, std::move(parts));
}

}  // namespace

std::unique_ptr<ui::DocTemplate> MakeStandInTemplate(std::string_view documentName)
{
    std::string name(documentName);
    ui::DocTemplate::Factories f;
    f.document = [name] { return std::make_unique<StandInDocument>(name); };
    f.view = [] { return new ui::View; };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

std::unique_ptr<ui::DocTemplate> MakeNewsTemplate()
{
    static ui::QtFontDialogService fonts;
    static ui::QtPrintService printer;
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<CNewsDoc>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = [] {
        CBrokerApp* app = CBrokerApp::Get();
        IDataStore* data = app ? app->DataStore() : nullptr;
        return new CNewsEditView(data ? data->NewsSource() : nullptr, &fonts, &printer);
    };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

std::unique_ptr<ui::DocTemplate> MakeStandInNotificationsTemplate()
{
    return MakeNotificationsTemplate([] { return new StandInNoticeViewer; }, DocumentMenu());
}

BrokerAppParts DefaultParts() { return DefaultParts(SessionTimings{}); }

BrokerAppParts DefaultParts(const SessionTimings& sessionTimings)
{
    BrokerAppParts parts;
    static FrameConfigShell frameShell;
    auto current = std::make_shared<CurrentConfig>();
    auto signing = std::make_shared<TerminalSigning>(current);
    frameShell.SetCertificateChooser([signing] { return signing->ChooseCertificate(); });
    parts.signingNotice = &signing->Notice();
    auto messageProKeys = std::make_shared<FrameMessageProKeys>(current, signing);
    auto configServices = std::make_shared<kestra::ConfigServices>();
    configServices->shell = &frameShell;
    // The alert engine lives as long as the parts: the settings stores, the
    // data stores and the main frame reach it.
    auto alerts = std::make_shared<TerminalAlerts>();
    configServices->alerts = alerts.get();
    parts.frame.spectatorEngine = alerts.get();
    // The rules list and the rule editors, over the same engine.
    auto alertWindows = std::make_shared<TerminalAlertWindows>(*alerts);
    parts.alertWindows = alertWindows.get();
    parts.keepAlive.push_back(alertWindows);
    parts.keepAlive.push_back(alerts);
    parts.settingsStore = [current, configServices](const std::filesystem::path& programFolder) {
        kestra::ConfigEnvironment env;
        env.programFolder = programFolder;
        env.services = *configServices;
        return std::make_unique<WiredSettingsStore>(std::make_unique<CConfig>(std::move(env)), current);
    };
    parts.dataStore = [current, configServices, alerts, signing, sessionTimings] {
        return MakeDataStore(current, configServices, alerts, signing, sessionTimings);
    };
    parts.frame.toolBars = MainFrameToolBars();
    static StoreSearchData search;
    parts.frame.searchData = &search;
    parts.frame.messagePro = messageProKeys.get();
    parts.frame.changeCertificate = [signing] { return signing->ChooseCertificate(false); };
    parts.loggedOut = [signing] { signing->EndLogin(); };
    // The frame is made and gone while the parts live; the key set-up lives as long.
    parts.keepAlive.push_back(messageProKeys);
    // Shown from a successful login until the data is ready (or a click).
    parts.frame.makeSplash = [](QWidget* parent) -> std::unique_ptr<QWidget> {
        auto splash = std::make_unique<CDlgSplash>(parent);
        splash->CreateModeless();
        return splash;
    };
    parts.docTemplate = [](const TemplateDesc& desc) {
        if (desc.kind == TemplateKind::Orders) return MakeOrderTemplate();
        return desc.kind == TemplateKind::News ? MakeNewsTemplate() : MakeStandInTemplate(desc.document);
    };
    parts.lazyTemplate = [](std::string_view viewClass) {
        if (auto members = MakeMembersFormTemplate(viewClass)) return members;
        return viewClass == kNotificationsViewClass ? MakeSpectatorNotificationsTemplate()
                                                    : MakeStandInTemplate(viewClass);
    };
    return parts;
}

}  // namespace kestra::shell
