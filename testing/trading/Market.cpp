/*
 * Simulates a small exchange: it loads tables and instruments, moves prices at random, takes
 * orders and fills them against the current bid and offer. Each change gets a number from the
 * shared counter seq_ and is written to the live tables and the chart feed, from which readers
 * catch up by cursor. Tick and PlaceOrder both lead to TryFill, which records the trade but leaves
 * publishing the order itself to its caller. Prices are whole numbers in units of the instrument's
 * last decimal, so 284.50 with two decimals is 28450.
 */
#include "testing/trading/Market.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include "terminal/core/StrUtils.h"
#include "testing/trading/TransactionFields.h"

namespace kestra::testing {

namespace {

using fields::kAccepted;
using fields::kRefused;

constexpr std::string_view kUnknownSignature = "EES\n";

// Order layout positions: firm account (12), side, market/limit, "S",
// immediate-cancel mark, "P" or blank, then the instrument key.
constexpr std::size_t kSideAt = 12;
constexpr std::size_t kTypeAt = 13;
constexpr std::size_t kKeyAt = 17;
constexpr std::size_t kPriceWidth = 9;
constexpr std::size_t kVolumeWidth = 10;
constexpr std::size_t kOrderNumberWidth = 12;

// A non-negative decimal text ("284.5") in units of the given number of decimals.
std::int64_t ToUnits(std::string_view text, int decimals)
{
    // Whole part and fraction are read apart to avoid floating point: "284.5" with two decimals
    // gives 284 * 100 + 50 = 28450. Digits beyond the given decimals are cut, not rounded, so
    // "1.239" gives 123.
    const std::string t = kestra::Trim(text);
    const auto point = t.find_first_of(".,");
    std::int64_t units = kestra::AtoI64(t.substr(0, point));
    std::string fraction = point == std::string::npos ? std::string() : t.substr(point + 1);
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    for (int i = 0; i < decimals; ++i)
        units *= 10;
    return units + (fraction.empty() ? 0 : kestra::AtoI64(fraction));
}

bool AllDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Field(const ReferenceBlock& block, const std::vector<std::string_view>& fields, std::string_view column)
{
    // An unknown column and a row too short to reach it both read as an empty text.
    const int i = block.ColumnIndex(column);
    return i >= 0 && static_cast<std::size_t>(i) < fields.size() ? kestra::Trim(fields[static_cast<std::size_t>(i)])
                                                                 : std::string();
}

}  // namespace

MarketTime LocalMarketTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string BuildReferenceAnswer(const MarketData& data)
{
    std::string out;
    for (const auto& block : data.references) {
        // The list of tables is written below from data.tables instead, so that it agrees with the
        // column groups at the end.
        if (block.name == "tables") continue;
        out += block.name + '\n';
        for (const auto& row : block.rows)
            out += row + '\n';
        out += "\x01\n";
    }
    out += "tables\n";
    for (const auto& t : data.tables)
        out += t.name + '^' + t.description + '^' + t.flags + "^\n";
    out += "\x02\n";
    for (const auto& d : data.dictionaries) {
        out += d.name + '\n';
        for (const auto& line : d.lines)
            out += line + '\n';
        out += '\n';
    }
    out += "\x02\n";
    // Column groups carry no table name; a reader can match them only by their order, which has to
    // be that of the table list above. Groups are separated by \x01 and the last one is closed by
    // \x02.
    for (std::size_t i = 0; i < data.tables.size(); ++i) {
        for (const auto& c : data.tables[i].columns)
            out += c.line + '\n';
        out += i + 1 == data.tables.size() ? "\x02\n" : "\x01\n";
    }
    return out;
}

Market::Market(MarketData data, std::uint32_t seed)
    : data_(std::move(data)), reference_(BuildReferenceAnswer(data_)), random_(seed), clock_(LocalMarketTime)
{
    // All rows loaded from the data share this one change number, so a reader starting at cursor 0
    // gets them together.
    const std::uint64_t start = Next();
    for (const auto& def : data_.tables) {
        auto table = std::make_unique<LiveTable>(def);
        for (const auto& row : def.rows)
            table->PutLine(row, start);
        // The pointer stays valid when the unique_ptr moves into tables_ and when that vector
        // grows, since the table itself does not move.
        if (def.name == tables::kSecurities || def.feed == "instruments") instrumentTables_.push_back(table.get());
        tables_.push_back(std::move(table));
    }
    if (const ReferenceBlock* securities = data_.FindReference("securities")) {
        for (const auto& row : securities->rows) {
            const auto fields = SplitAt(row, '^');
            Instrument in;
            in.board = Field(*securities, fields, "etc_secboard");
            in.code = Field(*securities, fields, "etc_seccode");
            in.shortName = Field(*securities, fields, "etc_shortname");
            in.key = PadRight(in.board, 4) + PadRight(in.code, 12);
            in.decimals = std::max(0, kestra::AtoI(Field(*securities, fields, "etc_decimals")));
            in.lot = std::max(1, kestra::AtoI(Field(*securities, fields, "etc_lotsize")));
            // The decimals must be set before this, because ToUnits scales by them. The lower
            // bound of 1 matters as the step is a divisor here and in the price check of
            // PlaceOrder.
            in.minStep = std::max<std::int64_t>(1, ToUnits(Field(*securities, fields, "etc_minstep"), in.decimals));
            in.basePrice = Field(*securities, fields, "baseprice");
            in.instrId = Field(*securities, fields, "etc_instrid");
            const std::int64_t base = ToUnits(in.basePrice, in.decimals);
            // Rounds the base price down to the price grid: 28453 with step 5 gives last 28450,
            // bid 28445 and offer 28455. A base below one step is lifted to one step.
            in.last = std::max(in.minStep, base / in.minStep * in.minStep);
            in.bid = std::max(in.minStep, in.last - in.minStep);
            in.offer = in.last + in.minStep;
            instruments_.push_back(std::move(in));
            PublishInstrument(instruments_.back());
        }
    }
}

bool Market::ReplaceReferenceRows(std::string_view block, std::vector<std::string> rows)
{
    for (ReferenceBlock& ref : data_.references)
        if (ref.name == block) {
            // Only the reference answer follows the new rows; the instruments built from the old
            // ones in the constructor keep their values.
            ref.rows = std::move(rows);
            reference_ = BuildReferenceAnswer(data_);
            return true;
        }
    return false;
}

bool Market::ReplaceTableColumns(std::string_view table, std::vector<ColumnDef> columns)
{
    LiveTable* live = nullptr;
    for (auto& t : tables_)
        if (t->Name() == table) live = t.get();
    for (TableDef& def : data_.tables)
        if (def.name == table && live) {
            // The definition and the live table each hold the columns and must change together, or
            // the reference answer would describe other columns than the data lines have. The copy
            // is made here because the next line moves the argument away.
            def.columns = columns;
            live->SetColumns(std::move(columns), ++seq_);
            reference_ = BuildReferenceAnswer(data_);
            return true;
        }
    return false;
}

bool Market::ServeTableColumns(std::string_view table, const std::vector<std::string>& names,
                               const std::vector<ColumnDef>& added)
{
    const TableDef* def = data_.FindTable(table);
    if (!def) return false;
    std::vector<ColumnDef> columns;
    for (const std::string& name : names) {
        const auto known = [&](const ColumnDef& c) { return c.name == name; };
        // The table's own definition wins over an added one of the same name. The order of names
        // becomes the column order.
        auto it = std::find_if(def->columns.begin(), def->columns.end(), known);
        if (it != def->columns.end()) {
            columns.push_back(*it);
        } else if (auto extra = std::find_if(added.begin(), added.end(), known); extra != added.end()) {
            columns.push_back(*extra);
        } else {
            return false;
        }
    }
    // Nothing has been changed up to here, so an unknown name above leaves the table as it was.
    return ReplaceTableColumns(table, std::move(columns));
}

LiveTable* Market::FindTable(std::string_view name)
{
    for (auto& t : tables_)
        if (t->Name() == name) return t.get();
    // A name not found among the stored tables is passed on here, and callers treat a null result
    // as a table the market does not have.
    return FindOrMakeBook(name);
}

// Gives 0 to n - 1, so n must not be 0. Calls share one engine, so adding, dropping or reordering
// a call changes the values that all later ones get for the same seed.
std::uint32_t Market::Random(std::uint32_t n)
{
    // The engine's output is fixed by the standard; the reduction is ours, so
    // a seed gives the same market everywhere.
    return static_cast<std::uint32_t>(random_() % n);
}

std::string Market::FormatTime() const
{
    const MarketTime t = clock_();
    return FormatStr("%02d%02d%02d", t.hour, t.minute, t.second);
}

void Market::UpdateClock()
{
    LiveTable* table = FindTable(tables::kServerTime);
    if (!table) return;
    const MarketTime t = clock_();
    RowValues row{{"ETC_TIME", FormatStr("%02d%02d%02d", t.hour, t.minute, t.second)},
                  {"ETC_DATE", FormatStr("%02d.%02d.%04d", t.day, t.month, t.year)}};
    // The next number is offered first and taken only if the row differs, so a second call within
    // the same second causes no change for readers.
    if (table->ReplaceAll({row}, seq_ + 1)) Next();
}

void Market::PublishInstrument(const Instrument& in)
{
    if (instrumentTables_.empty()) return;
    // One row serves tables with different columns: LiveTable picks the values by column name and
    // ignores the names it lacks.
    RowValues row{{"ETC_SECBOARD", in.board},
                  {"ETC_SECCODE", in.code},
                  {"ETC_SHORTNAME", in.shortName},
                  // For instrument tables that name the instrument in this column.
                  {"ETC_SECNAME", in.shortName},
                  {"ETC_DECIMALS", std::to_string(in.decimals)},
                  {"ETC_LOTSIZE", std::to_string(in.lot)},
                  {"ETC_BID", std::to_string(in.bid)},
                  {"ETC_OFFER", std::to_string(in.offer)},
                  {"ETC_LAST", std::to_string(in.last)},
                  // For instrument tables with the price step and the valuation (the index order's figures).
                  {"ETC_MINSTEP", std::to_string(in.minStep)},
                  {"ETC_WAPRICE", std::to_string(in.last)},
                  {"ETC_VOLTODAY", std::to_string(in.volume)},
                  {"ETC_NUMTRADES", std::to_string(in.trades)},
                  {"ETC_STATUS", "N"},
                  {"ETC_BASEPRICE", in.basePrice},
                  // For instrument tables that group instruments (REPO with the CCP's linked ones).
                  {"ETC_INSTRID", in.instrId},
                  // The double's instruments are all of the stock market.
                  {"ETC_MARKETCODE", "FOND"}};
    if (!stampColumn_.empty()) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        row[stampColumn_] = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    }
    // The same number goes to all instrument tables, as they show one and the same change.
    const std::uint64_t seq = Next();
    for (LiveTable* table : instrumentTables_) {
        table->Put(row, seq, {}, in.key);
        ++publishedRows_;
    }
}

void Market::PublishOrder(const Order& o)
{
    LiveTable* table = FindTable(tables::kOrders);
    if (!table) return;
    const Instrument& in = instruments_[o.instrument];
    // The owner passed at the end hides the row from other users, and the instrument key lets the
    // security filter act on it. In a table keyed by order number, publishing again replaces the
    // earlier row.
    table->Put({{"ETC_ORDERNO", std::to_string(o.number)},
                {"ETC_ORDERTIME", o.time},
                {"ETC_STATUS", std::string(1, o.status)},
                {"ETC_BUYSELL", o.buy ? "B" : "S"},
                {"ETC_SECBOARD", in.board},
                {"ETC_SECCODE", in.code},
                {"ETC_PRICE", std::to_string(o.price)},
                {"ETC_QUANTITY", std::to_string(o.quantity)},
                {"ETC_BALANCE", std::to_string(o.balance)},
                // Its type and condition, for a table that shows them.
                {"ETC_MKTLIMIT", o.market ? "M" : "L"},
                {"ETC_IMMCANCEL", o.immCancel},
                {"ETC_ACCOUNT", o.account},
                {"CLIENTID", o.client},
                {"MEMBERID", MemberOf(o.account)},
                // What is left of the order, under its side.
                {o.buy ? "ETC_BUY" : "ETC_SELL", std::to_string(o.balance)}},
               Next(), o.owner, in.key);
}

void Market::Tick(int changes)
{
    if (instruments_.empty()) return;
    for (int k = 0; k < changes; ++k) {
        const std::size_t i = Random(static_cast<std::uint32_t>(instruments_.size()));
        Instrument& in = instruments_[i];
        // The move is between -2 and 2 price steps. From 28450 with step 5, a random 4 gives move
        // 2 and last 28460; the bid is then 28455 or 28450 and the offer 28465 or 28470.
        const std::int64_t move = static_cast<std::int64_t>(Random(5)) - 2;
        in.last = std::max(in.minStep, in.last + move * in.minStep);
        in.bid = std::max(in.minStep, in.last - in.minStep * (1 + Random(2)));
        in.offer = in.last + in.minStep * (1 + Random(2));
        const std::int64_t quantity = 1 + Random(10);
        in.volume += quantity;
        ++in.trades;
        const std::string tradeNo = std::to_string(nextTrade_++);
        // An unchanged price is reported as a buy, here and in the table of all trades.
        charts_.AddTrade(in.key, Next(), std::to_string(in.last), std::to_string(quantity), move >= 0 ? "B" : "S",
                         tradeNo, FormatTime());
        PublishChartQuote(in);
        if (LiveTable* all = FindTable(tables::kAllTrades))
            all->Put({{"ETC_TRADENO", tradeNo},
                      {"ETC_TRADETIME", FormatTime()},
                      {"ETC_BUYSELL", move >= 0 ? "B" : "S"},
                      {"ETC_SECBOARD", in.board},
                      {"ETC_SECCODE", in.code},
                      {"ETC_PRICE", std::to_string(in.last)},
                      {"ETC_QUANTITY", std::to_string(quantity)}},
                     Next(), {}, in.key);
        PublishInstrument(in);
        PublishBook(i);
        // Open orders are tried only after the bid and offer have moved. TryFill does not publish
        // the order, so that is done here, and just for those filled.
        for (Order& o : orders_)
            if (o.instrument == i && o.status == 'O' && TryFill(o)) PublishOrder(o);
    }
    // Runs once after all the price changes of this call, not after each of them.
    TickStopOrders();
}

bool Market::TryFill(Order& o)
{
    Instrument& in = instruments_[o.instrument];
    // A limit order crosses when its price reaches the opposite quote, equality included; a market
    // order crosses at once.
    const bool crosses = o.market || (o.buy ? o.price >= in.offer : o.price <= in.bid);
    if (!crosses) return false;
    // The trade is made at the quote, not at the limit: a buy at 28470 against an offer of 28465
    // trades at 28465. The whole quantity is filled, whatever its size.
    const std::int64_t price = o.buy ? in.offer : in.bid;
    const std::string time = FormatTime();
    // One trade number is used for the owner's trade, the chart line and the table of all trades,
    // so that they can be matched.
    const std::string tradeNo = std::to_string(nextTrade_++);
    // The status must be set before the position is summed below, since that loop counts only
    // orders with 'M' and this one has to be among them.
    o.status = 'M';
    o.balance = 0;
    // A market order takes the trade price here, so its published row shows what it was filled at.
    if (o.market) o.price = price;
    in.last = price;
    in.volume += o.quantity;
    ++in.trades;
    if (LiveTable* own = FindTable(tables::kOwnTrades))
        own->Put({{"ETC_TRADENO", tradeNo},
                  {"ETC_ORDERNO", std::to_string(o.number)},
                  {"ETC_TRADETIME", time},
                  {"ETC_BUYSELL", o.buy ? "B" : "S"},
                  {"ETC_SECBOARD", in.board},
                  {"ETC_SECCODE", in.code},
                  {"ETC_PRICE", std::to_string(price)},
                  {"ETC_QUANTITY", std::to_string(o.quantity)},
                  {"ETC_ACCOUNT", o.account},
                  {"MEMBERID", MemberOf(o.account)}},
                 Next(), o.owner, in.key);
    charts_.AddTrade(in.key, Next(), std::to_string(price), std::to_string(o.quantity), o.buy ? "B" : "S", tradeNo,
                     time);
    if (LiveTable* all = FindTable(tables::kAllTrades))
        all->Put({{"ETC_TRADENO", tradeNo},
                  {"ETC_TRADETIME", time},
                  {"ETC_BUYSELL", o.buy ? "B" : "S"},
                  {"ETC_SECBOARD", in.board},
                  {"ETC_SECCODE", in.code},
                  {"ETC_PRICE", std::to_string(price)},
                  {"ETC_QUANTITY", std::to_string(o.quantity)}},
                 Next(), {}, in.key);
    if (LiveTable* positions = FindTable(tables::kPositions)) {
        // The position is summed anew from the owner's filled orders in this instrument: buys of
        // 10 and 3 and a sale of 4 give 9.
        std::int64_t position = 0;
        for (const Order& other : orders_)
            if (other.owner == o.owner && other.instrument == o.instrument && other.status == 'M')
                position += other.buy ? other.quantity : -other.quantity;
        positions->Put({{"ETC_SECBOARD", in.board},
                        {"ETC_SECCODE", in.code},
                        {"ETC_ACCOUNT", o.account},
                        {"MEMBERID", MemberOf(o.account)},
                        {"CURRENTPOS", std::to_string(position)}},
                       Next(), o.owner, in.key);
    }
    PublishInstrument(in);
    return true;
}

int Market::FindInstrument(std::string_view board, std::string_view rest, std::size_t* codeWidth) const
{
    // The key is the board and the code, the code padded to 12 or not: the
    // form wins whose code is followed by the digits of price and volume.
    for (std::size_t i = 0; i < instruments_.size(); ++i) {
        const Instrument& in = instruments_[i];
        if (in.board != board) continue;
        // With code "ABCD" the digits start at offset 12 in the padded form and at offset 4 in the
        // bare one.
        for (const std::string& code : {PadRight(in.code, 12), in.code}) {
            if (rest.substr(0, code.size()) != code || rest.size() < code.size() + kPriceWidth + kVolumeWidth) continue;
            const std::string_view numbers = rest.substr(code.size(), kPriceWidth + kVolumeWidth);
            // The digits also tell apart codes that begin alike: for a text with "ABCDP", the code
            // "ABCD" matches as a prefix but is followed by "P", so the search goes on.
            if (AllDigits(numbers.substr(0, kPriceWidth)) && AllDigits(numbers.substr(kPriceWidth))) {
                *codeWidth = code.size();
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

std::string Market::PlaceOrder(std::string_view user, std::string_view text)
{
    // Recorded before any check, so refused transactions are kept as well.
    received_.push_back({std::string(user), ReadTransaction(text)});
    if (text.empty()) return std::string(kRefused);
    const char aspect = text[0];
    std::string_view transaction = text.substr(1);
    // The double holds no certificates, so it cannot check a signature.
    if (transaction.starts_with("<SMEPRO> ") || transaction.starts_with("<SIGNED> "))
        return std::string(kUnknownSignature);
    // Each handler returns an answer if the transaction is its own; the first answer ends the
    // chain, and only what they all pass over is read below as an order or a withdrawal.
    if (auto answer = PlaceFirmTransaction(text)) return *answer;
    if (auto answer = PlaceRepo(user, text)) return *answer;
    if (auto answer = PlaceDerivatives(user, text)) return *answer;
    if (auto answer = PlaceGrain(user, text)) return *answer;
    if (auto answer = PlaceTransaction(user, text)) return *answer;
    const auto blank = transaction.find(' ');
    if (blank == std::string_view::npos) return std::string(kRefused);
    const std::string_view name = transaction.substr(0, blank);
    std::string_view fields = transaction.substr(blank + 1);
    if (aspect == 'v') {  // a validated order carries its number first
        // The length is checked first because removing more characters than the view has is
        // undefined.
        if (fields.size() < kOrderNumberWidth) return std::string(kRefused);
        fields.remove_prefix(kOrderNumberWidth);
    }
    if (name == "WD_ORDER_BY_NUMBER") return Withdraw(user, fields);
    // The minimum of 21 characters covers the fixed part and the board, so the positions read
    // below exist.
    if (name != "ORDER" || fields.size() < kKeyAt + 4) return std::string(kRefused);

    std::size_t codeWidth = 0;
    const int found = FindInstrument(fields.substr(kKeyAt, 4), fields.substr(kKeyAt + 4), &codeWidth);
    if (found < 0) return std::string(kRefused);
    // With a padded code this is 17 + 4 + 12 = 33: the price takes positions 33 to 41 and the
    // volume 42 to 51. FindInstrument has already checked that all of these are digits.
    const std::size_t numbersAt = kKeyAt + 4 + codeWidth;
    Order o;
    o.instrument = static_cast<std::size_t>(found);
    o.owner = std::string(user);
    o.account = kestra::Trim(fields.substr(0, 12));
    o.buy = fields[kSideAt] == 'B';
    o.market = fields[kTypeAt] == 'M';
    o.price = kestra::AtoI64(fields.substr(numbersAt, kPriceWidth));
    o.quantity = kestra::AtoI64(fields.substr(numbersAt + kPriceWidth, kVolumeWidth));
    o.balance = o.quantity;
    const Instrument& in = instruments_[o.instrument];
    // Simple rules: some lots; a limit price on the price grid within a fifth of the last price.
    if (o.quantity <= 0) return std::string(kRefused);
    // Multiplying by 5 avoids the rounding of a division. With last 1000 and step 5, a limit of
    // 1200 passes, as 200 * 5 does not exceed 1000, while 1205 is refused.
    if (!o.market && (o.price <= 0 || o.price % in.minStep != 0 || (o.price - in.last) * 5 > in.last ||
                      (in.last - o.price) * 5 > in.last))
        return std::string(kRefused);
    // Numbers are given out after all the checks, so a refused order uses none up.
    o.number = nextOrder_++;
    o.time = FormatTime();
    orders_.push_back(std::move(o));
    // The local order has been moved from, so the stored one is used from here on.
    Order& placed = orders_.back();
    TryFill(placed);
    // Published whether it was filled or not, after the fill attempt, so that its first row
    // already shows the outcome.
    PublishOrder(placed);
    return std::string(kAccepted);
}

bool Market::FillOrder(std::string_view user, std::uint64_t number)
{
    for (Order& o : orders_) {
        if (o.number != number || o.owner != user || o.status != 'O') continue;
        Instrument& in = instruments_[o.instrument];
        (o.buy ? in.offer : in.bid) = o.price;
        if (!TryFill(o)) return false;
        PublishOrder(o);
        PublishBook(o.instrument);
        return true;
    }
    return false;
}

std::string Market::Withdraw(std::string_view user, std::string_view fields)
{
    // A text shorter than 12 characters gives a shorter piece here, which the next line refuses.
    // The number is zero-padded, so "000000000042" means order 42.
    const std::string_view number = fields.substr(0, kOrderNumberWidth);
    if (number.size() != kOrderNumberWidth || !AllDigits(number)) return std::string(kRefused);
    const auto wanted = static_cast<std::uint64_t>(kestra::AtoI64(number));
    for (Order& o : orders_) {
        if (o.number != wanted || o.owner != user) continue;
        // An order already filled or withdrawn is refused and keeps its status.
        if (o.status != 'O') return std::string(kRefused);
        o.status = 'W';
        PublishOrder(o);
        return std::string(kAccepted);
    }
    return std::string(kRefused);
}

std::string Market::InstrumentKey(std::size_t i) const
{
    // An index out of range gives an empty key.
    return i < instruments_.size() ? instruments_[i].key : std::string();
}

std::int64_t Market::LastPrice(std::string_view board, std::string_view code) const
{
    for (const auto& in : instruments_)
        if (in.board == board && in.code == code) return in.last;
    // Instruments start at one price step or more, so -1 cannot be mistaken for a starting price.
    return -1;
}

}  // namespace kestra::testing
