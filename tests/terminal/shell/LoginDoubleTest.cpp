// The login flow through the real server session against the trading-server
// double on loopback, with the data store and the dialog stood in.
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/NetNovaSession.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/LoginFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;
using namespace std::chrono_literals;
namespace ui = kestra::ui;

// Reads the profile file itself, as the settings store does.
class ProfileReadingSettings : public LoginSettings {
public:
    using LoginSettings::LoginSettings;
    // The inherited version records the call and invents a server entry. This one parses the file
    // Start() wrote, so the session gets the double's actual port. Any status other than Ok is
    // reported to the login as an unreadable profile.
    bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) override
    {
        return ReadNetProfile(file, profile) == NetProfileStatus::Ok;
    }
};

// The data store's part with the real session inside.
class SessionDataStore : public FakeDataStore {
public:
    SessionDataStore()
    {
        kestra::SessionOptions options;
        options.startWorker = false;
        // A constant draw keeps whatever the session picks at random the same from run to run.
        options.random = [] { return 0u; };
        options.timings.answer = 5000ms;
        options.timings.probeWait = 2000ms;
        net = std::make_unique<kestra::CNetNova>(kestra::SessionServices{}, options);
        // The adapter is built on a reference to the session, so the session has to be created
        // first.
        adapter = std::make_unique<NetNovaSession>(*net);
    }
    // Hands the login the adapter over the real session in place of the fake one. The store keeps
    // ownership, so the pointer must not be used after the store is gone.
    ISession* Session() override { return adapter.get(); }

    // Declared before the adapter so that it is destroyed after it; members are destroyed in
    // reverse order and the adapter refers to this object.
    std::unique_ptr<kestra::CNetNova> net;
    std::unique_ptr<NetNovaSession> adapter;
};

struct LoginOnDouble : ::testing::Test {
    // Each test calls this itself rather than relying on SetUp(), because the server's session
    // parameters must be settled before the server is built. It brings up the server, then the
    // profile naming its port, then the application and the login flow, and ends with
    // InitInstance().
    void Start(
        std::vector<std::pair<std::string, std::string>> parameters = kestra::testing::DefaultSessionParameters())
    {
        kestra::testing::TradingGroupSettings settings;
        settings.users["DEMO"].password = "DEMO";
        settings.parameters = std::move(parameters);
        server = std::make_unique<kestra::testing::TradingServer>(
            std::make_shared<kestra::testing::TradingGroup>(std::move(settings), kestra::testing::MarketData{}));
        ASSERT_TRUE(server->Start());
        profile = dir.path() / "demo.netprof";
        kestra::test::WriteFile(profile, "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");

        BrokerAppParts parts;
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.settingsStore = [this](const std::filesystem::path&) {
            return std::make_unique<ProfileReadingSettings>(log, machine);
        };
        parts.dataStore = [this] {
            // Ownership goes to the application; the raw pointer stays behind so that tests can
            // look into the real session.
            auto d = std::make_unique<SessionDataStore>();
            data = d.get();
            return d;
        };
        parts.docTemplate = [](const TemplateDesc& desc) { return MakeStandInTemplate(desc.document); };
        app = std::make_unique<CBrokerApp>(std::move(parts));
        LoginFlowServices services;
        services.dialog = &dialog;
        services.boxes = &boxes;
        // Posted messages are only noted by id, never delivered, so a login that asks to be run
        // again stops here and the test can check what was posted.
        services.post = [this](unsigned id, std::uintptr_t) { posted.push_back(id); };
        services.showMainWindow = false;
        flow = std::make_unique<CLoginFlow>(*app, std::move(services));
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        ASSERT_TRUE(app->InitInstance(1, argv));
    }
    // The flow holds a reference to the application and goes first. The check on the application
    // covers a test whose Start() gave up before creating it.
    void TearDown() override
    {
        if (app) {
            flow.reset();
            app->ExitInstance();
        }
    }
    // The double's commands by their first letter, probes' hellos left out.
    std::vector<char> Letters() const
    {
        // Only the first character of each command text is kept, which is enough to compare the
        // order of commands. Empty texts are skipped because they have no first character.
        std::vector<char> out;
        for (const std::string& p : server->CommandTexts())
            if (!p.empty()) out.push_back(p[0]);
        return out;
    }

    // The directory, log, boxes and dialog are declared ahead of the application and flow that use
    // them, so they are destroyed later.
    kestra::test::TempDir dir;
    std::filesystem::path profile;
    Log log;
    std::map<std::string, std::string> machine;
    ui::testing::FakeMessageBoxService boxes;
    ScriptedLoginDialog dialog{log};
    std::vector<unsigned> posted;
    SessionDataStore* data = nullptr;
    std::unique_ptr<kestra::testing::TradingServer> server;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<CLoginFlow> flow;
};

TEST_F(LoginOnDouble, LogsInSendsSystemInformationAndLogsOut)
{
    Start();
    dialog.script.push_back(LoginDialogData{"DEMO", "DEMO", 0, profile.string()});
    flow->OnLogin();
    // On failure the text of the first message box is printed, as it usually tells why the login
    // was refused.
    ASSERT_TRUE(app->IsLoggedIn()) << (boxes.calls.empty() ? "" : boxes.calls[0].text);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(posted, (std::vector<unsigned>{CMainFrame::kMsgSessionStarted}));
    EXPECT_EQ(data->net->GetInfo().role, "CLIEN");
    // The name is padded with five zeros: "DEMO" has fewer than seven characters, so nothing is
    // cut off.
    EXPECT_EQ(data->net->GetClientId(), "DEMO00000");
    EXPECT_TRUE(data->net->IsAutoReconnect());

    app->Logout();
    EXPECT_FALSE(app->IsLoggedIn());
    const std::vector<char> letters = Letters();
    // Probing hellos, then the login's hello, the login, "system_info" and the log-out.
    const auto login = std::find(letters.begin(), letters.end(), 'l');
    // The iterator is dereferenced and stepped back below, so the test must stop here if no login
    // command was found.
    ASSERT_NE(login, letters.end());
    EXPECT_EQ(*(login - 1), 'v');
    // Comparing the whole rest of the list also proves that no other command was sent between the
    // login and the log-out.
    EXPECT_EQ(std::vector<char>(login, letters.end()), (std::vector<char>{'l', 'j', 'q'}));
    const auto texts = server->CommandTexts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.find("system_info") != std::string::npos; }),
              texts.end());
}

TEST_F(LoginOnDouble, LimitRoleIsRefusedWithTheCredentialsText)
{
    auto parameters = kestra::testing::DefaultSessionParameters();
    // The names and values are bound by reference, so the assignment changes the list itself. The
    // other parameters keep their defaults, which leaves the role as the only reason for the
    // refusal.
    for (auto& [name, value] : parameters)
        if (name == "MemberType") value = "LIMIT";
    Start(parameters);
    dialog.script.push_back(LoginDialogData{"DEMO", "DEMO", 0, profile.string()});
    // Answers the question whether to go on trying; with Yes the flow would connect again.
    boxes.Script(ui::IDNO);
    flow->OnLogin();
    EXPECT_FALSE(app->IsLoggedIn());
    ASSERT_EQ(boxes.calls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the question follows the credentials text.
    EXPECT_EQ(boxes.calls[0].text.rfind(W("Неверное имя пользователя или пароль."), 0), 0u);
    // The single posted message asks for the login command again. A session-started message here
    // would mean that the refused role got through.
    EXPECT_EQ(posted, (std::vector<unsigned>{ui::WM_COMMAND}));
}

TEST_F(LoginOnDouble, WrongPasswordAsksWhetherToGoOn)
{
    Start();
    // The user exists in the double, so only the password is wrong.
    dialog.script.push_back(LoginDialogData{"DEMO", "WRONG", 0, profile.string()});
    boxes.Script(ui::IDNO);
    flow->OnLogin();
    EXPECT_FALSE(app->IsLoggedIn());
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find(W("Продолжить попытки подключения?")), std::string::npos);
}

TEST_F(LoginOnDouble, MessageDialogsCommandReachesTheServerThroughTheSession)
{
    Start();
    dialog.script.push_back(LoginDialogData{"DEMO", "DEMO", 0, profile.string()});
    flow->OnLogin();
    ASSERT_TRUE(app->IsLoggedIn());
    kestra::IServerCommands* commands = data->adapter->Commands();
    // The adapter itself serves as the command interface, so what is sent below goes through the
    // real session.
    ASSERT_EQ(commands, data->adapter.get());
    commands->SendCommand(kestra::netcmd::kMessage, {"TRADER", "hello"});
    // The server may record the command after SendCommand() has returned, so its list is polled.
    // The expected text is the letter 'c' followed by the two fields joined by a space.
    ASSERT_TRUE(kestra::ui::test::WaitFor([&] {
        const auto texts = server->CommandTexts();
        return std::find(texts.begin(), texts.end(), "cTRADER hello") != texts.end();
    }));
}

}  // namespace
