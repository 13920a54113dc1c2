// The test-order generator: a load-test tool that, on each timer tick, sends
// a batch of copies of the form's order on its instrument and account,
// choosing buy or sell and market or limit at random with the given
// probabilities, limit orders at the instrument's last price. The window
// owns the timer and the controls; this class holds the rules, the status
// log and the random stream, so that a seeded run is reproducible.
#pragma once
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "terminal/orders/OrderData.h"

namespace kestra::orders {

// A portable 15-bit pseudo-random stream (values 0..32767), the same on
// every platform for a given seed.
class Rand15 {
public:
    explicit Rand15(std::uint32_t seed = 1) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ / 65536u) % 32768u);
    }

private:
    std::uint32_t state_;
};

// The four edits as typed.
struct TestOrderInputs {
    std::string period = "2000";
    std::string perTick = "1";
    std::string marketProbability = "0.5";
    std::string buyProbability = "0.5";
};

struct TestOrderSettings {
    unsigned periodMs = 2000;        // 10 .. 99999999
    unsigned perTick = 1;            // 1 .. 999
    double marketProbability = 0.5;  // 0 .. 1
    double buyProbability = 0.5;     // 0 .. 1
};

// Nullopt when an edit is not a number or is out of its range.
std::optional<TestOrderSettings> ParseTestOrderInputs(const TestOrderInputs& inputs);

// The instrument table's answer for the order's instrument.
struct LastPriceLookup {
    bool tableOpen = false;  // false: the last price is forgotten
    bool found = false;      // false: the last price is kept
    std::string price;
};

// What the generator needs of the window and the application.
class ITestOrderHost {
public:
    virtual ~ITestOrderHost() = default;
    virtual LastPriceLookup FetchLastPrice(const std::string& securityKey) = 0;
    // A run begins (Start): the orders it sends until it ends are one action
    // of the trader (SeveralOrdersSend), which goes on only while the means of
    // sending hold.
    virtual void RunBegins() = 0;
    // Sends the order with the settings-driven confirmation off, as an order
    // of the run. False when the means of sending failed (the signing, the
    // connection the run began on, a session not yet known): the run sends
    // no more orders such as this one.
    virtual bool Send(COrderData& order) = 0;
    // Sending waits for the trader's answer (a box about a failed signing
    // stands): no order of the run goes, and none is told as sent.
    virtual bool SendingHeld() const = 0;
    // The run ended (Stop, Auto-stop, the window closed, or the means of
    // sending failed): what did not go is told in one box.
    virtual void RunEnds() = 0;
    // The server the orders would go to, named when the user is asked to start.
    virtual std::string ServerName() const = 0;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual std::time_t Now() const = 0;
};

class TestOrderGenerator {
public:
    static constexpr std::size_t kMaxStatusLines = 200;

    // `order`: the form's order, which outlives the generator; an empty
    // quantity becomes "1".
    TestOrderGenerator(COrderData& order, ITestOrderHost& host, std::uint32_t seed);

    // The question asked before the first start.
    static std::string StartQuestion(const std::string& server);

    // Start when stopped (the inputs checked, the user asked once per
    // generator), stop when running. True when the state changed.
    bool StartStop(const TestOrderInputs& inputs);
    void Stop();
    // One tick's batch; a failure of the means of sending stops the run at
    // that order.
    void Tick();

    bool Running() const { return running_; }
    const TestOrderSettings& Settings() const { return settings_; }
    void SetAutoStop(std::time_t at) { autoStop_ = at; }
    std::time_t AutoStop() const { return autoStop_; }
    int Counter() const { return counter_; }
    // Newest first.
    const std::deque<std::string>& Status() const { return status_; }
    // The template's parameters as the params list shows them.
    std::vector<std::string> Params() const;

private:
    std::string TimeText() const;

    COrderData& order_;
    ITestOrderHost& host_;
    Rand15 rand_;
    TestOrderSettings settings_;
    std::time_t autoStop_ = 0;
    bool running_ = false;
    bool confirmed_ = false;
    int counter_ = 0;
    std::string lastPrice_;
    std::deque<std::string> status_;
};

// Today at 18:00:00 local time.
std::time_t DefaultAutoStop(std::time_t now);

}  // namespace kestra::orders
