// Downloading days from the archive-server double on loopback:
//   - 250 days of one-minute bars: the whole job (list, day requests, atomic
//     day files on disk before it ends), the communicator's queries alone,
//     reading the same files from disk as the ceiling, and the job beside
//     that reading in one run, which it is to keep at least half the speed
//     of ("share", limit 0.5);
//   - the flush switch: the same job with every flush of the process made
//     to do nothing ("flush" 0), for comparison only, and the job as shipped
//     beside it in one run, for 250 and for 1,000 days, which is to take at
//     most twice as long ("durable_over_unflushed", of the middle turns,
//     limit 2; "worst_ratio" is the worst single turn), beside the disk's
//     own cost of writing the same files and flushing them once ("disk_ms");
//   - the job beside another program's unwritten data: 5 and 1,000 days,
//     alone and right after another process wrote 512 MB to the same file
//     system without flushing it, which is to cost at most half as much
//     again ("beside_over_alone", limit 1.5); the job flushes only its own
//     files, so that data stays unwritten ("unwritten_left_MB", where the
//     system can tell);
//   - large days: 5 days of 50 MB beside reading the same files from the
//     disk itself (their cached pages dropped first, "share_cold") and from
//     the page cache ("share_warm"), limit 0.5 on the first;
//   - the program's peak resident memory for one 200 MB day, the program
//     run as the terminal runs it ("peak_rss_MB", limit 64);
//     KESTRA_BENCH_ZIVOZARIVID=PROGRAM measures another build of it.
// Every day, a first download's as a reload's, pays for being put on disk
// before its rename, unless the flush switch is off.
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "zivozarivid/Arch.h"
#include "zivozarivid/ArchiveDownload.h"
#include "zivozarivid/Communicator.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

extern char** environ;

namespace {
// The flush switch: off, every fsync, fdatasync, syncfs and sync_file_range
// of this process returns at once without writing anything.
std::atomic<bool> g_flush{true};

template <typename F>
F RealCall(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int fsync(int fd)
{
    static const auto real = RealCall<int (*)(int)>("fsync");
    return g_flush.load(std::memory_order_relaxed) ? real(fd) : 0;
}

extern "C" int fdatasync(int fd)
{
    static const auto real = RealCall<int (*)(int)>("fdatasync");
    return g_flush.load(std::memory_order_relaxed) ? real(fd) : 0;
}

extern "C" int syncfs(int fd)
{
    static const auto real = RealCall<int (*)(int)>("syncfs");
    return g_flush.load(std::memory_order_relaxed) ? real(fd) : 0;
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    static const auto real = RealCall<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return g_flush.load(std::memory_order_relaxed) ? real(fd, offset, count, flags) : 0;
}

namespace {

namespace fs = std::filesystem;
using namespace kestra;
using Clock = std::chrono::steady_clock;

constexpr int kDays = 250;
constexpr int kManyDays = 1000;
constexpr int kBarsPerDay = 840;  // 10:00 to 24:00
constexpr std::int32_t kFirstDay = 20230101;
constexpr int kLargeDays = 5;
constexpr int kLargeBars = 50'000'000 / 48;  // 50 MB a day
constexpr int kHugeBars = 200'000'000 / 48;  // 200 MB in one day
constexpr std::int32_t kLargeFirstDay = 20230601;

// The served days, written once per process.
struct Fixture {
    Fixture(const std::string& name, int count, int bars, std::int32_t first) : count(count)
    {
        root = fs::temp_directory_path() / ("kestra-bench-zivo-" + name + "-" + std::to_string(::getpid()));
        folder = testing::DayFolder(root / "served", "ALL_TRADES", "TQBR", "SBER", 5);
        ids = testing::WriteDays(folder, 5, first, count, bars);
        for (const auto id : ids)
            bytes += static_cast<std::int64_t>(fs::file_size(folder / std::to_string(id)));
    }
    ~Fixture() { fs::remove_all(root); }

    int count = 0;
    fs::path root, folder;
    std::vector<std::int32_t> ids;
    std::int64_t bytes = 0;
};

Fixture& Days()
{
    static Fixture f("small", kDays, kBarsPerDay, kFirstDay);
    return f;
}

Fixture& ManyDays()
{
    static Fixture f("many", kManyDays, kBarsPerDay, kFirstDay);
    return f;
}

// The 250 days, or the 1,000.
Fixture& DaysOf(std::int64_t count) { return count == kManyDays ? ManyDays() : Days(); }

Fixture& LargeDays()
{
    static Fixture f("large", kLargeDays, kLargeBars, kLargeFirstDay);
    return f;
}

Fixture& HugeDay()
{
    static Fixture f("huge", 1, kHugeBars, kLargeFirstDay);
    return f;
}

// Bytes and days per second of the whole range, per iteration.
void Report(benchmark::State& state, const Fixture& days)
{
    state.SetBytesProcessed(state.iterations() * days.bytes);
    state.SetItemsProcessed(state.iterations() * days.count);
    state.counters["days/s"] =
        benchmark::Counter(static_cast<double>(days.count), benchmark::Counter::kIsIterationInvariantRate);
}

// The server of the fixture's days.
testing::ArchiveServerOptions Served(const Fixture& days, bool compressed)
{
    testing::ArchiveServerOptions options;
    options.Root = days.root / "served";
    options.CompressReplies = compressed;
    return options;
}

zivozarivid::TDownloadParams JobParams(const Fixture& days, std::uint16_t port, const fs::path& out)
{
    zivozarivid::TDownloadParams p;
    p.Ip = "127.0.0.1";
    p.Port = port;
    p.Table = "ALL_TRADES";
    p.Board = "TQBR";
    p.Code = "SBER";
    p.Period = 5;
    p.FromDay = days.ids.front();
    p.ToDay = days.ids.back();
    p.BaseFolder = out;
    return p;
}

int RunJob(const Fixture& days, const testing::ArchiveServerDouble& server, const fs::path& out)
{
    zivozarivid::TCommunicator comm;
    return zivozarivid::DownloadArchive(comm, JobParams(days, server.Port(), out), [](const std::string&) {});
}

// One untimed download, so the double has compressed every day before the
// timing starts: its compression is not the downloader's speed.
void WarmUp(const Fixture& days, const testing::ArchiveServerDouble& server, const fs::path& out)
{
    fs::remove_all(out);
    RunJob(days, server, out);
    fs::remove_all(out);
}

// Sets the flush switch for one benchmark and puts it back after.
class FlushSwitch {
public:
    explicit FlushSwitch(bool on) { g_flush = on; }
    ~FlushSwitch() { g_flush = true; }
    FlushSwitch(const FlushSwitch&) = delete;
    FlushSwitch& operator=(const FlushSwitch&) = delete;
};

void BM_DownloadJob(benchmark::State& state)
{
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(days, server, out);
    const FlushSwitch flush(state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (RunJob(days, server, out) != 0) state.SkipWithError("the job failed");
    }
    Report(state, days);
}
BENCHMARK(BM_DownloadJob)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"compressed", "flush"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the disk itself takes for the job's days: writing the same bytes to
// as many new files in a fresh folder, then one flush of the file system
// (everything else on it included, as it comes).
struct DiskCost {
    std::chrono::duration<double> write{}, flush{};
};

DiskCost WriteAndFlushOnce(const Fixture& days, const fs::path& out)
{
    std::vector<std::string> contents;
    for (const auto id : days.ids) {
        std::ifstream in(days.folder / std::to_string(id), std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(out);
    fs::create_directories(out);
    DiskCost cost;
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const int fd =
            ::open((out / std::to_string(days.ids[i])).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        for (std::size_t at = 0; at < contents[i].size();) {
            const ssize_t n = ::write(fd, contents[i].data() + at, contents[i].size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    const auto t1 = Clock::now();
    const int folder = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
    cost.write = t1 - t0;
    cost.flush = Clock::now() - t1;
    fs::remove_all(out);
    return cost;
}

// One job into a fresh output folder, timed in seconds; a job that fails
// fails the benchmark.
double TimedJob(benchmark::State& state, const Fixture& days, const testing::ArchiveServerDouble& server,
                const fs::path& out)
{
    fs::remove_all(out);
    const auto t0 = Clock::now();
    const int result = RunJob(days, server, out);
    const std::chrono::duration<double> took = Clock::now() - t0;
    if (result != 0) state.SkipWithError("the job failed");
    return took.count();
}

// The middle of the figures (in ms): a busy machine's stalls fall on a
// few turns, which the middle of many leaves aside.
double MedianMs(std::vector<double> seconds)
{
    if (seconds.empty()) return 0;
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    return (n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2) * 1e3;
}

// The job as shipped and the job with the flush switch off, in turns in
// every iteration, so both meet the same machine, and the disk's own cost
// of the same files beside them. The figures are the middle turns'.
void BM_FlushCost(benchmark::State& state)
{
    Fixture& days = DaysOf(state.range(0));
    testing::ArchiveServerDouble server(Served(days, false));
    const fs::path out = days.root / "out";
    WarmUp(days, server, out);
    std::vector<double> durable, unflushed, diskWrite, diskFlush;
    double worst = 0;
    for (auto _ : state) {
        const double durableTurn = TimedJob(state, days, server, out);
        double unflushedTurn = 0;
        {
            const FlushSwitch flush(false);
            unflushedTurn = TimedJob(state, days, server, out);
        }
        durable.push_back(durableTurn);
        unflushed.push_back(unflushedTurn);
        worst = std::max(worst, durableTurn / unflushedTurn);
        const DiskCost disk = WriteAndFlushOnce(days, days.root / "disk");
        diskWrite.push_back(disk.write.count());
        diskFlush.push_back(disk.flush.count());
    }
    fs::remove_all(out);
    state.counters["durable_ms"] = MedianMs(durable);
    state.counters["unflushed_ms"] = MedianMs(unflushed);
    state.counters["disk_write_ms"] = MedianMs(diskWrite);
    state.counters["disk_flush_ms"] = MedianMs(diskFlush);
    state.counters["disk_ms"] = MedianMs(diskWrite) + MedianMs(diskFlush);
    state.counters["durable_over_unflushed"] = MedianMs(durable) / MedianMs(unflushed);
    state.counters["worst_ratio"] = worst;
    state.counters["limit"] = 2;
}
BENCHMARK(BM_FlushCost)
    ->Arg(kDays)
    ->Arg(kManyDays)
    ->ArgName("days")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

constexpr std::int64_t kUnwrittenBytes = 512 << 20;

// Another process writes 512 MB into the file and ends without flushing
// them: the data stays in the page cache, not yet written, for the
// system's own writeback to take later. Started apart (not a copy of this
// process, whose pages the copy would leave to be copied on the job's
// first writes).
void WriteUnflushedElsewhere(const fs::path& file)
{
    std::vector<std::string> args = {
        "dd",         "if=/dev/zero", "of=" + file.string(), "bs=1M", "count=" + std::to_string(kUnwrittenBytes >> 20),
        "status=none"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dd", nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// How much of the file is still unwritten, in MB; -1 where the system
// cannot tell (the page cache's count of a file came with Linux 6.5).
double UnwrittenMB(const fs::path& file)
{
#if defined(__x86_64__)
    constexpr long kCachestat = 451;
    struct Range {
        std::uint64_t off = 0, len = 0;
    } range;
    struct Stat {
        std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const long rc = ::syscall(kCachestat, fd, &range, &stat, 0);
    ::close(fd);
    if (rc != 0) return -1;
    return static_cast<double>(stat.dirty) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
#else
    (void)file;
    return -1;
#endif
}

Fixture& FewDays()
{
    static Fixture f("few", 5, kBarsPerDay, kFirstDay);
    return f;
}

// The durable job alone and right after another process left 512 MB
// unwritten on the same file system, in turns in every iteration: the job
// flushes its own files, so the other data costs it nothing to speak of.
void BM_FlushBesideUnwritten(benchmark::State& state)
{
    Fixture& days = state.range(0) == kManyDays ? ManyDays() : FewDays();
    testing::ArchiveServerDouble server(Served(days, false));
    const fs::path out = days.root / "out";
    const fs::path unwritten = days.root / "unwritten";
    WarmUp(days, server, out);
    std::vector<double> alone, beside;
    double worst = 0, left = 0;
    for (auto _ : state) {
        const double aloneTurn = TimedJob(state, days, server, out);
        WriteUnflushedElsewhere(unwritten);
        const double besideTurn = TimedJob(state, days, server, out);
        alone.push_back(aloneTurn);
        beside.push_back(besideTurn);
        worst = std::max(worst, besideTurn / aloneTurn);
        left += UnwrittenMB(unwritten);
        fs::remove(unwritten);  // its unwritten pages go with it
    }
    fs::remove_all(out);
    state.counters["alone_ms"] = MedianMs(alone);
    state.counters["beside_ms"] = MedianMs(beside);
    state.counters["beside_over_alone"] = MedianMs(beside) / MedianMs(alone);
    state.counters["worst_ratio"] = worst;
    state.counters["unwritten_MB"] = static_cast<double>(kUnwrittenBytes >> 20);
    state.counters["unwritten_left_MB"] = left / static_cast<double>(state.iterations());
    state.counters["limit"] = 1.5;
}
BENCHMARK(BM_FlushBesideUnwritten)
    ->Arg(5)
    ->Arg(kManyDays)
    ->ArgName("days")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

// A reload of the whole range over the days of the run before: each day
// replaces its old file, as every day is renamed, once its bytes are on disk.
void BM_ReloadJob(benchmark::State& state)
{
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(days, server, out);
    zivozarivid::TDownloadParams params = JobParams(days, server.Port(), out);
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
    WarmUp(days, server, days.root / "out");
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

// Reads the served day files through one buffer of a fixed size, as a
// program reading at the disk's speed does; with cold, their cached pages
// are dropped first, so the bytes come from the disk itself.
void ReadDayFiles(const Fixture& days, bool cold = false)
{
    static std::vector<char> chunk(1 << 20);
    std::uint64_t sum = 0;
    for (const auto id : days.ids) {
        const int fd = ::open((days.folder / std::to_string(id)).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (cold) {
            ::syscall(SYS_fdatasync, fd);  // dirty pages stay cached: written out first, switch or not
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        }
        for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
            sum += static_cast<unsigned char>(chunk[static_cast<std::size_t>(n) - 1]);
        ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
}

// Each iteration reads the served day files from disk, then downloads them,
// so both speeds meet the same machine.
void BM_DownloadBesideDisk(benchmark::State& state)
{
    Fixture& days = Days();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(days, server, out);
    std::chrono::duration<double> read{}, job{};
    for (auto _ : state) {
        fs::remove_all(out);
        const auto t0 = Clock::now();
        ReadDayFiles(days);
        const auto t1 = Clock::now();
        const int result = RunJob(days, server, out);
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

// Five days of 50 MB: reading them from the disk itself and from the page
// cache, then the job, in every iteration.
void BM_LargeDaysBesideDisk(benchmark::State& state)
{
    Fixture& days = LargeDays();
    testing::ArchiveServerDouble server(Served(days, state.range(0) != 0));
    const fs::path out = days.root / "out";
    WarmUp(days, server, out);
    const FlushSwitch flush(state.range(1) != 0);
    std::chrono::duration<double> cold{}, warm{}, job{};
    for (auto _ : state) {
        fs::remove_all(out);
        const auto t0 = Clock::now();
        ReadDayFiles(days, true);
        const auto t1 = Clock::now();
        ReadDayFiles(days);
        const auto t2 = Clock::now();
        const int result = RunJob(days, server, out);
        const auto t3 = Clock::now();
        if (result != 0) state.SkipWithError("the job failed");
        cold += t1 - t0;
        warm += t2 - t1;
        job += t3 - t2;
    }
    fs::remove_all(out);
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(days.bytes);
    state.counters["disk_MBps"] = bytes / cold.count() / 1e6;
    state.counters["cache_MBps"] = bytes / warm.count() / 1e6;
    state.counters["job_MBps"] = bytes / job.count() / 1e6;
    state.counters["share_cold"] = cold.count() / job.count();
    state.counters["share_warm"] = warm.count() / job.count();
    state.counters["limit"] = 0.5;
}
BENCHMARK(BM_LargeDaysBesideDisk)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"compressed", "flush"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

#ifdef KESTRA_BENCH_ZIVOZARIVID
// The program as the terminal starts it, for one job of the fixture's
// days, in a program folder and with a temporary folder of its own; its
// exit code and the peak resident memory it had, in bytes.
struct ProgramRun {
    int exit = -1;
    std::int64_t peakRss = 0;
};

// The program as built, or another build of it named by KESTRA_BENCH_ZIVOZARIVID.
std::string Program()
{
    const char* other = std::getenv("KESTRA_BENCH_ZIVOZARIVID");
    return other ? other : KESTRA_BENCH_ZIVOZARIVID;
}

ProgramRun RunProgram(const Fixture& days, std::uint16_t port, const fs::path& work)
{
    fs::remove_all(work);
    fs::create_directories(work / "temp");
    fs::create_directories(work / "program");
    std::ofstream(work / "temp" / "KestraArchiveLoader.ini")
        << "[Network]\nHID=102\nIP=127.0.0.1\nPort=" << port << "\n[Output]\nDirectory=Archive\n";
    std::vector<std::string> args = {Program(),
                                     "-code:SBER",
                                     "-board:TQBR",
                                     "-table:ALL_TRADES",
                                     "-period:1M",
                                     "-from:" + std::to_string(testing::DayStart(days.ids.front())),
                                     "-to:" + std::to_string(testing::DayStart(days.ids.back()) + 1),
                                     "-caller:Kestra"};
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (work / "temp").string()};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("XDG_RUNTIME_DIR=")) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, (work / "program").c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (rc != 0) return run;
    // The process's own high-water mark, read while it runs: the system's
    // count for a child also holds what this process had resident when it
    // started the child.
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    int code = 0;
    while (::waitpid(pid, &code, WNOHANG) == 0) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("VmHWM:"))
                run.peakRss = std::max<std::int64_t>(run.peakRss, std::stoll(line.substr(6)) * 1024);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exit = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    if (run.exit != 0) {
        // Why, from its run log (Windows-1251; the figures are what matter).
        std::ifstream log(work / "temp" / "ArchiveLoader.log", std::ios::binary);
        std::fprintf(stderr, "the program ended %d:\n%s\n", run.exit,
                     std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()).c_str());
    }
    return run;
}

// One day of 200 MB fetched by the program itself: the most it held in
// memory at once.
void BM_LargeDayMemory(benchmark::State& state)
{
    Fixture& day = HugeDay();
    testing::ArchiveServerDouble server(Served(day, state.range(0) != 0));
    const fs::path work = day.root / "program";
    RunProgram(day, server.Port(), work);  // the double compresses the day once, untimed
    std::int64_t peak = 0;
    for (auto _ : state) {
        const ProgramRun run = RunProgram(day, server.Port(), work);
        if (run.exit != 0) state.SkipWithError("the program failed");
        peak = std::max(peak, run.peakRss);
    }
    fs::remove_all(work);
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["limit"] = 64;
    Report(state, day);
}
BENCHMARK(BM_LargeDayMemory)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compressed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
#endif

void BM_ReadDayFilesFromDisk(benchmark::State& state)
{
    Fixture& days = Days();
    for (auto _ : state)
        ReadDayFiles(days);
    Report(state, days);
}
BENCHMARK(BM_ReadDayFilesFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace
