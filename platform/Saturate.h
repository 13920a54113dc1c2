// A float turned into an integer within the integer's range. A bare cast of
// a value past either end of the type, or of one that is not a number, is
// undefined; every place that turns a float from a page, a file, a server or
// a host into a whole number goes through these.
#pragma once
#include <cstdint>

namespace kestra {

// x's whole part toward zero; a value past either end gives that end, one
// that is not a number gives 0.
std::int64_t TruncToInt64(long double x);
int TruncToInt(long double x);

// The same, rounded to the nearest whole number first (halves away from
// zero).
int RoundToInt(long double x);

}  // namespace kestra
