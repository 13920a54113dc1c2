// Exact arithmetic for the amounts of orders, as the forms show them and as
// the orders are shared out. Money and quantities are kept as fractions of
// decimals, so that a sum of 29 999 996 at 10 000 000 buys 2 lots, not 3,
// and ceilings and floors never land on the wrong side of a whole number.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestra {

class ExactNumber {
public:
    using Int = __int128;

    ExactNumber() = default;
    ExactNumber(std::int64_t whole) : m_num(whole) {}  // NOLINT: whole numbers convert freely

    // The decimal in `text`, read as the form's edits hold it: blanks and
    // apostrophes skipped, ',' or '.' as the point, an optional sign; reading
    // stops at the first other character. No digits give 0.
    static ExactNumber Parse(std::string_view text);
    // A value held as a double by the order's instrument figures, taken at
    // `decimals` places (the tables deliver them as short decimal texts).
    static ExactNumber FromDouble(double value, int decimals = 8);

    // False once a result no longer fits; such a value must not be shown.
    bool Valid() const { return m_valid; }
    bool IsZero() const { return m_num == 0; }
    bool Positive() const { return m_num > 0; }
    bool Negative() const { return m_num < 0; }

    ExactNumber operator+(const ExactNumber& o) const;
    ExactNumber operator-(const ExactNumber& o) const;
    ExactNumber operator*(const ExactNumber& o) const;
    // Division by zero gives an invalid value.
    ExactNumber operator/(const ExactNumber& o) const;
    bool operator==(const ExactNumber& o) const { return m_num == o.m_num && m_den == o.m_den; }

    ExactNumber Ceil() const;
    ExactNumber Floor() const;
    // The whole part as digits ("-12"); call on whole values (Ceil, Floor).
    std::string WholeText() const;
    // With `decimals` places, halves rounded away from zero ("12.50"). Places
    // past the value's own are zeros; a value with more places than the type
    // can scale to (about 36) has none ("").
    std::string Text(int decimals) const;

    // The whole count `dividend` / `divisor` gives, rounded down: the one
    // way every count of lots is taken from a quotient (a client's share of
    // a group's lots, of its money or of its valuation, what a strategy
    // allows, the lots a sum buys), on the decimal values as they are
    // written, so that 70 / 100 x 90 is 63 and never the 62 that binary
    // floating point gives. Invalid for a divisor of 0 or a value past what
    // the numbers hold.
    static ExactNumber Count(const ExactNumber& dividend, const ExactNumber& divisor);

private:
    static ExactNumber Make(Int num, Int den, bool valid);
    Int m_num = 0;
    Int m_den = 1;
    bool m_valid = true;
};

}  // namespace kestra
