// The downloader's settings file as the program and the components read and
// write it: names match without letter case, the first line of a key is the
// one read and replaced, a name in a later section of the same name is still
// found, an erased section goes with all its lines, and the saved text keeps
// the file's order.
#include "zivozarivid/vcl/IniFile.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/Cp1251.h"
#include "tests/common/TestSupport.h"

namespace kestra::zivozarivid {
namespace {

TEST(SettingsFileTest, NamesMatchWithoutCaseAndTheFirstLineOfAKeyCounts)
{
    test::TempDir dir;
    const std::string upper = cp1251::FromUtf8("[ГРАФИК]\nКлюч=1\n"), lower = cp1251::FromUtf8("график");
    test::WriteFile(dir / "s.ini", "[Main]\nPort=10\nport=20\n[other]\nA=1\n[MAIN]\nHost=h\nPORT=30\n" + upper);
    TIniFile file(dir / "s.ini");
    EXPECT_EQ(file.ReadInteger("main", "PORT", 0), 10);
    // A later section of the same name is read where the first has no line.
    EXPECT_EQ(file.ReadString("Main", "host", ""), "h");
    EXPECT_TRUE(file.SectionExists("OTHER"));
    EXPECT_EQ(file.ReadInteger(lower, cp1251::FromUtf8("ключ"), 0), 1);
    EXPECT_FALSE(file.SectionExists("Missing"));
    EXPECT_EQ(file.ReadString("Main", "Missing", "d"), "d");

    // A write replaces the first line of the key in the first section, and
    // adds a new one at that section's end.
    file.WriteInteger("MAIN", "port", 11);
    file.WriteString("main", "New", "n");
    file.WriteString("Fresh", "K", "v");
    EXPECT_EQ(file.ReadInteger("Main", "Port", 0), 11);
    EXPECT_EQ(file.ReadString("Main", "new", ""), "n");
    EXPECT_EQ(file.ReadString("FRESH", "k", ""), "v");

    // Erasing a name takes every section of it; the others stay found.
    file.EraseSection("main");
    EXPECT_FALSE(file.SectionExists("Main"));
    EXPECT_EQ(file.ReadString("Main", "Host", "gone"), "gone");
    EXPECT_EQ(file.ReadInteger("Other", "a", 0), 1);
    EXPECT_EQ(file.ReadString("fresh", "K", ""), "v");
    file.WriteString("Main", "Port", "12");
    EXPECT_EQ(file.ReadInteger("Main", "Port", 0), 12);

    ASSERT_TRUE(file.UpdateFile());
    EXPECT_EQ(test::ReadFile(dir / "s.ini"), "[other]\nA=1\n\n" + upper + "\n[Fresh]\nK=v\n\n[Main]\nPort=12\n");
}

// A section of a hundred thousand keys reads and writes each of them.
TEST(SettingsFileTest, EveryKeyOfALargeSectionIsReadAndWritten)
{
    TIniFile file("no-such-file.ini");
    constexpr int kKeys = 100000;
    for (int i = 0; i < kKeys; ++i)
        file.WriteInteger("Big", "Key" + std::to_string(i), i);
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(file.ReadInteger("BIG", "key" + std::to_string(i), -1), i);
    file.WriteInteger("big", "KEY99999", 7);
    EXPECT_EQ(file.ReadInteger("Big", "Key99999", -1), 7);
}

}  // namespace
}  // namespace kestra::zivozarivid
