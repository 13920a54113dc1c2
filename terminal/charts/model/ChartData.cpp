/*
 * Keeps a chart's bars day by day and fills them from two sides: live lines of trades and quotes
 * through ApplyUpdate, and archive day files through AddArchiveData. Each day has a source and a
 * display series that are given the same records, the display in the chart's period. The days, the
 * indicator values and the MetaStock fields are guarded by the rows lock, which methods here take
 * again while already holding it, so it has to be recursive. Live trades also go to the MetaStock
 * feed in rising trade number. Views are notified after the locked blocks, once the axis parts are
 * rebuilt.
 */
#include "terminal/charts/model/ChartData.h"

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/ArchiveDayFile.h"
#include "terminal/tables/CTRowSet.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace kestra::charts {
namespace {

constexpr std::string_view kEndOfBlock = "\x01";

// The size test asks for at least one character before a two-character suffix, so a bare "^F" does
// not match.
bool EndsWith(std::string_view key, std::string_view suffix) { return key.size() > 2 && key.ends_with(suffix); }

// The key the row set indexes: a two-character "^x" market suffix left off.
std::string_view LookupKey(std::string_view key)
{
    // "ABC^D" becomes "ABC", while "^D" alone is too short and stays whole.
    if (key.size() >= 3 && key[key.size() - 2] == '^') key.remove_suffix(2);
    return key;
}

// The parts are views into the line, so it must stay unchanged while they are in use. Empty fields
// are kept: "a^^b" gives three parts and an empty line gives one empty part, so callers may read
// the first element without a test.
std::vector<std::string_view> Split(std::string_view line, char separator)
{
    std::vector<std::string_view> out;
    for (;;) {
        const auto at = line.find(separator);
        out.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + 1);
    }
    return out;
}

// substr throws when the position lies past the end of the text, so the length has to be checked
// before the call.
int Digits(std::string_view text, std::size_t at, std::size_t n) { return kestra::AtoI(text.substr(at, n)); }

// A MetaStock value: the product truncated toward zero; nothing when it does
// not fit 32 bits.
std::optional<std::int32_t> Fits32(double value)
{
    // NaN has to be caught here: its comparisons are false, so it would pass the range test below
    // and reach a cast that is undefined for it.
    if (!std::isfinite(value)) return std::nullopt;
    const double t = std::trunc(value);
    // Tested after truncation, so 2147483647.9 still fits as 2147483647.
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(t);
}

std::optional<MetaStockTradeRecord> MakeRecord(const std::string& symbol, std::initializer_list<double> values,
                                               std::time_t time)
{
    MetaStockTradeRecord record;
    record.symbol = symbol;
    std::size_t i = 0;
    for (double v : values) {
        const auto fitted = Fits32(v);
        if (!fitted) return std::nullopt;
        record.values[i++] = *fitted;
    }
    std::tm tm{};
    if (!SplitUtc(time, tm)) return std::nullopt;
    // std::tm counts years from 1900 and months from zero.
    record.utc = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return record;
}

// Record times of one day file as calendar times. The local calendar is asked
// once per file: a record of the file's own day, on a day without a clock
// change, is its midnight plus the seconds since; any other record is
// converted on its own.
class RecordClock {
public:
    explicit RecordClock(CTime64 first)
    {
        day_ = DayIndex(first.GetValue());
        try {
            CTime64 date(day_ * CTime64::kMsPerDay);
            midnight_ = date.GetDateAsTime();
            date.AddDays(1);
            // A day on which the clock moves by an hour lasts 82800 or 90000 seconds and fails
            // this test, so its records are converted one by one.
            uniform_ = date.GetDateAsTime() - midnight_ == 86400;
        } catch (const std::invalid_argument&) {
            // With no calendar date for the first record the short cut stays off; ToTime and
            // DateOf then convert each record themselves and may throw for it.
            uniform_ = false;
        }
    }
    // Throws std::invalid_argument when the calendar cannot form the time.
    std::time_t ToTime(CTime64 time) const
    {
        const std::int64_t value = time.GetValue();
        // A record 36000500 ms into the day gives midnight plus 36000 seconds; the division drops
        // the half second.
        if (uniform_ && DayIndex(value) == day_) return midnight_ + (value - day_ * CTime64::kMsPerDay) / 1000;
        return time.GetDateTimeRecord();
    }
    std::time_t DateOf(CTime64 time) const
    {
        if (uniform_ && DayIndex(time.GetValue()) == day_) return midnight_;
        return time.GetDateAsTime();
    }

private:
    static std::int64_t DayIndex(std::int64_t value)
    {
        std::int64_t day = value / CTime64::kMsPerDay;
        // Division truncates toward zero, so a negative value with a remainder is moved one day
        // down: -1 ms belongs to day -1, not to day 0.
        if (value % CTime64::kMsPerDay < 0) --day;
        return day;
    }

    std::int64_t day_ = 0;
    std::time_t midnight_ = 0;
    bool uniform_ = false;
};

}  // namespace

std::string AreaCaption(std::string_view key, const std::string& name, const std::string& code)
{
    if (EndsWith(key, "^F")) return TrimRight(code);
    if (!EndsWith(key, "^D")) return name;
    std::string caption = name;
    // Longer prefixes come first, since only the first match is cut: with "Фьючерс" ahead,
    // "Фьючерс на X" would keep " на X". The literals go through W so that they are compared, and
    // their length counted, in the encoding of the name.
    for (const char* prefix : {"Фьючерс на ", "Фьючерс ", "Фьючерс", "Фьюч. "}) {
        const std::string cp = W(prefix);
        if (caption.starts_with(cp)) {
            caption.erase(0, cp.size());
            break;
        }
    }
    CapitalizeFirst(caption);
    return caption;
}

CChartData::CChartData(ChartServices services, ChartSessionRules rules) : services_(services), rules_(rules) { Init(); }

CChartData::CChartData(ChartServices services, ChartSessionRules rules, std::string_view key, const CTRowSet* rows,
                       ChartSource source)
    : services_(services), rules_(rules)
{
    Init();
    BindSecurity(key, rows, source);
}

CChartData::~CChartData() = default;

void CChartData::Init()
{
    period_ = kDefaultPeriod;
    days_.SetPeriod(kDefaultPeriod);
    splitDays = PeriodAt(kDefaultPeriod).historyLimitDays;
    splitPeriod = 1;
    timeBegin = timeEnd = std::time(nullptr);
    view.timeStartGood = MakeLocalTime(2000, 1, 1, 9, 0, 0).value_or(0);
    view.timeEndGood = MakeLocalTime(2000, 1, 1, 14, 0, 0).value_or(0);
    // A chart made without a security counts as bound. BindSecurity clears the flag first and sets
    // it again only when the row has been found.
    bound_ = true;
}

bool CChartData::BindSecurity(std::string_view key, const CTRowSet* rows, ChartSource source)
{
    bound_ = false;
    rows_ = rows;
    source_ = source;
    key_.assign(key);
    // The key and the table name are set before anything can fail, so a chart that could not be
    // bound still has them.
    SetTableName(key_);
    if (!rows) return false;
    std::lock_guard lock(rows->GetRowsLock());
    // The index is good only while the row set stands still, so the search and the reading of the
    // row share one hold of its lock.
    const int index = rows->FindRowIndex(LookupKey(key_));
    if (index < 0) return false;
    ReadInstrumentInfo(*rows, index);
    // Needs name_ and code_, so it has to follow ReadInstrumentInfo.
    areaCaption_ = AreaCaption(key_, name_, code_);
    bound_ = true;
    return true;
}

// Needs key_ already set, since its suffix decides which name column is read. A column or row that
// is missing leaves the members as they were.
void CChartData::ReadInstrumentInfo(const CTRowSet& rows, int index)
{
    const CTRow* row = rows.GetRow(index);
    if (!row) return;
    const CTHeader& header = rows.GetHeader();
    if (header.GetBoardColumn() >= 0) board_ = row->GetText(header.GetBoardColumn());
    if (header.GetSecurityColumn() >= 0) code_ = row->GetText(header.GetSecurityColumn());
    if (const std::string* name = row->GetTextByName(EndsWith(key_, "^D") ? "etc_secname" : "etc_shortname"))
        name_ = *name;
    if (const std::string* boardName = row->GetTextByName("etc_boardname")) boardName_ = *boardName;
    if (const std::string* lot = row->GetTextByName("etc_lotsize")) lotSize_ = AtoI(*lot);
    decimals_ = row->GetDecimals();
    if (const std::string* open = row->GetTextByName("opentime")) openTime_ = AtoF(*open);
    if (const std::string* close = row->GetTextByName("closetime")) closeTime_ = AtoF(*close);
}

std::string CChartData::GetSourceTableName() const { return EndsWith(key_, "^I") ? "INDEXES" : "ALL_TRADES"; }

std::string CChartData::GetName() const { return GetTableName() + "C"; }

std::string CChartData::GetChartTitle() const
{
    const std::string period = W(PeriodAt(GetPeriod()).title);
    if (EndsWith(key_, "^F"))
        return FormatStr(W("%s - %s - График (%s)").c_str(), name_.c_str(), boardName_.c_str(), period.c_str());
    if (EndsWith(key_, "^D")) return FormatStr(W("%s - График (%s)").c_str(), name_.c_str(), period.c_str());
    return FormatStr(W("%s - %s (%s %s) - График (%s)").c_str(), name_.c_str(), boardName_.c_str(), board_.c_str(),
                     code_.c_str(), period.c_str());
}

bool CChartData::ExchangeForTrades() const { return source_ != ChartSource::Other; }

// When true, an archive day starts at the trading opening with the filter for earlier bars
// switched on, and bars of a daily period are placed at the opening. It depends on the market as
// well as the source, unlike ExchangeForTrades.
bool CChartData::ExchangeForArchive() const
{
    return (source_ == ChartSource::Securities || source_ == ChartSource::Indexes) && rules_.micexMarket != 2;
}

// The length picks the format: "093005" and "93005" both mean 09:30:05 of the current local day,
// and 14 characters carry the date as well, year first. On any other length it returns false with
// the current time left in the argument, so callers must test the result.
bool CChartData::ParseTradeTime(std::string_view text, std::time_t& time)
{
    time = std::time(nullptr);
    std::tm today{};
    if (!SplitLocal(time, today)) return false;
    std::optional<std::time_t> t;
    if (text.size() == 6) {
        t = MakeLocalTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, Digits(text, 0, 2), Digits(text, 2, 2),
                          Digits(text, 4, 2));
    } else if (text.size() == 5) {
        t = MakeLocalTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, Digits(text, 0, 1), Digits(text, 1, 2),
                          Digits(text, 3, 2));
    } else if (text.size() == 14) {
        t = MakeLocalTime(Digits(text, 0, 4), Digits(text, 4, 2), Digits(text, 6, 2), Digits(text, 8, 2),
                          Digits(text, 10, 2), Digits(text, 12, 2));
    }
    if (!t) return false;
    time = *t;
    return true;
}

int CChartData::ApplyUpdate(CAutoBuffer* buffer)
{
    CTableProcess::ApplyUpdate(buffer);
    bool reset = false;
    {
        std::lock_guard lock(GetRowsLock());
        if (IsResetOnNextUpdate()) {
            SetResetOnNextUpdate(false);
            SetUpdateToken("-1");
            // The server's first block after the chart was opened finds it
            // holding only the days its history request reads: they stay,
            // and that request stands, so an opening runs the downloader
            // once. A reset after live data starts the chart afresh.
            if (liveSinceReset_ || !archivePending_) {
                days_.Clear();
                archivePending_ = false;
                // A plain pointer into days_, so it has to go when the days are cleared.
                lastLiveDay_ = nullptr;
                liveSinceReset_ = false;
                reset = true;
            }
        }
    }
    // Made after the locked block, so this method does not hold the rows lock while calling the
    // history service.
    if (reset) RequestHistory(true, false);
    // A null buffer still carries out a pending reset; it only adds no lines.
    if (!buffer) return 0;

    int counted = 0;
    std::string line;
    while (buffer->ReadLine(line)) {
        if (line.empty()) continue;
        if (line == kEndOfBlock) {
            // The line after the end mark is the token for the next update. Lines beyond it are
            // left unread.
            if (buffer->ReadLine(line)) SetUpdateToken(line);
            break;
        }
        // Counted before the line is checked, so lines skipped as too short also count toward
        // kLargeBlockLines and cause a notification.
        ++counted;
        const std::vector<std::string_view> f = Split(line, '^');
        // A line that does not start with '#' is a trade: price, quantity, a field not used here,
        // trade number and time.
        if (f[0].empty() || f[0][0] != '#') {
            if (f.size() < 5) continue;
            const double price = ParseDouble(f[0]);
            const double quantity = ParseDouble(f[1]);
            // A quantity of 3 with a lot size of 10 makes a volume of 30.
            AddTrade(price, quantity, quantity * lotSize_, f[3], f[4]);
        } else if (f[0] == "#BIDOFFER") {
            if (f.size() < 4) continue;
            AddBidOffer(ParseDouble(f[1]), ParseDouble(f[2]), f[3]);
        }
    }
    SetAwaitingData(false);
    if (counted > 0) {
        {
            std::lock_guard lock(GetRowsLock());
            liveSinceReset_ = true;
            // Done once for the block rather than after each trade.
            days_.BuildAxeParts();
        }
        NotifyViews(kRowsChanged, 0);
    }
    return counted >= kLargeBlockLines ? 1 : 0;
}

// The caller must hold the rows lock. A day already held is returned as it stands, so the other
// arguments matter only for a new one. The filter and the periods are set here, before the first
// record is added.
CChartDay* CChartData::DayFor(std::time_t date, bool dropBeforeOpen, std::time_t first, std::time_t end,
                              int sourcePeriod)
{
    if (CChartDay* day = days_.FindDay(date)) return day;
    CChartDay* day = days_.AddDay(date, first, end);
    day->source.SetDropBeforeOpen(dropBeforeOpen, rules_.tradeOpenSeconds);
    day->display.SetDropBeforeOpen(dropBeforeOpen, rules_.tradeOpenSeconds);
    day->source.SetPeriod(sourcePeriod);
    day->display.SetPeriod(GetPeriod());
    return days_.FindDay(date);
}

void CChartData::AddTrade(double price, double quantity, double volume, std::string_view number,
                          std::string_view timeText)
{
    std::time_t time = 0;
    if (!ParseTradeTime(timeText, time)) return;
    const bool exchange = ExchangeForTrades();
    // Such prices arrive without their decimal point: 12345 with two decimals becomes 123.45.
    if (exchange) price /= std::pow(10.0, decimals_);
    const std::int64_t tradeNumber = AtoI64(number);

    std::optional<MetaStockTradeRecord> tick;
    bool unfit = false;
    if (services_.feed && services_.feed->IsExportAllowed()) {
        std::lock_guard lock(GetRowsLock());
        // Only a number above the last one passes, so trades repeated after a reset are not
        // exported twice. The number is noted before the record is built, so a trade that does not
        // fit is journalled once and not tried again.
        if (exportEnabled_ && exportActive_ && tradeNumber > lastMetaStockTrade_ && price > 0 && volume > 0) {
            lastMetaStockTrade_ = tradeNumber;
            // Prices go out in thousandths: 12.5 becomes 12500, and a price of 2147484 no longer
            // fits 32 bits.
            tick = MakeRecord(metaStockSymbol_, {price * 1000, 0, 0, 0, price * 1000, 0, 1000, volume, 0}, time);
            unfit = !tick;
        }
    }
    if (tick) services_.feed->Push({std::move(*tick)});
    if (unfit) Journal(W("Сделка не передана в MetaStock: значение вне допустимого диапазона ") + std::string(number));

    std::lock_guard lock(GetRowsLock());
    const auto date = LocalMidnight(time);
    if (!date) return;
    // Every day the chart holds has bars: the time axis runs from the first
    // day's first bar to the last day's end, and the views look for today's
    // bars in today's day. A trade the filter refuses (one before the trading
    // opening) therefore adds no day; otherwise, before the opening, today's
    // empty day would end the axis at nothing and hide the whole history.
    const bool dropBeforeOpen = exchange && rules_.micexMarket != 2;
    // The export above has already run, so a trade refused here may still have gone to MetaStock.
    if (const CChartDay* held = days_.FindDay(*date)) {
        if (!held->display.Accepts(time)) return;
    } else if (dropBeforeOpen && BeforeTradingOpen(time, rules_.tradeOpenSeconds)) {
        return;
    }
    CChartDay* day = DayFor(*date, dropBeforeOpen, 0, 0, kTicksPeriod);
    if (!day) return;
    // The trade opens another day than the last live one, so the placeholders of the day left
    // behind are switched off.
    if (lastLiveDay_ && lastLiveDay_ != day) lastLiveDay_->display.UpdateEmptyBars(false);
    if (day->display.Points().empty()) day->firstTime = time;
    day->endTime = day->lastTradeTime = time;
    // The setting is remembered, the placeholders are switched off while the tick is added, and
    // then the setting is applied again. That last call also returns the day's end, replacing the
    // trade time stored just above.
    const bool placeholders = day->display.GetPlaceholdersOn();
    day->display.UpdateEmptyBars(false);
    day->source.AddTick(time, price, volume, tradeNumber);
    day->display.AddTick(time, price, volume, tradeNumber);
    day->endTime = day->display.UpdateEmptyBars(placeholders);
    Calculate(false);
    lastLiveDay_ = day;
}

void CChartData::AddBidOffer(double bid, double offer, std::string_view timeText)
{
    std::time_t time = 0;
    if (!ParseTradeTime(timeText, time)) return;
    std::lock_guard lock(GetRowsLock());
    const auto date = LocalMidnight(time);
    if (!date) return;
    // The bid and offer lines are drawn along a day's bars: a quote of a day
    // without bars yet (before the opening, or before its first trade) has
    // nowhere to go and would only leave a day without bars behind.
    CChartDay* day = days_.FindDay(*date);
    if (!day) return;
    // Each series gets the quote with its own period length, as the two may differ.
    for (CStockChartData* series : {&day->display, &day->source}) {
        series->BidLine().AddItem(time, bid, series->GetPeriodSeconds());
        series->OfferLine().AddItem(time, offer, series->GetPeriodSeconds());
    }
}

void CChartData::AddArchiveData(std::string_view bytes, bool notify)
{
    const auto file = ArchiveDayFile::Open(bytes);
    if (!file) return;
    {
        std::lock_guard lock(GetRowsLock());
        std::time_t first = 0, last = 0;
        try {
            first = file->Header().first.GetDateTimeRecord();
            // One period is added so that the day's end lies past the start of its last bar.
            last = file->Header().last.GetDateTimeRecord() + GetPeriodSpan();
        } catch (const std::invalid_argument&) {
            return;  // a header the calendar cannot hold: the file is dropped
        }
        const auto date = LocalMidnight(first);
        if (!date) return;
        // A day the chart holds already is not read again: archive bars never
        // merge, so a second reading would count every bar twice.
        if (const CChartDay* held = days_.FindDay(*date); held && !held->source.Points().empty()) return;
        const bool exchange = ExchangeForArchive();
        const std::time_t dayFirst = exchange ? *date + rules_.tradeOpenSeconds : first;
        CChartDay* day = DayFor(*date, exchange, dayFirst, last, GetPeriod());
        if (!day) return;
        std::size_t added = 0;
        if (!file->Header().HoldsTicks()) {
            // Both series read the same bytes, but only the count of the display series decides
            // whether the file added something.
            ParseArchiveBars(day->source, bytes);
            added = ParseArchiveBars(day->display, bytes);
        } else {
            ParseArchiveTicks(day->source, bytes);
            added = ParseArchiveTicks(day->display, bytes);
        }
        // A file whose every record was dropped (or that holds none) leaves
        // no day without bars behind.
        if (day->display.Points().empty()) {
            // Cleared before the removal, which would leave the pointer dangling.
            if (lastLiveDay_ == day) lastLiveDay_ = nullptr;
            days_.RemoveDay(*date);
        }
        if (added == 0) return;
        // Only marks the indicators and the axis as out of date; NotifyViews() brings them up to
        // date. A caller that passes notify as false has to call it after its batch.
        archiveAdded_ = true;
    }
    if (notify) NotifyViews();
}

void CChartData::NotifyViews()
{
    {
        // The indicators and the axis parts are recalculated once for a batch
        // of days rather than once per day file.
        std::lock_guard lock(GetRowsLock());
        if (archiveAdded_) {
            archiveAdded_ = false;
            ClearIndicatorValues(-1);
            Calculate(true);
            days_.BuildAxeParts();
        }
    }
    CTableProcess::NotifyViews(kRowsChanged, 0);
}

std::size_t CChartData::ParseArchiveBars(CStockChartData& series, std::string_view bytes)
{
    const auto file = ArchiveDayFile::Open(bytes);
    if (!file || file->Header().HoldsTicks()) return 0;
    // A daily bar keeps only its date and is placed at the opening; with an earlier time of day
    // the filter would drop it.
    const bool dailyOpen = IsDailyPeriod(GetPeriod()) && ExchangeForArchive();
    const RecordClock clock(file->Header().first);
    series.Points().reserve(series.Points().size() + file->RecordCount());
    std::size_t added = 0;
    for (std::size_t i = 0; i < file->RecordCount(); ++i) {
        const ArchiveBarRecord r = file->Bar(i);
        std::time_t time = 0;
        try {
            time = dailyOpen ? clock.DateOf(r.time) + rules_.tradeOpenSeconds : clock.ToTime(r.time);
        } catch (const std::invalid_argument&) {
            break;  // the rest of the file cannot be trusted; what was added stays
        }
        // An index keeps this field as it is. For other sources it is divided by the open: 5000 at
        // an open of 250 gives a volume of 20.
        double volume = r.sixth;
        if (source_ != ChartSource::Indexes) {
            // Turnover over the open; a zero open gives no volume rather than infinity.
            volume = r.open != 0 ? r.sixth / r.open : 0;
            // A damaged or very small open can still make the quotient infinite or NaN.
            if (!std::isfinite(volume)) volume = 0;
        }
        // The position in the file, from 1, stands in for the first and last trade number; bars
        // left out use up a number too.
        const auto ordinal = static_cast<std::int64_t>(i + 1);
        // A bar before the trading opening is left out; the others still come.
        if (series.AddBar(time, r.low, r.high, r.open, r.close, volume, ordinal, ordinal)) ++added;
    }
    return added;
}

// Returns 0 for a file of bars. The quantity is passed on undivided, and a time the calendar
// cannot form ends the reading while the ticks already added stay.
std::size_t CChartData::ParseArchiveTicks(CStockChartData& series, std::string_view bytes)
{
    const auto file = ArchiveDayFile::Open(bytes);
    if (!file || !file->Header().HoldsTicks()) return 0;
    const RecordClock clock(file->Header().first);
    series.Points().reserve(series.Points().size() + file->RecordCount());
    std::size_t added = 0;
    for (std::size_t i = 0; i < file->RecordCount(); ++i) {
        const ArchiveTickRecord r = file->Tick(i);
        std::time_t time = 0;
        try {
            time = clock.ToTime(r.time);
        } catch (const std::invalid_argument&) {
            break;
        }
        if (series.AddTick(time, r.price, r.quantity, static_cast<std::int64_t>(i + 1))) ++added;
    }
    return added;
}

// An index out of range changes nothing. Without rebuild only the index changes and the days keep
// their old period, so the caller has to call days_.SetPeriod itself, as ChangePeriod does.
void CChartData::SetPeriod(int index, bool rebuild)
{
    if (index < 0 || index >= kChartPeriodCount) return;
    period_ = index;
    if (rebuild) {
        std::lock_guard lock(GetRowsLock());
        days_.SetPeriod(index);
    }
}

std::int64_t CChartData::GetPeriodSpan() const
{
    std::lock_guard lock(GetRowsLock());
    return days_.GetPeriodSeconds();
}

void CChartData::ChangePeriod(int index)
{
    if (index < 0 || index >= kChartPeriodCount) return;
    const int old = GetPeriod();
    archivePending_ = false;
    // Set before the request, so the new period is already in force when the request is queued;
    // the days held are rebuilt afterwards under the lock.
    SetPeriod(index, false);
    RequestHistory(index < old, false);
    {
        std::lock_guard lock(GetRowsLock());
        days_.SetPeriod(index);
        days_.BuildAxeParts();
        RecalcIndicators();
    }
    NotifyViews(kRowsChanged, 0);
}

namespace {

// Every bar of every day's display series, newest first, for the indicators.
class DayBars : public IIndicatorBars {
public:
    explicit DayBars(CChartDays& days) : days_(days) {}
    // A visitor that returns false ends the whole walk, not just the current day, so an indicator
    // with enough bars does not go through the older ones. The rows lock must be held meanwhile.
    void WalkNewestFirst(const std::function<bool(const SIndicatorBar&)>& visit) override
    {
        const auto& days = days_.Days();
        for (auto it = days.rbegin(); it != days.rend(); ++it)
            if (!VisitPointsNewestFirst((*it)->display.Points(), visit)) return;
    }

private:
    CChartDays& days_;
};

}  // namespace

// A negative serial clears the values of all indicators and marks the bars as not calculated. Any
// other serial removes one indicator's values and leaves the mark, since the remaining values
// still hold.
void CChartData::ClearIndicatorValues(long serial)
{
    std::lock_guard lock(GetRowsLock());
    for (const auto& day : days_.Days()) {
        for (SStockChartPoint& bar : day->display.Points()) {
            if (serial < 0)
                bar.indicatorValues.RemoveAll();
            else
                bar.indicatorValues.RemoveKey(serial);
            if (serial < 0) bar.valuesCalculated = false;
        }
    }
}

void CChartData::RecalcIndicator(const CCustomIndicator* indicator)
{
    std::lock_guard lock(GetRowsLock());
    // Null stands for all indicators, as -1 clears every value.
    ClearIndicatorValues(indicator ? indicator->GetSerial() : -1);
    Calculate(true);
}

void CChartData::RemoveIndicator(const CCustomIndicator* indicator)
{
    if (!indicator) return;
    std::lock_guard lock(GetRowsLock());
    // Read before Remove, which may end the indicator's life.
    const long serial = indicator->GetSerial();
    indicators_.Remove(indicator);
    ClearIndicatorValues(serial);
}

// Takes no lock itself, so callers must hold the rows lock. A live trade passes false, while new
// archive days and cleared values pass true.
void CChartData::Calculate(bool full)
{
    if (indicators_.GetIndicators().empty()) return;
    DayBars bars(days_);
    indicators_.Calculate(bars, full);
}

void CChartData::SetMetaStockSymbol(std::string symbol)
{
    std::lock_guard lock(GetRowsLock());
    metaStockSymbol_ = std::move(symbol);
}

void CChartData::SetMetaStockExport(bool enabled, bool active)
{
    std::lock_guard lock(GetRowsLock());
    exportEnabled_ = enabled;
    exportActive_ = active;
}

bool CChartData::IsMetaStockExportEnabled() const
{
    std::lock_guard lock(GetRowsLock());
    return exportEnabled_;
}

bool CChartData::IsMetaStockExportActive() const
{
    std::lock_guard lock(GetRowsLock());
    return exportActive_;
}

std::string CChartData::GetMetaStockSymbol() const
{
    std::lock_guard lock(GetRowsLock());
    return metaStockSymbol_;
}

// The enabled flag stays, so the chart can be exported again. With the number back at zero, the
// next export accepts trades from the lowest number on.
void CChartData::StopMetaStockTrades()
{
    std::lock_guard lock(GetRowsLock());
    exportActive_ = false;
    lastMetaStockTrade_ = 0;
}

void CChartData::ExportBarsToMetaStock()
{
    if (!services_.feed || !services_.feed->IsExportAllowed()) return;
    const auto today = LocalMidnight(std::time(nullptr));
    if (!today) return;
    std::vector<MetaStockTradeRecord> records;
    std::size_t skipped = 0;
    {
        std::lock_guard lock(GetRowsLock());
        CChartDay* day = days_.FindDay(*today);
        // Without a day for today nothing is sent and the export flags stay as they were.
        if (!day) return;
        double previousClose = 0;
        for (const SStockChartPoint& p : day->source.Points()) {
            auto record = MakeRecord(metaStockSymbol_,
                                     {p.close * 1000, p.open * 1000, p.high * 1000, p.low * 1000,
                                      (p.high - p.low) * 1000, previousClose * 1000, 1000, std::trunc(p.volume), 0},
                                     p.time);
            if (record)
                records.push_back(std::move(*record));
            else
                ++skipped;
            // Moved on for a skipped bar as well: the next bar needs its true previous close, and
            // trades already inside these bars must not be sent again by AddTrade.
            previousClose = p.close;
            lastMetaStockTrade_ = std::max(lastMetaStockTrade_, p.lastTrade);
        }
        // The chart lock is held: the queue's lock comes after it.
        services_.feed->Push(std::move(records));
        // Set before the lock is released, so the next trade that takes it finds the export active
        // and lastMetaStockTrade_ already raised to the bars sent.
        exportEnabled_ = exportActive_ = true;
    }
    if (skipped > 0)
        Journal(W("Бары не переданы в MetaStock: значение вне допустимого диапазона, ") + std::to_string(skipped));
}

bool CChartData::RequestHistory(bool keepFromToday, bool reload)
{
    if (!services_.history) return false;
    // shared_from_this needs a chart owned by a shared_ptr and throws otherwise, so this cannot be
    // called from the constructor.
    return services_.history->QueueArchiveRequest(shared_from_this(), keepFromToday, reload);
}

std::string CChartData::GetBoard() const { return board_; }

std::string CChartData::GetCode() const { return code_; }

ArchiveHistory CChartData::GetHistory() const { return {splitPeriod, splitDays, timeBegin, timeEnd}; }

void CChartData::PruneDaysBefore(std::time_t cutOffMidnight)
{
    std::lock_guard lock(GetRowsLock());
    days_.RemoveDaysBefore(cutOffMidnight);
    // The day may just have been removed, so the pointer is only compared by address and not
    // followed.
    if (lastLiveDay_) {
        bool kept = false;
        for (const auto& day : days_.Days())
            kept = kept || day.get() == lastLiveDay_;
        if (!kept) lastLiveDay_ = nullptr;
    }
    days_.SetPeriod(GetPeriod());
    days_.BuildAxeParts();
}

bool CChartData::HoldsDay(std::time_t midnight)
{
    std::lock_guard lock(GetRowsLock());
    return days_.FindDay(midnight) != nullptr;
}

void CChartData::Journal(std::string_view text)
{
    if (services_.journal) services_.journal->AddJournalLine(text);
}

ChartTimeMapping TimeMappingOf(CChartData& chart)
{
    // The functions keep this plain pointer, so the mapping must not outlive the chart.
    CChartData* c = &chart;
    ChartTimeMapping m;
    m.pixelToTime = [c](double x) { return c->WithDays([x](CChartDays& d) { return d.PixelToTime(x); }); };
    m.fractionToTime = [c](double f) { return c->WithDays([f](CChartDays& d) { return d.FractionToTime(f); }); };
    m.timeToFraction = [c](std::time_t t) {
        return c->WithDays([t](CChartDays& d) {
            // The flag is dropped, so callers of the mapping get the fraction without learning
            // whether the time lay outside the axis.
            bool outside = false;
            return d.TimeToFraction(t, outside);
        });
    };
    return m;
}

}  // namespace kestra::charts
