// The chart model fed by hand: live blocks, archive day files (bytes written
// here from the layout, not by any encoder of the code) and period changes.
#include "terminal/charts/model/ChartData.h"

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/ArchiveDayFile.h"
#include "terminal/tables/CTRowSet.h"
#include "tests/terminal/charts/model/ChartTestSupport.h"

#include <string>

namespace kestra::charts::test {
namespace {

// Little-endian bytes of a 64-bit value.
std::string Le(std::int64_t v)
{
    // The cast to unsigned happens before the shift, so a negative value gives its two's
    // complement bytes, low byte first. The negative tick price in the first test depends on this.
    std::string out;
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i) & 0xff);
    return out;
}

// 2024-03-05 at the time, as milliseconds since 2000-01-01 local.
std::int64_t Ms(int hour, int minute)
{
    // The constant is 64-bit so that the whole sum is worked out in 64 bits. Ms(10, 31) is
    // (762912000 + 36000 + 1860) * 1000 = 762949860000, far beyond an int.
    constexpr std::int64_t kDay = 8830;  // days from 2000-01-01 to 2024-03-05
    return (kDay * 86400 + hour * 3600 + minute * 60) * 1000;
}

// Builds the 32 bytes that stand before the records: first time, last time, eight zero bytes, the
// kind byte at offset 24 and seven bytes of padding. Kind 1 announces bars and kind 0 ticks, which
// decides the record size the reader uses.
std::string Header(std::int64_t first, std::int64_t last, char kind)
{
    return Le(first) + Le(last) + std::string(8, '\0') + kind + std::string(7, '\0');
}

// open 100.5 (1005, 1 decimal), close 101, low 99.75 (9975, 2), high 102, turnover 2010.
std::string Bar(std::int64_t time, std::int64_t openPacked = 1005 << 4 | 1)
{
    // A packed number keeps its count of decimals in the low four bits and its digits above them,
    // so 9975 << 4 | 2 reads as 99.75 and 101 << 4 as plain 101. The six fields make a 48-byte
    // record. Low comes before high and close before low, so a new field order here would swap
    // prices without any decoding error.
    return Le(time) + Le(openPacked) + Le(101 << 4) + Le(9975 << 4 | 2) + Le(102 << 4) + Le(2010 << 4);
}

// Sets the fixed zone before the chart exists, since the tests compare its times with At and
// Today. The empty services mean that no history store, export feed or journal is attached, so
// tests that need one build their own chart.
std::shared_ptr<CChartData> Chart(ChartSource source = ChartSource::Other, int period = 1)
{
    UseFixedZone();
    auto chart = std::make_shared<CChartData>(ChartServices{}, ChartSessionRules{});
    chart->BindSecurity("X", nullptr, source);
    chart->SetPeriod(period, true);
    return chart;
}

TEST(ArchiveDayFile, DecodesAHandBuiltFileAndIgnoresATrailingPartialRecord)
{
    // The file is 32 + 2 * 48 + 10 = 138 bytes. The ten spare bytes are less than a record, so the
    // count stays at two.
    const std::string bytes = Header(Ms(10, 31), Ms(10, 32), 1) + Bar(Ms(10, 31)) + Bar(Ms(10, 32)) + "0123456789";
    const auto file = ArchiveDayFile::Open(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Header().first.GetValue(), Ms(10, 31));
    EXPECT_EQ(file->Header().last.GetValue(), Ms(10, 32));
    EXPECT_FALSE(file->Header().HoldsTicks());
    ASSERT_EQ(file->RecordCount(), 2u);
    const ArchiveBarRecord r = file->Bar(1);
    EXPECT_EQ(r.time.GetValue(), Ms(10, 32));
    EXPECT_DOUBLE_EQ(r.open, 100.5);
    EXPECT_DOUBLE_EQ(r.close, 101);
    EXPECT_DOUBLE_EQ(r.low, 99.75);
    EXPECT_DOUBLE_EQ(r.high, 102);
    EXPECT_DOUBLE_EQ(r.sixth, 2010);

    // A tick record has 24 bytes: time, price and quantity. The price -15 << 4 | 1 is -239; its
    // low four bits still give one decimal and the rest gives -15, hence -1.5. The sign must
    // survive both the packing and the widening to 64 bits.
    const std::string ticks = Header(Ms(11, 0), Ms(11, 0), 0) + Le(Ms(11, 0)) + Le(-15 << 4 | 1) + Le(7 << 4) + "xx";
    const auto tickFile = ArchiveDayFile::Open(ticks);
    ASSERT_TRUE(tickFile);
    ASSERT_EQ(tickFile->RecordCount(), 1u);
    EXPECT_DOUBLE_EQ(tickFile->Tick(0).price, -1.5);
    EXPECT_DOUBLE_EQ(tickFile->Tick(0).quantity, 7);
    // One byte short of a full header, so the file is refused as a whole.
    EXPECT_FALSE(ArchiveDayFile::Open(std::string(31, '\0')));
}

TEST(ChartData, TheCaptionBehindTheChartNamesTheInstrumentAsItsMarketWritesIt)
{
    const struct {
        const char* key;
        const char* name;
        const char* code;
        const char* caption;
    } cases[] = {
        {"TQBRKDRE        ", "Кедр-Энерго", "KDRE        ", "Кедр-Энерго"},
        {"RTSI^I", "Индекс РТС", "RTSI", "Индекс РТС"},
        {"KDZ4^F", "KDRE-12.24", "KDZ4        ", "KDZ4"},
        {"FOBRKDRZ4^D", "Фьючерс на кедр", "KDRZ4", "Кедр"},
        {"FOBRKDRZ4^D", "Фьючерс Кедр-Энерго 12.24", "KDRZ4", "Кедр-Энерго 12.24"},
        {"FOBRKDRZ4^D", "Фьючерсдоллар", "KDRZ4", "Доллар"},
        {"FOBRKDRZ4^D", "Фьюч. нефть", "KDRZ4", "Нефть"},
        {"FOBRKDRZ4^D", "опцион на кедр", "KDRZ4", "Опцион на кедр"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaCaption(c.key, W(c.name), c.code), W(c.caption)) << c.key << " " << c.name;
}

TEST(ChartData, ArchiveBarsAreNumberedAndVolumeIsTurnoverOverOpen)
{
    auto chart = Chart();
    // The second bar has a zero open: no volume rather than infinity.
    chart->AddArchiveData(Header(Ms(10, 31), Ms(10, 31), 1) + Bar(Ms(10, 31)) + Bar(Ms(10, 31), 0) + "tail", false);
    // WithDays hands the chart's day list to the lambda and returns what the lambda returns. The
    // tests read days, bars and quote lines this way.
    chart->WithDays([&](CChartDays& days) {
        ASSERT_EQ(days.GetDayCount(), 1);
        const auto& bars = days.Days()[0]->display.Points();
        ASSERT_EQ(bars.size(), 2u);  // archive bars of one start never merge
        EXPECT_EQ(bars[0].time, At(10, 31, 0));
        // Turnover 2010 over the open 100.5 gives 20. The file stores no volume of its own.
        EXPECT_DOUBLE_EQ(bars[0].volume, 20);
        // Archive bars carry no trade numbers, so their running position, 1 and then 2, stands in
        // for them.
        EXPECT_EQ(bars[0].firstTrade, 1);
        EXPECT_EQ(bars[1].lastTrade, 2);
        EXPECT_EQ(bars[1].volume, 0);
        EXPECT_EQ(days.Days()[0]->source.Points().size(), 2u);
    });
}

TEST(ChartData, DayFilesWithoutRecordsLeaveNoDay)
{
    // Both kinds are tried, as bars and ticks have different records. A valid header alone must
    // not create an empty day, or code that takes the first bar of a day would find none.
    for (const char kind : {'\1', '\0'}) {
        auto chart = Chart();
        chart->AddArchiveData(Header(Ms(10, 31), Ms(10, 31), kind), false);
        EXPECT_EQ(chart->WithDays([](CChartDays& d) { return d.GetDayCount(); }), 0) << int(kind);
    }
}

TEST(ChartData, ExchangeArchiveBarsBeforeTradingOpenAreLeftOut)
{
    // With the default session rules an exchange chart opens at 10:30, so the 10:00 bar is dropped
    // and the 10:31 bar stays. A chart with ChartSource::Other is not used here because the rule
    // belongs to the exchange source.
    auto chart = Chart(ChartSource::Securities);
    chart->AddArchiveData(Header(Ms(10, 0), Ms(10, 31), 1) + Bar(Ms(10, 0)) + Bar(Ms(10, 31)), false);
    chart->WithDays([&](CChartDays& days) {
        ASSERT_EQ(days.GetDayCount(), 1);
        ASSERT_EQ(days.Days()[0]->display.Points().size(), 1u);
        EXPECT_EQ(days.Days()[0]->display.Points()[0].time, At(10, 31, 0));
    });
}

TEST(ChartData, TradeTimeTexts)
{
    UseFixedZone();
    struct Case {
        std::string text;
        bool ok;
        std::time_t expected;
    };
    // Six digits, or five when the hour has one digit, mean a time of today; fourteen digits carry
    // their own date. Seven digits fit neither form. 251399 has a valid length but hour 25 and
    // second 99, and 20241305103045 has month 13, so the ranges are checked as well as the length.
    const std::vector<Case> cases = {
        {"103045", true, Today(10, 30, 45)},
        {"93045", true, Today(9, 30, 45)},
        {"20240305103045", true, At(10, 30, 45)},
        {"1030450", false, 0},
        {"251399", false, 0},
        {"20241305103045", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::time_t t = 0;
        EXPECT_EQ(CChartData::ParseTradeTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.expected) << c.text;
        }
    }
}

// Feeds one server block to the chart and returns the result of ApplyUpdate, which is 1 when the
// block asks for haste. A block holds trade lines of price, quantity, a mark, trade number and
// time, split by ^, and lines starting with # for quotes. A line with the byte 1 ends the data,
// and the line after it is the new update token.
int Apply(CChartData& chart, const std::string& text)
{
    CAutoBuffer buffer(text.size() + 1);
    buffer.Append(text);
    return chart.ApplyUpdate(&buffer);
}

// Adds up the display bars of each day the chart holds, not of today alone. Tests with archive
// files rely on this, as their bars lie on 2024-03-05.
std::size_t TodaysBars(CChartData& chart)
{
    return chart.WithDays([](CChartDays& days) {
        std::size_t n = 0;
        for (const auto& d : days.Days())
            n += d->display.Points().size();
        return n;
    });
}

TEST(ChartData, LiveLinesWithBadTimesAreDroppedQuotesAndOtherMarksIgnored)
{
    // The tick period is used because in minute bars a trade accepted by mistake could merge into
    // the 12:00 bar and leave the count at one.
    auto chart = Chart(ChartSource::Other, kTicksPeriod);
    Apply(*chart, "10^1^B^1^120000\n"
                  "11^1^B^2^251399\n"
                  "12^1^B^3^20241305103045\n"
                  "13^1^B^4^1200001\n"
                  "#XYZ^1^2^120001\n"
                  "#BIDOFFER^101.5^101.7^120002\n"
                  "\x01\n"
                  "T7\n");
    EXPECT_EQ(chart->GetUpdateToken(), "T7");
    // Of the four trades only the first has a valid time. The bad ones are skipped singly: the
    // quote and the token after them are still read.
    EXPECT_EQ(TodaysBars(*chart), 1u);
    chart->WithDays([](CChartDays& days) {
        ASSERT_EQ(days.GetDayCount(), 1);
        EXPECT_EQ(days.Days()[0]->display.BidLine().Items().size(), 1u);
        EXPECT_EQ(days.Days()[0]->display.OfferLine().Items()[0].value, 101.7);
    });
}

TEST(ChartData, TradesAndQuotesBeforeTheOpeningLeaveTheHistoryAsItEnds)
{
    // Trading opens at 10:30; an exchange chart holds one archive day.
    auto chart = Chart(ChartSource::Securities);
    Apply(*chart, "\x01\nT0\n");  // the first update starts the chart afresh
    chart->AddArchiveData(Header(Ms(10, 31), Ms(10, 32), 1) + Bar(Ms(10, 31)) + Bar(Ms(10, 32)), true);
    const auto ends = [&] {
        // The axis parts are built before the last time is read, so that the time reflects the
        // latest update.
        return chart->WithDays([](CChartDays& d) {
            d.BuildAxeParts();
            return std::pair{d.GetDayCount(), d.GetLastTime()};
        });
    };
    // A bar is stamped with its start, so the one-minute bar of 10:32 ends the history at 10:33.
    const std::pair<int, std::time_t> history{1, At(10, 33, 0)};
    ASSERT_EQ(ends(), history);

    // Today before the opening: a quote and a trade change nothing.
    Apply(*chart, "#BIDOFFER^101.5^101.7^090000\n"
                  "101^3^B^7^090001\n"
                  "\x01\nT1\n");
    EXPECT_EQ(ends(), history);
    EXPECT_EQ(chart->WithDays([](CChartDays& d) { return d.FractionParts().GetLastTime(); }), At(10, 33, 0));

    // The first trade after the opening begins today; its quotes follow.
    Apply(*chart, "102^3^B^8^103000\n"
                  "#BIDOFFER^101.5^101.7^103001\n"
                  "101^3^B^6^102959\n"
                  "\x01\nT2\n");
    // The opening second itself counts as trading: 10:30:00 is taken and 10:29:59 refused, though
    // it arrives later. Had trade 6 been merged, it would show in the bar's trade numbers. The
    // single bid shows that the 09:00 quote was not kept for later either.
    chart->WithDays([](CChartDays& days) {
        ASSERT_EQ(days.GetDayCount(), 2);
        const CChartDay& today = *days.Days()[1];
        EXPECT_EQ(today.date, Today(0, 0, 0));
        ASSERT_EQ(today.display.Points().size(), 1u);
        EXPECT_EQ(today.display.Points()[0].firstTrade, 8) << "the refused trade stays out of the bar";
        EXPECT_EQ(today.display.BidLine().Items().size(), 1u);
        EXPECT_EQ(days.GetLastTime(), Today(10, 31, 0));
    });
}

// The data store's history requests as a chart makes them: one is taken
// while none stands, as the store refuses a second while one is pending.
class CountingHistory final : public IChartHistory {
public:
    bool QueueArchiveRequest(const std::shared_ptr<IArchiveChart>& chart, bool, bool) override
    {
        // The chart itself holds the mark of a standing request. A refused call is not counted, so
        // taken grows only with requests that would really be queued.
        if (!chart->MarkArchiveRequested()) return false;
        ++taken;
        return true;
    }
    int taken = 0;
};

// A chart asks for its history once when it is opened, however the server's
// first block finds it; a reset of the server after live data starts it
// afresh and asks again.
TEST(ChartData, AnOpeningAsksForHistoryOnceAndAResetAfterLiveDataAsksAgain)
{
    UseFixedZone();
    // Declared before the chart because the services hold only its address, so it must outlive the
    // chart.
    CountingHistory history;
    auto chart = std::make_shared<CChartData>(ChartServices{&history, nullptr, nullptr}, ChartSessionRules{});
    chart->BindSecurity("X", nullptr, ChartSource::Other);
    chart->SetPeriod(1, true);
    const auto dayCount = [&] { return chart->WithDays([](CChartDays& d) { return d.GetDayCount(); }); };

    // Opened: it asks, and a day of its history is read, before the server's
    // first block (the server's reset, pending since the opening).
    ASSERT_TRUE(chart->RequestHistory(true, false));
    chart->AddArchiveData(Header(Ms(10, 31), Ms(10, 32), 1) + Bar(Ms(10, 31)), true);
    Apply(*chart, "10^1^B^1^120000\n\x01\nT1\n");
    EXPECT_EQ(history.taken, 1) << "the opening asked twice";
    // The two days are 2024-03-05 from the file and today from the live trade.
    EXPECT_EQ(dayCount(), 2) << "the history read was dropped";

    // The server starts the chart afresh once live data came.
    chart->SetResetOnNextUpdate(true);
    Apply(*chart, "\x01\nT2\n");
    // The count can only reach two if the mark of the first request has been cleared by now;
    // otherwise MarkArchiveRequested would refuse the second one.
    EXPECT_EQ(history.taken, 2);
    EXPECT_EQ(dayCount(), 0);
    EXPECT_EQ(chart->GetUpdateToken(), "T2");
}

TEST(ChartData, BlocksOf250LinesOrMoreAskForHaste)
{
    // 249 and 250 pin the limit from both sides. Only data lines count: with the end mark and the
    // token the first block has 251 lines and still returns 0.
    for (const int lines : {249, 250, 300}) {
        auto chart = Chart(ChartSource::Other, kTicksPeriod);
        std::string block;
        for (int i = 0; i < lines; ++i)
            block += "10^1^B^" + std::to_string(i + 1) + "^120000\n";
        EXPECT_EQ(Apply(*chart, block + "\x01\nM1\n"), lines >= 250 ? 1 : 0) << lines;
        EXPECT_EQ(chart->GetUpdateToken(), "M1");
    }
    // A block without data lines is valid: it moves the token on and adds no bar.
    auto chart = Chart();
    EXPECT_EQ(Apply(*chart, "\x01\nM2\n"), 0);
    EXPECT_EQ(chart->GetUpdateToken(), "M2");
    EXPECT_EQ(TodaysBars(*chart), 0u);
}

TEST(ChartData, ExchangePricesAreScaledAndVolumeCountsLots)
{
    UseFixedZone();
    CTRowSet rows;
    // The order of these names fixes the column numbers that the SetText calls below use, so both
    // must change together.
    for (const char* column : {"etc_secboard", "etc_seccode", "etc_shortname", "etc_boardname", "etc_lotsize"})
        rows.GetHeader().AddColumn(column, 12, 0, -1);
    // The row key is the four-letter board followed by the code padded with blanks to twelve
    // characters. The chart is opened with the same padded key.
    rows.AddRow("TQBRKDRE        ");
    CTRow* row = rows.GetRow(0);
    row->SetText(0, "TQBR");
    row->SetText(1, "KDRE");
    row->SetText(2, "Kedr");
    row->SetText(3, "Shares");
    row->SetText(4, "10");
    row->SetDecimals(2);
    ChartSessionRules rules;
    rules.micexMarket = 2;  // no trading-open filter: the test may run at any hour
    CChartData chart(ChartServices{}, rules, "TQBRKDRE        ", &rows, ChartSource::Securities);
    ASSERT_TRUE(chart.IsBound());
    EXPECT_EQ(chart.GetBoard(), "TQBR");
    EXPECT_EQ(chart.GetSourceTableName(), "ALL_TRADES");
    EXPECT_EQ(chart.GetName(), "TQBRKDRE        C");
    // The price comes as a whole number and is scaled by the row's two decimals, 15025 to 150.25.
    // The quantity is in lots, so 10 lots of 10 give a volume of 100.
    Apply(chart, "15025^10^x^1234567^103045\n\x01\nA\n");
    chart.WithDays([](CChartDays& days) {
        ASSERT_EQ(days.GetDayCount(), 1);
        const auto& tick = days.Days()[0]->source.Points().at(0);
        EXPECT_DOUBLE_EQ(tick.close, 150.25);
        EXPECT_DOUBLE_EQ(tick.volume, 100);
        EXPECT_EQ(tick.time, Today(10, 30, 45));
        EXPECT_EQ(tick.firstTrade, 1234567);
    });
    // A key without a row in the table leaves the chart unbound instead of failing.
    EXPECT_FALSE(CChartData(ChartServices{}, rules, "TQBRNONE        ", &rows, ChartSource::Securities).IsBound());
}

TEST(ChartData, IndexKeysReadTheIndexesTable)
{
    for (const auto& [key, table] : std::vector<std::pair<std::string, std::string>>{
             {"RTSI^I", "INDEXES"}, {"A^I", "INDEXES"}, {"^I", "ALL_TRADES"}, {"SBER", "ALL_TRADES"}}) {
        CChartData chart(ChartServices{}, ChartSessionRules{});
        chart.BindSecurity(key, nullptr, ChartSource::Other);
        EXPECT_EQ(chart.GetSourceTableName(), table) << key;
    }
}

TEST(ChartData, PeriodChangeRebuildsFromTheSourceSeries)
{
    auto chart = Chart(ChartSource::Other, 1);
    // The bar of 10:36 lies past the last time in the header and is still read; the records
    // decide, not the header's range.
    chart->AddArchiveData(Header(Ms(10, 31), Ms(10, 34), 1) + Bar(Ms(10, 31)) + Bar(Ms(10, 32)) + Bar(Ms(10, 36)),
                          false);
    // The period is a code, not a number of minutes: 2 gives five-minute bars. The bars of 10:31
    // and 10:32 join in the one starting at 10:30 with volume 20 + 20 = 40, and 10:36 falls in the
    // one starting at 10:35.
    chart->ChangePeriod(2);
    chart->WithDays([](CChartDays& days) {
        const auto& bars = days.Days()[0]->display.Points();
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0].time, At(10, 30, 0));
        EXPECT_DOUBLE_EQ(bars[0].volume, 40);
        EXPECT_EQ(bars[1].time, At(10, 35, 0));
    });
    // Going back to three bars is possible only because the source series keeps the finer bars;
    // the two merged display bars could not be split again.
    chart->ChangePeriod(1);
    EXPECT_EQ(TodaysBars(*chart), 3u);
}

}  // namespace
}  // namespace kestra::charts::test

namespace kestra::charts::test {
namespace {

class RecordingFeed : public IMetaStockFeed {
public:
    bool IsExportAllowed() const override { return true; }
    void Push(std::vector<MetaStockTradeRecord> records) override
    {
        for (auto& r : records)
            pushed.push_back(std::move(r));
    }
    std::vector<MetaStockTradeRecord> pushed;
};

class Lines : public IJournalSink {
public:
    // The text is copied into a string, as a view may point to memory that is gone once the call
    // returns.
    void AddJournalLine(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

TEST(ChartData, TheSameDayFileTwiceAddsItsBarsOnce)
{
    auto chart = Chart();
    const std::string file = Header(Ms(10, 31), Ms(10, 32), 1) + Bar(Ms(10, 31)) + Bar(Ms(10, 32));
    chart->AddArchiveData(file, true);
    // A repeated file adds nothing, whereas two bars with the same start inside one file are both
    // kept, as the numbering test shows.
    chart->AddArchiveData(file, true);
    EXPECT_EQ(TodaysBars(*chart), 2u);
}

TEST(ChartData, DailyExchangeBarsStandAtTheTradingOpening)
{
    auto chart = Chart(ChartSource::Securities, kDailyPeriod);
    // A daily bar is stamped 00:00, before the opening. It is moved to 10:30 instead of being
    // dropped as an early minute bar would be.
    chart->AddArchiveData(Header(Ms(0, 0), Ms(0, 0), 1) + Bar(Ms(0, 0)), false);
    chart->WithDays([](CChartDays& days) {
        ASSERT_EQ(days.GetDayCount(), 1);
        ASSERT_EQ(days.Days()[0]->display.Points().size(), 1u);
        EXPECT_EQ(days.Days()[0]->display.Points()[0].time, At(10, 30, 0));
    });
}

TEST(ChartData, MetaStockGetsNewTradesOnceAndNothingThatDoesNotFit32Bits)
{
    UseFixedZone();
    RecordingFeed feed;
    Lines journal;
    auto chart = std::make_shared<CChartData>(ChartServices{nullptr, &feed, &journal}, ChartSessionRules{});
    chart->BindSecurity("X", nullptr, ChartSource::Other);
    chart->SetMetaStockSymbol("SYM");
    // No day for today yet: nothing goes and the export stays off.
    chart->ExportBarsToMetaStock();
    EXPECT_TRUE(feed.pushed.empty());
    chart->SetMetaStockExport(true, true);
    // Prices go out times 1000 as 32-bit integers, so 2147483.647 becomes 2147483647, the highest
    // value that fits. Trade number 11 counts as used although its price was skipped, which is why
    // the next line with 11 is refused despite its good price.
    Apply(*chart, "2147483.647^1^B^10^120000\n"  // the largest price that fits
                  "2147483.648^1^B^11^120001\n"  // one step more: skipped with a journal line
                  "5^1^B^11^120002\n"            // not above the last pushed number
                  "5^0^B^12^120003\n"            // no volume
                  "5^2^B^13^120004\n");
    ASSERT_EQ(feed.pushed.size(), 2u);
    EXPECT_EQ(feed.pushed[0].symbol, "SYM");
    EXPECT_EQ(feed.pushed[0].values[0], 2147483647);
    // The price 5 appears as 5000 in the first and fifth values, and the volume 2 goes out
    // unscaled in the eighth.
    EXPECT_EQ(feed.pushed[1].values, (std::array<std::int32_t, 9>{5000, 0, 0, 0, 5000, 0, 1000, 2, 0}));
    // Only the price that does not fit is reported. The repeated number and the zero volume are
    // passed over silently.
    EXPECT_EQ(journal.lines.size(), 1u);
    EXPECT_EQ(TodaysBars(*chart), 1u);  // every trade is still on the chart
}

}  // namespace
}  // namespace kestra::charts::test

namespace kestra::charts::test {
namespace {

TEST(ChartData, IndicatorValuesFollowTheBarsAndThePeriod)
{
    auto chart = Chart(ChartSource::Other, 1);
    const CCustomIndicator* sma = nullptr;
    {
        // The indicator list is changed under the chart's lock, and the inner scope frees the lock
        // before the archive data is added. The list takes ownership, so sma is a plain pointer
        // that must not be used after RemoveIndicator.
        std::lock_guard lock(chart->ChartLock());
        sma = chart->GetIndicators().Add(std::make_unique<CSimpleMovingAverageIndicator>(2, 0, 1));
    }
    chart->AddArchiveData(Header(Ms(10, 31), Ms(10, 36), 1) + Bar(Ms(10, 31)) + Bar(Ms(10, 32)) + Bar(Ms(10, 36)),
                          false);
    chart->NotifyViews();  // the end of a batch of day files
    const auto values = [&] {
        return chart->WithDays([&](CChartDays& days) {
            std::vector<bool> has;
            // Lookup by the indicator's serial gives null where a bar has no value, so the result
            // shows which bars have one.
            for (const auto& bar : days.Days()[0]->display.Points())
                has.push_back(bar.indicatorValues.Lookup(sma->GetSerial()) != nullptr);
            return has;
        });
    };
    // A two-bar average has no value at the first bar.
    EXPECT_EQ(values(), (std::vector<bool>{false, true, true}));
    // The change of period computes the values anew for the merged bars without another
    // NotifyViews. With two bars left, only the second has an average.
    chart->ChangePeriod(2);
    EXPECT_EQ(values(), (std::vector<bool>{false, true}));
    chart->RemoveIndicator(sma);
    // The second bar had a value before, so a count of zero shows that removal also clears the
    // values stored in the bars.
    EXPECT_EQ(chart->WithDays(
                  [](CChartDays& days) { return days.Days()[0]->display.Points()[1].indicatorValues.GetCount(); }),
              0);
}

}  // namespace
}  // namespace kestra::charts::test
