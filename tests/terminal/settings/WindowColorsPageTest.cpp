// The "Обрамление окна" page: the title format word, the caption height's
// clamp and refusals, the border width, apply-to-kind with the stretch
// switch, Cancel and "Сброс настроек".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/settings/TableColorsPage.h"
#include "terminal/settings/WindowColorsPage.h"

namespace kestra::settings {
namespace {

namespace uit = kestra::ui::testing;

// One window's settings, kept apart from the document because the page owns and destroys its
// document while the test still has to read the results. The three counters record calls, so a
// write that changes nothing is noticed too.
struct FrameState {
    std::string kind = "TBL";
    FrameLook look;
    bool stretch = false;
    int looksSet = 0;
    int templates = 0;
    int closed = 0;
};

struct FakeFrameDoc : IWindowColorsDocument {
    // Only a reference to the state is kept, so the FrameState must outlive the document; the list
    // of others is copied as it stands at construction.
    FakeFrameDoc(FrameState& s, std::vector<FrameState*> others = {}) : s(s), others(std::move(others)) {}
    FrameState& s;
    std::vector<FrameState*> others;
    bool IsChart() const override { return false; }
    std::string Kind() const override { return s.kind; }
    FrameLook Look() const override { return s.look; }
    void SetLook(const FrameLook& look) override
    {
        s.look = look;
        ++s.looksSet;
    }
    bool Stretch() const override { return s.stretch; }
    void SetStretch(bool on) override { s.stretch = on; }
    // Each call wraps the same FrameStates in new documents, so what the page writes through a
    // wrapper lands in the test's own objects. The wrappers get no list, and their own Others() is
    // empty.
    std::vector<std::unique_ptr<IWindowColorsDocument>> Others() override
    {
        std::vector<std::unique_ptr<IWindowColorsDocument>> out;
        for (FrameState* o : others)
            out.push_back(std::make_unique<FakeFrameDoc>(*o));
        return out;
    }
    void SaveAsTemplate() override { ++s.templates; }
    void CloseSettings() override { ++s.closed; }
};

TEST(TitleFormatWord, AlignmentAddsToTheConstantPart)
{
    const struct {
        int alignment;
        // The alignment is added to 0x8024, so 2 gives 0x8026, and reading the word back must
        // return the same 2.
        unsigned format;
    } cases[] = {{0, 0x8024}, {1, 0x8025}, {2, 0x8026}};
    for (const auto& c : cases) {
        EXPECT_EQ(TitleFormat(c.alignment), c.format);
        EXPECT_EQ(TitleAlignment(c.format), c.alignment);
    }
    // Both low bits are set here, a 3 that none of the three alignments produces; it has to read
    // as 1.
    EXPECT_EQ(TitleAlignment(0x8027), 1);
}

struct WindowColorsWidget : ::testing::Test {
    void Open()
    {
        // May be called again in one test: a new page over the same state replaces the old one.
        // Fill others beforehand, as the document takes a copy of it.
        page = std::make_unique<CFormCfgWndColors>(std::make_unique<FakeFrameDoc>(state, others), colors);
        page->OnInitialUpdate();
    }
    void Type(int id, const char* text) { page->Control<QLineEdit>(id)->setText(QString::fromUtf8(text)); }
    FrameState state;
    std::vector<FrameState*> others;
    uit::FakeColorDialogService colors;
    uit::FakeMessageBoxService boxes;
    uit::DialogScript script;
    // Declared last and so destroyed first, while the state and the colour service it refers to
    // still exist.
    std::unique_ptr<CFormCfgWndColors> page;
};

TEST_F(WindowColorsWidget, CaptionHeightIsClampedToTheSpinAndOutOfRangeIsRefused)
{
    Open();
    EXPECT_EQ(state.looksSet, 0);
    const struct {
        const char* typed;
        int height;
    } cases[] = {{"5", kMinCaptionHeight}, {"20", 20}, {"26", kSystemCaptionHeight}, {"30", kSystemCaptionHeight}};
    for (const auto& c : cases) {
        Type(IDC_FRAME_CAPTION_HEIGHT, c.typed);
        EXPECT_EQ(state.look.captionHeight, c.height) << c.typed;
    }
    Type(IDC_FRAME_BORDER_WIDTH, "3");
    EXPECT_EQ(state.look.borderWidth, 3);
    // The 3 typed before makes this telling: 4 must leave it stored.
    Type(IDC_FRAME_BORDER_WIDTH, "4");
    EXPECT_EQ(state.look.borderWidth, 3);
}

// A window's stored caption height and border width beyond the spins'
// ranges show whole in the edits and the spins; showing them stores nothing.
TEST_F(WindowColorsWidget, StoredSizesBeyondTheSpinsShowWhole)
{
    state.look.captionHeight = 40;
    state.look.borderWidth = 5;
    Open();
    EXPECT_EQ(page->Control<QLineEdit>(IDC_FRAME_CAPTION_HEIGHT)->text(), "40");
    // A QSpinBox holds its value within its range, so reading 40 back means the range was widened
    // to take it.
    EXPECT_EQ(page->Control<QSpinBox>(IDC_FRAME_CAPTION_SPIN)->value(), 40);
    EXPECT_EQ(page->Control<QLineEdit>(IDC_FRAME_BORDER_WIDTH)->text(), "5");
    EXPECT_EQ(page->Control<QSpinBox>(IDC_FRAME_BORDER_SPIN)->value(), 5);
    EXPECT_EQ(state.looksSet, 0);
    EXPECT_EQ(state.look.captionHeight, 40);
}

TEST_F(WindowColorsWidget, ApplyToAllCopiesTheLookToTheSameKindAndStretchesTables)
{
    // The table keeps the default kind "TBL", the same as the page's window, while the book
    // differs and must come through untouched.
    FrameState table, book;
    book.kind = "BID";
    others = {&table, &book};
    Open();
    colors.answer = ui::Rgb(1, 2, 3);
    page->Control<QAbstractButton>(IDC_FRAME_ACTIVE_BACK)->click();
    EXPECT_EQ(state.look.colors[3], ui::Rgb(1, 2, 3));
    page->Control<QAbstractButton>(IDC_FRAME_RIGHT)->click();
    EXPECT_EQ(state.look.titleFormat, 0x8026u);
    page->Control<QAbstractButton>(IDC_FRAME_STRETCH)->click();
    EXPECT_FALSE(state.stretch);  // only read until a menu command
    // The menu's answer is set before the click, because the checks right after the click expect
    // the command to be carried out already.
    script.AnswerMenu(ID_SETTINGS_APPLY_ALL);
    page->Control<QAbstractButton>(IDC_COLORS_OK)->click();
    EXPECT_EQ(table.look, state.look);
    EXPECT_TRUE(table.stretch);
    EXPECT_TRUE(state.stretch);
    EXPECT_EQ(book.look, FrameLook{});
    EXPECT_FALSE(book.stretch);
}

TEST_F(WindowColorsWidget, CancelRestoresAndResetThenCancelKeepsTheDefaults)
{
    const FrameLook found = state.look;
    Open();
    Type(IDC_FRAME_CAPTION_HEIGHT, "20");
    page->Control<QAbstractButton>(IDC_COLORS_CANCEL)->click();
    EXPECT_EQ(state.look, found);
    EXPECT_EQ(state.closed, 1);
    // Written straight into the state, so that 20 is what the second page finds and the reset has
    // something to change.
    state.look.captionHeight = 20;
    Open();
    page->Control<QAbstractButton>(IDC_FRAME_RESET)->click();
    EXPECT_EQ(state.look, DefaultFrameLook());
    EXPECT_EQ(page->Control<QLineEdit>(IDC_FRAME_CAPTION_HEIGHT)->text(), "15");
    // Going back to the look found on opening would give 20 again; the defaults must stay, so the
    // reset also replaces what Cancel returns to.
    page->Control<QAbstractButton>(IDC_COLORS_CANCEL)->click();
    EXPECT_EQ(state.look, DefaultFrameLook());
}

}  // namespace
}  // namespace kestra::settings
