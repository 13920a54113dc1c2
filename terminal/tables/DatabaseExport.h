// The database export of a table: one batch of stored-procedure calls, one
// call per row with its values bound as parameters, run as one transaction
// through a database client.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTRowSet;

namespace kestra::tables {

struct SDatabaseLogin {
    std::string connection;  // an ODBC connection string
    std::string user;
    std::string password;
};

// Texts are Windows-1251, as the table keeps them.
struct SDatabaseBatch {
    std::string procedure;
    std::vector<std::vector<std::string>> rows;  // one procedure call each
};

// Sends a batch: connects, calls the procedure once per row inside one
// transaction, commits and disconnects; nothing of a failed batch is kept.
class DatabaseClient {
public:
    virtual ~DatabaseClient() = default;
    // True when the whole batch was committed; else *error tells why (never
    // with the password in it).
    virtual bool Send(const SDatabaseLogin& login, const SDatabaseBatch& batch, std::string* error) = 0;
};

// The client over unixODBC.
std::unique_ptr<DatabaseClient> MakeOdbcDatabaseClient();

// A procedure name the export may call: a letter or '_', then letters,
// digits and '_' (so that no text of the settings can change the statement).
bool IsProcedureIdentifier(std::string_view name);
// "procKestra_" followed by the table name without trailing blanks.
std::string DefaultProcedureName(std::string_view tableName);

// Appends to the batch, in row order, every row whose changed flag is set
// (every row with sendAll), with the values of the listed columns in list
// order; with clearChanged each sent row's changed flag is cleared. The
// caller holds the rows lock. Columns outside the header are skipped.
void AddDatabaseRows(CTRowSet& rows, const std::vector<int>& columns, bool sendAll, bool clearChanged,
                     SDatabaseBatch& batch);

// The ODBC connection string for a login: the settings' connection string
// with the user and password added as braced values.
std::string BuildOdbcConnectionString(const SDatabaseLogin& login);

}  // namespace kestra::tables
