/*
 * Checks the socket layer from its plain conversions up to the reactor that delivers
 * notifications. A reactor belongs to the thread that acquires it and lives until as many releases
 * as acquires have been made, so these tests run on a fresh thread. A sink gets a slot from
 * AddSocket, Post queues a notification for that slot from another thread or the same one, and
 * RunOnThisThread hands it to the sink on the reactor's thread.
 */
#include "platform/net/SocketReactor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "platform/net/SocketCalls.h"
#include "platform/net/SocketErrors.h"

using namespace kestra::platform::net;
using namespace std::chrono_literals;

namespace {

// One instance fills thousands of slots at once: the slot number, not the sink, tells sockets
// apart.
struct NullSink : SocketNotifySink {
    void OnSocketNotification(std::uintptr_t, std::intptr_t) override {}
};

// The list has no lock, so it relies on delivery happening on the thread that reads it.
struct RecordingSink : SocketNotifySink {
    void OnSocketNotification(std::uintptr_t wparam, std::intptr_t lparam) override
    {
        seen.emplace_back(wparam, lparam);
    }
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> seen;
};

// Runs the body on a fresh thread, so it starts without a reactor.
template <class F>
void OnFreshThread(F body)
{
    std::thread t(body);
    // Joining here keeps what the body refers to alive while it runs. A failed ASSERT inside
    // leaves only the body, and the test goes on after the join.
    t.join();
}

}  // namespace

TEST(SocketErrors, ErrnoValuesMapToTheSocketNumbers)
{
    // Several errno values share one number (EAGAIN and EINPROGRESS both give 10035), so the
    // mapping can't be turned back. ENOENT, no socket error, gives 10022 just as EINVAL does.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {EAGAIN, 10035},
        {EINPROGRESS, 10035},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EBADF, 10038},
        {EINVAL, 10022},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {ENOTCONN, 10057},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {EHOSTUNREACH, 10065},
        {ENOENT, 10022},
    };
    for (const auto& [err, expected] : cases)
        EXPECT_EQ(SocketErrorFromErrno(err), expected) << "errno " << err;
}

TEST(SocketCalls, AddressesAreDottedOrResolvedIPv4)
{
    in_addr a{};
    EXPECT_TRUE(ParseDottedAddress("10.1.2.3", a));
    EXPECT_EQ(ntohl(a.s_addr), 0x0A010203u);
    // Exactly four parts of at most 255 and nothing after them. inet_aton would be laxer: it reads
    // 1.2.3 as 1.2.0.3.
    for (const char* bad : {"", "1.2.3", "256.1.1.1", "1.2.3.4.5", "host", "1.2.3.4 "})
        EXPECT_FALSE(ParseDottedAddress(bad, a)) << bad;

    ASSERT_TRUE(ResolveHost("localhost", a));
    EXPECT_EQ(ntohl(a.s_addr), 0x7F000001u);
    // Cleared first, so the code read below must come from the failed lookup; names under .invalid
    // are reserved never to resolve.
    SetLastSocketError(0);
    EXPECT_FALSE(ResolveHost("no-such-host.invalid", a));
    EXPECT_EQ(LastSocketError(), WSAEINVAL);
}

TEST(SocketReactor, FirstUserCreatesItAndTheLastDestroysIt)
{
    OnFreshThread([] {
        EXPECT_EQ(SocketReactor::ForThisThread(), nullptr);
        SocketReactor& first = SocketReactor::AcquireForThisThread();
        SocketReactor& second = SocketReactor::AcquireForThisThread();
        EXPECT_EQ(&first, &second);
        SocketReactor::ReleaseForThisThread();
        EXPECT_EQ(SocketReactor::ForThisThread(), &first);
        SocketReactor::ReleaseForThisThread();
        EXPECT_EQ(SocketReactor::ForThisThread(), nullptr);
    });
}

TEST(SocketReactor, SlotsGrowByFiveHundredTwelveUpToTheLimit)
{
    EXPECT_EQ(SocketReactor::MessageOfSlot(0), 0x405u);
    // With one number per slot, 0x405 to 0xBFFF makes 48123 slots. Steps of 512 from 256 don't
    // land on that, so the last growth is cut to the limit.
    EXPECT_EQ(SocketReactor::MessageOfSlot(SocketReactor::kMaxSockets - 1), 0xBFFFu);
    OnFreshThread([] {
        SocketReactor& r = SocketReactor::AcquireForThisThread();
        NullSink sink;
        EXPECT_EQ(r.TableSize(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(r.AddSocket(&sink), i);
        EXPECT_EQ(r.AddSocket(&sink), 256);
        EXPECT_EQ(r.TableSize(), 768);
        // A freed slot is taken again (searching from the hint, then from 0)
        // before the table grows.
        EXPECT_EQ(r.RemoveSocket(3), &sink);
        // Slot 3 is free by now, but the search goes on upwards from the last slot given, so 257
        // comes next and 3 only after 767.
        for (int i = 257; i < 768; ++i)
            ASSERT_EQ(r.AddSocket(&sink), i);
        EXPECT_EQ(r.AddSocket(&sink), 3);
        EXPECT_EQ(r.TableSize(), 768);
        for (int i = 768; i < SocketReactor::kMaxSockets; ++i)
            ASSERT_EQ(r.AddSocket(&sink), i);
        EXPECT_EQ(r.TableSize(), SocketReactor::kMaxSockets);
        EXPECT_EQ(r.SocketCount(), SocketReactor::kMaxSockets);
        EXPECT_EQ(r.AddSocket(&sink), -1);
        SocketReactor::ReleaseForThisThread();
    });
}

TEST(SocketReactor, PostsFromAnyThreadArriveInOrderOnTheReactorThread)
{
    OnFreshThread([] {
        SocketReactor& r = SocketReactor::AcquireForThisThread();
        RecordingSink sink;
        const int slot = r.AddSocket(&sink);
        std::thread poster([&] {
            for (int i = 0; i < 50; ++i)
                r.Post(slot, static_cast<std::uintptr_t>(i), MakeSelectReply(FD_WRITE, 0));
        });
        // Joined before the stray post, which therefore stands last in the queue.
        poster.join();
        r.Post(slot + 1, 99, MakeSelectReply(FD_READ, 0));  // no sink there: dropped
        while (sink.seen.size() < 50)
            SocketReactor::RunOnThisThread(1000ms);
        // One more pass gives the stray post its chance to arrive; the count must still be 50.
        SocketReactor::RunOnThisThread(0ms);
        ASSERT_EQ(sink.seen.size(), 50u);
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(sink.seen[static_cast<std::size_t>(i)].first, static_cast<std::uintptr_t>(i));
            EXPECT_EQ(SelectEvent(sink.seen[static_cast<std::size_t>(i)].second), FD_WRITE);
        }
        r.RemoveSocket(slot);
        SocketReactor::ReleaseForThisThread();
    });
}

TEST(SocketReactor, SelectReplyCarriesEventAndError)
{
    // Two event bits together with an error: neither half may spill into the other.
    const auto l = MakeSelectReply(FD_CONNECT | FD_LAYER_EVENT, WSAECONNREFUSED);
    EXPECT_EQ(SelectEvent(l), FD_CONNECT | FD_LAYER_EVENT);
    EXPECT_EQ(SelectError(l), 10061);
}
