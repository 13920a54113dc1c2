#include "platform/Saturate.h"

#include <climits>
#include <cmath>

namespace kestra {

std::int64_t TruncToInt64(long double x)
{
    // Both ends are exact in a long double of a 64-bit mantissa, and the
    // minimum in any double; the maximum of a plain double rounds up to
    // 2^63, which the comparison still sends to the end.
    constexpr long double kLeast = static_cast<long double>(INT64_MIN);
    constexpr long double kMost = static_cast<long double>(INT64_MAX);
    if (std::isnan(x)) return 0;
    if (x <= kLeast) return INT64_MIN;
    if (x >= kMost) return INT64_MAX;
    return static_cast<std::int64_t>(std::trunc(x));
}

int TruncToInt(long double x)
{
    if (std::isnan(x)) return 0;
    if (x <= INT_MIN) return INT_MIN;
    if (x >= INT_MAX) return INT_MAX;
    return static_cast<int>(std::trunc(x));
}

int RoundToInt(long double x) { return std::isnan(x) ? 0 : TruncToInt(std::round(x)); }

}  // namespace kestra
