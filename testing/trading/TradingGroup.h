// The shared state of one group of trading-server doubles: users, session
// parameters, the live market and the sessions, so that a client that loses
// one server of the group can reconnect to another and keep its session.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/trading/Market.h"
#include "testing/trading/MarketData.h"
#include "testing/trading/SmsStore.h"

namespace kestra::testing {

struct TradingUser {
    std::string password;
    // RETRY answers a connection gets before its login is answered.
    int retries = 0;
    // A whole answer that replaces "LOGIN OK" for good credentials, such as
    // "USERLIMIT\n" or "CUSTOMERROR\n<text>"; empty for none.
    std::string refusal;
};

struct TradingGroupSettings {
    std::string name = "main";
    std::map<std::string, TradingUser, std::less<>> users;
    // Line 2 of "LOGIN OK".
    std::string serverType = "TEST";
    // The session parameters of "LOGIN OK", in order. The group adds
    // "SessionID" (unless given) and always "DbSessionId", its session number.
    std::vector<std::pair<std::string, std::string>> parameters;
    // Gives the session parameter `name` this value, in its place when the
    // parameters have it, last otherwise.
    void SetParameter(std::string_view name, std::string value)
    {
        for (auto& [key, old] : parameters)
            if (key == name) {
                old = std::move(value);
                return;
            }
        parameters.emplace_back(std::string(name), std::move(value));
    }
    // Session numbers count from here; the marker of a session is "S" + its number.
    std::uint64_t firstSessionId = 1;
    // Update tokens of every session count from here.
    std::uint64_t firstToken = 100;
    // Simulator: random seed and instruments changed per tick.
    std::uint32_t seed = 1;
    int changesPerTick = 3;
};

// Parameters a client reads from "LOGIN OK" that a plain user needs.
std::vector<std::pair<std::string, std::string>> DefaultSessionParameters();

// What one connection knows; owned by the thread serving it.
struct ConnectionState {
    std::string challenge;
    std::uint64_t session = 0;  // 0 until a login succeeded
    int retriesGiven = 0;
};

class TradingGroup {
public:
    TradingGroup(TradingGroupSettings settings, MarketData market);
    ~TradingGroup();
    TradingGroup(const TradingGroup&) = delete;
    TradingGroup& operator=(const TradingGroup&) = delete;

    const std::string& Name() const { return settings_.name; }

    // The answer payload of one command other than the hello.
    std::string Answer(ConnectionState& connection, std::string_view payload);

    // Simulator steps now, on the caller's thread.
    void Tick(int steps = 1);
    // Simulator steps on a thread of the group's own, one per period.
    void StartTicking(std::chrono::milliseconds period);
    void StopTicking();
    void SetClock(MarketClock clock);

    // Runs f(Market&) under the group's lock.
    template <class F>
    auto WithMarket(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(market_);
    }

    // Runs f(SmsStore&) under the group's lock.
    template <class F>
    auto WithSms(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(sms_);
    }

    // The server's sessions start over, as they do when it is started
    // again: each gets a new number and marker, and a login with an old
    // number gets a new session. Connections that stay open go on in their
    // session's successor with its table list, so their polls stay readable
    // until the client logs in again.
    void RestartSessions();

    // The next `times` poll answers (of any session) whose blocks carry a
    // value of the column are cut two characters into the first such value,
    // the frame sent whole around what is left: an answer a server or a proxy
    // cut short. The tables count as delivered, as a server counts them.
    void CutPollAnswers(std::string column, int times = 1);
    // The next `times` poll answers (of any session) that carry a table's
    // block are sent as their first `bytes` bytes only, in a whole frame:
    // 0 sends an empty answer, 1 ends inside a bitmap of two bytes or more.
    // The tables count as delivered, as a server counts them.
    void CutPollAnswersAt(std::size_t bytes, int times = 1);

    // For tests: the live sessions and one session's ordered table list.
    std::vector<std::uint64_t> Sessions() const;
    std::vector<std::string> SubscriptionList(std::uint64_t session) const;

private:
    struct Session;

    Session* FindSession(ConnectionState& connection);
    std::string Login(ConnectionState& connection, std::string_view args);
    std::string Poll(Session& s);
    std::string Reannounce(Session& s, std::string_view text);
    std::string Filter(Session& s, std::string_view text);
    std::string ChangePassword(Session& s, std::string_view text);
    std::string IssueToken(Session& s, std::uint64_t seq);

    // Lock order: a server's own locks are never held when this one is taken.
    // guards settings_.users, market_, sms_, sessions_, nextSession_, successors_, cutColumn_, cutsLeft_,
    // cutAtBytes_, cutsAtLeft_
    mutable std::mutex mutex_;
    TradingGroupSettings settings_;
    Market market_;
    SmsStore sms_;
    std::map<std::uint64_t, std::unique_ptr<Session>> sessions_;
    std::uint64_t nextSession_;
    // The number a session restarted under, by its number before.
    std::map<std::uint64_t, std::uint64_t> successors_;

    // Poll answers still to cut, and the column they are cut in.
    std::string cutColumn_;
    int cutsLeft_ = 0;
    // Poll answers still to cut at a byte offset, and the offset.
    std::size_t cutAtBytes_ = 0;
    int cutsAtLeft_ = 0;

    std::mutex tickerMutex_;  // guards tickerStop_
    std::condition_variable tickerWake_;
    bool tickerStop_ = false;
    std::thread ticker_;
};

}  // namespace kestra::testing
