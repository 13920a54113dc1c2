/*
 * Checks that the tokenizer cuts a writable buffer in place and hands out pointers into it, one
 * token per call, until it returns null. Split runs that loop to its end and collects the tokens
 * for the table, while the other test watches the buffer and the separator directly.
 */
#include "terminal/core/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the text by value because the tokenizer writes into the buffer it is given.
std::vector<std::string> Split(std::string text, char separator)
{
    CTokenizer tokenizer(text.data(), separator);
    std::vector<std::string> out;
    std::size_t length = 0;
    while (const char* token = tokenizer.Next(&length)) {
        EXPECT_EQ(std::strlen(token), length);
        out.emplace_back(token, length);
    }
    EXPECT_EQ(tokenizer.Next(), nullptr);
    return out;
}

TEST(Tokenizer, EmptyTokensTable)
{
    using T = std::vector<std::string>;
    // Each row with n separators expects n + 1 tokens, so empty text still yields one empty token.
    const std::pair<const char*, T> cases[] = {
        {"a;b;;c", T{"a", "b", "", "c"}}, {"", T{""}}, {";", T{"", ""}}, {"abc", T{"abc"}}, {"a;", T{"a", ""}},
        {";;a", T{"", "", "a"}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(Split(text, ';'), tokens) << text;
}

TEST(Tokenizer, SplitsInPlaceAndKeepsSeparatorOnZero)
{
    std::string text = "x^y";
    CTokenizer tokenizer(text.data(), '^');
    EXPECT_EQ(tokenizer.Next(), text.data());
    // The separator is overwritten with a terminator, which is what makes the token a C string
    // without a copy.
    EXPECT_EQ(text[1], '\0');
    std::string other = "p^q";
    tokenizer.Init(other.data(), '\0');  // keeps '^'
    EXPECT_STREQ(tokenizer.Next(), "p");
    EXPECT_STREQ(tokenizer.Next(), "q");
    EXPECT_EQ(tokenizer.Next(), nullptr);

    CTokenizer none;
    EXPECT_EQ(none.Next(), nullptr);
    std::string noSeparator = "a;b";
    CTokenizer zero(noSeparator.data(), '\0');  // never set: the whole text
    EXPECT_STREQ(zero.Next(), "a;b");
    EXPECT_EQ(zero.Next(), nullptr);
}

}  // namespace
