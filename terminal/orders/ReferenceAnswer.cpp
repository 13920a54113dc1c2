/*
 * Answers whether a keyed row is in the reference sets, which the constructor takes hold of and
 * m_reading keeps held. Each lookup first asks Current, so a set is not touched while its rows
 * belong to an old session. RowRefusal turns the resulting state into the text that stops an
 * order.
 */
#include "terminal/orders/ReferenceAnswer.h"

#include <mutex>

#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orders {

ReferenceAnswer::ReferenceAnswer(const OrderServices& services, bool wait)
    : m_services(services), m_reading(services.HoldReferenceSets(wait))
{
}

RowState ReferenceAnswer::Row(std::string_view set, std::string_view column, std::string_view key) const
{
    return Read(set, column, key, nullptr);
}

RowState ReferenceAnswer::Read(std::string_view set, std::string_view column, std::string_view key,
                               const std::function<void(const CTRow&)>& read) const
{
    // The old session's rows are no answer: neither the row found nor the one missing.
    if (!Current()) return RowState::Unread;
    const CTRowSet* rows = m_services.ReferenceSet(set);
    // A missing set or an empty key gives Gone, not Unread, so the refusal names the entry instead
    // of the lists being updated.
    if (!rows || key.empty()) return RowState::Gone;
    std::lock_guard lock(rows->GetRowsLock());
    const CTRow* row = FindKeyedRow(rows, column, key);
    if (!row) return RowState::Gone;
    // The callback runs with the rows lock still held, so the row cannot change under it.
    if (read) read(*row);
    return RowState::There;
}

RowState ReferenceAnswer::Code(bool listed) const
{
    if (!Current()) return RowState::Unread;
    return listed ? RowState::There : RowState::Gone;
}

std::string RowRefusal(RowState state, std::string_view caption, std::string_view entry)
{
    switch (state) {
    case RowState::There: return {};
    case RowState::Gone: return RowGoneText(caption, entry);
    case RowState::Unread: return ListsBeingUpdatedText();
    }
    return {};
}

}  // namespace kestra::orders
