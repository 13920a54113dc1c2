#include "terminal/tables/DatabaseExport.h"

#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ExportValues.h"

namespace kestra::tables {

namespace {

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// An attribute value, in braces when it holds a character that could end
// it or start another attribute (a '}' inside is then doubled), so a user
// name or password cannot add attributes. Plain values stay plain: some
// drivers take braces around a user name literally.
std::string Braced(std::string_view value)
{
    if (value.find_first_of(";{}=[](),?*!@ ") == std::string_view::npos) return std::string(value);
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

}  // namespace

bool IsProcedureIdentifier(std::string_view name)
{
    if (name.empty() || name.size() > 128 || !IsIdentifierStart(name[0])) return false;
    for (char c : name)
        if (!IsIdentifierStart(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::string DefaultProcedureName(std::string_view tableName) { return "procKestra_" + kestra::TrimRight(tableName); }

void AddDatabaseRows(CTRowSet& rows, const std::vector<int>& columns, bool sendAll, bool clearChanged,
                     SDatabaseBatch& batch)
{
    const int columnCount = rows.GetHeader().GetColumnCount();
    rows.ForEachRow([&](CTRow& row) {
        if (!sendAll && !row.IsChanged()) return;
        if (clearChanged) row.SetChangedFlag(false);
        std::vector<std::string> values;
        values.reserve(columns.size());
        for (int c : columns)
            if (c >= 0 && c < columnCount) values.push_back(DatabaseCellValue(row, c));
        batch.rows.push_back(std::move(values));
    });
}

std::string BuildOdbcConnectionString(const SDatabaseLogin& login)
{
    std::string text = login.connection;
    while (!text.empty() && (text.back() == ';' || text.back() == ' '))
        text.pop_back();
    if (!login.user.empty()) text += (text.empty() ? "UID=" : ";UID=") + Braced(login.user);
    if (!login.password.empty()) text += (text.empty() ? "PWD=" : ";PWD=") + Braced(login.password);
    return text;
}

}  // namespace kestra::tables
