// Random fixed-point operations checked against exact 128-bit arithmetic.
#include <gtest/gtest.h>

#include <random>

#include "zivozarivid/components/core/MoneyType.h"

namespace kestra::components {
namespace {

using i128 = __int128;
// A raw value is mantissa * 16 + decimals in 64 bits, which leaves 60 signed bits for the
// mantissa. The range is kept symmetric, so a negated mantissa always fits.
constexpr i128 kMax = (i128{1} << 59) - 1;

i128 P10(int n)
{
    i128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
i128 Abs(i128 v) { return v < 0 ? -v : v; }

// Division rounding half away from zero.
i128 RoundDiv(i128 v, i128 k)
{
    // Working on magnitudes keeps the remainder non-negative. For -125 / 10 the quotient is 12 and
    // the remainder 5; 2 * 5 >= 10 raises it to 13, and the sign makes it -13.
    const i128 q = Abs(v) / k, r = Abs(v) % k;
    const i128 m = q + (2 * r >= k ? 1 : 0);
    return v < 0 ? -m : m;
}

std::int64_t Raw(i128 mantissa, int decimals)
{
    // The range is tested before narrowing to 64 bits, since the cast would otherwise cut off high
    // bits unnoticed.
    if (Abs(mantissa) > kMax) return TKestraFixed::kNullRaw;
    return static_cast<std::int64_t>(mantissa) * 16 + decimals;
}

// An operand in exact form, worth m / 10^d; F builds the matching number under test.
struct Value {
    i128 m;
    int d;
    TKestraFixed F() const { return TKestraFixed::FromRaw(Raw(m, d)); }
};

// Both mantissas at c decimals (rounded when lowering); false when one leaves
// the mantissa range.
bool At(const Value& a, int c, i128& out)
{
    out = c >= a.d ? a.m * P10(c - a.d) : RoundDiv(a.m, P10(a.d - c));
    return Abs(out) <= kMax;
}

// Operands of opposite sign can't leave the range when both are within it, so only equal signs
// need the test of the summed magnitudes.
bool SumFits(i128 x, i128 y) { return (x < 0) != (y < 0) || x == 0 || y == 0 || Abs(x) + Abs(y) < (i128{1} << 59); }

std::int64_t ExpectedSum(const Value& a, const Value& b)
{
    i128 x, y;
    const int hi = std::max(a.d, b.d), lo = std::min(a.d, b.d);
    // The order of the candidates is part of the expected result: the first scale that holds both
    // operands and their sum wins, so decimals are given up only when they have to be.
    for (const int c : {hi, lo, 0}) {
        if (At(a, c, x) && At(b, c, y) && SumFits(x, y)) return Raw(x + y, c);
    }
    return TKestraFixed::kNullRaw;
}

class MoneyTypeProperty : public ::testing::Test {
protected:
    // The fixed seed makes a run repeatable, so the iteration number printed on failure is enough
    // to find the operands again.
    std::mt19937_64 rng{20261212};
    Value Random()
    {
        const int d = static_cast<int>(rng() % 7);
        i128 m;
        // The four ranges mix magnitudes on purpose. The small one makes zeros and rounding ties
        // frequent, while the one reaching kMax drives the overflow paths.
        switch (rng() % 4) {
        case 0: m = static_cast<i128>(rng() % 2000) - 1000; break;
        case 1: m = static_cast<i128>(rng() % 2000000000); break;
        case 2: m = static_cast<i128>(rng() % static_cast<std::uint64_t>(kMax + 1)); break;
        default: m = static_cast<i128>(rng() % 100000000000000ULL); break;
        }
        if (rng() % 2) m = -m;
        return {m, d};
    }
};

TEST_F(MoneyTypeProperty, HundredThousandOperationsAgreeWithExactArithmetic)
{
    int divisionsChecked = 0;
    for (int iter = 0; iter < 100000; ++iter) {
        const Value a = Random(), b = Random();
        const TKestraFixed fa = a.F(), fb = b.F();
        const int hi = std::max(a.d, b.d), lo = std::min(a.d, b.d);
        switch (iter % 6) {
        case 0: ASSERT_EQ((fa + fb).GetRaw(), ExpectedSum(a, b)) << iter; break;
        case 1: ASSERT_EQ((fa - fb).GetRaw(), ExpectedSum(a, Value{-b.m, b.d})) << iter; break;
        case 2: {
            const TKestraFixed q = fa / fb;
            if (b.m == 0) {
                ASSERT_TRUE(q.IsNull());
                break;
            }
            // k is the number of spare decimals carried during the division. For 10.00 / 3 it is
            // min(4, 6) = 4: z = 1000 * 10^4, the quotient rounds to 3333333, and dropping four
            // places gives 333, that is 3.33. The two roundings stay separate here because merging
            // them could change the last digit.
            const int k = std::min(6 - a.d, 6 - b.d);
            const i128 z = Abs(a.m) * P10(b.d + k);
            if (z > kMax) break;  // the extended-precision path
            ++divisionsChecked;
            const i128 q1 = RoundDiv(z, Abs(b.m));
            const i128 signedQ = (a.m < 0) != (b.m < 0) ? -q1 : q1;
            ASSERT_EQ(q.GetRaw(), Raw(RoundDiv(signedQ, P10(k)), a.d)) << iter;
            break;
        }
        case 3: {
            i128 x, y;
            const bool exact = At(a, hi, x) && At(b, hi, y);
            ASSERT_EQ(fa == fb, exact && x == y) << iter;
            // When the finer scale overflows, the order is decided at the coarser one. Lowering
            // can't leave the range, so the results of these two calls need no check.
            if (!exact) {
                At(a, lo, x);
                At(b, lo, y);
            }
            ASSERT_EQ(fa < fb, x < y) << iter;
            // Equal values written with different decimals.
            const Value c{a.m * P10(6 - a.d), 6};
            if (Abs(c.m) <= kMax) {
                ASSERT_TRUE(fa == c.F()) << iter;
                ASSERT_FALSE(fa < c.F()) << iter;
            }
            break;
        }
        case 4: {
            std::string text;
            FixedToText(&text, (iter & 1) ? ',' : '.', fa.GetRaw());
            // Starting from a value other than 0 exposes a call that reports success without
            // writing its result.
            std::int64_t back = 1;
            ASSERT_EQ(TextToFixed(text.c_str(), &back, nullptr, '.'), 1);
            ASSERT_EQ(back, fa.GetRaw()) << text;
            break;
        }
        default: {
            TKestraFixed r = fa;
            const int to = static_cast<int>(rng() % 7);
            i128 x;
            const bool fits = At(a, to, x);
            // A refused rescale has to leave the number as it was, which the next check confirms.
            ASSERT_EQ(r.Rescale(to), fits) << iter;
            ASSERT_EQ(r.GetRaw(), fits ? Raw(x, to) : fa.GetRaw()) << iter;
            break;
        }
        }
    }
    // Divisions with a large z are skipped above; this bound makes sure that enough of the roughly
    // 16,700 division rounds were really compared.
    EXPECT_GT(divisionsChecked, 5000);
}

}  // namespace
}  // namespace kestra::components
