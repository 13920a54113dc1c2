/*
 * Checks how settings text becomes sections of keys and values and how it is written back. Most
 * tests pass a text to LoadText, or build the content with SetValue, then look at it through
 * FindSection, GetValue or SaveText. LoadText can also fill a report on lines it could not take,
 * while still keeping the rest. The last tests go through real files in a temporary folder, where
 * Load and Save return false on failure and put the reason in an error code.
 */
#include "terminal/core/IniFile.h"

#include "platform/Cp1251.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;

// Only k survives: the line splits at its first '=', so the value is "v=w". The header followed by
// a stray 2 neither opens a section nor becomes a key.
TEST(IniFile, LoadSkipsCommentsShortLinesAndBadHeaders)
{
    CIniFile ini;
    ini.LoadText("[A]\nk=v=w\n;c=1\nx\n[A]2\n");
    ASSERT_EQ(ini.GetSections().size(), 1u);
    const IniSection* a = ini.FindSection("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->values.size(), 1u);
    EXPECT_EQ(IniSectionGet(*a, "k"), "v=w");
}

TEST(IniFile, LineEndsAllReadAlike)
{
    const char* texts[] = {
        "[S]\nk=1\nm=2\n[T]\nn=3\n", "[S]\r\nk=1\r\nm=2\r\n[T]\r\nn=3\r\n", "[S]\rk=1\rm=2\r[T]\rn=3\r",
        "[S]\r\nk=1\nm=2\r[T]\r\nn=3",  // mixed, last line without an end
    };
    for (const char* text : texts) {
        CIniFile ini;
        ini.LoadText(text);
        // Whatever line ends came in, saving writes plain \n and puts a blank line after a section
        // that has keys.
        EXPECT_EQ(ini.SaveText(), "[S]\nk=1\nm=2\n\n[T]\nn=3\n\n") << text;
    }
}

TEST(IniFile, LoadRulesTable)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* expected;  // null: the key is absent
    };
    const Case cases[] = {
        {"k=v\n[S]\n", "S", "k", nullptr},             // before the first section
        {"[S]\n k = v \n", "S", " k ", " v "},         // nothing trimmed
        {"[S]\nk=1\nk=2\n", "S", "k", "2"},            // later line wins
        {"[S]\n=x\n", "S", "", "x"},                   // empty key
        {"[S]\nk=\n", "S", "k", ""},                   // one-character line is not skipped: "k="
        {"[S]\n;k=1\n", "S", ";k", nullptr},           // comment
        {"[S]\na;b=c;d\n", "S", "a;b", "c;d"},         // ';' inside is kept
        {"[]\nk=v\n", "", "k", "v"},                   // empty section name
        {"[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},       // names are case-sensitive
        {"[S]\nk=1\n[T]\n[S]\nm=2\n", "S", "k", "1"},  // reopened section not emptied
    };
    for (const auto& c : cases) {
        CIniFile ini;
        ini.LoadText(c.text);
        const IniSection* s = ini.FindSection(c.section);
        ASSERT_NE(s, nullptr) << c.text;
        // Looks in the map directly because GetValue gives "" both for a missing key and for one
        // stored empty, and the table has to tell these apart.
        const auto it = s->values.find(c.key);
        if (c.expected) {
            ASSERT_NE(it, s->values.end()) << c.text;
            EXPECT_EQ(it->second, c.expected) << c.text;
        } else {
            EXPECT_EQ(it, s->values.end()) << c.text;
        }
    }
}

// What a reading could not take, for a settings file damaged or cut short:
// the sections holding lines that are no settings, and where a file that
// stops inside a line stops. A file as the program writes it, comments and
// blank lines are read whole.
TEST(IniFile, LoadReportsLinesNotReadAndACutLastLine)
{
    struct Case {
        std::string text;
        // Each section is named once however many bad lines it has: A appears twice in the "junk"
        // text but once here. The empty name stands for lines before the first section.
        std::vector<std::string> unreadIn;
        // True when the text stops without a line end, even if the last line could be read:
        // "Portfolio=ab" is taken as a setting, yet its value may be incomplete.
        bool cut;
        // The section in force where the text stops. An unfinished header such as "[Mai" opens
        // nothing, so the cut still counts for A.
        std::string cutIn;
    };
    // The last text is built with its length, 10, because it contains a zero byte that would end a
    // plain C string early.
    const Case cases[] = {
        {"[A]\nk=1\n\n[B]\nm=2\n\n", {}, false, ""},
        {"[A]\r\nk=1\r\n;note\r\n  \r\n", {}, false, ""},
        {"", {}, false, ""},
        {"junk\n[A]\nk=1\nno equals\n[B]\nx\n[A]\nagain\n", {"", "A", "B"}, false, ""},
        {"[A]\nk=1\n[B]\nSpeedIndM", {"B"}, true, "B"},
        {"[A]\nk=1\n[B]\nPortfolio=ab", {}, true, "B"},
        {"[A]\nk=1\n[Mai", {"A"}, true, "A"},
        {std::string("\x01\xff\x00=\x7f\n\x92\x10[\n", 10), {""}, false, ""},
    };
    for (const auto& c : cases) {
        CIniFile ini;
        IniReadReport report;
        ini.LoadText(c.text, &report);
        EXPECT_EQ(report.unreadIn, c.unreadIn) << c.text;
        EXPECT_EQ(report.cut, c.cut) << c.text;
        EXPECT_EQ(report.cutIn, c.cutIn) << c.text;
        EXPECT_EQ(report.Whole(), c.unreadIn.empty() && !c.cut) << c.text;
    }
    // What could be read is kept all the same.
    CIniFile ini;
    IniReadReport report;
    ini.LoadText("[A]\nk=1\n[B]\nm=2\nSpeedIndM", &report);
    EXPECT_EQ(ini.GetValue("A", "k"), "1");
    EXPECT_EQ(ini.GetValue("B", "m"), "2");
}

TEST(IniFile, HoldsAValueOnlyWithAKey)
{
    // A key with an empty value counts as a value; bare headers and keys before the first section
    // do not.
    const std::pair<const char*, bool> cases[] = {
        {"", false},           {"random bytes\nno sections", false},
        {"k=v\n[A]\n", false}, {"[A]\n[B]\n", false},
        {"[A]\nk=\n", true},   {"[A]\nk=v\n", true},
    };
    for (const auto& [text, holds] : cases) {
        CIniFile ini;
        ini.LoadText(text);
        EXPECT_EQ(ini.HoldsAnyValue(), holds) << text;
    }
}

TEST(IniFile, HoldsOneOfTheNamedKeysInItsSection)
{
    // One named key is enough, but it must sit in its own section: m under A and k under B match
    // nothing. Case matters for both names, and an empty value still counts.
    constexpr IniKey named[] = {{"A", "k"}, {"B", "m"}};
    const std::pair<const char*, bool> cases[] = {
        {"", false},           {"[C]\nk=v\n", false},          {"[A]\n[B]\n[C]\nk=v\n", false},
        {"[a]\nk=v\n", false}, {"[A]\nK=v\nn=v\n", false},     {"[A]\nm=v\n[B]\nk=v\n", false},
        {"[B]\nm=\n", true},   {"[C]\nk=v\n[A]\nk=v\n", true},
    };
    for (const auto& [text, holds] : cases) {
        CIniFile ini;
        ini.LoadText(text);
        EXPECT_EQ(ini.HoldsAnyOf(named), holds) << text;
    }
}

TEST(IniFile, SaveWritesFlaggedSectionsOnly)
{
    CIniFile ini;
    // GetSection creates a section that is not there yet, which is how Empty comes to be saved
    // without any key.
    ini.GetSection("Empty");
    ini.SetValue("Startup", "cfg", "1");
    ini.SetValue("Startup", "LastProfile", "0");
    ini.SetValue("Hidden", "k", "v");
    ini.GetSection("Hidden").save = false;
    // Keys are written in byte order, not in the order they were set, so LastProfile comes before
    // cfg. A section without keys gets no blank line after it.
    EXPECT_EQ(ini.SaveText(), "[Empty]\n[Startup]\nLastProfile=0\ncfg=1\n\n");
}

TEST(IniFile, SaveAndLoadRoundTripByteForByte)
{
    CIniFile ini;
    ini.SetValue("MainWindow", "crQuoteBuy", "12320710");
    ini.SetValue("MainWindow", "LastNicks", W("Иван\tПётр\t"));
    // The literal is split because a \x escape takes every hex digit that follows, so "\x02b"
    // would be read as a single escape. The four bytes are a, 2, b, 2.
    ini.SetValue("MainWindow", "mapOD",
                 std::string("a\x02"
                             "b\x02",
                             4));
    ini.SetValue("Docs", "list", "TBL\x01SHORDERS;TBL\x01!LOG!;");
    ini.SetValue(W("Раздел"), "k", "x=y;z");
    ini.GetSection("NoKeys");
    // Holds the 253 byte values from 1 to 255 other than \r and \n, which would end the line. It
    // includes '=' and ';', which are harmless inside a value.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') everyByte += static_cast<char>(b);
    ini.SetValue("Bytes", "all", everyByte);

    TempDir dir;
    ASSERT_TRUE(ini.Save(dir / "a.ini"));
    const std::string first = ReadFile(dir / "a.ini");
    EXPECT_EQ(first, ini.SaveText());

    CIniFile again;
    ASSERT_TRUE(again.Load(dir / "a.ini"));
    EXPECT_EQ(again.GetValue("Bytes", "all"), everyByte);
    EXPECT_EQ(again.GetValue(W("Раздел"), "k"), "x=y;z");
    ASSERT_NE(again.FindSection("NoKeys"), nullptr);
    ASSERT_TRUE(again.Save(dir / "b.ini"));
    EXPECT_EQ(ReadFile(dir / "b.ini"), first);
}

TEST(IniFile, LineEndsInsideValuesCannotAddKeys)
{
    CIniFile ini;
    ini.SetValue("S", "note", "a\nInjected=1\r\n[Other]");
    CIniFile again;
    again.LoadText(ini.SaveText());
    // Each line-end character turns into one space, so \n leaves one and \r\n leaves two, and the
    // whole text stays on the line of its key.
    EXPECT_EQ(again.GetValue("S", "note"), "a Injected=1  [Other]");
    EXPECT_EQ(again.GetSections().size(), 1u);
}

TEST(IniFile, AccessorsAndDefaults)
{
    CIniFile ini;
    EXPECT_EQ(ini.GetValue("S", "k", "def"), "def");
    // Neither GetValue with a default nor FindSection creates the section it asks for.
    EXPECT_EQ(ini.FindSection("S"), nullptr);
    EXPECT_EQ(ini.SetValue("S", "k", " v "), 1);
    EXPECT_EQ(ini.GetValue("S", "k", "def"), " v ");
    EXPECT_EQ(ini.GetValue("S", "missing"), "");
    EXPECT_EQ(IniSectionGetTrimmed(*ini.FindSection("S"), "k"), "v");
    // With emptyFirst the section is cleared before the new key goes in, so the earlier k falls
    // back to its default below.
    ini.SetValue("S", "other", "1", /*emptyFirst=*/true);
    EXPECT_EQ(ini.GetValue("S", "k", "gone"), "gone");
    ini.GetSection("S", /*emptyFirst=*/true);
    EXPECT_TRUE(ini.FindSection("S")->values.empty());
    EXPECT_TRUE(ini.RemoveSection("S"));
    EXPECT_FALSE(ini.RemoveSection("S"));
    ini.SetValue("A", "k", "v");
    ini.RemoveAll();
    EXPECT_TRUE(ini.GetSections().empty());
}

// Load returns false in both cases, so a caller that treats a missing file as a normal start has
// to look at the error code.
TEST(IniFile, LoadTellsMissingFromUnreadable)
{
    TempDir dir;
    CIniFile ini;
    std::error_code ec;
    EXPECT_FALSE(ini.Load(dir / "none.ini", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(ini.Load(dir.path(), &ec));  // a folder
    EXPECT_TRUE(ec);
    EXPECT_NE(ec, std::errc::no_such_file_or_directory);
}

TEST(IniFile, SaveKeepsOldFileWhenItCannotWrite)
{
    TempDir dir;
    WriteFile(dir / "keep.ini", "[Old]\nk=v\n\n");
    CIniFile ini;
    ini.SetValue("New", "k", "v");
    std::error_code ec;
    // Save does not create missing parent folders; it fails and reports the error.
    EXPECT_FALSE(ini.Save(dir / "missing-folder" / "x.ini", kestra::kNormalFileMode, &ec));
    EXPECT_TRUE(ec);
    // Saving over a folder fails at the rename, and leaves no temporary file.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(ini.Save(dir / "folder.ini", kestra::kNormalFileMode, &ec));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // The two entries are keep.ini and folder.ini; a temporary file left behind by the failed save
    // would make three.
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(ReadFile(dir / "keep.ini"), "[Old]\nk=v\n\n");
}

}  // namespace
