// The live market of the trading-server double: the server tables built from
// a market data file, a simulator that ticks quotes and trades with a fixed
// random seed, and orders that are accepted or refused by simple rules and
// then show up in the orders, trades and positions tables. Not thread-safe:
// its owner (the server group) serializes every call.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "testing/trading/ChartFeed.h"
#include "testing/trading/LiveTable.h"
#include "testing/trading/MarketData.h"
#include "testing/trading/Transactions.h"

namespace kestra::testing {

// A local calendar time, as the market's clock gives it.
struct MarketTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
using MarketClock = std::function<MarketTime()>;
// The local time now.
MarketTime LocalMarketTime();

// Names of the tables the market keeps up to date; a table the market data
// file leaves out is simply not kept.
namespace tables {
inline constexpr std::string_view kSecurities = "SECURITIES";
inline constexpr std::string_view kServerTime = "TESYSTIME";
inline constexpr std::string_view kOrders = "SHORDERS";
inline constexpr std::string_view kStopOrders = "STOPORDERS";
inline constexpr std::string_view kOwnTrades = "DEALS_TIME";
inline constexpr std::string_view kAllTrades = "ALL_DEALS";
inline constexpr std::string_view kPositions = "MEMBERSPOSITIONS";
// Order books: the prefix, then the instrument key.
inline constexpr std::string_view kStockBookPrefix = "BIDS";
}  // namespace tables

class Market {
public:
    // The instruments come from the reference block "securities" (fields
    // etc_secboard, etc_seccode, etc_shortname, etc_lotsize, etc_minstep,
    // etc_decimals, baseprice).
    Market(MarketData data, std::uint32_t seed);

    const MarketData& Data() const { return data_; }
    // The answer of the reference request, built once and again when a
    // block's rows are replaced.
    const std::string& ReferenceAnswer() const { return reference_; }
    // The server's reference block gets these rows ('^'-joined fields): the
    // next reference request (a login, a reconnect) sends them. False when
    // the market has no such block.
    bool ReplaceReferenceRows(std::string_view block, std::vector<std::string> rows);

    // The server table's columns from now on (a server upgraded between
    // sessions): the next reference request describes them, and every row
    // is sent again in their order, each value under its column's name.
    // False when the market has no such table.
    bool ReplaceTableColumns(std::string_view table, std::vector<ColumnDef> columns);
    // The same, the columns named in the order to serve them: each keeps its
    // description; a name the table does not describe needs one in `added`.
    bool ServeTableColumns(std::string_view table, const std::vector<std::string>& names,
                           const std::vector<ColumnDef>& added = {});

    LiveTable* FindTable(std::string_view name);
    // Every trade, for the charts' subscriptions.
    const ChartFeed& Charts() const { return charts_; }
    // The number of the last change of any table.
    std::uint64_t LastChange() const { return seq_; }

    void SetClock(MarketClock clock) { clock_ = std::move(clock); }
    // Brings the server time table up to the clock.
    void UpdateClock();

    // One simulator step: `changes` instruments move and trade once each.
    void Tick(int changes);

    // Every instrument row published from now on carries, in this column,
    // the steady-clock time of its change in nanoseconds (for measuring how
    // long a change takes to reach a client); empty: none.
    void SetStampColumn(std::string column) { stampColumn_ = std::move(column); }
    // Instrument rows published since the market was made, counting each
    // table the row went to.
    std::uint64_t PublishedRows() const { return publishedRows_; }

    // An order command's text after the letter "o": the answer payload
    // ("OKK\n", "EEE\n", "EES\n").
    std::string PlaceOrder(std::string_view user, std::string_view text);
    // Every order command received, in order, as the double read it.
    struct ReceivedTransaction {
        std::string user;
        Transaction transaction;
    };
    const std::vector<ReceivedTransaction>& Received() const { return received_; }

    std::size_t InstrumentCount() const { return instruments_.size(); }
    // The instrument key (board padded to 4, code to 12) of instrument i.
    std::string InstrumentKey(std::size_t i) const;
    // Last price of an instrument in units of its last decimal; -1 when unknown.
    std::int64_t LastPrice(std::string_view board, std::string_view code) const;
    // Moves an instrument to a last price (in units of its last decimal) as a
    // trade would; false when there is no such instrument.
    bool SetLastPrice(std::string_view board, std::string_view code, std::int64_t last);
    // A counterparty's order meets the user's active order at its price and
    // fills it whole, as a trade would; false when the user has no such
    // active order.
    bool FillOrder(std::string_view user, std::uint64_t number);
    // The instrument's order book as an exchange shows it at an auction or
    // before the open, both sides at some prices: these rows (columns "Bid",
    // "Price", "Offer") in place of the levels of its quotes, until its
    // quotes move again. False when there is no such instrument.
    bool SetBookRows(std::string_view board, std::string_view code, const std::vector<RowValues>& rows);
    // Deletes the instrument's row from the instrument tables; the clients
    // are sent the delete. False when there is no such row.
    bool RemoveInstrumentRow(std::string_view board, std::string_view code);
    // An active order of `user` and its position row on a trading account of
    // a client, as the broker's back office would book it (MarketClients.cpp);
    // false when there is no such instrument.
    bool BookClientOrder(std::string_view user, std::string_view board, std::string_view code, std::string_view account,
                         std::string_view client);
    // The user's position row of an instrument as the back office books it:
    // the key columns and the given values; false when there is no such
    // instrument. RemovePosition takes it out of the table.
    bool PutPosition(std::string_view user, std::string_view board, std::string_view code, RowValues values);
    bool RemovePosition(std::string_view user, std::string_view board, std::string_view code);
    // The client code ("memberid" of the "accounts" reference) of a trading
    // account, as the client tables carry it in their "MEMBERID" column;
    // empty for an account the reference does not list.
    std::string MemberOf(std::string_view account) const;

    // The back office's member-position command (code 16, MarketMembers.cpp):
    // the answer payload to the text after its letter "m".
    std::string MembersCommand(std::string_view text);

private:
    struct MembersUploads;
    std::shared_ptr<MembersUploads> members_;

    struct Instrument {
        std::string board, code, shortName, key;
        std::string basePrice;  // as the reference gives it, for an instruments table that shows it
        std::string instrId;    // the instrument's group, where the reference gives one
        int decimals = 2;
        int lot = 1;
        std::int64_t minStep = 1;
        std::int64_t last = 0, bid = 0, offer = 0;  // in units of the last decimal
        std::int64_t volume = 0;
        std::int64_t trades = 0;
    };
    struct Order {
        std::uint64_t number = 0;
        std::string owner, account, time;
        std::size_t instrument = 0;
        bool buy = true;
        bool market = false;
        std::string immCancel = " ";  // " " queued, "N" fill or kill, "W" kill the balance
        std::int64_t price = 0;
        std::int64_t quantity = 0;
        std::int64_t balance = 0;
        char status = 'O';  // O active, M matched, W withdrawn
        std::string client;
    };
    // A stop order waits until it is executed or withdrawn.
    struct StopOrder {
        Order order;
        std::int64_t stopPrice = 0;
        std::string condition;
        char status = 'O';          // O active, M executed, W withdrawn
        std::string type = "STOP";  // "BIND": with a linked limit order
    };

    std::uint64_t Next() { return ++seq_; }
    std::uint32_t Random(std::uint32_t n);
    void PublishInstrument(const Instrument& in);
    void PublishOrder(const Order& o);
    // Fills the order when the market crosses it; true when it did.
    bool TryFill(Order& o);
    int FindInstrument(std::string_view board, std::string_view codeAndRest, std::size_t* codeWidth) const;
    std::string Withdraw(std::string_view user, std::string_view fields);
    std::string FormatTime() const;
    // The transactions read with their full layouts (MarketTransactions.cpp):
    // the answer, or nothing for a transaction those layouts do not cover.
    std::optional<std::string> PlaceTransaction(std::string_view user, std::string_view text);
    // The RTS orders, the firm's limit and risk settings and the money
    // transfers (MarketFirmTransactions.cpp); nullopt for other texts.
    std::optional<std::string> PlaceFirmTransaction(std::string_view text) const;
    // The REPO orders and deals (MarketRepo.cpp); nullopt for other texts.
    std::optional<std::string> PlaceRepo(std::string_view user, std::string_view text);
    // Negotiated deals, deal reports and refusals (MarketReports.cpp).
    std::optional<std::string> PlaceNegotiated(std::string_view user, std::string_view text);
    // A row of the unexecuted deals the market starts with, by deal number.
    std::optional<RowValues> UnexecutedDeal(std::string_view number) const;
    std::string Accept(Order o);
    // The derivatives-market and FORTS orders (MarketDerivatives.cpp): the
    // answer, or nothing for the texts of other markets.
    std::optional<std::string> PlaceDerivatives(std::string_view user, std::string_view text);
    // The grain-market orders (MarketGrain.cpp); nothing for other texts.
    std::optional<std::string> PlaceGrain(std::string_view user, std::string_view text);
    void PublishStopOrder(const StopOrder& s);
    // Order books and the demo tables that follow the quotes (MarketBooks.cpp).
    struct DemoStop {
        std::uint64_t number = 0;
        std::size_t instrument = 0;
        bool buy = true;
        std::int64_t stopPrice = 0;
    };
    // The order book of that name ("BIDS" and an instrument key), made on
    // first use; null for other names.
    LiveTable* FindOrMakeBook(std::string_view name);
    void PublishBook(std::size_t instrument, bool fresh = false);
    // The instrument's best bid and offer to its charts.
    void PublishChartQuote(const Instrument& in);
    // Demo stop orders trigger (and leave their table) when the price reaches
    // them; new ones keep a few waiting.
    void TickStopOrders();
    void PublishDemoStop(const DemoStop& stop, char status);

    MarketData data_;
    std::string reference_;
    std::vector<std::unique_ptr<LiveTable>> tables_;
    // SECURITIES and the tables fed with instruments.
    std::vector<LiveTable*> instrumentTables_;
    std::string stampColumn_;
    std::uint64_t publishedRows_ = 0;
    std::vector<Instrument> instruments_;
    std::vector<Order> orders_;
    std::vector<StopOrder> stopOrders_;
    std::vector<ReceivedTransaction> received_;
    std::mt19937 random_;
    MarketClock clock_;
    std::uint64_t seq_ = 0;
    std::uint64_t nextOrder_ = 1;
    std::uint64_t nextTrade_ = 1;
    std::vector<std::unique_ptr<LiveTable>> books_;
    std::vector<DemoStop> stops_;
    // Numbered apart from the users' orders, which share the stop-order table.
    std::uint64_t nextStop_ = 800001;
    ChartFeed charts_;
};

// Builds the reference answer: reference blocks, the "tables" block from the
// table descriptions, the dictionaries, then one column list per table.
std::string BuildReferenceAnswer(const MarketData& data);

}  // namespace kestra::testing
