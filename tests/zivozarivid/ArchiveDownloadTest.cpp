#include "zivozarivid/ArchiveDownload.h"

#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/ProxyDouble.h"
#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/CommTestSupport.h"
#include "zivozarivid/Tarchiveloader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <ostream>
#include <thread>

using namespace kestra::zivozarivid;
using namespace kestra::zivozarivid::test;
using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;
using kestra::testing::ArchiveAction;
using kestra::testing::ArchiveRequestSeen;
using kestra::testing::ArchiveServerDouble;
using kestra::testing::ArchiveServerOptions;
using kestra::testing::ProxyDouble;
using kestra::testing::ProxyKind;
using kestra::testing::ProxyScript;
namespace fs = std::filesystem;
namespace z = kestra::zivozarivid;

namespace {

constexpr std::int32_t kFirst = 20240110;

// Seven listed days of one-minute bars; the job asks for the middle five.
class ArchiveDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = kestra::testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 5);
        days = kestra::testing::WriteDays(served, 5, kFirst, 7, 30);
        params.Ip = "127.0.0.1";
        params.Table = "ALL_TRADES";
        params.Board = "TQBR";
        params.Code = "SBER";
        params.Period = 5;
        params.From = kestra::testing::DayStart(days[1]);
        params.To = kestra::testing::DayStart(days[5]) + 1;
        params.FromDay = days[1];
        params.ToDay = days[5];
        params.BaseFolder = out.path();
        folder = out.path() / "ALL_TRADES" / "TQBR" / "SBER" / "1 minute";
    }

    ArchiveServerDouble& Server(ArchiveServerOptions options = {})
    {
        options.Root = fixture.path();
        server = std::make_unique<ArchiveServerDouble>(options);
        params.Port = server->Port();
        return *server;
    }

    // One run of the job with a fresh communicator, as one process would do it.
    int Run()
    {
        TCommunicator comm(trace.Sink(), FastTimeouts(std::chrono::seconds(5)));
        return DownloadArchive(comm, params, [this](const std::string& line) { log.push_back(line); });
    }

    int DayRequests() const
    {
        const auto seen = server->Requests();
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [](const auto& r) { return r.Kind == 5; }));
    }

    std::vector<std::string> DayFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

    std::string Served(std::int32_t id) const { return ReadFile(served / std::to_string(id)); }

    TempDir fixture, out;
    fs::path served, folder;
    std::vector<std::int32_t> days;
    TDownloadParams params;
    std::unique_ptr<ArchiveServerDouble> server;
    TraceCollector trace;
    std::vector<std::string> log;
};

TEST_F(ArchiveDownloadTest, AFiveDayRangeWritesFiveFilesAndASecondRunFetchesNothing)
{
    Server();
    ASSERT_EQ(Run(), z::kDownloadDone);
    ASSERT_EQ(DayFiles().size(), 5u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(ReadFile(folder / std::to_string(days[i])), Served(days[i])) << days[i];
    EXPECT_EQ(DayRequests(), 5);
    const auto first = server->Requests().front();
    EXPECT_EQ(first.Kind, 3);
    EXPECT_EQ(first.Id, 1);
    EXPECT_EQ(first.Hid, 102);
    EXPECT_EQ(first.SourceHid, 0);
    EXPECT_EQ(first.Board, "ALL_TRADES^TQBR");
    EXPECT_EQ(first.Code, "SBER");
    EXPECT_EQ(first.From, params.From);
    EXPECT_EQ(first.To, params.To);
    EXPECT_TRUE(Logged(W("Получен список идентификаторов. Количество: 7")));
    EXPECT_TRUE(Logged(W("Создание каталога ") + folder.string() + "/"));
    EXPECT_TRUE(Logged(W("Получение данных за период 20240111..20240115")));
    EXPECT_TRUE(Logged(W("Запрос отменен. Идентификатор 20240110 не удовлетворяет ограничениям по времени.")));
    EXPECT_TRUE(Logged(W("Получен ответ. Длина: ") + std::to_string(32 + 30 * 48) + W(" байт")));
    EXPECT_TRUE(Logged(W("Ответ записан в файл ") + folder.string() + "/20240111"));

    log.clear();
    EXPECT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(DayRequests(), 5);
    EXPECT_TRUE(Logged(W("Запрос отменен. Файл ") + folder.string() + W("/20240112 уже существует!")));
}

TEST_F(ArchiveDownloadTest, AnExistingFileIsKeptEvenOutsideTheRange)
{
    Server();
    fs::create_directories(folder);
    WriteFile(folder / "20240110", "mine");
    WriteFile(folder / "20240113", "mine too");
    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(ReadFile(folder / "20240113"), "mine too");
    EXPECT_EQ(DayRequests(), 4);
    EXPECT_TRUE(Logged(W("Запрос отменен. Файл ") + folder.string() + W("/20240110 уже существует!")));
}

// A reload asks for every day of the range again and puts each over its old
// file; files that are no day files are no business of the job.
TEST_F(ArchiveDownloadTest, ReloadFetchesEveryDayAgainOverItsFileAndLeavesOtherFiles)
{
    Server();
    ASSERT_EQ(Run(), z::kDownloadDone);
    WriteFile(folder / "20240112", "stale");
    WriteFile(folder / "notes.txt", "keep");
    WriteFile(folder / "2024011", "keep");
    WriteFile(folder / "20240101.bak", "keep");
    fs::create_directories(folder / "20240199");
    params.Reload = true;
    log.clear();
    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(DayRequests(), 10);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(ReadFile(folder / std::to_string(days[i])), Served(days[i])) << days[i];
    EXPECT_EQ(ReadFile(folder / "notes.txt"), "keep");
    EXPECT_EQ(ReadFile(folder / "2024011"), "keep");
    EXPECT_EQ(ReadFile(folder / "20240101.bak"), "keep");
    EXPECT_TRUE(fs::is_directory(folder / "20240199"));
    EXPECT_TRUE(Logged(W("Необходимо перезакачать данные в ") + folder.string() + "/"));
    EXPECT_TRUE(Logged(W("Ответ записан в файл ") + folder.string() + "/20240112"));
    EXPECT_FALSE(Logged(W("Запрос отменен. Файл ") + folder.string() + W("/20240112 уже существует!")));
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with(W("Удаление")); }),
              0);
}

// The days a reload cannot have anew are the server's to say: a day of the
// range its list leaves out, and a day it answers with no data, lose their
// files; a day outside the range was not asked about and stays.
TEST_F(ArchiveDownloadTest, ReloadRemovesTheDaysTheServerHasNoDataFor)
{
    fs::remove(served / "20240114");  // listed, but answered with no data
    ArchiveServerOptions options;
    options.ListedDays = {days[1], days[2], days[4], days[5]};  // 20240113 left out
    Server(options);
    fs::create_directories(folder);
    for (const std::int32_t day : {20240108, 20240111, 20240112, 20240113, 20240114, 20240115})
        WriteFile(folder / std::to_string(day), "old " + std::to_string(day));
    params.Reload = true;
    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(DayFiles(), (std::vector<std::string>{"20240108", "20240111", "20240112", "20240115"}));
    EXPECT_EQ(ReadFile(folder / "20240108"), "old 20240108");
    for (const std::int32_t day : {days[1], days[2], days[5]})
        EXPECT_EQ(ReadFile(folder / std::to_string(day)), Served(day)) << day;
    EXPECT_TRUE(Logged(W("Удаление 20240113 ОК")));
    EXPECT_TRUE(Logged(W("Удаление 20240114 ОК")));
    EXPECT_FALSE(Logged(W("Удаление 20240108 ОК")));
}

// A server that lists its days and then falls silent, or drops every
// connection before a day's reply, costs a reload no day: each old file is
// still there byte for byte, and the job says days are missing.
TEST_F(ArchiveDownloadTest, AReloadTheServerStopsAnsweringAfterItsListKeepsEveryDay)
{
    Server();
    fs::create_directories(folder);
    std::map<std::int32_t, std::string> before;
    for (int i = 0; i <= 6; ++i) {
        before[days[i]] = "held " + std::to_string(days[i]) + std::string(100 + i, '\x01');
        WriteFile(folder / std::to_string(days[i]), before[days[i]]);
    }
    params.Reload = true;
    // Long enough for the list's reply on a busy machine: only the silent
    // days wait it out.
    params.WaitTimeout = std::chrono::milliseconds(1000);
    for (const ArchiveAction action : {ArchiveAction::Silent, ArchiveAction::Close}) {
        server->SetPolicy(
            [action](const ArchiveRequestSeen& r) { return r.Kind == 5 ? action : ArchiveAction::Answer; });
        log.clear();
        EXPECT_EQ(Run(), z::kDownloadIncomplete) << static_cast<int>(action);
        for (const auto& [day, bytes] : before)
            EXPECT_EQ(ReadFile(folder / std::to_string(day)), bytes) << day;
        EXPECT_EQ(DayFiles().size(), 7u);
        EXPECT_TRUE(Logged(W("Не загружено дней: 5")));
    }
}

TEST_F(ArchiveDownloadTest, AFailedWriteLeavesNoDayFile)
{
    // One day too big for the file size limit set for the run: its write
    // fails part way, the others fit.
    WriteFile(served / "20240113", std::string(256 * 1024, 'x'));
    Server();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = Run();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_EQ(result, z::kDownloadIncomplete);
    EXPECT_FALSE(fs::exists(folder / "20240113"));
    EXPECT_TRUE(Logged(W("Ошибка при записи данных в файл ") + folder.string() + "/20240113"));
    EXPECT_EQ(ReadFile(folder / "20240114"), Served(days[4]));

    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(IsDayFileName(entry.path().filename().string())) << entry.path();

    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(ReadFile(folder / "20240113"), Served(days[3]));
}

TEST_F(ArchiveDownloadTest, AnEmptyListEndsWithoutAFolder)
{
    Server();
    params.Code = "GAZP";
    EXPECT_EQ(Run(), z::kDownloadNoDays);
    EXPECT_FALSE(fs::exists(out.path() / "ALL_TRADES"));
    EXPECT_TRUE(Logged(W("Получен список идентификаторов. Количество: 0")));
}

TEST_F(ArchiveDownloadTest, AnUnansweredListFailsTheJob)
{
    Server().SetPolicy([](const ArchiveRequestSeen&) { return ArchiveAction::Silent; });
    params.WaitTimeout = std::chrono::milliseconds(100);
    EXPECT_EQ(Run(), z::kDownloadFailed);
    EXPECT_TRUE(Logged(W("Запрос завершен с ошибкой. Превышен таймаут ожидания.")));
    EXPECT_TRUE(Logged(W("Ошибка в процессе загрузки идентификаторов файлов! Код -2.")));
    EXPECT_FALSE(fs::exists(out.path() / "ALL_TRADES"));
}

// An unanswered day is waited for once (its connection stays open: it is not
// asked again), the rest arrive, and the job says a day is missing.
TEST_F(ArchiveDownloadTest, AFailedDayIsSkippedTheRestArriveAndTheJobIsIncomplete)
{
    Server().SetPolicy([](const ArchiveRequestSeen& r) {
        return r.DayId == 20240112 ? ArchiveAction::Silent : ArchiveAction::Answer;
    });
    params.WaitTimeout = std::chrono::milliseconds(1000);
    EXPECT_EQ(Run(), z::kDownloadIncomplete);
    EXPECT_FALSE(fs::exists(folder / "20240112"));
    EXPECT_EQ(DayFiles().size(), 4u);
    EXPECT_EQ(DayRequests(), 5);
    EXPECT_TRUE(Logged(W("Не загружено дней: 1")));
}

// A day the list names twice is fetched once: its second turn finds the
// file of the first. The log reads request by request, each day's lines
// ending before the next day's begin; a day is said to be written once it
// is in place, which may come while later days are asked for.
TEST_F(ArchiveDownloadTest, ADayListedTwiceIsFetchedOnceAndTheLogKeepsItsOrder)
{
    ArchiveServerOptions options;
    options.ListedDays = {days[1], days[1], days[2]};
    Server(options);
    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(DayFiles(), (std::vector<std::string>{"20240111", "20240112"}));
    EXPECT_EQ(ReadFile(folder / "20240111"), Served(days[1]));
    std::vector<std::int32_t> asked;
    for (const auto& r : server->Requests())
        if (r.Kind == 5) asked.push_back(r.DayId);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{days[1], days[2]}));

    const std::string dir = folder.string() + "/";
    const std::string length = std::to_string(32 + 30 * 48);
    const std::vector<std::string> expected{
        W("Получение данных за период 20240111..20240115"),
        W("Запрос на получение идентификатора 20240111"),
        W("Ожидание запроса..."),
        W("Запрос успешно выполнен"),
        W("Получен ответ. Длина: ") + length + W(" байт"),
        W("Запрос на получение идентификатора 20240111"),
        W("Запрос отменен. Файл ") + dir + W("20240111 уже существует!"),
        W("Запрос на получение идентификатора 20240112"),
        W("Ожидание запроса..."),
        W("Запрос успешно выполнен"),
        W("Получен ответ. Длина: ") + length + W(" байт"),
    };
    const auto from = std::find(log.begin(), log.end(), expected.front());
    ASSERT_NE(from, log.end());
    const std::string written = W("Ответ записан в файл ");
    std::vector<std::string> requests;
    std::vector<std::string> writes;
    for (auto line = from; line != log.end(); ++line)
        (line->starts_with(written) ? writes : requests).push_back(*line);
    EXPECT_EQ(requests, expected);
    // Each day written once, in the list's order, after its reply came.
    EXPECT_EQ(writes, (std::vector<std::string>{written + dir + "20240111", written + dir + "20240112"}));
    const auto firstReply = std::find(from, log.end(), expected[4]);
    EXPECT_LT(firstReply - log.begin(), std::find(from, log.end(), writes.at(0)) - log.begin());
    const auto secondReply = std::find(firstReply + 1, log.end(), expected[10]);
    EXPECT_LT(secondReply - log.begin(), std::find(from, log.end(), writes.at(1)) - log.begin());
}

struct DropCase {
    int replies;    // replies a connection carries before the double closes it
    bool midReply;  // closed half way through the reply after them, else right after the last
    bool compress;
};

void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.replies << (c.midReply ? " mid-reply" : " between replies") << (c.compress ? " compressed" : "");
}

class ArchiveDownloadDropTest : public ArchiveDownloadTest, public ::testing::WithParamInterface<DropCase> {};

// A server that closes every connection after a few replies: each request
// lost with a connection (one sent ahead, or one the server read and did not
// answer whole) is asked again on the next, and every day of the range
// arrives byte for byte.
TEST_P(ArchiveDownloadDropTest, EveryDayArrivesWholeWhenTheServerClosesAfterSomeReplies)
{
    const DropCase& c = GetParam();
    ArchiveServerOptions options;
    options.CloseAfterReplies = c.replies;
    options.CloseMidReply = c.midReply;
    options.CompressReplies = c.compress;
    Server(options);
    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(DayFiles().size(), 5u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(ReadFile(folder / std::to_string(days[i])), Served(days[i])) << days[i];
    // Six replies (the list and five days) need more than one connection of
    // at most three.
    EXPECT_GE(server->Connections(), 2);
    std::map<std::int32_t, int> asked;
    for (const auto& r : server->Requests())
        if (r.Kind == 5) ++asked[r.DayId];
    for (const auto& [day, times] : asked)
        EXPECT_LE(times, z::kDayAttempts + 1) << day;
    EXPECT_EQ(asked.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Closes, ArchiveDownloadDropTest,
                         ::testing::Values(DropCase{1, false, false}, DropCase{2, false, false},
                                           DropCase{3, false, true}, DropCase{1, true, false}, DropCase{2, true, true},
                                           DropCase{3, true, false}));

// A day whose reply is cut off every time is asked for at most the bounded
// number of times at its own turn; the days after it still arrive, and the
// job says one is missing.
TEST_F(ArchiveDownloadTest, ADayLostWithEveryConnectionIsAskedABoundedNumberOfTimes)
{
    Server().SetPolicy([&](const ArchiveRequestSeen& r) {
        return r.DayId == days[1] ? ArchiveAction::CutOff : ArchiveAction::Answer;
    });
    EXPECT_EQ(Run(), z::kDownloadIncomplete);
    EXPECT_FALSE(fs::exists(folder / std::to_string(days[1])));
    EXPECT_EQ(DayFiles().size(), 4u);
    int asked = 0;
    for (const auto& r : server->Requests())
        asked += r.Kind == 5 && r.DayId == days[1];
    // The first day of the range: nothing goes ahead of it.
    EXPECT_EQ(asked, z::kDayAttempts);
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   W("Соединение разорвано до ответа. Повторный запрос идентификатора ") + std::to_string(days[1])),
        z::kDayAttempts - 1);
    EXPECT_TRUE(Logged(W("Не загружено дней: 1")));
}

// The day list too is asked again when its connection ends before the reply.
TEST_F(ArchiveDownloadTest, TheDayListIsAskedAgainWhenItsConnectionEnds)
{
    std::atomic<int> lists = 0;
    Server().SetPolicy([&lists](const ArchiveRequestSeen& r) {
        return r.Kind == 3 && ++lists == 1 ? ArchiveAction::Close : ArchiveAction::Answer;
    });
    ASSERT_EQ(Run(), z::kDownloadDone);
    EXPECT_EQ(DayFiles().size(), 5u);
    EXPECT_TRUE(Logged(W("Соединение разорвано до ответа. Повторный запрос списка идентификаторов")));
    EXPECT_EQ(server->Connections(), 2);
}

TEST_F(ArchiveDownloadTest, NoServerFailsTheListWithTheNetworkCode)
{
    params.Port = 1;
    EXPECT_EQ(Run(), z::kDownloadFailed);
    EXPECT_TRUE(Logged(W("Запрос завершен с ошибкой. Код: 1")));
}

// Refused before anything is sent, with the name that is refused in the log.
TEST_F(ArchiveDownloadTest, NamesThatWouldLeaveTheTreeAreRefused)
{
    struct Case {
        std::string table, board, code, refused;
    } cases[] = {{"ALL_TRADES", "..", "SBER", ".."},
                 {"ALL_TRADES", "TQBR", "A/B", "A/B"},
                 {"..", "TQBR", "SBER", ".."},
                 {"ALL_TRADES", "TQBR", std::string("S\0B", 3), std::string("S\0B", 3)},
                 {"ALL_TRADES", "TQ\\BR", "SBER", "TQ\\BR"},
                 {".", "TQBR", "SBER", "."}};
    for (const Case& c : cases) {
        ArchiveServerOptions options;
        options.ListedDays = {20240111};
        Server(options);
        params.Table = c.table;
        params.Board = c.board;
        params.Code = c.code;
        log.clear();
        EXPECT_EQ(Run(), z::kDownloadNoFolder) << c.refused;
        EXPECT_TRUE(Logged(W("Недопустимое имя каталога: \"") + c.refused + "\"")) << c.refused;
        EXPECT_TRUE(Logged(W("Ошибка в процессе создание каталога! Код -3.")));
        EXPECT_TRUE(server->Requests().empty());
        EXPECT_TRUE(fs::is_empty(out.path())) << c.refused;
    }
}

// A folder that cannot be made (a file stands where the table's folder goes)
// ends the job after the list with its own code; no day is asked for.
TEST_F(ArchiveDownloadTest, AFolderThatCannotBeMadeEndsTheJobBeforeAnyDayIsAsked)
{
    ArchiveServerOptions options;
    options.ListedDays = {days[1], days[2]};
    Server(options);
    kestra::test::WriteFile(out.path() / "ALL_TRADES", "not a folder");
    EXPECT_EQ(Run(), z::kDownloadNoFolder);
    EXPECT_TRUE(Logged(W("Ошибка в процессе создание каталога! Код -3.")));
    ASSERT_EQ(server->Requests().size(), 1u) << "the list, and no day";
    EXPECT_EQ(kestra::test::ReadFile(out.path() / "ALL_TRADES"), "not a folder");
}

// A period number without a folder name (one the command line leaves unset)
// puts the days in the code's folder itself.
TEST_F(ArchiveDownloadTest, APeriodWithoutAFolderNameLeavesTheDaysInTheCodeFolder)
{
    ArchiveServerOptions options;
    options.ListedDays = {days[1], days[2]};
    Server(options);
    params.Period = 159;
    ASSERT_EQ(Run(), z::kDownloadDone);
    const fs::path codeFolder = out.path() / "ALL_TRADES" / "TQBR" / "SBER";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(codeFolder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"20240111", "20240112"}));
    EXPECT_TRUE(Logged(W("Создание каталога ") + codeFolder.string() + "/"));
    EXPECT_TRUE(Logged(W("Ответ записан в файл ") + codeFolder.string() + "/20240111"));
    for (const auto& r : server->Requests())
        EXPECT_EQ(r.Period, 159);
}

TEST_F(ArchiveDownloadTest, ThroughEachProxy)
{
    ArchiveServerOptions options;
    options.CompressReplies = true;
    Server(options);
    for (const ProxyKind kind : {ProxyKind::Socks5, ProxyKind::Http}) {
        ProxyScript script;
        script.user = "user";
        script.password = "pw";
        ProxyDouble proxy(kind, script);
        ASSERT_TRUE(proxy.Start());
        params.UseProxy = true;
        params.ProxyIP = "127.0.0.1";
        params.ProxyPort = proxy.Port();
        params.ProxyAuth = true;
        params.ProxyLogin = "user";
        params.ProxyPassword = "pw";
        params.ProxyType = kind == ProxyKind::Socks5 ? "socks5" : "Http";
        params.Reload = true;
        ASSERT_EQ(Run(), z::kDownloadDone);
        EXPECT_EQ(proxy.Accepted(), 1);
        EXPECT_EQ(DayFiles().size(), 5u);
        EXPECT_EQ(ReadFile(folder / "20240115"), Served(days[5]));
    }
    EXPECT_EQ(DayRequests(), 10);
}

TEST(ArchiveDownload, PeriodFolderNames)
{
    const std::pair<int, const char*> cases[] = {{0, "Ticks"},
                                                 {1, "1 second"},
                                                 {5, "1 minute"},
                                                 {10, "5 minutes"},
                                                 {30, "15 minutes"},
                                                 {50, "30 minutes"},
                                                 {60, "1 hour"},
                                                 {120, "1 day"},
                                                 {2, ""},
                                                 {159, ""},
                                                 {-1, ""}};
    for (const auto& [period, name] : cases)
        EXPECT_EQ(PeriodFolderName(period), name) << period;
}

TEST(ArchiveDownload, BaseFolderFromTheDirectorySetting)
{
    const fs::path cwd = "/t";
    const std::pair<const char*, const char*> cases[] = {
        {"", "/t"},
        {".\\Data", "/t/Data"},
        {"./Data", "/t/Data"},
        {"/d/Hist", "/d/Hist"},
        {"sub\\x", "/t/sub/x"},
        {"Archive", "/t/Archive"},
        {"\xC0\xF0\xF5\xE8\xE2\\\xC4\xED\xE8", "/t/Архив/Дни"},  // Windows-1251, as the setting holds it
    };
    for (const auto& [value, base] : cases)
        EXPECT_EQ(OutputBaseFolder(value, cwd), fs::path(base)) << value;
}

TEST(ArchiveDownload, DayFileNames)
{
    EXPECT_TRUE(IsDayFileName("20240111"));
    for (const char* name : {"2024011", "202401111", "20240111.tmp", "2024011a", "", "........"})
        EXPECT_FALSE(IsDayFileName(name)) << name;
}

TEST(ArchiveDownload, SaveReplacesWholeOrNotAtAll)
{
    TempDir dir;
    const Bytes data{1, 2, 3};
    EXPECT_TRUE(SaveArchiveFile(dir / "20240111", data));
    EXPECT_EQ(ReadFile(dir / "20240111"), std::string("\1\2\3", 3));
    EXPECT_FALSE(fs::exists(dir / "20240111.tmp"));
    EXPECT_FALSE(SaveArchiveFile(dir / "missing" / "20240111", data));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ArchiveDownload, TwoSavesOfOneDayAtOnceBothSucceedWithoutMixing)
{
    TempDir dir;
    const Bytes first(1 << 20, 'a');
    const Bytes second(1 << 20, 'b');
    const std::string firstText(first.begin(), first.end());
    const std::string secondText(second.begin(), second.end());
    for (int round = 0; round < 20; ++round) {
        bool firstSaved = false;
        std::thread other([&] { firstSaved = SaveArchiveFile(dir / "20240111", first); });
        const bool secondSaved = SaveArchiveFile(dir / "20240111", second);
        other.join();
        EXPECT_TRUE(firstSaved && secondSaved) << round;
        const std::string saved = ReadFile(dir / "20240111");
        EXPECT_TRUE(saved == firstText || saved == secondText) << round;
    }
}

}  // namespace
