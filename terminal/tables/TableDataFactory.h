// Server tables of the reference answer made as CTableData, with the
// dictionaries and derivatives tables the answer also feeds.
#pragma once
#include "terminal/tables/DataStoreServices.h"

namespace kestra::tables {

class DerivativesTables;
class EnumerationStore;
class TableDataServices;

class TableDataFactory final : public ServerTableFactory {
public:
    // Every argument must outlive the factory; services may be null.
    TableDataFactory(TableDataServices* services, EnumerationStore& enumerations, DerivativesTables& derivatives)
        : m_services(services), m_enumerations(enumerations), m_derivatives(derivatives)
    {
    }

    std::shared_ptr<CTableProcess> CreateServerTable(std::string_view name) override;
    bool ReadHeader(CTableProcess& table, CAutoBuffer& buffer) override;
    void TakeDescription(CTableProcess& registered, const CTableProcess& described) override;
    void SetBuySellRelabel(CTableProcess& table, bool on) override;
    void LoadEnumerations(CAutoBuffer& buffer) override;
    void ResetDerivatives() override;
    CTRowSet* FindDerivativesSet(std::string_view name) override;
    void RebuildDerivatives() override;

private:
    TableDataServices* m_services;
    EnumerationStore& m_enumerations;
    DerivativesTables& m_derivatives;
};

}  // namespace kestra::tables
