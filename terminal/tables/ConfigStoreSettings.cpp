/*
 * Answers the data store's questions about settings by reading the settings store at the time of
 * the call and keeps no copy, so a changed setting shows in the next answer. Most methods pass one
 * value through; the refresh time and the quick filters are adapted on the way.
 */
#include "terminal/tables/ConfigStoreSettings.h"

#include <algorithm>

#include "terminal/core/Config.h"

namespace kestra::tables {

unsigned ConfigStoreSettings::GetRefreshTime() const
{
    // Clamped while still signed: -1 becomes 0, where the bare cast would make it 4294967295.
    return static_cast<unsigned>(std::max(m_config.GetRefreshTime(), 0));
}

std::string ConfigStoreSettings::GetClientFilterMode() const { return m_config.GetAccountType(); }

bool ConfigStoreSettings::HasRepoAccess() const { return m_config.HasRepoAccess(); }

void ConfigStoreSettings::SetMarketsPresent(bool rts, bool forts)
{
    m_config.SetRtsAvailable(rts);
    m_config.SetFortsAvailable(forts);
}

std::vector<std::string> ConfigStoreSettings::RestoreRowMarks(kestra::ISettingsRowSet& rows)
{
    return m_config.RestoreLocalTable(rows);
}

bool ConfigStoreSettings::DecodeSecboard() const { return m_config.ReadMain(&SMainSettings::decodeSecboard); }

bool ConfigStoreSettings::DecodeSeccode() const { return m_config.ReadMain(&SMainSettings::decodeSeccode); }

bool ConfigStoreSettings::ShowAllUserMessages() const { return m_config.ReadMain(&SMainSettings::userMsgShow); }

bool ConfigStoreSettings::ReplaceCounterpartyBuySell() const { return m_config.ReadMain(&SMainSettings::replaceCpBs); }

bool ConfigStoreSettings::AutoShowJournal() const { return m_config.ReadMain(&SMainSettings::autoLog); }

SQuickFilterSettings ConfigStoreSettings::GetQuickFilterSettings() const
{
    // The filters are a snapshot for the caller, which must ask again to see later changes.
    SQuickFilterSettings filters;
    // The whole account type has to match, so "FUND" without the plus leaves this mode off.
    filters.fundPlusMode = m_config.GetAccountType() == "FUND+";
    filters.onlyActiveOrders = m_config.ReadMain(&SMainSettings::onlyActiveOrders);
    // The client chosen in the extra-account window narrows each market's tables.
    filters.clientFilter = m_config.ReadMain(&SMainSettings::extraAccount);
    filters.extIdFilter = m_config.ReadMain(&SMainSettings::extraAccountRts);
    filters.kodFilter = m_config.ReadMain(&SMainSettings::extraAccountForts);
    return filters;
}

bool ConfigStoreSettings::RevertBids() const { return m_config.ReadMain(&SMainSettings::revertBids); }

}  // namespace kestra::tables
