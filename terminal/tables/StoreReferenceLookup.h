// The value conversions' view of the data store's reference row sets: board,
// security and payment-condition names. Each lookup takes only the rows lock
// of the one set it reads, so it is safe under any table's rows lock.
#pragma once
#include "terminal/tables/ReferenceLookup.h"

class CDataStorage;

namespace kestra::tables {

class StoreSettings;

class StoreReferenceLookup final : public ReferenceLookup {
public:
    StoreReferenceLookup(const CDataStorage& store, const StoreSettings* settings)
        : m_store(store), m_settings(settings)
    {
    }

    bool DecodeSecboard() const override;
    bool DecodeSeccode() const override;
    std::optional<std::string> BoardName(std::string_view code) const override;
    std::optional<std::string> BoardCodeByName(std::string_view name) const override;
    std::optional<std::string> SecurityShortName(std::string_view code) const override;
    std::optional<std::string> SecurityCodeByShortName(std::string_view name) const override;
    std::optional<std::string> PayConditionName(std::string_view id) const override;
    std::optional<std::string> PayConditionIdByName(std::string_view name) const override;

private:
    const CDataStorage& m_store;
    const StoreSettings* m_settings;
};

}  // namespace kestra::tables
