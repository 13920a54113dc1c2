/*
 * Keeps recent trade and quote lines for each instrument key and replays them to chart
 * subscribers. Both Add methods join their fields into one line and pass it to Add, which stores
 * it with its change number. AppendChanges turns the subscription name into that key and copies
 * the lines newer than the reader's cursor.
 */
#include "testing/trading/ChartFeed.h"

namespace kestra::testing {
namespace {

std::string_view KeyOf(std::string_view subscription)
{
    if (subscription.size() < 2 || subscription.back() != 'C') return {};
    subscription.remove_suffix(1);
    // With the "C" gone, "ABCD^1C" is "ABCD^1", and cutting two more characters leaves "ABCD".
    if (subscription.size() >= 3 && subscription[subscription.size() - 2] == '^') subscription.remove_suffix(2);
    return subscription;
}

}  // namespace

void ChartFeed::AddTrade(const std::string& key, std::uint64_t seq, std::string_view price, std::string_view quantity,
                         std::string_view buySell, std::string_view tradeNo, std::string_view time)
{
    std::string line;
    for (std::string_view field : {price, quantity, buySell, tradeNo})
        (line += field) += '^';
    line += time;
    Add(key, seq, std::move(line));
}

void ChartFeed::AddQuote(const std::string& key, std::uint64_t seq, std::string_view bid, std::string_view offer,
                         std::string_view time)
{
    std::string line = "#BIDOFFER";
    for (std::string_view field : {bid, offer, time})
        (line += '^') += field;
    Add(key, seq, std::move(line));
}

void ChartFeed::Add(const std::string& key, std::uint64_t seq, std::string line)
{
    auto& lines = lines_[key];
    lines.emplace_back(seq, std::move(line));
    // Quotes count toward this cap as well as trades, and the line stored first goes first.
    if (lines.size() > kMaxTrades) lines.erase(lines.begin());
}

bool ChartFeed::IsChartSubscription(std::string_view subscription) { return !KeyOf(subscription).empty(); }

std::size_t ChartFeed::AppendChanges(std::string_view subscription, std::uint64_t cursor, std::string* out) const
{
    const auto it = lines_.find(KeyOf(subscription));
    if (it == lines_.end()) return 0;
    std::size_t n = 0;
    for (const auto& [seq, line] : it->second) {
        // The cursor is the last change number the reader has seen, so an equal number is skipped
        // too.
        if (seq <= cursor) continue;
        *out += line;
        *out += '\n';
        ++n;
    }
    return n;
}

}  // namespace kestra::testing
