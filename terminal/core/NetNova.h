// The one server session of the terminal: it owns the Orion link, sends every
// command in answer order, runs the hello and login, chooses among the
// trading servers, and keeps the session alive and reconnects from a worker
// thread of its own.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "terminal/core/JsonDocs.h"
#include "terminal/core/JsonTask.h"
#include "terminal/core/Net.h"
#include "terminal/core/NetCmd.h"
#include "terminal/core/OrionLink.h"
#include "terminal/core/PendingCommands.h"
#include "terminal/core/ServerProbe.h"

class CConfig;

namespace kestra {

class CNetNova;

// Login results.
enum LoginResult : int {
    kLoginOk = 0,
    kLoginNoConnection = 1,
    kLoginBadVersion = 2,
    kLoginRefused = 3,
    kLoginUserLimit = 4,
    kLoginCustomError = 5,
};

// What the last server that answered did instead of logging in, when a
// server choice gives no session: what the trader is told.
enum class LoginFailure {
    None,
    NoAnswer,    // the hello or the login got no answer in time
    Closed,      // the server closed the connection during the login
    BadVersion,  // another protocol or an older revision
    UserLimit,   // "USERLIMIT"
};

// The pause before the next reconnect after one more session that dropped
// before the server served it: the first pause, then the one before doubled,
// never longer than the longest.
std::chrono::milliseconds NextReconnectPause(std::chrono::milliseconds previous, std::chrono::milliseconds first,
                                             std::chrono::milliseconds longest);

// What the session asks of the data store. Each call takes the store's own
// locks; the session calls them holding none of its own.
class SessionDataStore {
public:
    virtual ~SessionDataStore() = default;
    // After a login: no poll outstanding, the refresh period not sent.
    virtual void ResetRequestCounters() = 0;
    // Polling stops while the session reconnects and starts again after.
    virtual void SetPollingActive(bool on) = 0;
    // The connection the session ran on is lost, or about to be replaced by
    // another: the server may begin its session afresh before the next
    // connection is up, so no reference row counts from now on, until the
    // store learns which session the server serves (a poll answer after
    // SendSubscriptionList names it, or RequestFullReset starts afresh).
    // Called as the loss is seen and again before each login connects, so
    // no connection ever carries an order built from the rows meanwhile.
    virtual void ConnectionLost() = 0;
    // The server did not keep the session: the next poll answer's marker
    // counts as new and every subscription and filter is sent afresh.
    virtual void RequestFullReset() = 0;
    // The server kept the session as far as the session can tell: the open
    // tables are announced again with their update tokens, and no reference
    // row counts until the server's first poll answer names the session (a
    // store that has not yet learnt which session it works in starts afresh
    // instead).
    virtual void SendSubscriptionList() = 0;
    virtual void WakeWorker() = 0;
    // The values of one column of an open table, read under the table's rows
    // lock; none when the table is not open or has no such column.
    virtual std::optional<std::vector<std::string>> ReadColumn(std::string_view table, std::string_view column) = 0;
};

// What the session asks of the main window.
class SessionShell {
public:
    virtual ~SessionShell() = default;
    // The connection-speed indicator back to its minimum and the poll
    // timing reset, so that the next poll shows afresh.
    virtual void ResetConnectionIndicator() = 0;
};

// The settings store's part.
class SessionSettings {
public:
    virtual ~SessionSettings() = default;
    // The version the hello announces.
    virtual std::string GetProductVersion() const;
    // The storage worker's refresh period in ms (0: no polling).
    virtual int GetRefreshTime() const { return 0; }
    // The REPO access the last login's role and "Repo" give.
    virtual void SetRepoAccess(bool on) {}
};

// The settings store as the session's settings.
class ConfigSessionSettings final : public SessionSettings {
public:
    explicit ConfigSessionSettings(CConfig& config) : config_(config) {}
    std::string GetProductVersion() const override;
    int GetRefreshTime() const override;
    void SetRepoAccess(bool on) override;

private:
    CConfig& config_;
};

// Where the session's work goes; any may be null.
struct SessionServices {
    NetCmdServices commands;  // answers of commands, message lines, journal
    SessionDataStore* store = nullptr;
    SessionShell* shell = nullptr;
    SessionSettings* settings = nullptr;
    OrderSigningServices* signing = nullptr;
    UiExecutor* ui = nullptr;  // reply handlers of JSON requests
};

// Waits and periods of the session.
struct SessionTimings {
    std::chrono::milliseconds connect{2000};
    std::chrono::milliseconds hello{5000};
    // Longest wait for a login answer (and any answer the UI thread waits for).
    std::chrono::milliseconds answer{30000};
    std::chrono::milliseconds retryDelay{1000};
    int maxRetries = 30;
    std::chrono::milliseconds probeConnect{1000};
    std::chrono::milliseconds probeHello{5000};
    std::chrono::milliseconds probeWait{5000};
    std::chrono::milliseconds probeExtra{30};
    std::chrono::milliseconds keepAlivePeriod{15000};
    // After a failed reconnect attempt.
    std::chrono::milliseconds reconnectRetry{500};
    // After a session that took the login and dropped before the server
    // served it: the first pause before the next try, doubled at each such
    // drop up to the longest.
    std::chrono::milliseconds reconnectPause{1000};
    std::chrono::milliseconds reconnectPauseMax{30000};
    // A session counts as served once the server has started serving it
    // (its reference tables read, or a poll answered) and it has stayed up
    // this long since its login: a server that drops every session soon
    // after, however much it answered first, is tried less and less often.
    std::chrono::milliseconds servedAfter{60000};
    // The least time between two logins of the session to one server (and
    // between the logins of the worker's reconnects).
    std::chrono::milliseconds loginSpacing{1000};
    std::chrono::milliseconds tradingSystemGrace{30000};
};

struct SessionOptions {
    SessionTimings timings;
    // The worker runs keep-alive and reconnect; a probe's private session needs none.
    bool startWorker = true;
    // Start offsets of probing; none: the process's generator.
    std::function<unsigned()> random;
};

// The link's notify thread: answers complete the oldest pending command of
// their connection, and an ended connection fails its commands and drops the
// session.
class CNetNotify final : public CROrionNotifyThread {
public:
    void SetSession(CNetNova* session) { session_.store(session); }

protected:
    void OnReceived() override;
    void OnClosed(int error, std::uint64_t generation) override;

private:
    std::atomic<CNetNova*> session_{nullptr};
};

class CNetNova : public CNet, public JsonCommandSender {
public:
    using Clock = std::chrono::steady_clock;
    using CommandPtr = std::shared_ptr<CNetCmd>;

    explicit CNetNova(SessionServices services = {}, SessionOptions options = {});
    // Stops the worker, gives up the probes it started (a server that took
    // a probe's connection and never answers it holds nothing up), waits
    // for their threads, fails what is still pending and closes the link.
    ~CNetNova() override;

    // The network profile's time-out, proxy and servers. Call while not connected.
    void ApplyNetProfile(const SNetProfile& profile);

    // ---- commands
    // Any thread without the session's locks; see CPendingCommands::Send.
    CPendingCommands::SendResult Send(const CommandPtr& command, std::uint64_t connection = 0);
    // The same for commands that go together or not at all; see CPendingCommands::SendTogether.
    CPendingCommands::SendResult SendTogether(const std::vector<CommandPtr>& commands, std::uint64_t connection = 0);
    // The generation of the link's connection now (the last one while none is up).
    std::uint64_t CurrentConnection() const { return link_->GetGeneration(); }
    // The generation of the connection that is up now; 0 while none is. A
    // connection that comes up meanwhile is not named: what is sent on the
    // one named then goes nowhere, never on the new one.
    std::uint64_t LiveConnection() const;
    // Waits up to the time (negative: no limit) for the command's completion.
    // A late command stays pending and goes with its answer.
    bool SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait);
    // Completes every pending command without answer, never under a lock.
    void FailAllPending();
    // Completes without answer the commands sent on earlier connections than
    // the current one; those of the current connection keep their answers.
    void FailStalePending();
    std::size_t PendingCount() const;

    // ---- login
    // Connects to the entry ("host" or "host:port"), says hello and logs in
    // with the user set by SetUser. Returns a LoginResult. The connection
    // that was up ends first, and the data store hears it lost before the
    // new one connects.
    int Login(std::string_view serverEntry);
    std::string GetLoginErrorText(int code) const;
    // The text of the last "CUSTOMERROR" answer.
    std::string GetErrorText() const;
    // Per server group in list order, the addresses the last server choice
    // could not reach (their probes got no answer).
    std::vector<std::vector<std::string>> GetUnreachableServers() const;
    // The "DbSessionId" of this process's last successful login.
    static std::string GetDbSessionId();
    static void SetDbSessionId(std::string id);
    // The tick count the process's first session was made at, as text.
    static const std::string& GetClientInstance();

    // ---- servers
    // Probes the group (all groups when negative), then logs in to the
    // preferred address or the best-ranked server; refused credentials stop
    // the search. Returns 0, 1 or 3.
    int ChooseServer(int group, int address);
    // The current server's group first, then all; `groupChanged` tells
    // whether the group now differs from the one on entry.
    int ConnectServer(int group, int address, bool* groupChanged = nullptr);
    // Adds the servers the answering servers advertise.
    void LoadServerList();
    // The group of the first available server, -1 when none.
    int FindAvailableServer();
    // While set, a connect under way (the probes of the server list and of
    // the choice, the connect and the login) gives up at once, failed, and
    // none starts: the program is ending. A login clears it before it
    // connects. Any thread.
    void SetConnectCancelled(bool cancelled);
    bool IsConnectCancelled() const { return connectCancelled_.load(); }
    // Runs on the connecting thread in every login just before it connects,
    // after its last look at the cancel: tests land a close there. Set
    // before any connect starts.
    void SetBeforeConnect(std::function<void()> hook) { beforeConnect_ = std::move(hook); }
    // The waits of a login a close ends (the connect, the hello and answer
    // waits, the pauses before a login and after a RETRY), as they stand.
    WaitCanceller::Armings LoginWaits() const { return connectWaits_.Count(); }

    // ---- keep-alive and reconnect
    // Marks the session lost (forced: the server lost it too), tells the
    // data store the connection is lost, and wakes the worker.
    void DropSession(bool forced);
    // The server answers with a session that is not this client's: dropped
    // as forced and logged in to afresh. Right after a reconnect that told
    // the trader the server was unavailable and connected again (a server
    // started again with a new session), that re-login tells nothing more;
    // any other change of session is reported as an outage of its own.
    void DropChangedSession();
    // A poll answer names the session this client works in: an outage the
    // trader was told of is over.
    void ConfirmSession();
    // The server serves this login: the data store has read its reference
    // tables (or a poll was answered). Once it has also stayed up the
    // served time, its drop is reconnected at once, the pause between tries
    // starts again from its shortest, and the outage the trader was told of
    // ends; a drop sooner counts as one before the server served it.
    void MarkSessionServed();
    // Either way, it also ends the outage the trader was told of. Switched
    // on (by a login, the trader's reconnect or server choice), the next
    // reconnect goes without a pause; switched off, a pause ends at once.
    void SetAutoReconnect(bool on);
    bool IsAutoReconnect() const { return autoReconnect_.load(); }
    // The worker's rounds that found the session dropped while automatic
    // reconnect was off (the drop then waits until it is switched on).
    std::uint64_t DropsHeldWhileOff() const { return dropsHeld_.load(); }
    void ExtendTimeout(int seconds);
    // Seconds both directions may be silent before the keep-alive drops the
    // session; 0 when polling is off.
    int GetTimeout() const;
    // One keep-alive check; true when it dropped the session.
    bool KeepAlive(Clock::time_point now = Clock::now());
    // One reconnect attempt; false when it is to be retried.
    bool Reconnect();
    bool IsTradingSystemDown() const { return tradingSystemDown_.load(); }
    void Reset() override;

    // ---- JSON requests
    // Waits up to the time for the answer; none when it did not come.
    JsonAnswer RequestJson(const Json::Value& document, std::chrono::milliseconds wait = kJsonNoLimit);
    // Without a handler: sent and forgotten, no task. With one: the task,
    // whose handler runs on the UI context unless it was cancelled.
    std::shared_ptr<JsonTask> RequestJsonAsync(const Json::Value& document, JsonReplyHandler handler,
                                               std::chrono::milliseconds wait);
    // The same for a JSON text; nothing is sent when it does not parse (none returned).
    std::optional<std::shared_ptr<JsonTask>> ParseJson(std::string_view text, JsonReplyHandler handler,
                                                       std::chrono::milliseconds wait);
    // "system_info", waiting for the (ignored) answer no longer than the
    // answer bound. True when an answer came.
    bool SendSystemInfo(const ScreenInfoSource* screens);
    bool SendCrashReport(const std::filesystem::path& dumpFile, bool deleteAfter);
    bool SendJsonCommand(const Json::Value& document, std::shared_ptr<JsonReplySlot> slot) override;

    // IConfigSession: the server-stored settings of that name, waited for
    // no longer than the answer bound.
    std::optional<std::string> RequestStoredSettings(const std::string& name) override;

    CROrionLink& GetLink() { return *link_; }
    CAsyncProxySocketLayer& GetProxyLayer() { return link_->GetProxyLayer(); }
    const SessionTimings& Timings() const { return options_.timings; }

    // The hello on the current connection: its answer frame, none when none
    // came within the wait.
    OrionReqPtr Hello(std::chrono::milliseconds wait);

private:
    friend class CNetNotify;
    void OnConnectionClosed(std::uint64_t generation);
    void WorkerThread();
    // When the worker may try to reconnect after the drop it has just met:
    // at once after a session the server served, else after a growing pause,
    // which the trader is told of; never sooner than the login spacing.
    Clock::time_point ScheduleReconnect(bool atOnce);
    Clock::time_point EarliestLogin() const;
    // Waits, when need be, until the server may see the next login of this
    // session, and notes it; false when the session is going away meanwhile,
    // or the connect is given up.
    bool AwaitLoginTurn(const std::string& server);
    // Waits the time out; false at once when the session goes away or the
    // connect is given up.
    bool PauseLogin(std::chrono::milliseconds time);
    // Tells the trader, once an outage, that the server is unavailable, and
    // stops polling until the session is back.
    void BeginOutage();
    std::string ProductVersion() const;
    void StartProbe(const ServerProbePtr& probe);
    struct ProbeSessions;
    static void RunProbe(ServerProbe& probe, const ProxySettings& proxy, const std::string& version,
                         const SessionTimings& timings, const std::shared_ptr<ProbeSessions>& sessions);
    void JoinProbeThreads(bool all);
    unsigned NextRandom();
    void AddMessage(const std::string& text);

    const SessionServices services_;
    const SessionOptions options_;
    CNetNotify* notify_ = nullptr;
    std::unique_ptr<CROrionLink> link_;
    std::unique_ptr<CPendingCommands> pending_;
    std::unique_ptr<JsonRequester> requester_;
    std::unique_ptr<UiExecutor> ownUi_;

    std::atomic<bool> forcedDrop_{false};
    // Where the session stands in an outage the trader is told of: told the
    // server is unavailable (Reported), back on a server whose first poll
    // answer is still to say whether it kept the session (BackOnServer), or
    // logging in again to the server that answered with a new session
    // (QuietRelogin, which tells nothing more). It belongs to the outage:
    // the first answer that names the session ends it, and so do switching
    // automatic reconnect (either way) and the log-out's reset.
    enum class Outage { None, Reported, BackOnServer, QuietRelogin };
    std::atomic<Outage> outage_{Outage::None};
    std::atomic<bool> tradingSystemDown_{false};
    std::atomic<bool> autoReconnect_{false};
    std::atomic<bool> reconnectWanted_{false};
    // No login since the session was made or reset (the log-out).
    std::atomic<bool> loggedOut_{true};
    std::atomic<std::uint64_t> resets_{0};  // Reset() calls so far
    // The next reconnect goes without a pause.
    std::atomic<bool> tryAtOnce_{false};
    std::atomic<bool> running_{true};
    std::atomic<std::uint64_t> dropsHeld_{0};
    // The last line the session wrote named a next try (a try that then
    // fails says the server is unavailable, so that no time past is shown).
    std::atomic<bool> nextTryShown_{false};
    AutoResetEvent workerEvent_;
    std::thread worker_;
    // The connection the logged-in session runs on; 0 when none.
    std::atomic<std::uint64_t> liveGeneration_{0};

    // Guarded by the session lock.
    int timeoutExtension_ = 0;
    Clock::time_point lastConnect_{};
    std::string errorText_;
    Clock::time_point lastLogin_{};                        // the last login command sent
    std::map<std::string, Clock::time_point> lastLogins_;  // the same, per server ("host:port")
    // The last login's session is up (not dropped yet), since when, and
    // whether the server has started serving it.
    bool sessionUp_ = false;
    Clock::time_point sessionStart_{};
    bool sessionAnswered_ = false;
    // The last login's session has not counted as served (see servedAfter).
    bool unserved_ = false;
    std::chrono::milliseconds reconnectPause_{0};  // 0: the next reconnect goes at once
    // The server the journal's return line of the outage under way names;
    // empty: none written yet (the next return writes one).
    std::string journalTold_;
    // Why the last login that reached a server did not log in.
    LoginFailure loginFailure_ = LoginFailure::None;
    std::vector<std::vector<std::string>> unreachable_;

    std::mutex randomMutex_;  // guards random_
    std::function<unsigned()> random_;

    // A connect given up (SetConnectCancelled), the probe set waited on and
    // the login's waits (its connect, hello, answer and pauses): what the
    // cancel reaches, on its own thread without waiting for the link.
    std::atomic<bool> connectCancelled_{false};
    std::mutex connectingMutex_;  // guards probing_
    ServerProbeSet* probing_ = nullptr;
    WaitCanceller connectWaits_;
    std::function<void()> beforeConnect_;
    class ConnectScope;

    std::mutex probesMutex_;  // guards probeThreads_
    struct ProbeThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<ProbeThread> probeThreads_;
    // The private sessions of the probes under way, shared with their
    // threads: the session's end gives up their waits.
    struct ProbeSessions {
        std::mutex mutex;  // guards ended, sessions
        bool ended = false;
        std::vector<CNetNova*> sessions;
    };
    std::shared_ptr<ProbeSessions> probeSessions_ = std::make_shared<ProbeSessions>();
};

}  // namespace kestra
