// The session's hello and login against scripted servers: the login command's
// bytes, answers the double never gives (a bare "LOGIN OK", every parameter
// rule at once), error texts and the ways a login finds no connection.
#include <gtest/gtest.h>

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

// The base for the sessions in these tests. The worker is off, so nothing reconnects behind the
// test's back after a failed login. The 2 s limits on hello and answer leave room for a slow
// machine, yet still end a test whose server stays silent.
SessionOptions QuickOptions()
{
    SessionOptions options;
    options.startWorker = false;
    options.timings.retryDelay = 1ms;
    // Without this a second login on the same session, as in the custom error test, would have to
    // wait out the spacing between logins.
    options.timings.loginSpacing = 0ms;
    options.timings.hello = 2000ms;
    options.timings.answer = 2000ms;
    return options;
}

// Supplies the version that the hello carries and records the repo access the session reports
// back.
class VersionSettings : public SessionSettings {
public:
    std::string GetProductVersion() const override { return "1.0.0.0"; }
    void SetRepoAccess(bool on) override { repo = on; }
    // Starts at -1, which no bool converts to, so a reported "no access" (0) can be told from no
    // report.
    std::atomic<int> repo{-1};
};

// The database session id is static in CNetNova and outlives a session. It is cleared on both
// sides of each test, since an id left behind would be appended to the next login command and
// change its bytes.
class NetLogin : public ::testing::Test {
protected:
    void SetUp() override { CNetNova::SetDbSessionId(""); }
    void TearDown() override { CNetNova::SetDbSessionId(""); }

    // The session gets a raw pointer to the fixture's settings, so it must be destroyed before the
    // fixture. Tests keep it in a local variable for that reason.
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
    EXPECT_EQ(CMD5Checksum::GetMD5("c0ffeesecret"), "4ddcd668e20c986b222145f23dc79f7b");
    // After the "l" come the user, the digest, and the user again joined by a colon to the client
    // instance. The last blank stands before the database session id, empty here.
    EXPECT_EQ(log[1].payload, "ltrader 4ddcd668e20c986b222145f23dc79f7b trader:" + CNetNova::GetClientInstance() + " ");
    EXPECT_EQ(session->GetWebBase(), "http://127.0.0.1");
}

TEST_F(NetLogin, LoginOkAloneGivesTheDefaults)
{
    ScriptedOrionServer server(PlainServer("LOGIN OK"));
    auto session = MakeSession();
    // Set again after the session is built, so the 0 checked below can come from nothing but the
    // login.
    settings.repo = -1;
    ASSERT_EQ(session->Login(server.Entry()), kLoginOk);
    const SSessionInfo info = session->GetInfo();
    EXPECT_EQ(info.serverType, "");
    EXPECT_EQ(info.role, "");
    EXPECT_FALSE(info.repoAccess);
    EXPECT_EQ(settings.repo.load(), 0);
    EXPECT_EQ(info.faceValueType, 1);
    EXPECT_EQ(info.repoRateType, 2);
    // Seconds from midnight: 10 * 3600 + 30 * 60 = 37800, that is 10:30:00.
    EXPECT_EQ(info.tradeOpenTime, 37800);
    // Each right has a default of its own: the first five and the last are off, the eight between
    // them on. A right the server leaves out is therefore not simply refused.
    EXPECT_EQ(info.rights, (UserRights{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(session->GetParameters().GetCount(), 0u);
}

// The line after "LOGIN OK" is the server type and has no key; the lines after it are key=value
// pairs.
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
    // The parts that "15.2" leaves out are read as zeros.
    EXPECT_EQ(info.interfaceVersion, SVersion(15, 2, 0, 0));
    // The value is 5, so a right is granted by a number other than 1 too.
    EXPECT_TRUE(session->HasRight(UserRight::DU));
    EXPECT_FALSE(session->HasRight(UserRight::News));
    EXPECT_TRUE(info.passwordExpired);
    EXPECT_TRUE(info.zerno);
    EXPECT_TRUE(info.brokerTagPresent);
    // An hour of one digit is accepted: 9:45:10 gives 32400 + 2700 + 10 = 35110.
    EXPECT_EQ(info.tradeOpenTime, 9 * 3600 + 45 * 60 + 10);
    EXPECT_TRUE(session->ClearSessionId());
    EXPECT_EQ(session->GetSessionId(), "");
}

TEST_F(NetLogin, CustomErrorTextIsShownForLaterConnectionFailures)
{
    // A fresh session, which no server has sent a text yet, gives the standard wording.
    EXPECT_EQ(MakeSession()->GetLoginErrorText(kLoginNoConnection), W("Невозможно установить соединение с сервером."));
    ScriptedOrionServer server(PlainServer("CUSTOMERROR\nServer closed for the night"));
    auto session = MakeSession();
    EXPECT_EQ(session->Login(server.Entry()), kLoginCustomError);
    // Must be the same session: the text kept from the first login replaces the standard one for
    // this failure, although no server answered this time.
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
        // The whole limit is waited out here, so it is cut from 2 s to 50 ms.
        options.timings.hello = 50ms;
        auto session = MakeSession(options);
        EXPECT_EQ(session->Login(server.Entry()), kLoginNoConnection);
    }
    // The connection ends instead of a login answer.
    {
        // The hello has to succeed, or the login would end at the same result one step earlier and
        // the lost login answer would go untested.
        ScriptedOrionServer server([](int, const std::string& payload) {
            return payload.starts_with("vv ") ? Reply::Answer(HelloAnswer()) : Reply::Drop();
        });
        auto session = MakeSession();
        EXPECT_EQ(session->Login(server.Entry()), kLoginNoConnection);
        EXPECT_FALSE(session->IsActive());
    }
}

TEST_F(NetLogin, CommandsSentWhileDisconnectedCompleteAtOnce)
{
    auto session = MakeSession();
    auto command = std::make_shared<CNetCmd>(netcmd::kPoll);
    // The command is turned away rather than queued for a later connection, so it gets no answer
    // and leaves nothing pending.
    EXPECT_EQ(session->Send(command), CPendingCommands::SendResult::NotConnected);
    EXPECT_EQ(command->GetAnswer(), nullptr);
    EXPECT_EQ(session->PendingCount(), 0u);
}

}  // namespace
