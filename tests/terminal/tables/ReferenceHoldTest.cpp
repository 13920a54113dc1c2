// The reference sets' reader/writer hold: a reload waits for the readers in,
// keeps new ones out while it waits, and a reader in takes it again freely.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tables/ReferenceHold.h"

namespace kestra::tables {
namespace {

void WaitUntil(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::yield();
}

// A window thread reading the sets (a refill that loads the form) takes the
// hold again while a reload waits for it, where a wait would never end; any
// other reader that comes meanwhile waits behind the reload.
TEST(ReferenceHold, AReaderInTakesItAgainWhileAReloadWaitsAndNewReadersWaitBehindTheReload)
{
    ReferenceHold hold;
    std::mutex orderLock;
    std::vector<std::string> order;
    const auto note = [&](const char* what) {
        std::lock_guard lock(orderLock);
        order.emplace_back(what);
    };
    std::thread reload, reader;
    {
        ReferenceReading window(hold, true);
        reload = std::thread([&] {
            std::lock_guard reloading(hold);
            note("reload");
        });
        WaitUntil([&] { return hold.ReloadUnderWay(); });
        const ReferenceReading again(hold, false);
        EXPECT_TRUE(again.Held()) << "the window's own hold was refused";
        std::atomic<bool> refused{false};
        std::thread([&] { refused = !ReferenceReading(hold, false).Held(); }).join();
        EXPECT_TRUE(refused.load()) << "a new reader came in before the reload";
        reader = std::thread([&] {
            const ReferenceReading waited(hold, true);
            note("reader");
        });
        WaitUntil([&] { return hold.ReadersWaiting() == 1; });
        note("window lets go");
    }
    reload.join();
    reader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"window lets go", "reload", "reader"}));
    EXPECT_FALSE(hold.ReloadUnderWay());
    EXPECT_TRUE(ReferenceReading(hold, false).Held());
}

// A hold moved on is let go once, by its last owner.
TEST(ReferenceHold, AMovedHoldIsLetGoOnce)
{
    ReferenceHold hold;
    {
        ReferenceReading first(hold, true);
        ReferenceReading second(std::move(first));
        ReferenceReading third = ReferenceReading::NotHeld();
        EXPECT_FALSE(third.Held());
        third = std::move(second);
        EXPECT_TRUE(third.Held());
    }
    std::atomic<bool> reloaded{false};
    std::thread([&] {
        std::lock_guard reloading(hold);
        reloaded = true;
    }).join();
    EXPECT_TRUE(reloaded.load());
}

// The sets hold one session's whole answer. A reconnect makes the server's
// session unknown: the sets answer nothing until the server names the
// session they were read in, or says it is another one, whose own answer
// is then the only one that counts.
TEST(ReferenceHold, AfterAReconnectTheSetsAnswerNothingUntilTheServerNamesTheirSession)
{
    ReferenceHold hold;
    const auto whole = [&] { return ReferenceReading(hold, true).Whole(); };
    EXPECT_FALSE(whole()) << "nothing read";
    hold.AnswerRead(hold.NewSession());
    EXPECT_TRUE(whole());

    hold.SessionUnknown();
    EXPECT_FALSE(whole());
    EXPECT_FALSE(hold.Whole());
    hold.SessionKnown();
    EXPECT_TRUE(whole()) << "the same session: the rows count again";

    hold.SessionUnknown();
    const std::uint64_t before = hold.Session();
    const std::uint64_t next = hold.NewSession();
    EXPECT_NE(next, before);
    hold.SessionKnown();
    EXPECT_FALSE(whole()) << "another session: its answer is still to be read";
    hold.AnswerRead(before);
    EXPECT_FALSE(whole()) << "an answer of the session before";
    hold.AnswerRead(next);
    EXPECT_TRUE(whole());
}

// What a reader read is the answer it finds again only while no session has
// begun and no answer has been read since: a reconnect to a server that
// names the same session keeps it; a session begun afresh, and its answer
// read, give another.
TEST(ReferenceHold, AReaderFindsTheAnswerItReadOnlyUntilASessionBeginsOrAnAnswerIsRead)
{
    ReferenceHold hold;
    hold.AnswerRead(hold.NewSession());
    const std::uint64_t read = ReferenceReading(hold, true).Answer();
    hold.SessionUnknown();
    hold.SessionKnown();
    EXPECT_EQ(ReferenceReading(hold, true).Answer(), read) << "the same session";
    hold.SessionUnknown();
    hold.NewSession();
    const std::uint64_t begun = ReferenceReading(hold, true).Answer();
    EXPECT_NE(begun, read) << "a session begun afresh";
    hold.AnswerRead(hold.Session());
    const ReferenceReading again(hold, true);
    EXPECT_TRUE(again.Whole());
    EXPECT_NE(again.Answer(), read) << "the new session's answer";
    EXPECT_NE(again.Answer(), begun);
}

}  // namespace
}  // namespace kestra::tables
