/*
 * Builds server tables as CTableData and passes the steps that only such a table understands on to
 * it. The other calls feed the enumeration store and the two derivatives sets, instruments and
 * accounts, all held by reference. Callers see only CTableProcess, so each table step finds the
 * concrete type again with dynamic_cast.
 */
#include "terminal/tables/TableDataFactory.h"

#include <mutex>

#include "terminal/tables/CTableData.h"
#include "terminal/tables/DerivativesTables.h"
#include "terminal/tables/EnumerationStore.h"

namespace kestra::tables {

std::shared_ptr<CTableProcess> TableDataFactory::CreateServerTable(std::string_view name)
{
    return std::make_shared<CTableData>(name, m_services);
}

bool TableDataFactory::ReadHeader(CTableProcess& table, CAutoBuffer& buffer)
{
    // A table of another kind has no header to read here: the buffer is left untouched and the
    // answer counts as success.
    if (auto* data = dynamic_cast<CTableData*>(&table)) return data->ReadHeader(buffer);
    return true;
}

void TableDataFactory::TakeDescription(CTableProcess& registered, const CTableProcess& described)
{
    auto* data = dynamic_cast<CTableData*>(&registered);
    const auto* description = dynamic_cast<const CTableData*>(&described);
    // Both sides must be CTableData; otherwise the registered table keeps the description it has.
    if (data && description) data->TakeDescription(*description);
}

void TableDataFactory::SetBuySellRelabel(CTableProcess& table, bool on)
{
    if (auto* data = dynamic_cast<CTableData*>(&table)) data->SetBuySellRelabel(on);
}

void TableDataFactory::LoadEnumerations(CAutoBuffer& buffer) { m_enumerations.LoadEnumerations(buffer); }

// Both row locks are taken in one scoped_lock, whose deadlock avoidance makes their order
// irrelevant.
void TableDataFactory::ResetDerivatives()
{
    // Merges of derivatives tables read the instruments meanwhile.
    std::scoped_lock lock(m_derivatives.GetSecInfo().GetRowSet()->GetRowsLock(),
                          m_derivatives.GetAccounts().GetRowSet()->GetRowsLock());
    m_derivatives.Reset();
}

CTRowSet* TableDataFactory::FindDerivativesSet(std::string_view name)
{
    if (name == m_derivatives.GetSecInfo().GetTableName()) return m_derivatives.GetSecInfo().GetRowSet();
    if (name == m_derivatives.GetAccounts().GetTableName()) return m_derivatives.GetAccounts().GetRowSet();
    return nullptr;
}

void TableDataFactory::RebuildDerivatives()
{
    std::lock_guard lock(m_derivatives.GetSecInfo().GetRowSet()->GetRowsLock());
    m_derivatives.Rebuild();
}

}  // namespace kestra::tables
