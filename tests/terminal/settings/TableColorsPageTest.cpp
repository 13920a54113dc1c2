// The table "Шрифт и цвет" page: the dark-shade rule, the colours copied to
// windows of the same kind, which groups a table shows, the optional
// colours' boxes, Cancel and "Сброс настроек".
#include <gtest/gtest.h>

#include "platform/ui/WinIds.h"
#include "terminal/core/Config.h"
#include "terminal/core/MainSettings.h"
#include "terminal/settings/TableColorsPage.h"
#include "tests/common/TestSupport.h"

namespace kestra::settings {
namespace {

// Drives a TableColorsPresenter against an in-memory document and view, and checks two free rules,
// DarkShade and ShowsColorGroup, on their own. The presenter writes a chosen colour into the
// document, or into the config's quote colours, at once, so the tests read the result straight
// after a call. A test plays the user by setting the view's state (a ticked box, a dialog's
// answer, a menu choice) and then calling the matching handler. Load comes first, since it fills
// the view and fixes what Cancel returns to.
std::int32_t Rgb(int r, int g, int b) { return static_cast<std::int32_t>(ui::Rgb(r, g, b)); }

struct FakeColorsDoc : ITableColorsDocument {
    FakeColorsDoc(std::string name, std::string kind) : name(std::move(name)), kind(std::move(kind)) {}
    std::string name, kind;
    TableColors colors{};
    SLogFont font;
    int applied = 0, refreshed = 0, templates = 0, closed = 0;
    std::vector<FakeColorsDoc*> others;

    std::string TableName() const override { return name; }
    std::string Kind() const override { return kind; }
    TableColors& Colors() override { return colors; }
    SLogFont Font() const override { return font; }
    void SetFont(const SLogFont& f) override { font = f; }
    void ApplyColors() override { ++applied; }
    std::vector<std::unique_ptr<ITableColorsDocument>> Others() override
    {
        // Others() hands over owned objects, while the test has to inspect its documents
        // afterwards. Ref is the part that can be given away: it refers to the real fake, so
        // colours, font and the applied count land there and survive the Ref's destruction.
        struct Ref : ITableColorsDocument {
            explicit Ref(FakeColorsDoc& d) : d(d) {}
            FakeColorsDoc& d;
            std::string TableName() const override { return d.name; }
            std::string Kind() const override { return d.kind; }
            TableColors& Colors() override { return d.colors; }
            SLogFont Font() const override { return d.font; }
            void SetFont(const SLogFont& f) override { d.font = f; }
            void ApplyColors() override { ++d.applied; }
            std::vector<std::unique_ptr<ITableColorsDocument>> Others() override { return {}; }
            void RefreshAllGrids() override {}
            void SaveAsTemplate() override {}
            void CloseSettings() override {}
        };
        std::vector<std::unique_ptr<ITableColorsDocument>> out;
        for (FakeColorsDoc* o : others)
            out.push_back(std::make_unique<Ref>(*o));
        return out;
    }
    void RefreshAllGrids() override { ++refreshed; }
    void SaveAsTemplate() override { ++templates; }
    void CloseSettings() override { ++closed; }
};

struct FakeColorsView : ITableColorsView {
    std::map<int, std::int32_t> colors;
    std::map<int, bool> checks;
    std::map<int, bool> enabled;
    std::map<ColorGroup, bool> groups;
    std::optional<std::int32_t> answer;  // the colour dialog's
    std::vector<std::int32_t> dialogs;
    unsigned menu = 0;

    void SetColor(int b, std::int32_t c) override { colors[b] = c; }
    void SetCheck(int b, bool on) override { checks[b] = on; }
    bool Check(int b) const override { return checks.count(b) ? checks.at(b) : false; }
    void EnableButton(int b, bool e) override { enabled[b] = e; }
    void ShowGroup(ColorGroup g, bool s) override { groups[g] = s; }
    // Logs the colour the dialog was opened with, then gives the prepared answer; no value stands
    // for a dismissed dialog.
    std::optional<std::int32_t> PickColor(std::int32_t current) override
    {
        dialogs.push_back(current);
        return answer;
    }
    unsigned ShowOkMenu() override { return menu; }
    std::optional<SLogFont> font;  // the font dialog's answer
    std::optional<SLogFont> PickFont(const SLogFont&) override { return font; }
};

CConfig::Environment ColorsEnv(const std::filesystem::path& folder)
{
    CConfig::Environment env;
    env.programFolder = folder;
    env.tempFolder = folder;
    env.loadRiskPlugin = false;
    return env;
}

struct ColorsPage : ::testing::Test {
    ColorsPage()
    {
        // Red holds the slot number, so a colour that lands in the wrong slot shows up in a
        // comparison.
        for (std::size_t i = 0; i < doc.colors.size(); ++i)
            doc.colors[i] = Rgb(static_cast<int>(i), 0, 0);
    }
    kestra::test::TempDir folder;
    CConfig config{ColorsEnv(folder.path())};
    FakeColorsDoc doc{"SECURITIES", "TBL"};
    FakeColorsView view;
    TableColorsPresenter presenter{doc, config, view};
};

TEST(DarkShadeRule, LowersEachComponentAbove32By32)
{
    // Strictly above 32: 40 becomes 8 and 33 becomes 1, while 32 and 20 stay as they are, so no
    // component drops below zero.
    const struct {
        std::int32_t in, out;
    } cases[] = {{Rgb(40, 20, 200), Rgb(8, 20, 168)},
                 {Rgb(32, 33, 0), Rgb(32, 1, 0)},
                 {Rgb(255, 255, 255), Rgb(223, 223, 223)},
                 {Rgb(198, 255, 187), Rgb(166, 223, 155)}};
    for (const auto& c : cases)
        EXPECT_EQ(DarkShade(c.in), c.out) << std::hex << c.in;
}

TEST(ColorGroups, ShownByTableName)
{
    // Letter case doesn't matter, and a "~2~" prefix still counts as SECURITIES, but
    // "~3~MEMBERSPOSITIONS" shows none of the three groups.
    const struct {
        const char* name;
        bool securities, positions, quotes;
    } cases[] = {{"SECURITIES", true, false, false},
                 {"securities", true, false, false},
                 {"~2~SECURITIES", true, false, false},
                 {"MEMBERSPOSITIONS", false, true, false},
                 {"~3~MEMBERSPOSITIONS", false, false, false},
                 {"BIDSTQBRKDRE", false, false, true},
                 {"ORDERS", false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShowsColorGroup(ColorGroup::Securities, c.name), c.securities) << c.name;
        EXPECT_EQ(ShowsColorGroup(ColorGroup::Positions, c.name), c.positions) << c.name;
        EXPECT_EQ(ShowsColorGroup(ColorGroup::Quotes, c.name), c.quotes) << c.name;
    }
}

TEST_F(ColorsPage, ApplyToAllCopiesEightColoursToWindowsOfTheSameKindOnly)
{
    // One window shares the document's kind "TBL" and one doesn't; both start with zeroed colours,
    // so whatever is non-zero later was copied.
    FakeColorsDoc table("ORDERS", "TBL"), book("BIDSTQBRKDRE", "BID");
    doc.others = {&table, &book};
    presenter.Load();
    view.font = SLogFont{"Mono", -13, 0, 204, 700};
    presenter.OnFont();
    EXPECT_EQ(doc.font, *view.font);
    view.menu = ID_SETTINGS_APPLY_ALL;
    presenter.OnOk();
    for (std::size_t i = 0; i < 12; ++i) {
        // Slots 0 to 7 travel; slots 8 to 11 keep the target's own value, here 0.
        const bool copied = i <= 7;
        EXPECT_EQ(table.colors[i], copied ? doc.colors[i] : 0) << i;
        EXPECT_EQ(book.colors[i], 0) << i;
    }
    EXPECT_EQ(table.applied, 1);
    EXPECT_EQ(book.applied, 0);
    EXPECT_EQ(table.font, doc.font);
    EXPECT_EQ(book.font, SLogFont{});
    view.menu = ID_SETTINGS_APPLY_NEW;
    presenter.OnOk();
    EXPECT_EQ(doc.templates, 1);
    view.menu = ID_SETTINGS_APPLY_CLOSE;
    presenter.OnOk();
    // Still one after three OnOk calls: applying to all and saving the template leave the settings
    // open.
    EXPECT_EQ(doc.closed, 1);
}

TEST_F(ColorsPage, OptionalColourTickedIsBlackUntilChosenAndClearedIsNotUsed)
{
    doc.colors[6] = kColorNotUsed;
    presenter.Load();
    EXPECT_FALSE(view.checks[IDC_COLORS_UPDATED_ON]);
    // Load leaves the colour's button enabled although its box is clear; it is clearing the box by
    // hand, further down, that disables it.
    EXPECT_TRUE(view.enabled[IDC_COLORS_UPDATED]);
    // The box changes before its handler runs, as with a real click, since the handler goes by the
    // new state in the view.
    view.checks[IDC_COLORS_UPDATED_ON] = true;
    presenter.OnOptionalBox(IDC_COLORS_UPDATED_ON);
    // Ticking opens the dialog at once, starting from black. `answer` is still empty, so the
    // dialog is dismissed, and the colour stays black instead of going back to kColorNotUsed.
    EXPECT_EQ(view.dialogs, std::vector<std::int32_t>{0});
    EXPECT_EQ(doc.colors[6], 0);
    view.answer = Rgb(1, 2, 3);
    presenter.OnColorButton(IDC_COLORS_UPDATED);
    EXPECT_EQ(doc.colors[6], Rgb(1, 2, 3));
    view.checks[IDC_COLORS_UPDATED_ON] = false;
    presenter.OnOptionalBox(IDC_COLORS_UPDATED_ON);
    EXPECT_EQ(doc.colors[6], kColorNotUsed);
    EXPECT_EQ(view.colors[IDC_COLORS_UPDATED], kColorNotUsed);
    EXPECT_FALSE(view.enabled[IDC_COLORS_UPDATED]);
    // Each box acts on its own colour only.
    EXPECT_EQ(doc.colors[7], Rgb(7, 0, 0));
}

TEST_F(ColorsPage, CancelPutsBackWhatThePageFoundAndResetKeepsTheDefaults)
{
    const TableColors found = doc.colors;
    presenter.Load();
    view.answer = Rgb(40, 20, 200);
    presenter.OnColorButton(IDC_COLORS_BACK);
    presenter.OnQuoteButton(IDC_COLORS_QUOTE_BUY);
    // Edits reach the document before OK is pressed, so Cancel has to undo them rather than just
    // drop them.
    EXPECT_EQ(doc.colors[1], Rgb(40, 20, 200));
    // Picking the buy colour also derives its dark partner through the 32 rule: 40 gives 8, 20
    // stays, 200 gives 168.
    EXPECT_EQ(config.ReadMain(&SMainSettings::quoteColors).buyDark, Rgb(8, 20, 168));
    presenter.OnCancel();
    EXPECT_EQ(doc.colors, found);
    EXPECT_EQ(config.ReadMain(&SMainSettings::quoteColors).buy, SQuoteColors{}.buy);
    EXPECT_EQ(doc.closed, 1);

    presenter.Load();
    presenter.OnReset();
    TableColors defaults{};
    config.SetDefaultTableColors(defaults);
    EXPECT_EQ(doc.colors, defaults);
    EXPECT_EQ(doc.colors[8], kColorNotUsed);
    // After a reset the defaults are what Cancel returns to, so the earlier colours in `found`
    // don't come back.
    presenter.OnCancel();
    EXPECT_EQ(doc.colors, defaults);
}

}  // namespace
}  // namespace kestra::settings
