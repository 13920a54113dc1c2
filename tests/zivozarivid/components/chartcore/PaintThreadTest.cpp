// The chart's background threads: days reported by the data managers reach
// the time scale and wake the control once per batch, and everything is
// stopped and joined cleanly while producers, managers, the paint thread and a
// reader on the window thread are all busy.
#include "zivozarivid/components/chartcore/PaintThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Calendar.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {
namespace {

Time64 PaintAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(y, mo, d) * platform::kMsPerDay +
                             (h * 60 + mi) * std::int64_t{60000});
}

TTrendSettings Settings(const char* code)
{
    TTrendSettings s;
    s.Code = code;
    s.Board = "TQBR";
    return s;
}

// Waits for a condition that another thread makes true; fails after a long
// limit so a broken build ends instead of hanging.
template <class Pred>
bool Eventually(Pred pred)
{
    for (int i = 0; i < 3000 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

TEST(PaintThreadTest, DaysReachTheScaleAndWakeTheControl)
{
    std::atomic<int> wakes{0};
    TTrendData data(
        400, PaintAt(2024, 3, 5, 12), true, [] { return true; }, [&] { ++wakes; });
    TTrendSettings s = Settings("SBER");
    TDataMgr* mgr = data.AddData(&s);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(data.AddData(&s), mgr);
    EXPECT_EQ(data.AddData(nullptr), nullptr);
    auto request = std::make_shared<TDataRequest>();
    request->Push({PaintAt(2024, 3, 5, 10, 0), TKestraFixed::MakeRaw(2, 10000), TKestraFixed::MakeRaw(0, 5)});
    request->Push({PaintAt(2024, 3, 5, 10, 30), TKestraFixed::MakeRaw(2, 10100), TKestraFixed::MakeRaw(0, 7)});
    request->SetComplete();
    mgr->SetRequest(request);

    ASSERT_TRUE(Eventually([&] { return wakes.load() > 0 && request->IsServed(); }));
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard scaleGuard(data.Scale().Lock());
        return mgr->Intraday().ScaleDay != nullptr && data.Scale().HasDays() &&
               data.Scale().FirstDay()->End >= PaintAt(2024, 3, 5, 10, 30);
    }));
    // Each tick posted its day; both are counted placed once the scale has
    // been updated for them.
    EXPECT_EQ(data.DaysPosted(), 2u);
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard scaleGuard(data.Scale().Lock());
        return data.DaysPlaced() == 2u;
    }));
    const std::lock_guard scaleGuard(data.Scale().Lock());
    // The day spans its first and last tick with a minute's margin either side.
    EXPECT_EQ(data.Scale().FirstDay()->Start, PaintAt(2024, 3, 5, 9, 59));
    EXPECT_EQ(data.Scale().FirstDay()->End, PaintAt(2024, 3, 5, 10, 31));
}

TEST(PaintThreadTest, WithoutAWindowDaysArePlacedButNothingIsPosted)
{
    std::atomic<int> wakes{0};
    TTrendData data(
        400, PaintAt(2024, 3, 5, 12), true, [] { return false; }, [&] { ++wakes; });
    TTrendSettings s = Settings("GAZP");
    TDataMgr* mgr = data.AddData(&s);
    auto request = std::make_shared<TDataRequest>();
    request->Push({PaintAt(2024, 3, 6, 11, 0), TKestraFixed::MakeRaw(2, 100), TKestraFixed::MakeRaw(0, 1)});
    request->SetComplete();
    mgr->SetRequest(request);
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard scaleGuard(data.Scale().Lock());
        return mgr->Intraday().ScaleDay != nullptr;
    }));
    EXPECT_EQ(wakes.load(), 0);
    // With no control to wake the scale is not updated: the day is not
    // counted placed.
    EXPECT_EQ(data.DaysPosted(), 1u);
    const std::lock_guard scaleGuard(data.Scale().Lock());
    EXPECT_EQ(data.DaysPlaced(), 0u);
}

TEST(PaintThreadTest, DesignTimeHasNoPaintThreadAndManagersStopAtOnce)
{
    TTrendData data(400, PaintAt(2024, 3, 5, 12), false, {}, {});
    EXPECT_FALSE(data.HasPaintThread());
    TTrendSettings s = Settings("LKOH");
    EXPECT_NE(data.AddData(&s), nullptr);
}

TEST(PaintThreadTest, DestroyedCleanlyWhileTwoManagersAndThePaintThreadAreBusy)
{
    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> producing{true};
        std::atomic<int> wakes{0};
        std::vector<std::thread> producers;
        {
            auto data = std::make_unique<TTrendData>(
                300, PaintAt(2024, 3, 5, 12), true, [] { return true; }, [&] { ++wakes; });
            std::vector<std::shared_ptr<TDataRequest>> requests;
            for (const char* code : {"SBER", "GAZP"}) {
                TTrendSettings s = Settings(code);
                TDataMgr* mgr = data->AddData(&s);
                auto request = std::make_shared<TDataRequest>();
                mgr->SetRequest(request);
                requests.push_back(request);
            }
            ASSERT_EQ(data->Managers().size(), 2u);
            for (std::size_t i = 0; i < requests.size(); ++i)
                producers.emplace_back([&producing, request = requests[i], i] {
                    std::int64_t t = PaintAt(2024, 3, 4 + static_cast<int>(i), 10).GetValue();
                    while (producing.load()) {
                        t += 250;
                        request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, 10000 + t % 97),
                                       TKestraFixed::MakeRaw(0, 1 + t % 5)});
                        std::this_thread::yield();
                    }
                });
            // The window thread reads the scale and the bars while they grow.
            ASSERT_TRUE(Eventually([&] {
                const std::lock_guard scaleGuard(data->Scale().Lock());
                data->Scale().CalcPaint();
                for (const auto& m : data->Managers()) {
                    const std::lock_guard barsGuard(m->Lock());
                    std::vector<TBarEx> bars;
                    m->GetBars(data->Scale().T0, data->Scale().T1, 5, true, &bars, nullptr, nullptr, nullptr);
                }
                return wakes.load() >= 2;
            }));
            data.reset();
        }
        producing.store(false);
        for (std::thread& p : producers)
            p.join();
    }
}

// A chart full of data sets it made for its series makes room for a new one
// by releasing one that no series shows, while its ticks are still being laid
// on the scale; the ones still shown stay, and every day posted counts as
// placed.
TEST(PaintThreadTest, ADataSetNoSeriesShowsGivesWayToANewOneWhileBusy)
{
    std::atomic<bool> producing{true};
    std::vector<std::thread> producers;
    {
        TTrendData data(
            300, PaintAt(2024, 3, 5, 12), true, [] { return true; }, [] {});
        std::vector<TDataMgr*> managers;
        std::vector<TChartSeries*> series;
        for (int i = 0; i < kMaxChartSeries; ++i) {
            const std::string code = "S" + std::to_string(i);
            TTrendSettings s = Settings(code.c_str());
            TDataMgr* mgr = data.AddData(&s, TDataFor::Series);
            ASSERT_NE(mgr, nullptr) << i;
            series.push_back(new TChartSeries);
            mgr->AddItem(series.back());
            managers.push_back(mgr);
        }
        TTrendSettings fresh = Settings("NEW");
        EXPECT_EQ(data.AddData(&fresh, TDataFor::Series), nullptr);
        // The first two data sets are fed without pause; the first one's
        // series is handed back.
        for (int i = 0; i < 2; ++i) {
            auto request = std::make_shared<TDataRequest>();
            managers[static_cast<std::size_t>(i)]->SetRequest(request);
            producers.emplace_back([&producing, request, i] {
                std::int64_t t = PaintAt(2024, 3, 4 + i, 10).GetValue();
                while (producing.load()) {
                    t += 250;
                    request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, 10000), TKestraFixed::MakeRaw(0, 1)});
                    std::this_thread::yield();
                }
            });
        }
        ASSERT_TRUE(Eventually([&] { return data.DaysPosted() > 100; }));
        managers[0]->RemoveItem(series[0]);
        TDataMgr* made = data.AddData(&fresh, TDataFor::Series);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(data.Managers().size(), static_cast<std::size_t>(kMaxChartSeries));
        TTrendSettings first = Settings("S0");
        EXPECT_EQ(data.FindData(first, TDataFor::Series), nullptr);
        for (int i = 1; i < kMaxChartSeries; ++i) {
            const std::string code = "S" + std::to_string(i);
            EXPECT_EQ(data.FindData(Settings(code.c_str()), TDataFor::Series), managers[static_cast<std::size_t>(i)])
                << i;
        }
        // Every one shown again: the next new one is refused.
        made->AddItem(new TChartSeries);
        TTrendSettings another = Settings("ANOTHER");
        EXPECT_EQ(data.AddData(&another, TDataFor::Series), nullptr);
        producing.store(false);
        for (std::thread& p : producers)
            p.join();
        producers.clear();
        ASSERT_TRUE(Eventually([&] {
            const std::lock_guard scaleGuard(data.Scale().Lock());
            return data.DaysPlaced() == data.DaysPosted();
        }));
    }
    producing.store(false);
    for (std::thread& p : producers)
        p.join();
}

// The host feeds the data sets it was handed through their pointers for as
// long as it likes: none of them gives way to a new one, however many the
// chart has and whether or not a series shows it, also while its ticks are
// still being laid on the scale. Only one the chart made for its own series
// and no longer shows does; with none left a new one is refused.
TEST(PaintThreadTest, ADataSetTheHostWasHandedNeverGivesWay)
{
    std::atomic<bool> producing{true};
    std::vector<std::thread> producers;
    {
        TTrendData data(
            300, PaintAt(2024, 3, 5, 12), true, [] { return true; }, [] {});
        // The host asks for the even ones, the chart makes the odd ones for
        // series; the host then finds the odd ones from 50 on.
        std::vector<TDataMgr*> managers;
        std::vector<TChartSeries*> series;
        for (int i = 0; i < kMaxChartSeries; ++i) {
            const std::string code = "S" + std::to_string(i);
            TTrendSettings s = Settings(code.c_str());
            TDataMgr* mgr = data.AddData(&s, i % 2 == 0 ? TDataFor::Host : TDataFor::Series);
            ASSERT_NE(mgr, nullptr) << i;
            series.push_back(i % 2 == 0 ? nullptr : new TChartSeries);
            mgr->AddItem(series.back());
            managers.push_back(mgr);
        }
        for (int i = 51; i < kMaxChartSeries; i += 2) {
            const std::string code = "S" + std::to_string(i);
            EXPECT_EQ(data.FindData(Settings(code.c_str())), managers[static_cast<std::size_t>(i)]);
        }
        // The host's first one is fed without pause meanwhile.
        auto request = std::make_shared<TDataRequest>();
        managers[0]->SetRequest(request);
        producers.emplace_back([&producing, request] {
            std::int64_t t = PaintAt(2024, 3, 4, 10).GetValue();
            while (producing.load()) {
                t += 250;
                request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, 10000), TKestraFixed::MakeRaw(0, 1)});
                std::this_thread::yield();
            }
        });
        ASSERT_TRUE(Eventually([&] { return data.DaysPosted() > 100; }));
        // Every series handed back: only the chart's own odd ones below 50
        // (25 of them) may give way.
        for (int i = 1; i < kMaxChartSeries; i += 2)
            managers[static_cast<std::size_t>(i)]->RemoveItem(series[static_cast<std::size_t>(i)]);
        for (int n = 0; n < 30; ++n) {
            SCOPED_TRACE(n);
            const std::string code = "NEW" + std::to_string(n);
            TTrendSettings fresh = Settings(code.c_str());
            TDataMgr* made = data.AddData(&fresh, n % 2 == 0 ? TDataFor::Host : TDataFor::Series);
            EXPECT_EQ(made != nullptr, n < 25);
            if (made) made->AddItem(new TChartSeries);
            EXPECT_EQ(data.Managers().size(), static_cast<std::size_t>(kMaxChartSeries));
        }
        for (int i = 0; i < kMaxChartSeries; ++i) {
            const std::string code = "S" + std::to_string(i);
            const bool kept = i % 2 == 0 || i > 50;
            EXPECT_EQ(data.FindData(Settings(code.c_str()), TDataFor::Series),
                      kept ? managers[static_cast<std::size_t>(i)] : nullptr)
                << i;
            if (kept) {
                EXPECT_TRUE(data.HostHolds(managers[static_cast<std::size_t>(i)])) << i;
            }
        }
        producing.store(false);
        for (std::thread& p : producers)
            p.join();
        producers.clear();
        // The fed one took every tick through the host's pointer.
        request->SetComplete();
        ASSERT_TRUE(Eventually([&] { return request->IsServed(); }));
        ASSERT_TRUE(Eventually([&] {
            const std::lock_guard scaleGuard(data.Scale().Lock());
            return data.DaysPlaced() == data.DaysPosted();
        }));
    }
    producing.store(false);
    for (std::thread& p : producers)
        p.join();
}

}  // namespace
}  // namespace kestra::components
