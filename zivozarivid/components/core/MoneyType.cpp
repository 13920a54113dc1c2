/*
 * Does decimal arithmetic on one 64-bit raw value whose low four bits hold the decimals and whose
 * upper bits hold the signed mantissa. The binary operators copy the left operand and call the
 * compound ones, which scale the mantissas, compute and pack the result through MakeRaw. MakeRaw
 * turns a mantissa out of range into null, so an overflow shows up there or in the checks made
 * before a multiplication. Text and floats enter through TextToFixed and SetFloat and leave
 * through FixedToText and ToFloat.
 */
#include "zivozarivid/components/core/MoneyType.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestra::components {
namespace {

// One above kMaxMantissa: a mantissa below it still fits in 64 bits when multiplied by 16, and
// null, whose mantissa reads as -2^59, stays outside the range of numbers.
constexpr std::int64_t kLimit = std::int64_t{1} << 59;

int SignOf(std::int64_t m) { return m < 0 ? -1 : (m > 0 ? 1 : 0); }

}  // namespace

void TKestraFixed::SetRaw(std::int64_t raw) { raw_ = (raw & 15) > kMaxDecimals ? kNullRaw : raw; }

std::int64_t TKestraFixed::MakeRaw(int decimals, std::int64_t mantissa)
{
    if (decimals < 0 || decimals > kMaxDecimals || mantissa > kMaxMantissa || mantissa < -kMaxMantissa) return kNullRaw;
    // Multiplying and adding keeps the decimals in the low bits for negative numbers too: -5 with
    // 2 decimals gives -78, from which >> 4 reads -5 and & 15 reads 2.
    return mantissa * 16 + decimals;
}

void TKestraFixed::NegateRaw()
{
    if (IsNull()) return;
    raw_ = MakeRaw(GetDecimals(), -GetMantissa());
}

std::int64_t TKestraFixed::Pow10(int n)
{
    static constexpr std::int64_t kPow[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    return n >= 0 && n <= kMaxDecimals ? kPow[n] : 1;
}

void TKestraFixed::SetInt64(std::int64_t v) { raw_ = v > -kLimit && v < kLimit ? v * 16 : kNullRaw; }

bool TKestraFixed::SetDecimals(int decimals, bool truncate, bool rawOnly)
{
    const int cur = GetDecimals();
    if (decimals == cur) return true;
    if (decimals < 0 || decimals > kMaxDecimals) return false;
    if (rawOnly) {
        // Just the low bits change, so the value itself shifts: 1234 with 0 decimals becomes 12.34
        // with 2. SetFloat relies on this to place the point.
        raw_ = (raw_ & ~std::int64_t{15}) | decimals;
        return true;
    }
    std::int64_t m = GetMantissa();
    if (decimals > cur) {
        // Checked before multiplying, because the product could wrap; on failure the number keeps
        // its old decimals and value.
        if (ScaleOverflows(decimals)) return false;
        m *= Pow10(decimals - cur);
    } else {
        const std::int64_t k = Pow10(cur - decimals);
        const std::int64_t r = m % k;
        if (!truncate) {
            // Adding a whole k before the truncating division rounds half away from zero: 1.25 to
            // one decimal has m 125, k 10 and r 5, so 135 / 10 gives 13, that is 1.3.
            if (m > 0 && r * 2 >= k) m += k;
            if (m < 0 && -r * 2 >= k) m -= k;
        }
        m /= k;
    }
    raw_ = MakeRaw(decimals, m);
    return true;
}

void TKestraFixed::TrimZeros()
{
    if (IsNull()) return;
    std::int64_t m = GetMantissa();
    int d = GetDecimals();
    while (d > 0 && m % 10 == 0) {
        m /= 10;
        --d;
    }
    raw_ = MakeRaw(d, m);
}

bool TKestraFixed::ScaleOverflows(int decimals) const
{
    const int cur = GetDecimals();
    if (decimals <= cur || GetMantissa() == 0) return false;
    return ProductOverflows(*this, TKestraFixed(static_cast<long double>(Pow10(decimals - cur))));
}

bool TKestraFixed::ProductOverflows(const TKestraFixed& a, const TKestraFixed& b)
{
    const long double p =
        std::fabs(static_cast<long double>(a.GetMantissa())) * std::fabs(static_cast<long double>(b.GetMantissa()));
    return p > static_cast<long double>(kMaxMantissa);
}

bool TKestraFixed::SumOverflows(const TKestraFixed& a, const TKestraFixed& b)
{
    const std::int64_t ma = a.GetMantissa(), mb = b.GetMantissa();
    if (SignOf(ma) * SignOf(mb) < 0) return false;
    return std::llabs(ma) + std::llabs(mb) >= kLimit;
}

TKestraFixed& TKestraFixed::operator+=(const TKestraFixed& b)
{
    if (IsNull() || b.IsNull()) {
        SetNull();
        return *this;
    }
    const int da = GetDecimals(), db = b.GetDecimals();
    // Each try starts from fresh copies, since a failed one may already have rescaled x. Working
    // on copies also leaves this number intact until the sum is known, which keeps a += a right.
    auto fits = [&](int c, TKestraFixed& x, TKestraFixed& y) {
        x = *this;
        y = b;
        return x.Rescale(c) && y.Rescale(c) && !SumOverflows(x, y);
    };
    TKestraFixed x, y;
    // The larger count of decimals loses nothing: 1.5 + 0.25 is added as 150 + 25 with 2 decimals.
    // If that overflows, the smaller count is tried, then whole numbers, and null comes last.
    int c = std::max(da, db);
    if (!fits(c, x, y)) {
        bool ok = false;
        if (da != db) {
            // The operand with more decimals gets rounded.
            c = std::min(da, db);
            ok = fits(c, x, y);
        }
        if (!ok) {
            c = 0;
            if (!fits(c, x, y)) {
                SetNull();
                return *this;
            }
        }
    }
    raw_ = MakeRaw(c, x.GetMantissa() + y.GetMantissa());
    return *this;
}

TKestraFixed& TKestraFixed::operator-=(const TKestraFixed& b)
{
    TKestraFixed n = b;
    n.NegateRaw();
    return *this += n;
}

TKestraFixed& TKestraFixed::operator/=(const TKestraFixed& b)
{
    if (IsNull() || b.IsNull() || b.IsZero()) {
        SetNull();
        return *this;
    }
    const int da = GetDecimals(), db = b.GetDecimals();
    // Both operands get k more decimals, as many as the one with more can take. The quotient ma *
    // 10^db2 / mb then carries da2 decimals. For 1.00 / 3, k is 4, da2 6 and db2 4: 1000000 / 3
    // gives 333333, or 0.333333, which Rescale brings to 0.33.
    const int k = std::min(kMaxDecimals - da, kMaxDecimals - db);
    int da2 = da + k;
    const int db2 = db + k;
    const int sign = SignOf(GetMantissa()) * SignOf(b.GetMantissa());
    const std::int64_t ma = std::llabs(GetMantissa()), mb = std::llabs(b.GetMantissa());
    std::int64_t q;
    TKestraFixed scale;
    scale.SetInt64(Pow10(db2));
    if (ProductOverflows(*this, scale)) {
        // |a| * 10^db' does not fit: work in extended precision.
        const long double num = static_cast<long double>(ma) * static_cast<long double>(Pow10(db2));
        // The quotient as a whole number: if even this exceeds the mantissa range, no choice of
        // decimals can hold the result.
        const long double whole = num / (static_cast<long double>(Pow10(da2)) * static_cast<long double>(mb));
        if (whole > static_cast<long double>(kMaxMantissa)) {
            SetNull();
            return *this;
        }
        long double p = num / static_cast<long double>(mb);
        while (p > static_cast<long double>(kMaxMantissa)) {
            p /= 10;
            --da2;
        }
        const long double ip = std::floor(p);
        q = TruncToInt64(ip) + (p - ip >= 0.5L ? 1 : 0);
    } else {
        const std::int64_t z = ma * Pow10(db2);
        q = z / mb;
        if (2 * (z % mb) >= mb) ++q;
    }
    raw_ = MakeRaw(da2, sign * q);
    // When da2 has dropped below da, raising it again may overflow; Rescale then fails and the
    // quotient keeps fewer decimals.
    if (!IsNull()) Rescale(da);
    return *this;
}

TKestraFixed TKestraFixed::operator+(const TKestraFixed& b) const
{
    TKestraFixed r = *this;
    return r += b;
}

TKestraFixed TKestraFixed::operator-(const TKestraFixed& b) const
{
    TKestraFixed r = *this;
    return r -= b;
}

TKestraFixed TKestraFixed::operator/(const TKestraFixed& b) const
{
    TKestraFixed r = *this;
    return r /= b;
}

bool TKestraFixed::operator==(const TKestraFixed& b) const
{
    if (IsNull() || b.IsNull()) return IsNull() && b.IsNull();
    TKestraFixed x = *this, y = b;
    const int c = std::max(GetDecimals(), b.GetDecimals());
    // A number that cannot take c decimals is larger in magnitude than any number that has c
    // decimals, so the two differ.
    if (!x.Rescale(c) || !y.Rescale(c)) return false;
    return x.GetMantissa() == y.GetMantissa();
}

bool TKestraFixed::operator<(const TKestraFixed& b) const
{
    if (IsNull()) return false;
    if (b.IsNull()) return true;
    TKestraFixed x = *this, y = b;
    // Copies are taken again because x may already be rescaled when y fails. Lowering the decimals
    // cannot fail, but it rounds the operand that had more.
    if (const int c = std::max(GetDecimals(), b.GetDecimals()); !x.Rescale(c) || !y.Rescale(c)) {
        x = *this;
        y = b;
        const int lo = std::min(GetDecimals(), b.GetDecimals());
        x.Rescale(lo);
        y.Rescale(lo);
    }
    return x.GetMantissa() < y.GetMantissa();
}

std::string TKestraFixed::ToText(bool emptyZero) const
{
    // FixedToText has no notion of null and would print its mantissa as a number, hence the test
    // here.
    if (IsNull() || (emptyZero && IsZero())) return {};
    std::string s;
    FixedToText(&s, '.', raw_);
    return s;
}

long double TKestraFixed::ToFloat() const
{
    if (IsNull()) return static_cast<long double>(0xF800000000000001ULL);
    return static_cast<long double>(GetMantissa()) / static_cast<long double>(Pow10(GetDecimals()));
}

void TKestraFixed::SetFloat(long double x)
{
    // A value that is not a number has no decimal form.
    if (std::isnan(x)) {
        SetNull();
        return;
    }
    std::int64_t s = 1;
    if (!(x >= 0)) {
        s = -1;
        x = -x;
    }
    if (x > 576460752303423486.0L) {
        SetNull();
        return;
    }
    const long double whole = std::trunc(x);
    const std::int64_t i = TruncToInt64(whole);
    const long double f = x - whole;
    if (f == 0) {
        SetInt64(s * i);
        return;
    }
    int d = 0;
    while (d < kMaxDecimals && i * Pow10(d + 1) < kLimit)
        ++d;
    const long double g = f * static_cast<long double>(Pow10(d));
    const long double gi = std::floor(g);
    // A fraction that rounds up to a full unit carries into the whole part: 1.9999999 has d 6 and
    // gives 1000000 + 999999 + 1, which is 2 after TrimZeros.
    const std::int64_t m = i * Pow10(d) + TruncToInt64(gi) + (g - gi >= 0.5L ? 1 : 0);
    SetInt64(s * m);
    // Must come before the raw-only step, which could write decimals into the null value and make
    // it something IsNull no longer recognizes.
    if (IsNull()) return;
    SetDecimals(d, false, true);
    TrimZeros();
}

void TKestraFixed::SetStr(const char* text)
{
    if (!text) {
        SetNull();
        return;
    }
    TextToFixed(text, &raw_, nullptr, '.');
}

int FixedToText(std::string* out, char separator, std::int64_t raw)
{
    if (!out) return 0;
    out->clear();
    const int d = static_cast<int>(raw & 15);
    if (d > TKestraFixed::kMaxDecimals) return -1;
    const std::int64_t m = raw >> 4;
    // The magnitude of the smallest mantissa still fits in 64 unsigned bits.
    const std::uint64_t mag = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    const std::string digits = std::to_string(mag);
    const int n = static_cast<int>(digits.size());
    if (m < 0) out->push_back('-');
    if (d < n) {
        out->append(digits, 0, static_cast<std::size_t>(n - d));
        if (d > 0) {
            out->push_back(separator);
            out->append(digits, static_cast<std::size_t>(n - d), std::string::npos);
        }
    } else {
        // Zeros fill the places between the separator and the digits: 5 with 3 decimals has n 1
        // and becomes 0.005.
        out->push_back('0');
        out->push_back(separator);
        out->append(static_cast<std::size_t>(d - n), '0');
        out->append(digits);
    }
    return static_cast<int>(out->size());
}

int TextToFixed(const char* text, std::int64_t* raw, std::string* cleaned, char separator)
{
    if (!text || !raw) return -1;
    while (*text == ' ')
        ++text;
    const std::size_t len = strnlen(text, 32);
    bool negative = false, sepSeen = false, sepFirst = false;
    std::string run1, run2;  // the first digit run and the fraction after it
    for (std::size_t i = 0; i < len;) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (!run1.empty()) {
                // Only reachable after a separator that followed the first run.
                while (i < len && text[i] >= '0' && text[i] <= '9')
                    run2.push_back(text[i++]);
                break;
            }
            // Tells ".5" from "5": with the separator first, this run is the fraction and its
            // zeros count, so just an integer run loses leading zeros. 007 becomes 7, and 000
            // keeps one 0.
            sepFirst = sepSeen;
            while (i < len && text[i] >= '0' && text[i] <= '9')
                run1.push_back(text[i++]);
            if (!sepSeen) {
                const auto nz = run1.find_first_not_of('0');
                run1.erase(0, nz == std::string::npos ? run1.size() - 1 : nz);
            }
            continue;
        }
        if (c == '-' && !negative && run1.empty()) {
            negative = true;
        } else if ((c == '.' || c == ',') && !sepSeen) {
            sepSeen = true;
        } else {
            break;
        }
        ++i;
    }
    if (run1.empty()) {
        *raw = 0;
        if (cleaned) cleaned->assign(1, '0');
        return 0;
    }
    std::string intDigits, fracDigits;
    if (sepFirst) {
        intDigits = "0";
        fracDigits = run1.substr(0, 6);
    } else {
        intDigits = run1;
        // Extra digits are cut, not rounded: 1.9999999 reads as 1.999999.
        fracDigits = run2.substr(0, 6);
    }
    // Up to 32 digits: read them wide so that anything beyond the mantissa range
    // becomes null instead of wrapping.
    __int128 m = 0;
    bool tooBig = false;
    for (const std::string* part : {&intDigits, &fracDigits}) {
        for (const char c : *part) {
            m = m * 10 + (c - '0');
            if (m > TKestraFixed::kMaxMantissa) tooBig = true, m = 0;
        }
    }
    if (tooBig) {
        *raw = TKestraFixed::kNullRaw;
    } else {
        *raw = TKestraFixed::MakeRaw(static_cast<int>(fracDigits.size()),
                                     negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m));
    }
    if (cleaned) {
        cleaned->clear();
        if (negative) cleaned->push_back('-');
        cleaned->append(intDigits);
        if (!fracDigits.empty()) {
            cleaned->push_back(separator);
            cleaned->append(fracDigits);
        }
    }
    // Also returned for a number too large, whose raw value is null while the cleaned text keeps
    // its digits.
    return 1;
}

int DecimalSeparatorPos(const std::string& text)
{
    const auto p = text.find_first_of(".,");
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string SeparateThousands(const std::string& text, std::size_t most)
{
    // The separator by two plain searches, each far quicker than one for
    // either character: a long text is scanned once at the memory's speed.
    const std::size_t n = std::min({text.find('.'), text.find(','), text.size()});
    // A blank goes before each character 3, 6, ... places in front of the
    // separator (or the end), the first character excepted.
    std::string out;
    out.reserve(std::min(most, text.size() + n / 3));
    for (std::size_t i = 0; i < text.size() && out.size() < most; ++i) {
        // The test i + 3 <= n keeps n - i from wrapping and stops the blanks at the separator: for
        // 1234567.89, n is 7 and blanks go before positions 1 and 4, giving 1 234 567.89.
        if (i > 0 && i + 3 <= n && (n - i) % 3 == 0) {
            out.push_back(' ');
            if (out.size() == most) break;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace kestra::components
