/*
 * Runs CTableExport's database path against a client that records batches in memory instead of
 * connecting. The fixture owns the row set, the host, the list of sent batches and a failure
 * switch, and the client factory hands references to the last two to each client it makes. A test
 * adds rows, applies settings, calls RunExport and reads what reached the list or the host. One
 * test swaps in a client that blocks, so that two exports overlap; the last two check the
 * procedure-name and connection-string helpers directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ExportTestTable.h"
#include "terminal/tables/DatabaseExport.h"
#include "terminal/tables/TableExport.h"
#include "tests/common/TestSupport.h"

using namespace kestra::tables;
using namespace kestra::tables::test;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Holds copies, so a batch can be read after the Send call that carried it has returned.
struct Sent {
    SDatabaseLogin login;
    SDatabaseBatch batch;
};

// Remembers every batch; fails while told to.
class FakeClient final : public DatabaseClient {
public:
    // Both are kept by reference: the list outlives the client, and flipping the flag also reaches
    // a client that already exists.
    FakeClient(std::vector<Sent>& sent, const bool& fail) : m_sent(sent), m_fail(fail) {}
    bool Send(const SDatabaseLogin& login, const SDatabaseBatch& batch, std::string* error) override
    {
        // Recorded before the flag is looked at, so a refused batch counts in the list too.
        m_sent.push_back({login, batch});
        if (m_fail && error) *error = "refused";
        return !m_fail;
    }

private:
    std::vector<Sent>& m_sent;
    const bool& m_fail;
};

class Host final : public TableExportHost {
public:
    bool HasExportRight() const override { return right; }
    std::string GetCaption() const override { return W("Заявки"); }
    void ReportExportStopped(const std::string& text) override { stopped.push_back(text); }
    void ShowFileError(const std::string&) override {}
    bool right = true;
    std::vector<std::string> stopped;
};

STableExportSettings DatabaseSettings()
{
    STableExportSettings s;
    s.adoExport = true;
    s.adoConnect = "DSN=x";
    s.adoUser = "u";
    // Contains two characters that are special in an ODBC connection string; the login has to
    // carry them unescaped.
    s.adoPwd = "p;w}";
    return s;
}

class DatabaseExportTest : public ::testing::Test {
protected:
    DatabaseExportTest()
    {
        set.SetName("ORDERS");
        AddExportColumns(set);
    }
    std::unique_ptr<CTableExport> MakeExporter()
    {
        // The factory captures the fixture, so an exporter must not outlive the test that made it.
        auto exporter = std::make_unique<CTableExport>(
            set, CTableExport::Services{&host, nullptr, nullptr,
                                        [this] { return std::make_unique<FakeClient>(sent, fail); }});
        // Applying settings arms a full send: the next RunExport takes the rows whether or not
        // they are marked.
        exporter->ApplySettings(DatabaseSettings());
        return exporter;
    }
    CTRowSet set;
    Host host;
    std::vector<Sent> sent;
    bool fail = false;
};

TEST_F(DatabaseExportTest, TheFirstExportSendsEveryRowInRowOrderThenOnlyChangedRows)
{
    AddExportRow(set, "B", "O'Neil", "1234567", "0", /*mark=*/0);  // unmarked rows go too
    AddExportRow(set, "A", "a;b", "5", "12.5");
    auto exporter = MakeExporter();
    exporter->RunExport();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].batch.procedure, "procKestra_ORDERS");
    // Numbers without blanks, an empty amount as "0", texts unchanged.
    EXPECT_EQ(sent[0].batch.rows, (Rows{{"B", "O'Neil", "1234567", "0"}, {"A", "a;b", "5", "12.50"}}));
    EXPECT_EQ(sent[0].login.password, "p;w}");

    exporter->RunExport();  // nothing changed: no connection
    EXPECT_EQ(sent.size(), 1u);

    // No SetChanged here: the edit itself has to mark the row. Row B stays untouched and must be
    // missing from the second batch.
    set.GetRow(set.FindRowIndex("A"))->SetText(2, "6");
    exporter->RunExport();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].batch.rows, (Rows{{"A", "a;b", "6", "12.50"}}));
}

// An empty first run must not use up the full send, or rows that arrive later without a mark would
// never go out.
TEST_F(DatabaseExportTest, ATableWithoutRowsKeepsSendAll)
{
    auto exporter = MakeExporter();
    exporter->RunExport();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(exporter->IsAdoSendAll());
    AddExportRow(set, "A", "a", "1", "1");
    // With the marks cleared, only the send-all state that is still set can bring this row into a
    // batch.
    set.SetChangedAll(false);
    exporter->RunExport();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].batch.rows.size(), 1u);
}

TEST_F(DatabaseExportTest, AFailureStopsTheExportAndTellsTheUserOnceUntilTheSettingsAreApplied)
{
    AddExportRow(set, "A", "a", "1", "1");
    auto exporter = MakeExporter();
    fail = true;
    exporter->RunExport();
    EXPECT_TRUE(exporter->IsAdoFailed());
    EXPECT_EQ(exporter->GetLastDatabaseError(), "refused");
    ASSERT_EQ(host.stopped.size(), 1u);
    EXPECT_EQ(host.stopped[0], W("Ошибка при экспорте в ADO таблицы 'Заявки'. Экспорт остановлен."));

    fail = false;
    // The client would accept again and the row is marked, so only the stopped state can hold this
    // export back.
    set.GetRow(0)->SetChanged(true);
    exporter->RunExport();
    EXPECT_EQ(sent.size(), 1u);  // stopped: not tried again
    EXPECT_EQ(host.stopped.size(), 1u);

    // Clears the failure and arms the full send again. The count of 2 below is the refused batch
    // plus this one.
    exporter->ApplySettings(DatabaseSettings());
    exporter->RunExport();
    ASSERT_EQ(sent.size(), 2u);  // every row again
    EXPECT_FALSE(exporter->IsAdoFailed());
}

// Two exports of the table at once (the settings page on the interface
// thread, a merge on the notify thread), each with its batch out in the
// database, and both refused: the user is told once that the export stopped.
TEST_F(DatabaseExportTest, TwoBatchesRefusedAtOnceTellTheUserOnce)
{
    AddExportRow(set, "A", "a", "1", "1");
    // The first batch goes through; each later one waits in the database
    // until its gate opens, then is refused.
    struct Gate {
        // Guards both counters, which the test thread and the exporting threads share.
        std::mutex lock;
        std::condition_variable changed;
        // Counts Send calls over all clients; the value after the increment is that call's number.
        int entered = 0;
        // Highest call number that may leave Send. Starting at 1 lets the first export pass
        // without waiting; 2 frees the second call while the third still waits.
        int opened = 1;
    } gate;
    class HeldClient final : public DatabaseClient {
    public:
        explicit HeldClient(Gate& g) : m_gate(g) {}
        bool Send(const SDatabaseLogin&, const SDatabaseBatch&, std::string* error) override
        {
            std::unique_lock l(m_gate.lock);
            const int me = ++m_gate.entered;
            // Wakes the test thread waiting in entered(). One condition variable serves both
            // directions, hence notify_all.
            m_gate.changed.notify_all();
            // The wait gives up the lock, so another export can enter Send while this one is held.
            m_gate.changed.wait(l, [&] { return m_gate.opened >= me; });
            if (me == 1) return true;
            if (error) *error = "refused";
            return false;
        }

    private:
        Gate& m_gate;
    };
    // True once n calls have reached Send; the time limit turns a call that never comes into a
    // failed assertion instead of a hang.
    auto entered = [&](int n) {
        std::unique_lock l(gate.lock);
        return gate.changed.wait_for(l, std::chrono::seconds(20), [&] { return gate.entered >= n; });
    };
    auto open = [&](int n) {
        std::lock_guard l(gate.lock);
        gate.opened = n;
        gate.changed.notify_all();
    };
    kestra::test::TempDir dir;
    // Built directly because MakeExporter always installs the recording client.
    CTableExport exporter(set, {&host, nullptr, nullptr, [&] { return std::make_unique<HeldClient>(gate); }});
    // With the text file on as well, a batch leaves the rows' changes for the
    // file, so both exports find the changed row.
    STableExportSettings settings = DatabaseSettings();
    settings.fileExport = true;
    settings.fileName = (dir / "rows.txt").string();
    exporter.ApplySettings(settings);
    exporter.RunExport();
    ASSERT_EQ(gate.entered, 1);

    set.GetRow(0)->SetText(1, "b");
    set.GetRow(0)->SetChanged(true);
    std::thread first([&] { exporter.RunExport(); });
    // The second export starts only once the first is inside Send, which fixes the numbers: first
    // is call 2, second is call 3.
    ASSERT_TRUE(entered(2));
    std::thread second([&] { exporter.RunExport(); });
    ASSERT_TRUE(entered(3));
    // Both batches are out by now. Refusing call 2 and joining its thread lets that failure be
    // handled in full before call 3 is refused.
    open(2);
    first.join();
    open(3);
    second.join();
    EXPECT_TRUE(exporter.IsAdoFailed());
    EXPECT_EQ(host.stopped,
              std::vector<std::string>{W("Ошибка при экспорте в ADO таблицы 'Заявки'. Экспорт остановлен.")});
}

// A bad procedure name ends like a refused batch, with the failed state and one message, but Send
// is never reached.
TEST_F(DatabaseExportTest, AProcedureNameThatIsNoIdentifierIsNeverSent)
{
    AddExportRow(set, "A", "a", "1", "1");
    auto exporter = MakeExporter();
    STableExportSettings s = DatabaseSettings();
    s.adoProc = "p]; DROP TABLE t; --";
    exporter->ApplySettings(s);
    exporter->RunExport();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(exporter->IsAdoFailed());
    EXPECT_EQ(host.stopped.size(), 1u);
}

TEST_F(DatabaseExportTest, WithoutTheExportRightNothingRuns)
{
    AddExportRow(set, "A", "a", "1", "1");
    auto exporter = MakeExporter();
    // Withdrawn after the settings were applied, so the run itself has to notice it.
    host.right = false;
    exporter->RunExport();
    EXPECT_TRUE(sent.empty());
}

TEST_F(DatabaseExportTest, TheColumnListPicksAndOrdersTheValues)
{
    AddExportRow(set, "A", "a", "1", "1");
    auto exporter = MakeExporter();
    STableExportSettings s = DatabaseSettings();
    // The list sets the order as well: column 2 gives "1", column 0 gives "A", and 9 is skipped
    // without failing the export.
    s.adoExportFields = {2, 0, 9};  // 9 is no longer a column of the table
    exporter->ApplySettings(s);
    exporter->RunExport();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].batch.rows, (Rows{{"1", "A"}}));
}

TEST(ProcedureIdentifierTest, OnlyPlainIdentifiersPass)
{
    for (const char* good : {"procKestra_ORDERS", "_p1", "P"})
        EXPECT_TRUE(IsProcedureIdentifier(good)) << good;
    // Covers the empty name, a leading digit, blanks, quotes, brackets and also a schema-qualified
    // name such as "dbo.p".
    for (const char* bad : {"", "1p", "p q", "p;", "dbo.p", "p]", "p\"", "p'", "p--"})
        EXPECT_FALSE(IsProcedureIdentifier(bad)) << bad;
    // Trailing blanks of the table name are dropped before it is joined to the prefix.
    EXPECT_EQ(DefaultProcedureName("ORDERS  "), "procKestra_ORDERS");
}

TEST(OdbcConnectionStringTest, UserAndPasswordAreBracedSoTheyAddNoAttributes)
{
    // The DSN's own semicolon is not doubled. In the password the closing brace is doubled and the
    // whole is wrapped, so a;DSN=y} becomes {a;DSN=y}}} and its DSN= stays part of the value.
    EXPECT_EQ(BuildOdbcConnectionString({"DSN=x;", "u", "a;DSN=y}"}), "DSN=x;UID=u;PWD={a;DSN=y}}}");
    // An empty user or password adds no attribute at all.
    EXPECT_EQ(BuildOdbcConnectionString({"DSN=x", "", ""}), "DSN=x");
}

}  // namespace
