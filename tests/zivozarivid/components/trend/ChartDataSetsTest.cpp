// The data sets of a chart and who holds them. The host is handed a data
// manager by AddData or FindData and feeds it through the pointer for as long
// as it likes, so such a manager lives as long as the control does. A chart
// keeps no more data sets than it shows series; to make room it releases only
// a data set it made for its own series that no series shows and that the
// host was never handed. Where no such set is left a new one is refused with
// null (AddData) or false (AddGraph), and nothing the host holds goes.
#include "zivozarivid/components/trend/TrendView.h"

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Calendar.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {
namespace {

Time64 MinuteAt(int minute)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             (10 * 60 + minute) * std::int64_t{60000});
}

TTrendSettings Instrument(const std::string& code)
{
    TTrendSettings s;
    s.Code = code;
    s.CodeView = code;
    s.Interval = si1Minute;
    return s;
}

// A chart the size of a small panel, whose host batches its changes as one
// that builds a chart does: the chart is drawn when the host says.
struct DataSetsChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    DataSetsChart()
    {
        view->resize(400, 300);
        view->BeginUpdate();
    }
    // Every pane draws its series from their data sets.
    void Draw()
    {
        view->EndUpdate();
        view->BeginUpdate();
    }

    // A series of the instrument in a pane of its own.
    bool Show(const std::string& code)
    {
        const TTrendSettings s = Instrument(code);
        int pane = -1;
        return view->AddGraph(&pane, 0, &s, nullptr, nullptr, nullptr);
    }
    // The data set of the instrument as the chart's own drawing finds it,
    // which hands nothing to the host.
    TDataMgr* Peek(const std::string& code) { return view->Data().FindData(Instrument(code), TDataFor::Series); }
    int DataSets() const { return static_cast<int>(view->Data().Managers().size()); }
};

// Feeds the manager one tick as a host does, through the pointer it holds,
// and waits for the manager's thread to take it: the latest minute bar then
// closes at the tick's price.
::testing::AssertionResult TakesATick(TDataMgr* mgr, int minute, std::int64_t price)
{
    auto request = std::make_shared<TDataRequest>();
    request->Push({MinuteAt(minute), TKestraFixed::MakeRaw(2, price), TKestraFixed::MakeRaw(0, 1)});
    request->SetComplete();
    mgr->SetRequest(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->IsServed()) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "the manager did not take its tick within twenty seconds";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::lock_guard guard(mgr->Lock());
    const TBarEx* bar = mgr->GetLastBar(si1Minute);
    if (!bar) return ::testing::AssertionFailure() << "no minute bar";
    if (bar->Close.GetRaw() != TKestraFixed::MakeRaw(2, price))
        return ::testing::AssertionFailure() << "the latest minute bar closes at another price";
    if (bar->Time != MinuteAt(minute))
        return ::testing::AssertionFailure() << "the latest minute bar is another minute";
    return ::testing::AssertionSuccess();
}

// A host asks a fresh chart for one data set more than it holds: every one
// it was given is answered, the one too many is refused with null, and each
// it was given is still the security's data set and takes the host's data.
TEST(ChartDataSetsTest, SixtyFiveDataSetsAskedOfAFreshChartRefuseTheLastAndKeepTheFirst)
{
    DataSetsChart chart;
    std::vector<TDataMgr*> given;
    for (int i = 0; i < kMaxChartSeries; ++i) {
        const TTrendSettings s = Instrument("P" + std::to_string(i));
        given.push_back(chart.view->AddData(&s));
        ASSERT_NE(given.back(), nullptr) << i;
    }
    EXPECT_EQ(std::set<TDataMgr*>(given.begin(), given.end()).size(), given.size());
    const TTrendSettings last = Instrument("P" + std::to_string(kMaxChartSeries));
    EXPECT_EQ(chart.view->AddData(&last), nullptr);
    EXPECT_EQ(chart.view->FindData(&last), nullptr);
    // Nor can the chart show it: it has no data set to give it.
    EXPECT_FALSE(chart.Show(last.Code));
    EXPECT_EQ(chart.DataSets(), kMaxChartSeries);
    // An instrument the host holds is shown on the data set it holds.
    EXPECT_TRUE(chart.Show("P0"));
    ASSERT_EQ(chart.view->WindowCount(), 1);
    EXPECT_EQ(chart.view->GetWindowAt(0)->Series().front()->DataMgr, given[0]);
    chart.Draw();
    for (int i = 0; i < kMaxChartSeries; ++i) {
        SCOPED_TRACE(i);
        const TTrendSettings s = Instrument("P" + std::to_string(i));
        EXPECT_EQ(chart.view->FindData(&s), given[static_cast<std::size_t>(i)]);
        EXPECT_EQ(chart.view->AddData(&s), given[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(TakesATick(given[static_cast<std::size_t>(i)], 1, 10000 + i));
    }
}

// A host that keeps every data manager it asked for, and feeds each now and
// then, while it shows a hundred other instruments one after another. Until
// it holds as many as a chart keeps, every instrument is shown; then a new one
// is refused and nothing it holds is touched.
TEST(ChartDataSetsTest, AHostKeepsEveryDataSetItAskedForWhileAHundredInstrumentsAreShown)
{
    constexpr int kShown = 100;
    for (const int held : {1, 2, 10, kMaxChartSeries / 2, kMaxChartSeries - 1, kMaxChartSeries}) {
        SCOPED_TRACE(held);
        DataSetsChart chart;
        std::vector<TDataMgr*> kept;
        for (int k = 0; k < held; ++k) {
            // Half by AddData; the rest shown first and then found, which
            // hands the host the chart's own data set.
            const TTrendSettings s = Instrument("K" + std::to_string(k));
            if (k % 2 == 0) {
                kept.push_back(chart.view->AddData(&s));
            } else {
                ASSERT_TRUE(chart.Show(s.Code));
                kept.push_back(chart.view->FindData(&s));
            }
            ASSERT_NE(kept.back(), nullptr) << k;
        }
        const bool room = held < kMaxChartSeries;
        for (int i = 0; i < kShown; ++i) {
            SCOPED_TRACE(i);
            chart.view->RemoveAllWindows();
            const std::string code = "I" + std::to_string(i);
            EXPECT_EQ(chart.Show(code), room);
            EXPECT_EQ(chart.Peek(code) != nullptr, room);
            EXPECT_LE(chart.DataSets(), kMaxChartSeries);
            for (int k = 0; k < held; ++k) {
                const TTrendSettings s = Instrument("K" + std::to_string(k));
                ASSERT_EQ(chart.Peek(s.Code), kept[static_cast<std::size_t>(k)]) << k;
            }
            if (i % 25 == 0) {
                chart.Draw();
                for (int k = 0; k < held; ++k)
                    ASSERT_TRUE(TakesATick(kept[static_cast<std::size_t>(k)], i, 20000 + 10 * k + i)) << k;
            }
        }
        // What the host holds is shown on its own data set, with its data.
        chart.view->RemoveAllWindows();
        for (int k = 0; k < held; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(chart.Show("K" + std::to_string(k)));
            EXPECT_EQ(chart.view->GetWindowAt(k)->Series().front()->DataMgr, kept[static_cast<std::size_t>(k)]);
            EXPECT_TRUE(TakesATick(kept[static_cast<std::size_t>(k)], kShown, 30000 + k));
        }
        chart.Draw();
    }
}

// Data sets of both kinds in one chart: the host's (asked for, or found
// while shown) and the chart's own (a series shown, then not). A new data set
// takes the place of one of the chart's own that no series shows, whoever asks
// for it; where there is none it is refused, and none of the host's goes.
TEST(ChartDataSetsTest, ANewDataSetTakesThePlaceOfOneTheChartMadeForSeriesItNoLongerShows)
{
    struct Case {
        const char* name;
        int asked;       // by AddData, never shown
        int found;       // shown, then found by the host
        int seriesOnly;  // shown, never handed to the host
        int stillShown;  // of seriesOnly, shown again before the new ones
    };
    const Case cases[] = {
        {"only the chart's own, none shown", 0, 0, kMaxChartSeries, 0},
        {"only the chart's own, all shown", 0, 0, kMaxChartSeries, kMaxChartSeries},
        {"half the host's by AddData", kMaxChartSeries / 2, 0, kMaxChartSeries / 2, 0},
        {"half the host's by FindData", 0, kMaxChartSeries / 2, kMaxChartSeries / 2, 0},
        {"a mix, one of the chart's own free", 20, 20, 24, 23},
        {"a mix, none free", 20, 20, 24, 24},
        {"all the host's but one", kMaxChartSeries / 2, kMaxChartSeries / 2 - 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSetsChart chart;
        std::map<std::string, TDataMgr*> host;
        for (int i = 0; i < c.asked; ++i) {
            const TTrendSettings s = Instrument("A" + std::to_string(i));
            host[s.Code] = chart.view->AddData(&s);
        }
        for (int i = 0; i < c.found; ++i) {
            const TTrendSettings s = Instrument("F" + std::to_string(i));
            ASSERT_TRUE(chart.Show(s.Code));
            host[s.Code] = chart.view->FindData(&s);
        }
        for (int i = 0; i < c.seriesOnly; ++i)
            ASSERT_TRUE(chart.Show("S" + std::to_string(i))) << i;
        ASSERT_EQ(chart.DataSets(), kMaxChartSeries);
        chart.view->RemoveAllWindows();
        for (int i = 0; i < c.stillShown; ++i)
            ASSERT_TRUE(chart.Show("S" + std::to_string(i))) << i;
        // Each round asks for a new one twice: by the host, then by a series.
        const int idle = c.seriesOnly - c.stillShown;
        for (int round = 0; round < 2 * idle + 2; ++round) {
            SCOPED_TRACE(round);
            const bool roomLeft = round < idle;
            const TTrendSettings s = Instrument("N" + std::to_string(round));
            if (round % 2 == 0) {
                TDataMgr* made = chart.view->AddData(&s);
                EXPECT_EQ(made != nullptr, roomLeft);
                if (made) host[s.Code] = made;
            } else {
                EXPECT_EQ(chart.Show(s.Code), roomLeft);
            }
            EXPECT_EQ(chart.DataSets(), kMaxChartSeries);
            for (const auto& [code, mgr] : host)
                ASSERT_EQ(chart.Peek(code), mgr) << code;
            for (int i = 0; i < c.stillShown; ++i)
                EXPECT_NE(chart.Peek("S" + std::to_string(i)), nullptr) << i;
        }
        chart.Draw();
        for (const auto& [code, mgr] : host)
            EXPECT_TRUE(TakesATick(mgr, 2, 12345)) << code;
    }
}

// Random walks of a host over a chart, each step one the package's API
// offers: ask for a data set, find one, show an instrument in a new pane or
// beside others, take every pane away, feed a data set it holds, draw the
// chart, or close the chart and open another. A model kept from the rule's words says what each
// step answers; after each step every data set the host was handed is the
// same one, fed through its pointer now and then, and only one of the chart's
// own that no series shows has gone.
TEST(ChartDataSetsTest, RandomWalksOfAHostNeverLoseADataSetItWasHanded)
{
    constexpr int kWalks = 20;
    constexpr int kSteps = 600;
    constexpr int kInstruments = 100;
    int refusals = 0, releases = 0, feeds = 0;
    for (int walk = 0; walk < kWalks; ++walk) {
        SCOPED_TRACE(walk);
        std::mt19937 random(static_cast<std::uint32_t>(7919 * walk + 13));
        auto chart = std::make_unique<DataSetsChart>();
        std::map<std::string, TDataMgr*> held;        // handed to the host
        std::set<std::string> existing;               // codes with a data set
        std::vector<std::vector<std::string>> panes;  // codes shown, per pane
        int minute = 0;
        const auto shown = [&](const std::string& code) {
            return std::any_of(panes.begin(), panes.end(),
                               [&](const auto& p) { return std::find(p.begin(), p.end(), code) != p.end(); });
        };
        const auto seriesCount = [&] {
            std::size_t n = 0;
            for (const auto& p : panes)
                n += p.size();
            return static_cast<int>(n);
        };
        const auto idleExists = [&] {
            return std::any_of(existing.begin(), existing.end(),
                               [&](const std::string& c) { return !held.contains(c) && !shown(c); });
        };
        const auto roomFor = [&](const std::string& code) {
            return existing.contains(code) || static_cast<int>(existing.size()) < kMaxChartSeries || idleExists();
        };
        // Takes the chart's data sets into the model after a step that may
        // have made one; a data set gone must have been one of the chart's
        // own that no series showed.
        const auto settle = [&](const std::string& made) {
            std::set<std::string> now;
            for (const auto& m : chart->view->Data().Managers())
                now.insert(m->Sec().Code);
            for (const std::string& gone : existing)
                if (!now.contains(gone)) {
                    ASSERT_FALSE(held.contains(gone)) << gone;
                    ASSERT_FALSE(shown(gone)) << gone;
                    ASSERT_FALSE(existing.contains(made)) << gone;
                    ++releases;
                }
            existing = now;
        };
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE(step);
            const std::string code = "W" + std::to_string(random() % kInstruments);
            const TTrendSettings s = Instrument(code);
            // Shares of the steps, out of 200: ask 40, find 20, a new pane
            // 50, beside others 30, every pane away 20, feed 29, draw 10,
            // close 1.
            const unsigned r = random() % 200;
            const int kind = r < 40    ? 0
                             : r < 60  ? 1
                             : r < 110 ? 2
                             : r < 140 ? 3
                             : r < 160 ? 4
                             : r < 189 ? 5
                             : r < 199 ? 7
                                       : 6;
            switch (kind) {
            case 0: {
                const bool room = roomFor(code);
                TDataMgr* got = chart->view->AddData(&s);
                ASSERT_EQ(got != nullptr, room);
                if (!got) {
                    ++refusals;
                    break;
                }
                if (held.contains(code)) {
                    ASSERT_EQ(got, held[code]);
                }
                held[code] = got;
                settle(code);
                break;
            }
            case 1: {
                TDataMgr* got = chart->view->FindData(&s);
                ASSERT_EQ(got != nullptr, existing.contains(code));
                if (got) {
                    if (held.contains(code)) {
                        ASSERT_EQ(got, held[code]);
                    }
                    held[code] = got;
                }
                break;
            }
            case 2: {
                const bool ok =
                    static_cast<int>(panes.size()) < kMaxChartPanes && seriesCount() < kMaxChartSeries && roomFor(code);
                int number = -1;
                ASSERT_EQ(chart->view->AddGraph(&number, 0, &s, nullptr, nullptr, nullptr), ok);
                if (!ok) {
                    ++refusals;
                    break;
                }
                panes.push_back({code});
                settle(code);
                break;
            }
            case 3: {
                if (panes.empty()) break;
                const std::size_t p = random() % panes.size();
                const bool twice = std::find(panes[p].begin(), panes[p].end(), code) != panes[p].end();
                const bool ok = !twice && seriesCount() < kMaxChartSeries && roomFor(code);
                int number = chart->view->GetWindowAt(static_cast<int>(p))->Number();
                ASSERT_EQ(chart->view->AddGraph(&number, 0, &s, nullptr, nullptr, nullptr), ok);
                if (!ok) {
                    ++refusals;
                    break;
                }
                panes[p].push_back(code);
                settle(code);
                break;
            }
            case 4:
                chart->view->RemoveAllWindows();
                panes.clear();
                break;
            case 5: {
                if (held.empty()) break;
                auto it = held.begin();
                std::advance(it, static_cast<long>(random() % held.size()));
                ASSERT_TRUE(TakesATick(it->second, ++minute, 10000 + step)) << it->first;
                ++feeds;
                break;
            }
            case 7: chart->Draw(); break;
            default:
                // The chart closed and another opened: nothing carries over.
                chart = std::make_unique<DataSetsChart>();
                held.clear();
                existing.clear();
                panes.clear();
                break;
            }
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_LE(chart->DataSets(), kMaxChartSeries);
            ASSERT_EQ(chart->view->WindowCount(), static_cast<int>(panes.size()));
            ASSERT_EQ(chart->view->SeriesCount(), seriesCount());
            for (const auto& [c, mgr] : held)
                ASSERT_EQ(chart->Peek(c), mgr) << c;
        }
    }
    // The walks reached the bound from both sides.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(releases, 0);
    EXPECT_GT(feeds, 0);
}

}  // namespace
}  // namespace kestra::components
