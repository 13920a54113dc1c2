// How a number an order carries may be written: digits, at most one decimal
// separator ("." or ",") followed by at most so many decimals, and a leading
// minus only where the value may be negative. The forms' number edits accept
// only such text, and the transaction texts refuse anything else, so a
// mistyped "1O" or "+12.5" never reaches the server as another number.
#pragma once
#include <string>
#include <string_view>

namespace kestra::orders {

struct NumberNotation {
    int decimals = 0;    // digits allowed after the separator; 0: a whole number
    bool minus = false;  // a leading "-" allowed
    // At most this many whole digits plus `decimals` (0: no limit but the
    // field's length), as a number edit counts them.
    int digits = 0;
    friend bool operator==(const NumberNotation&, const NumberNotation&) = default;
};

// True when `text` is a number of the notation (at least one digit; no
// blanks, no "+"). An empty text is not a number.
bool FitsNotation(std::string_view text, NumberNotation notation);
// True when more typing can make `text` a number of the notation: it is one
// already, or its start ("", "-", "12.").
bool StartsNotation(std::string_view text, NumberNotation notation);

// The shape of a number in a transaction text once its blanks and
// apostrophes are gone and its leading "-" is taken: digits with at most one
// separator. `wholeOnly`: any fraction must be zeros (a whole number written
// with a zero fraction is still that number). Empty text is allowed (it reads
// as zero); a lone separator is not.
bool IsNumberShape(std::string_view unsignedText, bool wholeOnly);

// True when `text` is a calendar date written "YYYYMMDD" that exists
// (Gregorian years 1900 to 9999).
bool IsDateText(std::string_view text);
// True when `text` is a time of day written "HHMMSS".
bool IsTimeText(std::string_view text);

}  // namespace kestra::orders
