// One trading-server double on a loopback port: reads Orion frames and
// answers, per connection and strictly in order, exactly one frame per
// command. Hello answers are its own; everything else is its group's, unless
// a test scripted the answer, a drop or silence. It logs every command.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testing/LoopbackServer.h"
#include "testing/trading/TradingFault.h"
#include "testing/trading/TradingGroup.h"

namespace kestra::testing {

// The lines of the hello answer after the challenge.
struct HelloSettings {
    std::string protocol = "X1";
    std::string revision = "1";
    std::string load = "0";
    std::string available = "1";  // "" or "1": available
    // Entries "address|group|reserve" joined by ",".
    std::string advertised;
};

// One command as the server received it.
struct ReceivedCommand {
    int connection = 0;   // 1 for the first connection accepted, and so on
    std::string payload;  // empty for an empty frame or one that failed to unpack
    bool answered = false;
    std::chrono::steady_clock::time_point at;  // when it came
};

class TradingServer : public LoopbackServer {
public:
    explicit TradingServer(std::shared_ptr<TradingGroup> group, HelloSettings hello = {});
    ~TradingServer() override;

    TradingGroup& Group() { return *group_; }
    const std::shared_ptr<TradingGroup>& SharedGroup() const { return group_; }
    void SetHello(HelloSettings hello);

    // The next `times` commands whose payload starts with `prefix` (on any
    // connection) get `answer` as their payload instead of the usual one.
    void Script(std::string prefix, std::string answer, int times = 1);
    // The next command starting with `prefix` gets no answer: its connection is cut.
    void ScriptDrop(std::string prefix);
    // From the next command starting with `prefix` on, its connection answers nothing.
    void ScriptSilence(std::string prefix);
    // The next command starting with `prefix` is answered as usual, but only
    // once ReleaseHeld() is called (or the connection is cut); its connection
    // answers nothing else meanwhile, as a busy server would. ReleaseHeld()
    // lets every waiting hold go.
    void ScriptHold(std::string prefix);
    void ReleaseHeld();
    // From now on the first poll of each connection whose first poll comes
    // later is answered as usual, but only once ReleaseHeld() is called (or
    // the connection is cut), or, with `longest` given, once that time has
    // passed; its connection answers nothing else meanwhile, as a server
    // slow to serve a session it has just let in again. Off: none is held.
    void SetHoldFirstPoll(bool on, std::chrono::milliseconds longest = std::chrono::milliseconds::zero());
    // Faults on purpose: the next command starting with `prefix` is answered
    // with a broken frame instead (TradingFault.h says how).
    void ScriptFault(std::string prefix, TradingFault fault);
    // Once a command starting with `answered` has its answer, the connection
    // that got it is cut at its next command starting with `at`, which stays
    // unanswered; `restart` runs just before the cut, so that the server the
    // client finds when it comes back is already what the test makes of it
    // there (for instance its sessions started over, another reference answer).
    void ScriptCutAfter(std::string answered, std::string at, std::function<void()> restart = {});
    // While on, no connection answers the commands it receives (they stay unanswered).
    void SetSilent(bool silent);
    // From now on every connection is cut at each command starting with
    // `prefix`, which stays unanswered: a server (or a proxy, a balancer in
    // front of it) that takes the login and then drops every session there.
    // Empty: no connection is.
    void SetCloseAt(std::string prefix);
    // From now on every connection is cut right after it has answered
    // `count` commands starting with `prefix`: "l" for a server (or a
    // balancer) that drops each session right after its login answer, "x"
    // and 2 for one that drops it after two polls. Empty: no connection is.
    void SetCloseAfter(std::string prefix, int count = 1);
    // Cuts every open connection now.
    void DropConnections();

    std::vector<ReceivedCommand> Commands() const;
    // Connections accepted so far.
    int Connections() const;
    // The payloads only, in arrival order.
    std::vector<std::string> CommandTexts() const;
    // Waits until at least `count` commands arrived; false when the time ran out.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;
    void ClearCommands();

protected:
    void Serve(int fd) override;

private:
    enum class Action { Answer, Drop, Silence, Hold, Fault };
    struct ScriptedAnswer {
        std::string prefix;
        Action action = Action::Answer;
        std::string answer;
        int times = 1;
        std::uint64_t ticket = 0;  // a hold: released by that many ReleaseHeld() calls
        std::uint64_t cuts = 0;    // a hold: the cuts seen when it was taken
        TradingFault fault = TradingFault::Garbage;
    };
    struct CutAfter {
        std::string answered;
        std::string at;
        std::function<void()> restart;
    };

    std::string Hello(const ConnectionState& connection) const;
    // Takes the first script matching the payload; false when none does.
    bool TakeScript(const std::string& payload, ScriptedAnswer* out);
    // Whether the connection is to be cut at this payload (SetCloseAt).
    bool ClosesAt(const std::string& payload) const;
    // Whether the connection, which has answered this payload and `*answered`
    // such commands before, is to be cut now (SetCloseAfter); counts it.
    bool ClosesAfter(const std::string& payload, int* answered) const;
    // Takes the first cut waiting for the answer of this payload; false when none is.
    bool TakeCutAfter(const std::string& payload, CutAfter* out);
    // Logs a command; *silent tells whether the server was silent when it came.
    std::size_t Log(int connection, std::string payload, bool* silent);
    void MarkAnswered(std::size_t index);
    // Waits until the hold is released, a cut or the end of the server.
    void WaitForRelease(const ScriptedAnswer& hold);
    // A connection's first poll: held when SetHoldFirstPoll says so, and
    // then waited for as a scripted hold is.
    void HoldFirstPoll();

    std::shared_ptr<TradingGroup> group_;

    // guards hello_, scripts_, cutsAfter_, silent_, closeAt_, closeAfter_, closeAfterCount_, open_, log_,
    // connections_, holdFirstPoll_, firstPollLongest_
    mutable std::mutex mutex_;
    mutable std::condition_variable logged_;
    HelloSettings hello_;
    std::deque<ScriptedAnswer> scripts_;
    std::deque<CutAfter> cutsAfter_;
    bool silent_ = false;
    std::string closeAt_;
    std::string closeAfter_;
    int closeAfterCount_ = 1;
    bool holdFirstPoll_ = false;
    std::chrono::milliseconds firstPollLongest_{0};  // zero: until released
    std::set<int> open_;
    std::vector<ReceivedCommand> log_;
    int connections_ = 0;
    std::condition_variable released_;
    std::uint64_t holds_ = 0;     // holds taken
    std::uint64_t releases_ = 0;  // holds up to this one are released
    std::uint64_t cuts_ = 0;      // DropConnections() calls and the end
};

// A fresh challenge: 16 random hexadecimal digits.
std::string NewChallenge();

}  // namespace kestra::testing
