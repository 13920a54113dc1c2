// Numeric text helpers of the package's utility unit: the check that a text
// may become a decimal number while it is being typed, and fixed-point
// formatting with a given count of decimals.
#pragma once
#include <string>
#include <string_view>

namespace kestra::components {

// True for the empty text and for texts of digits with at most one decimal
// separator (which must be `separator`, never the other of "." and ",") and at
// most one "-", which must come first. Partial texts such as "-" or "5." pass.
bool CheckStrFloat(std::string_view s, char separator);

// Fixed-point notation with exactly `digits` decimals, "." as the separator and
// no leading blanks.
std::string FloatToStrDigits(long double x, int digits);

}  // namespace kestra::components
