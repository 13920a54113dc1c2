/*
 * Checks how a status bar places, finds and resizes its panes, and how it hosts controls in them.
 * MPCStatusBar works on a widget handed to it, so the tests change panes through the bar and read
 * the result from that same widget. SetIndicators lays down the starting panes and comes before
 * controls are hosted, because hosting needs a pane with the given id. The last tests cover where
 * a hosted control is drawn and who deletes it.
 */
#include "terminal/shell/MPCStatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using kestra::shell::HostedControlRect;
using kestra::shell::MPCStatusBar;
using kestra::ui::StatusPane;

std::vector<unsigned> Ids(MPCStatusBar& bar)
{
    std::vector<unsigned> ids;
    for (std::size_t i = 0; i < bar.Bar().PaneCount(); ++i)
        ids.push_back(bar.Bar().Pane(i).id);
    return ids;
}

// Five panes are there at the start. Position -1 counts as 0, 2 puts the new id at index 2, and 7
// is not cut down to 5, which would append, but lands at index 4.
TEST(StatusBar, InsertPaneTable)
{
    struct Case {
        int position;
        std::vector<unsigned> ids;
    } cases[] = {
        {-1, {9, 1, 2, 3, 4, 5}}, {0, {9, 1, 2, 3, 4, 5}},
        {2, {1, 2, 9, 3, 4, 5}},  {5, {1, 2, 3, 4, 5, 9}},  // at the end
        {7, {1, 2, 3, 4, 9, 5}},                            // beyond: before the last pane
    };
    for (auto& c : cases) {
        // Each case needs a fresh bar, because id 9 left from the case before would make the next
        // insertion a duplicate.
        kestra::ui::StatusBar widget;
        MPCStatusBar bar(widget);
        bar.SetIndicators(
            {StatusPane(1, 30), StatusPane(2, 40), StatusPane(3, 50), StatusPane(4, 60), StatusPane(5, 70)});
        EXPECT_TRUE(bar.InsertPane(c.position, 9));
        EXPECT_EQ(Ids(bar), c.ids) << c.position;
    }
}

TEST(StatusBar, InsertIntoEmptyBarAndDuplicates)
{
    kestra::ui::StatusBar widget;
    MPCStatusBar bar(widget);
    // With no last pane to go before, a position past the end simply makes the first pane.
    EXPECT_TRUE(bar.InsertPane(3, 7));
    EXPECT_EQ(Ids(bar), std::vector<unsigned>{7});

    // SetIndicators replaces the panes, so id 7 is gone. The insertion at 1 below then moves pane
    // 2 to index 2, where its text and style are looked for.
    bar.SetIndicators({StatusPane(1, 30, false, false, "one"), StatusPane(2, 40, true, true, "two")});
    EXPECT_FALSE(bar.InsertPane(0, 2));
    EXPECT_EQ(Ids(bar), (std::vector<unsigned>{1, 2}));
    EXPECT_TRUE(bar.InsertPane(1, 8));
    // Text panes keep text, width and style; the new one is 50 wide until resized.
    EXPECT_EQ(widget.Pane(0).text, "one");
    EXPECT_EQ(widget.Pane(0).width, 30);
    EXPECT_EQ(widget.Pane(2).text, "two");
    EXPECT_TRUE(widget.Pane(2).stretch);
    EXPECT_TRUE(widget.Pane(2).noBorder);
    EXPECT_EQ(widget.Pane(1).width, MPCStatusBar::kNewPaneWidth);
    EXPECT_EQ(widget.Pane(1).text, "");
    // The first argument is an index, not an id: index 1 holds id 8, while id 1 sits at index 0.
    bar.ResizePane(1, 12);
    EXPECT_EQ(widget.Pane(1).width, 12);
    EXPECT_EQ(widget.Pane(1).id, 8u);
}

TEST(StatusBar, OneHostedControlPerPane)
{
    kestra::ui::StatusBar widget;
    MPCStatusBar bar(widget);
    bar.SetIndicators({StatusPane(1, 30), StatusPane(2, 40)});
    auto* first = new QLabel("first");
    auto* second = new QLabel("second");
    // Here the second argument is a pane id, so 2 means the pane at index 1.
    EXPECT_TRUE(bar.HostControl(first, 2));
    EXPECT_FALSE(bar.HostControl(second, 2));
    EXPECT_FALSE(bar.HostControl(second, 3));  // no such pane
    ASSERT_NE(bar.FindHostedControl(2), nullptr);
    EXPECT_EQ(bar.FindHostedControl(2)->control, first);
    EXPECT_EQ(bar.FindHostedControl(1), nullptr);
    // Both attempts to host it were refused, so no pane took it over and the test deletes it.
    delete second;
}

TEST(StatusBar, HostedControlPlacement)
{
    QRect pane(100, 0, 60, 20);
    EXPECT_EQ(HostedControlRect(pane, true), pane);
    // The default inset is 2 on each side: 100 + 2 = 102, 60 - 4 = 56, 20 - 4 = 16. The next case
    // moves in by 3, giving 54 by 14.
    EXPECT_EQ(HostedControlRect(pane, false), QRect(102, 2, 56, 16));
    EXPECT_EQ(HostedControlRect(pane, false, {1, 3, 2}), QRect(103, 3, 54, 14));

    // In the bar: a bordered pane's control sits inside the pane, a borderless one covers it.
    kestra::ui::StatusBar widget;
    widget.resize(400, 24);
    MPCStatusBar bar(widget);
    bar.SetIndicators({StatusPane(1, 80), StatusPane(2, 80, false, true)});
    auto* inside = new QLabel;
    auto* covering = new QLabel;
    bar.HostControl(inside, 1);
    bar.HostControl(covering, 2);
    widget.show();
    // The layout must have run before any geometry is read. A control's geometry is relative to
    // its host widget, hence the comparison with the host's rect.
    QApplication::processEvents();
    QWidget* host1 = inside->parentWidget();
    QWidget* host2 = covering->parentWidget();
    EXPECT_EQ(inside->geometry(), HostedControlRect(host1->rect(), false));
    EXPECT_EQ(covering->geometry(), host2->rect());
    EXPECT_EQ(host1->width(), 80);
}

TEST(StatusBar, ControlKeptByItsOwnerOutlivesTheBar)
{
    auto widget = std::make_unique<kestra::ui::StatusBar>();
    auto keep = std::make_unique<QLabel>();
    QPointer<QLabel> owned = new QLabel;
    {
        MPCStatusBar bar(*widget);
        bar.SetIndicators({StatusPane(1, 30), StatusPane(2, 30)});
        // False leaves the label with the caller. It must have no parent by the time the widget
        // goes, or Qt would delete it as a child and keep would delete it again.
        bar.HostControl(keep.get(), 1, false);
        bar.HostControl(owned, 2, true);
    }
    widget.reset();
    EXPECT_EQ(keep->parent(), nullptr);
    EXPECT_TRUE(owned.isNull());
}

}  // namespace
