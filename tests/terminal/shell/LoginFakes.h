// Recording stand-ins for tests of the login flow: a settings store, a
// session and a data store that write what they are asked into one shared
// log, a scripted login dialog and a scripted change-password dialog.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/shell/LoginFlow.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace kestra::shell::testing {

// The shared log; a test may act at the moment an entry is written (the
// program's close asked for at that step of the login).
struct Log : std::vector<std::string> {
    using std::vector<std::string>::vector;
    // Hides the vector's own push_back, which is not virtual, so the hook runs only for entries
    // added through a Log. The entry is stored before the hook is called, and the hook therefore
    // sees a log that already contains it. It receives a reference into the vector, which a
    // further push_back inside the hook can invalidate.
    void push_back(std::string entry)
    {
        std::vector<std::string>::push_back(std::move(entry));
        if (onEntry) onEntry(back());
    }
    std::function<void(const std::string& entry)> onEntry;
};

// Keeps the machine-wide values in a map owned by the test, not in the store. A login replaces the
// store, and values such as the last user name have to survive that and stay readable for the test
// afterwards.
class LoginSettings : public FakeSettingsStore {
public:
    LoginSettings(Log& log, std::map<std::string, std::string>& machineFile)
        : FakeSettingsStore(&log), log_(log), machineFile_(machineFile)
    {
    }

    std::string GetMachineString(std::string_view s, std::string_view k, std::string_view def) const override
    {
        // Section and key are joined with a slash, so "Startup" and "LastProfile" are found under
        // "Startup/LastProfile". Tests fill and read the map with the same joined names.
        auto it = machineFile_.find(std::string(s) + "/" + std::string(k));
        return it == machineFile_.end() ? std::string(def) : it->second;
    }
    void SetMachineString(std::string_view s, std::string_view k, std::string_view v) override
    {
        machineFile_[std::string(s) + "/" + std::string(k)] = std::string(v);
    }
    void SetUserName(const std::string& user) override { userName = user; }
    // The number is kept as text and an absent entry counts as 0. A test that fills the map by
    // hand must put in a number, since std::stoi throws on other text.
    int GetLastProfile() const override { return std::stoi(GetMachineString("Startup", "LastProfile", "0")); }
    void SetLastProfile(int n) override { SetMachineString("Startup", "LastProfile", std::to_string(n)); }
    void SetProfileNumber(int n) override { profileNumber = n; }
    // Two names, each ended by a tab, including the last one.
    std::string GetProfileNames() const override { return "A\tB\t"; }
    std::string GetLastNetProfile() const override { return GetMachineString("Startup", "LastNetProfile", ""); }
    void SetLastNetProfile(const std::string& name) override { SetMachineString("Startup", "LastNetProfile", name); }
    std::string ProductVersion() const override { return "1.2.3.4"; }
    void OnSessionStart() override { log_.push_back("session start hook"); }
    // Any path containing "bad" is refused, for example "/profiles/bad.netprof". The entry is
    // written before that decision, so failed attempts show up in the log too. A successful load
    // adds one main server without opening the file.
    bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) override
    {
        log_.push_back("net profile " + file.string());
        if (file.string().find("bad") != std::string::npos) return false;
        profile.servers.push_back({"main", kServerGroupMain, {"127.0.0.1:1911"}});
        return true;
    }
    // The logged number is the one last given to SetProfileNumber(). "user file 2" thus proves
    // that profile 2 was chosen before the load, while -1 would mean that none was set.
    void LoadUserFile() override { log_.push_back("user file " + std::to_string(profileNumber)); }
    void LoadStartupCfg() override { log_.push_back("cfg"); }
    void LoadMainSettings() override { log_.push_back("main settings"); }
    bool SaveOnClose() const override { return saveOnClose; }
    void SaveAtLogout() override { log_.push_back("save main settings and user file"); }

    std::string userName;
    int profileNumber = -1;
    bool saveOnClose = true;

private:
    Log& log_;
    std::map<std::string, std::string>& machineFile_;
};

class LoginSession : public FakeSession {
public:
    explicit LoginSession(Log& log) : log_(log) {}

    // The base is called first so that its own state is already up to date when the log entry, and
    // any hook on it, runs.
    void SetAutoReconnect(bool on) override
    {
        FakeSession::SetAutoReconnect(on);
        log_.push_back(on ? "auto reconnect on" : "auto reconnect off");
    }
    // Leaves no log entry; tests read the three fields instead, which also keeps the password out
    // of the recorded steps.
    void SetUser(const std::string& u, const std::string& p, const std::string& id) override
    {
        user = u;
        password = p;
        clientId = id;
    }
    void ApplyNetProfile(const SNetProfile& profile) override { log_.push_back("profile applied"); }
    void PrepareServerList() override { log_.push_back("server list"); }
    // Takes one result and one role from the front of their queues per call. With results {1, 1,
    // 0} the first two calls return 1 and the third 0; after that the empty queue gives 0 again.
    // The entry is written first, so refused attempts are counted as well.
    int ConnectServer() override
    {
        log_.push_back("connect");
        int r = 0;
        if (!results.empty()) {
            r = results.front();
            results.pop_front();
        }
        if (!roles.empty()) {
            role = roles.front();
            roles.pop_front();
        }
        return r;
    }
    // Result 9 stands for a refusal without a message, which lets tests reach the branch that
    // shows no box. Any other number appears in the text: 3 gives "refused 3".
    std::string GetLoginErrorText(int result) const override
    {
        return result == 9 ? "" : "refused " + std::to_string(result);
    }
    std::vector<std::vector<std::string>> UnreachableServers() const override { return unreachable; }
    void SendSystemInfo() override { log_.push_back("system_info"); }
    bool SendCrashReport(const std::filesystem::path& file) override
    {
        log_.push_back("crash report " + file.filename().string());
        return true;
    }
    void CheckForUpdateAtLogin() override { log_.push_back("update check"); }
    // The flag is independent of the connects: it stays set over refused and repeated logins until
    // ClearPasswordExpired() is called or a test resets it.
    bool IsPasswordExpired() const override { return passwordExpired; }
    void ClearPasswordExpired() override { passwordExpired = false; }
    void SendPasswordChange(const std::string& u, const std::string& o, const std::string& n) override
    {
        log_.push_back("password change " + u + " " + o + " " + n);
    }
    // The wait is logged in milliseconds, so a wait of one second reads "logout command 1000".
    void SendLogout(std::chrono::milliseconds wait) override
    {
        log_.push_back("logout command " + std::to_string(wait.count()));
    }
    void DropSession(bool forced) override { log_.push_back(forced ? "drop forced" : "drop"); }
    void DisconnectLink() override { log_.push_back("link disconnect"); }

    std::deque<int> results;        // per connect; empty: 0
    std::deque<std::string> roles;  // role after each connect; empty: unchanged
    std::vector<std::vector<std::string>> unreachable;
    bool passwordExpired = false;
    std::string user, password, clientId;

private:
    Log& log_;
};

class LoginDataStore : public FakeDataStore {
public:
    // The base's session member takes ownership; loginSession is a plain pointer to the same
    // object, kept so that tests can reach the fields FakeSession does not have. It is valid only
    // as long as the base holds that session.
    explicit LoginDataStore(Log& log) : log_(log)
    {
        auto s = std::make_unique<LoginSession>(log);
        loginSession = s.get();
        session = std::move(s);
    }
    void WakeWorker() override { log_.push_back("wake worker"); }
    void ClearEnumerations() override { log_.push_back("enumerations cleared"); }
    void StartWorker() override { log_.push_back("worker started"); }
    void SetReadyNotice() override { log_.push_back("ready notice"); }
    void ResetHistoryTables() override { log_.push_back("history reset"); }
    void StopWorker() override { log_.push_back("worker stopped"); }
    void ReleaseAllTables() override { log_.push_back("tables released"); }

    LoginSession* loginSession = nullptr;

private:
    Log& log_;
};

// Answers each pass from the script (nullopt: cancelled); an empty script cancels.
class ScriptedLoginDialog : public ILoginDialogRunner {
public:
    explicit ScriptedLoginDialog(Log& log) : log_(log) {}
    // The data is copied into shown before the answer is applied, so tests see what the flow
    // filled in and not what was typed. A cancelled pass returns before touching the data.
    bool Run(const LoginDialogSetup& setup, LoginDialogData& data, bool atOnce) override
    {
        log_.push_back(atOnce ? "dialog accepted at once" : "dialog shown");
        shown.push_back(data);
        setups.push_back(setup);
        std::optional<LoginDialogData> answer;
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        if (!answer) return false;
        // Empty fields of the answer keep what the dialog was filled with.
        if (!answer->user.empty()) data.user = answer->user;
        if (!answer->password.empty()) data.password = answer->password;
        if (!answer->netProfile.empty()) data.netProfile = answer->netProfile;
        // Unlike the text fields this is always overwritten: 0 is a valid index and cannot mean
        // "keep". An answer with index 0 replaces a remembered 3.
        data.settingsIndex = answer->settingsIndex;
        return true;
    }

    // Each pass through the dialog uses up one entry, so a test needs as many entries as passes it
    // expects.
    std::deque<std::optional<LoginDialogData>> script;
    std::vector<LoginDialogData> shown;
    std::vector<LoginDialogSetup> setups;

private:
    Log& log_;
};

class ScriptedChangePassword : public IChangePasswordDialog {
public:
    explicit ScriptedChangePassword(Log& log) : log_(log) {}
    // A scripted nullopt and an empty script both end as a cancelled dialog. The log entry holds
    // the old password as the flow passed it, which lets tests check where the flow took it from.
    std::optional<std::string> Ask(const std::string& user, const std::string& old) override
    {
        log_.push_back("change password dialog " + user + " " + old);
        std::optional<std::string> a;
        if (!script.empty()) {
            a = script.front();
            script.pop_front();
        }
        return a;
    }
    std::deque<std::optional<std::string>> script;

private:
    Log& log_;
};

}  // namespace kestra::shell::testing
