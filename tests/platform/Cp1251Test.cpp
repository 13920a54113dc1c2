#include "platform/Cp1251.h"

#include <gtest/gtest.h>

using namespace kestra::cp1251;

TEST(Cp1251, EveryByteRoundTripsThroughUtf8)
{
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(FromUtf8(ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(Cp1251, RussianLiteralsBecomeSingleBytes)
{
    EXPECT_EQ(W("Время"), std::string("\xC2\xF0\xE5\xEC\xFF"));
    EXPECT_EQ(ToUtf8("\xB8\xA8"), "ёЁ");
    EXPECT_EQ(W("€"), "\x88");
    EXPECT_EQ(W("漢"), "?");
}

TEST(Cp1251, CaseTableCoversCyrillic)
{
    struct Case {
        const char* lower;
        const char* upper;
    };
    for (auto c : {Case{"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
                   Case{"abcxyz", "ABCXYZ"}, Case{"1-_.", "1-_."}}) {
        EXPECT_EQ(Upper(W(c.lower)), W(c.upper));
        EXPECT_EQ(Lower(W(c.upper)), W(c.lower));
    }
    EXPECT_TRUE(EqualNoCase(W("Сбербанк"), W("СБЕРБАНК")));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
}
