// The terminal's application object: start-up (program folder, command line,
// crash handler, settings store, data store, document templates, main frame,
// the login command), shutdown (data store before settings store), the
// user's rights and role, and the way every other part reaches the stores.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/ui/Application.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Failures.h"
#include "platform/ui/MenuDef.h"
#include "platform/ui/Services.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerCommandLine.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellInterfaces.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tables/ReferenceHold.h"

namespace kestra {
class SigningNotice;
}

namespace kestra::shell {

// The seven document templates made at start-up, in registration order.
enum class TemplateKind { Tables, Charts, News, Settings, Orders, GrainBids, GrainPurchase };

struct TemplateDesc {
    TemplateKind kind;
    std::string_view document;
    std::string_view frame;
    std::string_view view;
};

inline constexpr unsigned kDocTemplateResource = 129;
inline constexpr unsigned ID_APP_START = 32771;      // "&Начало..."
inline constexpr unsigned ID_RECONNECT = 33017;      // "&Переустановить соединение"
inline constexpr unsigned ID_DISCONNECT = 33228;     // "Разорвать соединение"
inline constexpr unsigned ID_SELECT_SERVER = 33119;  // "Соединиться с другим сервером..."
// Thread message to the application: open or activate the event log.
inline constexpr unsigned kMsgShowEventLog = platform::WM_USER + 99;
inline constexpr std::string_view kHelpFileName = "kestra_broker.chm";
inline constexpr std::string_view kMembersPositionsView = "FormSetupMembersPositions";
inline constexpr std::string_view kUploadPositionsView = "DlgUploadMembersPositions";

// The templates in registration order.
const std::array<TemplateDesc, 7>& StartupTemplates();

// How start-up makes its parts; tests hand in fakes.
struct BrokerAppParts {
    std::function<std::unique_ptr<ISettingsStore>(const std::filesystem::path& programFolder)> settingsStore;
    std::function<std::unique_ptr<IDataStore>()> dataStore;
    std::function<std::unique_ptr<ui::DocTemplate>(const TemplateDesc&)> docTemplate;
    // Templates made on first use, by view class.
    std::function<std::unique_ptr<ui::DocTemplate>(std::string_view viewClass)> lazyTemplate;
    MainFrameServices frame;
    ui::MessageBoxService* messageBoxes = nullptr;  // null: the toolkit's boxes
    ui::ShellService* shell = nullptr;              // null: the desktop's own
    ui::FileDialogService* fileDialogs = nullptr;   // null: the toolkit's dialogs
    ui::PrintService* printer = nullptr;            // null: the toolkit's printing
    // The alert rule dialogs, when the openers the program gives name none.
    IAlertWindows* alertWindows = nullptr;
    // What a failed signing told, kept for the box of the action whose
    // order it was; null: nothing keeps it, and no send is held.
    SigningNotice* signingNotice = nullptr;
    // Told when a login session ends with the log-out: what the session
    // held in memory for the trader (key passphrases) is let go.
    std::function<void()> loggedOut;
    // Told when the main window has closed: the program ends there (the
    // one who runs the event loop leaves it). Null: nothing more happens.
    std::function<void()> ended;
    bool installCrashHandler = true;
    bool showMainWindow = true;
    // Services the parts point at, kept as long as the application.
    std::vector<std::shared_ptr<void>> keepAlive;
};

class CBrokerApp : public ui::Application, public IMainFrameOwner {
public:
    explicit CBrokerApp(BrokerAppParts parts);
    ~CBrokerApp() override;

    static CBrokerApp* Get();

    // The start-up sequence; false ends the process.
    bool InitInstance(int argc, char** argv);
    // The shutdown sequence; returns `exitCode`.
    int ExitInstance(int exitCode = 0);

    CMainFrame* GetMainFrame() const { return frame_.get(); }
    const MainFrameServices& FrameServices() const { return parts_.frame; }
    // A failed signing's notice, pending until its box is closed; null when
    // the parts keep none.
    SigningNotice* SigningNotices() const { return parts_.signingNotice; }
    // The main frame's task queue; null before the frame exists.
    WndContext* GetUiContext();
    // A line in the main frame's message list, when the frame exists.
    void AddMessage(std::string_view text);

    // IMainFrameOwner
    ISettingsStore* Settings() override { return settings_.get(); }
    IDataStore* DataStore() override { return dataStore_.get(); }
    // The settings and the tables as the windows read them; null before the
    // stores exist, or when they are stand-ins that keep none.
    CConfig* Configuration() { return settings_ ? settings_->Configuration() : nullptr; }
    CDataStorage* Storage() { return dataStore_ ? dataStore_->Storage() : nullptr; }
    // The reference tables held for a window that reads several of them as
    // one picture, for as long as the result lives (ReferenceHold.h): taken
    // before any rows lock, and let go before a dialog or message box runs.
    // While a reload has them, a caller that waits is told in the status bar
    // that the lists are being updated; with `wait` false nothing is taken
    // (Held() is false). Whole() says whether a row missing is gone.
    tables::ReferenceReading HoldReferenceSets(bool wait);
    bool IsLoggedIn() const override { return loggedIn_; }
    void Logout() override;
    void RebuildMenus() override;
    std::string GetUserRoleName() const override;
    const UserRights* GetUserRights() const override;
    std::filesystem::path ProgramFolder() const override { return programFolder_; }
    ui::DocTemplate* GetNotificationsTemplate() override;
    IMetaStockRestore* MetaStockRestore() override { return metaStockRestore_; }
    void OnReferenceReloaded(std::uint64_t load) override;
    // Closing the terminal by any road (its main window, a termination
    // signal, a declined mandatory update): from now on the login goes no
    // further than the box it is in, every dialog and box open now ends as
    // cancelled, and the main window closes (logging out) once the program
    // is back at its top, where nothing of the login runs any more.
    void RequestExit() override;
    bool IsExitRequested() const override { return exitRequested_; }
    void MainWindowClosed() override;
    // The refill the notice of reload `load` asks for: the order form refills
    // its lists, unless a newer reload replaced that one (one under way, or
    // one done since: its own notice follows).
    void RefillReferenceLists(std::uint64_t load);
    // A command of the trader on the order form is about to act: the refill
    // of the newest load runs now unless it ran already (its notice may wait
    // for the top, or not have come yet); a reload under way is waited for.
    void RefillBeforeCommand();
    // The newest reload whose refill ran (0: none yet).
    std::uint64_t ReferenceLoadRefilled() const { return referenceLoadRefilled_; }

    // The MetaStock export's windows and its restore, handed over by the
    // program that puts the feed together; each forgets only itself.
    void SetMetaStock(IMetaStockWindows* windows, IMetaStockRestore* restore)
    {
        metaStockWindows_ = windows;
        metaStockRestore_ = restore;
    }
    void ForgetMetaStock(const IMetaStockWindows* windows, const IMetaStockRestore* restore)
    {
        if (metaStockWindows_ == windows) metaStockWindows_ = nullptr;
        if (metaStockRestore_ == restore) metaStockRestore_ = nullptr;
    }

    // The login flow replaces the settings store at each login: the old one
    // goes (writing its machine file) before the new one reads it.
    // Null when no store can be made.
    ISettingsStore* RecreateSettingsStore();
    void SetLoginFlow(ILoginFlow* flow) { loginFlow_ = flow; }
    void SetMenuRebuilder(std::function<void()> rebuild) { rebuildMenus_ = std::move(rebuild); }
    void SetLoggedIn(bool on) { loggedIn_ = on; }
    bool IsRetryMode() const { return retryMode_; }
    void SetRetryMode(bool on) { retryMode_ = on; }
    bool SaveAtLogout() const { return saveAtLogout_; }
    void SetSaveAtLogout(bool on) { saveAtLogout_ = on; }
    bool IsProfileSwitch() const { return profileSwitch_; }
    void SetProfileSwitch(bool on) { profileSwitch_ = on; }
    std::set<int>& TableCopyNumbers() { return tableCopyNumbers_; }

    CBrokerCommandLine& CommandLine() { return commandLine_; }
    // One of the seven start-up templates.
    ui::DocTemplate* GetTemplate(TemplateKind kind) const;
    // A template made on its first use; null when it cannot be made.
    ui::DocTemplate* GetLazyTemplate(std::string_view viewClass);

    // ---- commands (BrokerAppCommands.cpp)
    // The windows of the other subsystems that commands open.
    void SetWindowOpeners(WindowOpeners openers)
    {
        openers_ = openers;
        if (!openers_.alerts) openers_.alerts = parts_.alertWindows;
    }
    const WindowOpeners& Openers() const { return openers_; }
    // What the command rules look at now.
    CommandContext GetCommandContext() const;
    // The desktop services the commands use.
    ui::ShellService& Shell();
    ui::FileDialogService& FileDialogs();
    ui::PrintService& Printer();
    ui::MessageBoxService& Boxes();
    // The table window's and the chart's pop-ups for the current user.
    ui::MenuDef TablePopupMenuFor(std::string_view table) const;
    ui::MenuDef ChartPopupMenuFor() const;
    // Shows a pop-up at a screen point, owned by the main window, for the
    // window active when it opens: the chosen item goes to that window's
    // chain as a command when its rule, asked again, still enables it.
    void TrackPopupMenu(const ui::MenuDef& menu, int screenX, int screenY);
    // Shows a pop-up for the child window `owner` (none: the frame), its
    // items enabled by the rules of that window's chain; the command chosen,
    // 0 when dismissed. The caller runs it.
    unsigned RunPopupMenu(const ui::MenuDef& menu, int screenX, int screenY, ui::ChildFrame* owner);
    // The main and document menus as last built for the user.
    const ui::MenuDef& MainMenuDef() const { return mainMenu_; }
    const ui::MenuDef& DocumentMenuDef() const { return documentMenu_; }

    // ---- window services (BrokerAppWindows.cpp)
    ui::Document* FindTableDocument(std::string_view table) const;
    // The window of the event journal; null when it is not open.
    ui::Document* FindEventLog() const;
    ui::Document* FindChartDocument(std::string_view key) const;
    void ActivateDocument(ui::Document* doc);
    // Activates the open window of the table, else opens one; null when none opened.
    ui::Document* ShowTableWindow(std::string_view table, bool ask = false);
    ui::Document* OpenTableCopyWindow(std::string_view name, std::string_view title = {});
    void ReleaseTableCopyNumber(std::string_view table);
    ui::Document* ShowChart(std::string_view key);
    ui::Document* ShowEventLog();
    // The journal's own bring-up at a new record: it opens, or comes in front
    // of every window but the active one, which keeps its place and the keyboard.
    void BringUpEventLog() override;
    ui::Document* ShowNewsWindow();
    void ShowNewsText(const std::string& text, const std::string& extra);
    void OnShowSelectAccount();
    ui::DocTemplate* GetMembersPositionsTemplate();
    ui::DocTemplate* GetUploadPositionsTemplate();
    ui::View* OpenMembersPositionsForm(ui::DocTemplate* form, const std::string& title, bool activate);
    // Copies "Config" of the program folder into "KESTRA_CONFIG" of the
    // private temporary folder; false when nothing could be copied.
    bool BackupConfigFolder();
    // The chart and table windows, charts first.
    std::vector<ui::Document*> ChartAndTableDocuments() const;

    // ---- window layout (BrokerAppLayout.cpp)
    // Opens the window a saved layout names, by its document kind ("TBL",
    // "CH"...) and name. A window subsystem installs the restorer of its own
    // kind; "TBL" and "CH" start with the table and chart services above.
    using LayoutRestorer = std::function<void(const std::string& name)>;
    void SetLayoutRestorer(std::string kind, LayoutRestorer restorer);
    // False when no restorer knows the kind.
    bool RestoreLayoutWindow(const std::string& kind, const std::string& name);
    // Every document of every template, in template order.
    std::vector<ui::Document*> OpenDocuments() const;
    // The documents of the MDI children, top of the z-order first.
    std::vector<ui::Document*> ChildDocumentsTopFirst() const;
    // Closes every child window (a profile switch: the old profile's windows go).
    void CloseAllChildWindows();
    // Closes every table, chart and news window ("close all").
    void OnCloseAll();

private:
    void RegisterAppCommands();
    void RegisterNewOrderCommands();
    void RebuildAppMenus();
    // Shows the main or the document menu as a child window is active; `force` rebuilds it.
    void ShowFrameMenu(bool force);
    void OnNewOrder(unsigned id);
    void ShowNewOrderPopup();
    void OnCascade();
    void OnTile();
    void OnHelp();
    void OnUpdatePage();
    void OnCheckUpdate();
    void OnAbout();
    void OnChartByMarket(unsigned id);
    void OnSwitchProfile(unsigned id);
    void OnImportOrders();
    void OnExportStartAll();
    void OnExportStopAll();
    void OnAccountsFilter();
    void OnOpenMembersForm(unsigned id);
    ui::Document* OpenGrainCompanion(std::string_view table);

    WindowOpeners openers_;
    std::map<std::string, LayoutRestorer, std::less<>> layoutRestorers_;
    std::unique_ptr<ui::ShellService> ownShell_;
    std::unique_ptr<ui::FileDialogService> ownFileDialogs_;
    std::unique_ptr<ui::PrintService> ownPrinter_;
    std::unique_ptr<ui::MessageBoxService> ownBoxes_;
    ui::MenuDef mainMenu_;
    ui::MenuDef documentMenu_;
    bool documentMenuShown_ = false;

private:
    // The documents save through the store of the current settings store.
    void AttachDocumentStore();
    // The main window closes once the program is back at its top.
    void CloseMainWindowAtTop();

    BrokerAppParts parts_;
    bool retryMode_ = false;
    std::unique_ptr<IDataStore> dataStore_;
    // The rights last read from the session, handed out by pointer (UI thread only).
    mutable UserRights userRights_{};
    bool loggedIn_ = false;
    std::uint64_t referenceLoadRefilled_ = 0;
    std::filesystem::path programFolder_;
    std::array<ui::DocTemplate*, 7> templates_{};
    std::unique_ptr<ISettingsStore> settings_;
    bool saveAtLogout_ = true;
    IMetaStockWindows* metaStockWindows_ = nullptr;
    IMetaStockRestore* metaStockRestore_ = nullptr;
    bool profileSwitch_ = false;
    bool exiting_ = false;  // the main window has gone: what closes now closes with it
    bool exitRequested_ = false;
    bool closeQueued_ = false;  // the main window's close waits for the top
    std::set<int> tableCopyNumbers_;
    CBrokerCommandLine commandLine_;
    std::map<std::string, ui::DocTemplate*, std::less<>> lazyTemplates_;
    std::unique_ptr<CMainFrame> frame_;
    ILoginFlow* loginFlow_ = nullptr;
    std::function<void()> rebuildMenus_;
    // A paste a plain edit of the program cannot hold whole is refused, never cut.
    std::unique_ptr<PasteWithinLimit> pasteWithinLimit_;
    // A failure stopped at the window layer's dispatch shows on the message
    // line (last member: it goes first, before what it reports to).
    std::unique_ptr<ui::ScopedFailureSink> failures_;
};

// The session of the app's data store; null before the first login.
inline ISession* SessionOf(CBrokerApp& app)
{
    IDataStore* store = app.DataStore();
    return store ? store->Session() : nullptr;
}

// The running app's main window; null before it is made and after it goes.
inline CMainFrame* MainFrame()
{
    CBrokerApp* app = CBrokerApp::Get();
    return app ? app->GetMainFrame() : nullptr;
}

}  // namespace kestra::shell
