#include "terminal/core/ExactNumber.h"

#include <algorithm>
#include <cmath>

namespace kestra {

namespace {

using Int = ExactNumber::Int;

Int Gcd(Int a, Int b)
{
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        Int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Keeps products far from the type's edge; the forms' figures stay well inside.
constexpr Int kLimit = static_cast<Int>(1) << 120;

bool Mul(Int a, Int b, Int& out) { return !__builtin_mul_overflow(a, b, &out) && out < kLimit && out > -kLimit; }

std::string Digits(Int v)
{
    if (v == 0) return "0";
    bool negative = v < 0;
    if (negative) v = -v;
    std::string s;
    while (v > 0) {
        s += static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    if (negative) s += '-';
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace

ExactNumber ExactNumber::Make(Int num, Int den, bool valid)
{
    ExactNumber r;
    if (!valid || den == 0) {
        r.m_valid = false;
        return r;
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Int g = Gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    r.m_num = num;
    r.m_den = den;
    return r;
}

ExactNumber ExactNumber::Parse(std::string_view text)
{
    Int num = 0, den = 1;
    bool negative = false, point = false, started = false, valid = true;
    for (char c : text) {
        if (c == ' ' || c == '\'') continue;
        if (!started && (c == '-' || c == '+')) {
            negative = c == '-';
            started = true;
        } else if (c >= '0' && c <= '9') {
            started = true;
            // Digits beyond what the edits allow change nothing a form shows.
            if (num < static_cast<Int>(1) << 100 && den < static_cast<Int>(1) << 100) {
                num = num * 10 + (c - '0');
                if (point) den *= 10;
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            started = true;
        } else {
            break;
        }
    }
    return Make(negative ? -num : num, den, valid);
}

ExactNumber ExactNumber::FromDouble(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e18) return Make(0, 0, false);
    // The scale and the scaled value within the integer's range: 10^18 is
    // the largest power of ten it holds, and a value of many digits at many
    // decimals is no exact number of it.
    Int den = 1;
    for (int i = 0; i < decimals && i < 18; ++i)
        den *= 10;
    const long double scaled = std::round(static_cast<long double>(value) * static_cast<long double>(den));
    if (std::fabs(scaled) >= 9223372036854775807.0L) return Make(0, 0, false);
    return Make(static_cast<Int>(scaled), den, true);
}

ExactNumber ExactNumber::operator+(const ExactNumber& o) const
{
    Int a, b, d;
    bool ok = m_valid && o.m_valid && Mul(m_num, o.m_den, a) && Mul(o.m_num, m_den, b) && Mul(m_den, o.m_den, d);
    return Make(ok ? a + b : 0, ok ? d : 0, ok);
}

ExactNumber ExactNumber::operator-(const ExactNumber& o) const
{
    ExactNumber neg = o;
    neg.m_num = -neg.m_num;
    return *this + neg;
}

ExactNumber ExactNumber::operator*(const ExactNumber& o) const
{
    // Cross-reduce first so that the products stay small.
    Int g1 = Gcd(m_num, o.m_den), g2 = Gcd(o.m_num, m_den);
    if (g1 == 0) g1 = 1;
    if (g2 == 0) g2 = 1;
    Int n, d;
    bool ok = m_valid && o.m_valid && Mul(m_num / g1, o.m_num / g2, n) && Mul(m_den / g2, o.m_den / g1, d);
    return Make(ok ? n : 0, ok ? d : 0, ok);
}

ExactNumber ExactNumber::operator/(const ExactNumber& o) const
{
    if (!o.m_valid || o.m_num == 0) return Make(0, 0, false);
    ExactNumber inverse = Make(o.m_den, o.m_num, true);
    return *this * inverse;
}

ExactNumber ExactNumber::Floor() const
{
    if (!m_valid) return *this;
    Int q = m_num / m_den;
    if (m_num % m_den != 0 && m_num < 0) --q;
    return Make(q, 1, true);
}

ExactNumber ExactNumber::Ceil() const
{
    if (!m_valid) return *this;
    Int q = m_num / m_den;
    if (m_num % m_den != 0 && m_num > 0) ++q;
    return Make(q, 1, true);
}

ExactNumber ExactNumber::Count(const ExactNumber& dividend, const ExactNumber& divisor)
{
    return (dividend / divisor).Floor();
}

std::string ExactNumber::WholeText() const { return Digits(m_num / m_den); }

std::string ExactNumber::Text(int decimals) const
{
    if (!m_valid) return {};
    // The scale is 10 to the places, up to the places at which the value is
    // exact (the rest are zeros) and within what the type holds: a value
    // with more places than the type can scale to has no text.
    const int wanted = std::max(decimals, 0);
    Int scale = 1;
    int exact = 0;
    while (exact < wanted && scale % m_den != 0) {
        if (!Mul(scale, 10, scale)) return {};
        ++exact;
    }
    Int n;
    if (!Mul(scale, 2, n) || !Mul(m_num < 0 ? -m_num : m_num, n, n)) return {};
    // Twice the scaled value, plus one denominator, halved: halves go up.
    Int scaled = (n + m_den) / (2 * m_den);
    std::string digits = Digits(scaled) + std::string(static_cast<std::size_t>(wanted - exact), '0');
    std::string text = m_num < 0 && scaled != 0 ? "-" : "";
    if (decimals <= 0) return text + digits;
    std::size_t places = static_cast<std::size_t>(decimals);
    if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
    return text + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
}

}  // namespace kestra
