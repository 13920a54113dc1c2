/*
 * These tests pin the exact results of the string and number helpers, mostly as tables of inputs
 * with their expected outputs. Many rows are edge cases: empty text, a width of zero, a missing
 * separator, a number out of range. Most helpers return a new value, but CutToken, CutTokenStr and
 * CapitalizeFirst change the string they are given, so those tests check the argument as well. Two
 * tests touch state outside their own variables: the number locale, which is put back at the end,
 * and the registered resource strings.
 */
#include "terminal/core/StrUtils.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include <clocale>
#include <map>
#include <unordered_map>

namespace {

// One input with both results, since the two alignments differ in the side they fill and also in
// the side they cut.
struct AlignCase {
    const char* text;
    int width;
    char fill;
    const char* left;
    const char* right;
};

TEST(StrUtils, AlignmentTable)
{
    // The result is exactly width characters long. AlignLeft keeps the start and AlignRight the
    // end, so "12345" at width 3 gives "123" and "345"; a width of 0 leaves nothing.
    const AlignCase cases[] = {
        {"ABCDEFGHIJ", 8, ' ', "ABCDEFGH", "CDEFGHIJ"},
        {"AB", 5, '0', "AB000", "000AB"},
        {"12345", 3, '0', "123", "345"},
        {"7", 3, '0', "700", "007"},
        {"", 2, '-', "--", "--"},
        {"abc", 3, ' ', "abc", "abc"},
        {"abc", 0, ' ', "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlignLeft(c.text, c.width, c.fill), c.left) << c.text << " " << c.width;
        EXPECT_EQ(AlignRight(c.text, c.width, c.fill), c.right) << c.text << " " << c.width;
    }
}

TEST(StrUtils, PaddingLeavesLongerTextsAlone)
{
    EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
    EXPECT_EQ(PadLeft("ab", 4, '.'), "..ab");
    EXPECT_EQ(PadRight("abcdef", 4, '.'), "abcdef");
    EXPECT_EQ(PadLeft("abcdef", 4, '.'), "abcdef");
    // A negative width is less than any length, so nothing is added.
    EXPECT_EQ(PadLeft("ab", -1, '.'), "ab");
}

TEST(StrUtils, GroupThousandsTable)
{
    // Only digits before the '.' or ',' are grouped, counted from that mark leftwards. The minus
    // is not a digit: "-123" must not become "- 123".
    const std::pair<const char*, const char*> cases[] = {
        {"1234567.89", "1 234 567.89"}, {"-123456", "-123 456"}, {"123", "123"}, {"-123", "-123"},
        {"1234,5", "1 234,5"},          {"1234", "1 234"},       {"", ""},       {".5", ".5"},
        {"-1234.000", "-1 234.000"},    {"123456", "123 456"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GroupThousands(in), out) << in;
}

// A server's number of any length is grouped as a short one is, in one pass:
// 2^24 digits cost what their length does.
TEST(StrUtils, GroupThousandsOfALongNumber)
{
    // The remainder of 1 leaves a single digit in front of the first space, so the number of
    // spaces is n / 3. With a length divisible by three it would be one less.
    const std::size_t n = std::size_t{1} << 24;  // 3 x 5,592,405 + 1
    const std::string grouped = GroupThousands("-" + std::string(n, '7') + ".5");
    // The parts are the minus, the digits, the spaces and the two characters of ".5".
    ASSERT_EQ(grouped.size(), 1 + n + n / 3 + 2);
    EXPECT_EQ(grouped.substr(0, 10), "-7 777 777");
    EXPECT_EQ(grouped.substr(grouped.size() - 9), "777 777.5");
    EXPECT_EQ(std::count(grouped.begin(), grouped.end(), ' '), static_cast<std::ptrdiff_t>(n / 3));
}

TEST(StrUtils, CutTokenTable)
{
    struct Case {
        const char* text;
        const char* separator;
        const char* token;
        const char* rest;
    };
    const Case cases[] = {
        {"a:b:c", ":", "a", "b:c"}, {"abc", ":", "abc", ""}, {":x", ":", "", "x"},
        {"x:", ":", "x", ""},       {"", ":", "", ""},
    };
    // The token is returned, and it is removed from the text together with its separator. Without
    // a separator the whole text is the token, so "x:" and "x" both leave an empty rest and cannot
    // be told apart afterwards.
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutToken(text, c.separator[0]), c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
    // Half a separator does not count, so "a<b" stays whole. An empty separator also takes the
    // whole text; matching it at position 0 would cut empty tokens and never use the text up.
    const Case strCases[] = {
        {"a<>b<>c", "<>", "a", "b<>c"},
        {"a<b", "<>", "a<b", ""},
        {"ab", "", "ab", ""},
    };
    for (const auto& c : strCases) {
        std::string text = c.text;
        EXPECT_EQ(CutTokenStr(text, c.separator), c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(StrUtils, IsPositiveNumberTable)
{
    // Zeros alone are not positive however they are written. "1.2,3" counts as positive despite
    // its two separators, so a true result does not prove a well-formed number.
    const std::pair<const char*, bool> cases[] = {
        {"0.000", false}, {"0,01", true}, {"-5", false},   {"5", true},    {"0", false},
        {"", false},      {"0.5", true},  {"-0.5", false}, {"3,00", true}, {"1.2,3", true},
    };
    for (const auto& [text, positive] : cases)
        EXPECT_EQ(IsPositiveNumber(text), positive) << text;
}

TEST(StrUtils, ParseDoubleReadsCommaAndIgnoresLocale)
{
    // The window layer may switch the process locale; parsing must not follow it.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the one the pointer leads
    // to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    EXPECT_DOUBLE_EQ(ParseDouble("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(ParseDouble("1.25"), 1.25);
    EXPECT_DOUBLE_EQ(ParseDouble("  -2,75xyz"), -2.75);
    EXPECT_DOUBLE_EQ(ParseDouble("abc"), 0.0);
    EXPECT_DOUBLE_EQ(ParseDouble(""), 0.0);
    EXPECT_EQ(FormatStr("%.3lf", 1.5), "1.500");
    // The locale belongs to the whole process, so it must go back for the tests that follow. The
    // checks above are EXPECT, which do not leave the function, so a failed one still gets here.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StrUtils, AtoFFollowsAtofBeyondTheRangeOfADouble)
{
    // Too large a number gives infinity with its sign, and too small a one gives zero. "1,5" stops
    // at the comma and gives 1, where ParseDouble gives 1.5.
    const std::pair<std::string, double> cases[] = {{"1e999", HUGE_VAL},
                                                    {"-1e999", -HUGE_VAL},
                                                    {"1e-999", 0.0},
                                                    {"-1e-999", 0.0},
                                                    {std::string(400, '9'), HUGE_VAL},
                                                    {"2.5", 2.5},
                                                    {"1,5", 1.0},
                                                    {"x", 0.0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(kestra::AtoF(text), value) << text;
    // The value is 1e-401, far below the smallest double, but written without an exponent, so the
    // underflow has to be noticed from the digits.
    EXPECT_EQ(kestra::AtoF("0." + std::string(400, '0') + "1"), 0.0);
}

TEST(StrUtils, AtoIFollowsAtoiAndSaturates)
{
    // Values out of range stop at the nearest limit instead of wrapping. The lowest int is written
    // as -2147483647 - 1 because 2147483648 itself does not fit an int.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"", 0},
        {"x1", 0},
        {" 5", 5},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(kestra::AtoI(text), value) << text;
}

TEST(StrUtils, UnpackPriceTable)
{
    // The low four bits hold the number of decimals and the rest holds the digits: 12345 * 16 + 2
    // is 12345 with two decimals, or 123.45.
    EXPECT_DOUBLE_EQ(UnpackPrice(12345 * 16 + 2), 123.45);
    // The packed value is -1599. It must be split by rounding down, into -100 and 1; division that
    // truncates would give -99 and -15.
    EXPECT_DOUBLE_EQ(UnpackPrice(-100 * 16 + 1), -10.0);
    EXPECT_DOUBLE_EQ(UnpackPrice(7 * 16), 7.0);
    EXPECT_DOUBLE_EQ(UnpackPrice(1 * 16 + 15), 1e-15);
    EXPECT_DOUBLE_EQ(UnpackPrice(0), 0.0);
}

TEST(StrUtils, RoundHalfAwayTable)
{
    // Halves go away from zero on both sides, so -2.5 becomes -3 and not -2. 1.4999 must not be
    // lifted to 2.
    const std::pair<double, double> cases[] = {
        {2.5, 3}, {-2.5, -3}, {0.49, 0}, {0, 0}, {-0.49, 0}, {1.4999, 1}, {-1.5, -2}, {7, 7},
    };
    for (const auto& [x, r] : cases)
        EXPECT_EQ(RoundHalfAway(x), r) << x;
}

TEST(StrUtils, CapitalizeFirstSkipsQuotesAndDots)
{
    std::string s = " \"'.abc";
    // The letter changed is at index 4, but the result is 7, the length of the text; an empty text
    // gives 0.
    EXPECT_EQ(CapitalizeFirst(s), 7);
    EXPECT_EQ(s, " \"'.Abc");
    std::string ru = W("иван");
    CapitalizeFirst(ru);
    EXPECT_EQ(ru, W("Иван"));
    std::string empty;
    EXPECT_EQ(CapitalizeFirst(empty), 0);
}

TEST(StrUtils, FormatStrHandlesLongTexts)
{
    EXPECT_EQ(FormatStr("%s=%d", "k", 5), "k=5");
    const std::string big(1000, 'x');
    EXPECT_EQ(FormatStr("[%s]", big.c_str()), "[" + big + "]");
    EXPECT_EQ(FormatStr("%4d%2d", 2009, 3), "2009 3");
}

TEST(StrUtils, LookupAndResourceStrings)
{
    const std::map<std::string, std::string, std::less<>> m{{"a", "1"}};
    EXPECT_EQ(LookupOrEmpty(m, "a"), "1");
    EXPECT_EQ(LookupOrEmpty(m, "b"), "");
    const std::unordered_map<std::string, std::string> u{{"x", "y"}};
    EXPECT_EQ(LookupOrEmpty(u, std::string("x")), "y");

    // This check has to come before the registration: an id without a text gives an empty string
    // rather than an error.
    EXPECT_EQ(LoadResString(987654), "");
    kestra::RegisterResString(987654, W("Текст"));
    EXPECT_EQ(LoadResString(987654), W("Текст"));
}

TEST(StrUtils, TrimRemovesWhiteSpaceOnly)
{
    EXPECT_EQ(kestra::Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(kestra::TrimLeft("  a "), "a ");
    EXPECT_EQ(kestra::TrimRight("  a "), "  a");
    EXPECT_EQ(kestra::Trim("   "), "");
}

TEST(StrUtils, SplitAtKeepsEmptyPiecesAndPutsTheRestInTheLast)
{
    using Pieces = std::vector<std::string_view>;
    // The limit counts pieces, not cuts: with 2 the text is cut once and later tabs stay in the
    // second piece. Empty text still gives one empty piece, and a tab at the end gives an empty
    // last one. The pieces are views, so the text must outlive them.
    const struct {
        std::string_view text;
        std::size_t most;
        Pieces pieces;
    } cases[] = {
        {"a\tb\tc", std::string_view::npos, {"a", "b", "c"}},
        {"a\t\tb\t", std::string_view::npos, {"a", "", "b", ""}},
        {"", std::string_view::npos, {""}},
        {"a\tb\tc\td", 2, {"a", "b\tc\td"}},
        {"a\tb", 3, {"a", "b"}},
        {"a\tb", 1, {"a\tb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestra::SplitAt(c.text, '\t', c.most), c.pieces) << c.text << " " << c.most;
}

}  // namespace
