// The reference rows behind the lists of the forms that fill their own
// lists: a list entry carries the key of its table row and is looked up by
// it, so a row that is gone by the time the entry is chosen (the tables were
// reloaded) finds nothing, and a row that moved is still found.
#pragma once
#include <string>
#include <string_view>

#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderData.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/RowText.h"

namespace kestra::orderforms::rows {

// The stored text of a cell; empty when the table has no such column.
inline std::string Raw(const CTRow& row, std::string_view column) { return tables::CellText(row, column); }

inline bool HasColumn(const CTRowSet& set, std::string_view column) { return set.GetHeader().FindColumn(column) >= 0; }

// The row of the combo's chosen entry, found by the entry's key, or null;
// the caller holds the set's rows lock.
inline const CTRow* Chosen(const orders::IOrderCombo& combo, const CTRowSet* set, std::string_view column = {})
{
    return orders::ChosenRow(combo, set, column);
}

// Selects the first entry whose text equals `text`; returns its index or -1.
template <class Texts>
int SelectText(orders::IOrderCombo& combo, const Texts& texts, std::string_view text)
{
    for (int i = 0; i < static_cast<int>(texts.size()); ++i)
        if (texts[static_cast<std::size_t>(i)] == text) {
            combo.Select(i);
            return i;
        }
    return -1;
}

// A figure of the chosen instrument (its lot, its base price) as a form
// shows it: none while the list holds no instrument (one that left among
// them), never the figure of another.
inline std::string InstrumentFigure(orders::IOrderCombo& instruments, const std::string& text)
{
    return instruments.Selection() < 0 ? std::string() : text;
}

inline void SelectFirstIfNone(orders::IOrderCombo& combo)
{
    if (combo.Selection() < 0 && combo.Count() > 0) combo.Select(0);
}

using orders::ChoiceOf;
using orders::SettleChoice;

}  // namespace kestra::orderforms::rows
