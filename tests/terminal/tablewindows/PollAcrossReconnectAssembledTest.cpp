// The terminal as main puts it together, its table windows open, when the
// trader reconnects while the data store's worker is part way through a
// cycle it began on the old connection: whatever that cycle still sends after
// the new login must not be read against the tables of the old connection.
// The server keeps one session for the client across the reconnect, so the
// session the terminal works in stays logged in once the reconnect has
// brought its reference tables.
#include <cstddef>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/shell/NetNovaSession.h"
#include "terminal/tables/LockOrder.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

struct PollAcrossReconnect : AssembledTerminal {
    // The windows whose tables the store keeps open on the server: more than
    // one byte's worth, so that a poll answer read against another list of
    // tables than the server's goes astray in its very first line.
    static constexpr const char* kTables[] = {"SECURITIES", "ALL_DEALS", "SHORDERS",  "STOPORDERS",
                                              "DEALS_TIME", "PORTFOL",   "LIMITS",    "MESSAGES",
                                              "NEWS",       "TSSTATUS",  "TESYSTIME", "USERMESSAGES"};

    CNetNova& Net() { return dynamic_cast<shell::NetNovaSession&>(*shell::SessionOf(*app)).Net(); }
    // The logins the double received (the probes of the servers only say hello).
    std::vector<int> Logins() const
    {
        std::vector<int> connections;
        for (const testing::ReceivedCommand& c : server->Commands())
            if (!c.payload.empty() && c.payload[0] == 'l') connections.push_back(c.connection);
        return connections;
    }
    // The polls the double answered on the connection after its reference answer.
    std::size_t PollsAnsweredAfterTheReference(int connection) const
    {
        std::size_t answered = 0;
        bool reference = false;
        for (const testing::ReceivedCommand& c : server->Commands()) {
            if (c.connection != connection) continue;
            if (c.payload == "i") reference = true;
            if (reference && c.payload == "x" && c.answered) ++answered;
        }
        return answered;
    }
    // Every answer the double sent before the answer of a command sent now
    // has been read by the terminal: the answers of a connection are read in
    // the order they come.
    void ReadWhatCameSoFar() { ASSERT_TRUE(Net().RequestStoredSettings("ruzore.ini").has_value()); }
};

TEST_F(PollAcrossReconnect, APollOfTheCycleUnderWayLeavesTheNewSessionLive)
{
    for (const char* table : kTables)
        app->ShowTableWindow(table);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Store().GetServerList().size() >= std::size(kTables); }, kWaitMs))
        << "the tables did not open on the server: " << Store().GetServerList().size();
    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    const std::uint64_t load = Store().GetReferenceLoad();
    const std::size_t logins = Logins().size();

    // The worker's next cycle sends the clients' filter again, and stops
    // where it reads the accounts to write it: it took its decision to poll
    // on the old connection already.
    CTRowSet& accounts = *Store().GetReferenceSet("accounts");
    // The test's own thread stands in for that stall: it holds the accounts
    // while it drives the windows, which read server tables, an order the
    // program itself never takes. The order check stands aside meanwhile.
    struct OrderUnchecked {
        tables::lockorder::ViolationHandler before =
            tables::lockorder::SetViolationHandler([](tables::LockRank, tables::LockRank) {});
        ~OrderUnchecked() { tables::lockorder::SetViolationHandler(before); }
    } unchecked;
    std::unique_lock held(accounts.GetRowsLock());
    const CDataStorage::TablePtr orders = Store().FindTable("SHORDERS");
    ASSERT_NE(orders, nullptr);
    Store().ClearFilterSent(CDataStorage::kClientsFilter);
    Store().WakeWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->IsParameterRefreshWanted(); }, kWaitMs))
        << "the cycle did not begin to send the filter";

    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    // The new login is in, and the store is told the server starts afresh.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Logins().size() > logins && Net().IsActive() && Store().GetSessionMarker().empty(); }, kWaitMs))
        << "the reconnect did not log in again";
    // The poll of the cycle under way, which it sends once the accounts are
    // free: sent here, and its answer read, before the next cycle begins.
    Store().SendPoll();
    ReadWhatCameSoFar();
    if (HasFatalFailure()) return;
    held.unlock();

    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() > load; }, kWaitMs))
        << "the reconnect never brought a reference load the windows refilled from";
    // A poll of the new connection after its reference answer, and its
    // answer read.
    const int connection = Logins().back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PollsAnsweredAfterTheReference(connection) > 0; }, kWaitMs));
    ReadWhatCameSoFar();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(Net().IsActive()) << "the session was dropped after the reconnect";
    EXPECT_EQ(Logins().size(), logins + 1) << "the terminal logged in again after the reconnect";
    const std::vector<std::uint64_t> sessions = group->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(Store().GetSessionMarker(), "S" + std::to_string(sessions[0]));
}

}  // namespace
}  // namespace kestra::tablewindows
