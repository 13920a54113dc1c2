// The terminal left alone: the program as it ships (build/release/terminal/
// ruzore) is started in a fresh program folder against the trading-server
// double of the demo market, logs in, opens the tables of the build's
// Config/default.icf and is then watched for a fixed interval. Reported:
// the CPU time the terminal's process used per wall-clock second (100 is one
// core) and that of its interface thread alone, for
//   frozen:    the demo market standing still;
//   ticking:   four instruments trading every 300 ms;
//   ten_tables: ten table windows of 1,000 rows each, every table changing
//              500 of its rows a second (a first-login layout of its own).
// The terminal paints on an Xvfb server of its own (1600x900, no window
// manager, as a real screen would get the paints) when Xvfb is installed,
// else on the offscreen platform, which paints into memory all the same; the
// first line says which. Other programs loading the machine do not change
// the figures much: only the terminal's own CPU time is counted.
// KESTRA_BENCH_TERMINAL=PROGRAM measures another build of the terminal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "testing/trading/DerivativesMarket.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace kestra;
using namespace kestra::testing;
using Clock = std::chrono::steady_clock;

constexpr auto kSettle = 4s;     // after the layout's tables are open and filled
constexpr auto kInterval = 10s;  // measured
constexpr auto kLoginTimeout = 60s;
constexpr int kBigTables = 10;
constexpr int kBigRows = 1000;

std::filesystem::path SourceDir() { return KESTRA_BENCH_SOURCE_DIR; }
// The terminal as built, or another build of it named by KESTRA_BENCH_TERMINAL
// (its program; the Config folder beside it is taken too).
std::filesystem::path Program()
{
    const char* other = std::getenv("KESTRA_BENCH_TERMINAL");
    return other && *other ? std::filesystem::path(other) : std::filesystem::path(KESTRA_BENCH_RUZORE);
}

// Seconds of CPU time of a process (all its threads), or of one thread.
double CpuSeconds(const std::string& statFile)
{
    std::ifstream in(statFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::filesystem::path& dir, const std::filesystem::path& output, int passFd = -1)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced |= entry.substr(0, entry.find('=')) == extra.substr(0, extra.find('='));
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X server of the bench's own, on the first free display; none when
// Xvfb is not installed or KESTRA_BENCH_OFFSCREEN is set.
class Display {
public:
    explicit Display(const std::filesystem::path& dir)
    {
        if (std::getenv("KESTRA_BENCH_OFFSCREEN") || std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = Spawn(
            {"/usr/bin/env", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset"},
            {}, dir, dir / "xvfb.log", fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~Display() { Stop(pid_); }
    // The variables that put the terminal on this display, or offscreen.
    std::vector<std::string> Environment() const
    {
        if (name_.empty()) return {"QT_QPA_PLATFORM=offscreen"};
        return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + name_};
    }
    std::string Describe() const { return name_.empty() ? "offscreen" : "Xvfb " + name_ + " 1600x900"; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Ten instrument tables of 1,000 instruments, added to the demo market.
void AddBigTables(MarketData& market)
{
    for (ReferenceBlock& block : market.references) {
        if (block.name != "securities" || block.rows.empty()) continue;
        // On the first instrument's board, after the demo's own instruments.
        const std::string board = block.rows.front().substr(0, block.rows.front().find('^', 5));
        for (int i = 0; static_cast<int>(block.rows.size()) < kBigRows; ++i)
            block.rows.push_back(
                board + FormatStr("^I%04d^Instrument %d^10^0.01^2^36000^67200^1^%d.%02d", i, i, 50 + i % 500, i % 100));
    }
    const TableDef* securities = market.FindTable("SECURITIES");
    if (!securities) return;
    const TableDef model = *securities;
    for (int t = 1; t < kBigTables; ++t) {
        TableDef quotes = model;
        quotes.name = FormatStr("QUOTES%02d", t);
        quotes.description = FormatStr("Quotes %d", t);
        quotes.feed = "instruments";
        quotes.rows.clear();
        market.tables.push_back(std::move(quotes));
    }
}

struct Scenario {
    const char* name;
    std::chrono::milliseconds tick;  // zero: the market stands still
    int changesPerTick;
    bool bigTables;
    double goalPercent;
};

// The tables a first-login layout opens: the names in "Docs=" of its [MF]
// section, each after its kind and the byte 1.
std::vector<std::string> LayoutTables(const std::string& icf)
{
    std::vector<std::string> names;
    const std::size_t docs = icf.find("\nDocs=");
    if (docs == std::string::npos) return names;
    const std::string line = icf.substr(docs + 6, icf.find('\n', docs + 6) - docs - 6);
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(';', at), line.size());
        const std::string entry = line.substr(at, end - at);
        const std::size_t mark = entry.find('\x01');
        if (entry.starts_with("TBL") && mark != std::string::npos) names.push_back(Trim(entry.substr(mark + 1)));
        at = end + 1;
    }
    return names;
}

void BM_TerminalCpu(benchmark::State& state, Scenario scenario)
{
    TradingConfig config;
    MarketData market;
    std::string error;
    if (!LoadTradingConfig(SourceDir() / "testing/market/demo-server.ini", &config, &error) ||
        !LoadMarketData(config.market, &market, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (const auto& extra : config.extraMarkets)
        if (!AddMarketData(extra, &market, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    if (scenario.bigTables) AddBigTables(market);
    config.group.changesPerTick = scenario.changesPerTick;
    config.hello.advertised.clear();
    auto group = std::make_shared<TradingGroup>(config.group, std::move(market));
    TradingServer server(group, config.hello);
    if (!server.Start()) {
        state.SkipWithError("the double did not start");
        return;
    }

    char pattern[] = "/tmp/kestra-bench-cpu-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "Config");
    std::filesystem::create_directories(dir / "NetProfiles");
    std::string icf;
    if (scenario.bigTables) {
        icf = "[MF]\nDocs=TBL\x01SECURITIES;";
        for (int t = 1; t < kBigTables; ++t)
            icf += FormatStr("TBL\x01QUOTES%02d;", t);
        icf += "\n";
    } else {
        std::ifstream shipped(Program().parent_path() / "Config/default.icf", std::ios::binary);
        icf.assign((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    }
    std::ofstream(dir / "Config/default.icf", std::ios::binary) << icf;
    std::ofstream(dir / "NetProfiles/demo.netprof") << "[Network]\nServers=127.0.0.1:" << server.Port() << "\n";
    const std::vector<std::string> tables = LayoutTables(icf);

    {
        Display display(dir);
        std::vector<std::string> env = display.Environment();
        env.push_back("KESTRA_RUN_DIR=" + dir.string());
        const pid_t terminal =
            Spawn({Program().string(), "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"}, env, dir,
                  dir / "terminal.log");
        if (terminal <= 0) {
            state.SkipWithError("the terminal did not start");
            return;
        }
        state.SetLabel(display.Describe());
        // Logged in with the layout's tables open on the double, and polled
        // a few times since.
        const auto opened = [&] {
            std::size_t polls = 0, open = 0;
            const std::vector<std::string> texts = server.CommandTexts();
            for (const std::string& name : tables)
                for (const std::string& t : texts)
                    if (t.starts_with("a" + name)) {
                        ++open;
                        break;
                    }
            for (const std::string& t : texts)
                polls += t.starts_with('x') ? 1 : 0;
            return open == tables.size() && polls >= 5;
        };
        const auto deadline = Clock::now() + kLoginTimeout;
        while (!opened() && Clock::now() < deadline && waitpid(terminal, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(100ms);
        if (!opened()) {
            Stop(terminal);
            state.SkipWithError("the terminal did not open its tables (see its log in /tmp/kestra-bench-cpu-*)");
            return;
        }
        if (scenario.tick.count() > 0) group->StartTicking(scenario.tick);
        std::this_thread::sleep_for(kSettle);

        const std::string process = "/proc/" + std::to_string(terminal) + "/stat";
        const std::string ui = "/proc/" + std::to_string(terminal) + "/task/" + std::to_string(terminal) + "/stat";
        double cpu = 0, uiCpu = 0, wall = 0;
        for (auto _ : state) {
            const double cpu0 = CpuSeconds(process), ui0 = CpuSeconds(ui);
            const auto t0 = Clock::now();
            std::this_thread::sleep_for(kInterval);
            wall = std::chrono::duration<double>(Clock::now() - t0).count();
            cpu = CpuSeconds(process) - cpu0;
            uiCpu = CpuSeconds(ui) - ui0;
            state.SetIterationTime(wall);
        }
        group->StopTicking();
        Stop(terminal);
        state.counters["cpu_pct"] = 100.0 * cpu / wall;
        state.counters["ui_thread_pct"] = 100.0 * uiCpu / wall;
        state.counters["goal_pct"] = scenario.goalPercent;
    }
    std::filesystem::remove_all(dir);
}

const Scenario kScenarios[] = {
    {"frozen", 0ms, 0, false, 1.0},
    {"ticking", 300ms, 4, false, 5.0},
    {"ten_tables", 100ms, 50, true, 25.0},
};

const bool kRegistered = [] {
    for (const Scenario& s : kScenarios)
        benchmark::RegisterBenchmark((std::string("BM_TerminalCpu/") + s.name).c_str(), BM_TerminalCpu, s)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
