// What the application object and the main frame need of the settings store,
// the data store, the server session, the alert engine and the login flow,
// as small interfaces so that start-up, shutdown and the frame's handlers can
// run against stand-ins.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
#include "terminal/core/MessageLines.h"
#include "terminal/core/NetProfile.h"

#include "terminal/core/Net.h"

namespace kestra {
class IDocumentStore;
class IServerCommands;
}  // namespace kestra

namespace kestra::shell {

class INewsSource;

using SteadyTime = std::chrono::steady_clock::time_point;

// The fourteen right flags of a login are the session record's.
using kestra::kUserRightCount;
using kestra::UserRight;
using kestra::UserRights;

inline bool HasRight(const UserRights* rights, UserRight r)
{
    return rights && (*rights)[static_cast<std::size_t>(r)] != 0;
}

// The settings store as the shell uses it. A new one replaces the old at
// each login: fetch it from the application each time.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    virtual void SetAccountType(std::string type) = 0;
    virtual void ReadStartupFlags() = 0;

    // The machine-wide file.
    virtual std::string GetMachineString(std::string_view section, std::string_view key,
                                         std::string_view def = {}) const = 0;
    virtual void SetMachineString(std::string_view section, std::string_view key, std::string_view value) = 0;
    // The user's file.
    virtual std::string GetUserString(std::string_view section, std::string_view key,
                                      std::string_view def = {}) const = 0;

    // Main settings.
    virtual int LastMsgShow() const = 0;
    virtual bool UserMsgShow() const = 0;
    virtual bool SignTransWithMessagePro() const = 0;
    virtual void SetSignTransWithMessagePro(bool on) = 0;
    virtual int MFScroll() const = 0;

    // The normal-window rectangle kept while the saved layout said full
    // screen ("l\tt\tr\tb"); taking it empties it.
    virtual std::string TakePendingNormalRect() = 0;

    // Steps of the first data-ready after a login.
    virtual void LoadExtraAccounts() = 0;
    virtual bool IsFirstStart() const = 0;
    virtual void SetFirstStart(bool first) = 0;
    virtual bool LoadServerProfile(const std::string& id) = 0;
    // Empties the user's settings and fills them from that file, when it opens.
    virtual void LoadUserDefaults(const std::filesystem::path& file) = 0;
    virtual void StartMetaStockExports() = 0;
    virtual bool HasRiskPlugin() const = 0;

    // What the login flow and its dialog read and do (harmless defaults).
    virtual void SetUserName(const std::string& user) {}
    virtual int GetLastProfile() const { return 0; }  // 0 when out of range
    virtual void SetLastProfile(int profileNumber) {}
    virtual void SetProfileNumber(int profileNumber) {}
    virtual int HighestProfileNumber() const { return 5; }
    // The profile names, tab-separated (each followed by a tab).
    virtual std::string GetProfileNames() const { return {}; }
    virtual std::string GetLastNetProfile() const { return {}; }
    virtual void SetLastNetProfile(const std::string& name) {}
    virtual std::string GetLastDir() const { return {}; }
    virtual void SetLastDir(const std::string& path) {}
    virtual std::string ProductVersion() const { return {}; }
    virtual void OnSessionStart() {}
    // Reads the network profile; also writes the history program's settings
    // file when the profile names an archive server. False when unusable.
    virtual bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) { return false; }
    // The user's file of the current profile.
    virtual void LoadUserFile() {}
    // "Startup"/"cfg" becomes the current profile id.
    virtual void LoadStartupCfg() {}
    // The main settings after a login (placement restored).
    virtual void LoadMainSettings() {}
    virtual bool SaveOnClose() const { return true; }
    // Log-out's save: the main settings, then the user's file.
    virtual void SaveAtLogout() {}
    // What the global commands read and do (harmless defaults).
    virtual bool HasRepoAccess() const { return false; }
    virtual bool IsRtsAvailable() const { return false; }
    virtual bool IsFortsAvailable() const { return false; }
    virtual std::string GetAccountType() const { return {}; }
    virtual bool OnlyActiveOrders() const { return false; }
    virtual void SetOnlyActiveOrders(bool on) {}
    // The current settings profile's text ("Startup"/"cfg").
    virtual std::string CurrentProfile() const { return {}; }
    virtual void SwitchProfile(const std::string& id) {}
    virtual void SaveMainSettings() {}
    // Opens one of the brokerage's web pages by topic number; its address.
    virtual void ShowWebHelp(int topic) {}
    virtual std::string WebPageAddress(int topic) const { return {}; }
    // What the documents save and restore through; it lives as long as this store.
    virtual IDocumentStore* DocumentStore() { return nullptr; }
    // The alert settings of the main settings ("SecSpectator").
    virtual bool ShowWindowOnAlert() const { return false; }
    virtual bool ShowTableWindowOnAlert() const { return false; }
    virtual bool PlaySoundOnAlert() const { return true; }
    virtual std::string AlertSoundPath() const { return {}; }
    // The recent correspondents of the message dialog, oldest first.
    virtual std::vector<std::string> GetLastNicks() const { return {}; }
};

// The server session as the shell uses it.
class ISession {
public:
    virtual ~ISession() = default;
    // The session lock: guards the message queues, the last message and the server time.
    virtual std::recursive_mutex& Lock() = 0;
    // Kinds 1 (local and "MESSAGES"), 2 ("USERMESSAGES"), 3 (broadcasts); under Lock().
    virtual MessageLineQueue& Queue(int kind) = 0;
    virtual std::string& LastMessage() = 0;       // under Lock()
    virtual const std::string& ServerTime() = 0;  // under Lock()

    virtual bool IsConnected() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual void SetAutoReconnect(bool on) = 0;
    virtual std::string RoleCode() const = 0;  // "MemberType"
    virtual bool IsSubBroker() const = 0;
    virtual UserRights Rights() const = 0;

    // The login flow's part (harmless defaults).
    // User, password and the derived client identifier; empty texts forget them.
    virtual void SetUser(const std::string& user, const std::string& password, const std::string& clientId) {}
    virtual void ApplyNetProfile(const SNetProfile& profile) {}
    // The current server back to "choose automatically" and the server list read afresh.
    virtual void PrepareServerList() {}
    // Connects and logs in, choosing the server itself; 0 is success.
    virtual int ConnectServer() { return 1; }
    virtual std::string GetLoginErrorText(int result) const { return {}; }
    // Per server group in list order, the addresses that could not be reached.
    virtual std::vector<std::vector<std::string>> UnreachableServers() const { return {}; }
    // "system_info", waiting no longer than the answer bound; the answer is ignored.
    virtual void SendSystemInfo() {}
    virtual bool SendCrashReport(const std::filesystem::path& file) { return false; }
    // The update check run at login.
    virtual void CheckForUpdateAtLogin() {}
    virtual bool IsPasswordExpired() const { return false; }
    virtual void ClearPasswordExpired() {}
    // Command 3: user, old password, new password.
    virtual void SendPasswordChange(const std::string& user, const std::string& oldPassword,
                                    const std::string& newPassword)
    {
    }
    // Command 11, waiting at most `wait` for its answer.
    virtual void SendLogout(std::chrono::milliseconds wait) {}
    virtual void DropSession(bool forced) {}
    virtual void DisconnectLink() {}
    // A login variable ("MicexMarket", "MicexInterface", "SetupUrl"...), empty when absent.
    virtual std::string Variable(std::string_view name) const { return {}; }
    virtual std::string UserName() const { return {}; }
    // The update check run by the user (not at login): true when it told
    // the user something (an update, or a failure).
    virtual bool CheckForUpdate() { return false; }
    // What the shell's dialogs send their commands through; null when the
    // session cannot send.
    virtual IServerCommands* Commands() { return nullptr; }
};

// One open table as timer 100 sees it.
class IQuietTable {
public:
    virtual ~IQuietTable() = default;
    virtual bool IsServerTable() const = 0;
    virtual bool IsMarkedForRelease() const = 0;
    // Runs `fn` under the table's own lock with its last-notification time.
    virtual void WithNotifyTime(const std::function<void(SteadyTime& lastNotified)>& fn) = 0;
    virtual void NotifyViews(int wparam, long lparam) = 0;
};

// The data store as the shell uses it.
class IDataStore {
public:
    virtual ~IDataStore() = default;
    // The one session; null when there is none.
    virtual ISession* Session() = 0;
    virtual void WakeWorker() = 0;
    virtual void AddJournalRecord(int type, const std::string& text) = 0;
    // Under the update lock: the send time of the poll in flight.
    virtual std::optional<SteadyTime> PollSendTime() const = 0;
    // Under the update lock: the send time of the poll in flight, which ends.
    virtual std::optional<SteadyTime> TakePollSendTime() = 0;
    // Under the open-table lock, each open table in turn.
    virtual void ForEachOpenTable(const std::function<void(IQuietTable&)>& fn) = 0;
    // The "id" of the first row of the server's setting schemes, when any.
    virtual std::optional<std::string> FirstSchemeId() = 0;

    // The login flow's part (harmless defaults).
    virtual void ClearEnumerations() {}
    // Under the store's update lock its reset-request and polling-active
    // flags are set; then its worker starts.
    virtual void StartWorker() {}
    // The worker posts WM_USER+13 after the first complete load.
    virtual void SetReadyNotice() {}
    virtual void ResetHistoryTables() {}
    virtual void StopWorker() {}
    virtual void ReleaseAllTables() {}
    // Rows of a reference table ("accounts", "rts_securities"...); 0 when it is not there.
    virtual int RowCount(std::string_view table) const { return 0; }
    // Re-applies every open table's settings (after "OnlyActiveOrders" changed).
    virtual void ReapplyTableSettings() {}
    // True when the boards reference marks that code hidden from choice lists.
    virtual bool IsHiddenCode(std::string_view code) const { return false; }
    // What the news viewer steps through; null when there is nothing to read.
    virtual INewsSource* NewsSource() { return nullptr; }
};

// A notice of the alert engine, posted with WM_USER+102 and WM_USER+103.
struct NoticeRecord : platform::MessagePayload {
    int ruleId = 0;
    std::string title;
    std::string text;
};

// The alert engine's side of the main frame.
class IAlertNotices {
public:
    virtual ~IAlertNotices() = default;
    virtual void OnNotice(std::unique_ptr<NoticeRecord> notice) = 0;  // WM_USER+102
    virtual void OnRepeatTimer() = 0;                                 // timer 200
    virtual void LoadRules(const std::string& text) = 0;              // "SecSpectator"/"Notifications"
};

// Order signing's key set-up, shown when a session starts.
class IMessageProKeySetup {
public:
    virtual ~IMessageProKeySetup() = default;
    virtual bool IsLibraryPresent() = 0;
    virtual void ShowKeySetup() = 0;
};

// The login flow: command 32771 and log-out.
class ILoginFlow {
public:
    virtual ~ILoginFlow() = default;
    virtual void OnLogin() = 0;
    virtual void Logout() = 0;
    virtual void Reconnect() {}     // command 33017
    virtual void Disconnect() {}    // command 33228
    virtual void SelectServer() {}  // command 33119
};

}  // namespace kestra::shell
