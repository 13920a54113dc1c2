// The reference tables of the derivatives market: instruments ("fo_secinfo")
// and accounts ("fo_accounts"), read through named columns, with an index of
// the instruments by code.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/CTIndex.h"
#include "terminal/tables/TableWrapper.h"

// A wrapper owning its reference table, with one column reference per column.
class DerivativesReferenceTable : public TableWrapper {
public:
    // The wrapped row set's name (the reference load matches block names
    // against it), or an empty text.
    std::string GetTableName() const;

protected:
    struct ColumnSpec {
        const char* name;
        int width;
        int kind;
        int keyOrder;
    };
    DerivativesReferenceTable(std::string_view name, const std::vector<ColumnSpec>& columns);
    TableColumnRef& Column(size_t which) { return Use(m_columns.at(which)); }

private:
    std::vector<TableColumnRef> m_columns;
};

// Instruments, keyed by board and code.
class DerivativesSecInfoTable : public DerivativesReferenceTable {
public:
    enum Columns : size_t {
        kSecBoard,
        kBoardName,
        kSecCode,
        kShortName,
        kSecName,
        kUnderlyingSecId,
        kMinStep,
        kLotSize,
        kDecimals,
        kPutCall,
        kDeliveryType,
        kPriceMin,
        kPriceMax,
    };
    DerivativesSecInfoTable();
    ~DerivativesSecInfoTable() override;
    TableColumnRef& GetColumn(Columns which) { return Column(which); }
};

// Accounts: keyed mode without key columns, so every row has the empty key.
class DerivativesAccountsTable : public DerivativesReferenceTable {
public:
    enum Columns : size_t { kFoMemberId, kMemberAccount, kMemberId, kMemberName };
    DerivativesAccountsTable();
    ~DerivativesAccountsTable() override;
    TableColumnRef& GetColumn(Columns which) { return Column(which); }
};

namespace kestra::tables {

// Both tables and the code index, as the data store holds them; guarded by
// the data store's reference lock.
class DerivativesTables {
public:
    // Empties both tables and the index (before a reference load).
    void Reset();
    // Rebuilds the index from the instruments' "etc_seccode" (after a
    // reference load); nothing when the column is missing.
    void Rebuild();
    // The first instrument row whose code is the code, or -1 (also when the
    // table lacks its board or code column).
    int FindSecurityIndex(std::string_view code) const;

    DerivativesSecInfoTable& GetSecInfo() { return m_secInfo; }
    DerivativesAccountsTable& GetAccounts() { return m_accounts; }
    const CTIndex& GetCodeIndex() const { return m_codes; }

private:
    // Destroyed in the reverse order: the index, the accounts, the instruments.
    DerivativesSecInfoTable m_secInfo;
    DerivativesAccountsTable m_accounts;
    CTIndex m_codes;
};

}  // namespace kestra::tables
