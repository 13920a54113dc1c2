/*
 * Turns four typed settings into a run that sends randomized test orders. StartStop toggles the
 * run: a start parses the inputs and gets the user's consent before it touches any state. Tick
 * does the sending; it refreshes the last price and trims the log even while stopped. One order
 * object is rewritten for each send, so a pass has to set every parameter that varies. A run can
 * end through the user, the auto-stop time, held sending or a failed send, and all four go through
 * Stop.
 */
#include "terminal/orders/TestOrderGenerator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/Cp1251.h"

namespace kestra::orders {

namespace {

// The digits-only test comes first because strtoul itself would accept a sign or leading blanks.
// Nine characters at most keep the value below the limit of a 32-bit unsigned long; leading zeros
// count, so "0000000010" is refused.
std::optional<unsigned long> ParseUnsigned(const std::string& text, unsigned long low, unsigned long high)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<double> ParseProbability(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    std::string s = text;
    for (char& c : s)
        if (c == ',') c = '.';
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(s.c_str(), &end);
    // The end check refuses trailing text such as "0.5x". The range test is written as a negation
    // so that NaN, which strtod can return, fails it too.
    if (errno != 0 || end != s.c_str() + s.size() || !(value >= 0.0 && value <= 1.0)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<TestOrderSettings> ParseTestOrderInputs(const TestOrderInputs& inputs)
{
    const auto period = ParseUnsigned(inputs.period, 10, 99999999);
    const auto perTick = ParseUnsigned(inputs.perTick, 1, 999);
    const auto market = ParseProbability(inputs.marketProbability);
    const auto buy = ParseProbability(inputs.buyProbability);
    if (!period || !perTick || !market || !buy) return std::nullopt;
    return TestOrderSettings{static_cast<unsigned>(*period), static_cast<unsigned>(*perTick), *market, *buy};
}

std::time_t DefaultAutoStop(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 18;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out daylight saving for 18:00 itself instead of keeping the flag that held
    // at `now`.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TestOrderGenerator::TestOrderGenerator(COrderData& order, ITestOrderHost& host, std::uint32_t seed)
    : order_(order), host_(host), rand_(seed), autoStop_(DefaultAutoStop(host.Now()))
{
    if (order_.GetParamValue("Volume").empty()) order_.SetParam("Volume", "1");
}

std::string TestOrderGenerator::StartQuestion(const std::string& server)
{
    return "Send test orders to the server " + server + "?";
}

std::string TestOrderGenerator::TimeText() const
{
    const std::time_t now = host_.Now();
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::vector<std::string> TestOrderGenerator::Params() const
{
    std::vector<std::string> lines;
    lines.push_back("Security key = '" + order_.GetParamValue("SecurityKey") + "'");
    lines.push_back("Account = '" + order_.GetParamValue("Account") + "'");
    lines.push_back("FirmAccount = '" + order_.GetParamValue("FirmAccount") + "'");
    lines.push_back("Quantity = " + order_.GetParamValue("Volume"));
    lines.push_back(lastPrice_.empty() ? std::string("Price is undefined") : "Price = " + lastPrice_);
    lines.push_back("Remark = '" + order_.GetParamValue("BrokerRef") + "'");
    return lines;
}

void TestOrderGenerator::Stop()
{
    // A repeated Stop does nothing, so RunEnds is called once for each RunBegins.
    if (!running_) return;
    running_ = false;
    status_.push_front("Stopped at " + TimeText());
    host_.RunEnds();
}

bool TestOrderGenerator::StartStop(const TestOrderInputs& inputs)
{
    if (running_) {
        Stop();
        return true;
    }
    const auto settings = ParseTestOrderInputs(inputs);
    if (!settings) return false;
    // Real orders go to a real server: the user says once, knowing which.
    if (!confirmed_) {
        // A "no" leaves confirmed_ unset, so the next start asks again.
        if (!host_.AskYesNo(StartQuestion(host_.ServerName()))) return false;
        confirmed_ = true;
    }
    settings_ = *settings;
    running_ = true;
    status_.push_front("Started at " + TimeText());
    host_.RunBegins();
    return true;
}

void TestOrderGenerator::Tick()
{
    const LastPriceLookup lookup = host_.FetchLastPrice(order_.GetParamValue("SecurityKey"));
    if (!lookup.tableOpen)
        lastPrice_.clear();
    else if (lookup.found)
        lastPrice_ = lookup.price;

    // Trimming comes before this tick's own lines, so the log may exceed the limit until the next
    // tick: 200 kept plus a batch of 5 gives 205.
    while (status_.size() > kMaxStatusLines)
        status_.pop_back();

    if (host_.Now() >= autoStop_) {
        status_.push_front("Auto-stop");
        Stop();
        return;
    }
    if (!running_) return;
    // The run goes on and the next tick tries again; market orders wait for a price as well.
    if (lastPrice_.empty()) {
        status_.push_front("Can't get last price from SECURITIES!");
        return;
    }
    for (unsigned i = 1; i <= settings_.perTick && running_; ++i) {
        // While sending waits for the trader's answer the run ends here:
        // the line below tells an order sent, and none would go.
        if (host_.SendingHeld()) {
            Stop();
            break;
        }
        // Both numbers are drawn whatever the probabilities are, so each order uses two steps of
        // the stream and changing one probability leaves the other choice's draws as they were.
        const int r1 = rand_.Next();
        const int r2 = rand_.Next();
        // Zero needs its own test because a draw of 0 would pass `<=`. With 0.5, draws 0 to 16383
        // pass, half of the 32768 values; with 1 every draw passes.
        const bool market = settings_.marketProbability != 0 && r2 / 32767.0 <= settings_.marketProbability;
        const bool buy = settings_.buyProbability != 0 && r1 / 32767.0 <= settings_.buyProbability;
        char line[160];
        std::snprintf(line, sizeof line, "OrdersGen %s %s%d: %s %s (inpack%s%u)", TimeText().c_str(), W("№").c_str(),
                      counter_, buy ? "buy" : "sell", market ? "market" : "limited", W("№").c_str(), i);
        status_.push_front(line);
        order_.SetDescription(line);
        ++counter_;
        order_.SetParam("BuySell", buy ? "B" : "S");
        order_.SetParam("MarketLimit", market ? "M" : "L");
        // Clears the price a previous limit order left in the shared order.
        order_.SetParam("Price", market ? std::string() : lastPrice_);
        // Once the means of sending fail, no order of the run goes: none
        // unsigned because this one's signing switched signing off.
        if (!host_.Send(order_)) Stop();
    }
}

}  // namespace kestra::orders
