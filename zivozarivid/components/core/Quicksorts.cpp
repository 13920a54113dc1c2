#include "zivozarivid/components/core/Quicksorts.h"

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

int CompareTextNoCase(const char* a, const char* b) { return cp1251::CompareNoCase(a ? a : "", b ? b : ""); }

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
