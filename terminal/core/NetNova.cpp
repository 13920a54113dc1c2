#include "terminal/core/NetNova.h"
#include "terminal/core/Log.h"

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

// The "DbSessionId" of the last successful login of the process.
std::string& ProcessDbSessionId()
{
    static std::string id;
    return id;
}

}  // namespace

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
    stopEvent_.Set();
    workerEvent_.Set();
    if (worker_.joinable()) worker_.join();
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

CPendingCommands::SendResult CNetNova::Send(const CommandPtr& command) { return pending_->Send(command); }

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
    return text.empty() ? W("Невозможно установить соединение с сервером.") : text;
}

OrionReqPtr CNetNova::Hello(std::chrono::milliseconds wait)
{
    auto command = std::make_shared<CNetCmd>(netcmd::kHello);
    command->AddArg("v");
    command->AddArg(ProductVersion());
    if (!pending_->SendAndWait(command, wait)) return nullptr;
    return command->GetAnswer();
}

int CNetNova::Login(std::string_view serverEntry)
{
    const SServerAddress address = ParseServerAddress(serverEntry);
    SetWebHost(address.host);
    liveGeneration_.store(0);
    pending_->FailThrough(link_->Disconnect());
    const auto fail = [this](int result) {
        // Also stops a connect attempt that outlived its wait.
        pending_->FailThrough(link_->Disconnect());
        active_.store(false);
        return result;
    };
    if (!link_->Connect(address.host, address.port, options_.timings.connect)) return fail(kLoginNoConnection);
    const std::uint64_t generation = link_->GetGeneration();

    const OrionReqPtr hello = Hello(options_.timings.hello);
    if (!hello) return fail(kLoginNoConnection);
    std::string challenge, protocol, revision;
    ReadAnswerLine(*hello, challenge);
    ReadAnswerLine(*hello, protocol);
    ReadAnswerLine(*hello, revision);
    if (AtoI(revision) < 1 || protocol != "X1") return fail(kLoginBadVersion);

    const std::string user = GetUserName();
    auto command = std::make_shared<CNetCmd>(netcmd::kLogin);
    int result = kLoginRefused;
    for (int retries = 0;;) {
        command->Reset();
        command->SetChallenge(challenge);
        command->AddArg(user);
        command->AddArg(GetPassword());
        command->AddArg(user + ":" + GetClientInstance());
        command->AddArg(GetDbSessionId());
        // The answer is awaited no longer than the bound: a server that
        // accepts the connection but never answers must not hang the caller.
        const bool completed = pending_->SendAndWait(command, options_.timings.answer);
        const OrionReqPtr answer = completed ? command->GetAnswer() : nullptr;
        if (!answer) return fail(kLoginNoConnection);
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
                if (stopEvent_.Wait(options_.timings.retryDelay))
                    return fail(kLoginNoConnection);  // the session is going away
                continue;
            }
            break;
        }
        if (first == "USERLIMIT") {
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
    // The connection's end from now on drops the session; one that ended
    // already fails the login.
    liveGeneration_.store(generation);
    if (!link_->IsConnected() || link_->GetGeneration() != generation) return fail(kLoginNoConnection);
    active_.store(true);
    if (services_.settings) services_.settings->SetRepoAccess(GetInfo().repoAccess);
    // Signed orders number on from the login's order number.
    if (services_.signing) services_.signing->orderNumber.SetFromText(GetParameter("OrderNum"));
    if (services_.store) services_.store->ResetRequestCounters();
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
    {
        std::lock_guard lock(sessionMutex_);
        if (forced) forcedDrop_.store(true);
        active_.store(false);
    }
    reconnectWanted_.store(true);
    workerEvent_.Set();
}

void CNetNova::DropChangedSession()
{
    Outage back = Outage::BackOnServer;
    outage_.compare_exchange_strong(back, Outage::QuietRelogin);
    DropSession(true);
}

void CNetNova::ConfirmSession()
{
    Outage back = Outage::BackOnServer;
    outage_.compare_exchange_strong(back, Outage::None);
}

void CNetNova::SetAutoReconnect(bool on)
{
    autoReconnect_.store(on);
    outage_.store(Outage::None);
    if (!on) SetReconnectTarget({});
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
            tradingSystemDown_.store(true);
            DropSession(false);
            // The connection itself is fine: only another group may help.
            active_.store(true);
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
    const bool quiet = outage_.exchange(Outage::Reported) == Outage::QuietRelogin;
    if (!quiet) AddMessage(W("Сервер недоступен."));
    if (services_.shell) services_.shell->ResetConnectionIndicator();
    if (services_.store) services_.store->SetPollingActive(false);

    bool groupChanged = false;
    if (ConnectServer(target.group, target.address, &groupChanged) != kLoginOk) return false;
    // Set before any poll goes out on the new connection; a switch of
    // automatic reconnect meanwhile has ended the outage already.
    Outage reported = Outage::Reported;
    outage_.compare_exchange_strong(reported, quiet ? Outage::None : Outage::BackOnServer);
    // The login failed every command of the old connection already; what
    // was sent on the new one since must keep its answer.
    const bool forced = forcedDrop_.exchange(false);
    if (services_.store) {
        if (groupChanged || forced)
            services_.store->RequestFullReset();
        else
            services_.store->SendSubscriptionList();
        services_.store->SetPollingActive(true);
        services_.store->WakeWorker();
    }
    if (quiet && GetCurrentServer() == before) return true;
    const std::string line = W("Соединение установлено с ") + GetCurrentServer();
    AddMessage(line);
    if (services_.commands.journal) services_.commands.journal->AddJournalRecord(kJournalMessageRecord, line);
    return true;
}

void CNetNova::WorkerThread()
{
    while (running_.load()) {
        const bool signalled = workerEvent_.Wait(options_.timings.keepAlivePeriod);
        if (!running_.load()) break;
        try {
            if (!signalled) {
                KeepAlive();
                continue;
            }
            const bool wanted = reconnectWanted_.exchange(false);
            if (!wanted || !autoReconnect_.load()) continue;
            if (!Reconnect()) {
                stopEvent_.Wait(options_.timings.reconnectRetry);
                reconnectWanted_.store(true);
                workerEvent_.Set();
            }
        } catch (...) {
            // The worker keeps the session alive whatever one round met.
            LogSwallowedException("session worker");
        }
    }
}

void CNetNova::Reset()
{
    SetAutoReconnect(false);
    liveGeneration_.store(0);
    link_->Disconnect();
    FailAllPending();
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
