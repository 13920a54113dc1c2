/*
 * Checks CTIndex, an index of string keys that keeps two numberings: elements count in order of
 * addition, positions count in sorted order. GetAt turns a position into an element and
 * GetPosition turns an element into a position, while Add and SetKey answer with the position the
 * element landed on and Find with an element. The first tests pin single rules on small indexes;
 * the last runs random operations against a reference model that orders by key and placement
 * number.
 */
#include <gtest/gtest.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <random>
#include <unordered_map>

#include "terminal/tables/CTIndex.h"

namespace {

TEST(CTIndex, AddKeepsKeysInOrder)
{
    CTIndex index;
    // The answer is the place at the moment of adding: "b" got 0, then "a" took 0 and pushed it
    // on, so element 0 is read at position 1 below.
    EXPECT_EQ(index.Add("b"), 0);
    EXPECT_EQ(index.Add("a"), 0);
    EXPECT_EQ(index.Add("c"), 2);
    EXPECT_EQ(index.GetAt(0), 1);
    EXPECT_EQ(index.GetAt(1), 0);
    EXPECT_EQ(index.GetAt(2), 2);
    EXPECT_EQ(index.GetAt(3), -1);
    EXPECT_EQ(index.GetPosition(0), 1);
    EXPECT_EQ(index.GetPosition(7), -1);
    EXPECT_EQ(index.Find("c"), 2);
    EXPECT_EQ(index.Find("x"), -1);
    EXPECT_TRUE(index.Contains("a"));
}

TEST(CTIndex, EqualKeyLandsAfterTheOnePresent)
{
    CTIndex index;
    index.Add("a");
    index.Add("b");
    index.Add("c");
    // Element 1 already holds "b" at position 1, so the new element 3 goes to 2 and "c" moves on
    // to 3.
    EXPECT_EQ(index.Add("b"), 2);
    EXPECT_EQ(index.GetAt(1), 1);
    EXPECT_EQ(index.GetAt(2), 3);
    // Re-keying to an equal key puts the element after the equal ones too.
    EXPECT_EQ(index.SetKey(0, "b"), 2);
    EXPECT_EQ(index.GetAt(0), 1);
    EXPECT_EQ(index.GetAt(1), 3);
    EXPECT_EQ(index.GetAt(2), 0);
    // An unchanged key does not move.
    EXPECT_EQ(index.SetKey(3, "b"), 1);
    EXPECT_EQ(index.SetKey(9, "b"), -1);
}

TEST(CTIndex, RemoveRenumbersLaterElements)
{
    CTIndex index;
    index.Add("b");
    index.Add("a");
    index.Add("c");
    // The argument is an element number, not a position: this takes out "b", and elements 1 and 2
    // become 0 and 1.
    index.Remove(0);
    ASSERT_EQ(index.GetCount(), 2);
    EXPECT_EQ(index.GetKey(0), "a");
    EXPECT_EQ(index.GetKey(1), "c");
    EXPECT_EQ(index.GetAt(0), 0);
    EXPECT_EQ(index.GetAt(1), 1);
    index.Remove(5);  // out of range: nothing
    EXPECT_EQ(index.GetCount(), 2);
    EXPECT_THROW(index.GetKey(2), std::invalid_argument);
}

TEST(CTIndex, BytesCompareUnsignedAndCaseMatters)
{
    CTIndex index;
    // As a signed char this byte would be negative and sort before "Z"; the expected order Z, z,
    // \xC0 holds only for unsigned comparison.
    index.Add("\xC0");  // a Cyrillic capital letter: above every Latin one
    index.Add("z");
    index.Add("Z");
    EXPECT_EQ(index.GetAt(0), 2);
    EXPECT_EQ(index.GetAt(1), 1);
    EXPECT_EQ(index.GetAt(2), 0);
    EXPECT_EQ(index.Find("z"), 1);
}

TEST(CTIndex, DescendingReadsPositionsMirrored)
{
    CTIndex index;
    index.Add("a");
    index.Add("b");
    index.SetAscending(false);
    EXPECT_EQ(index.GetAt(0), 1);
    EXPECT_EQ(index.GetPosition(0), 1);
    // The largest key is read first in descending order, so the answer is the mirrored position 0,
    // not 2.
    EXPECT_EQ(index.Add("c"), 0);
}

TEST(CTIndex, FindGivesAHintNextToTheMissingKey)
{
    CTIndex index;
    int hint = 0;
    EXPECT_EQ(index.Find("m", &hint), -1);
    // With no keys there is no neighbour to point to.
    EXPECT_EQ(hint, -1);
    index.Add("k");
    index.Add("p");
    EXPECT_EQ(index.Find("m", &hint), -1);
    // The hint falls on "k", the key below "m". Before the first key it stays on the first, 0, and
    // past the end it stays on the last, 1, so in a filled index it names an existing place here.
    EXPECT_EQ(hint, 0);
    EXPECT_EQ(index.Find("a", &hint), -1);
    EXPECT_EQ(hint, 0);
    EXPECT_EQ(index.Find("z", &hint), -1);
    EXPECT_EQ(hint, 1);
}

// The reference: elements in order of addition, each with its key and the
// sequence number of its last placement; sorted order is (key, sequence).
using Placed = std::pair<std::string, uint64_t>;
using OrderedSet = __gnu_pbds::tree<Placed, __gnu_pbds::null_type, std::less<Placed>, __gnu_pbds::rb_tree_tag,
                                    __gnu_pbds::tree_order_statistics_node_update>;

TEST(CTIndex, RandomOperationsMatchAReferenceModel)
{
    // The fixed seed repeats the same sequence of operations on each run.
    std::mt19937 rng(20240611);
    CTIndex index;
    std::vector<Placed> elements;
    OrderedSet sorted;
    uint64_t sequence = 0;
    auto randomKey = [&] {
        // Few distinct keys, so that equal keys are common.
        std::string key(1 + rng() % 3, 'a');
        for (char& c : key)
            c = static_cast<char>('a' + rng() % 4);
        return key;
    };
    auto verifyAll = [&] {
        ASSERT_EQ(index.GetCount(), static_cast<int>(elements.size()));
        for (size_t e = 0; e < elements.size(); ++e) {
            // order_of_key counts the entries strictly below this one; as sequence numbers are
            // unique, that count is the exact position even among equal keys.
            const int position = static_cast<int>(sorted.order_of_key(elements[e]));
            ASSERT_EQ(index.GetPosition(static_cast<int>(e)), position);
            ASSERT_EQ(index.GetAt(position), static_cast<int>(e));
            ASSERT_EQ(index.GetKey(static_cast<int>(e)), elements[e].first);
            const int found = index.Find(elements[e].first);
            ASSERT_GE(found, 0);
            // Only the keys are compared, since with duplicates Find may give another element than
            // e.
            ASSERT_EQ(elements[found].first, elements[e].first);
        }
    };
    for (int op = 0; op < 100000; ++op) {
        const unsigned choice = rng() % 10;
        // Above 1500 elements the draws meant for adding fall through to re-keying, while removals
        // go on, which bounds the cost of verifyAll.
        const bool shrink = elements.size() > 1500;
        if (elements.empty() || (choice < 4 && !shrink)) {
            Placed placed{randomKey(), ++sequence};
            const int position = index.Add(placed.first);
            elements.push_back(placed);
            sorted.insert(placed);
            ASSERT_EQ(position, static_cast<int>(sorted.order_of_key(placed)));
        } else if (choice < 7) {
            const size_t e = rng() % elements.size();
            const std::string key = randomKey();
            const int position = index.SetKey(static_cast<int>(e), key);
            // An equal key must keep its old sequence number, because SetKey leaves such an
            // element where it is.
            if (key != elements[e].first) {
                sorted.erase(elements[e]);
                elements[e] = {key, ++sequence};
                sorted.insert(elements[e]);
            }
            ASSERT_EQ(position, static_cast<int>(sorted.order_of_key(elements[e])));
        } else {
            const size_t e = rng() % elements.size();
            index.Remove(static_cast<int>(e));
            sorted.erase(elements[e]);
            // Erasing shifts the later elements down by one, the same renumbering as Remove.
            elements.erase(elements.begin() + static_cast<long>(e));
        }
        if (op % 5000 == 0) verifyAll();
    }
    verifyAll();
}

}  // namespace
