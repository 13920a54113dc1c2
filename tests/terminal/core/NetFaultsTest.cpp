// The session against a trading server that breaks its answers on purpose:
// a frame that does not inflate, a frame with a wrong checksum, half a frame
// and then silence, and a frame that answers nothing. The session survives
// each; a broken answer completes its command as "no answer", and no
// command takes another's answer.
#include <gtest/gtest.h>

#include "terminal/core/NetNova.h"
#include "testing/trading/TradingServer.h"
#include "tests/terminal/core/NetCmdFakes.h"
#include "tests/terminal/core/SessionFakes.h"

using namespace kestra;
using namespace kestra::testing;
using namespace std::chrono_literals;

namespace {

class NetFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        CNetNova::SetDbSessionId("");
        TradingGroupSettings settings;
        settings.name = "main";
        settings.users["trader"].password = "secret";
        server = std::make_unique<TradingServer>(std::make_shared<TradingGroup>(std::move(settings), MarketData{}));
        ASSERT_TRUE(server->Start());
        SessionServices services;
        services.store = &store;
        services.commands.journal = &journal;
        SessionOptions options;
        options.startWorker = false;
        options.random = [] { return 0u; };
        options.timings.answer = 2000ms;
        session = std::make_unique<CNetNova>(services, options);
        session->SetUser("trader", "secret");
        ASSERT_EQ(session->Login("127.0.0.1:" + std::to_string(server->Port())), kLoginOk);
    }
    void TearDown() override
    {
        session.reset();
        CNetNova::SetDbSessionId("");
    }
    // A refresh-period command ("t5"), which the server accepts with "OKK".
    static std::shared_ptr<CNetCmd> Period()
    {
        auto command = std::make_shared<CNetCmd>(netcmd::kRefreshPeriod);
        command->AddArg("5");
        command->SetAutoDelete(false);
        return command;
    }
    static std::string AnswerText(const CNetCmd& command)
    {
        const OrionReqPtr answer = command.GetAnswer();
        return answer ? std::string(answer->View()) : std::string("(none)");
    }

    kestra::test::FakeSessionStore store;
    kestra::test::FakeJournal journal;
    std::unique_ptr<TradingServer> server;
    std::unique_ptr<CNetNova> session;
};

}  // namespace

TEST_F(NetFaults, ABrokenAnswerIsNoAnswerAndTheNextCommandGetsItsOwn)
{
    for (const TradingFault fault : {TradingFault::Garbage, TradingFault::BadChecksum}) {
        server->ScriptFault("t", fault);
        auto broken = Period();
        ASSERT_TRUE(session->SendAndWait(broken, 2000ms));
        EXPECT_EQ(AnswerText(*broken), "(none)") << static_cast<int>(fault);
        auto next = Period();
        ASSERT_TRUE(session->SendAndWait(next, 2000ms));
        EXPECT_EQ(AnswerText(*next), "OKK\n") << static_cast<int>(fault);
        EXPECT_TRUE(session->GetLink().IsConnected());
    }
}

TEST_F(NetFaults, HalfAFrameThenSilenceLeavesTheCommandUnansweredWithinTheBound)
{
    server->ScriptFault("t", TradingFault::HalfFrame);
    auto command = Period();
    EXPECT_FALSE(session->SendAndWait(command, 200ms));
    EXPECT_EQ(command->GetAnswer(), nullptr);
    // The session going away completes it without an answer.
    session.reset();
    EXPECT_EQ(command->GetOwner(), nullptr);
    EXPECT_EQ(command->GetAnswer(), nullptr);
}

TEST_F(NetFaults, AnAnswerToNothingIsNotTakenByTheCommand)
{
    server->ScriptFault("t", TradingFault::Unsolicited);
    auto command = Period();
    ASSERT_TRUE(session->SendAndWait(command, 2000ms));
    EXPECT_EQ(AnswerText(*command), "OKK\n");
    EXPECT_TRUE(session->GetLink().IsConnected());
}
