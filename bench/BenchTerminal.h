// The assembled terminal of the benchmarks that drive whole windows: logged
// in to the double of the demo market, in a program folder of its own, its
// file dialogs and desktop stood in for.
#pragma once
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"

namespace kestra::bench {

// Turns the event loop until `done` or the wait runs out.
template <class Done>
bool TurnUntil(Done done, std::chrono::steady_clock::duration wait = std::chrono::seconds(30))
{
    // A steady clock keeps the deadline unmoved when the system time is set during the wait.
    const auto until = std::chrono::steady_clock::now() + wait;
    // The condition is tested before the first turn, so one that already holds returns true
    // without an event being handled.
    while (!done()) {
        // The deadline is looked at between turns only: a handler or a `done` that blocks can make
        // the call last longer than `wait`.
        if (std::chrono::steady_clock::now() > until) return false;
        // With nothing pending this returns at once, and the sleep below keeps the loop from
        // spinning; 20 ms bounds a turn while events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ends the process instead of throwing, so code after a check may rely on what was checked.
// std::exit does not unwind the stack: destructors of locals do not run.
[[noreturn]] inline void Fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

class BenchTerminal {
public:
    // `folder`: the program folder's name, its last six letters "XXXXXX"
    // (made unique); `market`: what the benchmark adds to the demo market;
    // `boxes`: the message boxes the terminal shows.
    BenchTerminal(std::string folder, const std::function<void(testing::MarketData&)>& market,
                  ui::MessageBoxService& boxes)
    {
        testing::TradingConfig config;
        std::string error;
        const std::filesystem::path source = KESTRA_BENCH_SOURCE_DIR;
        if (!testing::LoadTradingConfig(source / "testing/market/demo-server.ini", &config, &error)) Fail(error);
        testing::MarketData data;
        if (!testing::LoadMarketData(config.market, &data, &error)) Fail(error);
        // The benchmark's additions go in after the file is read and before the data is moved into
        // the group. An empty function leaves the demo market as loaded.
        if (market) market(data);
        config.hello.advertised.clear();
        group_ = std::make_shared<testing::TradingGroup>(config.group, std::move(data));
        server_ = std::make_unique<testing::TradingServer>(group_, config.hello);
        // The server starts before the profile is written, because the profile names the port it
        // listens on.
        if (!server_->Start()) Fail("the double did not start");
        // mkdtemp replaces the six X's in the string's own buffer, so `folder` holds the real name
        // from here on. Give an absolute path: the destructor removes it after moving to "/".
        if (!mkdtemp(folder.data())) Fail("no program folder");
        dir_ = folder;
        std::filesystem::create_directories(dir_ / "NetProfiles");
        std::ofstream(dir_ / "NetProfiles/demo.netprof") << "[Network]\nServers=127.0.0.1:" << server_->Port() << "\n";
        std::filesystem::current_path(dir_);

        shell::BrokerAppParts parts = shell::DefaultParts(SessionTimings{});
        tablewindows::InstallTableWindows(parts);
        parts.installCrashHandler = false;
        // The parts take bare addresses, so `boxes`, which the caller owns, must outlive this
        // object.
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        parts.shell = &desktop_;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        login_ = std::make_unique<shell::CLoginFlow>(*app);
        tables_ = std::make_unique<tablewindows::TableWindowOpener>(*app);
        orders = std::make_unique<shell::TerminalOrders>(*app);
        tables_->SetRowOrders({&orders->Services(), &orders->Sender(), &orders->Window()});
        shell::WindowOpeners openers;
        openers.tables = tables_.get();
        openers.orders = &orders->Forms();
        app->SetWindowOpeners(openers);
        std::vector<std::string> args{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        // The pointers lead into the strings of `args`, which must not change or go before
        // InitInstance returns. The closing null is not counted: eight arguments, nine pointers.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!app->InitInstance(static_cast<int>(args.size()), argv.data())) Fail("the terminal did not start");
        // The login is tested first, so the main frame is not asked for its notices before then.
        if (!TurnUntil([&] { return app->IsLoggedIn() && app->GetMainFrame()->DataReadyNotices() > 0; },
                       std::chrono::minutes(2)))
            Fail("the login's data never came");
    }
    ~BenchTerminal()
    {
        // The frame closes while all it may use still lives; `orders` and `login_`, built on the
        // application, go before it.
        if (app->GetMainFrame()) app->GetMainFrame()->close();
        app->ExitInstance();
        orders.reset();
        login_.reset();
        app.reset();
        // The error codes keep these calls from throwing out of a destructor. The process leaves
        // the folder before removing it.
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(dir_, ec);
    }
    // The application holds the addresses of `files` and `desktop_`, which a copy or a move would
    // not carry along.
    BenchTerminal(const BenchTerminal&) = delete;
    BenchTerminal& operator=(const BenchTerminal&) = delete;

    const std::filesystem::path& Folder() const { return dir_; }
    testing::TradingGroup& Group() { return *group_; }

    ui::testing::FakeFileDialogService files;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<shell::TerminalOrders> orders;

private:
    std::filesystem::path dir_;
    ui::testing::FakeShellService desktop_;
    std::shared_ptr<testing::TradingGroup> group_;
    std::unique_ptr<testing::TradingServer> server_;
    std::unique_ptr<shell::CLoginFlow> login_;
    std::unique_ptr<tablewindows::TableWindowOpener> tables_;
};

}  // namespace kestra::bench
