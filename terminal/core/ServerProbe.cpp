/*
 * Runs a round of server probes and ranks what they report. ProbeServers creates the probes and
 * passes each to the starter; the work behind it ends in Finish, which stores the result, lowers a
 * shared count and may set a shared event. Wait blocks on that event, and Candidates then copies
 * and sorts the answers. The event and the count are held by shared pointers, so a probe still
 * running can report after its set is gone.
 */
#include "terminal/core/ServerProbe.h"

#include <algorithm>
#include <thread>

#include "terminal/core/StrUtils.h"

namespace kestra {

namespace {

// Splits at LF (a CR before it dropped), the last line possibly unterminated.
std::vector<std::string> AnswerLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        // A NUL ends a line too; the explicit length of 2 keeps it in the search set, where a
        // plain literal would stop before it.
        const std::size_t stop = text.find_first_of(std::string_view("\n\0", 2));
        std::string_view line = text.substr(0, stop);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (stop == std::string_view::npos) break;
        text.remove_prefix(stop + 1);
    }
    return lines;
}

}  // namespace

ServerProbeResult ParseProbeAnswer(std::string_view answer, int responseTime)
{
    const std::vector<std::string> lines = AnswerLines(answer);
    // Indexes count from 0, so line(3) is the fourth line. A line past the end reads as empty,
    // which means an answer of four lines or fewer counts as available.
    const auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    ServerProbeResult r;
    r.responseTime = responseTime;
    r.load = AtoI(line(3));
    r.available = line(4).empty() || line(4) == "1";
    r.advertised = line(5);
    r.finished = true;
    return r;
}

ServerProbe::ServerProbe(std::string address, int group, int index, bool reserve,
                         std::shared_ptr<ManualResetEvent> setEvent, std::shared_ptr<std::atomic<int>> pending)
    : address_(std::move(address)), group_(group), index_(index), reserve_(reserve), setEvent_(std::move(setEvent)),
      pending_(std::move(pending))
{
}

// Must run once per probe, because each call takes one off the shared count.
void ServerProbe::Finish(ServerProbeResult result)
{
    result.finished = true;
    if (result.responseTime < 0) result.load = -1;
    const bool usable = result.responseTime >= 0 && result.available && !reserve_;
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    // fetch_sub returns the old count: with two probes pending the first caller gets 1 and the
    // last 0, and that last one wakes the waiter even if no answer was usable. The result is
    // stored beforehand so that the woken thread can read it.
    const int left = pending_->fetch_sub(1) - 1;
    if (usable || left <= 0) setEvent_->Set();
}

ServerProbeResult ServerProbe::Result() const
{
    std::lock_guard lock(mutex_);
    return result_;
}

bool ServerProbeLess(const ServerProbe& a, const ServerProbeResult& ra, const ServerProbe& b,
                     const ServerProbeResult& rb)
{
    if (ra.available != rb.available) return ra.available;
    if (a.IsReserve() != b.IsReserve()) return !a.IsReserve();
    return ra.load < rb.load;
}

ServerProbeSet::ServerProbeSet(Starter starter, Random random)
    : starter_(std::move(starter)), random_(std::move(random))
{
}

bool ServerProbeSet::ProbeServers(const std::vector<SServerGroup>& servers, int group)
{
    probes_.clear();
    if (servers.empty()) return false;
    if (group >= 0) {
        if (static_cast<std::size_t>(group) >= servers.size()) return false;
        // The full count is set before any probe starts; otherwise a quick one could bring it to
        // zero and end the wait early.
        pending_->store(static_cast<int>(servers[static_cast<std::size_t>(group)].addresses.size()));
        return ProbeGroup(servers, group);
    }
    int total = 0;
    for (const SServerGroup& g : servers)
        total += static_cast<int>(g.addresses.size());
    pending_->store(total);
    if (total == 0) return false;
    const std::size_t count = servers.size();
    std::size_t g = (random_() % 32768u) % count;
    // Goes round once from the random start: with 3 groups and a start of 2 the order is 2, 0, 1.
    for (std::size_t i = 0; i < count; ++i) {
        ProbeGroup(servers, static_cast<int>(g));
        g = (g + 1) % count;
    }
    return !probes_.empty();
}

bool ServerProbeSet::ProbeGroup(const std::vector<SServerGroup>& servers, int group)
{
    const SServerGroup& g = servers[static_cast<std::size_t>(group)];
    const std::size_t count = g.addresses.size();
    if (count == 0) return false;
    std::size_t a = (random_() % 32768u) % count;
    for (std::size_t i = 0; i < count; ++i) {
        auto probe = std::make_shared<ServerProbe>(g.addresses[a], group, static_cast<int>(a),
                                                   g.reserve == kServerGroupReserve, event_, pending_);
        // Recorded before it is started, so a starter that finishes the probe on the spot still
        // finds it in the list.
        probes_.push_back(probe);
        starter_(probe);
        a = (a + 1) % count;
    }
    return true;
}

bool ServerProbeSet::Wait(std::chrono::milliseconds wait, std::chrono::milliseconds extra)
{
    if (!event_->Wait(wait) || Cancelled()) return false;
    // The first usable answer ends the wait above; the extra time lets slower servers join the
    // ranking and is skipped when none are pending.
    if (extra.count() > 0 && pending_->load() > 0) std::this_thread::sleep_for(extra);
    return !Cancelled();
}

void ServerProbeSet::Cancel()
{
    // The flag goes up before the event, so a waiter woken by it sees the cancellation.
    cancelled_->store(true);
    event_->Set();
}

std::vector<ProbeCandidate> ServerProbeSet::Candidates() const
{
    std::vector<ProbeCandidate> out;
    for (const ServerProbePtr& p : probes_) {
        // Sorting works on copies, as a probe finishing meanwhile would otherwise change the order
        // under the sort.
        ServerProbeResult r = p->Result();
        if (r.finished && r.load >= 0) out.push_back({p, std::move(r)});
    }
    std::stable_sort(out.begin(), out.end(), [](const ProbeCandidate& x, const ProbeCandidate& y) {
        return ServerProbeLess(*x.probe, x.result, *y.probe, y.result);
    });
    return out;
}

// Missing fields are empty and an entry without an address is dropped: "a|g|1,b" gives (a, g,
// true) and then (b, "", false).
void ForEachAdvertisedServer(
    std::string_view text,
    const std::function<void(const std::string& address, const std::string& group, bool reserve)>& add)
{
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view entry = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        std::string fields[3];
        for (std::string& field : fields) {
            const std::size_t bar = entry.find('|');
            field = entry.substr(0, bar);
            entry = bar == std::string_view::npos ? std::string_view() : entry.substr(bar + 1);
        }
        if (!fields[0].empty()) add(fields[0], fields[1], fields[2] == "1");
    }
}

}  // namespace kestra
