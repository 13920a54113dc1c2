/*
 * Checks the test for text that is or may become a number, and the printing of a float with a
 * fixed number of digits.
 */
#include "zivozarivid/components/core/NumberText.h"

#include <gtest/gtest.h>

namespace kestra::components {
namespace {

TEST(NumberTextTest, CheckStrFloat)
{
    struct Case {
        const char* text;
        char separator;
        bool ok;
    };
    // Unfinished input such as "", "-" and "5." passes, so text can be checked while it is being
    // typed.
    const Case cases[] = {
        {"", '.', true},     {"-12.5", '.', true}, {"-", '.', true},    {"5.", '.', true},
        {"1,5", '.', false}, {"1,5", ',', true},   {"1.5", ',', false}, {"1.2.3", '.', false},
        {"1-2", '.', false}, {"--1", '.', false},  {"12a", '.', false}, {" 1", '.', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckStrFloat(c.text, c.separator), c.ok) << c.text;
}

TEST(NumberTextTest, FloatToStrDigits)
{
    EXPECT_EQ(FloatToStrDigits(0, 1), "0.0");
    EXPECT_EQ(FloatToStrDigits(1.5L, 3), "1.500");
    // Exact ties go to the even digit here, -2.25 to -2.2, unlike the fixed-point type, which
    // rounds them away from zero.
    EXPECT_EQ(FloatToStrDigits(-2.25L, 1), "-2.2");
    EXPECT_EQ(FloatToStrDigits(42, 0), "42");
    EXPECT_EQ(FloatToStrDigits(123456789.125L, 2), "123456789.12");
}

}  // namespace
}  // namespace kestra::components
