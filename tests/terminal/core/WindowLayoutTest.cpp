/*
 * Checks how window rectangles, show states, frame looks and the list of open documents are
 * written to the configuration and read back. FakeWindow takes the place of a frame and keeps what
 * is done to it in plain fields; ConfigFixture supplies the configuration, its journal, and a
 * shell whose windows and opening calls can be inspected. Loading looks at a window's own section
 * and falls back to a second one. A damaged number must leave the window with a usable value and
 * one line in the journal, however often it is loaded.
 */
#include "terminal/core/WindowLayout.h"

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

namespace {

using kestra::test::ConfigFixture;

// A window made of plain fields: a test sets its state before a call and reads it afterwards. The
// setters store what they get and, where repetition matters, count their calls.
class FakeWindow : public IFrameWindow {
public:
    explicit FakeWindow(WindowRole role = WindowRole::Other) : role_(role) {}
    WindowRole GetRole() const override { return role_; }
    SWindowPlacement GetPlacement() const override { return placement; }
    void SetPlacement(const SWindowPlacement& p) override
    {
        placement = p;
        ++placements;
    }
    void SetFramed() override { framed = true; }
    void EnterFullScreen() override { fullScreen = true; }
    SFrameLook GetFrameLook() const override { return look; }
    void SetFrameLook(const SFrameLook& l) override { look = l; }
    void RecalcCaptionMetrics() override { ++recalcs; }

    // Left, top, right and bottom: 100 wide and 50 high. The tables below repeat these numbers
    // wherever a window is expected to keep its rectangle.
    SWindowPlacement placement{{100, 100, 200, 150}, SW_SHOWNORMAL};
    SFrameLook look{1, 18, 2, 5, {10, 20, 30, 40, 50}};
    // Counts calls, not changes, so placing the window twice at the same spot gives 2.
    int placements = 0;
    int recalcs = 0;
    bool framed = false;
    bool fullScreen = false;

private:
    WindowRole role_;
};

TEST(WindowLayout, PlacementFallbacksAndValidation)
{
    struct Case {
        const char* name;
        const char* ownRect;  // null: no key
        const char* ownShow;
        const char* tmplRect;
        WindowRole role;
        SWindowPlacement expected;
    };
    // A template gives its size and not its position: 10 to 410 by 10 to 310 is 400 x 300, which
    // from the window's own corner at 100,100 reaches 500,400. With nothing stored, 300 x 200 from
    // that corner reaches 400,300, except for an extra account window. A rectangle that is stored
    // but unusable leaves the window's size alone; the default size does not replace it.
    const Case cases[] = {
        {"template size only", nullptr, nullptr, "10\t10\t410\t310", WindowRole::Other, {{100, 100, 500, 400}, 1}},
        {"own rectangle and show", "5\t6\t305\t206", "3", "10\t10\t410\t310", WindowRole::Other, {{5, 6, 305, 206}, 3}},
        {"right before left ignored", "50\t50\t40\t300", "3", nullptr, WindowRole::Other, {{100, 100, 200, 150}, 3}},
        {"template inverted ignored",
         nullptr,
         nullptr,
         "50\t50\t40\t300",
         WindowRole::Other,
         {{100, 100, 200, 150}, 3}},
        {"nothing stored: 300 x 200", nullptr, nullptr, nullptr, WindowRole::Other, {{100, 100, 400, 300}, 1}},
        {"nothing stored: extra account keeps size",
         nullptr,
         nullptr,
         nullptr,
         WindowRole::ExtraAccount,
         {{100, 100, 200, 150}, 1}},
        {"too few numbers", "5\t6\t305", "3", nullptr, WindowRole::Other, {{100, 100, 200, 150}, 3}},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        if (c.ownRect) config->SetString("OWN", "WndRect", c.ownRect);
        if (c.ownShow) config->SetString("OWN", "WndShow", c.ownShow);
        if (c.tmplRect) config->SetString("TMPL", "WndRect", c.tmplRect);
        FakeWindow window(c.role);
        // Starting maximised (3) makes an expected 1 show that the loader set the state and did
        // not just leave it.
        window.placement.showCmd = SW_SHOWMAXIMIZED;
        config->LoadWindowPlacement(window, "OWN", "TMPL");
        EXPECT_EQ(window.placement, c.expected) << c.name;
    }
}

TEST(WindowLayout, MainWindowMinimisedIsSavedAsRestore)
{
    // 9 is the Windows command SW_RESTORE. It replaces the minimised state of the main window, so
    // the program does not start minimised next time; other windows keep their 2, and the main
    // window's other states are stored as they are.
    const std::tuple<WindowRole, int, const char*> cases[] = {{WindowRole::Main, SW_SHOWMINIMIZED, "9"},
                                                              {WindowRole::Main, SW_SHOWMAXIMIZED, "3"},
                                                              {WindowRole::Other, SW_SHOWMINIMIZED, "2"},
                                                              {WindowRole::Main, SW_SHOWNORMAL, "1"}};
    for (const auto& [role, show, stored] : cases) {
        ConfigFixture f;
        auto config = f.Make();
        FakeWindow window(role);
        window.placement = {{1, 2, 3, 4}, show};
        config->SaveWindowPlacement(window, "W");
        EXPECT_EQ(config->GetString("W", "WndShow"), stored);
        // The rectangle is stored whatever the show state, with tabs between the numbers.
        EXPECT_EQ(config->GetString("W", "WndRect"), "1\t2\t3\t4");
    }
}

TEST(WindowLayout, FullScreenKeepsTheStoredNormalPlacement)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow1", "WndRect", "0\t0\t800\t600");
    config->SetString("MainWindow1", "bFullScr", "TRUE");
    FakeWindow window(WindowRole::Main);
    // The window's own section carries a number and the fallback section does not. Loading reads
    // the full-screen flag from the numbered one.
    config->LoadWindowPlacement(window, "MainWindow1", "MainWindow");
    EXPECT_TRUE(window.fullScreen);
    EXPECT_FALSE(window.framed);
    // The normal rectangle is kept as text, since the window itself now fills the screen.
    EXPECT_EQ(config->GetStartupRect(), "0\t0\t800\t600");
    // The flag is now also in the machine file under the plain section name, and the saves below
    // go by that copy.
    EXPECT_EQ(config->GetMachineFile().GetValue("MainWindow", "bFullScr"), "TRUE");

    window.placement = {{0, 0, 1920, 1080}, SW_SHOWMAXIMIZED};
    // While the flag is set, the screen-sized rectangle must not replace the stored one, or
    // leaving full-screen mode would have no normal size to go back to.
    config->SaveWindowPlacement(window, "MainWindow1");
    EXPECT_EQ(config->GetString("MainWindow1", "WndRect"), "0\t0\t800\t600");

    // Leaving full-screen mode during work: the next save writes the placement.
    config->GetMachineFile().SetValue("MainWindow", "bFullScr", "FALSE");
    config->SaveWindowPlacement(window, "MainWindow1");
    EXPECT_EQ(config->GetString("MainWindow1", "WndRect"), "0\t0\t1920\t1080");
    // The save also brings the flag in the numbered section up to date, so the next start is not
    // full screen.
    EXPECT_EQ(config->GetString("MainWindow1", "bFullScr"), "FALSE");
}

TEST(WindowLayout, MainWindowWithoutFullScreenIsFramedAndPlacedAgain)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow1", "WndRect", "0\t0\t800\t600");
    FakeWindow window(WindowRole::Main);
    config->LoadWindowPlacement(window, "MainWindow1", "MainWindow");
    EXPECT_TRUE(window.framed);
    // The main window's placement is applied twice when it starts framed; a count of 1 would mean
    // that it was not placed again.
    EXPECT_EQ(window.placements, 2);
    // The "<absent>" default tells a missing key from an empty one: loading writes the flag to the
    // machine file even when none was stored.
    EXPECT_EQ(config->GetMachineFile().GetValue("MainWindow", "bFullScr", "<absent>"), "");
}

TEST(WindowLayout, FrameLookAcceptanceRanges)
{
    struct Case {
        // The literals below are cut into pieces because a hex escape takes in the hex digits that
        // follow it: "\x01" and "30" written together would read as one escape.
        const char* text;
        SFrameLook expected;
    };
    const SFrameLook start{1, 18, 2, 5, {10, 20, 30, 40, 50}};
    // Fields are divided by the character 1 and judged one by one: a field that is out of range or
    // empty, or that the text does not reach, keeps the value from `start`. The limits differ by
    // field: in the second row 4 is refused as the first field, which stays 1, but accepted as the
    // second. Empty fields still hold their place, so in the third row 7 is the seventh field and
    // lands in the third of the five trailing numbers.
    const Case cases[] = {
        {"2\x01"
         "30\x01"
         "3\x01"
         "0\x01"
         "1\x01"
         "2\x01"
         "3\x01"
         "4\x01"
         "5",
         {2, 18, 3, 5, {1, 2, 3, 4, 5}}},
        {"4\x01"
         "4\x01"
         "19\x01"
         "9",
         {1, 4, 19, 9, {10, 20, 30, 40, 50}}},
        {"-1\x01"
         "3\x01"
         "0\x01\x01\x01\x01"
         "7",
         {1, 18, 2, 5, {10, 20, 7, 40, 50}}},
        {"0\x01"
         "26\x01"
         "20",
         {0, 26, 2, 5, {10, 20, 30, 40, 50}}},
    };
    for (const auto& c : cases) {
        SFrameLook look = start;
        ApplyFrameLookText(c.text, look);
        EXPECT_EQ(look, c.expected) << c.text;
    }
}

// A part of "DiaWnd" outside its limits, or no number, keeps the frame's
// value and is named once in the journal; the parts within are taken.
TEST(WindowLayout, AFrameLookPartOutsideItsLimitsIsNamed)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("T_SEC1", "DiaWnd",
                      "2\x01"
                      "30\x01"
                      "x\x01"
                      "7");
    FakeWindow frame;
    frame.look = {1, 18, 2, 5, {10, 20, 30, 40, 50}};
    config->RestoreDialogWindow(frame, "T_SEC1", "TBL_TEMPLATE");
    // 30 is refused for the second field and "x" is no number, so 18 and 2 stay, while 2 and 7 on
    // either side are taken.
    EXPECT_EQ(frame.look, (SFrameLook{2, 18, 2, 7, {10, 20, 30, 40, 50}}));
    // An assertion, because the checks below index into the journal and must not run on a shorter
    // one.
    ASSERT_EQ(f.data.journal.size(), 2u);
    EXPECT_NE(f.data.journal[0].find("\"30\""), std::string::npos) << f.data.journal[0];
    EXPECT_NE(f.data.journal[0].find("[T_SEC1]"), std::string::npos) << f.data.journal[0];
    EXPECT_NE(f.data.journal[1].find("\"x\""), std::string::npos) << f.data.journal[1];
    config->RestoreDialogWindow(frame, "T_SEC1", "TBL_TEMPLATE");
    EXPECT_EQ(f.data.journal.size(), 2u);
}

// "WndShow" is a Windows show command, 0 to 11, read where the own section
// has its own rectangle (own section, then fallback): a value that is no
// number or no show command is named once and the window shows normal (1).
TEST(WindowLayout, AStoredShowStateThatIsNoShowCommandIsNamedOnceAndShownNormal)
{
    struct Case {
        const char* ownShow;  // null: none
        const char* fallbackShow;
        int expected;
        const char* line;  // null: nothing named
    };
    // Text is judged as a whole: "3abc" is refused although it begins with a valid 3. A number too
    // large for an integer is reported as out of limits, not as no number. The line names the
    // section the value came from, OWN or TMPL.
    const Case cases[] = {
        {"abc", nullptr, 1,
         "Настройки: значение \"abc\" параметра WndShow [OWN] не является числом, взято значение по умолчанию 1"},
        {"-1", nullptr, 1,
         "Настройки: значение \"-1\" параметра WndShow [OWN] вне пределов от 0 до 11, взято значение по умолчанию 1"},
        {"12", nullptr, 1,
         "Настройки: значение \"12\" параметра WndShow [OWN] вне пределов от 0 до 11, взято значение по умолчанию 1"},
        {"99999999999999999999", nullptr, 1,
         "Настройки: значение \"99999999999999999999\" параметра WndShow [OWN] вне пределов от 0 до 11, взято "
         "значение по умолчанию 1"},
        {"3abc", nullptr, 1,
         "Настройки: значение \"3abc\" параметра WndShow [OWN] не является числом, взято значение по умолчанию 1"},
        {nullptr, "x", 1,
         "Настройки: значение \"x\" параметра WndShow [TMPL] не является числом, взято значение по умолчанию 1"},
        {nullptr, "-7", 1,
         "Настройки: значение \"-7\" параметра WndShow [TMPL] вне пределов от 0 до 11, взято значение по "
         "умолчанию 1"},
        // Show commands are taken as they are.
        {"3", nullptr, 3, nullptr},
        {"2", nullptr, 2, nullptr},
        {"0", nullptr, 0, nullptr},
        {"11", nullptr, 11, nullptr},
        {nullptr, "9", 9, nullptr},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetString("OWN", "WndRect", "5\t6\t305\t206");
        if (c.ownShow) config->SetString("OWN", "WndShow", c.ownShow);
        if (c.fallbackShow) config->SetString("TMPL", "WndShow", c.fallbackShow);
        FakeWindow window;
        window.placement.showCmd = SW_SHOWMAXIMIZED;
        config->LoadWindowPlacement(window, "OWN", "TMPL");
        const char* text = c.ownShow ? c.ownShow : c.fallbackShow;
        EXPECT_EQ(window.placement.showCmd, c.expected) << text;
        // A damaged show state does not cost the window its stored rectangle.
        EXPECT_EQ(window.placement.normal, (SRect{5, 6, 305, 206})) << text;
        if (!c.line) {
            EXPECT_TRUE(f.data.journal.empty()) << text;
            continue;
        }
        ASSERT_EQ(f.data.journal.size(), 1u) << text;
        EXPECT_EQ(f.data.journal[0], W(c.line));
        // The window placed again from the same file names it no more.
        config->LoadWindowPlacement(window, "OWN", "TMPL");
        EXPECT_EQ(f.data.journal.size(), 1u) << text;
        EXPECT_EQ(window.placement.showCmd, c.expected) << text;
    }
}

// A "WndRect" corner that is no number or lies outside the coordinates an X
// screen has fails the text: the window keeps its rectangle (the show state
// is still read) and the corner is named once.
TEST(WindowLayout, AStoredRectangleWithACornerOffEveryScreenIsNamedOnceAndTheWindowKeepsItsOwn)
{
    struct Case {
        const char* own;  // null: none
        const char* fallback;
        SRect expected;
        const char* line;  // null: nothing named
    };
    // The rectangle a FakeWindow starts with; finding it after the load means that nothing of the
    // stored text was applied.
    const SRect kept{100, 100, 200, 150};
    // One bad corner rejects all four, so a window is not left with a mix of stored and old edges.
    // Both limits, -32768 and 32767, are themselves accepted, and the journal line names the
    // corner that failed.
    const Case cases[] = {
        {"abc\t6\t305\t206", nullptr, kept,
         "Настройки: значение \"abc\" параметра WndRect/Left [OWN] не является числом, оставлено текущее значение"},
        {"5\t-32769\t305\t206", nullptr, kept,
         "Настройки: значение \"-32769\" параметра WndRect/Top [OWN] вне пределов от -32768 до 32767, оставлено "
         "текущее значение"},
        {"5\t6\t99999999999999999999\t206", nullptr, kept,
         "Настройки: значение \"99999999999999999999\" параметра WndRect/Right [OWN] вне пределов от -32768 до 32767, "
         "оставлено текущее значение"},
        {"5\t6\t305\t206px", nullptr, kept,
         "Настройки: значение \"206px\" параметра WndRect/Bottom [OWN] не является числом, оставлено текущее "
         "значение"},
        // A template's rectangle gives its size only; a damaged one none.
        {nullptr, "10\t10\t40000\t310", kept,
         "Настройки: значение \"40000\" параметра WndRect/Right [TMPL] вне пределов от -32768 до 32767, оставлено "
         "текущее значение"},
        // Within the screen's coordinates: taken.
        {"-32768\t-5\t32767\t206", nullptr, {-32768, -5, 32767, 206}, nullptr},
        {nullptr, "10\t10\t410\t310", {100, 100, 500, 400}, nullptr},
        // A corner not given fails the text as a short one does, silently.
        {"5\t\t305\t206", nullptr, kept, nullptr},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        if (c.own) config->SetString("OWN", "WndRect", c.own);
        // Stored beside each own rectangle, so the check below can tell whether a rejected
        // rectangle also stops the show state from being read.
        if (c.own) config->SetString("OWN", "WndShow", "3");
        if (c.fallback) config->SetString("TMPL", "WndRect", c.fallback);
        FakeWindow window;
        config->LoadWindowPlacement(window, "OWN", "TMPL");
        const char* text = c.own ? c.own : c.fallback;
        EXPECT_EQ(window.placement.normal, c.expected) << text;
        // The stored 3 must arrive even when the rectangle was refused; rows with just a template
        // have no stored state and show normal.
        EXPECT_EQ(window.placement.showCmd, c.own ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) << text;
        if (!c.line) {
            EXPECT_TRUE(f.data.journal.empty()) << text;
            continue;
        }
        EXPECT_EQ(f.data.journal, std::vector<std::string>{W(c.line)}) << text;
        config->LoadWindowPlacement(window, "OWN", "TMPL");
        EXPECT_EQ(f.data.journal.size(), 1u) << text;
    }
}

TEST(WindowLayout, DialogWindowSavesAndRestoresItsLook)
{
    ConfigFixture f;
    auto config = f.Make();
    FakeWindow saved;
    saved.look = {2, 20, 3, 7, {1, 2, 3, 4, 5}};
    config->SaveDialogWindow(saved, "ExtraAccount");
    // The four single numbers come first and the five trailing ones after them, with a separator
    // between fields but none at the end.
    EXPECT_EQ(config->GetString("ExtraAccount", "DiaWnd"), "2\x01"
                                                           "20\x01"
                                                           "3\x01"
                                                           "7\x01"
                                                           "1\x01"
                                                           "2\x01"
                                                           "3\x01"
                                                           "4\x01"
                                                           "5");

    FakeWindow restored;
    config->RestoreDialogWindow(restored, "ExtraAccount", "DLG");
    // The new window starts with a different look, so equality here shows that all nine numbers
    // made the trip.
    EXPECT_EQ(restored.look, saved.look);
    EXPECT_EQ(restored.recalcs, 1);
    // Both fakes start with the same rectangle, so this shows that restoring the look did not move
    // or resize the window.
    EXPECT_EQ(restored.placement.normal, saved.placement.normal);

    FakeWindow untouched;
    // Neither section holds anything, so no look is applied and the caption is not measured again.
    config->RestoreDialogWindow(untouched, "NONE", "DLG");
    EXPECT_EQ(untouched.recalcs, 0);
}

// Writes its saves to a list shared with the other documents, so the order across windows can be
// checked. The list is held by reference and must outlive the document.
class FakeLayoutDoc : public kestra::ILayoutDocument {
public:
    FakeLayoutDoc(std::string kind, std::string name, std::vector<std::string>& log)
        : kind_(std::move(kind)), name_(std::move(name)), log_(log)
    {
    }
    std::string GetKind() const override { return kind_; }
    std::string GetName() const override { return name_; }
    void SaveWindowAndSettings() override { log_.push_back("save " + name_); }

private:
    std::string kind_, name_;
    std::vector<std::string>& log_;
};

TEST(WindowLayout, OpenWindowsAreSavedBottomMostFirstAndReopenedInOrder)
{
    ConfigFixture f;
    std::vector<std::string> saves;
    FakeLayoutDoc top("TBL", "SHORDERS", saves), middle("CH", "SBER^F", saves), bottom("NEWS", "N", saves);
    // The shell lists its windows from the top of the stack down.
    f.shell.children = {&top, &middle, &bottom};
    auto config = f.Make();
    config->SetProfileId("2");
    config->SaveDocsLayout(false, false);
    EXPECT_EQ(saves, (std::vector<std::string>{"save SHORDERS", "save SBER^F", "save N"}));
    // Documents are saved from the top down, but the list is written in reverse, each entry as
    // kind, separator, name and semicolon. Opening in list order then leaves the former top window
    // on top. The profile number 2 is part of the section name.
    EXPECT_EQ(config->GetString("MF2", "Docs"), "NEWS\x01N;CH\x01SBER^F;TBL\x01SHORDERS;");

    // The name decides how a TBL entry opens: "!LOG!" is the journal and a leading '~' a computed
    // table. A chart's "^R" ending is also passed on separately as R. The empty entry between two
    // semicolons is skipped, and NEWS opens nothing.
    config->SetString("MF2", "Docs", "TBL\x01!LOG!;NEWS\x01N;;CH\x01GAZP;CH\x01LKOH^R;TBL\x01~CALC;TBL\x01SHORDERS;");
    config->RestoreDocsLayout(false);
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"OpenJournal", "OpenChart GAZP", "OpenChart LKOH^R R",
                                                     "OpenComputed ~CALC", "OpenTable SHORDERS"}));
    // Once all are open they stack as listed, the last on top: the kinds no
    // window has are not among them.
    ASSERT_EQ(f.shell.stacked.size(), 1u);
    EXPECT_EQ(f.shell.stacked[0],
              (std::vector<kestra::LayoutItem>{
                  {"TBL", "!LOG!"}, {"CH", "GAZP"}, {"CH", "LKOH^R"}, {"TBL", "~CALC"}, {"TBL", "SHORDERS"}}));

    saves.clear();
    // With this off, the call below, which passes true where the first one passed false, must save
    // no document and leave the list alone.
    config->Main().saveOnClose = false;
    config->SetString("MF2", "Docs", "kept");
    config->SaveDocsLayout(true, false);
    EXPECT_TRUE(saves.empty());
    // "kept" is not a valid entry; it just shows that the list was not rewritten.
    EXPECT_EQ(config->GetString("MF2", "Docs"), "kept");
}

TEST(WindowLayout, DocsFallBackToThePlainSection)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("3");
    // Profile 3 has no list of its own under MF3, so the entries come from the section without a
    // number.
    config->SetString("MF", "Docs",
                      "TBL\x01"
                      "SECURITIES;");
    config->RestoreDocsLayout(false);
    config->RestoreDocsLayout(true);
    // The fallback works for both values of the argument, so the table is opened once per call.
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"OpenTable SECURITIES", "OpenTable SECURITIES"}));
}

}  // namespace
