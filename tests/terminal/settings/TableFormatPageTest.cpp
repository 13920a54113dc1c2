// The "Формат" page over a real table: moving columns between the lists
// and within the shown list, the pinned captions, the buttons at the ends
// and the window values.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/settings/TableFormatPage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::settings {
namespace {

// Runs the page's presenter against a real CTableData, with the document and the view replaced by
// fakes that record what they are told. Load fills the view from the table's header and the
// document. A test then writes a selection or a control's value into the view and calls the
// matching handler. Outcomes are read from the header's column order, the view's lists and the
// document's fields. Tests hold the rows lock only around their own table access and release it
// before calling the presenter.
struct FakeFormatDoc : ITableFormatDocument {
    int widthsStored = 0;
    int autoSize = 4;
    bool autoScroll = false;
    // With scrolling off the opening test expects radio 0, so the switch outranks this type; with
    // it on, type 1 belongs to radio 2.
    int scrollType = 1;
    bool rowCount = true;
    int layouts = 0;
    void StoreColumnWidths() override { ++widthsStored; }
    int AutoSizeMode() const override { return autoSize; }
    void SetAutoSizeMode(int m) override { autoSize = m; }
    bool AutoScroll() const override { return autoScroll; }
    int AutoScrollType() const override { return scrollType; }
    void SetAutoScroll(bool on, int type) override
    {
        autoScroll = on;
        scrollType = type;
    }
    bool ShowRowCount() const override { return rowCount; }
    void SetShowRowCount(bool on) override { rowCount = on; }
    void RequestColumnLayout() override { ++layouts; }
};

// Setting a field here raises no event, so a test changes a control and then calls the presenter's
// handler itself.
struct FakeFormatView : ITableFormatView {
    std::vector<FormatColumn> hidden, shown;
    std::vector<int> hiddenSelected, shownSelected;
    int caret = -1;
    int fixedMax = -1;
    int fixed = -1;
    // False plays an edit whose text is no valid count; Fixed still fills in the number, so the
    // presenter has to heed the result.
    bool fixedOk = true;
    int alignment = -1, scroll = -1;
    bool rowCount = false;
    FormatButtons buttons;

    void ShowHidden(const std::vector<FormatColumn>& c) override
    {
        hidden = c;
        // A refill drops the selection, since old indexes may now name other columns; tests select
        // again after each change.
        hiddenSelected.clear();
    }
    void ShowShown(const std::vector<FormatColumn>& c, int selected) override
    {
        shown = c;
        shownSelected.clear();
        caret = selected;
        if (selected >= 0) shownSelected.push_back(selected);
    }
    std::vector<int> SelectedHidden() const override { return hiddenSelected; }
    std::vector<int> SelectedShown() const override { return shownSelected; }
    // Kept apart from shownSelected: a test that sets the caret by hand leaves the selection as it
    // was.
    int ShownCaret() const override { return caret; }
    void SetFixedRange(int max) override { fixedMax = max; }
    void SetFixed(int count) override { fixed = count; }
    bool Fixed(int& count) override
    {
        count = fixed;
        return fixedOk;
    }
    void SetAlignment(int i) override { alignment = i; }
    int Alignment() const override { return alignment; }
    void SetScroll(int i) override { scroll = i; }
    int Scroll() const override { return scroll; }
    void SetRowCount(bool on) override { rowCount = on; }
    bool RowCount() const override { return rowCount; }
    void EnableButtons(const FormatButtons& b) override { buttons = b; }
};

struct FormatPage : ::testing::Test {
    explicit FormatPage(const char* name = "TEST") : table(name)
    {
        std::lock_guard lock(table.GetRowsLock());
        CTHeader& h = table.GetRowSet()->GetHeader();
        // Shown: A (0), B* (1), C (2), D (3); hidden: F, E.
        const struct {
            const char* name;
            const char* caption;
            bool visible;
            // Zero-based place among the visible columns, -1 for a hidden one.
            int position;
        } columns[] = {{"C", "C", true, 2},  {"A", "A", true, 0}, {"F", "F", false, -1},
                       {"B", "B*", true, 1}, {"D", "D", true, 3}, {"E", "E", false, -1}};
        // Columns are added out of display order, so mixing up index and position shows: C is
        // added first but stands at position 2. F precedes E, though the hidden list is expected
        // as E, F.
        for (const auto& c : columns)
            h.AddColumn(c.name, c.caption, 10, tables::kKindText, c.visible, -1)->SetPosition(c.position);
    }
    // Captions shown by the header, in display order.
    std::vector<std::string> HeaderOrder()
    {
        std::lock_guard lock(table.GetRowsLock());
        const CTHeader& h = table.GetRowSet()->GetHeader();
        std::vector<std::string> out;
        // Relies on visible positions running from 0 without gaps, so hiding a column must
        // renumber those after it.
        for (int p = 0; p < h.GetVisibleCount(); ++p)
            out.push_back(h.GetColumn(h.FindColumnAtPosition(p))->GetCaption());
        return out;
    }
    static std::vector<std::string> Captions(const std::vector<FormatColumn>& list)
    {
        std::vector<std::string> out;
        for (const FormatColumn& c : list)
            out.push_back(c.caption);
        return out;
    }

    CTableData table;
    FakeFormatDoc doc;
    FakeFormatView view;
    // Declared last because it is built from the three members above, which must exist first and
    // outlive it.
    TableFormatPresenter presenter{table, doc, view};
};

TEST_F(FormatPage, OpensWithTheHeaderInItsListsAndTheWindowValues)
{
    {
        std::lock_guard lock(table.GetRowsLock());
        table.GetRowSet()->SetFixedColumns(9);
    }
    presenter.Load();
    EXPECT_EQ(Captions(view.shown), (std::vector<std::string>{"A", "B*", "C", "D"}));
    EXPECT_EQ(Captions(view.hidden), (std::vector<std::string>{"E", "F"}));
    // The one-time alignment shows as none; the count above the spin stays.
    EXPECT_EQ(view.alignment, 0);
    EXPECT_EQ(view.scroll, 0);
    EXPECT_EQ(view.fixed, 9);
    EXPECT_EQ(view.fixedMax, 4);
    EXPECT_FALSE(view.buttons.quotes);
}

TEST_F(FormatPage, HidingTwoColumnsRenumbersTheOthersAndKeepsPinnedOnes)
{
    presenter.Load();
    // Picks A, B* and D; B* is pinned and stays, moving from position 1 to 0.
    view.shownSelected = {0, 1, 3};
    presenter.OnHide();
    EXPECT_EQ(Captions(view.shown), (std::vector<std::string>{"B*", "C"}));
    EXPECT_EQ(Captions(view.hidden), (std::vector<std::string>{"A", "D", "E", "F"}));
    EXPECT_EQ(HeaderOrder(), (std::vector<std::string>{"B*", "C"}));
    EXPECT_EQ(view.fixedMax, 2);
    // Two columns left in one action, yet widths are stored and the layout requested once.
    EXPECT_EQ(doc.widthsStored, 1);
    EXPECT_EQ(doc.layouts, 1);
    // Indexes into A, D, E, F, so F and D, picked backwards; they are still appended in list
    // order, D before F.
    view.hiddenSelected = {3, 1};
    presenter.OnShow();
    EXPECT_EQ(HeaderOrder(), (std::vector<std::string>{"B*", "C", "D", "F"}));
}

TEST_F(FormatPage, OrderButtonsAtTheEnds)
{
    presenter.Load();
    view.caret = 3;
    presenter.OnShownSelection();
    EXPECT_EQ(view.buttons, (FormatButtons{true, true, false, false, false}));
    presenter.OnDown();
    // Down on the last entry has nowhere to go and requests no layout.
    EXPECT_EQ(doc.layouts, 0);
    // ">>" on the last entry keeps the order but applies.
    presenter.OnBottom();
    EXPECT_EQ(doc.layouts, 1);
    EXPECT_EQ(HeaderOrder(), (std::vector<std::string>{"A", "B*", "C", "D"}));
    // D goes from 3 to 0, the others shift down by one, and the caret follows D, which the next
    // OnDown relies on.
    presenter.OnTop();
    EXPECT_EQ(HeaderOrder(), (std::vector<std::string>{"D", "A", "B*", "C"}));
    EXPECT_EQ(view.caret, 0);
    EXPECT_EQ(view.buttons, (FormatButtons{false, false, true, true, false}));
    presenter.OnDown();
    EXPECT_EQ(HeaderOrder(), (std::vector<std::string>{"A", "D", "B*", "C"}));
    view.caret = -1;
    presenter.OnShownSelection();
    EXPECT_EQ(view.buttons, FormatButtons{});
}

TEST_F(FormatPage, WindowValuesGoToTheDocument)
{
    presenter.Load();
    view.fixed = 7;
    presenter.OnFixed();
    {
        std::lock_guard lock(table.GetRowsLock());
        EXPECT_EQ(table.GetRowSet()->GetFixedColumns(), 7);
    }
    view.fixed = 2;
    // The 2 must not reach the table; the 7 stored by the step before stays.
    view.fixedOk = false;
    presenter.OnFixed();
    {
        std::lock_guard lock(table.GetRowsLock());
        EXPECT_EQ(table.GetRowSet()->GetFixedColumns(), 7);
    }
    view.alignment = 2;
    presenter.OnAlignment();
    EXPECT_EQ(doc.autoSize, 2);
    const struct {
        int radio;
        bool on;
        int type;
    } scrolls[] = {{1, true, 2}, {2, true, 1}, {3, true, 0}, {0, false, 0}};
    // For radios 1 to 3 the type is 3 minus the radio. Radios 3 and 0 both give type 0, so only
    // the switch tells them apart.
    for (const auto& s : scrolls) {
        view.scroll = s.radio;
        presenter.OnScroll();
        EXPECT_EQ(doc.autoScroll, s.on) << s.radio;
        EXPECT_EQ(doc.scrollType, s.type) << s.radio;
    }
    view.rowCount = false;
    presenter.OnRowCount();
    EXPECT_FALSE(doc.rowCount);
}

struct OrderBookFormatPage : FormatPage {
    // Same columns under another table name, which alone makes the quotes button available.
    OrderBookFormatPage() : FormatPage("BIDSTQBRKDRE") {}
};

TEST_F(OrderBookFormatPage, QuotesCrossingIsOfferedAndShown)
{
    // Set before Load, which reads them: type 0 with scrolling on comes back as radio 3, the
    // reverse of the mapping OnScroll applies.
    doc.autoScroll = true;
    doc.scrollType = 0;
    presenter.Load();
    EXPECT_TRUE(view.buttons.quotes);
    EXPECT_EQ(view.scroll, 3);
}

}  // namespace
}  // namespace kestra::settings
