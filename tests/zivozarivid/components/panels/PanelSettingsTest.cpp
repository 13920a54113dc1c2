// A panel's place and states in a settings file: the exact text written, and
// what comes back when it is read.
#include <climits>

#include "platform/Cp1251.h"
#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/components/panels/PanelHost.h"
#include "zivozarivid/vcl/IniFile.h"

namespace kestra::components {
namespace {

using PanelSettingsTest = PanelHost;

TEST_F(PanelSettingsTest, WrittenTextAndReadBack)
{
    test::TempDir dir;
    const auto path = dir / "layout.ini";
    TActivePanel* p = Panel(10, 20, 300, 200);
    p->SetTitle(W("  Сделки [SBER]"));
    // Maximised and restored: the restore rectangle stays (10, 20, 300, 200).
    p->SetMaximized(true);
    p->SetMaximized(false);
    {
        zivozarivid::TIniFile ini(path);
        p->SaveSettings(&ini, "TRADES");
        p->SaveSettings(&ini, "");
        p->SaveSettings(nullptr, "OTHER");
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string golden = W("[TRADES]\n"
                                 "NAME_OF_TABLE=Сделки\n"
                                 "WIN_MEASURMENT_LEFT=10\n"
                                 "WIN_MEASURMENT_TOP=20\n"
                                 "WIN_MEASURMENT_WIDTH=300\n"
                                 "WIN_MEASURMENT_HEIGHT=200\n"
                                 "WIN_ADDITIONAL_DATA=00000A000000140000002C010000C8000000\n");
    EXPECT_EQ(test::ReadFile(path), golden);

    // Read back into another panel and written again: the same bytes.
    zivozarivid::TIniFile read(path);
    TActivePanel* q = Panel(0, 0, 100, 100);
    q->LoadSettings(&read, "TRADES");
    EXPECT_EQ(q->Title(), W("Сделки"));
    EXPECT_EQ(q->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(q->RestoreRect(), QRect(10, 20, 300, 200));
    const auto again = dir / "again.ini";
    {
        zivozarivid::TIniFile ini(again);
        q->SaveSettings(&ini, "TRADES");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(test::ReadFile(again), golden);
}

TEST_F(PanelSettingsTest, MinimisedComesBackMinimised)
{
    test::TempDir dir;
    const auto path = dir / "layout.ini";
    test::WriteFile(path, "[P]\n"
                          "NAME_OF_TABLE=Orders\n"
                          "WIN_MEASURMENT_LEFT=130\n"
                          "WIN_MEASURMENT_TOP=30\n"
                          "WIN_MEASURMENT_WIDTH=120\n"
                          "WIN_MEASURMENT_HEIGHT=13\n"
                          "WIN_ADDITIONAL_DATA=0100280000001E0000002C010000C8000000\n");
    zivozarivid::TIniFile ini(path);
    TActivePanel* p = Panel(0, 0, 100, 100);
    p->LoadSettings(&ini, "P");
    EXPECT_TRUE(p->IsMinimized());
    EXPECT_EQ(p->geometry(), QRect(130, 30, 120, 13));
    p->SetMinimized(false);
    EXPECT_EQ(p->geometry(), QRect(40, 30, 300, 200));
}

TEST_F(PanelSettingsTest, MissingValues)
{
    test::TempDir dir;
    const auto path = dir / "layout.ini";
    test::WriteFile(path, "[P]\nWIN_MEASURMENT_LEFT=x5\nWIN_ADDITIONAL_DATA=0001\n");
    zivozarivid::TIniFile ini(path);
    // No section name: nothing is read, the panel takes its smallest size.
    TActivePanel* p = Panel(50, 50, 200, 200);
    p->LoadSettings(&ini, "");
    EXPECT_EQ(p->Title(), "");
    EXPECT_EQ(p->geometry(), QRect(0, 0, 80, 50));
    // A bad number reads as the default; short additional data leaves 0.
    const TPanelSavedSettings s = ReadPanelSettings(&ini, "P");
    EXPECT_EQ(s.Left, 0);
    EXPECT_EQ(s.Width, 80);
    EXPECT_EQ(s.Height, 50);
    EXPECT_EQ(s.Maximized, 1);
    EXPECT_EQ(s.RestoreWidth, 0);

    TIniSection none(nullptr, "P");
    EXPECT_EQ(none.ReadString("A", "def"), "def");
    EXPECT_EQ(none.ReadInteger("A", 7), 7);
    EXPECT_TRUE(none.ReadBinary("A").empty());
    TIniSection section(&ini, "P");
    section.WriteBinary("B", {0x00, 0xAB, 0x7F});
    EXPECT_EQ(section.ReadString("B", ""), "00AB7F");
    EXPECT_EQ(section.ReadBinary("B"), (std::vector<std::uint8_t>{0x00, 0xAB, 0x7F}));
    section.WriteString("C", "0AZZ");
    EXPECT_EQ(section.ReadBinary("C"), (std::vector<std::uint8_t>{0x0A}));
}

// A file's place and sizes beyond any screen are taken within the range the
// panel's size limits have (0..65535), and the panel comes back from its
// maximised state to a restore rectangle within it.
TEST_F(PanelSettingsTest, PlacesAndSizesBeyondAnyScreenAreTakenWithinThePanelsRange)
{
    test::TempDir dir;
    const auto path = dir / "layout.ini";
    // Maximised; restore rectangle: left and top INT_MAX, width and height
    // INT_MIN.
    test::WriteFile(path, "[P]\n"
                          "WIN_MEASURMENT_LEFT=2147483647\n"
                          "WIN_MEASURMENT_TOP=-2147483648\n"
                          "WIN_MEASURMENT_WIDTH=2147483647\n"
                          "WIN_MEASURMENT_HEIGHT=2147483647\n"
                          "WIN_ADDITIONAL_DATA=0001FFFFFF7FFFFFFF7F0000008000000080\n");
    zivozarivid::TIniFile ini(path);
    TActivePanel* p = Panel(0, 0, 100, 100);
    p->LoadSettings(&ini, "P");
    EXPECT_TRUE(p->IsMaximized());
    EXPECT_EQ(p->geometry(), QRect(65535, 0, 65535, 65535));
    EXPECT_EQ(p->RestoreRect(), QRect(65535, 65535, 0, 0));
    // Restored at least as large as a panel is.
    p->SetMaximized(false);
    EXPECT_EQ(p->geometry(), QRect(65535, 65535, 80, 50));
    p->SetMinimized(true);
    p->SetMinimized(false);
    EXPECT_EQ(p->geometry(), QRect(65535, 65535, 80, 50));
    // A host asking in code is held to the same range.
    p->ChangeBounds(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    EXPECT_EQ(p->geometry(), QRect(0, 65535, 65535, 50));
}

TEST(SavedTitleTest, CutAtTheBracketAndTrimmed)
{
    EXPECT_EQ(SavedTitle("  Deals [SBER] x"), "Deals");
    EXPECT_EQ(SavedTitle("\tQuotes\r\n"), "Quotes");
    EXPECT_EQ(SavedTitle("[all]"), "");
}

}  // namespace
}  // namespace kestra::components
