/*
 * Checks how ticks and ready-made bars become stored days, how ranges of bars are read back, and
 * how the manager's thread stops. TickFixture gives a repeatable run of ticks, Reference groups
 * them into bars independently, and ExpectBarsMatch compares that with what a TDataDay holds.
 * Tests that add through a manager hold its lock; the threaded ones push ticks into a
 * TDataRequest, which the manager drains while it reports days to a Recorder. There the view is
 * declared first, so it outlives the manager.
 */
#include "zivozarivid/components/chartcore/DataMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "platform/Calendar.h"

namespace kestra::components {
namespace {

Time64 At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(y, mo, d) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

// About an hour and a quarter of trading from 10:00, with repeated
// milliseconds, so every period has several bars and the hour changes.
std::vector<TTick> TickFixture()
{
    std::vector<TTick> ticks;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same ticks on
    // every run.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    std::int64_t t = At(2024, 3, 5, 10, 0).GetValue() + 17;
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t r = next();
        t += (r % 8 == 0) ? 0 : static_cast<std::int64_t>(r % 3000);
        // Braces evaluate from left to right, so the price is drawn before the volume on every
        // compiler. Prices run from 100.00 to 104.99, volumes from 1 to 10.
        ticks.push_back({Time64::FromValue(t), TKestraFixed::MakeRaw(2, 10000 + next() % 500),
                         TKestraFixed::MakeRaw(0, 1 + next() % 10)});
    }
    return ticks;
}

struct RefBar {
    long double open = 0, close = 0, low = 0, high = 0, volume = 0;
};

long double F(std::int64_t raw) { return TKestraFixed::FromRaw(raw).ToFloat(); }

// Bars of a period computed the plain way: group by floored start time.
std::map<std::int64_t, RefBar> Reference(const std::vector<TTick>& ticks, std::int32_t period)
{
    std::map<std::int64_t, RefBar> bars;
    const std::int64_t length = PeriodToMilliseconds(period);
    for (const TTick& t : ticks) {
        const long double price = F(t.Price);
        // Integer division rounds down to the start of the bar: with a length of 60000, a time of
        // 150000 gives 120000. A day has length 0, so period 120 must not be passed in.
        const std::int64_t key = period == 0 ? t.Time.GetValue() : t.Time.GetValue() / length * length;
        auto [it, fresh] = bars.try_emplace(key, RefBar{price, price, price, price, F(t.Volume)});
        if (fresh || period == 0) continue;  // a tick bar keeps the first tick of its millisecond
        RefBar& b = it->second;
        b.close = price;
        b.low = std::min(b.low, price);
        b.high = std::max(b.high, price);
        b.volume += F(t.Volume);
    }
    return bars;
}

void ExpectBarsMatch(const TDataDay& day, const std::vector<TTick>& ticks)
{
    for (std::size_t i = 0; i < kBarPeriods.size(); ++i) {
        const auto ref = Reference(ticks, kBarPeriods[i]);
        const auto& got = day.Bars[i];
        // Equal sizes let the two sorted maps be walked in step below without passing the end of
        // got.
        ASSERT_EQ(got.size(), ref.size()) << "period " << kBarPeriods[i];
        auto g = got.begin();
        for (const auto& [time, r] : ref) {
            EXPECT_EQ(g->first.GetValue(), time);
            EXPECT_EQ(g->second.Open.ToFloat(), r.open) << kBarPeriods[i] << " " << time;
            EXPECT_EQ(g->second.Close.ToFloat(), r.close) << kBarPeriods[i] << " " << time;
            EXPECT_EQ(g->second.Low.ToFloat(), r.low) << kBarPeriods[i] << " " << time;
            EXPECT_EQ(g->second.High.ToFloat(), r.high) << kBarPeriods[i] << " " << time;
            EXPECT_EQ(g->second.Volume.ToFloat(), r.volume) << kBarPeriods[i] << " " << time;
            EXPECT_EQ(g->second.Kind, 0);
            ++g;
        }
    }
}

TTrendSettings Settings()
{
    TTrendSettings s;
    s.Code = "SBER";
    s.Board = "TQBR";
    s.Adp = "MICEX";
    return s;
}

TEST(DataDay, TicksBuildBarsOfEveryPeriodAndDayTotals)
{
    const auto ticks = TickFixture();
    TDataMgr mgr(Settings(), nullptr);
    const std::lock_guard guard(mgr.Lock());
    for (const TTick& t : ticks)
        mgr.AddTick(t);
    const TDataDay& day = mgr.Intraday();
    ExpectBarsMatch(day, ticks);

    long double low = F(ticks[0].Price), high = low, volume = 0;
    for (const TTick& t : ticks) {
        low = std::min(low, F(t.Price));
        high = std::max(high, F(t.Price));
        volume += F(t.Volume);
    }
    EXPECT_EQ(day.Open.ToFloat(), F(ticks.front().Price));
    EXPECT_EQ(day.Close.ToFloat(), F(ticks.back().Price));
    EXPECT_EQ(day.Low.ToFloat(), low);
    EXPECT_EQ(day.High.ToFloat(), high);
    EXPECT_EQ(day.Volume.ToFloat(), volume);
    // The hour bar's start is the earliest time the day stored.
    EXPECT_EQ(day.FirstTime, At(2024, 3, 5, 10, 0));
    EXPECT_EQ(day.LastTime, ticks.back().Time);
}

TEST(DataDay, RangeQueriesWithExtremes)
{
    const auto ticks = TickFixture();
    TDataMgr mgr(Settings(), nullptr);
    const std::lock_guard guard(mgr.Lock());
    for (const TTick& t : ticks)
        mgr.AddTick(t);
    TDataDay& day = mgr.Intraday();

    const Time64 from = At(2024, 3, 5, 10, 10, 30);
    const Time64 to = At(2024, 3, 5, 10, 30);
    std::vector<TBarEx> out;
    TKestraFixed minLow, maxHigh, maxVolume;
    day.GetBars(from, to, 5, &out, &minLow, &maxHigh, &maxVolume);
    EXPECT_TRUE(out.empty()) << "a day not laid out on the scale yields nothing";

    TScaleDay placed;
    day.ScaleDay = &placed;
    for (const std::int32_t period : {1, 5, 10}) {
        out.clear();
        // Zero counts as not yet set: the lowest price has to replace it, although each real low
        // is higher.
        minLow = maxHigh = maxVolume = TKestraFixed();
        day.GetBars(from, to, period, &out, &minLow, &maxHigh, &maxVolume);
        std::vector<std::int64_t> expected;
        long double lo = 0, hi = 0, vol = 0;
        const std::int64_t length = PeriodToMilliseconds(period);
        for (const auto& [time, r] : Reference(ticks, period)) {
            // A bar belongs to the range if it ends at or after from and starts at or before to.
            // For one-minute bars and a range from 10:10:30 to 10:30, the 10:09 bar ends at 10:10
            // and is left out, the 10:10 bar ends at 10:11 and is kept, and so is a bar starting
            // at 10:30.
            if (time + length < from.GetValue() || time > to.GetValue()) continue;
            expected.push_back(time);
            lo = expected.size() == 1 ? r.low : std::min(lo, r.low);
            hi = std::max(hi, r.high);
            vol = std::max(vol, r.volume);
        }
        ASSERT_EQ(out.size(), expected.size()) << period;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].Time.GetValue(), expected[i]);
            // Listed bars name their day, through which they are placed on the scale.
            EXPECT_EQ(out[i].Day, &day);
        }
        EXPECT_EQ(minLow.ToFloat(), lo) << period;
        EXPECT_EQ(maxHigh.ToFloat(), hi) << period;
        EXPECT_EQ(maxVolume.ToFloat(), vol) << period;
    }

    out.clear();
    day.GetBars(At(2030, 1, 1), At(2030, 1, 2), si1Day, &out, nullptr, nullptr, nullptr);
    ASSERT_EQ(out.size(), 1u) << "the day bar takes no time test";
    EXPECT_EQ(out[0].Day, &day);
    EXPECT_EQ(out[0].Time, day.FirstTime);
    EXPECT_EQ(out[0].Volume, day.Volume);

    out.clear();
    day.GetBars(At(2024, 3, 5, 12, 0), At(2024, 3, 5, 13, 0), 5, &out, nullptr, nullptr, nullptr);
    EXPECT_TRUE(out.empty());

    const TBarEx* last = mgr.GetLastBar(5);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Time.GetValue(), Reference(ticks, 5).rbegin()->first);
    EXPECT_EQ(mgr.GetLastBar(120), nullptr);
}

// Raw form of a whole number (no decimals).
std::int64_t R(std::int64_t n) { return TKestraFixed::MakeRaw(0, n); }

TEST(DataDay, MergeRules)
{
    TDataDay day;
    // TBar takes time, open, close, low, high and volume, in that order. Both bars start at the
    // same time, so the second one meets the first in the map.
    const zivozarivid::TBar a(At(2024, 3, 5, 10, 0).GetValue(), R(100), R(120), R(90), R(130), R(1));
    const zivozarivid::TBar b(At(2024, 3, 5, 10, 0).GetValue(), R(200), R(110), R(80), R(140), R(2));
    EXPECT_TRUE(day.AddBar(&a, 5, false));
    // With true as the last argument a bar already stored stays as it is, so the close is still
    // 120. The first call returned true because it made a new bar; this one makes none.
    EXPECT_FALSE(day.AddBar(&b, 5, true));
    EXPECT_EQ(day.Bars[2].begin()->second.Close.GetRaw(), R(120));
    // With false the two are merged: open stays 100 from the first, close becomes 110 from the
    // second, low is the smaller of 90 and 80, high the larger of 130 and 140, and volume is 1 +
    // 2. The result is still false, since no bar was added.
    EXPECT_FALSE(day.AddBar(&b, 5, false));
    const TBarEx& merged = day.Bars[2].begin()->second;
    EXPECT_EQ(merged.Open.GetRaw(), R(100));
    EXPECT_EQ(merged.Close.GetRaw(), R(110));
    EXPECT_EQ(merged.Low.GetRaw(), R(80));
    EXPECT_EQ(merged.High.GetRaw(), R(140));
    EXPECT_EQ(merged.Volume.GetRaw(), R(3));
    day.Bars[2].begin()->second.Locked = 1;
    EXPECT_FALSE(day.AddBar(&b, 5, false));
    EXPECT_EQ(day.Bars[2].begin()->second.Close.GetRaw(), R(110));
    EXPECT_FALSE(day.AddBar(nullptr, 5, false));
    // A day's own figures are kept in the day itself and not in a bar map, so a bar of period 120
    // is refused.
    EXPECT_FALSE(day.AddBar(&a, 120, false));
    EXPECT_EQ(TBarEx().Kind, 99999);
}

TEST(DataMgr, HistoryDaysByDateAcrossMissingDays)
{
    TDataMgr mgr(Settings(), nullptr);
    const std::lock_guard guard(mgr.Lock());
    TScaleDay placed;
    for (const int d : {4, 5, 7}) {
        const zivozarivid::TBar bar(At(2024, 3, d, 11, 0).GetValue(), 160, 160, 160, 160 + d * 16, 16);
        TDataDay* day = mgr.AddBar(&bar, 5, false, false);
        ASSERT_NE(day, nullptr);
        day->ScaleDay = &placed;
    }
    EXPECT_EQ(mgr.Days().size(), 3u);
    // Days are sorted by a key of year * 10000 + month * 100 + day, here 20240000 + 300 + 4.
    EXPECT_EQ(mgr.Days().begin()->first, 20240304);
    std::vector<TBarEx> out;
    TKestraFixed maxHigh;
    // The 6th has no trading: a range starting there still reaches the 7th.
    mgr.GetBars(At(2024, 3, 6), At(2024, 3, 7, 23, 0), 5, false, &out, nullptr, &maxHigh, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Time, At(2024, 3, 7, 11, 0));
    EXPECT_EQ(maxHigh.GetRaw(), 160 + 7 * 16);
    out.clear();
    // The bars were added for period 5 alone, yet hour bars come back: adding one also fills the
    // hour period. The 4th and the 5th give one each.
    mgr.GetBars(At(2024, 3, 4), At(2024, 3, 5, 23, 0), 60, false, &out, nullptr, nullptr, nullptr);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(mgr.GetLastBar(5)->Time, At(2024, 3, 7, 11, 0));
}

// A range whose from falls on a later day than its to holds no bar, at
// any period, and leaves the extremes as they were.
TEST(DataMgr, ARangeEndingOnADayBeforeItStartsHoldsNoBars)
{
    TDataMgr mgr(Settings(), nullptr);
    const std::lock_guard guard(mgr.Lock());
    TScaleDay placed;
    for (const int d : {4, 5, 7}) {
        const zivozarivid::TBar bar(At(2024, 3, d, 11, 0).GetValue(), 160, 160, 160, 176, 16);
        mgr.AddBar(&bar, 5, false, false)->ScaleDay = &placed;
    }
    // The day period matters here because a day's own bar ignores the time range, so a reversed
    // range has to be caught when the days are chosen.
    for (const std::int32_t period : {5, 60, 120}) {
        std::vector<TBarEx> out;
        TKestraFixed minLow, maxHigh, maxVolume;
        mgr.GetBars(At(2024, 3, 7), At(2024, 3, 4, 23, 0), period, false, &out, &minLow, &maxHigh, &maxVolume);
        EXPECT_TRUE(out.empty()) << period;
        EXPECT_TRUE(minLow.IsZero() && maxHigh.IsZero() && maxVolume.IsZero()) << period;
        // From after the last stored day.
        mgr.GetBars(At(2024, 3, 9), At(2024, 3, 8), period, false, &out, &minLow, &maxHigh, &maxVolume);
        EXPECT_TRUE(out.empty()) << period;
    }
}

// Counts the days posted from the manager's thread. The mutex guards posts and last, so a test
// must hold it to read them; last is borrowed and stays valid no longer than its manager.
class Recorder : public TDayPoster {
public:
    void PostDay(TDataDay* day) override
    {
        const std::lock_guard guard(mutex);
        ++posts;
        last = day;
    }
    std::mutex mutex;
    int posts = 0;
    TDataDay* last = nullptr;
};

// Shared by the tests below that create series, each of which must bring it back to 0 once its
// manager is gone.
std::atomic<int> liveSeries{0};
class CountedSeries : public TChartSeries {
public:
    CountedSeries() { ++liveSeries; }
    ~CountedSeries() override { --liveSeries; }
};

// Polls until pred holds or a minute has passed, and returns whether it held. The predicate runs
// again and again, so a lock it takes must be released before it returns.
template <class Pred>
bool WaitFor(Pred pred)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(DataMgr, ThreadServesARequestAndPostsTheIntradayDay)
{
    const auto ticks = TickFixture();
    Recorder view;
    {
        TDataMgr mgr(Settings(), &view);
        auto request = std::make_shared<TDataRequest>();
        mgr.SetRequest(request);
        std::thread producer([&] {
            for (const TTick& t : ticks)
                request->Push(t);
            request->SetComplete();
        });
        producer.join();
        // Served means that the request was marked complete and its ticks were taken in, so the
        // bars and the number of posts are final from here on.
        ASSERT_TRUE(WaitFor([&] { return request->IsServed(); }));
        const std::lock_guard guard(mgr.Lock());
        ExpectBarsMatch(mgr.Intraday(), ticks);
        const std::lock_guard viewGuard(view.mutex);
        EXPECT_EQ(view.posts, static_cast<int>(ticks.size()));
        EXPECT_EQ(view.last, &mgr.Intraday());
    }
}

TEST(DataMgr, StopsAndJoinsWithTicksInFlight)
{
    Recorder view;
    // Shared ownership keeps the request alive for the producer, which goes on pushing after the
    // manager is destroyed.
    auto request = std::make_shared<TDataRequest>();
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        std::int64_t t = At(2024, 3, 5, 10, 0).GetValue();
        while (producing.load())
            request->Push({Time64::FromValue(t += 7), TKestraFixed::MakeRaw(2, 1000), TKestraFixed::MakeRaw(0, 1)});
    });
    {
        TDataMgr mgr(Settings(), &view);
        auto* kept = new CountedSeries;
        auto* handedBack = new CountedSeries;
        mgr.AddItem(kept);
        mgr.AddItem(handedBack);
        mgr.SetRequest(request);
        ASSERT_TRUE(WaitFor([&] {
            const std::lock_guard guard(view.mutex);
            return view.posts > 100;
        }));
        // Handing a series back doesn't pass it to the test: the manager deletes it, as the final
        // count of 0 requires.
        mgr.RemoveItem(handedBack);
        mgr.AddItem(new CountedSeries);
        // Destroyed here while the producer keeps queueing ticks.
    }
    producing.store(false);
    producer.join();
    EXPECT_EQ(liveSeries.load(), 0);
    // SetComplete was never called, so the request isn't served, however many ticks were taken.
    EXPECT_FALSE(request->IsServed());
}

TEST(DataMgr, WithoutAViewTheThreadEndsAndSeriesAreStillDeleted)
{
    {
        TDataMgr mgr(Settings(), nullptr);
        mgr.AddItem(new CountedSeries);
        // Adding or removing null is accepted and leaves the count of live series alone.
        mgr.AddItem(nullptr);
        mgr.RemoveItem(nullptr);
        EXPECT_EQ(mgr.Sec().Code, "SBER");
    }
    EXPECT_EQ(liveSeries.load(), 0);
}

}  // namespace
}  // namespace kestra::components
