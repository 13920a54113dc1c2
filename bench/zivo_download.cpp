// Downloading 250 days of one-minute bars from the archive-server double on
// loopback: the whole job (list, day requests, atomic day files on disk before
// it ends), the communicator's queries alone, and reading the same files
// from disk as the ceiling; and the job beside that reading in one run, which
// it is to keep at least half the speed of. Every day, a first download's
// as a reload's, pays for being put on disk before its rename.
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "zivozarivid/Arch.h"
#include "zivozarivid/ArchiveDownload.h"
#include "zivozarivid/Communicator.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace kestra;

constexpr int kDays = 250;
constexpr int kBarsPerDay = 840;  // 10:00 to 24:00
constexpr std::int32_t kFirstDay = 20230101;

// The served days, written once per process.
struct Fixture {
    Fixture()
    {
        root = fs::temp_directory_path() / ("kestra-bench-zivo-" + std::to_string(::getpid()));
        folder = testing::DayFolder(root / "served", "ALL_TRADES", "TQBR", "SBER", 5);
        ids = testing::WriteDays(folder, 5, kFirstDay, kDays, kBarsPerDay);
        for (const auto id : ids)
            bytes += static_cast<std::int64_t>(fs::file_size(folder / std::to_string(id)));
    }
    ~Fixture() { fs::remove_all(root); }

    fs::path root, folder;
    std::vector<std::int32_t> ids;
    std::int64_t bytes = 0;
};

Fixture& Days()
{
    static Fixture f;
    return f;
}

// Bytes and days per second of the whole range, per iteration.
void Report(benchmark::State& state, const Fixture& days)
{
    state.SetBytesProcessed(state.iterations() * days.bytes);
    state.SetItemsProcessed(state.iterations() * kDays);
    state.counters["days/s"] =
        benchmark::Counter(static_cast<double>(kDays), benchmark::Counter::kIsIterationInvariantRate);
}

// The server of the fixture's days.
testing::ArchiveServerOptions Served(const Fixture& days, bool compressed)
{
    testing::ArchiveServerOptions options;
    options.Root = days.root / "served";
    options.CompressReplies = compressed;
    return options;
}

zivozarivid::TDownloadParams JobParams(std::uint16_t port, const fs::path& out)
{
    zivozarivid::TDownloadParams p;
    p.Ip = "127.0.0.1";
    p.Port = port;
    p.Table = "ALL_TRADES";
    p.Board = "TQBR";
    p.Code = "SBER";
    p.Period = 5;
    p.FromDay = Days().ids.front();
    p.ToDay = Days().ids.back();
    p.BaseFolder = out;
    return p;
}

// One untimed download, so the double has compressed every day before the
// timing starts: its compression is not the downloader's speed.
void WarmUp(const testing::ArchiveServerDouble& server, const fs::path& out)
{
    fs::remove_all(out);
    zivozarivid::TCommunicator comm;
    zivozarivid::DownloadArchive(comm, JobParams(server.Port(), out), [](const std::string&) {});
    fs::remove_all(out);
}

void BM_DownloadJob(benchmark::State& state)
{
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(server, out);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        zivozarivid::TCommunicator comm;
        const int result = zivozarivid::DownloadArchive(comm, JobParams(server.Port(), out), [](const std::string&) {});
        if (result != 0) state.SkipWithError("the job failed");
    }
    Report(state, days);
}
BENCHMARK(BM_DownloadJob)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMillisecond)->UseRealTime();

// A reload of the whole range over the days of the run before: each day
// replaces its old file, as every day is renamed, once its bytes are on disk.
void BM_ReloadJob(benchmark::State& state)
{
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(server, out);
    zivozarivid::TDownloadParams params = JobParams(server.Port(), out);
    {
        zivozarivid::TCommunicator comm;
        if (zivozarivid::DownloadArchive(comm, params, [](const std::string&) {}) != 0)
            state.SkipWithError("the first download failed");
    }
    params.Reload = true;
    for (auto _ : state) {
        zivozarivid::TCommunicator comm;
        if (zivozarivid::DownloadArchive(comm, params, [](const std::string&) {}) != 0)
            state.SkipWithError("the reload failed");
    }
    Report(state, days);
}
BENCHMARK(BM_ReloadJob)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CommunicatorQueries(benchmark::State& state)
{
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    WarmUp(server, days.root / "out");
    zivozarivid::TCommunicator comm;
    comm.AddLink(102, "127.0.0.1", server.Port());
    std::vector<zivozarivid::Bytes> requests;
    for (const auto id : days.ids) {
        zivozarivid::TArchDownload ask;
        ask.Code = "SBER";
        ask.Board = "ALL_TRADES^TQBR";
        ask.Period = 5;
        ask.Id = id;
        ask.PackChecked();
        requests.emplace_back(ask.Packed().begin(), ask.Packed().end());
    }
    for (auto _ : state) {
        for (const auto& request : requests) {
            const auto query = comm.NewQuery(102, request);
            while (!query->Over())
                std::this_thread::yield();
            if (query->ErrorCode() != 0) {
                state.SkipWithError("a query failed");
                return;
            }
            benchmark::DoNotOptimize(query->Reply().Data.data());
        }
    }
    Report(state, days);
}
BENCHMARK(BM_CommunicatorQueries)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadDayFiles(const Fixture& days)
{
    for (const auto id : days.ids) {
        std::ifstream in(days.folder / std::to_string(id), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Each iteration reads the served day files from disk, then downloads them,
// so both speeds meet the same machine.
void BM_DownloadBesideDisk(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(server, out);
    std::chrono::duration<double> read{}, job{};
    for (auto _ : state) {
        fs::remove_all(out);
        const auto t0 = Clock::now();
        ReadDayFiles(days);
        const auto t1 = Clock::now();
        zivozarivid::TCommunicator comm;
        const int result = zivozarivid::DownloadArchive(comm, JobParams(server.Port(), out), [](const std::string&) {});
        const auto t2 = Clock::now();
        if (result != 0) state.SkipWithError("the job failed");
        read += t1 - t0;
        job += t2 - t1;
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(days.bytes);
    state.counters["disk_MBps"] = bytes / read.count() / 1e6;
    state.counters["job_MBps"] = bytes / job.count() / 1e6;
    state.counters["share"] = read.count() / job.count();
    state.counters["limit"] = 0.5;
}
BENCHMARK(BM_DownloadBesideDisk)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compressed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_ReadDayFilesFromDisk(benchmark::State& state)
{
    Fixture& days = Days();
    for (auto _ : state) {
        for (const auto id : days.ids) {
            std::ifstream in(days.folder / std::to_string(id), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    Report(state, days);
}
BENCHMARK(BM_ReadDayFilesFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace
