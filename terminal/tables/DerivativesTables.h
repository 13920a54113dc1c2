// The reference tables of the derivatives market: instruments ("fo_secinfo")
// and accounts ("fo_accounts"), with an index of the instruments by code.
#pragma once
#include <string>
#include <string_view>

#include "terminal/tables/CTIndex.h"
#include "terminal/tables/CTRowSet.h"

// Instruments, keyed by board and code.
class DerivativesSecInfoTable {
 public:
  DerivativesSecInfoTable();
  virtual ~DerivativesSecInfoTable() = default;
  CTRowSet& GetRowSet() { return m_rows; }
  const CTRowSet& GetRowSet() const { return m_rows; }
  // The wrapped row set's name: the reference load matches blocks by it.
  const std::string& GetTableName() const { return m_rows.GetName(); }

 private:
  CTRowSet m_rows;
};

// Accounts: keyed mode without key columns, so every row has the empty key.
class DerivativesAccountsTable {
 public:
  DerivativesAccountsTable();
  virtual ~DerivativesAccountsTable() = default;
  CTRowSet& GetRowSet() { return m_rows; }
  const CTRowSet& GetRowSet() const { return m_rows; }
  const std::string& GetTableName() const { return m_rows.GetName(); }

 private:
  CTRowSet m_rows;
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
  DerivativesSecInfoTable m_secInfo;
  DerivativesAccountsTable m_accounts;
  CTIndex m_codes;
};

}  // namespace kestra::tables
