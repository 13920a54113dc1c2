/*
 * Example-based checks of the decimal number stored as mantissa * 16 + decimals, with up to six
 * decimals and a mantissa below 2^59 in magnitude. They go from text conversion through raw access
 * and rescaling to arithmetic, comparison and float conversion. Overflow and division by zero end
 * in a single null value, which then carries through further arithmetic. Arithmetic results are
 * compared by raw value, because == treats 1.10 and 1.1 as equal and would hide a wrong number of
 * decimals.
 */
#include "zivozarivid/components/core/MoneyType.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestra::components {
namespace {

// Multiplying instead of shifting and or-ing keeps the sum right for negative mantissas: -125 with
// 2 decimals is -1998.
TKestraFixed Make(std::int64_t mantissa, int decimals) { return TKestraFixed::FromRaw(mantissa * 16 + decimals); }

TKestraFixed Parse(const char* text)
{
    TKestraFixed f;
    f.SetStr(text);
    return f;
}

// Expected outcome of one parse: result is 1 when a number was found and 0 when not, and cleaned
// is the normalised text with the requested separator.
struct ParseCase {
    const char* text;
    int result;
    std::int64_t mantissa;
    int decimals;
    const char* cleaned;
};

TEST(TextToFixed, ReadsEveryLayoutOfNumber)
{
    // Dot and comma are both read as the separator, whichever one is requested for the output.
    // Trailing zeros count as decimals, so "1.50" is 150 with 2. Places past the sixth are cut,
    // not rounded: "1.0000009" stays 1000000 with 6. A second separator, a later minus or a letter
    // ends the number without failing it.
    const ParseCase cases[] = {
        {"1.50", 1, 150, 2, "1,50"},
        {"007", 1, 7, 0, "7"},
        {"000", 1, 0, 0, "0"},
        {"0.5", 1, 5, 1, "0,5"},
        {".5", 1, 5, 1, "0,5"},
        {"-.25", 1, -25, 2, "-0,25"},
        {"-0,25", 1, -25, 2, "-0,25"},
        {"1.2345678", 1, 1234567, 6, "1,234567"},
        {"1.0000009", 1, 1000000, 6, "1,000000"},
        {"   42", 1, 42, 0, "42"},
        {"12,5 rub", 1, 125, 1, "12,5"},
        {"1.", 1, 1, 0, "1"},
        {"1.5.3", 1, 15, 1, "1,5"},
        {"00.050", 1, 50, 3, "0,050"},
        {"5-3", 1, 5, 0, "5"},
        {"abc", 0, 0, 0, "0"},
        {"", 0, 0, 0, "0"},
        {"-", 0, 0, 0, "0"},
        {"--5", 0, 0, 0, "0"},
        {"-,", 0, 0, 0, "0"},
        {"576460752303423487", 1, 576460752303423487, 0, "576460752303423487"},
    };
    for (const auto& c : cases) {
        // The odd start value shows that a failed parse still writes 0.
        std::int64_t raw = 99;
        std::string cleaned;
        EXPECT_EQ(TextToFixed(c.text, &raw, &cleaned, ','), c.result) << c.text;
        EXPECT_EQ(raw, c.mantissa * 16 + c.decimals) << c.text;
        EXPECT_EQ(cleaned, c.cleaned) << c.text;
    }
}

TEST(TextToFixed, OutOfRangeNumbersAreNullAndMissingPlacesFail)
{
    std::int64_t raw = 0;
    // This is 2^59, one above the largest mantissa. The text is still a number, so the call
    // returns 1 and the overflow shows only in the null raw value.
    EXPECT_EQ(TextToFixed("576460752303423488", &raw, nullptr, '.'), 1);
    EXPECT_EQ(raw, TKestraFixed::kNullRaw);
    EXPECT_EQ(TextToFixed("99999999999999999999999999999999", &raw, nullptr, '.'), 1);
    EXPECT_EQ(raw, TKestraFixed::kNullRaw);
    EXPECT_EQ(TextToFixed(nullptr, &raw, nullptr, '.'), -1);
    EXPECT_EQ(TextToFixed("1", nullptr, nullptr, '.'), -1);
    // Only 32 characters after the blanks are looked at.
    EXPECT_EQ(TextToFixed("0000000000000000000000000000001234", &raw, nullptr, '.'), 1);
    // Thirty zeros and the digits 1 and 2 use up the limit, so the 3 and 4 are never read.
    EXPECT_EQ(raw, 12 * 16);
}

TEST(FixedToText, PrintsMantissaWithDecimals)
{
    const struct {
        std::int64_t mantissa;
        int decimals;
        char sep;
        const char* text;
    } cases[] = {
        {123456, 2, '.', "1234.56"}, {5, 3, '.', "0.005"},  {-7, 1, '.', "-0.7"},           {0, 2, '.', "0.00"},
        {42, 0, '.', "42"},          {150, 2, ',', "1,50"}, {-123456, 6, '.', "-0.123456"}, {-5, 0, '.', "-5"},
    };
    for (const auto& c : cases) {
        std::string s;
        // The return value is the length of the text written.
        EXPECT_EQ(FixedToText(&s, c.sep, c.mantissa * 16 + c.decimals), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(s, c.text);
    }
    std::string s = "x";
    // Seven decimals are no valid scale: the call returns -1 and empties the target instead of
    // leaving its old text.
    EXPECT_EQ(FixedToText(&s, '.', 16 + 7), -1);
    EXPECT_EQ(s, "");
    EXPECT_EQ(FixedToText(nullptr, '.', 16), 0);
}

TEST(TKestraFixed, SetStrAndGetStr)
{
    EXPECT_EQ(Parse("1.50").GetStr(), "1.50");
    EXPECT_EQ(Parse("-0,25").GetStr(), "-0.25");
    EXPECT_EQ(Parse("abc").GetRaw(), 0);
    const TKestraFixed n = Parse(nullptr);
    // A missing text gives null, whereas a text without a number gives 0.
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(n.GetStr(), "");
    EXPECT_EQ(n.ToText(true), "");
    EXPECT_EQ(Make(0, 2).ToText(false), "0.00");
    // The flag asks for zero to be shown as empty text, whatever its number of decimals.
    EXPECT_EQ(Make(0, 2).ToText(true), "");
    TKestraFixed c = Parse("3.5");
    c.Clear();
    EXPECT_EQ(c.GetRaw(), 0);
    EXPECT_EQ(c.GetSize(), 9);
}

TEST(TKestraFixed, RawLevelOperations)
{
    // MakeRaw takes the decimals first and the mantissa second, the reverse of Make above.
    EXPECT_EQ(TKestraFixed::MakeRaw(7, 1), TKestraFixed::kNullRaw);
    EXPECT_EQ(TKestraFixed::MakeRaw(2, 576460752303423487), 576460752303423487 * 16 + 2);
    EXPECT_EQ(TKestraFixed::MakeRaw(2, -576460752303423487), -576460752303423487 * 16 + 2);
    EXPECT_EQ(TKestraFixed::MakeRaw(0, 576460752303423488), TKestraFixed::kNullRaw);
    EXPECT_TRUE(TKestraFixed::FromRaw(16 + 7).IsNull());
    EXPECT_EQ(TKestraFixed::Pow10(6), 1000000);
    // An exponent outside the table yields 1, so a scale has to be checked before it is used as a
    // factor.
    EXPECT_EQ(TKestraFixed::Pow10(7), 1);
    TKestraFixed f;
    f.SetInt64(576460752303423487);
    EXPECT_FALSE(f.IsNull());
    f.SetInt64(576460752303423488);
    EXPECT_TRUE(f.IsNull());
    // -2^59 would fit the bits but is refused, which keeps negation free of overflow.
    f.SetInt64(-576460752303423488);
    EXPECT_TRUE(f.IsNull());
    f = Make(-125, 2);
    // Only the mantissa changes sign. Negating the raw integer would be wrong: -1998 would become
    // 1998, which reads as mantissa 124 with 14 decimals, while the right result is 2002.
    f.NegateRaw();
    EXPECT_EQ(f.GetRaw(), 125 * 16 + 2);
    f.SetNull();
    f.NegateRaw();
    EXPECT_TRUE(f.IsNull());
    f = Make(-125, 2);
    // SetZero keeps the number of decimals, whereas Clear resets that too.
    f.SetZero();
    EXPECT_EQ(f.GetRaw(), 2);
    EXPECT_TRUE(f.IsZero());
}

TEST(TKestraFixed, SetDecimalsRoundsHalvesAwayFromZero)
{
    // Truncation goes towards zero, so -129 becomes -12. The row with 4999 proves that rounding is
    // done in one step: 0.4999 is below a half and gives 0, while rounding digit by digit would
    // climb to 1.
    const struct {
        std::int64_t mantissa;
        int from, to;
        bool truncate;
        std::int64_t result;
    } cases[] = {
        {125, 2, 1, false, 13}, {-125, 2, 1, false, -13}, {124, 2, 1, false, 12}, {-124, 2, 1, false, -12},
        {125, 2, 1, true, 12},  {-129, 2, 1, true, -12},  {5, 1, 0, false, 1},    {-5, 1, 0, false, -1},
        {4999, 4, 0, false, 0}, {15, 1, 3, false, 1500},  {7, 0, 0, false, 7},
    };
    for (const auto& c : cases) {
        TKestraFixed f = Make(c.mantissa, c.from);
        EXPECT_TRUE(f.SetDecimals(c.to, c.truncate, false));
        EXPECT_EQ(f.GetMantissa(), c.result) << c.mantissa;
        EXPECT_EQ(f.GetDecimals(), c.to);
    }
    TKestraFixed f = Make(1, 0);
    EXPECT_FALSE(f.SetDecimals(7));
    f = Make(500000000000000000, 0);
    // Ten times this mantissa leaves the range, so the call fails and the number stays untouched.
    EXPECT_FALSE(f.SetDecimals(1));
    EXPECT_EQ(f.GetRaw(), 500000000000000000 * 16);
    f = Make(15, 1);
    // The last argument changes the scale alone and leaves the mantissa, so the value itself moves
    // from 1.5 to 0.015.
    EXPECT_TRUE(f.SetDecimals(3, false, true));
    EXPECT_EQ(f.GetRaw(), 15 * 16 + 3);
    f = Make(1500, 3);
    f.TrimZeros();
    EXPECT_EQ(f.GetRaw(), 15 * 16 + 1);
    f = Make(0, 4);
    f.TrimZeros();
    EXPECT_EQ(f.GetRaw(), 0);
}

TEST(TKestraFixed, AdditionAndSubtraction)
{
    EXPECT_EQ((Parse("0.1") + Parse("0.25")).GetRaw(), 35 * 16 + 2);
    EXPECT_EQ((Parse("1") - Parse("0.001")).GetRaw(), 999 * 16 + 3);
    const TKestraFixed big = Make(500000000000000000, 0);
    EXPECT_TRUE((big + big).IsNull());
    // Overflows at three decimals, fits at one.
    const TKestraFixed a = Make(300000000000000000, 3), b = Make(3000000000000000, 1);
    // At three decimals b becomes 3 * 10^17 and the sum 6 * 10^17 passes the limit of about 5.76 *
    // 10^17. At one decimal a becomes 3 * 10^15 and the sum fits.
    EXPECT_EQ((a + b).GetRaw(), 6000000000000000 * 16 + 1);
    // Overflows at both decimals; fits once both are whole.
    const TKestraFixed c = Make(500000000000000000, 2), d = Make(570000000000000000, 1);
    // At two decimals d can't be raised. At one, 5 * 10^16 + 5.7 * 10^17 = 6.2 * 10^17 is still
    // too large. As whole numbers 5 * 10^15 + 5.7 * 10^16 fits.
    EXPECT_EQ((c + d).GetRaw(), 62000000000000000 * 16);
    TKestraFixed n;
    n.SetNull();
    EXPECT_TRUE((n + a).IsNull());
    EXPECT_TRUE((a - n).IsNull());
    EXPECT_EQ((Make(-300000000000000000, 0) + Make(500000000000000000, 0)).GetRaw(), 200000000000000000 * 16);
}

TEST(TKestraFixed, Division)
{
    // The quotient takes its decimals from the dividend alone: 10.00 / 3 is 3.33, but 1 / 3 rounds
    // to 0 and 2 / 3 to 1. Callers who need places must raise the dividend first.
    EXPECT_EQ((Parse("1.000000") / Parse("3")).GetRaw(), 333333 * 16 + 6);
    EXPECT_EQ((Parse("2.000000") / Parse("3")).GetRaw(), 666667 * 16 + 6);
    EXPECT_EQ((Parse("10.00") / Parse("3")).GetRaw(), 333 * 16 + 2);
    EXPECT_EQ((Parse("1") / Parse("3")).GetRaw(), 0);
    EXPECT_EQ((Parse("2") / Parse("3")).GetRaw(), 16);
    EXPECT_EQ((Parse("-2") / Parse("3")).GetRaw(), -16);
    EXPECT_EQ((Parse("7.5") / Parse("-2.5")).GetRaw(), -30 * 16 + 1);
    EXPECT_TRUE((Parse("5") / Parse("0.00")).IsNull());
    TKestraFixed n;
    n.SetNull();
    EXPECT_TRUE((n / Parse("2")).IsNull());
    EXPECT_TRUE((Parse("2") / n).IsNull());
    // |a| * 10^6 does not fit: computed in extended precision.
    EXPECT_EQ((Make(500000000000000000, 0) / Make(4, 0)).GetRaw(), 125000000000000000 * 16);
    // Dividing by 0.1 would give 5 * 10^18, past the mantissa range, so even the extended path
    // ends in null.
    EXPECT_TRUE((Make(500000000000000000, 0) / Make(1, 1)).IsNull());
}

TEST(TKestraFixed, Comparisons)
{
    TKestraFixed n;
    n.SetNull();
    EXPECT_TRUE(Parse("1.10") == Parse("1.1"));
    EXPECT_TRUE(n == n);
    EXPECT_FALSE(n == Parse("0"));
    // Null orders above numbers, the opposite of the integer type's null, and equals only itself.
    EXPECT_FALSE(n < Parse("1"));
    EXPECT_FALSE(n < n);
    EXPECT_TRUE(Parse("99999") < n);
    EXPECT_TRUE(Parse("-1.5") < Parse("-1.49"));
    EXPECT_TRUE(Parse("2") > Parse("1.999"));
    EXPECT_TRUE(Parse("2") >= Parse("2.000"));
    EXPECT_TRUE(Parse("2") <= Parse("2.000"));
    // Raising 5*10^17 fails: equality is false; the order compares rounded.
    const TKestraFixed big = Make(500000000000000000, 0);
    EXPECT_FALSE(big == Make(5, 1));
    EXPECT_FALSE(big < Make(5, 1));
    // Rounded to whole numbers 0.5 counts as 1, which is still below the large operand.
    EXPECT_TRUE(Make(5, 1) < big);
}

TEST(TKestraFixed, FloatConversions)
{
    TKestraFixed n;
    n.SetNull();
    // Null converts to a fixed positive number and not to NaN, so a caller has to ask IsNull
    // before using the float.
    EXPECT_EQ(n.ToFloat(), 17870283321406128129.0L);
    EXPECT_EQ(Make(-125, 2).ToFloat(), -1.25L);
    // The result carries only the decimals it needs: 2.5 gets one, a third gets all six. Half of
    // the last place rounds away from zero. The upper limit is one stricter than for integers:
    // 576460752303423487 is null here, though SetInt64 accepts it.
    const struct {
        long double x;
        std::int64_t raw;
    } cases[] = {
        {2.5L, 25 * 16 + 1},
        {0.1L, 16 + 1},
        {1.0L / 3, 333333 * 16 + 6},
        {-2.5L, -25 * 16 + 1},
        {7.0L, 7 * 16},
        {-0.0000005L, -16 + 6},
        {0.0L, 0},
        {576460752303423487.0L, TKestraFixed::kNullRaw},
        {576460752303423486.0L, 576460752303423486 * 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKestraFixed(c.x).GetRaw(), c.raw) << static_cast<double>(c.x);
    EXPECT_TRUE(TKestraFixed(std::nanl("")).IsNull());
}

TEST(SeparateThousands, GroupsEveryCharacterBeforeTheSeparator)
{
    // Groups of three are counted back from the first separator, and a minus sign counts as a
    // character, which is why "-123" gains a blank after its sign.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1234567", "1 234 567"},
        {"1234567.891", "1 234 567.891"},
        {"123", "123"},
        {"-1234", "-1 234"},
        {"-123", "- 123"},
        {"1234,5", "1 234,5"},
        {"", ""},
        {"12345678.1.2", "12 345 678.1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeparateThousands(c.in), c.out) << c.in;
    // With a count, the start of that many characters of the same text.
    const struct {
        const char* in;
        // The limit applies to the output with its blanks: 5 characters of "1 234 567" are "1
        // 234".
        std::size_t most;
        const char* out;
    } starts[] = {{"1234567", 0, ""},
                  {"1234567", 1, "1"},
                  {"1234567", 2, "1 "},
                  {"1234567", 5, "1 234"},
                  {"1234567", 100, "1 234 567"},
                  {"-1234", 3, "-1 "},
                  {"1234567.891", 11, "1 234 567.8"}};
    for (const auto& c : starts)
        EXPECT_EQ(SeparateThousands(c.in, c.most), c.out) << c.in << " " << c.most;
    // The position counts from 1, which leaves 0 free to mean that there is no separator.
    EXPECT_EQ(DecimalSeparatorPos("12,5"), 3);
    EXPECT_EQ(DecimalSeparatorPos("125"), 0);
}

// A float is taken as an integer within the integer's range: its whole part
// when it fits, the nearer end when it does not, 0 for what is no number.
TEST(MoneyTypeTest, AFloatIsTakenAsAnIntegerWithinTheIntegersRange)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    // Converting NaN or a float outside the range to an integer is undefined in C++, so the limits
    // have to be tested before the cast. 2^63 is the first value above the range, while -2^63 is
    // still inside it.
    const struct {
        long double in;
        std::int64_t out;
    } cases[] = {
        {2.9L, 2},
        {-2.9L, -2},
        {0.0L, 0},
        {1e20L, INT64_MAX},
        {-1e20L, INT64_MIN},
        {9223372036854775808.0L, INT64_MAX},
        {-9223372036854775808.0L, INT64_MIN},
        {9223372036854775806.0L, 9223372036854775806},
        {inf, INT64_MAX},
        {-inf, INT64_MIN},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncToInt64(c.in), c.out) << static_cast<double>(c.in);
}

}  // namespace
}  // namespace kestra::components
