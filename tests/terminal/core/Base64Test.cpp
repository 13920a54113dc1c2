/*
 * Checks two Base64 encoders against the same known answers: a coder object that breaks its output
 * into lines and a function that returns one unbroken line. They agree on short input and part
 * ways once the output fills a line of 72 characters.
 */
#include "terminal/core/Base64.h"

#include <gtest/gtest.h>

using namespace kestra;

TEST(Base64, PaddingFollowsTheLeftOverBytes)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    CBase64Coding coder;
    for (const auto& c : cases) {
        // The old text must be replaced, even by the empty result of empty input.
        std::string out = "stale";
        EXPECT_TRUE(coder.Encode(c.in.data(), c.in.size(), out));
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(EncodeBase64(c.in), c.out) << c.in;
    }
}

TEST(Base64, CoderBreaksLinesAfter72Characters)
{
    CBase64Coding coder;
    std::string out;
    // 54 bytes make exactly 72 characters, and the break follows although no text comes after it:
    // 72 + 2 = 74.
    const std::string in54(54, 'A');
    coder.Encode(in54.data(), in54.size(), out);
    ASSERT_EQ(out.size(), 74u);
    EXPECT_EQ(out.substr(72), "\r\n");
    EXPECT_EQ(out.find('\r'), 72u);

    const std::string in55(55, 'A');
    coder.Encode(in55.data(), in55.size(), out);
    EXPECT_EQ(out, std::string(out.substr(0, 72)) + "\r\n" + "QQ==");

    // Two full lines, each with its break: 2 * 74 = 148.
    const std::string in108(108, 'A');
    coder.Encode(in108.data(), in108.size(), out);
    EXPECT_EQ(out.size(), 148u);
    EXPECT_EQ(out.substr(72, 2), "\r\n");
    EXPECT_EQ(out.substr(146), "\r\n");
}

TEST(Base64, OneLineFormNeverBreaks)
{
    const std::string in(300, 'z');
    const std::string out = EncodeBase64(in);
    EXPECT_EQ(out.size(), 400u);
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
    EXPECT_LE(out.size(), Base64Size(in.size()));
}
