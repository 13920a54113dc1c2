// The chart's layout in a settings section: the exact text written, the round
// trip through it, files whose panes hold one outline colour, and the cases
// where Load skips series or refuses a value.
#include "zivozarivid/components/trend/TrendView.h"
#include "zivozarivid/vcl/IniFile.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include "tests/common/TestSupport.h"

namespace kestra::components {
namespace {

using zivozarivid::TIniFile;

// Checks that a chart's layout survives being written to a section of an INI file and read back. A
// chart of fixed size with two series is saved and the file's whole text compared with one golden
// string; a second chart loads that same string and saves it again, so both directions are held to
// one text. Hand-written sections then give Load missing, oversized and malformed values. The
// chart is a child of the parent widget, which deletes it, and its time range is fixed just before
// a save because the golden text contains it.
struct Chart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    Chart()
    {
        view->resize(400, 300);
        view->SetHorizontalScaleHeight(30);
    }
    // Puts a known range of 400 000 ms on the time scale, the T0 and T1 of the golden text. Call
    // it after the series are added or loaded and before Save.
    void FixRange()
    {
        // The paint thread works on the same scale, so both ends change under its lock; the guard
        // lets go when the method returns.
        const std::lock_guard guard(view->Scale().Lock());
        view->Scale().T0 = Time64::FromValue(762947940000);
        view->Scale().T1 = Time64::FromValue(762948340000);
    }
};

// Settings shared by both series of the golden text. Intraday stays 1 while History is 0: Load
// makes no series when both are 0, and the round trip would lose it. UseTimeEnd and Type are left
// at their defaults, which the golden text shows as 0.
TTrendSettings Candles()
{
    TTrendSettings s;
    s.Code = "SBER";
    s.Board = "TQBR";
    s.CodeView = "Sber";
    s.Adp = "A1";
    s.Interval = 5;
    s.TimeBegin = Time64::FromValue(1000);
    // Negative, so that the sign too has to survive writing and reading.
    s.TimeEnd = Time64::FromValue(-2000);
    s.Intraday = 1;
    s.History = 0;
    s.UseTimeBegin = 1;
    s.LineType = 2;
    return s;
}

// Compared as a whole, so key order, colour spelling and the blank line between sections all
// count. The pane's size follows from the Chart fixture: 397 is the width 400 less the border 3,
// and 267 is the height 300 less the strip 30 and the border 3. Changing the fixture's size or
// strip height means changing these numbers as well.
const char* const kGolden = "[Other]\n"
                            "Key=1\n"
                            "\n"
                            "[GRAPH_7]\n"
                            "HorizontalScaleHeight=30\n"
                            "BorderWidth=3\n"
                            "WindowColor=clBtnFace\n"
                            "BackColor=clBtnFace\n"
                            "AreaColor=clWhite\n"
                            "T0=762947940000\n"
                            "T1=762948340000\n"
                            "WindowsCount=1\n"
                            "Window0_Left=0\n"
                            "Window0_Top=0\n"
                            "Window0_Width=397\n"
                            "Window0_Height=267\n"
                            "Window0_BackColor=clBtnFace\n"
                            "Window0_BorderColor=clBlue\n"
                            "Window0_AutoScale=1\n"
                            "Window0_ItemsCount=2\n"
                            "Window0_Item0_Settings_Code=SBER\n"
                            "Window0_Item0_Settings_Board=TQBR\n"
                            "Window0_Item0_Settings_CodeView=Sber\n"
                            "Window0_Item0_Settings_Adp=A1\n"
                            "Window0_Item0_Settings_Interval=5\n"
                            "Window0_Item0_Settings_TimeBegin=1000\n"
                            "Window0_Item0_Settings_TimeEnd=-2000\n"
                            "Window0_Item0_Settings_Intraday=1\n"
                            "Window0_Item0_Settings_History=0\n"
                            "Window0_Item0_Settings_UseTimeBegin=1\n"
                            "Window0_Item0_Settings_UseTimeEnd=0\n"
                            "Window0_Item0_Settings_LineType=2\n"
                            "Window0_Item0_Settings_Type=0\n"
                            "Window0_Item0_Draw_OutlineColor=clRed\n"
                            "Window0_Item0_Draw_Width=1\n"
                            "Window0_Item0_Draw_Style=0\n"
                            "Window0_Item0_Draw_RiseCandleColor=clRed\n"
                            "Window0_Item0_Draw_FallCandleColor=clBlack\n"
                            "Window0_Item0_Draw_VolumeColor=clSkyBlue\n"
                            "Window0_Item1_Settings_Code=SBER\n"
                            "Window0_Item1_Settings_Board=TQBR\n"
                            "Window0_Item1_Settings_CodeView=Sber\n"
                            "Window0_Item1_Settings_Adp=A1\n"
                            "Window0_Item1_Settings_Interval=60\n"
                            "Window0_Item1_Settings_TimeBegin=1000\n"
                            "Window0_Item1_Settings_TimeEnd=-2000\n"
                            "Window0_Item1_Settings_Intraday=1\n"
                            "Window0_Item1_Settings_History=0\n"
                            "Window0_Item1_Settings_UseTimeBegin=1\n"
                            "Window0_Item1_Settings_UseTimeEnd=0\n"
                            "Window0_Item1_Settings_LineType=0\n"
                            "Window0_Item1_Settings_Type=1\n"
                            "Window0_Item1_Draw_OutlineColor=clBlue\n"
                            "Window0_Item1_Draw_Width=2\n"
                            "Window0_Item1_Draw_Style=2\n"
                            "Window0_Item1_Draw_RiseCandleColor=clLime\n"
                            "Window0_Item1_Draw_FallCandleColor=clMaroon\n"
                            "Window0_Item1_Draw_VolumeColor=$00123456\n";

// Adds the two series of the golden text to one pane. ASSERT_TRUE leaves the function by a plain
// return, so the helper has to return void.
void BuildTwoSeries(TTrendView& view)
{
    // AddGraph takes the pane number by pointer: -1 on the first call gets a new pane, whose
    // number is stored here, and the second call passes it back to land in the same pane. Hence
    // WindowsCount=1 with two items.
    int number = -1;
    const TTrendSettings a = Candles();
    // Only the outline is set, so the other Item0_Draw lines of the golden text show the defaults
    // of TDrawSet.
    TDrawSet red;
    red.OutlineColor = clRed;
    ASSERT_TRUE(view.AddGraph(&number, 0, &a, nullptr, nullptr, &red));
    TTrendSettings b = Candles();
    b.Type = 1;
    b.LineType = 0;
    b.Interval = 60;
    TDrawSet blue;
    blue.OutlineColor = clBlue;
    blue.Width = 2;
    blue.Style = psDot;
    blue.RiseCandleColor = clLime;
    blue.FallCandleColor = clMaroon;
    // A colour with no name, to cover the hexadecimal form: it is written as $00123456, where the
    // others are written by name.
    blue.VolumeColor = 0x123456;
    ASSERT_TRUE(view.AddGraph(&number, 0, &b, nullptr, nullptr, &blue));
}

TEST(TrendLayoutTest, SaveWritesTheSectionKeyByKeyAndReplacesAnEarlierOne)
{
    test::TempDir dir;
    // Stale=1 must be gone after the save, which shows that the section is replaced and not
    // merged, while [Other] must stay as it was.
    test::WriteFile(dir / "chart.ini", "[Other]\nKey=1\n\n[GRAPH_7]\nStale=1\n");
    TIniFile file(dir / "chart.ini");
    Chart chart;
    BuildTwoSeries(*chart.view);
    chart.FixRange();
    EXPECT_TRUE(chart.view->Save(7, &file, true));
    EXPECT_EQ(test::ReadFile(dir / "chart.ini"), kGolden);
    // Saving twice leaves only the second save.
    EXPECT_TRUE(chart.view->Save(7, &file, true));
    EXPECT_EQ(test::ReadFile(dir / "chart.ini"), kGolden);
    EXPECT_FALSE(chart.view->Save(7, nullptr, true));
}

// A layout saved where no file can be written (a folder that does not exist,
// the kernel's process folder) says so, and no file is left; the copy in
// memory holds the section.
TEST(TrendLayoutTest, SaveIntoAFolderThatCannotBeWrittenSaysSo)
{
    test::TempDir dir;
    Chart chart;
    BuildTwoSeries(*chart.view);
    chart.FixRange();
    for (const std::filesystem::path& path :
         {dir / "missing" / "chart.ini", std::filesystem::path("/proc/self/chart.ini")}) {
        SCOPED_TRACE(path.string());
        TIniFile file(path);
        // The result tells whether the text reached the disk, not whether the section was built.
        EXPECT_FALSE(chart.view->Save(7, &file, true));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(file.SectionExists("GRAPH_7"));
        // Kept in memory only, as asked.
        EXPECT_TRUE(chart.view->Save(7, &file, false));
    }
}

TEST(TrendLayoutTest, LoadRebuildsPanesAndSeriesThatSaveAgainToTheSameText)
{
    test::TempDir dir;
    test::WriteFile(dir / "chart.ini", kGolden);
    TIniFile file(dir / "chart.ini");
    Chart chart;
    // A new chart already has a border of 3, so another value is set first; the 3 checked below
    // can then only come from the file.
    chart.view->SetBorderWidth(5);
    chart.view->Load(7, &file);
    // Load makes its changes inside an update batch; a count other than 0 would mean that the
    // batch was left open.
    EXPECT_EQ(chart.view->UpdateCount(), 0);
    EXPECT_EQ(chart.view->BorderWidth(), 3);
    ASSERT_EQ(chart.view->WindowCount(), 1);
    TTrendWindow* pane = chart.view->GetWindowAt(0);
    ASSERT_EQ(pane->Series().size(), 2u);
    EXPECT_EQ(pane->Series()[0]->DrawSet.OutlineColor, clRed);
    EXPECT_EQ(pane->Series()[1]->DrawSet.OutlineColor, clBlue);
    EXPECT_EQ(pane->Series()[1]->DrawSet.VolumeColor, 0x123456);
    EXPECT_EQ(pane->Series()[1]->Settings.TimeEnd, Time64::FromValue(-2000));
    EXPECT_EQ(pane->BorderColor, clBlue);
    EXPECT_TRUE(pane->AutoScale);

    // Seeded with [Other] alone, so that adding the section gives the whole golden text.
    test::WriteFile(dir / "again.ini", "[Other]\nKey=1\n");
    TIniFile again(dir / "again.ini");
    // T0 and T1 in the second text therefore come from here, not from what Load read.
    chart.FixRange();
    EXPECT_TRUE(chart.view->Save(7, &again, true));
    EXPECT_EQ(test::ReadFile(dir / "again.ini"), kGolden);
}

TEST(TrendLayoutTest, OlderFilesWithOneOutlineColourPerPaneGiveItToEverySeries)
{
    test::TempDir dir;
    test::WriteFile(dir / "old.ini", "[GRAPH_2]\n"
                                     "WindowsCount=1\n"
                                     "Window0_ItemsCount=3\n"
                                     "Window0_Item0_Settings_Code=SBER\n"
                                     "Window0_Item0_Settings_Intraday=0\n"
                                     "Window0_Item0_Settings_History=0\n"
                                     "Window0_Item1_Settings_Code=SBER\n"
                                     "Window0_Item1_Settings_Type=1\n"
                                     "Window0_Draw_OutlineColor=clGreen\n"
                                     "Window0_Item2_Settings_Code=GAZP\n"
                                     "Window0_Item2_Draw_OutlineColor=$000000FF\n");
    TIniFile file(dir / "old.ini");
    Chart chart;
    // Load adds panes to those present, so this one keeps index 0 and the loaded one gets index 1.
    chart.view->AddWindow();
    chart.view->Load(2, &file);
    // Missing chart keys read as 0; the loaded pane comes after the one there.
    EXPECT_EQ(chart.view->HorizontalScaleHeight(), 0);
    EXPECT_EQ(chart.view->WindowColor(), clBlack);
    ASSERT_EQ(chart.view->WindowCount(), 2);
    TTrendWindow* pane = chart.view->GetWindowAt(1);
    // The series with neither intraday nor history data is not made.
    ASSERT_EQ(pane->Series().size(), 2u);
    // Item 0 was skipped, so index 0 here is Item1 of the file. Its missing LineType reads as 2
    // and not 0, unlike the missing chart keys.
    EXPECT_EQ(pane->Series()[0]->Settings.Type, 1);
    EXPECT_EQ(pane->Series()[0]->Settings.LineType, 2);
    EXPECT_EQ(pane->Series()[0]->DrawSet.OutlineColor, clGreen);
    // A series' own colour wins over the pane's green. Red is the low byte of a colour, so
    // $000000FF equals clRed.
    EXPECT_EQ(pane->Series()[1]->DrawSet.OutlineColor, clRed);
    // The pane's look is applied after its first made series only.
    EXPECT_EQ(pane->BackColor, chart.view->WindowColor());
    // No section: nothing happens.
    chart.view->Load(3, &file);
    chart.view->Load(2, nullptr);
    // A load that took effect would have added a third pane.
    EXPECT_EQ(chart.view->WindowCount(), 2);
}

// Sizes a file holds beyond what a screen shows are taken at the bounds the
// properties keep, and the chart draws.
TEST(TrendLayoutTest, SizesBeyondTheScreenInAFileAreTakenAtTheirBounds)
{
    test::TempDir dir;
    test::WriteFile(dir / "wild.ini", "[GRAPH_4]\n"
                                      "HorizontalScaleHeight=2147483647\n"
                                      "BorderWidth=-2147483648\n"
                                      "WindowsCount=1\n"
                                      "Window0_Left=2147483647\n"
                                      "Window0_Width=2147483647\n"
                                      "Window0_Height=-2147483648\n"
                                      "Window0_ItemsCount=1\n"
                                      "Window0_Item0_Settings_Code=SBER\n");
    TIniFile file(dir / "wild.ini");
    Chart chart;
    chart.view->Load(4, &file);
    // The strip is now far taller than the control's 300 rows, a case CalcPaint below has to cope
    // with.
    EXPECT_EQ(chart.view->HorizontalScaleHeight(), 4096);
    EXPECT_EQ(chart.view->BorderWidth(), 0);
    ASSERT_EQ(chart.view->WindowCount(), 1);
    // Left and Width both hold the largest int in the file, so their sum would overflow if they
    // were taken as they stand.
    EXPECT_EQ(chart.view->GetWindowAt(0)->Surface().GetLeft(), 8192);
    chart.view->CalcPaint();
    EXPECT_EQ(chart.view->Bitmap().Image().size(), QSize(400, 300));
}

TEST(TrendLayoutTest, AValueThatIsNoColourOrTimeStopsLoadWithTheBatchEnded)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // The bad value sits at three depths: a chart colour, a chart time and a time inside a series
    // of a pane. Times are plain integers in the file, so 12:00 is refused.
    for (const Case& c :
         {Case{"AreaColor", "clNoSuchColour"}, Case{"T0", "12:00"}, Case{"Window0_Item0_Settings_TimeBegin", "x"}}) {
        SCOPED_TRACE(c.key);
        test::TempDir dir;
        test::WriteFile(dir / "bad.ini", std::string("[GRAPH_1]\nWindowsCount=1\nWindow0_ItemsCount=1\n") + c.key +
                                             "=" + c.value + "\n");
        TIniFile file(dir / "bad.ini");
        Chart chart;
        EXPECT_THROW(chart.view->Load(1, &file), std::invalid_argument);
        // The exception leaves Load in the middle of its batch, and the count must still be back
        // at 0, or the chart would stay in update mode.
        EXPECT_EQ(chart.view->UpdateCount(), 0);
    }
}

}  // namespace
}  // namespace kestra::components
