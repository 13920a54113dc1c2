// The downloader against an archive server that misbehaves on purpose: each
// malformed reply the double can write, once for the day list and once for
// a day. The job survives, writes no file from a bad reply, keeps every good
// day whole and says what went wrong in its log.
#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/CommTestSupport.h"
#include "zivozarivid/ArchiveDownload.h"
#include "zivozarivid/Tarchiveloader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestra::zivozarivid;
using namespace kestra::zivozarivid::test;
using kestra::testing::ArchiveAction;
using kestra::testing::ArchiveRequestSeen;
using kestra::testing::ArchiveServerDouble;
using kestra::testing::ArchiveServerOptions;
namespace fs = std::filesystem;
namespace z = kestra::zivozarivid;

namespace {

// The third of the five days the fixture writes from 20240110, so good days lie on both sides of
// it and the test sees whether the download goes on after a failure.
constexpr std::int32_t kBadDay = 20240112;

// One download from a private server into a private folder. The server is declared after the
// folders, so it is destroyed before the fixture it serves from is removed.
struct Job {
    kestra::test::TempDir fixture, out;
    fs::path served, folder;
    std::vector<std::int32_t> days;
    TDownloadParams params;
    std::unique_ptr<ArchiveServerDouble> server;
    TraceCollector trace;
    std::vector<std::string> log;

    explicit Job(ArchiveServerDouble::Policy policy, bool compress = false)
    {
        served = kestra::testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 5);
        days = kestra::testing::WriteDays(served, 5, 20240110, 5, 30);
        ArchiveServerOptions options;
        options.Root = fixture.path();
        options.CompressReplies = compress;
        server = std::make_unique<ArchiveServerDouble>(options);
        // The policy has to be in place before Run, since it decides the reply to the first
        // request as well as to later ones.
        server->SetPolicy(std::move(policy));
        params.Ip = "127.0.0.1";
        params.Port = server->Port();
        params.Table = "ALL_TRADES";
        params.Board = "TQBR";
        params.Code = "SBER";
        params.Period = 5;
        params.From = kestra::testing::DayStart(days.front());
        // One past the start of the last day, so the range reaches into that day instead of
        // stopping at its edge. FromDay and ToDay name the same two ends as day numbers and must
        // agree with From and To.
        params.To = kestra::testing::DayStart(days.back()) + 1;
        params.FromDay = days.front();
        params.ToDay = days.back();
        params.BaseFolder = out.path();
        // Long enough for a reply nobody asked for to arrive first on a busy machine.
        params.WaitTimeout = std::chrono::milliseconds(1000);
        // Period 5 is stored under "1 minute". The path must match the one the downloader builds,
        // or the check that the bad day has no file would pass without proving anything.
        folder = out.path() / "ALL_TRADES" / "TQBR" / "SBER" / "1 minute";
    }
    int Run()
    {
        // The communicator lives for one call only. Its trace goes to a separate collector, so the
        // log checks see just the lines the downloader itself reports.
        TCommunicator comm(trace.Sink(), FastTimeouts(std::chrono::seconds(5)));
        return DownloadArchive(comm, params, [this](const std::string& line) { log.push_back(line); });
    }
    // Compares the whole line, so a message with extra text at its end does not count.
    bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
    bool LoggedStart(const std::string& start) const
    {
        // For a line whose tail is not fixed by the test, such as the one about a dropped reply.
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
    }
    // The log, for a failure's message.
    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : log)
            text += kestra::cp1251::ToUtf8(line) + "\n";
        return text;
    }
};

// One way to spoil a reply together with the traces it must leave. Both tests walk the same rows,
// so a new row is tried on the day list and on a day.
struct Fault {
    const char* name;
    ArchiveAction action;
    bool compress;
    // The log line the bad reply leaves.
    std::string line;
    // The start of a line it leaves besides, when not empty.
    std::string also;
};

// Corrupt compressed data needs a server that compresses, hence the one true flag. A reply with an
// unknown id is dropped while the request keeps waiting, so that row expects two lines: the
// dropped message and then the timeout, which Job sets to 1000 ms.
const Fault kFaults[] = {
    {"wrong count", ArchiveAction::WrongCount, false, W("Запрос завершен с ошибкой. Ответ сервера не разобран."), ""},
    {"cut off", ArchiveAction::CutOff, false, W("Запрос завершен с ошибкой. Код: 1"), ""},
    {"corrupt compressed", ArchiveAction::CorruptCompressed, true,
     W("Запрос завершен с ошибкой. Ответ сервера отвергнут: сжатые данные повреждены."), ""},
    {"unknown id", ArchiveAction::WrongId, false, W("Запрос завершен с ошибкой. Превышен таймаут ожидания."),
     W("Отброшен ответ сервера, которого не ждали: сообщение 100000")},
};

}  // namespace

TEST(ArchiveFaults, ABadDayListFailsTheJobWithoutAFolder)
{
    for (const Fault& f : kFaults) {
        // The policy ignores the request, so the day list is already spoiled and no day can be
        // asked for. It holds the row by reference, which is sound because the job ends within the
        // same pass.
        Job job([&](const ArchiveRequestSeen&) { return f.action; }, f.compress);
        EXPECT_EQ(job.Run(), z::kDownloadFailed) << f.name;
        EXPECT_TRUE(job.Logged(f.line)) << f.name << "\n" << job.LogText();
        if (!f.also.empty()) {
            EXPECT_TRUE(job.LoggedStart(f.also)) << f.name << "\n" << job.LogText();
        }
        EXPECT_TRUE(job.Logged(W("Ошибка в процессе загрузки идентификаторов файлов! Код -2."))) << f.name;
        // Looks at the topmost folder rather than the day folder, so even an empty table folder
        // would fail.
        EXPECT_FALSE(fs::exists(job.out.path() / "ALL_TRADES")) << f.name;
    }
}

TEST(ArchiveFaults, ABadDayIsNotWrittenAndTheOtherDaysArriveWhole)
{
    for (const Fault& f : kFaults) {
        // Only the request for the bad day is spoiled; the list and the other four days get proper
        // replies, which is why the result is incomplete and not failed.
        Job job([&](const ArchiveRequestSeen& r) { return r.DayId == kBadDay ? f.action : ArchiveAction::Answer; },
                f.compress);
        EXPECT_EQ(job.Run(), z::kDownloadIncomplete) << f.name;
        EXPECT_TRUE(job.Logged(f.line)) << f.name << "\n" << job.LogText();
        if (!f.also.empty()) {
            EXPECT_TRUE(job.LoggedStart(f.also)) << f.name << "\n" << job.LogText();
        }
        EXPECT_FALSE(fs::exists(job.folder / std::to_string(kBadDay))) << f.name;
        for (const std::int32_t day : job.days) {
            if (day == kBadDay) continue;
            // Compares contents with the served file, so a day cut short or mixed with bytes of
            // the bad reply fails too.
            EXPECT_EQ(kestra::test::ReadFile(job.folder / std::to_string(day)),
                      kestra::test::ReadFile(job.served / std::to_string(day)))
                << f.name << " " << day;
        }
    }
}
