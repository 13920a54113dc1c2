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
#include "terminal/core/UpdateCheck.h"

#include "terminal/core/Net.h"

class CConfig;
class CDataStorage;

namespace kestra {
class IDocumentStore;
class IServerCommands;
}  // namespace kestra

namespace kestra::shell {

class IMetaStockRestore;
class IMetaStockWindows;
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
    // The update reminder: the copies the store read at start by their
    // rules ("ReadStartupFlags"), and their saving (copies and file).
    virtual UpdateReminder GetUpdateReminder() const = 0;
    virtual void SetUpdateReminder(const UpdateReminder& reminder) = 0;
    // The user's file.
    virtual std::string GetUserString(std::string_view section, std::string_view key,
                                      std::string_view def = {}) const = 0;

    // Main settings.
    virtual int LastMsgShow() const = 0;
    virtual bool UserMsgShow() const = 0;
    virtual bool SignTransWithMessagePro() const = 0;
    // The first way of signing switched off for the rest of the run; the
    // trader's choice stays in his settings.
    virtual void HoldMessageProSigningOff() = 0;
    virtual int MFScroll() const = 0;

    // The normal-window rectangle kept while the saved layout said full
    // screen ("l\tt\tr\tb"); taking it empties it.
    virtual std::string TakePendingNormalRect() = 0;

    // Steps of the first data-ready after a login.
    virtual void LoadExtraAccounts() = 0;
    virtual bool IsFirstStart() const = 0;
    virtual void SetFirstStart(bool first) = 0;
    virtual bool LoadServerProfile(const std::string& id) = 0;
    // Empties the user's settings and fills them from that file, when it
    // opens; its main settings and windows then take effect.
    virtual void LoadUserDefaults(const std::filesystem::path& file) = 0;
    // The export list's marks, then each entry's export through `restore`
    // when the program has one.
    virtual void StartMetaStockExports(IMetaStockRestore* restore) = 0;
    // The stored alert rules go to the alert engine (once per login).
    virtual void LoadAlertRules() = 0;
    virtual bool HasRiskPlugin() const = 0;

    // What the login flow and its dialog read and do.
    virtual void SetUserName(const std::string& user) = 0;
    virtual int GetLastProfile() const = 0;  // 0 when out of range
    virtual void SetLastProfile(int profileNumber) = 0;
    virtual void SetProfileNumber(int profileNumber) = 0;
    virtual int HighestProfileNumber() const = 0;
    // The profile names, tab-separated (each followed by a tab).
    virtual std::string GetProfileNames() const = 0;
    virtual std::string GetLastNetProfile() const = 0;
    virtual void SetLastNetProfile(const std::string& name) = 0;
    virtual std::string GetLastDir() const = 0;
    virtual void SetLastDir(const std::string& path) = 0;
    virtual std::string ProductVersion() const = 0;
    virtual void OnSessionStart() = 0;
    // Reads the network profile; also writes the history program's settings
    // file when the profile names an archive server. False when unusable.
    virtual bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) = 0;
    // The user's file of the current profile.
    virtual void LoadUserFile() = 0;
    // "Startup"/"cfg" becomes the current profile id.
    virtual void LoadStartupCfg() = 0;
    // The main settings after a login (placement restored).
    virtual void LoadMainSettings() = 0;
    virtual bool SaveOnClose() const = 0;
    // Log-out's save: the main settings, then the user's file.
    virtual void SaveAtLogout() = 0;
    // What the global commands read and do.
    virtual bool HasRepoAccess() const = 0;
    virtual bool IsRtsAvailable() const = 0;
    virtual bool IsFortsAvailable() const = 0;
    virtual std::string GetAccountType() const = 0;
    virtual bool OnlyActiveOrders() const = 0;
    virtual void SetOnlyActiveOrders(bool on) = 0;
    // The current settings profile's text ("Startup"/"cfg").
    virtual std::string CurrentProfile() const = 0;
    virtual void SwitchProfile(const std::string& id) = 0;
    virtual void SaveMainSettings() = 0;
    // Opens one of the brokerage's web pages by topic number; its address.
    virtual void ShowWebHelp(int topic) = 0;
    virtual std::string WebPageAddress(int topic) const = 0;
    // What the documents save and restore through; it lives as long as this store.
    virtual IDocumentStore* DocumentStore() = 0;
    // The alert settings of the main settings ("SecSpectator").
    virtual bool ShowWindowOnAlert() const = 0;
    virtual bool ShowTableWindowOnAlert() const = 0;
    virtual bool PlaySoundOnAlert() const = 0;
    virtual std::string AlertSoundPath() const = 0;
    // The recent correspondents of the message dialog, oldest first.
    virtual std::vector<std::string> GetLastNicks() const = 0;

    // The settings themselves, for the windows and pages that read and write
    // them field by field; null for a store that keeps none (a stand-in).
    virtual CConfig* Configuration() { return nullptr; }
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

    // The login flow's part.
    // User, password and the derived client identifier; empty texts forget them.
    virtual void SetUser(const std::string& user, const std::string& password, const std::string& clientId) = 0;
    virtual void ApplyNetProfile(const SNetProfile& profile) = 0;
    // The current server back to "choose automatically" and the server list read afresh.
    virtual void PrepareServerList() = 0;
    // Connects and logs in, choosing the server itself; 0 is success. The
    // server list and the connect may run on a thread of their own.
    virtual int ConnectServer() = 0;
    // While set, the server list's probes and a connect under way give up
    // at once, failed: the program is ending. Any thread.
    virtual void SetConnectCancelled(bool cancelled) = 0;
    virtual std::string GetLoginErrorText(int result) const = 0;
    // Per server group in list order, the addresses that could not be reached.
    virtual std::vector<std::vector<std::string>> UnreachableServers() const = 0;
    // "system_info", waiting no longer than the answer bound; the answer is ignored.
    virtual void SendSystemInfo() = 0;
    virtual bool SendCrashReport(const std::filesystem::path& file) = 0;
    // The update check run at login.
    virtual void CheckForUpdateAtLogin() = 0;
    virtual bool IsPasswordExpired() const = 0;
    virtual void ClearPasswordExpired() = 0;
    // Command 3: user, old password, new password.
    virtual void SendPasswordChange(const std::string& user, const std::string& oldPassword,
                                    const std::string& newPassword) = 0;
    // Command 11, waiting at most `wait` for its answer.
    virtual void SendLogout(std::chrono::milliseconds wait) = 0;
    virtual void DropSession(bool forced) = 0;
    virtual void DisconnectLink() = 0;
    // A login variable ("MicexMarket", "MicexInterface", "SetupUrl"...), empty when absent.
    virtual std::string Variable(std::string_view name) const = 0;
    virtual std::string UserName() const = 0;
    // Totals of the bytes the session's link has sent and received.
    virtual std::int64_t BytesSent() const = 0;
    virtual std::int64_t BytesReceived() const = 0;
    // The update check run by the user (not at login): true when it told
    // the user something (an update, or a failure).
    virtual bool CheckForUpdate() = 0;
    // What the shell's dialogs send their commands through; null when the
    // session cannot send.
    virtual IServerCommands* Commands() = 0;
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

    // The login flow's part.
    virtual void ClearEnumerations() = 0;
    // Under the store's update lock its reset-request and polling-active
    // flags are set; then its worker starts.
    virtual void StartWorker() = 0;
    // The worker posts WM_USER+13 after the first complete load.
    virtual void SetReadyNotice() = 0;
    // Whether the data-ready message with this wparam belongs to the login
    // now (one taken after a log-out and a new login is not).
    virtual bool IsCurrentReadyNotice(std::uintptr_t notice) const = 0;
    virtual void ResetHistoryTables() = 0;
    virtual void StopWorker() = 0;
    virtual void ReleaseAllTables() = 0;
    // Rows of a reference table ("accounts", "rts_securities"...); 0 when it is not there.
    virtual int RowCount(std::string_view table) const = 0;
    // Re-applies every open table's settings (after "OnlyActiveOrders" changed).
    virtual void ReapplyTableSettings() = 0;
    // True when the boards reference marks that code hidden from choice lists.
    virtual bool IsHiddenCode(std::string_view code) const = 0;
    // What the news viewer steps through; null when there is nothing to read.
    virtual INewsSource* NewsSource() = 0;
    // The tables themselves, for the windows that open, filter and read
    // them; null for a store that holds none (a stand-in).
    virtual CDataStorage* Storage() { return nullptr; }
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
    virtual void Reconnect() = 0;     // command 33017
    virtual void Disconnect() = 0;    // command 33228
    virtual void SelectServer() = 0;  // command 33119
};

}  // namespace kestra::shell
