// The terminal program itself as a child process of the test, in a program
// folder of the test's, on the offscreen platform or on the test's own X
// server, and the trading-server double of the demo market it logs in to.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"

namespace kestra::test {

// The terminal as a child process in a process group of its own, so that
// nothing it started outlives the test. Its output goes to "terminal.log"
// in its folder.
class TerminalProcess {
public:
    // `environment`: variables set for it ("" removes one); without
    // DISPLAY it runs on the offscreen platform.
    TerminalProcess(const std::filesystem::path& folder, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment = {})
    {
        const std::string program = (BinaryDir() / "terminal/ruzore").string();
        const std::string log = (folder / "terminal.log").string();
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            if (std::FILE* out = std::freopen(log.c_str(), "w", stdout)) ::dup2(::fileno(out), 2);
            ::setenv("QT_QPA_PLATFORM", environment.contains("DISPLAY") ? "xcb" : "offscreen", 1);
            ::unsetenv("KESTRA_CRASH_REPORT");
            ::unsetenv("KESTRA_CRASH_RELAUNCH");
            for (const auto& [name, value] : environment) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (pid_ > 0) ::setpgid(pid_, pid_);
    }
    ~TerminalProcess()
    {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        if (!status_) ::waitpid(pid_, nullptr, 0);
    }
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The wait status once the process ended within the time.
    std::optional<int> WaitForExit(std::chrono::steady_clock::duration limit)
    {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (std::chrono::steady_clock::now() > deadline)
                break;
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The double of the demo market, serving the user DEMO (password DEMO),
// and a program folder with the network profile "demo" that names it.
class TerminalOnDoubleBase : public ::testing::Test {
protected:
    // The double's settings before it starts (session parameters, users).
    virtual void EditConfig(testing::TradingConfig&) {}

    void SetUp() override
    {
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(testing::LoadTradingConfig(SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        // The terminal is to stay on this server, whatever port it took.
        config.hello.advertised.clear();
        EditConfig(config);
        server = std::make_unique<testing::TradingServer>(
            std::make_shared<testing::TradingGroup>(config.group, std::move(market)), config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(folder / "NetProfiles");
        WriteFile(folder / "NetProfiles/demo.netprof",
                  "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
    }

    // The session has opened a table after its first poll: the login's data
    // were ready and the main window acted on them (a first start's
    // defaults taken, the layout's windows opened).
    bool WaitForOpenedTable(std::chrono::seconds limit = std::chrono::seconds(30)) const
    {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> texts = server->CommandTexts();
            const auto poll = std::find(texts.begin(), texts.end(), "x");
            if (poll != texts.end() &&
                std::any_of(poll, texts.end(), [](const std::string& t) { return t.starts_with('a'); }))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::string TerminalLog() const
    {
        const auto log = folder.path() / "terminal.log";
        return std::filesystem::exists(log) ? ReadFile(log) : std::string();
    }

    TempDir folder;
    std::unique_ptr<testing::TradingServer> server;
};

}  // namespace kestra::test
