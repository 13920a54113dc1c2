/*
 * Feeds random keys to the typed quicksorts and checks the outcome against std::sort in both
 * directions. What gets sorted is an array of items, each pairing a row pointer with a pointer to
 * that row's key. CheckSort does the shared work for keys with a less-than of their own, while the
 * text test repeats its steps by hand, since a text's key points at its first character. Row
 * pointers are plain numbers in disguise, so that after a sort a row can be turned back into the
 * index of the key it began with.
 */
#include "zivozarivid/components/core/Quicksorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

// Counting from 1 keeps row 0 from being a null pointer: row 0 is stored as 1, and IndexOf takes
// the 1 off again.
void* RowOf(std::size_t i) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1)); }
std::size_t IndexOf(void* row) { return reinterpret_cast<std::uintptr_t>(row) - 1; }

// Sorts the keys through the items both ways and checks each result against
// std::sort: the items are a permutation of the rows, each still carrying its
// own key, and the key sequence matches std::sort's position by position (up
// to keys that compare equivalent).
template <class K>
void CheckSort(const std::vector<K>& keys, void (*sort)(TSortItem<K>*, int, bool),
               const std::function<bool(const K&, const K&)>& less, const std::function<const K*(const K&)>& addr)
{
    for (const bool ascending : {true, false}) {
        auto items = AllocSortItems<K>(static_cast<int>(keys.size()));
        // The items are filled anew for each direction, so the descending sort also starts from
        // the keys' own order and not from the ascending result.
        for (std::size_t i = 0; i < keys.size(); ++i)
            items[i] = {RowOf(i), addr(keys[i])};
        sort(items.data(), static_cast<int>(items.size()), ascending);

        std::vector<bool> seen(keys.size());
        for (const auto& it : items) {
            const std::size_t r = IndexOf(it.Row);
            ASSERT_LT(r, keys.size());
            ASSERT_FALSE(seen[r]);
            seen[r] = true;
            // Addresses are compared, not values, so a row swapped without its key is caught even
            // when the two keys are equal.
            ASSERT_EQ(it.Key, addr(keys[r]));
        }
        std::vector<const K*> expected;
        for (const auto& k : keys)
            expected.push_back(addr(k));
        // Descending order swaps the arguments instead of negating the result: a negated less-than
        // would be true for equal keys, which std::sort does not allow.
        std::sort(expected.begin(), expected.end(),
                  [&](const K* x, const K* y) { return ascending ? less(*x, *y) : less(*y, *x); });
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const K& got = *items[i].Key;
            const K& want = *expected[i];
            // Neither sort has to keep equal keys in their first order, so a position passes when
            // neither key is less than the other. A failed assertion leaves only CheckSort, and
            // the calling test goes on.
            ASSERT_FALSE(less(got, want) || less(want, got)) << "position " << i << (ascending ? " asc" : " desc");
        }
    }
}

template <class K>
const K* Self(const K& k)
{
    // The argument must be the stored key itself, because the address outlives the call and is
    // later compared.
    return &k;
}

class Quicksorts : public ::testing::Test {
protected:
    // Each test gets a new fixture, so its numbers start from the same seed whichever tests ran
    // before.
    std::mt19937 rng{57};
    // Gives 0 to n - 1; n must be above zero, or the remainder divides by zero.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    std::vector<int> Sizes() { return {0, 1, 2, 3, 7, 100, 1000}; }
};

TEST_F(Quicksorts, IntegersAndBooleansAgreeWithStdSort)
{
    for (const int n : Sizes()) {
        std::vector<TKestraInt> ints(static_cast<std::size_t>(n));
        // About a quarter are null and the rest lie in -10 to 9, so 1000 keys are full of
        // duplicates.
        for (auto& v : ints)
            v.Value = Pick(4) == 0 ? TKestraInt::kNull : Pick(20) - 10;
        CheckSort<TKestraInt>(ints, QuickSortInteger, std::less<TKestraInt>(), Self<TKestraInt>);
        std::vector<TKestraBool> bools(static_cast<std::size_t>(n));
        for (auto& v : bools)
            v.Value = Pick(2) == 1;
        CheckSort<TKestraBool>(bools, QuickSortBool, std::less<TKestraBool>(), Self<TKestraBool>);
    }
}

TEST_F(Quicksorts, DatesTimesAndDateTimesAgreeWithStdSort)
{
    for (const int n : Sizes()) {
        std::vector<TKestraDate> dates(static_cast<std::size_t>(n));
        std::vector<TKestraTime> times(static_cast<std::size_t>(n));
        std::vector<TKestraDateTime> stamps(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // About one in five keeps its default state. The rest fall on 3 * 12 * 3 = 108 dates
            // and 3 * 2 = 6 times.
            if (Pick(5) != 0) dates[static_cast<std::size_t>(i)].Set(2020 + Pick(3), 1 + Pick(12), 1 + Pick(3));
            if (Pick(5) != 0) times[static_cast<std::size_t>(i)].Set(Pick(3), Pick(2), 0, 0);
            // Date and time are drawn from separate positions, so a stamp may have one part set
            // and the other not. Positions after i are still unset at this point.
            stamps[static_cast<std::size_t>(i)].Date = dates[static_cast<std::size_t>(Pick(n))];
            stamps[static_cast<std::size_t>(i)].Time = times[static_cast<std::size_t>(Pick(n))];
        }
        CheckSort<TKestraDate>(dates, QuickSortDate, std::less<TKestraDate>(), Self<TKestraDate>);
        CheckSort<TKestraTime>(times, QuickSortTime, std::less<TKestraTime>(), Self<TKestraTime>);
        CheckSort<TKestraDateTime>(stamps, QuickSortDateTime, std::less<TKestraDateTime>(), Self<TKestraDateTime>);
    }
}

TEST_F(Quicksorts, FixedSortsByValueWithNullLastAscending)
{
    for (const int n : Sizes()) {
        std::vector<TKestraFixed> keys(static_cast<std::size_t>(n));
        for (auto& k : keys) {
            // Equal values written with different decimals are duplicates too.
            const int d = Pick(3);
            // The raw number holds the decimals in its low four bits and the scaled value above
            // them: 5 is 5 * 16 = 80 with no decimals and 5 * 100 * 16 + 2 = 8002 with two.
            k = TKestraFixed::FromRaw(static_cast<std::int64_t>(Pick(21) - 10) * TKestraFixed::Pow10(d) * 16 + d);
            if (Pick(6) == 0) k.SetNull();
        }
        auto byValue = [](const TKestraFixed& x, const TKestraFixed& y) { return x < y; };
        CheckSort<TKestraFixed>(keys, QuickSortFixed, byValue, Self<TKestraFixed>);
    }
    // The comparison above takes the place of null from operator<; here it is pinned down without
    // it.
    std::vector<TKestraFixed> keys(3);
    keys[0].SetNull();
    keys[1].SetStr("5");
    keys[2].SetStr("-5");
    auto items = AllocSortItems<TKestraFixed>(3);
    for (int i = 0; i < 3; ++i)
        items[static_cast<std::size_t>(i)] = {RowOf(static_cast<std::size_t>(i)), &keys[static_cast<std::size_t>(i)]};
    QuickSortFixed(items.data(), 3, true);
    EXPECT_TRUE(items[2].Key->IsNull());
    // This sort starts from the ascending result, so its input is in exactly the reverse order.
    QuickSortFixed(items.data(), 3, false);
    EXPECT_TRUE(items[0].Key->IsNull());
}

TEST_F(Quicksorts, TextsIgnoreLetterCaseInBothAlphabets)
{
    const std::string words[] = {"apple", "APPLE", "Banana", "banana", "cherry", W("яблоко"), W("ЯБЛОКО"),
                                 W("Ёж"), W("ёж"), "",       "b",      "B",      "a1",        "A10"};
    for (const int n : Sizes()) {
        std::vector<std::string> texts(static_cast<std::size_t>(n));
        for (auto& t : texts)
            t = words[Pick(static_cast<int>(std::size(words)))];
        // The reference must be to a character inside a stored text, since its address is read on
        // as the whole string. A copied char would have no text behind it.
        auto noCase = [](const char& x, const char& y) { return CompareTextNoCase(&x, &y) < 0; };
        auto items = AllocSortItems<char>(n);
        // Texts are keyed by their first character: CheckSort works on K = char
        // through the addresses of the stored texts.
        std::vector<const char*> ptrs;
        // The pointers stay good only while texts is neither resized nor changed.
        for (auto& t : texts)
            ptrs.push_back(t.c_str());
        for (const bool ascending : {true, false}) {
            for (std::size_t i = 0; i < ptrs.size(); ++i)
                items[i] = {RowOf(i), ptrs[i]};
            QuickSortStrings(items.data(), n, ascending);
            std::vector<const char*> expected = ptrs;
            std::sort(expected.begin(), expected.end(),
                      [&](const char* x, const char* y) { return ascending ? noCase(*x, *y) : noCase(*y, *x); });
            std::vector<bool> seen(ptrs.size());
            for (std::size_t i = 0; i < ptrs.size(); ++i) {
                const std::size_t r = IndexOf(items[i].Row);
                ASSERT_FALSE(seen[r]);
                seen[r] = true;
                ASSERT_EQ(items[i].Key, ptrs[r]);
                ASSERT_EQ(CompareTextNoCase(items[i].Key, expected[i]), 0) << i;
            }
        }
    }
    EXPECT_EQ(CompareTextNoCase("Apple", "aPPLE"), 0);
    EXPECT_EQ(CompareTextNoCase(W("Ёж").c_str(), W("ёЖ").c_str()), 0);
    EXPECT_LT(CompareTextNoCase("a", "B"), 0);
}

// Texts compare as the user's language orders them: signs and digits, then
// Latin letters, then the Cyrillic letters in alphabet order, each letter of
// the other Cyrillic alphabets beside the one it goes with (Ё after Е, not
// before А as its code would put it).
TEST_F(Quicksorts, TextsInTheOrderOfTheAlphabetWithYoBesideYe)
{
    // Е and Ё are neighbours, not equals: "ёж" stands after "Ель", though ж comes before л,
    // because the first letter already decides.
    const std::string ascending[] = {
        "",        "-",          "1",      "A",     "alpha",    "Beta",    W("газпром"), W("Ґанок"),
        W("Дон"),  W("ежевика"), W("Ель"), W("ёж"), W("Ёлка"),  W("Єва"),  W("жук"),     W("иней"),
        W("Іван"), W("їжак"),    W("йод"), W("Уж"), W("Ўсход"), W("фаза"), W("Яндекс"),
    };
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(CompareTextNoCase(ascending[i].c_str(), ascending[i + 1].c_str()), 0) << i;
        EXPECT_GT(CompareTextNoCase(ascending[i + 1].c_str(), ascending[i].c_str()), 0) << i;
    }
    EXPECT_EQ(CompareTextNoCase(W("ЁЛКА").c_str(), W("ёлка").c_str()), 0);
    EXPECT_EQ(CompareTextNoCase(W("Ўсход").c_str(), W("ўСХОД").c_str()), 0);
}

TEST_F(Quicksorts, FewerThanTwoItemsAreLeftAlone)
{
    TKestraInt k(1);
    TSortItem<TKestraInt> one{RowOf(0), &k};
    QuickSortInteger(&one, 1, true);
    EXPECT_EQ(one.Row, RowOf(0));
    // With a count of 0 the array pointer may be null, so the sort must not read through it.
    QuickSortInteger(nullptr, 0, false);
}

}  // namespace
}  // namespace kestra::components
