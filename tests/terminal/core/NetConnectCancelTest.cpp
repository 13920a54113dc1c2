// The program's close gives up a login under way wherever it lands: just
// before the login's own connect (after the connect's last look at the
// cancel), or inside any of its waits: the connect, the hello, the answer,
// and the pauses before a login and after a RETRY. The close itself never
// waits for the link, and the login's thread ends at once.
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
    static SessionOptions Options()
    {
        SessionOptions options;
        options.startWorker = false;
        options.timings.loginSpacing = 0ms;
        options.timings.connect = kLongWait;
        options.timings.hello = kLongWait;
        options.timings.answer = kLongWait;
        return options;
    }
    std::unique_ptr<CNetNova> MakeSession(const SessionOptions& options = Options())
    {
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

// The same close landing inside each wait of a login, once the login has
// armed that wait: a connect that never completes (a listener whose queue
// is full), the hello wait (a server that takes the connection and never
// answers), the answer wait (one that answers the hello only), the pause
// before a login that comes too soon after the last one to that server, and
// the pause after a RETRY. Every wait is far longer than the bound, so a
// cancel that missed its wait shows as a login that goes on. The close
// returns without waiting for the link, and the login ends.
TEST_F(ConnectCancel, ACloseInsideEachWaitOfTheLoginEndsItAndNeverWaitsForTheLink)
{
    FullListener full;
    ScriptedOrionServer silent([](int, const std::string&) { return Reply::Silent(); });
    ScriptedOrionServer helloOnly([](int, const std::string& payload) {
        return payload.starts_with('v') ? Reply::Answer(HelloAnswer()) : Reply::Silent();
    });
    ScriptedOrionServer plain(PlainServer());
    ScriptedOrionServer retrying(PlainServer("RETRY\n"));
    struct Wait {
        const char* name;
        std::string entry;
        // A login to the server completes first, so that the next one waits its turn.
        bool loggedInBefore;
        // The waits armed by the login up to and including this one.
        std::uint64_t armings;
    };
    const Wait waits[] = {
        {"the connect", full.Entry(), false, 1},
        {"the hello wait", silent.Entry(), false, 2},
        {"the answer wait", helloOnly.Entry(), false, 3},
        {"the pause before a login", plain.Entry(), true, 3},
        {"the pause after a RETRY", retrying.Entry(), false, 4},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.name);
        SessionOptions options = Options();
        options.timings.loginSpacing = w.loggedInBefore ? kLongWait : 0ms;
        options.timings.retryDelay = kLongWait;
        auto session = MakeSession(options);
        CNetNova& s = *session;
        std::uint64_t before = 0;
        if (w.loggedInBefore) {
            ASSERT_EQ(s.Login(w.entry), kLoginOk);
            before = s.LoginWaits().armed;
        }
        auto login = std::async(std::launch::async, [&s, &w] { return s.Login(w.entry); });
        ASSERT_TRUE(WaitFor([&] {
            const WaitCanceller::Armings now = s.LoginWaits();
            return now.armed - before == w.armings && now.waiting == 1;
        })) << "armed "
            << s.LoginWaits().armed - before;
        auto close = std::async(std::launch::async, [&s] { s.SetConnectCancelled(true); });
        EXPECT_EQ(close.wait_for(kBound), std::future_status::ready) << "the close waited for the link";
        ASSERT_EQ(login.wait_for(kBound), std::future_status::ready) << "the login went on";
        EXPECT_EQ(login.get(), kLoginNoConnection);
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(s.LoginWaits().armed - before, w.armings) << "the login went on to another wait";
    }
}

}  // namespace
