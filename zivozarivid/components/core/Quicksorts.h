// The typed sorts of the table: an array of sort items (a row and a reference
// to its key in the sorted column) is put in order by the key. The keys are
// never copied; items are exchanged whole. The sort is not stable.
#pragma once
#include <vector>

#include "zivozarivid/components/core/KestraTypes.h"
#include "zivozarivid/components/core/MoneyType.h"

namespace kestra::components {

template <class K>
struct TSortItem {
    void* Row = nullptr;
    const K* Key = nullptr;  // for texts, the first character of a C text
};

// Storage for n items whose keys are of the given type.
template <class K>
std::vector<TSortItem<K>> AllocSortItems(int n)
{
    return std::vector<TSortItem<K>>(n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The one case-insensitive text order of the table (Windows-1251 texts), the
// order of the user's language: the Cyrillic letters in alphabet order (Ё
// beside Е) after Latin letters, digits and signs. The full sort and the
// placement of appended rows both use it.
int CompareTextNoCase(const char* a, const char* b);

// Each sorts positions 0 to n - 1; ascending when the flag is true.
void QuickSortStrings(TSortItem<char>* items, int n, bool ascending);
void QuickSortFixed(TSortItem<TKestraFixed>* items, int n, bool ascending);
void QuickSortDate(TSortItem<TKestraDate>* items, int n, bool ascending);
void QuickSortTime(TSortItem<TKestraTime>* items, int n, bool ascending);
void QuickSortDateTime(TSortItem<TKestraDateTime>* items, int n, bool ascending);
void QuickSortInteger(TSortItem<TKestraInt>* items, int n, bool ascending);
void QuickSortBool(TSortItem<TKestraBool>* items, int n, bool ascending);

}  // namespace kestra::components
