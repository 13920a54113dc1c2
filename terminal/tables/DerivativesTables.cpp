/*
 * Builds two reference row sets from literal column lists and finds instruments by code. The base
 * constructor turns each list into header columns and named references in the same order, so the
 * column enums serve as positions in both. A reference load belongs between Reset, which empties
 * the rows and the index together, and Rebuild, which indexes the code column again.
 * FindSecurityIndex scans the rows themselves and does not need the index.
 */
#include "terminal/tables/DerivativesTables.h"

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

DerivativesReferenceTable::DerivativesReferenceTable(std::string_view name, const std::vector<ColumnSpec>& columns)
    : TableWrapper(std::make_unique<CTableData>(name))
{
    CTRowSet& rows = *GetRowSet();
    // Header columns and references are added in step, so an enum value picks the reference of the
    // column added at that place: kSecCode is 2, and the third reference names "etc_seccode".
    for (const ColumnSpec& c : columns) {
        rows.GetHeader().AddColumn(c.name, c.width, c.kind, c.keyOrder);
        m_columns.emplace_back(c.name);
    }
    rows.SetKeyedMode(true);
}

std::string DerivativesReferenceTable::GetTableName() const
{
    return GetRowSet() ? GetRowSet()->GetName() : std::string();
}

// The list must keep the order of the Columns enum; a column inserted in only one of them shifts
// every later reference. Key orders 0 and 1 make the key board first, then code, and -1 leaves a
// column out of it.
DerivativesSecInfoTable::DerivativesSecInfoTable()
    : DerivativesReferenceTable("fo_secinfo", {
                                                  {"etc_secboard", 4, kKindText, 0},
                                                  {"etc_boardname", 30, kKindText, -1},
                                                  {"etc_seccode", 12, kKindText, 1},
                                                  {"etc_shortname", 10, kKindText, -1},
                                                  {"etc_secname", 30, kKindText, -1},
                                                  {"etc_underlyingsecid", 12, kKindText, -1},
                                                  {"etc_minstep", 10, kKindText, -1},
                                                  {"etc_lotsize", 9, kKindPrice, -1},
                                                  {"etc_decimals", 10, kKindText, -1},
                                                  {"etc_putcall", 1, kKindText, -1},
                                                  {"etc_deliverytype", 1, kKindText, -1},
                                                  {"etc_pricemin", 10, kKindText, -1},
                                                  {"etc_pricemax", 10, kKindText, -1},
                                              })
{
}

DerivativesSecInfoTable::~DerivativesSecInfoTable() = default;

DerivativesAccountsTable::DerivativesAccountsTable()
    : DerivativesReferenceTable("fo_accounts", {
                                                   {"fo_memberid", 12, kKindText, -1},
                                                   {"member_account", 12, kKindText, -1},
                                                   {"memberid", 5, kKindText, -1},
                                                   {"membername", 30, kKindText, -1},
                                               })
{
}

DerivativesAccountsTable::~DerivativesAccountsTable() = default;

namespace kestra::tables {

void DerivativesTables::Reset()
{
    m_secInfo.GetRowSet()->Clear();
    m_accounts.GetRowSet()->Clear();
    m_codes.Clear();
}

void DerivativesTables::Rebuild()
{
    TableColumnRef& code = m_secInfo.GetColumn(DerivativesSecInfoTable::kSecCode);
    // Leaves the index as it was, which after Reset is empty.
    if (!code.Resolve()) return;
    m_secInfo.GetRowSet()->BuildColumnIndex(m_codes, code.GetIndex());
}

int DerivativesTables::FindSecurityIndex(std::string_view code) const
{
    const CTRowSet& rows = *m_secInfo.GetRowSet();
    const int board = rows.GetHeader().GetBoardColumn();
    const int column = rows.GetHeader().GetSecurityColumn();
    // The board column must exist but its value is not compared: with the same code in rows 3 and
    // 7, the answer is 3.
    if (board < 0 || column < 0) return -1;
    for (int i = 0; i < rows.GetCount(); ++i) {
        if (rows.GetRow(i)->GetText(column) == code) return i;
    }
    return -1;
}

}  // namespace kestra::tables
