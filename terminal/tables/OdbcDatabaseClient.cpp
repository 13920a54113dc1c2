// The database client over unixODBC: SQLDriverConnect with the settings'
// connection string, one prepared "{CALL proc(?, ...)}" executed per row with
// the values bound as UTF-16 text, and one commit (or a rollback) per batch.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tables/DatabaseExport.h"

namespace kestra::tables {

namespace {

// Set on the connection handle before connecting. SQLULEN is an integer wide enough for ODBC to
// take it in the pointer argument of the attribute calls.
constexpr SQLULEN kLoginTimeoutSeconds = 15;
// Limits each execution of the statement, not the batch as a whole, so a batch of many rows may
// take longer.
constexpr SQLULEN kQueryTimeoutSeconds = 60;

// One ODBC handle, freed with its owner.
class Handle {
public:
    // A failed allocation throws nothing; it leaves the null handle, which the bool conversion
    // reports, so each owner has to test it.
    Handle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle))) m_handle = SQL_NULL_HANDLE;
    }
    // The handles are local variables and go in reverse order of creation: statement, connection,
    // environment. ODBC needs that order, as a parent cannot be freed before its children.
    ~Handle()
    {
        if (m_handle != SQL_NULL_HANDLE) SQLFreeHandle(m_type, m_handle);
    }
    // Two copies would free the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// Joins the diagnostic records of a handle, which ODBC numbers from 1, until there are no more.
// The next ODBC call on the handle replaces them, so this has to come directly after the failed
// call.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string text;
    SQLCHAR state[6];
    SQLCHAR message[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length)); ++i) {
        if (!text.empty()) text += "; ";
        text += reinterpret_cast<const char*>(state);
        text += ' ';
        text += reinterpret_cast<const char*>(message);
    }
    return text.empty() ? std::string("unknown ODBC error") : text;
}

// Windows-1251 bytes as UTF-16 code units (every Windows-1251 character is
// in the basic plane).
std::vector<SQLWCHAR> ToUtf16(std::string_view cp1251)
{
    const std::string utf8 = kestra::cp1251::ToUtf8(cp1251);
    std::vector<SQLWCHAR> out;
    // A character takes at least one UTF-8 byte, so the byte count is enough room for the code
    // units.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        unsigned code = b;
        size_t n = 1;
        // Rebuilds the code from the lead byte and the low six bits of each following byte. The
        // euro sign, E2 82 AC, gives 0x2000 | 0x80 | 0x2C = 0x20AC; a Cyrillic letter D0 90 takes
        // the two-byte branch and gives 0x400 | 0x10 = 0x410.
        if (b >= 0xE0 && i + 2 < utf8.size()) {
            code = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            n = 3;
        } else if (b >= 0xC0 && i + 1 < utf8.size()) {
            code = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        out.push_back(static_cast<SQLWCHAR>(code));
        i += n;
    }
    return out;
}

// Keeps nothing between calls: each Send opens its own connection, runs the whole batch in one
// transaction and disconnects. A false result comes with a text in `error`, if the caller gave
// one.
class OdbcDatabaseClient final : public DatabaseClient {
public:
    bool Send(const SDatabaseLogin& login, const SDatabaseBatch& batch, std::string* error) override
    {
        auto fail = [&](SQLSMALLINT type, SQLHANDLE handle, const char* step) {
            if (error) *error = std::string(step) + ": " + Diagnostics(type, handle);
            return false;
        };
        // The name becomes part of the statement text, where no parameter can stand for it, so
        // anything but an identifier is refused before connecting.
        if (!IsProcedureIdentifier(batch.procedure)) {
            if (error) *error = "the procedure name is not an identifier";
            return false;
        }
        Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        if (!env) {
            if (error) *error = "no ODBC environment";
            return false;
        }
        // The version must be declared before a connection handle can be allocated from the
        // environment.
        SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        Handle dbc(SQL_HANDLE_DBC, env.Get());
        // With no connection handle to ask, the reason is read from its parent, the environment.
        if (!dbc) return fail(SQL_HANDLE_ENV, env.Get(), "connection handle");
        SQLSetConnectAttr(dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);

        std::string connection = kestra::cp1251::ToUtf8(BuildOdbcConnectionString(login));
        SQLRETURN rc = SQLDriverConnect(dbc.Get(), nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS,
                                        nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        // This copy of the login text is overwritten before the result is looked at, so the failed
        // path covers it too.
        connection.assign(connection.size(), '\0');
        if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_DBC, dbc.Get(), "connect");
        const bool ok = SendConnected(dbc.Get(), batch, error);
        // SendConnected has ended its transaction and freed its statement on each path by now;
        // ODBC refuses to disconnect while a transaction is open.
        SQLDisconnect(dbc.Get());
        return ok;
    }

private:
    static bool SendConnected(SQLHDBC dbc, const SDatabaseBatch& batch, std::string* error)
    {
        // Unlike the one in Send this also rolls back, and only after reading the diagnostics,
        // because the rollback would replace the records of the connection.
        auto fail = [&](SQLSMALLINT type, SQLHANDLE handle, const char* step) {
            if (error) *error = std::string(step) + ": " + Diagnostics(type, handle);
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            return false;
        };
        // Without this each row would be committed by itself, and a failure halfway would leave
        // the earlier rows in the database.
        if (!SQL_SUCCEEDED(
                SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            return fail(SQL_HANDLE_DBC, dbc, "transaction");
        Handle stmt(SQL_HANDLE_STMT, dbc);
        if (!stmt) return fail(SQL_HANDLE_DBC, dbc, "statement handle");
        SQLSetStmtAttr(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kQueryTimeoutSeconds), 0);

        // The first row sets the number of markers for the batch: three values give "(?, ?, ?)".
        // Without rows the call is prepared but never executed.
        const size_t parameters = batch.rows.empty() ? 0 : batch.rows.front().size();
        std::string call = "{CALL " + QuotedName(dbc, batch.procedure) + "(";
        for (size_t i = 0; i < parameters; ++i)
            call += i ? ", ?" : "?";
        call += ")}";
        if (!SQL_SUCCEEDED(SQLPrepare(stmt.Get(), reinterpret_cast<SQLCHAR*>(call.data()), SQL_NTS)))
            return fail(SQL_HANDLE_STMT, stmt.Get(), "prepare");

        for (const auto& row : batch.rows) {
            if (row.size() != parameters) {
                if (error) *error = "rows of one batch differ in their number of values";
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
                return false;
            }
            // Binding stores addresses, not values, so the texts and lengths must stay in place
            // until the row is executed. `lengths` has its full size from the start for that
            // reason.
            std::vector<std::vector<SQLWCHAR>> values;
            std::vector<SQLLEN> lengths(row.size());
            values.reserve(row.size());
            for (size_t i = 0; i < row.size(); ++i) {
                std::vector<SQLWCHAR> text = ToUtf16(row[i]);
                // Lengths are in bytes and taken before the filler is added: an empty text has
                // length 0 but a buffer and column size of one unit.
                lengths[i] = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
                if (text.empty()) text.push_back(0);  // a valid buffer for an empty text
                values.push_back(std::move(text));
                const SQLULEN size = values.back().size();
                if (!SQL_SUCCEEDED(SQLBindParameter(stmt.Get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                                    SQL_C_WCHAR, SQL_WVARCHAR, size, 0, values.back().data(),
                                                    static_cast<SQLLEN>(size * sizeof(SQLWCHAR)), &lengths[i])))
                    return fail(SQL_HANDLE_STMT, stmt.Get(), "bind");
            }
            SQLRETURN rc = SQLExecute(stmt.Get());
            // A procedure whose update or delete touched no rows may answer SQL_NO_DATA, which
            // counts as success.
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return fail(SQL_HANDLE_STMT, stmt.Get(), "call");
            // Steps through all results of the call, since an error of a later statement in the
            // procedure shows up only here. SQL_NO_DATA is the normal end.
            while (SQL_SUCCEEDED(rc = SQLMoreResults(stmt.Get()))) {}
            if (rc != SQL_NO_DATA) return fail(SQL_HANDLE_STMT, stmt.Get(), "call");
            // Closing the cursor lets the prepared call run again, and resetting the parameters
            // drops the addresses of buffers that end with this iteration.
            SQLFreeStmt(stmt.Get(), SQL_CLOSE);
            SQLFreeStmt(stmt.Get(), SQL_RESET_PARAMS);
        }
        if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) return fail(SQL_HANDLE_DBC, dbc, "commit");
        return true;
    }

    // The procedure name in the driver's identifier quotes, so its case is kept.
    static std::string QuotedName(SQLHDBC dbc, const std::string& name)
    {
        // A driver without quoted identifiers answers with a blank, and the name then goes in
        // unquoted.
        char quote[8] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)) ||
            quote[0] == ' ' || quote[0] == '\0')
            return name;
        return quote + name + quote;
    }
};

}  // namespace

std::unique_ptr<DatabaseClient> MakeOdbcDatabaseClient() { return std::make_unique<OdbcDatabaseClient>(); }

}  // namespace kestra::tables
