// The settings store as the data store's settings.
#pragma once
#include "terminal/tables/DataStoreServices.h"

class CConfig;

namespace kestra::tables {

// Adapts the settings store to the interface that the data store reads, so the data store itself
// needs no knowledge of CConfig.
class ConfigStoreSettings final : public StoreSettings {
public:
    explicit ConfigStoreSettings(CConfig& config) : m_config(config) {}
    unsigned GetRefreshTime() const override;
    std::string GetClientFilterMode() const override;
    bool HasRepoAccess() const override;
    void SetMarketsPresent(bool rts, bool forts) override;
    std::vector<std::string> RestoreRowMarks(kestra::ISettingsRowSet& rows) override;
    bool DecodeSecboard() const override;
    bool DecodeSeccode() const override;
    bool ShowAllUserMessages() const override;
    bool ReplaceCounterpartyBuySell() const override;
    bool AutoShowJournal() const override;
    SQuickFilterSettings GetQuickFilterSettings() const override;
    bool RevertBids() const override;

private:
    // Held by reference and not owned: the settings store must outlive this object, and the two
    // setters write through to it.
    CConfig& m_config;
};

}  // namespace kestra::tables
