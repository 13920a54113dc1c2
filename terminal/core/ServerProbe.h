// Asking every candidate trading server at once whether it is there, how
// loaded it is and which other servers it knows, and ranking the answers.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/core/Events.h"
#include "terminal/core/NetProfile.h"

namespace kestra {

// What one probe learnt; final once `finished` is set.
struct ServerProbeResult {
    int responseTime = -1;  // ms from the connect to the hello answer; -1 none
    int load = -1;          // -1 when there was no answer
    bool available = false;
    std::string advertised;  // "address|group|reserve" entries joined by ','
    bool finished = false;
};

// The hello answer's probe lines: line 4 the load, line 5 the availability
// (empty or "1"), line 6 the advertised servers.
ServerProbeResult ParseProbeAnswer(std::string_view answer, int responseTime);

// One probe of one server, shared by its set and its thread.
class ServerProbe {
public:
    ServerProbe(std::string address, int group, int index, bool reserve, std::shared_ptr<ManualResetEvent> setEvent,
                std::shared_ptr<std::atomic<int>> pending);

    const std::string& Address() const { return address_; }
    int Group() const { return group_; }
    int Index() const { return index_; }
    bool IsReserve() const { return reserve_; }

    // The probe's thread: stores every result at once and tells the set. The
    // first usable (available, non-reserve) answer ends the set's wait.
    void Finish(ServerProbeResult result);
    // A consistent copy; `finished` false while the probe runs.
    ServerProbeResult Result() const;

private:
    const std::string address_;
    const int group_;
    const int index_;
    const bool reserve_;
    const std::shared_ptr<ManualResetEvent> setEvent_;
    const std::shared_ptr<std::atomic<int>> pending_;
    mutable std::mutex mutex_;  // guards result_
    ServerProbeResult result_;
};

using ServerProbePtr = std::shared_ptr<ServerProbe>;

// The ranking: available first, then non-reserve, then lower load.
bool ServerProbeLess(const ServerProbe& a, const ServerProbeResult& ra, const ServerProbe& b,
                     const ServerProbeResult& rb);

// One answered probe and its result as the ranking saw it.
struct ProbeCandidate {
    ServerProbePtr probe;
    ServerProbeResult result;
};

class ServerProbeSet {
public:
    // Starts a probe's work (a thread that ends with ServerProbe::Finish).
    using Starter = std::function<void(const ServerProbePtr&)>;
    // Pseudo-random start offsets.
    using Random = std::function<unsigned()>;

    ServerProbeSet(Starter starter, Random random);

    // Probes one group (group >= 0) or every group, starting at a random
    // group and a random address in each and wrapping. False when nothing started.
    bool ProbeServers(const std::vector<SServerGroup>& servers, int group);
    // Waits for the set's event up to the time; false when it did not come.
    // Once it came, sleeps `extra` while probes are still running.
    bool Wait(std::chrono::milliseconds wait, std::chrono::milliseconds extra);
    // Ends a wait under way, and every later one, at once with false (any thread).
    void Cancel();
    bool Cancelled() const { return cancelled_->load(); }

    const std::vector<ServerProbePtr>& Probes() const { return probes_; }
    // Every probe with a load of 0 or more now, ranked; equal ones in start order.
    std::vector<ProbeCandidate> Candidates() const;

private:
    bool ProbeGroup(const std::vector<SServerGroup>& servers, int group);

    Starter starter_;
    Random random_;
    std::vector<ServerProbePtr> probes_;
    std::shared_ptr<ManualResetEvent> event_ = std::make_shared<ManualResetEvent>();
    std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

// Adds each advertised entry ("address|group|reserve", further fields
// ignored) through the callable.
void ForEachAdvertisedServer(
    std::string_view text,
    const std::function<void(const std::string& address, const std::string& group, bool reserve)>& add);

}  // namespace kestra
