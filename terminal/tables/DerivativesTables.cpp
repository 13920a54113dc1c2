#include "terminal/tables/DerivativesTables.h"

#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

DerivativesSecInfoTable::DerivativesSecInfoTable() {
  m_rows.SetName("fo_secinfo");
  CTHeader& h = m_rows.GetHeader();
  h.AddColumn("etc_secboard", 4, kKindText, 0);
  h.AddColumn("etc_boardname", 30, kKindText, -1);
  h.AddColumn("etc_seccode", 12, kKindText, 1);
  h.AddColumn("etc_shortname", 10, kKindText, -1);
  h.AddColumn("etc_secname", 30, kKindText, -1);
  h.AddColumn("etc_underlyingsecid", 12, kKindText, -1);
  h.AddColumn("etc_minstep", 10, kKindText, -1);
  h.AddColumn("etc_lotsize", 9, kKindPrice, -1);
  h.AddColumn("etc_decimals", 10, kKindText, -1);
  h.AddColumn("etc_putcall", 1, kKindText, -1);
  h.AddColumn("etc_deliverytype", 1, kKindText, -1);
  h.AddColumn("etc_pricemin", 10, kKindText, -1);
  h.AddColumn("etc_pricemax", 10, kKindText, -1);
  m_rows.SetKeyedMode(true);
}

DerivativesAccountsTable::DerivativesAccountsTable() {
  m_rows.SetName("fo_accounts");
  CTHeader& h = m_rows.GetHeader();
  h.AddColumn("fo_memberid", 12, kKindText, -1);
  h.AddColumn("member_account", 12, kKindText, -1);
  h.AddColumn("memberid", 5, kKindText, -1);
  h.AddColumn("membername", 30, kKindText, -1);
  m_rows.SetKeyedMode(true);
}

namespace kestra::tables {

void DerivativesTables::Reset() {
  m_secInfo.GetRowSet().Clear();
  m_accounts.GetRowSet().Clear();
  m_codes.Clear();
}

void DerivativesTables::Rebuild() {
  const CTRowSet& rows = m_secInfo.GetRowSet();
  const int code = rows.GetHeader().FindColumn("etc_seccode");
  if (code < 0) return;
  rows.BuildColumnIndex(m_codes, code);
}

int DerivativesTables::FindSecurityIndex(std::string_view code) const {
  const CTRowSet& rows = m_secInfo.GetRowSet();
  const int board = rows.GetHeader().GetBoardColumn();
  const int column = rows.GetHeader().GetSecurityColumn();
  if (board < 0 || column < 0) return -1;
  for (int i = 0; i < rows.GetCount(); ++i) {
    if (rows.GetRow(i)->GetText(column) == code) return i;
  }
  return -1;
}

}  // namespace kestra::tables
