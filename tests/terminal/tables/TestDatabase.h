// The private PostgreSQL server of the database export tests, reached
// through its ODBC driver. scripts/test-db.sh starts one and sets
// KESTRA_TEST_ODBC, KESTRA_TEST_DB_USER and KESTRA_TEST_DB_PASSWORD; CI
// always does.
#pragma once
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/tables/DatabaseExport.h"

namespace kestra::tables::test {

using DatabaseRows = std::vector<std::vector<std::string>>;

// Gives an empty string for an unset variable, since a std::string must not be built from a null
// pointer. Unset and empty therefore look the same to REQUIRE_TEST_DATABASE.
inline std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Skips without a database; in CI a missing database is a failure.
#define REQUIRE_TEST_DATABASE()                                                                                        \
    do {                                                                                                               \
        if (::kestra::tables::test::Env("KESTRA_TEST_ODBC").empty()) {                                                 \
            if (::kestra::tables::test::Env("CI") == "true")                                                           \
                FAIL() << "CI must start the test database (scripts/test-db.sh)";                                      \
            GTEST_SKIP() << "No test database: run 'source scripts/test-db.sh start' to run this test";                \
        }                                                                                                              \
    } while (0)

inline SDatabaseLogin TestLogin()
{
    return {Env("KESTRA_TEST_ODBC"), Env("KESTRA_TEST_DB_USER"), Env("KESTRA_TEST_DB_PASSWORD")};
}

// Takes n as a count of 16-bit units, not bytes, and appends one to three bytes for each unit.
inline std::string Utf16ToUtf8(const SQLWCHAR* s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: U+0414 becomes 0xD0 0x94.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes 0xE2 0x82 0xAC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Runs a query on a connection of its own; with fetch, returns its rows
// (`columns` columns each, as UTF-8; a null as "<null>").
inline DatabaseRows Query(std::string query, bool fetch, int columns = 3)
{
    DatabaseRows rows;
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC wants the version set on the environment before a connection handle is allocated from
    // it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // Kept in a named, writable string because SQLDriverConnect takes a non-const pointer.
    std::string connection = BuildOdbcConnectionString(TestLogin());
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS);
        const bool ran = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;  // a DELETE of no rows
        // Records the failure and carries on, so the handles below are still released. An ASSERT
        // could not be used, as it returns no value.
        EXPECT_TRUE(ran) << query;
        while (ran && fetch && SQL_SUCCEEDED(SQLFetch(stmt))) {
            std::vector<std::string> row;
            // ODBC numbers result columns from 1.
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                SQLWCHAR buffer[256];
                SQLLEN length = 0;
                SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &length);
                // The null test comes first: SQL_NULL_DATA is negative, so without it a null would
                // fall through to the empty string. The length is in bytes, so 8 bytes of two-byte
                // units are 4 units.
                row.push_back(length == SQL_NULL_DATA ? "<null>"
                              : length > 0 ? Utf16ToUtf8(buffer, static_cast<size_t>(length) / sizeof(SQLWCHAR))
                                           : "");
            }
            rows.push_back(std::move(row));
        }
        // Handles go in reverse order of their making: the statement, then the connection, which
        // has to be disconnected before its handle can be freed, then the environment.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    } else {
        // The caller gets an empty result along with the recorded failure.
        ADD_FAILURE() << "cannot connect to the test database";
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

}  // namespace kestra::tables::test
