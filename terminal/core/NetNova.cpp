#include "terminal/core/NetNova.h"
#include "terminal/core/Log.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"

namespace kestra {

namespace {

// Reply handlers of a session without a UI context run on their waiting
// thread; one that throws leaves a log line, and the thread goes on.
class InlineUi final : public UiExecutor {
public:
    void Post(std::function<void()> work) override
    {
        try {
            work();
        } catch (...) {
            LogSwallowedException("JSON answer handler");
        }
    }
};

std::mutex& ProcessMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The local time of day of a moment, in whole seconds rounded up ("%H:%M:%S").
std::string TimeOfDayText(CNetNova::Clock::time_point at)
{
    using namespace std::chrono;
    const auto wall = system_clock::now() + duration_cast<system_clock::duration>(at - CNetNova::Clock::now());
    const std::time_t seconds = system_clock::to_time_t(ceil<std::chrono::seconds>(wall));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return FormatStr("%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// The "DbSessionId" of the last successful login of the process.
std::string& ProcessDbSessionId()
{
    static std::string id;
    return id;
}

}  // namespace

std::chrono::milliseconds NextReconnectPause(std::chrono::milliseconds previous, std::chrono::milliseconds first,
                                             std::chrono::milliseconds longest)
{
    if (previous.count() <= 0) return std::min(first, longest);
    return std::min(previous * 2, longest);
}

std::string SessionSettings::GetProductVersion() const { return ProgramVersion().ToString(); }

std::string ConfigSessionSettings::GetProductVersion() const { return config_.GetProductVersion(); }

int ConfigSessionSettings::GetRefreshTime() const { return config_.GetRefreshTime(); }

void ConfigSessionSettings::SetRepoAccess(bool on) { config_.SetRepoAccess(on); }

// ---- notify thread

void CNetNotify::OnReceived()
{
    if (CNetNova* session = session_.load()) session->pending_->Deliver(TakeFrames());
}

void CNetNotify::OnClosed(int, std::uint64_t generation)
{
    CNetNova* session = session_.load();
    if (!session) return;
    session->pending_->Deliver(TakeFrames());
    session->pending_->FailThrough(generation);
    session->OnConnectionClosed(generation);
}

// ---- life

CNetNova::CNetNova(SessionServices services, SessionOptions options)
    : services_(services), options_(std::move(options)), random_(options_.random)
{
    auto notify = std::make_unique<CNetNotify>();
    notify_ = notify.get();
    link_ = std::make_unique<CROrionLink>(std::move(notify));
    pending_ = std::make_unique<CPendingCommands>(*link_, services_.commands, services_.signing);
    UiExecutor* ui = services_.ui;
    if (!ui) {
        ownUi_ = std::make_unique<InlineUi>();
        ui = ownUi_.get();
    }
    requester_ = std::make_unique<JsonRequester>(*pending_, *ui);
    GetClientInstance();
    notify_->SetSession(this);
    if (options_.startWorker) worker_ = std::thread([this] { WorkerThread(); });
}

CNetNova::~CNetNova()
{
    running_.store(false);
    connectWaits_.Cancel();  // a login under way gives up its waits
    workerEvent_.Set();
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard lock(probeSessions_->mutex);
        probeSessions_->ended = true;
        for (CNetNova* probe : probeSessions_->sessions)
            probe->pending_->Close();
    }
    JoinProbeThreads(true);
    requester_.reset();
    pending_->FailAll();
    link_.reset();  // ends the notify thread, the last user of the pending list
    pending_.reset();
}

void CNetNova::ApplyNetProfile(const SNetProfile& profile)
{
    if (profile.timeout) SetBaseTimeout(*profile.timeout);
    ProxySettings proxy;
    proxy.type = static_cast<kestra::ProxyType>(static_cast<int>(profile.proxyType));
    proxy.host = profile.proxyHost;
    proxy.port = profile.proxyPort;
    if (profile.PassesCredentials()) {
        proxy.useAuthentication = true;
        proxy.user = profile.proxyUser;
        proxy.password = profile.proxyPassword;
    }
    GetProxyLayer().SetProxy(proxy.type == kestra::ProxyType::None ? nullptr : &proxy);
    SetServerList(profile.servers);
}

std::string CNetNova::ProductVersion() const
{
    return services_.settings ? services_.settings->GetProductVersion() : SessionSettings().GetProductVersion();
}

void CNetNova::AddMessage(const std::string& text)
{
    nextTryShown_.store(false);
    if (services_.commands.messages) services_.commands.messages->AddMessage(text);
}

unsigned CNetNova::NextRandom()
{
    std::lock_guard lock(randomMutex_);
    if (random_) return random_();
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<unsigned>(generator() % 32768u);
}

// ---- commands

CPendingCommands::SendResult CNetNova::Send(const CommandPtr& command, std::uint64_t connection)
{
    return pending_->Send(command, connection);
}

CPendingCommands::SendResult CNetNova::SendTogether(const std::vector<CommandPtr>& commands, std::uint64_t connection)
{
    return pending_->SendTogether(commands, connection);
}

std::uint64_t CNetNova::LiveConnection() const
{
    // The generation first: a state read after it that says connected is
    // that generation's, or a later one's, on which nothing named by the
    // earlier generation goes.
    const std::uint64_t generation = link_->GetGeneration();
    return link_->IsConnected() ? generation : 0;
}

bool CNetNova::SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait)
{
    return pending_->SendAndWait(command, wait);
}

void CNetNova::FailAllPending() { pending_->FailAll(); }

void CNetNova::FailStalePending()
{
    const std::uint64_t current = link_->GetGeneration();
    if (current > 0) pending_->FailThrough(current - 1);
}

std::size_t CNetNova::PendingCount() const { return pending_->Count(); }

// ---- login

std::string CNetNova::GetDbSessionId()
{
    std::lock_guard lock(ProcessMutex());
    return ProcessDbSessionId();
}

void CNetNova::SetDbSessionId(std::string id)
{
    std::lock_guard lock(ProcessMutex());
    ProcessDbSessionId() = std::move(id);
}

const std::string& CNetNova::GetClientInstance()
{
    static const std::string instance = std::to_string(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count()));
    return instance;
}

std::string CNetNova::GetErrorText() const
{
    std::lock_guard lock(sessionMutex_);
    return errorText_;
}

std::vector<std::vector<std::string>> CNetNova::GetUnreachableServers() const
{
    std::lock_guard lock(sessionMutex_);
    return unreachable_;
}

std::string CNetNova::GetLoginErrorText(int code) const
{
    switch (code) {
    case kLoginBadVersion: return W("Версия сервера не поддерживается.");
    case kLoginRefused: return W("Неверное имя пользователя или пароль.");
    case kLoginUserLimit: return W("Превышен лимит пользователей на сервере.");
    default: break;
    }
    std::string text = GetErrorText();
    if (!text.empty()) return text;
    LoginFailure why = LoginFailure::None;
    {
        std::lock_guard lock(sessionMutex_);
        why = loginFailure_;
    }
    // A server that answered and still gave no session: what it did.
    switch (why) {
    case LoginFailure::NoAnswer: return W("Сервер не ответил на запрос входа.");
    case LoginFailure::Closed: return W("Сервер закрыл соединение во время входа.");
    case LoginFailure::BadVersion: return GetLoginErrorText(kLoginBadVersion);
    case LoginFailure::UserLimit: return GetLoginErrorText(kLoginUserLimit);
    case LoginFailure::None: break;
    }
    return W("Невозможно установить соединение с сервером.");
}

OrionReqPtr CNetNova::Hello(std::chrono::milliseconds wait)
{
    auto command = std::make_shared<CNetCmd>(netcmd::kHello);
    command->AddArg("v");
    command->AddArg(ProductVersion());
    if (!pending_->SendAndWait(command, wait, &connectWaits_)) return nullptr;
    return command->GetAnswer();
}

int CNetNova::Login(std::string_view serverEntry)
{
    const SServerAddress address = ParseServerAddress(serverEntry);
    SetWebHost(address.host);
    const std::uint64_t resets = resets_.load();
    // Whatever connection was up ends here (a reconnect, another server of
    // the group or another group), and the new one carries an order as soon
    // as it connects: until the store learns which session the server
    // serves, no reference row counts.
    if (services_.store) services_.store->ConnectionLost();
    liveGeneration_.store(0);
    pending_->FailThrough(link_->Disconnect());
    const auto fail = [this](int result) {
        // Also stops a connect attempt that outlived its wait.
        pending_->FailThrough(link_->Disconnect());
        active_.store(false);
        return result;
    };
    // The server answered the connect: what it did next is noted for the trader.
    const auto refused = [&](LoginFailure why, int result) {
        {
            std::lock_guard lock(sessionMutex_);
            loginFailure_ = why;
        }
        return fail(result);
    };
    // An answer that did not come: the connection ended, or the wait did.
    const auto unanswered = [&] {
        return refused(link_->IsConnected() ? LoginFailure::NoAnswer : LoginFailure::Closed, kLoginNoConnection);
    };
    // A close of the program may land here, or anywhere in the waits below:
    // each of them ends at once when it does.
    if (beforeConnect_) beforeConnect_();
    if (!link_->Connect(address.host, address.port, options_.timings.connect, &connectWaits_))
        return fail(kLoginNoConnection);
    const std::uint64_t generation = link_->GetGeneration();

    const OrionReqPtr hello = Hello(options_.timings.hello);
    if (!hello) return unanswered();
    std::string challenge, protocol, revision;
    ReadAnswerLine(*hello, challenge);
    ReadAnswerLine(*hello, protocol);
    ReadAnswerLine(*hello, revision);
    if (AtoI(revision) < 1 || protocol != "X1") return refused(LoginFailure::BadVersion, kLoginBadVersion);

    const std::string user = GetUserName();
    const std::string server = address.host + ':' + std::to_string(address.port);
    auto command = std::make_shared<CNetCmd>(netcmd::kLogin);
    int result = kLoginRefused;
    for (int retries = 0;;) {
        command->Reset();
        command->SetChallenge(challenge);
        command->AddArg(user);
        command->AddArg(GetPassword());
        command->AddArg(user + ":" + GetClientInstance());
        command->AddArg(GetDbSessionId());
        if (!AwaitLoginTurn(server)) return fail(kLoginNoConnection);  // the session is going away
        // The answer is awaited no longer than the bound: a server that
        // accepts the connection but never answers must not hang the caller.
        const bool completed = pending_->SendAndWait(command, options_.timings.answer, &connectWaits_);
        const OrionReqPtr answer = completed ? command->GetAnswer() : nullptr;
        if (!answer) return unanswered();
        std::string first;
        ReadAnswerLine(*answer, first);
        if (first == "LOGIN OK") {
            std::string serverType;
            ReadAnswerLine(*answer, serverType);
            CAutoBuffer rest;
            rest.Append(answer->View());
            CVarStorage parameters;
            parameters.LoadLines(rest);
            SetDbSessionId(parameters.GetString("DbSessionId"));
            ApplyLoginAnswer(std::move(serverType), std::move(parameters));
            result = kLoginOk;
            break;
        }
        if (first == "RETRY") {
            if (++retries < options_.timings.maxRetries) {
                if (!PauseLogin(options_.timings.retryDelay))
                    return fail(kLoginNoConnection);  // the session is going away, or the connect
                continue;
            }
            break;
        }
        if (first == "USERLIMIT") {
            std::lock_guard lock(sessionMutex_);
            loginFailure_ = LoginFailure::UserLimit;
            result = kLoginUserLimit;
        } else if (first == "CUSTOMERROR") {
            std::string text, line;
            for (bool firstLine = true; ReadAnswerLine(*answer, line); firstLine = false) {
                if (!firstLine) text += '\n';
                text += line;
            }
            std::lock_guard lock(sessionMutex_);
            errorText_ = std::move(text);
            result = kLoginCustomError;
        }
        break;
    }
    if (result != kLoginOk) {
        active_.store(false);
        return result;
    }
    {
        // Until the server serves this session, its drop counts against the server.
        std::lock_guard lock(sessionMutex_);
        sessionUp_ = true;
        sessionStart_ = Clock::now();
        sessionAnswered_ = false;
        unserved_ = true;
    }
    // A log-out while this login ran leaves no session to keep.
    if (resets_.load() == resets) loggedOut_.store(false);
    active_.store(true);
    if (services_.settings) services_.settings->SetRepoAccess(GetInfo().repoAccess);
    // Signed orders number on from the login's order number.
    if (services_.signing) services_.signing->orderNumber.SetFromText(GetParameter("OrderNum"));
    if (services_.store) services_.store->ResetRequestCounters();
    // The connection's end drops the session from now on. A server that
    // closes right after its login answer may have closed it already: then
    // it is dropped here, the same way, whichever came first.
    liveGeneration_.store(generation);
    if (!link_->IsConnected() || link_->GetGeneration() != generation) {
        std::uint64_t live = generation;
        if (liveGeneration_.compare_exchange_strong(live, 0)) DropSession(false);
    }
    return kLoginOk;
}

// ---- keep-alive and reconnect

void CNetNova::OnConnectionClosed(std::uint64_t generation)
{
    std::uint64_t live = generation;
    if (generation != 0 && liveGeneration_.compare_exchange_strong(live, 0)) DropSession(false);
}

void CNetNova::DropSession(bool forced)
{
    // From the moment the loss is seen, before the worker can reconnect: the
    // server may begin its session afresh while the connection is down.
    if (services_.store) services_.store->ConnectionLost();
    // After a log-out no session is left to drop (a poll answer still on its
    // way may report one): the next login starts without a reconnect waiting.
    const bool session = !loggedOut_.load();
    {
        std::lock_guard lock(sessionMutex_);
        if (forced && session) forcedDrop_.store(true);
        active_.store(false);
        // A session that the server served and that stayed up: its drop
        // begins a new outage, and the next try goes without a pause.
        if (std::exchange(sessionUp_, false) && sessionAnswered_ &&
            Clock::now() - sessionStart_ >= options_.timings.servedAfter) {
            unserved_ = false;
            reconnectPause_ = std::chrono::milliseconds(0);
            journalTold_.clear();
        }
    }
    if (session) reconnectWanted_.store(true);
    workerEvent_.Set();
}

void CNetNova::DropChangedSession()
{
    // The server answered the poll: it works, only the session is new. The
    // new one is logged in to at once, whatever pause earlier drops made.
    MarkSessionServed();
    Outage back = Outage::BackOnServer;
    const bool quiet = outage_.compare_exchange_strong(back, Outage::QuietRelogin);
    if (!loggedOut_.load()) {
        tryAtOnce_.store(true);
        // Any change of session but the one a return meets is an outage of its own.
        if (!quiet) {
            std::lock_guard lock(sessionMutex_);
            journalTold_.clear();
        }
    }
    DropSession(true);
}

void CNetNova::ConfirmSession()
{
    MarkSessionServed();
    Outage back = Outage::BackOnServer;
    outage_.compare_exchange_strong(back, Outage::None);
}

void CNetNova::MarkSessionServed()
{
    std::lock_guard lock(sessionMutex_);
    sessionAnswered_ = true;
}

void CNetNova::SetAutoReconnect(bool on)
{
    autoReconnect_.store(on);
    outage_.store(Outage::None);
    {
        std::lock_guard lock(sessionMutex_);
        journalTold_.clear();
    }
    if (on)
        tryAtOnce_.store(true);
    else
        SetReconnectTarget({});
    // A drop met while it was off is handled now; a pause ends.
    workerEvent_.Set();
}

void CNetNova::ExtendTimeout(int seconds)
{
    std::lock_guard lock(sessionMutex_);
    timeoutExtension_ += seconds;
}

int CNetNova::GetTimeout() const
{
    const int refresh = services_.settings ? services_.settings->GetRefreshTime() : 0;
    if (refresh == 0) return 0;
    const int base = GetBaseTimeout();
    std::lock_guard lock(sessionMutex_);
    return refresh * 2 / 1000 + timeoutExtension_ + base;
}

bool CNetNova::KeepAlive(Clock::time_point now)
{
    if (!active_.load()) return false;
    const CROrionLinkContext& context = link_->GetContext();
    if (const auto received = context.GetLastReceiveTime()) {
        const int timeout = GetTimeout();
        const std::chrono::seconds limit(timeout);
        if (timeout > 0 && now - *received > limit) {
            const auto sent = context.GetLastSendTime();
            if (sent && now - *sent > limit) {
                DropSession(false);
                return true;
            }
        }
    }
    Clock::time_point lastConnect;
    {
        std::lock_guard lock(sessionMutex_);
        lastConnect = lastConnect_;
    }
    if (now - lastConnect > options_.timings.tradingSystemGrace && services_.store) {
        const auto status = services_.store->ReadColumn("TSSTATUS", "STATUS");
        if (status &&
            std::any_of(status->begin(), status->end(), [](const std::string& v) { return !v.empty() && v != "1"; })) {
            // The connection itself is fine, and the session stays as it
            // is: only another group may help.
            tradingSystemDown_.store(true);
            if (!loggedOut_.load()) reconnectWanted_.store(true);
            workerEvent_.Set();
            return true;
        }
    }
    return false;
}

bool CNetNova::Reconnect()
{
    const std::string before = GetCurrentServer();
    SServerPosition target = TakeReconnectTarget();
    if (tradingSystemDown_.exchange(false)) {
        if (GetServerGroupCount() > 1) target = {FindAvailableServer(), -1};
        if (target.group < 0) {
            std::lock_guard lock(sessionMutex_);
            lastConnect_ = Clock::now();
            return true;
        }
        active_.store(false);
    }
    // The server that has just answered with a new session of its own, right
    // after the trader was told of its drop and its return, is not
    // unavailable; a failed attempt makes the next ones report as usual.
    const bool quiet = outage_.load() == Outage::QuietRelogin;
    BeginOutage();

    bool groupChanged = false;
    if (ConnectServer(target.group, target.address, &groupChanged) != kLoginOk) {
        Outage relogin = Outage::QuietRelogin;
        outage_.compare_exchange_strong(relogin, Outage::Reported);
        return false;
    }
    if (!autoReconnect_.load()) {
        // Switched off while the attempt ran (a log-out, the window closing,
        // the trader's disconnect): no session is wanted any more.
        liveGeneration_.store(0);
        pending_->FailThrough(link_->Disconnect());
        active_.store(false);
        return true;
    }
    // Set before any poll goes out on the new connection; a switch of
    // automatic reconnect meanwhile has ended the outage already.
    Outage reported = outage_.load();
    if (reported != Outage::None)
        outage_.compare_exchange_strong(reported, quiet ? Outage::None : Outage::BackOnServer);
    // The login failed every command of the old connection already; what
    // was sent on the new one since must keep its answer.
    const bool forced = forcedDrop_.exchange(false);
    if (services_.store) {
        // Either way the server's session is unknown until it answers: a
        // new one is read afresh, and one it may have kept counts again
        // only once the first poll answer names it.
        if (groupChanged || forced)
            services_.store->RequestFullReset();
        else
            services_.store->SendSubscriptionList();
        services_.store->SetPollingActive(true);
        services_.store->WakeWorker();
    }
    if (quiet && GetCurrentServer() == before) return true;
    const std::string server = GetCurrentServer();
    const std::string line = W("Соединение установлено с ") + server;
    AddMessage(line);
    // The journal keeps one return per outage: the tries of an outage whose
    // sessions the server drops before serving them add none.
    bool told = false;
    {
        std::lock_guard lock(sessionMutex_);
        told = journalTold_ == server;
        journalTold_ = server;
    }
    if (!told && services_.commands.journal) services_.commands.journal->AddJournalRecord(kJournalMessageRecord, line);
    return true;
}

void CNetNova::BeginOutage()
{
    // A drop after the return was told is told again; the further tries of
    // one outage, and the quiet re-login, tell nothing.
    Outage state = outage_.load();
    while ((state == Outage::None || state == Outage::BackOnServer) &&
           !outage_.compare_exchange_weak(state, Outage::Reported)) {}
    if (state == Outage::None || state == Outage::BackOnServer) AddMessage(W("Сервер недоступен."));
    if (services_.shell) services_.shell->ResetConnectionIndicator();
    if (services_.store) services_.store->SetPollingActive(false);
}

bool CNetNova::PauseLogin(std::chrono::milliseconds time)
{
    ManualResetEvent none;
    connectWaits_.Wait(none, time);
    return running_.load() && !connectWaits_.Cancelled();
}

bool CNetNova::AwaitLoginTurn(const std::string& server)
{
    Clock::time_point turn{};
    {
        std::lock_guard lock(sessionMutex_);
        if (const auto it = lastLogins_.find(server); it != lastLogins_.end())
            turn = it->second + options_.timings.loginSpacing;
    }
    const Clock::time_point now = Clock::now();
    if (turn > now && !PauseLogin(std::chrono::ceil<std::chrono::milliseconds>(turn - now))) return false;
    std::lock_guard lock(sessionMutex_);
    lastLogin_ = lastLogins_[server] = Clock::now();
    return true;
}

CNetNova::Clock::time_point CNetNova::EarliestLogin() const
{
    std::lock_guard lock(sessionMutex_);
    return lastLogin_ + options_.timings.loginSpacing;
}

CNetNova::Clock::time_point CNetNova::ScheduleReconnect(bool atOnce)
{
    std::chrono::milliseconds pause{0};
    {
        // A server that takes the login and drops the session before serving
        // it would drop the next one too: it is tried less and less often.
        // A try the trader asked for goes at once and leaves the pause as it is.
        std::lock_guard lock(sessionMutex_);
        if (std::exchange(unserved_, false) && !atOnce)
            reconnectPause_ = NextReconnectPause(reconnectPause_, options_.timings.reconnectPause,
                                                 options_.timings.reconnectPauseMax);
        pause = reconnectPause_;
    }
    const Clock::time_point earliest = EarliestLogin();
    if (atOnce || pause.count() == 0) return earliest;
    BeginOutage();
    const Clock::time_point due = std::max(Clock::now() + pause, earliest);
    AddMessage(W("Следующая попытка подключения в ") + TimeOfDayText(due));
    nextTryShown_.store(true);
    return due;
}

void CNetNova::WorkerThread()
{
    // When the reconnect after the drop being handled may start (scheduled
    // while a drop waits for one).
    bool scheduled = false;
    Clock::time_point due{};
    while (running_.load()) {
        std::chrono::milliseconds wait = options_.timings.keepAlivePeriod;
        if (scheduled)
            wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()),
                              std::chrono::milliseconds(0), wait);
        const bool signalled = workerEvent_.Wait(wait);
        if (!running_.load()) break;
        bool attempting = false;
        try {
            // A drop met while automatic reconnect is off waits until it is on.
            if (!reconnectWanted_.load() || !autoReconnect_.load()) {
                if (reconnectWanted_.load()) dropsHeld_.fetch_add(1);
                scheduled = false;
                if (!signalled) KeepAlive();
                continue;
            }
            if (!scheduled && tradingSystemDown_.load()) {
                // Not a drop: the session looks for another group at once.
                due = Clock::now();
            } else {
                const bool atOnce = tryAtOnce_.exchange(false);
                if (!scheduled)
                    due = ScheduleReconnect(atOnce);
                else if (atOnce)
                    due = EarliestLogin();
            }
            scheduled = true;
            if (Clock::now() < due) continue;
            scheduled = false;
            reconnectWanted_.store(false);
            attempting = true;
            if (!Reconnect()) {
                reconnectWanted_.store(true);
                // The try named has come and gone without a session: the
                // status bar shows no time past.
                if (nextTryShown_.load()) AddMessage(W("Сервер недоступен."));
                due = std::max(Clock::now() + options_.timings.reconnectRetry, EarliestLogin());
                scheduled = true;
            }
        } catch (...) {
            // The worker keeps the session alive whatever one round met.
            LogSwallowedException("session worker");
            if (attempting) {
                reconnectWanted_.store(true);
                due = Clock::now() + options_.timings.reconnectRetry;
                scheduled = true;
            }
        }
    }
}

void CNetNova::Reset()
{
    resets_.fetch_add(1);
    loggedOut_.store(true);
    SetAutoReconnect(false);
    liveGeneration_.store(0);
    link_->Disconnect();
    FailAllPending();
    // The next login starts afresh: no drop, no pause of this one's outage.
    reconnectWanted_.store(false);
    tryAtOnce_.store(false);
    {
        std::lock_guard lock(sessionMutex_);
        sessionUp_ = false;
        sessionAnswered_ = false;
        unserved_ = false;
        reconnectPause_ = std::chrono::milliseconds(0);
        journalTold_.clear();
    }
    CNet::Reset();
}

// ---- JSON requests

JsonAnswer CNetNova::RequestJson(const Json::Value& document, std::chrono::milliseconds wait)
{
    return ::kestra::RequestJson(*pending_, document, wait);
}

std::shared_ptr<JsonTask> CNetNova::RequestJsonAsync(const Json::Value& document, JsonReplyHandler handler,
                                                     std::chrono::milliseconds wait)
{
    return requester_->RequestJsonAsync(document, std::move(handler), wait);
}

std::optional<std::shared_ptr<JsonTask>> CNetNova::ParseJson(std::string_view text, JsonReplyHandler handler,
                                                             std::chrono::milliseconds wait)
{
    const std::optional<Json::Value> document = ParseJsonText(text);
    if (!document) return std::nullopt;
    return RequestJsonAsync(*document, std::move(handler), wait);
}

bool CNetNova::SendSystemInfo(const ScreenInfoSource* screens)
{
    return RequestJson(BuildSystemInfoJson(CollectSystemInfo(screens)), options_.timings.answer) != nullptr;
}

bool CNetNova::SendCrashReport(const std::filesystem::path& dumpFile, bool deleteAfter)
{
    return ::kestra::SendCrashReport(*this, dumpFile, deleteAfter);
}

bool CNetNova::SendJsonCommand(const Json::Value& document, std::shared_ptr<JsonReplySlot> slot)
{
    return pending_->SendJsonCommand(document, std::move(slot));
}

std::optional<std::string> CNetNova::RequestStoredSettings(const std::string& name)
{
    auto command = std::make_shared<CNetCmd>(netcmd::kStoredSettings);
    command->AddArg(name);
    if (!SendAndWait(command, options_.timings.answer)) return std::nullopt;
    const OrionReqPtr answer = command->GetAnswer();
    if (!answer) return std::nullopt;
    return std::string(answer->View());
}

}  // namespace kestra
