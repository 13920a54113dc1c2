/*
 * Compares two client-list items by the one text the column picks, and flips the sign for
 * descending order.
 */
#include "terminal/tablewindows/models/FilterItemOrder.h"

namespace kestra::tablewindows {

int CompareFilterItems(const FilterItemTexts& a, const FilterItemTexts& b, int column, bool descending)
{
    const auto text = [column](const FilterItemTexts& item) -> const std::string& {
        switch (column) {
        case 0: return item.codeUpper;
        case 2: return item.account;
        case 3: return item.contractUpper;
        case 4: return item.contractDate;
        default: return item.nameUpper;
        }
    };
    const int order = text(a).compare(text(b));
    // std::string::compare promises no more than a sign, so the result is narrowed to exactly -1,
    // 0 or 1.
    const int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    return descending ? -sign : sign;
}

}  // namespace kestra::tablewindows
