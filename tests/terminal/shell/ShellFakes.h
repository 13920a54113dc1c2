// Recording stand-ins of the stores, the session and the tables for tests of
// the application object and the main frame.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell::testing {

// Replaces the settings store, the session, the open tables, the data store and the frame's owner
// with objects held in memory. An override returns a public field that the test sets, records or
// counts the call, or gives a fixed answer. FakeOwner ties them together, and the user rights it
// reports are those of the session inside its data store. The two stores can share one log, passed
// by pointer, which then shows the order in which they were made, used and deleted. Tests that
// need more derive from these classes and override the fixed answers.
class FakeSettingsStore : public ISettingsStore {
public:
    // The log may be null, and then nothing is noted. A log that is given must outlive the store,
    // whose destructor writes to it.
    explicit FakeSettingsStore(std::vector<std::string>* log = nullptr) : log_(log) { Note("settings made"); }
    ~FakeSettingsStore() override { Note("settings deleted"); }

    void SetAccountType(std::string type) override { accountType = std::move(type); }
    void ReadStartupFlags() override { Note("startup flags read"); }
    // Values are kept under section and key joined by a slash, such as Startup/NotifyAlways. The
    // default is returned only when the key is absent; a stored empty string comes back empty.
    std::string GetMachineString(std::string_view s, std::string_view k, std::string_view def) const override
    {
        auto it = machine.find(std::string(s) + "/" + std::string(k));
        return it == machine.end() ? std::string(def) : it->second;
    }
    void SetMachineString(std::string_view s, std::string_view k, std::string_view v) override
    {
        machine[std::string(s) + "/" + std::string(k)] = std::string(v);
    }
    // The store's copies, as at a start with no reminder stored; saving also
    // writes the machine file's keys.
    UpdateReminder GetUpdateReminder() const override { return reminder; }
    // The struct is what GetUpdateReminder gives back, and the three keys are a copy in text. With
    // the starting reminder, Startup/LastNotifyDate becomes "0". Writing the keys directly leaves
    // the struct unchanged.
    void SetUpdateReminder(const UpdateReminder& r) override
    {
        reminder = r;
        SetMachineString("Startup", "NotifyAlways", std::to_string(r.notifyAlways));
        SetMachineString("Startup", "LastNotifyDate", std::to_string(r.lastNotifyDate));
        SetMachineString("Startup", "LastNotifyVersion", r.lastNotifyVersion);
    }
    // Same key form as the machine values but a separate map, so one name can hold different
    // values in each. Tests fill the map directly.
    std::string GetUserString(std::string_view s, std::string_view k, std::string_view def) const override
    {
        auto it = user.find(std::string(s) + "/" + std::string(k));
        return it == user.end() ? std::string(def) : it->second;
    }
    int LastMsgShow() const override { return lastMsgShow; }
    bool UserMsgShow() const override { return userMsgShow; }
    bool SignTransWithMessagePro() const override { return signing; }
    // Only switches signing off. A test switches it on through the field.
    void HoldMessageProSigningOff() override { signing = false; }
    int MFScroll() const override { return 1; }
    // Hands the rectangle over and leaves an empty string, so a second call gets nothing.
    std::string TakePendingNormalRect() override { return std::exchange(pendingRect, {}); }
    void LoadExtraAccounts() override { Note("extra accounts"); }
    bool IsFirstStart() const override { return firstStart; }
    void SetFirstStart(bool first) override { firstStart = first; }
    // Succeeds for every id. The id goes into the log, so a test can tell which profile was asked
    // for and when.
    bool LoadServerProfile(const std::string& id) override
    {
        Note("server profile " + id);
        return true;
    }
    // Logs the file name without its folder, so /a/b.cfg gives "defaults b.cfg" and the expected
    // log does not depend on where the test runs.
    void LoadUserDefaults(const std::filesystem::path& file) override { Note("defaults " + file.filename().string()); }
    void StartMetaStockExports(IMetaStockRestore*) override { Note("exports"); }
    void LoadAlertRules() override { Note("alert rules"); }
    bool HasRiskPlugin() const override { return riskPlugin; }
    // What the fake does unless a test says otherwise.
    void SetUserName(const std::string& user) override {}
    int GetLastProfile() const override { return 0; }
    void SetLastProfile(int profileNumber) override {}
    void SetProfileNumber(int profileNumber) override {}
    int HighestProfileNumber() const override { return 5; }
    std::string GetProfileNames() const override { return {}; }
    std::string GetLastNetProfile() const override { return {}; }
    void SetLastNetProfile(const std::string& name) override {}
    std::string GetLastDir() const override { return {}; }
    void SetLastDir(const std::string&) override {}
    std::string ProductVersion() const override { return {}; }
    void OnSessionStart() override {}
    bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) override { return false; }
    void LoadUserFile() override {}
    void LoadStartupCfg() override {}
    void LoadMainSettings() override {}
    bool SaveOnClose() const override { return true; }
    void SaveAtLogout() override {}
    bool HasRepoAccess() const override { return false; }
    bool IsRtsAvailable() const override { return false; }
    bool IsFortsAvailable() const override { return false; }
    std::string GetAccountType() const override { return {}; }
    bool OnlyActiveOrders() const override { return false; }
    void SetOnlyActiveOrders(bool on) override {}
    std::string CurrentProfile() const override { return {}; }
    void SwitchProfile(const std::string& id) override {}
    void SaveMainSettings() override {}
    void ShowWebHelp(int topic) override {}
    std::string WebPageAddress(int topic) const override { return {}; }
    // Null here; a test whose documents must save something overrides it.
    kestra::IDocumentStore* DocumentStore() override { return nullptr; }
    bool ShowWindowOnAlert() const override { return false; }
    bool ShowTableWindowOnAlert() const override { return false; }
    bool PlaySoundOnAlert() const override { return true; }
    std::string AlertSoundPath() const override { return {}; }
    std::vector<std::string> GetLastNicks() const override { return {}; }

    std::string accountType;
    std::map<std::string, std::string> machine, user;
    UpdateReminder reminder{1, 0, {}};
    int lastMsgShow = 1;
    bool userMsgShow = true;
    bool signing = false;
    std::string pendingRect;
    bool firstStart = false;
    bool riskPlugin = false;

private:
    void Note(const std::string& what)
    {
        if (log_) log_->push_back(what);
    }
    // Borrowed and possibly null; the test owns it.
    std::vector<std::string>* log_;
};

// A session with no link behind it. Its state is in public fields, and the calls that would reach
// a server do nothing, so a test moves it from one state to another by assignment.
class FakeSession : public ISession {
public:
    std::recursive_mutex& Lock() override { return lock; }
    // Kinds count from 1: kind 1 is the first queue and kind 3 the last. Kind 0 or 4 makes at()
    // throw instead of reading outside the array.
    MessageLineQueue& Queue(int kind) override { return queues.at(static_cast<std::size_t>(kind - 1)); }
    std::string& LastMessage() override { return lastMessage; }
    const std::string& ServerTime() override { return serverTime; }
    bool IsConnected() const override { return connected; }
    bool IsLoggedIn() const override { return loggedIn; }
    // Each call is appended, so a test sees the whole sequence of switches and not just the last
    // value.
    void SetAutoReconnect(bool on) override { autoReconnect.push_back(on); }
    std::string RoleCode() const override { return role; }
    bool IsSubBroker() const override { return subBroker; }
    UserRights Rights() const override { return rights; }
    // What the fake does unless a test says otherwise.
    void SendPasswordChange(const std::string&, const std::string&, const std::string&) override {}
    void SetUser(const std::string& user, const std::string& password, const std::string& clientId) override {}
    void ApplyNetProfile(const SNetProfile& profile) override {}
    void PrepareServerList() override {}
    int ConnectServer() override { return 1; }
    void SetConnectCancelled(bool) override {}
    std::string GetLoginErrorText(int result) const override { return {}; }
    std::vector<std::vector<std::string>> UnreachableServers() const override { return {}; }
    void SendSystemInfo() override {}
    bool SendCrashReport(const std::filesystem::path& file) override { return false; }
    void CheckForUpdateAtLogin() override {}
    bool IsPasswordExpired() const override { return false; }
    void ClearPasswordExpired() override {}
    void SendLogout(std::chrono::milliseconds wait) override {}
    void DropSession(bool forced) override {}
    void DisconnectLink() override {}
    std::string Variable(std::string_view name) const override { return {}; }
    std::string UserName() const override { return {}; }
    std::int64_t BytesSent() const override { return 0; }
    std::int64_t BytesReceived() const override { return 0; }
    bool CheckForUpdate() override { return false; }
    // Null stands for a session that cannot send; a test that looks at commands overrides this.
    IServerCommands* Commands() override { return nullptr; }

    // Recursive, so a thread that already holds it can take it again.
    std::recursive_mutex lock;
    std::array<MessageLineQueue, 3> queues;
    std::string lastMessage, serverTime;
    bool connected = false, loggedIn = false, subBroker = false;
    std::vector<bool> autoReconnect;
    std::string role;
    // Starts empty; a test grants a right by setting its element to 1.
    UserRights rights{};
};

class FakeTable : public IQuietTable {
public:
    // The parameters share the fields' names. In the initialiser list the outer name is the field
    // and the inner one the parameter.
    FakeTable(bool server, bool released, SteadyTime last) : server(server), released(released), last(last) {}
    bool IsServerTable() const override { return server; }
    bool IsMarkedForRelease() const override { return released; }
    // The callback gets the field itself, so it can read the time and move it in one call, and the
    // test finds the result in last.
    void WithNotifyTime(const std::function<void(SteadyTime&)>& fn) override { fn(last); }
    // Keeps the wparam and drops the lparam. The length of the list is the number of notices sent.
    void NotifyViews(int wparam, long lparam) override { notified.push_back(wparam); }

    bool server, released;
    SteadyTime last;
    std::vector<int> notified;
};

// A data store without storage or worker thread. It owns its session and tables and lends them out
// by pointer or reference, and tests reach the same objects through the public fields.
class FakeDataStore : public IDataStore {
public:
    explicit FakeDataStore(std::vector<std::string>* log = nullptr) : log_(log) { Note("data made"); }
    ~FakeDataStore() override { Note("data deleted"); }

    // Lent out; the store keeps ownership. Replacing the session field leaves earlier pointers
    // dangling, so a test swaps it before others ask for it.
    ISession* Session() override { return session.get(); }
    void WakeWorker() override { ++wakes; }
    void AddJournalRecord(int type, const std::string& text) override { journal.emplace_back(type, text); }
    std::optional<SteadyTime> PollSendTime() const override { return pollSent; }
    // Returns the time and clears it, so the second of two takes gets nothing.
    std::optional<SteadyTime> TakePollSendTime() override { return std::exchange(pollSent, std::nullopt); }
    // Visits the tables in the order they were added. The callback must not add or remove any,
    // since that could invalidate the loop's iterators.
    void ForEachOpenTable(const std::function<void(IQuietTable&)>& fn) override
    {
        for (auto& t : tables)
            fn(*t);
    }
    std::optional<std::string> FirstSchemeId() override { return scheme; }
    // What the fake does unless a test says otherwise.
    void ClearEnumerations() override {}
    void StartWorker() override {}
    void SetReadyNotice() override {}
    // Accepts every notice as current, so a test can post the data-ready message without a
    // matching wparam.
    bool IsCurrentReadyNotice(std::uintptr_t) const override { return true; }
    void ResetHistoryTables() override {}
    void StopWorker() override {}
    void ReleaseAllTables() override {}
    int RowCount(std::string_view table) const override { return 0; }
    void ReapplyTableSettings() override {}
    bool IsHiddenCode(std::string_view code) const override { return false; }
    INewsSource* NewsSource() override { return nullptr; }

    std::unique_ptr<FakeSession> session = std::make_unique<FakeSession>();
    int wakes = 0;
    std::vector<std::pair<int, std::string>> journal;
    std::optional<SteadyTime> pollSent;
    std::vector<std::unique_ptr<FakeTable>> tables;
    std::optional<std::string> scheme;

private:
    void Note(const std::string& what)
    {
        if (log_) log_->push_back(what);
    }
    std::vector<std::string>* log_;
};

// The application's side of the main frame.
class FakeOwner : public IMainFrameOwner {
public:
    ISettingsStore* Settings() override { return &settings; }
    IDataStore* DataStore() override { return &data; }
    // A flag of the owner's own, separate from the session's loggedIn; a test that needs both sets
    // both.
    bool IsLoggedIn() const override { return loggedIn; }
    // Counts the call and leaves loggedIn as it is, so a test that goes on as logged out has to
    // clear the flag itself.
    void Logout() override { ++logouts; }
    void RebuildMenus() override { ++menuRebuilds; }
    std::string GetUserRoleName() const override { return roleName; }
    // Points into the session, so that session must exist and the pointer lasts only as long as it
    // does.
    const UserRights* GetUserRights() const override { return &data.session->rights; }
    std::filesystem::path ProgramFolder() const override { return "/opt/ruzore"; }
    void BringUpEventLog() override { ++journalBroughtUp; }
    void OnReferenceReloaded(std::uint64_t) override { ++referenceReloads; }
    // The flag answers IsExitRequested, while the count shows whether the request came more than
    // once.
    void RequestExit() override
    {
        exitRequested = true;
        ++exitRequests;
    }
    bool IsExitRequested() const override { return exitRequested; }
    void MainWindowClosed() override { ++endings; }

    // Both stores are made without a log, so they note nothing.
    FakeSettingsStore settings;
    FakeDataStore data;
    bool loggedIn = false;
    bool exitRequested = false;
    int logouts = 0, menuRebuilds = 0, journalBroughtUp = 0, referenceReloads = 0, exitRequests = 0, endings = 0;
    std::string roleName;
};

}  // namespace kestra::shell::testing
