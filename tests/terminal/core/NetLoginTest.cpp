// The session's hello and login against scripted servers: the version check,
// the login command's bytes, the answers and their results, the retries, the
// bounded wait for a silent server and the database session id of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "platform/Cp1251.h"
#include "terminal/core/Md5.h"
#include "terminal/core/NetNova.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/ScriptedOrionServer.h"

using namespace kestra;
using namespace kestra::test;
using namespace std::chrono_literals;

namespace {

SessionOptions QuickOptions()
{
    SessionOptions options;
    options.startWorker = false;
    options.timings.retryDelay = 1ms;
    options.timings.hello = 2000ms;
    options.timings.answer = 2000ms;
    return options;
}

class VersionSettings : public SessionSettings {
public:
    std::string GetProductVersion() const override { return "1.0.0.0"; }
    void SetRepoAccess(bool on) override { repo = on; }
    std::atomic<int> repo{-1};
};

class NetLogin : public ::testing::Test {
protected:
    void SetUp() override { CNetNova::SetDbSessionId(""); }
    void TearDown() override { CNetNova::SetDbSessionId(""); }

    std::unique_ptr<CNetNova> MakeSession(SessionOptions options = QuickOptions())
    {
        SessionServices services;
        services.settings = &settings;
        auto session = std::make_unique<CNetNova>(services, options);
        session->SetUser("trader", "secret");
        return session;
    }
    VersionSettings settings;
};

TEST_F(NetLogin, HelloAnswerDecidesWhetherTheLoginGoesOn)
{
    struct Case {
        std::string hello;
        int result;
    } cases[] = {
        {"abc\nX1\n0", kLoginBadVersion},
        {"abc\nX1\n1", kLoginOk},
        {"abc\nX2\n5", kLoginBadVersion},
        {"", kLoginBadVersion},
        {"abc\nX1\nfive", kLoginBadVersion},
    };
    for (const Case& c : cases) {
        ScriptedOrionServer server(PlainServer("LOGIN OK\n", c.hello));
        auto session = MakeSession();
        EXPECT_EQ(session->Login(server.Entry()), c.result) << c.hello;
        EXPECT_EQ(session->IsActive(), c.result == kLoginOk);
        // Only a good hello leads to a login command.
        EXPECT_EQ(server.Commands('l').size(), c.result == kLoginOk ? 1u : 0u) << c.hello;
    }
}

TEST_F(NetLogin, HelloAndLoginBytes)
{
    ScriptedOrionServer server(PlainServer());
    auto session = MakeSession();
    ASSERT_EQ(session->Login(server.Entry()), kLoginOk);
    const auto log = server.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].payload, "vv 1.0.0.0");
    // The digest of challenge and password, never the password; the first
    // login of the process has no database session id and ends with a blank.
    EXPECT_EQ(CMD5Checksum::GetMD5("c0ffeesecret"), "4d88abbfce21048318a8f0322796bfa8");
    EXPECT_EQ(log[1].payload,
              "ltrader 4d88abbfce21048318a8f0322796bfa8 trader:" + CNetNova::GetClientInstance() + " ");
    EXPECT_EQ(session->GetWebBase(), "http://127.0.0.1");
}

TEST_F(NetLogin, DbSessionIdGoesWithTheNextLoginOfTheProcess)
{
    ScriptedOrionServer server(PlainServer("LOGIN OK\nTEST\nDbSessionId=42\n"));
    {
        auto first = MakeSession();
        ASSERT_EQ(first->Login(server.Entry()), kLoginOk);
    }
    auto second = MakeSession();
    ASSERT_EQ(second->Login(server.Entry()), kLoginOk);
    const auto logins = server.Commands('l');
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_TRUE(logins[0].ends_with(" "));
    EXPECT_TRUE(logins[1].ends_with(" 42")) << logins[1];
}

TEST_F(NetLogin, LoginOkAloneGivesTheDefaults)
{
    ScriptedOrionServer server(PlainServer("LOGIN OK"));
    auto session = MakeSession();
    settings.repo = -1;
    ASSERT_EQ(session->Login(server.Entry()), kLoginOk);
    const SSessionInfo info = session->GetInfo();
    EXPECT_EQ(info.serverType, "");
    EXPECT_EQ(info.role, "");
    EXPECT_FALSE(info.repoAccess);
    EXPECT_EQ(settings.repo.load(), 0);
    EXPECT_EQ(info.faceValueType, 1);
    EXPECT_EQ(info.repoRateType, 2);
    EXPECT_EQ(info.tradeOpenTime, 37800);
    EXPECT_EQ(info.rights, (UserRights{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(session->GetParameters().GetCount(), 0u);
}

TEST_F(NetLogin, LoginOkParametersFillTheRecord)
{
    ScriptedOrionServer server(PlainServer("LOGIN OK\nMICEX\nMemberType=FIRMA\nSessionID=77\nOrderNum=41\n"
                                           "MicexInterface=15.2\nright_DU=5\nright_news=0\nPwdExpired=1\n"
                                           "Zerno=1\nBrokerTag=BT\nTradeOpenTime=9:45:10\n"));
    auto session = MakeSession();
    ASSERT_EQ(session->Login(server.Entry()), kLoginOk);
    const SSessionInfo info = session->GetInfo();
    EXPECT_EQ(info.serverType, "MICEX");
    EXPECT_EQ(info.role, "FIRMA");
    EXPECT_TRUE(info.repoAccess);
    EXPECT_EQ(session->GetSessionId(), "77");
    EXPECT_EQ(info.orderNumber, 41);
    EXPECT_EQ(info.interfaceVersion, SVersion(15, 2, 0, 0));
    EXPECT_TRUE(session->HasRight(UserRight::DU));
    EXPECT_FALSE(session->HasRight(UserRight::News));
    EXPECT_TRUE(info.passwordExpired);
    EXPECT_TRUE(info.zerno);
    EXPECT_TRUE(info.brokerTagPresent);
    EXPECT_EQ(info.tradeOpenTime, 9 * 3600 + 45 * 60 + 10);
    EXPECT_TRUE(session->ClearSessionId());
    EXPECT_EQ(session->GetSessionId(), "");
}

TEST_F(NetLogin, RetriesUpToTheLimit)
{
    for (const int retries : {29, 30}) {
        std::atomic<int> seen{0};
        ScriptedOrionServer server([&](int, const std::string& payload) {
            if (payload.starts_with("vv "))
                return Reply::Answer(HelloAnswer());
            return Reply::Answer(++seen <= retries ? "RETRY" : "LOGIN OK\n");
        });
        auto session = MakeSession();
        const int result = session->Login(server.Entry());
        EXPECT_EQ(result, retries == 29 ? kLoginOk : kLoginRefused) << retries;
        // Every retry repeats the same login on the same connection.
        const auto logins = server.Commands('l');
        EXPECT_EQ(logins.size(), 30u);
        EXPECT_EQ(std::count(logins.begin(), logins.end(), logins.front()), 30);
        EXPECT_EQ(server.Connections(), 1);
    }
}

TEST_F(NetLogin, RefusalsAndTheirTexts)
{
    struct Case {
        std::string answer;
        int result;
        std::string text;
    } cases[] = {
        {"USERLIMIT", kLoginUserLimit, W("Превышен лимит пользователей на сервере.")},
        {"CUSTOMERROR\na\nb\n", kLoginCustomError, "a\nb"},
        {"LOGIN FAILED", kLoginRefused, W("Неверное имя пользователя или пароль.")},
        {"", kLoginRefused, W("Неверное имя пользователя или пароль.")},
    };
    for (const Case& c : cases) {
        ScriptedOrionServer server(PlainServer(c.answer));
        auto session = MakeSession();
        EXPECT_EQ(session->Login(server.Entry()), c.result) << c.answer;
        EXPECT_EQ(session->GetLoginErrorText(c.result), c.text) << c.answer;
        EXPECT_FALSE(session->IsActive());
    }
    auto session = MakeSession();
    EXPECT_EQ(session->GetLoginErrorText(kLoginBadVersion), W("Версия сервера не поддерживается."));
    EXPECT_EQ(session->GetLoginErrorText(kLoginNoConnection), W("Невозможно установить соединение с сервером."));
}

TEST_F(NetLogin, CustomErrorTextIsShownForLaterConnectionFailures)
{
    ScriptedOrionServer server(PlainServer("CUSTOMERROR\nServer closed for the night"));
    auto session = MakeSession();
    EXPECT_EQ(session->Login(server.Entry()), kLoginCustomError);
    EXPECT_EQ(session->Login("127.0.0.1:" + std::to_string(RefusedPort())), kLoginNoConnection);
    EXPECT_EQ(session->GetLoginErrorText(kLoginNoConnection), "Server closed for the night");
}

TEST_F(NetLogin, NoConnectionCases)
{
    // Nothing listens.
    {
        auto session = MakeSession();
        EXPECT_EQ(session->Login("127.0.0.1:" + std::to_string(RefusedPort())), kLoginNoConnection);
    }
    // The hello is never answered.
    {
        ScriptedOrionServer server([](int, const std::string&) { return Reply::Silent(); });
        SessionOptions options = QuickOptions();
        options.timings.hello = 50ms;
        auto session = MakeSession(options);
        EXPECT_EQ(session->Login(server.Entry()), kLoginNoConnection);
    }
    // The connection ends instead of a login answer.
    {
        ScriptedOrionServer server([](int, const std::string& payload) {
            return payload.starts_with("vv ") ? Reply::Answer(HelloAnswer()) : Reply::Drop();
        });
        auto session = MakeSession();
        EXPECT_EQ(session->Login(server.Entry()), kLoginNoConnection);
        EXPECT_FALSE(session->IsActive());
    }
}

TEST_F(NetLogin, SilentLoginAnswerFailsWithinTheBoundAndDropsTheConnection)
{
    ScriptedOrionServer server([](int, const std::string& payload) {
        return payload.starts_with("vv ") ? Reply::Answer(HelloAnswer()) : Reply::Silent();
    });
    SessionOptions options = QuickOptions();
    options.timings.answer = 100ms;
    auto session = MakeSession(options);
    EXPECT_EQ(session->Login(server.Entry()), kLoginNoConnection);
    EXPECT_FALSE(session->IsActive());
    EXPECT_FALSE(session->GetLink().IsConnected());
    EXPECT_EQ(session->PendingCount(), 0u);
}

TEST_F(NetLogin, CommandsSentWhileDisconnectedCompleteAtOnce)
{
    auto session = MakeSession();
    auto command = std::make_shared<CNetCmd>(netcmd::kPoll);
    EXPECT_EQ(session->Send(command), CPendingCommands::SendResult::NotConnected);
    EXPECT_EQ(command->GetAnswer(), nullptr);
    EXPECT_EQ(session->PendingCount(), 0u);
}

}  // namespace
