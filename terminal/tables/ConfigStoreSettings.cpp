#include "terminal/tables/ConfigStoreSettings.h"

#include <algorithm>

#include "terminal/core/Config.h"

namespace kestra::tables {

unsigned ConfigStoreSettings::GetRefreshTime() const {
  return static_cast<unsigned>(std::max(m_config.GetRefreshTime(), 0));
}

std::string ConfigStoreSettings::GetClientFilterMode() const { return m_config.GetAccountType(); }

bool ConfigStoreSettings::HasRepoAccess() const { return m_config.HasRepoAccess(); }

void ConfigStoreSettings::SetMarketsPresent(bool rts, bool forts) {
  m_config.SetRtsAvailable(rts);
  m_config.SetFortsAvailable(forts);
}

void ConfigStoreSettings::RestoreRowMarks(kestra::ISettingsRowSet& rows) { m_config.RestoreLocalTable(rows); }

bool ConfigStoreSettings::DecodeSecboard() const { return m_config.Main().decodeSecboard; }

bool ConfigStoreSettings::DecodeSeccode() const { return m_config.Main().decodeSeccode; }

bool ConfigStoreSettings::ShowAllUserMessages() const { return m_config.Main().userMsgShow; }

bool ConfigStoreSettings::ReplaceCounterpartyBuySell() const { return m_config.Main().replaceCpBs; }

bool ConfigStoreSettings::AutoShowJournal() const { return m_config.Main().autoLog; }

SQuickFilterSettings ConfigStoreSettings::GetQuickFilterSettings() const {
  SQuickFilterSettings filters;
  filters.fundPlusMode = m_config.GetAccountType() == "FUND+";
  filters.onlyActiveOrders = m_config.Main().onlyActiveOrders;
  return filters;
}

bool ConfigStoreSettings::RevertBids() const { return m_config.Main().revertBids; }

}  // namespace kestra::tables
