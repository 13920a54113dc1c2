/*
 * Keeps a bar's indicator values sorted by serial and finds them by binary search. Looking up,
 * storing and removing share one search, which gives the place where a serial is or would go, so
 * each must check the key found there. Inserting at that place keeps the order the search depends
 * on.
 */
#include "terminal/charts/IndicatorValue.h"

#include <algorithm>

namespace {
auto FindSerial(auto& values, long serial)
{
    return std::lower_bound(values.begin(), values.end(), serial,
                            [](const auto& entry, long key) { return entry.first < key; });
}
}  // namespace

const CIndicatorValue* CIndicatorValueMap::Lookup(long serial) const
{
    const auto it = FindSerial(values_, serial);
    return it != values_.end() && it->first == serial ? &it->second : nullptr;
}

void CIndicatorValueMap::SetAt(long serial, const CIndicatorValue& value)
{
    const auto it = FindSerial(values_, serial);
    if (it != values_.end() && it->first == serial)
        it->second = value;
    else
        values_.insert(it, {serial, value});
}

bool CIndicatorValueMap::RemoveKey(long serial)
{
    const auto it = FindSerial(values_, serial);
    if (it == values_.end() || it->first != serial) return false;
    values_.erase(it);
    return true;
}

bool CIndicatorValueMap::GetExtremes(double& max, double& min, long serial, int mode) const
{
    bool found = false;
    double hi = 0.0;
    double lo = 0.0;
    auto take = [&](double v) {
        // The first value sets both bounds; otherwise the starting 0.0 would stay the minimum of,
        // say, 5 and 7.
        if (!found || v > hi) hi = v;
        if (!found || v < lo) lo = v;
        found = true;
    };
    for (const auto& [key, value] : values_) {
        if (serial >= 0) {
            if (mode == kAllExceptSerial && key == serial) continue;
            if (mode == kOnlySerial && key != serial) continue;
        }
        take(value.first);
        if (value.hasSecond) take(value.second);
        if (value.hasThird) take(value.third);
    }
    // The outputs are written past this point alone, so a caller's bounds survive an empty
    // selection.
    if (!found) return false;
    max = hi;
    min = lo;
    return true;
}
