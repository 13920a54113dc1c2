// What the market's transaction handlers share: the two answers and the
// checks of fixed-width fields.
#pragma once
#include <string>
#include <string_view>

#include "terminal/core/StrUtils.h"

namespace kestra::testing::fields {

inline constexpr std::string_view kAccepted = "OKK\n";
inline constexpr std::string_view kRefused = "EEE\n";

// One or more digits and nothing else.
inline bool Digits(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A positive whole number, zero-filled to its field.
inline bool Positive(std::string_view field)
{
    return Digits(field) && field.find_first_not_of('0') != std::string_view::npos;
}

// A signed fixed-point field: digits, a leading minus allowed.
inline bool Signed(std::string_view field)
{
    if (!field.empty() && field[0] == '-') field.remove_prefix(1);
    return Digits(field);
}

inline std::string Trimmed(std::string_view text) { return kestra::Trim(text); }

// Zero-filled digits as a plain number ("0000015" -> "15").
inline std::string Number(std::string_view digits)
{
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

}  // namespace kestra::testing::fields
