// The order of the broker filter dialog's client lists, kept free of the
// window layer so that it is tested in every build.
#pragma once
#include <string>

namespace kestra::tablewindows {

// The compared texts by column (0 code, 1 name, 2 account, 3 contract,
// 4 contract date; others as 1).
struct FilterItemTexts {
    std::string codeUpper, nameUpper, account, contractUpper, contractDate;
};
// -1, 0 or 1; equal texts compare equal in either direction, so that a sort
// of many alike items stays within its range and keeps their order.
int CompareFilterItems(const FilterItemTexts& a, const FilterItemTexts& b, int column, bool descending);

}  // namespace kestra::tablewindows
