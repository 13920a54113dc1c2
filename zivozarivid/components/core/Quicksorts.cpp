#include "zivozarivid/components/core/Quicksorts.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

// A Hoare partition whose pivot is followed through the exchanges, so the
// scans always stop at it. Recurses on the left part, loops on the right.
template <class K, class Less>
void Sort(TSortItem<K>* a, int lo, int hi, bool ascending, const Less& less)
{
    while (lo < hi) {
        int i = lo, j = hi, p = lo + (hi - lo) / 2;
        do {
            if (ascending) {
                while (less(*a[i].Key, *a[p].Key))
                    ++i;
                while (less(*a[p].Key, *a[j].Key))
                    --j;
            } else {
                while (less(*a[p].Key, *a[i].Key))
                    ++i;
                while (less(*a[j].Key, *a[p].Key))
                    --j;
            }
            if (i <= j) {
                std::swap(a[i], a[j]);
                if (p == i) {
                    p = j;
                } else if (p == j) {
                    p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j) Sort(a, lo, j, ascending, less);
        lo = i;
    }
}

template <class K>
void SortByOperator(TSortItem<K>* items, int n, bool ascending)
{
    if (items && n > 1) Sort(items, 0, n - 1, ascending, [](const K& x, const K& y) { return x < y; });
}

}  // namespace

namespace {

// The capital Cyrillic letters of Windows-1251 in the order of their
// alphabets, each beside the letter it goes with: Ґ after Г, Ё and Є after Е,
// І, Ї and Й after И, Ў after У, and the Serbian and Macedonian letters where
// those alphabets put them.
constexpr unsigned char kCyrillic[] = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xA5, 0xC4, 0x80, 0x81, 0xC5, 0xA8, 0xAA, 0xC6, 0xC7, 0xBD, 0xC8, 0xB2,
    0xAF, 0xC9, 0xA3, 0xCA, 0xCB, 0x8A, 0xCC, 0xCD, 0x8C, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0x8E, 0x8D,
    0xD3, 0xA1, 0xD4, 0xD5, 0xD6, 0xD7, 0x8F, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
};

// Where a character sorts once capital and small letters are one: the
// Cyrillic letters in alphabet order after every other character, which keep
// the order of their codes.
const std::array<std::uint16_t, 256>& SortWeights()
{
    static const std::array<std::uint16_t, 256> weights = [] {
        std::array<std::uint16_t, 256> w{};
        for (int c = 0; c < 256; ++c)
            w[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(c);
        for (std::size_t i = 0; i < std::size(kCyrillic); ++i)
            w[kCyrillic[i]] = static_cast<std::uint16_t>(0x100 + i);
        std::array<std::uint16_t, 256> folded{};
        for (int c = 0; c < 256; ++c)
            folded[static_cast<std::size_t>(c)] = w[static_cast<unsigned char>(cp1251::ToUpper(static_cast<char>(c)))];
        return folded;
    }();
    return weights;
}

}  // namespace

int CompareTextNoCase(const char* a, const char* b)
{
    const auto& weight = SortWeights();
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        const int wx = *x ? weight[*x] : -1, wy = *y ? weight[*y] : -1;
        if (wx != wy) return wx < wy ? -1 : 1;
        if (wx < 0) return 0;
    }
}

void QuickSortStrings(TSortItem<char>* items, int n, bool ascending)
{
    if (items && n > 1)
        Sort(items, 0, n - 1, ascending, [](const char& x, const char& y) { return CompareTextNoCase(&x, &y) < 0; });
}

void QuickSortFixed(TSortItem<TKestraFixed>* items, int n, bool ascending)
{
    // By the float image, in which null is above every number.
    if (items && n > 1)
        Sort(items, 0, n - 1, ascending,
             [](const TKestraFixed& x, const TKestraFixed& y) { return x.ToFloat() < y.ToFloat(); });
}

void QuickSortDate(TSortItem<TKestraDate>* items, int n, bool ascending) { SortByOperator(items, n, ascending); }
void QuickSortTime(TSortItem<TKestraTime>* items, int n, bool ascending) { SortByOperator(items, n, ascending); }
void QuickSortDateTime(TSortItem<TKestraDateTime>* items, int n, bool ascending)
{
    SortByOperator(items, n, ascending);
}
void QuickSortInteger(TSortItem<TKestraInt>* items, int n, bool ascending) { SortByOperator(items, n, ascending); }
void QuickSortBool(TSortItem<TKestraBool>* items, int n, bool ascending) { SortByOperator(items, n, ascending); }

}  // namespace kestra::components
