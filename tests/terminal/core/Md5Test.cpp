/*
 * Checks the MD5 digest text against known vectors, through the one-shot call and through an
 * object fed in pieces.
 */
#include "terminal/core/Md5.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5, Rfc1321Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(CMD5Checksum::GetMD5(std::string_view(text)), digest) << text;
}

TEST(Md5, IncrementalEqualsOneShotAndRestarts)
{
    CMD5Checksum md5;
    md5.Update("message ");
    md5.Update("digest");
    EXPECT_EQ(md5.Final(), "f96b697d7cb7938d525a2f31aaf161d0");
    // No reset stands between the two digests: Final must leave the object ready for a new
    // message, or state left from "message digest" would spoil this one.
    md5.Update("abc");
    EXPECT_EQ(md5.Final(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, AlwaysThirtyTwoLowercaseDigits)
{
    // Lengths 0 to 63 give every remainder of the 64-byte MD5 block, including the step from 55 to
    // 56, where the padding needs a second block.
    for (int n = 0; n < 64; ++n) {
        const std::string digest = CMD5Checksum::GetMD5(std::string(static_cast<std::size_t>(n), '\x01'));
        ASSERT_EQ(digest.size(), 32u);
        for (const char c : digest)
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << digest;
    }
}

}  // namespace
