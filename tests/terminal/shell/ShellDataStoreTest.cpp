// The data store as the main frame sees it.
#include <gtest/gtest.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/shell/MainFrameRules.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CTableData.h"
#include "tests/terminal/tables/DataStoreFakes.h"

namespace kestra::shell {
namespace {

// Checks ShellDataStore over a real CDataStorage, which owns the tables and reference sets the
// tests load by hand. The quiet-table tests pass in their own times, so they never wait for the
// clock. The worker tests put a fake session on the storage and a Recorder in place of the main
// window. There the worker's message crosses from its thread to the test, which waits for it under
// the recorder's lock. ServerTable is a bare process table with a name and a fixed kind, enough to
// count as a server table.
class ServerTable final : public CTableProcess {
public:
    explicit ServerTable(std::string_view name) { SetTableName(name); }
    int GetKind() const override { return 1; }
};

TEST(ShellDataStore, QuietServerTablesAreRenotifiedOncePerPeriod)
{
    ShellDataStore data(std::make_unique<CDataStorage>());
    data.Store().AddTable(std::make_shared<ServerTable>("DEALS"));
    data.Store().AddTable(std::make_shared<CTableProcess>());  // not a server table
    auto released = std::make_shared<ServerTable>("ORDERS");
    // Marking it for release before it is added keeps ORDERS out of the count, so of the three
    // tables only DEALS is renotified and the answer is 1.
    released->SetReleaseOnNextUpdate(true);
    data.Store().AddTable(released);
    const SteadyTime now = std::chrono::steady_clock::now() + kQuietTableTime * 2;
    EXPECT_EQ(RenotifyQuietTables(data, now), 1);
    // The first call moved the time of DEALS to now, so at the same instant its age is zero and
    // nothing is due. Two periods later it is due again.
    EXPECT_EQ(RenotifyQuietTables(data, now), 0);
    EXPECT_EQ(RenotifyQuietTables(data, now + kQuietTableTime * 2), 1);
}

// A table the poll merges counts as notified at its merge, so only quiet
// tables are refreshed; the refresh itself moves the table's time.
TEST(ShellDataStore, MergedTablesAreNotRenotified)
{
    ShellDataStore data(std::make_unique<CDataStorage>());
    auto table = std::make_shared<CTableData>("DEALS", &data.Store().GetTableServices());
    data.Store().AddTable(table);
    const SteadyTime merged = std::chrono::steady_clock::now();
    table->SetLastUpdateTime(merged);
    // Half a period after the merge the table is still fresh, and two periods after it the table
    // is quiet.
    EXPECT_EQ(RenotifyQuietTables(data, merged + kQuietTableTime / 2), 0);
    const SteadyTime quiet = merged + kQuietTableTime * 2;
    EXPECT_EQ(RenotifyQuietTables(data, quiet), 1);
    // The time stored is the one passed in, not a fresh reading of the clock, so the comparison
    // can be exact.
    EXPECT_EQ(table->GetLastUpdateTime(), quiet);
}

// The boards the user marked are the ones shown; a load with no kept marks shows every board.
TEST(ShellDataStore, HiddenCodesAreBoardsLeftUnmarked)
{
    ShellDataStore data(std::make_unique<CDataStorage>());
    CAutoBuffer answer;
    // The answer is text: the set's name on one line, then a line for each row with its fields
    // parted by ^. The first field is the key that FindRow looks up, here TQBR and TQOB.
    answer.Append(std::string_view("boards\nTQBR^Main^N^1\nTQOB^Bonds^N^1\n\x01\n"));
    data.Store().LoadReferenceTables(answer);
    EXPECT_FALSE(data.IsHiddenCode("TQOB"));
    CTRowSet* boards = data.Store().GetReferenceSet("boards");
    // Clearing the mark on one row hides that code alone.
    boards->FindRow("TQOB")->SetMark(0);
    EXPECT_FALSE(data.IsHiddenCode("TQBR"));
    EXPECT_TRUE(data.IsHiddenCode("TQOB"));
    // A code with no row among the boards is not hidden, so an unknown board stays visible.
    EXPECT_FALSE(data.IsHiddenCode("NONE"));
}

TEST(ShellDataStore, PollTimeAndSchemes)
{
    ShellDataStore data(std::make_unique<CDataStorage>());
    EXPECT_FALSE(data.PollSendTime().has_value());
    EXPECT_FALSE(data.FirstSchemeId().has_value());
    data.Store().SendPoll();
    EXPECT_TRUE(data.PollSendTime().has_value());
    // Taking the time also clears it, so one poll's time can be taken once, and the next read
    // finds nothing.
    EXPECT_TRUE(data.TakePollSendTime().has_value());
    EXPECT_FALSE(data.PollSendTime().has_value());
    CAutoBuffer answer;
    answer.Append(std::string_view("schemes\n7^First^d\n8^Second^d\n\x02\n"));
    data.Store().LoadReferenceTables(answer);
    EXPECT_EQ(data.FirstSchemeId(), "7");
    EXPECT_EQ(data.Session(), nullptr);
}

// Stands in for the main window. Post is called from the worker's thread while the test reads, so
// both sides take the mutex, which is mutable because the readers are const.
class Recorder final : public platform::MessageTarget {
public:
    bool Post(platform::Message message) override
    {
        std::lock_guard lock(mutex_);
        // Only the id and wparam are kept. A payload goes away with the message.
        posted_.emplace_back(message.id, message.wparam);
        return true;
    }
    bool IsOwningThread() const override { return false; }
    // Takes no lock of its own: WparamsOf locks the mutex, which is not recursive, so locking here
    // as well would hang.
    bool Got(unsigned id) const { return WparamsOf(id).size() > 0; }
    std::vector<std::uintptr_t> WparamsOf(unsigned id) const
    {
        std::lock_guard lock(mutex_);
        // The result is a copy, so the caller can index it after the lock is gone.
        std::vector<std::uintptr_t> out;
        for (const auto& [posted, wparam] : posted_)
            if (posted == id) out.push_back(wparam);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<unsigned, std::uintptr_t>> posted_;
};

// Leaves its name in the log when it goes.
struct GoneMarker {
    // Held by reference, so the vector has to outlive the marker, which writes to it from its
    // destructor.
    std::vector<std::string>& log;
    std::string name;
    ~GoneMarker() { log.push_back(name); }
};

TEST(ShellDataStore, WorkerStartTellsTheMainWindowOfReadyDataAndTheSessionGoesBeforeTheStore)
{
    std::vector<std::string> gone;
    auto window = std::make_shared<Recorder>();
    DataStoreSetup setup;
    setup.waitSlice = std::chrono::milliseconds(1);
    auto storage = std::make_unique<CDataStorage>(setup);
    // Built on the storage before the storage is moved into the data store. Moving the unique_ptr
    // leaves the object at the same address, so the session's reference stays good.
    tables::test::FakeSession session(*storage);
    storage->SetSession(&session);
    int cleared = 0;
    int windowAsked = 0;
    ShellStoreParts parts;
    parts.services = std::make_shared<GoneMarker>(gone, "services");
    // Set after services yet expected to go first, so the order in the log comes from how the
    // store tears down, not from how the parts were filled.
    parts.session = std::make_shared<GoneMarker>(gone, "session");
    parts.clearEnumerations = [&] { ++cleared; };
    parts.mainWindow = [&]() -> std::weak_ptr<platform::MessageTarget> {
        ++windowAsked;
        return window;
    };
    {
        // The inner block ends the store's life before the log is read, and while the fake session
        // it uses still exists.
        ShellDataStore data(std::move(storage), nullptr, std::move(parts));
        data.ClearEnumerations();
        EXPECT_EQ(cleared, 1);
        EXPECT_EQ(data.RowCount("securities"), 0);
        // An unknown set counts as zero rows and is not an error.
        EXPECT_EQ(data.RowCount("no such set"), 0);
        data.SetReadyNotice();
        data.StartWorker();
        data.WakeWorker();
        EXPECT_EQ(windowAsked, 1);
        // The worker loads the reference data, sends the filters and tells the window.
        EXPECT_TRUE(tables::test::WaitFor([&] { return window->Got(CDataStorage::kReadyMessage); }))
            << ::testing::PrintToString(session.Texts());
        EXPECT_EQ(session.Texts().at(0), "i");
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"session", "services"}));
}

// A log-out before the data-ready message was taken, then a new login: the
// old login's message is stale and only the new one's counts.
TEST(ShellDataStore, TheDataReadyMessageOfAnEndedLoginIsStale)
{
    auto window = std::make_shared<Recorder>();
    DataStoreSetup setup;
    setup.waitSlice = std::chrono::milliseconds(1);
    auto storage = std::make_unique<CDataStorage>(setup);
    tables::test::FakeSession session(*storage);
    storage->SetSession(&session);
    ShellStoreParts parts;
    parts.mainWindow = [&]() -> std::weak_ptr<platform::MessageTarget> { return window; };
    ShellDataStore data(std::move(storage), nullptr, std::move(parts));
    const auto readyMessages = [&] { return window->WparamsOf(CDataStorage::kReadyMessage); };

    data.SetReadyNotice();
    data.StartWorker();
    data.WakeWorker();
    ASSERT_TRUE(tables::test::WaitFor([&] { return readyMessages().size() == 1; }));
    // The wparam tells one login's message from another's, and IsCurrentReadyNotice is asked about
    // it.
    const std::uintptr_t first = readyMessages()[0];
    EXPECT_TRUE(data.IsCurrentReadyNotice(first));
    data.StopWorker();
    // Stopping the worker is enough to make the notice stale; no new login is needed.
    EXPECT_FALSE(data.IsCurrentReadyNotice(first)) << "logged out";

    data.SetReadyNotice();
    data.StartWorker();
    data.WakeWorker();
    ASSERT_TRUE(tables::test::WaitFor([&] { return readyMessages().size() == 2; }));
    EXPECT_FALSE(data.IsCurrentReadyNotice(first));
    EXPECT_TRUE(data.IsCurrentReadyNotice(readyMessages()[1]));
    data.StopWorker();
}

}  // namespace
}  // namespace kestra::shell
