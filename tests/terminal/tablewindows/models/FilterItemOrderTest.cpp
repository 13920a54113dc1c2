// The order of the broker filter dialog's client lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "terminal/tablewindows/models/FilterItemOrder.h"

namespace kestra::tablewindows {
namespace {

TEST(CompareFilterItems, EqualItemsCompareEqualAndManySortWithinRange)
{
    const FilterItemTexts a{"C1", "NAME", "ACC", "D-1", "20240101"};
    for (int column : {0, 1, 2, 3, 4, 9})
        for (bool descending : {false, true}) {
            EXPECT_EQ(CompareFilterItems(a, a, column, descending), 0) << column;
        }
    FilterItemTexts b = a;
    b.nameUpper = "OTHER";
    EXPECT_EQ(CompareFilterItems(a, b, 1, false), -1);
    EXPECT_EQ(CompareFilterItems(b, a, 1, false), 1);
    EXPECT_EQ(CompareFilterItems(a, b, 1, true), 1);
    EXPECT_EQ(CompareFilterItems(a, b, 0, true), 0) << "the code decides column 0";

    // A thousand alike items: a comparator that never says "equal" makes the
    // sort run past the range (caught by the address sanitizer).
    std::vector<FilterItemTexts> items(1000, a);
    std::sort(items.begin(), items.end(),
              [](const auto& x, const auto& y) { return CompareFilterItems(x, y, 1, false) < 0; });
    std::sort(items.begin(), items.end(),
              [](const auto& x, const auto& y) { return CompareFilterItems(x, y, 4, true) < 0; });
    EXPECT_EQ(items.size(), 1000u);
}

}  // namespace
}  // namespace kestra::tablewindows
