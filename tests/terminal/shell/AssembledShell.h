// The terminal as `main` puts it together (the default parts, the login flow,
// a private program folder, offscreen), logged in to the trading-server
// double of the demo market: the fixture of the shell tests that go through
// the whole program, and what they share.
#pragma once
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/ShellDataStore.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/core/NetCmdFakes.h"

namespace kestra::shell {

// Remembers the answers a command got ("<none>" for none).
using AnswerLog = kestra::test::RecordingCmd;

// The user's own configuration folder (XDG_CONFIG_HOME, where the keys and
// certificates are kept) in a folder of its own while this lives.
class PrivateConfigHome {
public:
    PrivateConfigHome()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        old_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    }
    ~PrivateConfigHome()
    {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    PrivateConfigHome(const PrivateConfigHome&) = delete;
    PrivateConfigHome& operator=(const PrivateConfigHome&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return home_ / name; }

private:
    kestra::test::TempDir home_;
    std::optional<std::string> old_;
};

// The boxes of the terminal under test. A box shown aside stands until it
// is clicked; a test whose trader reads each one and clicks it before
// anything else happens says so (closeAsideAtOnce), so that every line he
// is told comes up in a box of its own.
class AssembledBoxes : public kestra::ui::testing::FakeMessageBoxService {
public:
    using FakeMessageBoxService::ShowAside;
    void ShowAside(const kestra::ui::MessageBoxRequest& request, QWidget* parent, std::function<void()> closed) override
    {
        FakeMessageBoxService::ShowAside(request, parent, std::move(closed));
        if (closeAsideAtOnce) ClickAside(OpenAside().size() - 1);
    }
    bool closeAsideAtOnce = false;
};

class AssembledShell : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kLoginWait{15};

    // Changes to the session parameters the double's login sends.
    virtual void EditParameters(std::vector<std::pair<std::string, std::string>>&) {}

    void SetUp() override
    {
        kestra::testing::MarketData market;
        std::string error;
        ASSERT_TRUE(
            kestra::testing::LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error))
            << error;
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        kestra::testing::TradingGroupSettings users;
        users.name = "main";
        users.users["DEMO"].password = "DEMO";
        users.parameters = kestra::testing::DefaultSessionParameters();
        users.parameters.emplace_back("SetupLatestVersion", "99.0.0.0");
        EditParameters(users.parameters);
        if (beforeLogin_) beforeLogin_();
        group_ = std::make_shared<kestra::testing::TradingGroup>(std::move(users), std::move(market));
        server_ = std::make_unique<kestra::testing::TradingServer>(group_);
        ASSERT_TRUE(server_->Start());
        std::filesystem::create_directories(dir_ / "NetProfiles");
        kestra::test::WriteFile(dir_ / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server_->Port()) + "\n");
        if (serverStarted_) serverStarted_();

        BrokerAppParts parts = DefaultParts();
        parts.installCrashHandler = false;
        parts.messageBoxes = &boxes_;
        parts.shell = &shell_;
        app_ = std::make_unique<CBrokerApp>(std::move(parts));
        login_ = std::make_unique<CLoginFlow>(*app_);
        std::vector<std::string> args{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
        kestra::test::CommandLine line(std::move(args));
        ASSERT_TRUE(app_->InitInstance(line.Argc(), line.Argv()));
        if (!awaitReady_) return;
        ASSERT_TRUE(kestra::ui::test::WaitFor([&] { return app_->IsLoggedIn(); }, kLoginWait)) << Boxes();
        ASSERT_TRUE(WaitForReady());
    }
    void TearDown() override
    {
        answerer_.stop();
        if (app_) {
            if (app_->IsLoggedIn()) app_->Logout();
            login_.reset();
            if (app_->GetMainFrame()) app_->GetMainFrame()->close();
            app_->ExitInstance();
            app_.reset();
        }
        if (group_) group_->StopTicking();
        server_.reset();
        std::filesystem::current_path(before_);
    }

    std::string Boxes() const
    {
        std::string out;
        for (const auto& c : boxes_.calls)
            out += cp1251::ToUtf8(c.text) + "\n";
        return out;
    }
    // The first data of the login has arrived (the frame's tables timer runs).
    bool WaitForReady()
    {
        return kestra::ui::test::WaitFor([&] { return app_->GetMainFrame()->IsTimerRunning(CMainFrame::kTimerTables); },
                                         kLoginWait);
    }
    CNetNova& Net() { return dynamic_cast<NetNovaSession&>(*app_->DataStore()->Session()).Net(); }
    // Sends a new order of the fields and waits for its answer; the order
    // text the double received last ("os", the content), empty when none.
    std::string SendOrder(const std::string& fields)
    {
        auto order = std::make_shared<AnswerLog>(netcmd::kOrder);
        order->AddArg("S");
        order->AddArg("NEW_ORDER");
        order->AddArg(fields);
        Net().Send(order);
        if (!kestra::ui::test::WaitFor([&] { return !order->Answers().empty(); })) {
            ADD_FAILURE() << "the order got no answer";
            return {};
        }
        std::string sent;
        for (const std::string& t : server_->CommandTexts())
            if (t.starts_with("os")) sent = t;
        return sent;
    }

    // Runs in the program folder before the terminal starts.
    std::function<void()> beforeLogin_;
    // Runs once the double listens, before the terminal starts.
    std::function<void()> serverStarted_;
    // Whether SetUp waits until the terminal has logged in and its first data came.
    bool awaitReady_ = true;
    // Arguments of the terminal's command line after the login switches.
    std::vector<std::string> extraArgs_;
    // Answers the dialogs of a fixture as a user would; stopped first when the test ends.
    QTimer answerer_;
    kestra::test::TempDir dir_;
    std::filesystem::path before_;
    std::shared_ptr<kestra::testing::TradingGroup> group_;
    std::unique_ptr<kestra::testing::TradingServer> server_;
    AssembledBoxes boxes_;
    kestra::ui::testing::FakeShellService shell_;
    std::unique_ptr<CBrokerApp> app_;
    std::unique_ptr<CLoginFlow> login_;
};

}  // namespace kestra::shell
