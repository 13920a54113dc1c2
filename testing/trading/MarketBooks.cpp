// The order books of the trading-server double and the demo tables that
// follow the quotes: stop orders that trigger and leave their table.
#include <algorithm>

#include "terminal/core/StrUtils.h"
#include "testing/trading/Market.h"

namespace kestra::testing {
namespace {

// Price levels on each side of a book.
constexpr int kBookDepth = 5;
// Stop orders kept waiting in the demo.
constexpr std::size_t kWaitingStops = 4;

// A price in units of its last decimal as the wire writes it ("145.30").
std::string FormatUnits(std::int64_t units, int decimals)
{
    if (decimals <= 0) return std::to_string(units);
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return FormatStr("%lld.%0*lld", static_cast<long long>(units / scale), decimals,
                     static_cast<long long>(units % scale));
}

TableDef BookDef(std::string_view name)
{
    TableDef def;
    def.name = std::string(name);
    def.flags.back() = '3';  // "3": the client clears the book before each block
    for (const char* line : {"Bid^Bid^10^1^0^T", "Price^Price^16^3^0^T", "Offer^Offer^10^1^0^T"})
        def.columns.push_back(ParseColumnDef(line));
    return def;
}

}  // namespace

LiveTable* Market::FindOrMakeBook(std::string_view name)
{
    if (!name.starts_with(tables::kStockBookPrefix)) return nullptr;
    for (auto& book : books_)
        if (book->Name() == name) return book.get();
    const std::string_view key = name.substr(tables::kStockBookPrefix.size());
    const auto in =
        std::find_if(instruments_.begin(), instruments_.end(), [key](const Instrument& i) { return i.key == key; });
    if (in == instruments_.end()) return nullptr;
    books_.push_back(std::make_unique<LiveTable>(BookDef(name)));
    PublishBook(static_cast<std::size_t>(in - instruments_.begin()), true);
    return books_.back().get();
}

void Market::PublishChartQuote(const Instrument& in)
{
    charts_.AddQuote(in.key, Next(), FormatUnits(in.bid, in.decimals), FormatUnits(in.offer, in.decimals),
                     FormatTime());
}

void Market::PublishBook(std::size_t instrument, bool fresh)
{
    const Instrument& in = instruments_[instrument];
    const std::string name = std::string(tables::kStockBookPrefix) + in.key;
    const auto book = std::find_if(books_.begin(), books_.end(), [&](const auto& b) { return b->Name() == name; });
    if (book == books_.end()) return;
    // Lots at each level follow from the instrument's state, so a book moves
    // with its quotes and stays the same between them.
    const auto lots = [&](int level, bool bid) {
        return 1 + static_cast<std::int64_t>((in.volume + in.trades * 7 + level * 13 + (bid ? 5 : 0)) % 40);
    };
    std::vector<RowValues> rows;
    for (int level = kBookDepth - 1; level >= 0; --level)
        rows.push_back({{"Bid", "-"},
                        {"Price", FormatUnits(in.offer + level * in.minStep, in.decimals)},
                        {"Offer", std::to_string(lots(level, false))}});
    for (int level = 0; level < kBookDepth; ++level) {
        const std::int64_t price = in.bid - level * in.minStep;
        if (price <= 0) break;
        rows.push_back(
            {{"Bid", std::to_string(lots(level, true))}, {"Price", FormatUnits(price, in.decimals)}, {"Offer", "-"}});
    }
    // A book made while a poll runs counts as of the market's last change, so
    // that poll's cursor does not send it a second time.
    if (fresh)
        (*book)->ReplaceAll(rows, std::max<std::uint64_t>(seq_, 1));
    else if ((*book)->ReplaceAll(rows, seq_ + 1))
        Next();
}

void Market::PublishDemoStop(const DemoStop& stop, char status)
{
    LiveTable* table = FindTable(tables::kStopOrders);
    if (!table) return;
    const Instrument& in = instruments_[stop.instrument];
    const RowValues row{{"ETC_ORDERNO", std::to_string(stop.number)},
                        {"ETC_ORDERTIME", FormatTime()},
                        {"ETC_STATUS", std::string(1, status)},
                        {"ETC_ORDERTYPE", "STOP"},
                        {"ETC_BUYSELL", stop.buy ? "B" : "S"},
                        {"ETC_SECBOARD", in.board},
                        {"ETC_SECCODE", in.code},
                        {"ETC_STOPPRICE", std::to_string(stop.stopPrice)},
                        {"ETC_QUANTITY", std::to_string(1 + stop.number % 9)},
                        {"ETC_ACCOUNT", "L01-00000F00"}};
    if (status == 'O')
        table->Put(row, Next(), {}, in.key);
    else
        table->Remove(row, Next());
}

void Market::TickStopOrders()
{
    if (instruments_.empty() || !FindTable(tables::kStopOrders)) return;
    // A stop order whose price the market reached has triggered: it leaves the table.
    for (auto it = stops_.begin(); it != stops_.end();) {
        const Instrument& in = instruments_[it->instrument];
        if (it->buy ? in.last >= it->stopPrice : in.last <= it->stopPrice) {
            PublishDemoStop(*it, 'M');
            it = stops_.erase(it);
        } else {
            ++it;
        }
    }
    while (stops_.size() < kWaitingStops) {
        DemoStop stop;
        stop.number = nextStop_++;
        // Drawn from the order number, not the market's random numbers, so
        // that the quotes stay those of the seed.
        stop.instrument = static_cast<std::size_t>(stop.number * 7 % instruments_.size());
        stop.buy = stop.number % 2 == 0;
        const Instrument& in = instruments_[stop.instrument];
        const std::int64_t away = in.minStep * static_cast<std::int64_t>(1 + stop.number % 3);
        stop.stopPrice = stop.buy ? in.last + away : std::max(in.minStep, in.last - away);
        stops_.push_back(stop);
        PublishDemoStop(stop, 'O');
    }
}

bool Market::SetLastPrice(std::string_view board, std::string_view code, std::int64_t last)
{
    for (std::size_t i = 0; i < instruments_.size(); ++i) {
        Instrument& in = instruments_[i];
        if (in.board != board || in.code != code) continue;
        in.last = std::max(in.minStep, last);
        in.bid = std::max(in.minStep, in.last - in.minStep);
        in.offer = in.last + in.minStep;
        ++in.trades;
        PublishInstrument(in);
        PublishBook(i);
        return true;
    }
    return false;
}

bool Market::SetBookRows(std::string_view board, std::string_view code, const std::vector<RowValues>& rows)
{
    const auto in = std::find_if(instruments_.begin(), instruments_.end(),
                                 [&](const Instrument& i) { return i.board == board && i.code == code; });
    if (in == instruments_.end()) return false;
    LiveTable* book = FindOrMakeBook(std::string(tables::kStockBookPrefix) + in->key);
    if (book && book->ReplaceAll(rows, seq_ + 1)) Next();
    return book != nullptr;
}

bool Market::RemoveInstrumentRow(std::string_view board, std::string_view code)
{
    bool removed = false;
    const std::uint64_t seq = Next();
    for (LiveTable* table : instrumentTables_)
        removed =
            table->Remove({{"ETC_SECBOARD", std::string(board)}, {"ETC_SECCODE", std::string(code)}}, seq) || removed;
    return removed;
}

}  // namespace kestra::testing
