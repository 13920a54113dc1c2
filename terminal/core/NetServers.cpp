// The session's choice of a trading server: probing every candidate with a
// private session each, ranking the answers and logging in.
#include <algorithm>
#include <optional>
#include <utility>

#include "terminal/core/Log.h"
#include "terminal/core/NetNova.h"

namespace kestra {

namespace {

// A probe's private session announces the main session's version.
class FixedVersionSettings final : public SessionSettings {
public:
    explicit FixedVersionSettings(std::string version) : version_(std::move(version)) {}
    std::string GetProductVersion() const override { return version_; }

private:
    std::string version_;
};

}  // namespace

// One probe on its own thread: connect, hello, and the results all at once.
// Its session is known to the main one while it lives, which gives up its
// waits when it ends.
void CNetNova::RunProbe(ServerProbe& probe, const ProxySettings& proxy, const std::string& version,
                        const SessionTimings& timings, const std::shared_ptr<ProbeSessions>& sessions)
{
    const SServerAddress address = ParseServerAddress(probe.Address());
    FixedVersionSettings settings(version);
    SessionServices services;
    // The session gets a pointer to settings, so settings is declared before it and is destroyed
    // after it.
    services.settings = &settings;
    SessionOptions options;
    options.timings = timings;
    options.startWorker = false;
    CNetNova session(services, options);
    {
        // The test for the end and the registration share one lock. Otherwise the main session
        // could end between the two and never reach this session to stop its waits.
        std::lock_guard lock(sessions->mutex);
        if (sessions->ended) {
            // Even a probe that never connects reports an empty result, so that its set does not
            // go on waiting for it.
            probe.Finish({});
            return;
        }
        sessions->sessions.push_back(&session);
    }
    // Takes the session off the shared list on every way out, exceptions included. Being declared
    // after session, it is destroyed first, so the list never holds a pointer to a dead session.
    struct Leave {
        ProbeSessions& sessions;
        CNetNova* session;
        ~Leave()
        {
            std::lock_guard lock(sessions.mutex);
            std::erase(sessions.sessions, session);
        }
    } leave{*sessions, &session};
    session.GetProxyLayer().SetProxy(proxy.type == ProxyType::None ? nullptr : &proxy);
    // The clock starts before the connect, so the response time covers both steps: 40 ms to
    // connect and 25 ms for the hello count as 65. A failed connect or an empty answer leaves the
    // result at its defaults.
    const auto start = CNetNova::Clock::now();
    ServerProbeResult result;
    if (session.GetLink().Connect(address.host, address.port, timings.probeConnect)) {
        const OrionReqPtr answer = session.Hello(timings.probeHello);
        if (answer && answer->GetCount() > 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(CNetNova::Clock::now() - start);
            result = ParseProbeAnswer(answer->View(), static_cast<int>(elapsed.count()));
        }
    }
    probe.Finish(std::move(result));
    // The private session and its connection end here, after the set heard.
}

void CNetNova::StartProbe(const ServerProbePtr& probe)
{
    // What the thread needs is copied or shared here, on the caller's side. The lambda does not
    // capture this, so a running probe does not reach into the main session's members.
    ProxySettings proxy = GetProxyLayer().GetProxySettings();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(
        [probe, proxy, version = ProductVersion(), timings = options_.timings, done, sessions = probeSessions_] {
            // An exception that left the thread's function would terminate the program, so it is
            // logged and the probe finished empty, unless it had already reported before the
            // throw.
            try {
                RunProbe(*probe, proxy, version, timings, sessions);
            } catch (...) {
                LogSwallowedException("server probe " + probe->Address());
                if (!probe->Result().finished) probe->Finish({});
            }
            // Set as the last step, so that JoinProbeThreads(false) can join this thread with next
            // to no wait.
            done->store(true);
        });
    std::lock_guard lock(probesMutex_);
    probeThreads_.push_back({std::move(thread), std::move(done)});
}

void CNetNova::JoinProbeThreads(bool all)
{
    std::vector<ProbeThread> ended;
    {
        std::lock_guard lock(probesMutex_);
        // Threads to keep move to the front and keep points at the first one to join: of three
        // probes with the first and last done, one stays and two are taken. With all set, running
        // threads are taken too and the joins last until they end.
        const auto keep = std::partition(probeThreads_.begin(), probeThreads_.end(),
                                         [all](const ProbeThread& p) { return !all && !p.done->load(); });
        std::move(keep, probeThreads_.end(), std::back_inserter(ended));
        probeThreads_.erase(keep, probeThreads_.end());
    }
    // Joined outside the lock, so that a long join does not block StartProbe from adding a thread.
    for (ProbeThread& p : ended)
        p.thread.join();
}

// A wait on a probe set under way: a cancel of the connect reaches it while
// it lasts.
class CNetNova::ConnectScope {
public:
    ConnectScope(CNetNova& session, ServerProbeSet& set) : session_(session), set_(set)
    {
        std::lock_guard lock(session_.connectingMutex_);
        // The set is published before the flag is read, while SetConnectCancelled stores the flag
        // before it takes this mutex. Whichever comes first, a cancel either finds the set here or
        // is seen by the test below, so none is lost.
        previous_ = std::exchange(session_.probing_, &set_);
        if (session_.IsConnectCancelled()) set_.Cancel();
    }
    ~ConnectScope()
    {
        std::lock_guard lock(session_.connectingMutex_);
        // Puts back the set that was registered before, which keeps nested scopes correct.
        session_.probing_ = previous_;
    }
    ConnectScope(const ConnectScope&) = delete;
    ConnectScope& operator=(const ConnectScope&) = delete;

private:
    CNetNova& session_;
    ServerProbeSet& set_;
    ServerProbeSet* previous_ = nullptr;
};

void CNetNova::SetConnectCancelled(bool cancelled)
{
    connectCancelled_.store(cancelled);
    // Lifting a cancel resets the waits and leaves probing_ alone.
    if (!cancelled) {
        connectWaits_.Clear();
        return;
    }
    // A connect, a hello or a login answer waited on ends now, and one about
    // to start does not; the login's own thread then drops the connection,
    // so the caller (the program's close) never waits for the link.
    connectWaits_.Cancel();
    std::lock_guard lock(connectingMutex_);
    if (probing_) probing_->Cancel();
}

// Probes the servers, waits for answers and logs in to the candidates in turn until one accepts or
// refuses the credentials. Callers pass -1 for both numbers to search without a preferred server.
// The result is kLoginOk, kLoginRefused or kLoginNoConnection.
int CNetNova::ChooseServer(int group, int address)
{
    // Collects the threads of earlier searches that have ended, so they do not pile up; those
    // still running are left for a later call.
    JoinProbeThreads(false);
    ServerProbeSet set([this](const ServerProbePtr& p) { StartProbe(p); }, [this] { return NextRandom(); });
    // Declared after set, so it is unregistered before the set is destroyed and a late cancel
    // cannot reach a dead set.
    ConnectScope connecting(*this, set);
    if (IsConnectCancelled() || !set.ProbeServers(GetServerList(), group)) return kLoginNoConnection;
    set.Wait(options_.timings.probeWait, options_.timings.probeExtra);
    if (IsConnectCancelled()) return kLoginNoConnection;
    const std::vector<ProbeCandidate> candidates = set.Candidates();
    {
        const std::vector<SServerGroup> servers = GetServerList();
        // Has one row per server group, holding the addresses that were probed but gave no
        // candidate. If a and b of group 0 were probed and only b answered, row 0 is {a}. Servers
        // that were not probed are not listed, as nothing is known of them.
        std::vector<std::vector<std::string>> unreachable(servers.size());
        for (std::size_t g = 0; g < servers.size(); ++g)
            for (std::size_t i = 0; i < servers[g].addresses.size(); ++i) {
                const bool answered = std::any_of(candidates.begin(), candidates.end(), [&](const ProbeCandidate& c) {
                    return c.probe->Group() == static_cast<int>(g) && c.probe->Index() == static_cast<int>(i);
                });
                const bool probed = std::any_of(set.Probes().begin(), set.Probes().end(), [&](const ServerProbePtr& p) {
                    return p->Group() == static_cast<int>(g) && p->Index() == static_cast<int>(i);
                });
                if (probed && !answered) unreachable[g].push_back(servers[g].addresses[i]);
            }
        std::lock_guard lock(sessionMutex_);
        unreachable_ = std::move(unreachable);
    }

    // Refused credentials end the search: every server would refuse them.
    const auto attempt = [this](const ProbeCandidate& c) -> std::optional<int> {
        if (IsConnectCancelled()) return kLoginNoConnection;
        const int result = Login(c.probe->Address());
        // A cancel during the login turns any failure, a refusal too, into no connection. A login
        // that succeeded all the same is kept.
        if (IsConnectCancelled() && result != kLoginOk) return kLoginNoConnection;
        // An empty optional tells the loops below to go on with the next candidate; a value ends
        // the search.
        if (result != kLoginOk && result != kLoginRefused) return std::nullopt;
        // The position is stored for a refusal as well as for a success, since both end the search
        // at this server.
        SetCurrentPosition({c.probe->Group(), c.probe->Index()});
        return result;
    };
    // The address asked for is tried first, whatever its place among the candidates. If it did not
    // answer or its login fails without a refusal, the loop below takes the candidates in order.
    if (group >= 0 && address >= 0) {
        for (const ProbeCandidate& c : candidates) {
            if (c.probe->Index() != address) continue;
            if (const auto result = attempt(c)) return *result;
            break;
        }
    }
    for (const ProbeCandidate& c : candidates)
        if (const auto result = attempt(c)) return *result;
    return kLoginNoConnection;
}

int CNetNova::ConnectServer(int group, int address, bool* groupChanged)
{
    if (IsConnectCancelled()) return kLoginNoConnection;
    // A refusal from an earlier attempt must not explain this one.
    {
        std::lock_guard lock(sessionMutex_);
        errorText_.clear();
        loginFailure_ = LoginFailure::None;
    }
    // Taken before any search, because ChooseServer moves the current position. The comparison for
    // groupChanged needs the old one.
    const SServerPosition entry = GetCurrentPosition();
    int result = kLoginNoConnection;
    if (group < 0 && entry.group < 0) {
        result = ChooseServer(-1, -1);
    } else {
        // Without a group from the caller, the current position supplies both numbers and the
        // caller's address is dropped. The group is not negative after this, so the cast below is
        // sound.
        if (group < 0) {
            group = entry.group;
            address = entry.address;
        }
        if (static_cast<std::size_t>(group) < GetServerGroupCount()) {
            result = ChooseServer(group, address);
            // A refusal is final, while any other failure widens the search to all groups. After a
            // cancel that second search returns at its first check.
            if (result == kLoginRefused) return result;
            if (result != kLoginOk) result = ChooseServer(-1, -1);
        } else {
            result = ChooseServer(-1, -1);
        }
    }
    if (result != kLoginOk) return result;
    // Written on success alone, so after a failure the caller's variable keeps its value. Going
    // from no position (-1) to a group counts as a change.
    if (groupChanged) *groupChanged = entry.group != GetCurrentPosition().group;
    std::lock_guard lock(sessionMutex_);
    lastConnect_ = Clock::now();
    return kLoginOk;
}

void CNetNova::LoadServerList()
{
    JoinProbeThreads(false);
    ServerProbeSet set([this](const ServerProbePtr& p) { StartProbe(p); }, [this] { return NextRandom(); });
    ConnectScope connecting(*this, set);
    if (IsConnectCancelled() || !set.ProbeServers(GetServerList(), -1)) return;
    // Wait returning false is not enough to give up: unless the set was cancelled, the probes that
    // did answer in time are still used.
    if (!set.Wait(options_.timings.probeWait, std::chrono::milliseconds(0)) && set.Cancelled()) return;
    for (const ServerProbePtr& p : set.Probes()) {
        const ServerProbeResult r = p->Result();
        // Passes over probes that are still running, that failed or that advertised no servers.
        // The result is a copy, so a probe finishing meanwhile does not alter it.
        if (!r.finished || r.responseTime < 0 || r.advertised.empty()) continue;
        ForEachAdvertisedServer(r.advertised, [this](const std::string& addr, const std::string& name, bool reserve) {
            AddServer(name, addr, reserve);
        });
    }
}

int CNetNova::FindAvailableServer()
{
    JoinProbeThreads(false);
    ServerProbeSet set([this](const ServerProbePtr& p) { StartProbe(p); }, [this] { return NextRandom(); });
    ConnectScope connecting(*this, set);
    if (IsConnectCancelled() || !set.ProbeServers(GetServerList(), -1)) return -1;
    if (!set.Wait(options_.timings.probeWait, std::chrono::milliseconds(0)) && set.Cancelled()) return -1;
    for (const ServerProbePtr& p : set.Probes()) {
        const ServerProbeResult r = p->Result();
        // Takes the first available server in the order of the probes, not the fastest, and
        // returns its group and not its address. If none is available, the result is -1.
        if (r.finished && r.responseTime >= 0 && r.available) return p->Group();
    }
    return -1;
}

}  // namespace kestra
