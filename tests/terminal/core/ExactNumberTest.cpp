// Exact decimals for the forms' amounts: reading the edits' texts, ceilings,
// floors and the shown texts.
#include "terminal/core/ExactNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace kestra {
namespace {

TEST(ExactNumber, ReadsTheEditsTexts)
{
    struct Case {
        const char* text;
        const char* asHundredths;
    };
    const Case cases[] = {
        {"1 250,5", "1250.50"}, {"1'000.25", "1000.25"}, {"-0.125", "-0.13"}, {"", "0.00"},
        {"12.5abc", "12.50"},   {"+7", "7.00"},          {".5", "0.50"},      {"0.005", "0.01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExactNumber::Parse(c.text).Text(2), c.asHundredths) << c.text;
}

TEST(ExactNumber, CeilingsAndFloorsOfExactProducts)
{
    struct Case {
        const char *a, *b;
        bool divide;
        const char *ceil, *floor;
    };
    const Case cases[] = {
        {"0.1", "3", false, "1", "0"},
        {"0.3", "0.1", true, "3", "3"},
        {"29999996", "10000000", true, "3", "2"},
        {"12.5", "8", false, "100", "100"},
        {"-1.5", "1", false, "-1", "-2"},
        {"123456789.01", "1000000", false, "123456789010000", "123456789010000"},
    };
    for (const Case& c : cases) {
        ExactNumber a = ExactNumber::Parse(c.a), b = ExactNumber::Parse(c.b);
        ExactNumber r = c.divide ? a / b : a * b;
        EXPECT_EQ(r.Ceil().WholeText(), c.ceil) << c.a << (c.divide ? " / " : " x ") << c.b;
        EXPECT_EQ(r.Floor().WholeText(), c.floor) << c.a << (c.divide ? " / " : " x ") << c.b;
    }
}

TEST(ExactNumber, DivisionByZeroAndOverflowAreNotValues)
{
    EXPECT_FALSE((ExactNumber(5) / ExactNumber(0)).Valid());
    ExactNumber big = ExactNumber::Parse("99999999999999999999");
    EXPECT_FALSE((big * big * big * big * big * big * big).Valid());
    EXPECT_EQ(ExactNumber::FromDouble(5.1).Text(8), "5.10000000");
}

// A row's decimals come from the server and may be as many as the row holds
// (32767): a value is written at them exactly, the places past its own as
// zeros, and a value with more places than an exact number scales to
// (2 x 10^places within 2^120: 35) has no text rather than a wrong one.
TEST(ExactNumber, TextAtAnyDecimalsIsExactOrNone)
{
    struct Case {
        ExactNumber value;
        int decimals;
        std::string text;
    };
    const ExactNumber third = ExactNumber(1) / ExactNumber(3);
    const Case cases[] = {
        {ExactNumber::Parse("1.5"), 12, "1.500000000000"},
        {ExactNumber::Parse("1.5"), 40, "1.5" + std::string(39, '0')},
        {ExactNumber::Parse("-2.25"), 32767, "-2.25" + std::string(32765, '0')},
        {ExactNumber(0), 40, "0." + std::string(40, '0')},
        {ExactNumber(7), -5, "7"},
        {third, 12, "0.333333333333"},
        {third, 35, "0." + std::string(35, '3')},
        {third, 36, ""},
        {third, 40, ""},
        {third, 32767, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        EXPECT_EQ(c.value.Text(c.decimals), c.text);
    }
}

}  // namespace
}  // namespace kestra
