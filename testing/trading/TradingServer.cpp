/*
 * Answers framed commands on a socket the way a scripted trading server would, one connection per
 * Serve call. Each payload is logged, then checked against the silence and cut settings, then
 * against the scripts, and only then answered with the hello or by the shared group. Tests steer
 * this from other threads through setters that change state under mutex_; a rule applies from the
 * next command that looks at it. Holds are numbered tickets: a connection waits until releases_
 * reaches its ticket or cuts_ moves on from the value it noted.
 */
#include "testing/trading/TradingServer.h"

#include <sys/socket.h>

#include <cerrno>
#include <optional>
#include <random>
#include <utility>

#include "terminal/core/OrionReq.h"
#include "terminal/core/StrUtils.h"

namespace kestra::testing {

std::string NewChallenge()
{
    std::random_device device;
    // Two 32-bit draws fill the high and low halves; the format pads with zeros, so a value of
    // 0x1f still gives 16 digits, 000000000000001f.
    const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) | device();
    return FormatStr("%016llx", static_cast<unsigned long long>(value));
}

TradingServer::TradingServer(std::shared_ptr<TradingGroup> group, HelloSettings hello)
    : group_(std::move(group)), hello_(std::move(hello))
{
}

// Raising cuts_ ends the wait of holds already taken, so their connection threads can move on
// before Stop() is called. Stop() runs here, while the members that Serve uses still exist.
TradingServer::~TradingServer()
{
    {
        std::lock_guard lock(mutex_);
        ++cuts_;
    }
    released_.notify_all();
    Stop();
}

void TradingServer::SetHello(HelloSettings hello)
{
    std::lock_guard lock(mutex_);
    hello_ = std::move(hello);
}

// Scripts queue in the order they were added, and the earliest one whose prefix matches wins, so a
// broad prefix added first hides a narrower one behind it. An empty prefix matches every command.
void TradingServer::Script(std::string prefix, std::string answer, int times)
{
    std::lock_guard lock(mutex_);
    scripts_.push_back({std::move(prefix), Action::Answer, std::move(answer), times});
}

void TradingServer::ScriptDrop(std::string prefix)
{
    std::lock_guard lock(mutex_);
    scripts_.push_back({std::move(prefix), Action::Drop, {}, 1});
}

void TradingServer::ScriptSilence(std::string prefix)
{
    std::lock_guard lock(mutex_);
    scripts_.push_back({std::move(prefix), Action::Silence, {}, 1});
}

// The ticket is not drawn here but in TakeScript, when a command meets the script.
void TradingServer::ScriptHold(std::string prefix)
{
    std::lock_guard lock(mutex_);
    scripts_.push_back({std::move(prefix), Action::Hold, {}, 1});
}

void TradingServer::ScriptFault(std::string prefix, TradingFault fault)
{
    std::lock_guard lock(mutex_);
    ScriptedAnswer script;
    script.prefix = std::move(prefix);
    script.action = Action::Fault;
    script.fault = fault;
    scripts_.push_back(std::move(script));
}

void TradingServer::ScriptCutAfter(std::string answered, std::string at, std::function<void()> restart)
{
    std::lock_guard lock(mutex_);
    cutsAfter_.push_back({std::move(answered), std::move(at), std::move(restart)});
}

// The entry leaves the queue when it matches, so just one connection is armed by it.
bool TradingServer::TakeCutAfter(const std::string& payload, CutAfter* out)
{
    std::lock_guard lock(mutex_);
    for (auto it = cutsAfter_.begin(); it != cutsAfter_.end(); ++it) {
        if (!payload.starts_with(it->answered)) continue;
        *out = std::move(*it);
        cutsAfter_.erase(it);
        return true;
    }
    return false;
}

// With holds_ 3 and releases_ 1, releases_ becomes 3 and tickets 2 and 3 go. With both at 3 it
// becomes 4, so the hold that draws ticket 4 does not wait.
void TradingServer::ReleaseHeld()
{
    {
        std::lock_guard lock(mutex_);
        // Every hold taken so far goes; with none waiting, the next one is let through.
        releases_ = holds_ > releases_ ? holds_ : releases_ + 1;
    }
    released_.notify_all();
}

// Returns the same way for a release and for a cut; the caller goes on to compute and send the
// answer in both cases. Any change of cuts_ counts, whichever connection was cut.
void TradingServer::WaitForRelease(const ScriptedAnswer& hold)
{
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return releases_ >= hold.ticket || cuts_ != hold.cuts; });
}

void TradingServer::SetHoldFirstPoll(bool on, std::chrono::milliseconds longest)
{
    std::lock_guard lock(mutex_);
    holdFirstPoll_ = on;
    firstPollLongest_ = longest;
}

// Draws its ticket from the same counter as scripted holds, so one ReleaseHeld() frees both kinds.
// The wait gives up mutex_, which leaves the other connections and the test free to use the
// server.
void TradingServer::HoldFirstPoll()
{
    std::unique_lock lock(mutex_);
    if (!holdFirstPoll_) return;
    const std::uint64_t ticket = ++holds_, cuts = cuts_;
    const auto released = [&] { return releases_ >= ticket || cuts_ != cuts; };
    if (firstPollLongest_.count() > 0)
        released_.wait_for(lock, firstPollLongest_, released);
    else
        released_.wait(lock, released);
}

void TradingServer::SetSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void TradingServer::SetCloseAt(std::string prefix)
{
    std::lock_guard lock(mutex_);
    closeAt_ = std::move(prefix);
}

// The empty check is needed because every payload starts with an empty prefix.
bool TradingServer::ClosesAt(const std::string& payload) const
{
    std::lock_guard lock(mutex_);
    return !closeAt_.empty() && payload.starts_with(closeAt_);
}

void TradingServer::SetCloseAfter(std::string prefix, int count)
{
    std::lock_guard lock(mutex_);
    closeAfter_ = std::move(prefix);
    closeAfterCount_ = count;
}

// The count lives with the caller, one per connection. With closeAfterCount_ 2, the first matching
// answer raises it to 1 and returns false, the second raises it to 2 and returns true.
bool TradingServer::ClosesAfter(const std::string& payload, int* answered) const
{
    std::lock_guard lock(mutex_);
    if (closeAfter_.empty() || !payload.starts_with(closeAfter_)) return false;
    return ++*answered >= closeAfterCount_;
}

// shutdown() ends a blocked recv() but leaves the descriptor open, so its number cannot be reused
// while Serve still reads from it. A connection waiting in a hold is not in recv(), hence the
// change of cuts_ and the wake-up.
void TradingServer::DropConnections()
{
    std::lock_guard lock(mutex_);
    for (int fd : open_)
        ::shutdown(fd, SHUT_RDWR);
    ++cuts_;
    released_.notify_all();
}

std::vector<ReceivedCommand> TradingServer::Commands() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

int TradingServer::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

std::vector<std::string> TradingServer::CommandTexts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : log_)
        out.push_back(c.payload);
    return out;
}

// Counts the entries in the log now, so after ClearCommands() the count starts again from zero.
bool TradingServer::WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return logged_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

void TradingServer::ClearCommands()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

// The returned index is what MarkAnswered takes once the answer is ready.
std::size_t TradingServer::Log(int connection, std::string payload, bool* silent)
{
    std::lock_guard lock(mutex_);
    // Read with the log entry, so a test that saw the entry knows whether it was answered.
    *silent = silent_;
    log_.push_back({connection, std::move(payload), false, std::chrono::steady_clock::now()});
    logged_.notify_all();
    return log_.size() - 1;
}

void TradingServer::MarkAnswered(std::size_t index)
{
    std::lock_guard lock(mutex_);
    // A test may have cleared the log meanwhile.
    if (index < log_.size()) log_[index].answered = true;
}

bool TradingServer::TakeScript(const std::string& payload, ScriptedAnswer* out)
{
    std::lock_guard lock(mutex_);
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (!payload.starts_with(it->prefix)) continue;
        *out = *it;
        if (out->action == Action::Hold) {
            // Ticket and cut count are noted under the same lock that takes the script, so a
            // release or cut that comes before WaitForRelease starts is not missed.
            out->ticket = ++holds_;
            out->cuts = cuts_;
        }
        // A script with times 2 drops to 1 and stays for another command, then drops to 0 and is
        // removed.
        if (--it->times <= 0) scripts_.erase(it);
        return true;
    }
    return false;
}

// The challenge goes first; the group later checks the login digest against this same connection's
// challenge.
std::string TradingServer::Hello(const ConnectionState& connection) const
{
    std::lock_guard lock(mutex_);
    return connection.challenge + '\n' + hello_.protocol + '\n' + hello_.revision + '\n' + hello_.load + '\n' +
           hello_.available + '\n' + hello_.advertised + '\n';
}

// The order of the checks matters: a silenced command is logged but meets no cut and uses up no
// script, and a command that cuts the connection leaves the scripts untouched.
void TradingServer::Serve(int fd)
{
    int number;
    {
        std::lock_guard lock(mutex_);
        number = ++connections_;
        open_.insert(fd);
    }
    ConnectionState connection;
    connection.challenge = NewChallenge();
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    bool quiet = false;             // this connection answers nothing any more
    std::optional<CutAfter> cutAt;  // the command this connection is cut at
    int closingAnswered = 0;        // answers counted towards SetCloseAfter
    bool polled = false;            // this connection's first poll came
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        frames.clear();
        // One read may complete several frames or none. Frames completed before a failure are
        // still handled, as fed is looked at only after the loop.
        const bool fed = reader.Feed(buf, static_cast<std::size_t>(n), frames);
        bool cut = false;
        for (const auto& frame : frames) {
            std::string payload = frame->Unpack() ? std::string(frame->View()) : std::string();
            bool silent = false;
            const std::size_t index = Log(number, payload, &silent);
            if (silent || quiet) continue;
            if (ClosesAt(payload)) {
                cut = true;
                break;
            }
            if (cutAt && payload.starts_with(cutAt->at)) {
                // Runs on this connection's own copy with mutex_ free, so the callback may call
                // back into the server or its group.
                if (cutAt->restart) cutAt->restart();
                cut = true;
                break;
            }
            // The exchange is reached only for a poll, so a login or hello does not use up the
            // first poll. A scripted first poll does, and the next one is then not held.
            const bool firstPoll = !payload.empty() && payload[0] == 'x' && !std::exchange(polled, true);
            ScriptedAnswer script;
            std::string answer;
            if (TakeScript(payload, &script)) {
                if (script.action == Action::Drop) {
                    cut = true;
                    break;
                }
                if (script.action == Action::Silence) {
                    quiet = true;
                    continue;
                }
                if (script.action == Action::Fault) {
                    // The real answer is still computed, so the group's state moves on as if it
                    // had been delivered; only the bytes are spoiled. Such answers skip the cut
                    // checks below and do not count for them.
                    MarkAnswered(index);
                    const std::string answer =
                        !payload.empty() && payload[0] == 'v' ? Hello(connection) : group_->Answer(connection, payload);
                    const FaultyAnswer faulty = FaultyFrames(script.fault, PackOrionFrame(answer));
                    if (!SendAll(fd, faulty.bytes)) {
                        cut = true;
                        break;
                    }
                    if (faulty.silenceAfter) quiet = true;
                    continue;
                }
                if (script.action == Action::Hold) {
                    // Waiting comes before the answer is computed, so a held poll carries the
                    // changes made to the market during the hold.
                    WaitForRelease(script);
                    answer =
                        !payload.empty() && payload[0] == 'v' ? Hello(connection) : group_->Answer(connection, payload);
                } else {
                    answer = std::move(script.answer);
                }
            } else if (!payload.empty() && payload[0] == 'v') {
                answer = Hello(connection);
            } else {
                if (firstPoll) HoldFirstPoll();
                answer = group_->Answer(connection, payload);
            }
            // Marked first, so that a test that has the answer sees the mark.
            MarkAnswered(index);
            // The count is reached only when the send worked, so a failed send is not counted as
            // an answer.
            if (!SendAll(fd, PackOrionFrame(answer)) || ClosesAfter(payload, &closingAnswered)) {
                cut = true;
                break;
            }
            // Armed only after the answer went out, so the arming command cannot be its own cut:
            // with "l" and "x", the login is answered and the next poll is cut. A connection holds
            // one armed cut at most.
            if (CutAfter next; !cutAt && TakeCutAfter(payload, &next)) cutAt = std::move(next);
        }
        // A frame longer than a reader accepts ends the connection.
        if (cut || !fed) break;
    }
    // Removed so that a later DropConnections() does not shut down a descriptor this connection
    // has finished with.
    std::lock_guard lock(mutex_);
    open_.erase(fd);
}

}  // namespace kestra::testing
