// The list's calculation over a chart's bars: values end-aligned on the newest
// real bar, placeholders skipped, incremental runs that only fill bars without
// a value and give the same values as a full run.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "terminal/charts/IndicatorList.h"

namespace {

// Open equals close, and high and low lie one above and below. The placeholder flag is left at its
// default, so these are real bars.
CIndicatorBarColumns BarsWithCloses(const std::vector<double>& closes)
{
    CIndicatorBarColumns bars;
    for (double c : closes)
        bars.AddBar(c, c + 1, c - 1, c);
    return bars;
}

// The first values stored under a serial, oldest bar first; NaN where none.
std::vector<double> Firsts(const CIndicatorBarColumns& bars, long serial)
{
    std::vector<double> out;
    for (const auto& map : bars.values) {
        const CIndicatorValue* v = map.Lookup(serial);
        out.push_back(v ? v->first : std::nan(""));
    }
    return out;
}

// NaN marks a bar that must hold no value; it needs its own branch because NaN never compares
// equal, even to itself.
void ExpectFirsts(const CIndicatorBarColumns& bars, long serial, const std::vector<double>& want)
{
    const auto got = Firsts(bars, serial);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "bar " << i << " holds " << got[i];
        else
            EXPECT_EQ(got[i], want[i]) << "bar " << i;
    }
}

const double kNone = std::nan("");

TEST(IndicatorList, SmaStoredOnTheNewestBars)
{
    CIndicatorList list;
    const long serial = list.Add(std::make_unique<CSimpleMovingAverageIndicator>(5, 0, 1))->GetSerial();

    auto few = BarsWithCloses({1, 2, 3});
    list.Calculate(few, true);
    ExpectFirsts(few, serial, {kNone, kNone, kNone});

    // Five closes are needed for a value, so the first lands on index 4: (1 + 2 + 3 + 4 + 5) / 5 =
    // 3.
    auto bars = BarsWithCloses({1, 2, 3, 4, 5, 6, 7});
    list.Calculate(bars, true);
    ExpectFirsts(bars, serial, {kNone, kNone, kNone, kNone, 3, 4, 5});
    // The flag says that a run has covered the bar, not that it holds a value: the first four bars
    // have the flag but no average.
    for (bool calculated : bars.calculated)
        EXPECT_TRUE(calculated);
    EXPECT_EQ(list.GetInputs().GetCount(), 7);
}

// Skipping means that the window closes over the gap: the first average is (1 + 3) / 2 = 2 and
// lands on the bar after the empty one. If the placeholders counted, the zeros would pull it down
// and the trailing ones would take the newest values.
TEST(IndicatorList, PlaceholdersAreSkipped)
{
    CIndicatorList list;
    const long serial = list.Add(std::make_unique<CSimpleMovingAverageIndicator>(2, 0, 1))->GetSerial();
    CIndicatorBarColumns bars;
    bars.AddBar(1, 1, 1, 1);
    bars.AddBar(0, 0, 0, 0, true);  // an earlier day's end, empty
    bars.AddBar(3, 3, 3, 3);
    bars.AddBar(5, 5, 5, 5);
    bars.AddBar(5, 5, 5, 5, true);  // placeholders stretching the day
    bars.AddBar(5, 5, 5, 5, true);
    list.Calculate(bars, true);
    // SMA(2) of 1, 3, 5 is 2, 4: on the real bars only.
    ExpectFirsts(bars, serial, {kNone, kNone, 2, 4, kNone, kNone});
    EXPECT_FALSE(bars.calculated[4]);
    EXPECT_TRUE(bars.calculated[3]);
    EXPECT_EQ(list.GetInputs().GetCount(), 3);
}

// The altered close of 100 is a probe for what an incremental run reads again. The newest average
// becomes (5 + 9) / 2 = 7, from the 5 collected earlier; reading the 100 would give 54.5.
TEST(IndicatorList, TickOnTheNewestBarReplacesOnlyItsValues)
{
    CIndicatorList list;
    const long sma = list.Add(std::make_unique<CSimpleMovingAverageIndicator>(2, 0, 1))->GetSerial();
    auto bars = BarsWithCloses({1, 3, 5, 7});
    list.Calculate(bars, true);
    ExpectFirsts(bars, sma, {kNone, 2, 4, 6});

    // A live tick moves the newest close; an older close changed behind the
    // list's back keeps its stored value, so only the newest bar is redone.
    bars.close[3] = 9;
    bars.close[2] = 100;
    list.Calculate(bars, false);
    ExpectFirsts(bars, sma, {kNone, 2, 4, 7});

    // A new bar: it and the bar before it are collected, the others kept.
    bars.AddBar(11, 12, 10, 11);
    list.Calculate(bars, false);
    ExpectFirsts(bars, sma, {kNone, 2, 4, 7, 10});
    EXPECT_EQ(list.GetInputs().GetCount(), 5);
}

// Zero periods make the first indicator fail on each calculation, and it stands before the good
// one, so a loop that stopped at an error would leave momentum without its 4 - 1 = 3 and 9 - 4 =
// 5.
TEST(IndicatorList, AnErrorStoresNothingAndTheOthersGoOn)
{
    CIndicatorList list;
    const long bad = list.Add(std::make_unique<CSimpleMovingAverageIndicator>(0, 0, 1))->GetSerial();
    const long good = list.Add(std::make_unique<CMomentumIndicator>(1, 0, 1))->GetSerial();
    auto bars = BarsWithCloses({1, 4, 9});
    list.Calculate(bars, true);
    ExpectFirsts(bars, bad, {kNone, kNone, kNone});
    ExpectFirsts(bars, good, {kNone, 3, 5});
}

TEST(IndicatorList, StoresEveryLineOfAnIndicator)
{
    CIndicatorList list;
    const long serial = list.Add(std::make_unique<CBollingerBandsIndicator>(2, 2.0, 1.0, 0, 1))->GetSerial();
    auto bars = BarsWithCloses({1, 2, 3, 4});
    list.Calculate(bars, true);
    const CIndicatorValue* v = bars.values[3].Lookup(serial);
    ASSERT_NE(v, nullptr);
    // The two flags say that the second and third numbers are present; a one-line kind leaves them
    // false. The window (3,4) gives mean 3.5, upper 3.5 + 2 x 0.5 = 4.5 and lower 3.5 - 0.5 = 3.
    EXPECT_EQ(*v, (CIndicatorValue{true, true, 3.5, 4.5, 3.0}));
    EXPECT_EQ(bars.values[0].Lookup(serial), nullptr);
}

// Days of bar structures walked with VisitPointsNewestFirst, as a chart's
// days are: the values land on the points themselves, across the days.
TEST(IndicatorList, WalksDaysOfPoints)
{
    // VisitPointsNewestFirst takes this local type as it is and finds its members by name, so the
    // names here have to match those it uses.
    struct Point {
        double open, high, low, close;
        bool placeholder;
        CIndicatorValueMap indicatorValues;
        bool valuesCalculated;
    };
    struct Days : IIndicatorBars {
        std::vector<std::vector<Point>> days;
        void WalkNewestFirst(const std::function<bool(const SIndicatorBar&)>& visit) override
        {
            // A false result means that the visitor needs no older bars. It must end the walk over
            // the days too, or the visitor would be called again with the previous day's points.
            for (auto day = days.rbegin(); day != days.rend(); ++day)
                if (!VisitPointsNewestFirst(*day, visit)) return;
        }
    } chart;
    chart.days = {{{1, 1, 1, 1, false, {}, false}, {2, 2, 2, 2, false, {}, false}, {0, 0, 0, 0, true, {}, false}},
                  {{4, 4, 4, 4, false, {}, false}, {6, 6, 6, 6, false, {}, false}}};
    CIndicatorList list;
    const long serial = list.Add(std::make_unique<CMomentumIndicator>(1, 0, 1))->GetSerial();
    list.Calculate(chart, true);
    EXPECT_EQ(chart.days[0][0].indicatorValues.Lookup(serial), nullptr);
    EXPECT_EQ(chart.days[0][1].indicatorValues.Lookup(serial)->first, 1);
    EXPECT_EQ(chart.days[0][2].indicatorValues.Lookup(serial), nullptr);
    EXPECT_FALSE(chart.days[0][2].valuesCalculated);
    // Momentum reaches over the day boundary and the placeholder: 4 - 2 = 2, from the first bar of
    // this day and the last real bar of the day before.
    EXPECT_EQ(chart.days[1][0].indicatorValues.Lookup(serial)->first, 2);
    EXPECT_EQ(chart.days[1][1].indicatorValues.Lookup(serial)->first, 2);
    EXPECT_TRUE(chart.days[1][1].valuesCalculated);

    // A new bar on the last day: only it and the bar before are collected again.
    chart.days[1].push_back({9, 9, 9, 9, false, {}, false});
    list.Calculate(chart, false);
    EXPECT_EQ(chart.days[1][2].indicatorValues.Lookup(serial)->first, 3);
    EXPECT_EQ(list.GetInputs().GetCount(), 5);
}

// The pane goes to the earliest added indicator that wants its own, here RSI before MACD;
// Bollinger bands draw over the prices and are passed over. The lines add up to 3 + 1 + 3 = 7. The
// list owns the indicators, so the raw RSI pointer is not used after Remove.
TEST(IndicatorList, PaneIndicatorLineCountAndRemove)
{
    CIndicatorList list;
    EXPECT_EQ(list.GetPaneIndicator(), nullptr);
    list.Add(std::make_unique<CBollingerBandsIndicator>(5, 2, 2, 0, 1));
    CCustomIndicator* rsi = list.Add(std::make_unique<CRsiIndicator>(5, 0, 1));
    list.Add(std::make_unique<CMacdIndicator>(12, 24, 9, 0, 1));
    EXPECT_EQ(list.GetPaneIndicator(), rsi);
    EXPECT_EQ(list.GetLineCount(), 7);
    list.Remove(rsi);
    EXPECT_EQ(list.GetIndicators().size(), 2u);
    EXPECT_EQ(list.GetPaneIndicator()->GetType(), CCustomIndicator::kMacd);
    list.RemoveAll();
    EXPECT_EQ(list.GetLineCount(), 0);
}

// Each call builds new objects, because a list takes ownership of them. The serials therefore
// differ between two lists, and the fixed order here is what lets ExpectSameValues pair the
// indicators by position.
std::vector<std::unique_ptr<CCustomIndicator>> AllKinds()
{
    std::vector<std::unique_ptr<CCustomIndicator>> kinds;
    kinds.push_back(std::make_unique<CSimpleMovingAverageIndicator>(7, 0, 1));
    kinds.push_back(std::make_unique<CExponentialMovingAverageIndicator>(9, 0, 1));
    kinds.push_back(std::make_unique<CBollingerBandsIndicator>(10, 2.1, 1.9, 0, 1));
    kinds.push_back(std::make_unique<CEnvelopesIndicator>(6, 5.5, 0, 1));
    kinds.push_back(std::make_unique<CMacdIndicator>(12, 24, 9, 0, 1));
    kinds.push_back(std::make_unique<CParabolicSarIndicator>(0.02, 0.2, 0, 1));
    kinds.push_back(std::make_unique<CMomentumIndicator>(5, 0, 1));
    kinds.push_back(std::make_unique<CAdxIndicator>(14, 0, 1));
    kinds.push_back(std::make_unique<CRsiIndicator>(14, 0, 1));
    return kinds;
}

// Every value stored by the incremental list equals, bit for bit, the value
// a full calculation stores on the same bars.
void ExpectSameValues(const CIndicatorBarColumns& incremental, const CIndicatorList& incList,
                      const CIndicatorBarColumns& full, const CIndicatorList& fullList, std::size_t step)
{
    const auto& a = incList.GetIndicators();
    const auto& b = fullList.GetIndicators();
    for (std::size_t bar = 0; bar < incremental.GetCount(); ++bar) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            const CIndicatorValue* got = incremental.values[bar].Lookup(a[k]->GetSerial());
            const CIndicatorValue* want = full.values[bar].Lookup(b[k]->GetSerial());
            // Presence is compared first: a value missing on one side is a failure too, and both
            // pointers must be valid before they are dereferenced.
            ASSERT_EQ(got != nullptr, want != nullptr)
                << "step " << step << " bar " << bar << " kind " << a[k]->GetType();
            if (got) {
                ASSERT_EQ(*got, *want) << "step " << step << " bar " << bar << " kind " << a[k]->GetType();
            }
        }
    }
}

// One list lives through all the steps and only ever gets incremental runs after the first, while
// a new list now and then calculates the same bars from nothing. The fixed seed makes a failing
// step repeatable with the same standard library.
TEST(IndicatorList, IncrementalEqualsFullOverARandomWalk)
{
    std::mt19937 rng(20261212);
    std::normal_distribution<double> move(0.0, 0.4);
    std::uniform_int_distribution<int> action(0, 9);

    CIndicatorList incList;
    for (auto& k : AllKinds())
        incList.Add(std::move(k));
    CIndicatorBarColumns bars;
    double price = 100.0;
    auto addBar = [&] {
        const double open = price;
        price += move(rng);
        const double close = price;
        // High and low start from the larger and smaller of open and close and move outwards by
        // absolute amounts, so the prices stay within the bar.
        bars.AddBar(open, std::max(open, close) + std::fabs(move(rng)), std::min(open, close) - std::fabs(move(rng)),
                    close);
    };
    auto dropTrailingPlaceholders = [&] {
        // The columns are parallel, so each must lose its last element together. Placeholders
        // between two days stay, since the loop stops at the first real bar from the end.
        while (bars.GetCount() > 0 && bars.placeholder.back()) {
            bars.open.pop_back();
            bars.high.pop_back();
            bars.low.pop_back();
            bars.close.pop_back();
            bars.placeholder.pop_back();
            bars.values.pop_back();
            bars.calculated.pop_back();
        }
    };

    // Forty bars are enough for a value of the slowest MACD line: 24 closes for the slow average
    // and 8 more for the signal over 9, 32 in all.
    for (int i = 0; i < 40; ++i)
        addBar();
    incList.Calculate(bars, true);

    for (std::size_t step = 0; step < 1500; ++step) {
        // Done before the action, so that a tick changes a real bar and new bars follow the last
        // real one.
        dropTrailingPlaceholders();
        const int a = action(rng);
        if (a < 4) {
            // A tick in the newest bar.
            price += move(rng);
            bars.close.back() = price;
            bars.high.back() = std::max(bars.high.back(), price);
            bars.low.back() = std::min(bars.low.back(), price);
        } else if (a < 8) {
            addBar();
        } else if (a == 8) {
            // Several bars arriving between two runs: the list has to fill each bar without a
            // value, not just the newest.
            for (int n = 0; n < 5; ++n)
                addBar();
        } else {
            // A day ends: placeholders after its last bar, which stay in the
            // middle of the chart once the next day starts.
            bars.AddBar(price, price, price, price, true);
            addBar();
            bars.AddBar(price, price, price, price, true);
            bars.AddBar(price, price, price, price, true);
        }
        incList.Calculate(bars, false);

        // A full calculation covers the whole history, so it is made on every 50th step. A wrong
        // value left on an older bar in between is still found, because the comparison goes over
        // all bars.
        if (step % 50 == 49 || step == 1499) {
            // The copy brings the stored values and flags along; both are cleared so that the full
            // run starts from bars that look never calculated.
            CIndicatorBarColumns full = bars;
            for (auto& map : full.values) {
                map.RemoveAll();
            }
            // The reference binds to a real element, which a std::vector<bool> column would not
            // offer.
            for (auto& calculated : full.calculated)
                calculated = false;
            CIndicatorList fullList;
            for (auto& k : AllKinds())
                fullList.Add(std::move(k));
            fullList.Calculate(full, true);
            ExpectSameValues(bars, incList, full, fullList, step);
            // A fatal assertion leaves only the helper it stands in, so the test must stop itself
            // or the walk would go on after the mismatch.
            if (HasFatalFailure()) return;
        }
    }
    // Every kind stored a value on the newest real bar by the end.
    std::size_t newest = bars.GetCount() - 1;
    // The last step may have ended a day and left placeholders at the end; the loop stops because
    // the first 40 bars are real.
    while (bars.placeholder[newest])
        --newest;
    for (const auto& indicator : incList.GetIndicators())
        EXPECT_NE(bars.values[newest].Lookup(indicator->GetSerial()), nullptr) << indicator->GetType();
}

// Mode 1 looks at the given serial alone, or at every record for -1; mode 0 leaves that serial
// out; another mode ignores it. Absent numbers must not count: serial 3 alone gives 10 and 10,
// though its unused fields hold 0.
TEST(IndicatorValueMap, GetExtremes)
{
    CIndicatorValueMap map;
    map.SetAt(3, CIndicatorValue{false, false, 10, 0, 0});
    map.SetAt(1, CIndicatorValue{true, true, 5, 7, -2});
    map.SetAt(2, CIndicatorValue{true, false, 20, 1, -100});  // third absent: -100 ignored

    struct Case {
        const char* name;
        long serial;
        int mode;
        bool found;
        double max, min;
    };
    const Case cases[] = {
        {"every record", -1, 1, true, 20, -2},         {"all but serial 2", 2, 0, true, 10, -2},
        {"only serial 1", 1, 1, true, 7, -2},          {"only serial 3", 3, 1, true, 10, 10},
        {"only a serial not held", 9, 1, false, 0, 0}, {"other mode: every record", 1, 5, true, 20, -2},
    };
    for (const auto& c : cases) {
        // The preset -1 shows that a search without a match leaves the caller's maximum untouched.
        double max = -1, min = -1;
        EXPECT_EQ(map.GetExtremes(max, min, c.serial, c.mode), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(max, c.max) << c.name;
            EXPECT_EQ(min, c.min) << c.name;
        } else {
            EXPECT_EQ(max, -1) << c.name;
        }
    }
    double max = 0, min = 0;
    EXPECT_FALSE(CIndicatorValueMap{}.GetExtremes(max, min, -1, 0));

    // Setting a held serial replaces its record, so the count stays at 3.
    map.SetAt(1, CIndicatorValue{false, false, 1, 0, 0});
    EXPECT_EQ(map.Lookup(1)->first, 1);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.RemoveKey(1));
    EXPECT_FALSE(map.RemoveKey(1));
    EXPECT_EQ(map.Lookup(1), nullptr);
}

}  // namespace
