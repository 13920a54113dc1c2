/*
 * Checks version numbers as dotted text, through CompareVersions, and as SVersion values, then the
 * reading of product version texts. In both forms missing parts count as zero and the comparison
 * goes from the first part to the last.
 */
#include "terminal/core/Version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, CompareVersionsTable)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // Four parts count and a fifth is ignored. Each is read as a number, so "7.01" equals " 7.1",
    // "x" counts as 0, and -1 is below 0.
    const Case cases[] = {
        {"5.2.1.10", "5.2.1.9", 1}, {"5.2", "5.2.0.0", 0},       {"5.1.0.3", "5.1.0.10", -1},
        {"", "0.0.0.0", 0},         {"1.2.3.4.9", "1.2.3.4", 0}, {"10", "9.9.9.9", 1},
        {"1.-1", "1.0", -1},        {" 7.1", "7.01", 0},         {"x.1", "0.1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign, which would expose a missing part handled on one
        // side only.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST(Version, SVersionComparesPartByPart)
{
    const SVersion server = SVersion::Parse("18.0.3");
    EXPECT_GT(server, SVersion(15, 2));
    EXPECT_GE(server, SVersion(18));
    EXPECT_LT(server, SVersion(20));
    EXPECT_EQ(SVersion::Parse("23"), SVersion(23, 0, 0, 0));
    EXPECT_LT(SVersion(-1), SVersion(0));
    EXPECT_EQ(SVersion(1, 2, 3, 4).ToString(), "1.2.3.4");
}

TEST(Version, ProductVersionText)
{
    EXPECT_EQ(kestra::NormalizeProductVersion("5, 2, 0, 1"), "5.2.0.1");
    EXPECT_EQ(kestra::NormalizeProductVersion("5.2.0.1"), "5.2.0.1");
    EXPECT_EQ(kestra::NormalizeProductVersion(" "), "");

    std::string own = "stale";
    ASSERT_TRUE(GetOwnProductVersion(own));
    EXPECT_EQ(own, KESTRA_VERSION_TEXT);
    EXPECT_EQ(SVersion::Parse(own), kestra::ProgramVersion());

    std::string other = "stale";
    EXPECT_FALSE(GetFileProductVersion("/nonexistent/file", other));
    // A failed read must clear the output, not leave the old text in it.
    EXPECT_EQ(other, "");
}

}  // namespace
