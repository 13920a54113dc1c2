// The chart lines of the trading-server double: every trade of an instrument
// as "price^quantity^buysell^tradeNumber^hhmmss" and its quotes as
// "#BIDOFFER^bid^offer^hhmmss", sent to the subscriptions named by the
// instrument key and "C" (a chart of that security).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestra::testing {

class ChartFeed {
public:
    // Keeps at most this many lines per instrument; older ones fall out.
    static constexpr std::size_t kMaxTrades = 20000;

    // A trade of the instrument (board padded to 4, code to 12), stamped with
    // the market's change number, its trade number and its time.
    void AddTrade(const std::string& key, std::uint64_t seq, std::string_view price, std::string_view quantity,
                  std::string_view buySell, std::string_view tradeNo, std::string_view time);
    // The best bid and offer of the instrument (decimal texts) at that time.
    void AddQuote(const std::string& key, std::uint64_t seq, std::string_view bid, std::string_view offer,
                  std::string_view time);
    // Whether the subscription name is a chart's: the instrument key and "C"
    // (a market suffix "^x" before the "C" is left out of the key).
    static bool IsChartSubscription(std::string_view subscription);
    // Appends the chart lines of the subscription after the cursor; the
    // number of lines.
    std::size_t AppendChanges(std::string_view subscription, std::uint64_t cursor, std::string* out) const;

private:
    void Add(const std::string& key, std::uint64_t seq, std::string line);

    std::map<std::string, std::vector<std::pair<std::uint64_t, std::string>>, std::less<>> lines_;
};

}  // namespace kestra::testing
