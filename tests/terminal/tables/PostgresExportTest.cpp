// The database export against a real PostgreSQL server through its ODBC
// driver. scripts/test-db.sh starts one and sets KESTRA_TEST_ODBC,
// KESTRA_TEST_DB_USER and KESTRA_TEST_DB_PASSWORD; CI always does.
#include <gtest/gtest.h>

#include "ExportTestTable.h"
#include "terminal/tables/TableExport.h"
#include "tests/terminal/tables/TestDatabase.h"

using namespace kestra::tables;
using namespace kestra::tables::test;
using Rows = DatabaseRows;

namespace {

// The rows the procedures stored whose third value starts with the tag, in
// arrival order.
Rows StoredRows(const std::string& tag)
{
    return Query("SELECT a, b, c FROM export_rows WHERE c LIKE '" + tag + "%' ORDER BY id", true);
}
// Forgets the rows of an earlier run of the same test.
void ForgetRows(const std::string& tag) { Query("DELETE FROM export_rows WHERE c LIKE '" + tag + "%'", false); }

class PostgresHost final : public TableExportHost {
public:
    bool HasExportRight() const override { return true; }
    std::string GetCaption() const override { return "T"; }
    void ReportExportStopped(const std::string& text) override { stopped.push_back(text); }
    void ShowFileError(const std::string&) override {}
    std::vector<std::string> stopped;
};

STableExportSettings Settings(const std::string& procedure)
{
    STableExportSettings s;
    s.adoExport = true;
    const SDatabaseLogin login = TestLogin();
    s.adoConnect = login.connection;
    s.adoUser = login.user;
    s.adoPwd = login.password;
    s.adoProc = procedure;
    s.adoExportFields = {1, 2, 0};  // name, qty, code
    return s;
}

TEST(PostgresExportTest, ABatchLandsThroughTheProcedureWithItsValuesUnchanged)
{
    REQUIRE_TEST_DATABASE();
    ForgetRows("pg1-");
    CTRowSet set;
    set.SetName("TESTTABLE");
    AddExportColumns(set);
    AddExportRow(set, "pg1-A", "O'Neil", "1234567", "0");
    AddExportRow(set, "pg1-B", "x'; DROP TABLE export_rows; --", "2", "0");
    AddExportRow(set, "pg1-C", W("Привет; мир"), "3", "0");
    PostgresHost host;
    CTableExport exporter(set, {&host, nullptr, nullptr, {}});
    exporter.ApplySettings(Settings(""));  // the default procedure of the table
    exporter.RunExport();
    ASSERT_FALSE(exporter.IsAdoFailed()) << exporter.GetLastDatabaseError();
    EXPECT_TRUE(host.stopped.empty());
    EXPECT_EQ(StoredRows("pg1-"), (Rows{{"O'Neil", "1234567", "pg1-A"},
                                        {"x'; DROP TABLE export_rows; --", "2", "pg1-B"},
                                        {"Привет; мир", "3", "pg1-C"}}));
}

TEST(PostgresExportTest, AFailingProcedureStopsTheExportUntilTheSettingsAreApplied)
{
    REQUIRE_TEST_DATABASE();
    ForgetRows("pg2-");
    CTRowSet set;
    set.SetName("TESTTABLE");
    AddExportColumns(set);
    AddExportRow(set, "pg2-A", "ok", "1", "0");
    AddExportRow(set, "pg2-B", "FAIL", "2", "0");
    PostgresHost host;
    CTableExport exporter(set, {&host, nullptr, nullptr, {}});
    exporter.ApplySettings(Settings("procKestra_FAILING"));
    exporter.RunExport();
    EXPECT_TRUE(exporter.IsAdoFailed());
    EXPECT_EQ(host.stopped.size(), 1u);
    // One transaction: the row before the refused one is not kept either.
    EXPECT_TRUE(StoredRows("pg2-").empty());

    set.GetRow(set.FindRowIndex("pg2-B"))->SetText(1, "fine");
    exporter.RunExport();
    EXPECT_TRUE(StoredRows("pg2-").empty());  // stopped
    EXPECT_EQ(host.stopped.size(), 1u);

    exporter.ApplySettings(Settings("procKestra_FAILING"));
    exporter.RunExport();
    EXPECT_FALSE(exporter.IsAdoFailed()) << exporter.GetLastDatabaseError();
    EXPECT_EQ(StoredRows("pg2-"), (Rows{{"ok", "1", "pg2-A"}, {"fine", "2", "pg2-B"}}));
}

TEST(PostgresExportTest, AWrongPasswordIsAFailureThatNamesNoPassword)
{
    REQUIRE_TEST_DATABASE();
    SDatabaseLogin login = TestLogin();
    login.password = "not-the-password-42";
    SDatabaseBatch batch{"procKestra_TESTTABLE", {{"a", "b", "pg3-A"}}};
    std::string error;
    EXPECT_FALSE(MakeOdbcDatabaseClient()->Send(login, batch, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("not-the-password-42"), std::string::npos) << error;
}

}  // namespace
