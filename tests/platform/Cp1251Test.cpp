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

// UTF-8 is read strictly: an overlong form, a surrogate, a sequence cut
// short or a stray byte is no UTF-8, and each of its bytes becomes the
// character the caller gives for what Windows-1251 cannot hold.
TEST(Cp1251, Utf8IsReadStrictly)
{
    EXPECT_TRUE(IsUtf8("\xD0\x98\xD0\xB2 1"));
    EXPECT_TRUE(IsUtf8(""));
    for (const char* bytes : {"\xC0\xAF", "\xED\xA0\x80", "\xD0", "a\xFF", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(IsUtf8(bytes)) << bytes;
    EXPECT_EQ(FromUtf8("\xD0\x98\xE4\xB8\xAD?", '\x98'), "\xC8\x98?");
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b\xC0\xAF",
                       '\x98'),
              "a\x98"
              "b\x98\x98");
    EXPECT_EQ(FromUtf8("\xE4\xB8\xAD"), "?");
}
