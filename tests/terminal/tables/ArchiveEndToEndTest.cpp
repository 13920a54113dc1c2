// The terminal's archive jobs against the real downloader program and the
// archive-server double: the settings file comes from a network profile the
// settings store read, the downloader runs in the job's working folder, and
// the day files it writes reach the chart byte for byte.
#include "terminal/tables/ArchiveQueue.h"

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "terminal/core/NetProfile.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/ProxyDouble.h"
#include "tests/common/TestSupport.h"
#include "zivozarivid/ArchiveDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;
namespace fs = std::filesystem;
namespace fixture = kestra::testing;

constexpr int kOneMinute = 5;       // the downloader's period number of one-minute bars
constexpr int kOneMinuteIndex = 1;  // the chart's period index of one-minute bars

std::time_t LocalTime(std::int32_t dayId, int hour = 0)
{
    CTime64 t;
    t.SetParts(dayId / 10000, dayId / 100 % 100, dayId % 100, hour);
    return t.GetDateTimeRecord();
}

// A chart that keeps every day file it is handed, by the day its first
// record time falls on, and holds exactly those days.
class CollectingChart : public kestra::IArchiveChart {
public:
    CollectingChart(std::string board, std::string code, std::int32_t from, std::int32_t to)
        : board_(std::move(board)), code_(std::move(code)), history_{2, 0, LocalTime(from), LocalTime(to, 15)}
    {
    }
    std::string GetBoard() const override { return board_; }
    std::string GetCode() const override { return code_; }
    std::string GetArchiveTable() const override { return "ALL_TRADES"; }
    int GetPeriodIndex() const override { return kOneMinuteIndex; }
    kestra::ArchiveHistory GetHistory() const override { return history_; }
    bool MarkArchiveRequested() override { return !std::exchange(requested_, true); }
    void PruneDaysBefore(std::time_t) override {}
    bool HoldsDay(std::time_t midnight) override { return held_.contains(midnight); }
    void AddArchiveData(std::string_view bytes) override
    {
        ASSERT_GE(bytes.size(), 8u);
        std::int64_t first = 0;
        std::memcpy(&first, bytes.data(), sizeof first);
        int year = 0, month = 0, day = 0;
        CTime64(first).GetParts(&year, &month, &day);
        const std::int32_t id = year * 10000 + month * 100 + day;
        EXPECT_FALSE(days.contains(id)) << id;
        days[id] = std::string(bytes);
        held_.insert(LocalTime(id));
    }
    void NotifyViews() override {}

    std::map<std::int32_t, std::string> days;

private:
    std::string board_;
    std::string code_;
    kestra::ArchiveHistory history_;
    bool requested_ = false;
    std::set<std::time_t> held_;
};

class Journal : public kestra::IJournalSink {
public:
    void AddJournalLine(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

using kestra::test::ScopedVariable;

class ArchiveEndToEnd : public ::testing::Test {
protected:
    static fixture::ArchiveServerOptions ServerOptions(const fs::path& root)
    {
        fixture::ArchiveServerOptions options;
        options.Root = root;
        options.CompressReplies = true;
        return options;
    }

    // Logs in with a profile naming the double as the archive server; the
    // settings store writes the downloader's settings file.
    void LoadProfile(const std::string& proxySection = {})
    {
        const fs::path profile = programFolder_ / "NetProfiles/e2e.netprof";
        fs::create_directories(profile.parent_path());
        WriteFile(profile, "[Network]\nServers=127.0.0.1:1\nServerArc=127.0.0.1:" + std::to_string(server_->Port()) +
                               "\n" + proxySection);
        kestra::ConfigEnvironment env;
        env.programFolder = programFolder_.path();
        env.loadRiskPlugin = false;
        CConfig config(env);
        SNetProfile loaded;
        ASSERT_TRUE(config.LoadNetProfile(profile, loaded));
    }

    // Serves the same days with other options (before LoadProfile, which
    // names the double's port).
    void RestartServer(fixture::ArchiveServerOptions options)
    {
        options.Root = fixtureRoot_.path();
        server_.reset();
        server_ = std::make_unique<fixture::ArchiveServerDouble>(std::move(options));
    }

    // Queues the chart's job and runs the storage worker's cycles until the
    // job has ended.
    void RunJob(const std::shared_ptr<CollectingChart>& chart, const std::vector<std::string>& journal = {})
    {
        kestra::ArchiveQueue queue({programFolder_.path(), kestra::test::BinaryDir() / "zivozarivid/zivozarivid", {}},
                                   journal_);
        ASSERT_TRUE(queue.QueueArchiveRequest(chart, false, false));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (queue.GetJobCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
            queue.RunArchiveQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(queue.GetJobCount(), 0u) << "the downloader did not end";
        EXPECT_EQ(journal_.lines, journal);
    }

    // The downloader's runs: each asks for the day list first.
    int Runs() const
    {
        int lists = 0;
        for (const auto& r : server_->Requests())
            lists += r.Kind == 3;
        return lists;
    }

    std::string Served(std::int32_t day) const { return ReadFile(served_ / std::to_string(day)); }

    std::map<std::int32_t, std::string> ServedDays(std::int32_t from, std::int32_t to) const
    {
        std::map<std::int32_t, std::string> days;
        for (std::int32_t day = from; day <= to; day = fixture::AddDays(day, 1))
            days[day] = Served(day);
        return days;
    }

    std::vector<std::int32_t> DaysFetched() const
    {
        std::vector<std::int32_t> ids;
        for (const auto& r : server_->Requests())
            if (r.Kind == 5) ids.push_back(r.DayId);
        return ids;
    }

    // The folder the terminal reads its day files from.
    fs::path DayFolder() const { return programFolder_ / "Archive/Archive/ALL_TRADES/TQBR/SBER/1 minute"; }

    fs::path SettingsFile() const { return temp_ / "KestraArchiveLoader.ini"; }

    TempDir temp_, programFolder_, fixtureRoot_;
    ScopedVariable runtimeDir_{"XDG_RUNTIME_DIR", temp_.path()};
    ScopedVariable tmpDir_{"TMPDIR", temp_.path()};
    const fs::path served_ = fixture::DayFolder(fixtureRoot_.path(), "ALL_TRADES", "TQBR", "SBER", kOneMinute);
    // Seven days served, 8 to 14 January 2024.
    const std::vector<std::int32_t> days_ = fixture::WriteDays(served_, kOneMinute, 20240108, 7, 30);
    std::unique_ptr<fixture::ArchiveServerDouble> server_ =
        std::make_unique<fixture::ArchiveServerDouble>(ServerOptions(fixtureRoot_.path()));
    Journal journal_;
};

TEST_F(ArchiveEndToEnd, ChartGetsTheDaysOfItsRangeAsServed)
{
    LoadProfile();
    const std::string settings = ReadFile(SettingsFile());
    // The chart's names in mixed case: both programs name the folders upper-case.
    auto chart = std::make_shared<CollectingChart>("tqbr", "Sber", 20240109, 20240112);
    RunJob(chart);

    EXPECT_EQ(chart->days, ServedDays(20240109, 20240112));
    for (const std::int32_t day : days_) {
        const bool inRange = day >= 20240109 && day <= 20240112;
        EXPECT_EQ(fs::exists(DayFolder() / std::to_string(day)), inRange) << day;
    }
    std::vector<std::string> boards;
    for (const auto& entry : fs::directory_iterator(programFolder_ / "Archive/Archive/ALL_TRADES"))
        boards.push_back(entry.path().filename().string());
    EXPECT_EQ(boards, std::vector<std::string>{"TQBR"});

    EXPECT_EQ(DaysFetched(), (std::vector<std::int32_t>{20240109, 20240110, 20240111, 20240112}));
    const auto requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().Kind, 3);
    EXPECT_EQ(requests.front().Hid, 102);
    for (const auto& r : requests) {
        EXPECT_EQ(r.Code, "SBER");
        EXPECT_EQ(r.Board, "ALL_TRADES^TQBR");
        EXPECT_EQ(r.Period, kOneMinute);
        EXPECT_EQ(r.connection, 1);
    }

    // The downloader found the terminal's file although it spells the caller
    // upper-case, and neither wrote a file of its own nor changed that one.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path()))
        names.insert(entry.path().filename().string());
    EXPECT_FALSE(names.contains("KESTRAArchiveLoader.ini"));
    EXPECT_EQ(ReadFile(SettingsFile()), settings);
    EXPECT_NE(
        ReadFile(temp_ / "ArchiveLoader.log").find(W("Загрузка конфигурации из файла ") + SettingsFile().string()),
        std::string::npos);
}

// A security whose code is written in Cyrillic letters: the downloader
// writes its days into the folder of that name as the file system spells
// it, where a trader finds it, and the chart gets them from there.
TEST_F(ArchiveEndToEnd, ASecurityNamedInCyrillicHasItsDaysInTheFolderOfThatName)
{
    const fs::path served = fixtureRoot_ / "ALL_TRADES/TQBR/СБЕРП/1 minute";
    fixture::WriteDays(served, kOneMinute, 20240108, 3, 30);
    LoadProfile();
    auto chart = std::make_shared<CollectingChart>("TQBR", W("сберп"), 20240108, 20240110);
    RunJob(chart);
    const fs::path folder = programFolder_ / "Archive/Archive/ALL_TRADES/TQBR/СБЕРП/1 minute";
    ASSERT_EQ(chart->days.size(), 3u);
    for (const std::int32_t day : {20240108, 20240109, 20240110}) {
        EXPECT_EQ(chart->days[day], ReadFile(served / std::to_string(day))) << day;
        EXPECT_EQ(ReadFile(folder / std::to_string(day)), ReadFile(served / std::to_string(day))) << day;
    }
    EXPECT_EQ(server_->Requests().front().Code, W("СБЕРП"));
}

TEST_F(ArchiveEndToEnd, DaysOnDiskAreReadAtOnceAndNotFetchedAgain)
{
    LoadProfile();
    RunJob(std::make_shared<CollectingChart>("TQBR", "SBER", 20240109, 20240112));
    ASSERT_EQ(DaysFetched().size(), 4u);

    // Another chart over a wider range: the four days on disk, then the two
    // the downloader adds.
    auto chart = std::make_shared<CollectingChart>("TQBR", "SBER", 20240108, 20240113);
    RunJob(chart);
    EXPECT_EQ(chart->days, ServedDays(20240108, 20240113));
    EXPECT_EQ(DaysFetched(), (std::vector<std::int32_t>{20240109, 20240110, 20240111, 20240112, 20240108, 20240113}));
}

struct DropCase {
    int replies;    // replies a connection carries before the double closes it
    bool midReply;  // closed half way through the reply after them, else right after the last
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.replies << (c.midReply ? " mid-reply" : " between"); }

class ArchiveEndToEndDrops : public ArchiveEndToEnd, public ::testing::WithParamInterface<DropCase> {};

// An archive server that closes every connection after a few replies: the
// requests lost with a connection are asked again, the job ends complete in
// one run of the downloader, and the chart gets every day byte for byte.
TEST_P(ArchiveEndToEndDrops, EveryDayArrivesWhenTheServerClosesAfterSomeReplies)
{
    fixture::ArchiveServerOptions options = ServerOptions(fixtureRoot_.path());
    options.CloseAfterReplies = GetParam().replies;
    options.CloseMidReply = GetParam().midReply;
    RestartServer(options);
    LoadProfile();
    auto chart = std::make_shared<CollectingChart>("TQBR", "SBER", 20240108, 20240114);
    RunJob(chart);

    EXPECT_EQ(chart->days, ServedDays(20240108, 20240114));
    for (const std::int32_t day : days_)
        EXPECT_EQ(ReadFile(DayFolder() / std::to_string(day)), Served(day)) << day;
    EXPECT_EQ(Runs(), 1);
    EXPECT_GE(server_->Connections(), 3);  // eight replies, at most three a connection
}

INSTANTIATE_TEST_SUITE_P(Closes, ArchiveEndToEndDrops,
                         ::testing::Values(DropCase{1, false}, DropCase{2, false}, DropCase{3, false},
                                           DropCase{1, true}, DropCase{2, true}, DropCase{3, true}));

// A day lost with its connection more often than one run of the downloader
// asks for it: that run ends incomplete, and the terminal starts the
// downloader again, which asks only for the missing day.
TEST_F(ArchiveEndToEnd, AJobMissingADayIsAskedAgainForIt)
{
    const std::int32_t lost = 20240111;
    // As many cut-off replies as one run asks for the day at most: once ahead
    // of its turn, then at its turn.
    auto cuts = std::make_shared<std::atomic<int>>(kestra::zivozarivid::kDayAttempts + 1);
    server_->SetPolicy([lost, cuts](const fixture::ArchiveRequestSeen& r) {
        return r.DayId == lost && cuts->fetch_sub(1) > 0 ? fixture::ArchiveAction::CutOff
                                                         : fixture::ArchiveAction::Answer;
    });
    LoadProfile();
    auto chart = std::make_shared<CollectingChart>("TQBR", "SBER", 20240109, 20240112);
    RunJob(chart);

    EXPECT_EQ(chart->days, ServedDays(20240109, 20240112));
    EXPECT_EQ(Runs(), 2);
    // The second run asked for the lost day alone.
    const auto requests = server_->Requests();
    const auto second = std::find_if(requests.rbegin(), requests.rend(), [](const auto& r) { return r.Kind == 3; });
    std::set<std::int32_t> asked;
    for (auto it = second.base(); it != requests.end(); ++it)
        asked.insert(it->DayId);
    EXPECT_EQ(asked, std::set<std::int32_t>{lost});
}

// A day the server never delivers: the terminal starts the downloader a
// bounded number of times, keeps every other day and says the archive is
// incomplete.
TEST_F(ArchiveEndToEnd, ADayNeverDeliveredEndsTheJobAfterBoundedRunsWithAJournalLine)
{
    const std::int32_t lost = 20240111;
    server_->SetPolicy([lost](const fixture::ArchiveRequestSeen& r) {
        return r.DayId == lost ? fixture::ArchiveAction::CutOff : fixture::ArchiveAction::Answer;
    });
    LoadProfile();
    auto chart = std::make_shared<CollectingChart>("TQBR", "SBER", 20240109, 20240112);
    RunJob(chart, {W("Архив загружен не полностью: SBER")});

    auto expected = ServedDays(20240109, 20240112);
    expected.erase(lost);
    EXPECT_EQ(chart->days, expected);
    EXPECT_EQ(Runs(), 3);
    EXPECT_FALSE(fs::exists(DayFolder() / std::to_string(lost)));
}

// The downloader refused memory on the thread that connects and sends its
// requests (a test-only library preloaded into it refuses that thread
// every allocation): the downloader ends the job by itself at once, with
// the exit code of a failure, and says in its run log that memory ran out;
// the terminal then ends the job as it does every failed one, with a
// journal line, and starts it no more.
TEST_F(ArchiveEndToEnd, ADownloaderRefusedMemoryEndsTheJobWithAJournalLine)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator cannot be stood in for";
#endif
    LoadProfile();
    const ScopedVariable preload("LD_PRELOAD",
                                 kestra::test::BinaryDir() / "tests/zivozarivid/libzivozarivid_alloc_faults.so");
    const ScopedVariable thread("KESTRA_ALLOC_THREAD", "zivo-send");
    const ScopedVariable failing("KESTRA_ALLOC_FAIL", "1+");
    auto chart = std::make_shared<CollectingChart>("TQBR", "SBER", 20240109, 20240112);
    RunJob(chart, {W("Загрузка архива завершилась с ошибкой, код 1: SBER")});

    EXPECT_TRUE(chart->days.empty());
    const std::string log = ReadFile(temp_ / "ArchiveLoader.log");
    EXPECT_NE(log.find(W("Загрузка прервана ошибкой: не хватило памяти")), std::string::npos) << log;
    EXPECT_EQ(log.find(W("Превышен таймаут ожидания.")), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << log;
}

struct ProxyCase {
    const char* name;
    kestra::testing::ProxyKind kind;
    const char* type;  // the profile's proxy type
    bool auth;
    const char* handshakeStart;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ArchiveEndToEndThroughProxy : public ArchiveEndToEnd, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ArchiveEndToEndThroughProxy, ChartGetsItsDays)
{
    const ProxyCase& c = GetParam();
    kestra::testing::ProxyScript script;
    if (c.auth) {
        script.user = "trader";
        script.password = "s3cret";
    }
    kestra::testing::ProxyDouble proxy(c.kind, script);
    ASSERT_TRUE(proxy.Start());
    LoadProfile("[Proxy]\nHost=127.0.0.1\nPort=" + std::to_string(proxy.Port()) + "\nType=" + c.type +
                (c.auth ? "\nAuth=on\nUser=trader\nPassword=s3cret\n" : "\n"));
    auto chart = std::make_shared<CollectingChart>("TQBR", "SBER", 20240110, 20240111);
    RunJob(chart);

    EXPECT_EQ(chart->days, ServedDays(20240110, 20240111));
    const auto handshakes = proxy.Handshakes();
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_TRUE(handshakes.front().starts_with(c.handshakeStart)) << handshakes.front();
    EXPECT_EQ(server_->Connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(Proxies, ArchiveEndToEndThroughProxy,
                         ::testing::Values(ProxyCase{"Socks5WithPassword", kestra::testing::ProxyKind::Socks5, "SOCKS5",
                                                     true, "\x05"},
                                           ProxyCase{"HttpConnect", kestra::testing::ProxyKind::Http, "HTTP11", false,
                                                     "CONNECT 127.0.0.1:"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
