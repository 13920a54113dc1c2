// The program's close gives up a connect under way wherever it lands: just
// before the login's own connect (after the connect's last look at the
// cancel), during a connect that never completes, or during the hello wait of
// a server that takes the connection and never answers. The close itself
// never waits for the link, and the login's thread ends at once.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "terminal/core/NetNova.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/ScriptedOrionServer.h"

using namespace kestra;
using namespace kestra::test;
using namespace std::chrono_literals;

namespace {

// Far longer than the bounds the test waits with: a cancel that is lost
// shows as a wait that runs out, never as a pass.
constexpr auto kLongWait = 60000ms;
constexpr auto kBound = 20s;

class QuietSettings : public SessionSettings {
public:
    std::string GetProductVersion() const override { return "1.0.0.0"; }
};

// A loopback port whose listener's queue is full: a connect to it is never
// completed, as against an address that does not answer.
class FullListener {
public:
    FullListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 0), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The one connection the queue holds.
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~FullListener()
    {
        ::close(filler_);
        ::close(listener_);
    }
    std::string Entry() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
};

class ConnectCancel : public ::testing::Test {
protected:
    std::unique_ptr<CNetNova> MakeSession()
    {
        SessionOptions options;
        options.startWorker = false;
        options.timings.loginSpacing = 0ms;
        options.timings.connect = kLongWait;
        options.timings.hello = kLongWait;
        options.timings.answer = kLongWait;
        SessionServices services;
        services.settings = &settings_;
        auto session = std::make_unique<CNetNova>(services, options);
        session->SetUser("trader", "secret");
        return session;
    }
    QuietSettings settings_;
};

// The close lands after the server was chosen (its probe answered) and
// before the login connects: the login connects nowhere and ends at once.
TEST_F(ConnectCancel, ACloseJustBeforeTheLoginsConnectIsNotLost)
{
    // The probe's connection is answered; every later one is met with silence.
    ScriptedOrionServer server([](int connection, const std::string& payload) {
        if (connection == 0)
            if (auto reply = HelloOrLogin(payload)) return *reply;
        return Reply::Silent();
    });
    auto session = MakeSession();
    session->SetServerList({{"main", kServerGroupMain, {server.Entry()}}});
    session->SetCurrentPosition({-1, -1});
    CNetNova& s = *session;
    session->SetBeforeConnect([&s] { s.SetConnectCancelled(true); });
    auto connect = std::async(std::launch::async, [&s] { return s.ConnectServer(-1, -1); });
    ASSERT_EQ(connect.wait_for(kBound), std::future_status::ready) << "the login waited on after the close";
    EXPECT_EQ(connect.get(), kLoginNoConnection);
    EXPECT_EQ(server.Connections(), 1) << "only the probe reached the server";
    EXPECT_TRUE(server.Commands('l').empty());
}

// The same close landing later: during the hello wait of the silent server,
// and during a connect that never completes. The close returns without
// waiting for the link, and the login ends.
TEST_F(ConnectCancel, ACloseDuringTheConnectOrTheHelloEndsItAndNeverWaitsForTheLink)
{
    ScriptedOrionServer silent([](int, const std::string&) { return Reply::Silent(); });
    FullListener full;
    for (const std::string& entry : {silent.Entry(), full.Entry()}) {
        auto session = MakeSession();
        CNetNova& s = *session;
        std::promise<void> connecting;
        session->SetBeforeConnect([&connecting] { connecting.set_value(); });
        auto login = std::async(std::launch::async, [&s, &entry] { return s.Login(entry); });
        ASSERT_EQ(connecting.get_future().wait_for(kBound), std::future_status::ready) << entry;
        if (entry == silent.Entry()) {
            // The hello is on its way: the connection was taken.
            ASSERT_TRUE(WaitFor([&] { return !silent.Commands('v').empty(); }));
        }
        auto close = std::async(std::launch::async, [&s] { s.SetConnectCancelled(true); });
        EXPECT_EQ(close.wait_for(kBound), std::future_status::ready) << entry << ": the close waited for the link";
        ASSERT_EQ(login.wait_for(kBound), std::future_status::ready) << entry << ": the login went on";
        EXPECT_EQ(login.get(), kLoginNoConnection) << entry;
        EXPECT_FALSE(s.IsActive()) << entry;
    }
}

}  // namespace
