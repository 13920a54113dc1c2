/*
 * Answers name and code lookups from the data store's reference row sets, mostly through two
 * helpers: CellByKey goes from a row's key to a displayed cell, FindByText from a displayed text
 * back to a key or stored cell. A result of nullopt means that the set, column or row wasn't
 * found, while a cell that is found but empty comes back as an empty string. SecurityShortName
 * works differently, going through code indexes and trying two sets in turn.
 */
#include "terminal/tables/StoreReferenceLookup.h"

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/DerivativesTables.h"

namespace kestra::tables {

namespace {

// The display text of a column of the row the key finds.
std::optional<std::string> CellByKey(const CTRowSet* set, std::string_view key, std::string_view column)
{
    if (!set) return std::nullopt;
    std::lock_guard lock(set->GetRowsLock());
    // The column is resolved first; without it the key search is skipped, as there would be
    // nothing to return.
    const int index = set->GetHeader().FindColumn(column);
    const CTRow* row = index >= 0 ? set->FindRow(key) : nullptr;
    if (!row) return std::nullopt;
    return row->GetDisplayText(index);
}

// The key (or another column's stored text) of the first row whose column
// shows the text, compared without case.
std::optional<std::string> FindByText(const CTRowSet* set, std::string_view column, std::string_view text,
                                      std::string_view resultColumn = {})
{
    if (!set) return std::nullopt;
    std::lock_guard lock(set->GetRowsLock());
    const int index = set->GetHeader().FindColumn(column);
    const int result = resultColumn.empty() ? -1 : set->GetHeader().FindColumn(resultColumn);
    // A result column that was asked for but is missing fails the lookup; falling back to the row
    // key would hand the caller a different kind of value.
    if (index < 0 || (!resultColumn.empty() && result < 0)) return std::nullopt;
    std::optional<std::string> found;
    // One buffer serves all rows, so the scan needn't create a new string for each.
    std::string shown;
    set->ForEachRow([&](const CTRow& row) {
        // The walk isn't broken off here, so after a match the remaining rows are merely passed
        // over. This keeps the first match when several rows show the same text.
        if (found) return;
        row.GetDisplayText(shown, index);
        if (cp1251::CompareNoCase(shown, text) == 0) found = result >= 0 ? row.GetText(result) : row.GetKey();
    });
    return found;
}

}  // namespace

// Without settings both decode switches read as off.
bool StoreReferenceLookup::DecodeSecboard() const { return m_settings && m_settings->DecodeSecboard(); }

bool StoreReferenceLookup::DecodeSeccode() const { return m_settings && m_settings->DecodeSeccode(); }

std::optional<std::string> StoreReferenceLookup::BoardName(std::string_view code) const
{
    return CellByKey(m_store.GetReferenceSet("boards"), code, "etc_boardname");
}

std::optional<std::string> StoreReferenceLookup::BoardCodeByName(std::string_view name) const
{
    // No result column is named, so the row's key comes back as the board code.
    return FindByText(m_store.GetReferenceSet("boards"), "etc_boardname", name);
}

// Tries the securities first and the derivatives instruments second, so a code present in both
// gets the security's name.
std::optional<std::string> StoreReferenceLookup::SecurityShortName(std::string_view code) const
{
    {
        const CTRowSet* set = m_store.GetReferenceSet("securities");
        std::lock_guard lock(set->GetRowsLock());
        // The index is read under the same lock as the rows, because the element it yields is used
        // as a row number in this set.
        const CTIndex& codes = m_store.GetSecuritiesCodeIndex();
        const int name = set->GetHeader().FindColumn("etc_shortname");
        const int element = codes.Find(code, nullptr);
        if (element >= 0) {
            // The code is a known security here, so a missing name column ends the lookup instead
            // of trying the derivatives.
            if (name < 0) return std::nullopt;
            // Elements are numbered as the rows were added.
            if (const CTRow* row = set->GetRow(element)) return row->GetDisplayText(name);
        }
    }
    // Not a security: perhaps a derivatives instrument (its own set and index,
    // so the securities' lock is released first).
    auto& derivatives = const_cast<CDataStorage&>(m_store).GetDerivatives();
    DerivativesSecInfoTable& instruments = derivatives.GetSecInfo();
    const CTRowSet* set = instruments.GetRowSet();
    std::lock_guard lock(set->GetRowsLock());
    // This element counts rows of the instruments' set; it can't be used with the securities'
    // rows.
    const int element = derivatives.GetCodeIndex().Find(code, nullptr);
    TableColumnRef& name = instruments.GetColumn(DerivativesSecInfoTable::kShortName);
    // GetIndex is used only after Resolve has succeeded.
    if (element < 0 || !name.Resolve()) return std::nullopt;
    const CTRow* row = set->GetRow(element);
    if (!row) return std::nullopt;
    return row->GetDisplayText(name.GetIndex());
}

std::optional<std::string> StoreReferenceLookup::SecurityCodeByShortName(std::string_view name) const
{
    // Returns the stored "etc_seccode" text, not the row's key, unlike the board and
    // payment-condition lookups.
    return FindByText(m_store.GetReferenceSet("securities"), "etc_shortname", name, "etc_seccode");
}

std::optional<std::string> StoreReferenceLookup::PayConditionName(std::string_view id) const
{
    return CellByKey(m_store.GetReferenceSet("rts_paycond"), id, "name");
}

std::optional<std::string> StoreReferenceLookup::PayConditionIdByName(std::string_view name) const
{
    return FindByText(m_store.GetReferenceSet("rts_paycond"), "name", name);
}

}  // namespace kestra::tables
