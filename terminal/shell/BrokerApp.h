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
#include "platform/ui/Services.h"
#include "terminal/shell/BrokerCommandLine.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellInterfaces.h"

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
    bool installCrashHandler = true;
    bool showMainWindow = true;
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
    // The main frame's task queue; null before the frame exists.
    WndContext* GetUiContext();
    // A line in the main frame's message list, when the frame exists.
    void AddMessage(std::string_view text);

    // IMainFrameOwner
    ISettingsStore* Settings() override { return settings_.get(); }
    IDataStore* DataStore() override { return dataStore_.get(); }
    bool IsLoggedIn() const override { return loggedIn_; }
    void Logout() override;
    void RebuildMenus() override;
    std::string GetUserRoleName() const override;
    const UserRights* GetUserRights() const override;
    std::filesystem::path ProgramFolder() const override { return programFolder_; }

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

private:
    BrokerAppParts parts_;
    bool retryMode_ = false;
    std::unique_ptr<IDataStore> dataStore_;
    bool loggedIn_ = false;
    std::filesystem::path programFolder_;
    std::array<ui::DocTemplate*, 7> templates_{};
    std::unique_ptr<ISettingsStore> settings_;
    bool saveAtLogout_ = true;
    bool profileSwitch_ = false;
    std::set<int> tableCopyNumbers_;
    CBrokerCommandLine commandLine_;
    std::map<std::string, ui::DocTemplate*, std::less<>> lazyTemplates_;
    std::unique_ptr<CMainFrame> frame_;
    ILoginFlow* loginFlow_ = nullptr;
    std::function<void()> rebuildMenus_;
};

}  // namespace kestra::shell
