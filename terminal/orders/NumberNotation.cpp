/*
 * Decides by scanning characters whether a text is a number, a date or a time, without changing
 * the text. The number checks split it at the first separator and allow only digits on either
 * side, so a second separator fails as a non-digit. StartsNotation applies the limits of a
 * notation, and FitsNotation adds the demand for a digit.
 */
#include "terminal/orders/NumberNotation.h"

namespace kestra::orders {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text, so "12" passes with no fraction; callers that need a digit test for it
// separately.
bool AllDigits(std::string_view text)
{
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

int TwoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

bool StartsNotation(std::string_view text, NumberNotation notation)
{
    if (notation.minus && !text.empty() && text[0] == '-') text.remove_prefix(1);
    const std::size_t separator = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, separator);
    const std::string_view fraction =
        separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
    // The size test below would let "12." through at 0 decimals, its fraction being empty.
    if (separator != std::string_view::npos && notation.decimals <= 0) return false;
    if (static_cast<int>(fraction.size()) > notation.decimals) return false;
    // Room for the decimals is set aside even when none are typed: digits 10 and decimals 2 leave
    // 8 whole digits.
    if (notation.digits > 0 &&
        static_cast<int>(whole.size()) + (notation.decimals > 0 ? notation.decimals : 0) > notation.digits)
        return false;
    return AllDigits(whole) && AllDigits(fraction);
}

bool FitsNotation(std::string_view text, NumberNotation notation)
{
    if (!StartsNotation(text, notation)) return false;
    for (char c : text)
        if (IsDigit(c)) return true;
    return false;
}

bool IsNumberShape(std::string_view unsignedText, bool wholeOnly)
{
    if (unsignedText.empty()) return true;
    const std::size_t separator = unsignedText.find_first_of(".,");
    const std::string_view whole = unsignedText.substr(0, separator);
    const std::string_view fraction =
        separator == std::string_view::npos ? std::string_view() : unsignedText.substr(separator + 1);
    if (!AllDigits(whole) || !AllDigits(fraction) || whole.size() + fraction.size() == 0) return false;
    // "5.00" passes as whole, "5.10" does not.
    return !wholeOnly || fraction.find_first_not_of('0') == std::string_view::npos;
}

bool IsDateText(std::string_view text)
{
    // Length and digits are tested first because TwoDigits reads fixed positions unchecked.
    if (text.size() != 8 || !AllDigits(text)) return false;
    const int year = TwoDigits(text, 0) * 100 + TwoDigits(text, 2);
    const int month = TwoDigits(text, 4), day = TwoDigits(text, 6);
    if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsTimeText(std::string_view text)
{
    // Both "240000" and "235960" are refused.
    return text.size() == 6 && AllDigits(text) && TwoDigits(text, 0) < 24 && TwoDigits(text, 2) < 60 &&
           TwoDigits(text, 4) < 60;
}

}  // namespace kestra::orders
