// The chart pane's windows: the plot's layout of its axes and area, and the
// area's tools, line selection and dragging, Shift duplication, the Ctrl
// cross-hair and deleting, driven as the mouse and keys would.
#include "terminal/charts/ChartArea.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartTime.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace kestra::charts;

namespace {

// Every plot below is resized to this. In the fixture the axes are hidden, so the area has the
// same size and mouse coordinates can be read straight against 400 x 300.
constexpr int kW = 400, kH = 300;

TEST(ChartPlotLayout, HiddenAxesTakeNoRoomAndTransparentOnesOverlapTheArea)
{
    ChartPaneState pane;
    pane.axeSize[0] = 50;
    pane.axeSize[1] = 40;
    pane.axeSize[2] = 20;
    pane.axeSize[3] = 30;
    CRChartPlot plot(pane, nullptr);
    // A plot without an area is refused, and the refusal must leave the plot usable: the same
    // object is created properly two lines further down.
    EXPECT_FALSE(plot.Create(nullptr));
    auto* area = new CRChartArea;
    ASSERT_TRUE(plot.Create(area));
    plot.resize(kW, kH);
    plot.RecalcLayout();
    // Axes 0 to 3 sit left, right, top and bottom. The area gets what remains: 400 - 50 - 40 = 310
    // wide and 300 - 20 - 30 = 250 high, starting at (50, 20).
    EXPECT_EQ(area->geometry(), QRect(50, 20, kW - 90, kH - 50));
    EXPECT_EQ(plot.GetAxeWnd(0)->geometry(), QRect(0, 20, 50, kH - 50));
    EXPECT_EQ(plot.GetAxeWnd(1)->geometry(), QRect(kW - 40, 20, 40, kH - 50));
    EXPECT_EQ(plot.GetAxeWnd(3)->geometry(), QRect(0, kH - 30, kW, 30));
    // The time marks span exactly the area's width.
    EXPECT_EQ(pane.axes[3].GetMargins().left, 50);
    EXPECT_EQ(pane.axes[3].GetMargins().right, 40);

    plot.ShowAxe(2, false);
    pane.axes[1].SetTransparent(true);
    plot.RecalcLayout();
    // The hidden top axis gives back its 20 rows, so the height is 300 - 30 = 270. The transparent
    // right axis keeps its 40 px window but no longer narrows the area, which is 400 - 50 = 350
    // wide and runs beneath it.
    EXPECT_EQ(area->geometry(), QRect(50, 0, kW - 50, kH - 30));
    EXPECT_EQ(plot.GetAxeWnd(1)->geometry(), QRect(kW - 40, 0, 40, kH - 30));
    EXPECT_EQ(pane.axes[3].GetMargins().right, 0);
    // Indexes 0 to 3 are the four sides; one past them gives null instead of reading beyond the
    // array.
    EXPECT_EQ(plot.GetAxe(4), nullptr);
}

// A value axis of six evenly spaced marks over a range narrower than the
// labels' two decimals: each text is drawn once; and the last-price box at
// the top value takes the place of the mark label it would hide.
TEST(ChartValueAxis, LabelsThatRoundAlikeAndLabelsUnderTheLastPriceBoxAreNotDrawn)
{
    for (const bool marker : {false, true}) {
        ChartPaneState pane;
        pane.axeSize[1] = 60;
        CRChartPlot plot(pane, nullptr);
        auto* area = new CRChartArea;
        ASSERT_TRUE(plot.Create(area));
        plot.resize(kW, kH);
        CRAxe& axe = pane.axes[1];
        axe.SetEvenGrid(true);
        axe.SetDivisions(5);
        // Five divisions of 0.0045 put the marks 0.0009 apart: 79.4060, 79.4069, 79.4078, 79.4087,
        // 79.4096 and 79.4105.
        axe.SetRange(79.406, 79.4105);
        if (marker) axe.SetValueMarker(true, 79.4105);
        plot.ShowAxe(1, true);
        plot.RecalcLayout();
        plot.show();
        CRAxeWnd* axis = plot.GetAxeWnd(1);
        // LastLabels reports what a paint has drawn. grab() renders the widget at once, so no
        // event loop has to run before the labels are read.
        axis->grab();
        std::vector<std::string> labels = axis->LastLabels();
        ASSERT_FALSE(labels.empty());
        // Every mark rounds to "79.41": one label; with the box, the box alone.
        EXPECT_EQ(labels, std::vector<std::string>{"79.41"}) << marker;
    }
}

// One day of ten one-minute bars, prices 100..110, in a plot of 400 x 300
// whose area is the whole plot (axes hidden).
struct AreaFixture : ::testing::Test {
    // The chart, panes and shared state are declared before the plots, so they are destroyed after
    // them. The plots work on these panes and shared.chart is a raw pointer, so keep this order.
    std::shared_ptr<CChartData> chart = std::make_shared<CChartData>(ChartServices{}, ChartSessionRules{});
    ChartPanes panes;
    ChartAreaShared shared;
    CRChartPlot* upperPlot = nullptr;
    CChartArea* upper = nullptr;
    CChartArea* lower = nullptr;
    std::unique_ptr<CRChartPlot> plotU, plotL;
    std::time_t start = 0;

    void SetUp() override
    {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
        start = *MakeLocalTime(2024, 3, 5, 10, 0, 0);
        chart->SetPeriod(1, true);
        chart->WithDays([&](CChartDays& days) {
            CChartDay* day = days.AddDay(*LocalMidnight(start), start, start + 600);
            day->display.SetDropBeforeOpen(false, 0);
            // The arguments after the time are low, high, open, close and volume. The last bar
            // starts at start + 540 and fills the day up to its end at start + 600.
            for (int i = 0; i < 10; ++i)
                day->display.AddBar(start + 60 * i, 100, 110, 101, 109, 10, 0, 0);
            days.BuildAxeParts();
        });
        shared.chart = chart.get();
        for (ChartPaneState* pane : {&panes.upper, &panes.lower})
            for (bool& v : pane->axeVisible)
                v = false;
        // Both areas get the same shared state, which holds the lines and the cross-hair, but each
        // has its own pane with its own axes.
        upper = new CChartArea(shared, panes.upper);
        lower = new CChartArea(shared, panes.lower);
        upper->SetPartner(lower);
        lower->SetPartner(upper);
        plotU = std::make_unique<CRChartPlot>(panes.upper, nullptr);
        plotL = std::make_unique<CRChartPlot>(panes.lower, nullptr);
        ASSERT_TRUE(plotU->Create(upper));
        ASSERT_TRUE(plotL->Create(lower));
        plotU->resize(kW, kH);
        plotL->resize(kW, kH);
        plotU->RecalcLayout();
        plotL->RecalcLayout();
        // These are the horizontal axes of both panes. They are hidden, so their width is set by
        // hand; 600 seconds over 400 px make 1.5 seconds per pixel.
        for (CRAxe* axe : {&panes.upper.axes[2], &panes.upper.axes[3], &panes.lower.axes[2], &panes.lower.axes[3]}) {
            axe->SetClientSize(kW, 30);
            axe->SetTotalRange(static_cast<double>(start), static_cast<double>(start + 600));
            axe->SetRange(static_cast<double>(start), static_cast<double>(start + 600));
        }
        // A paint sets the price range and maps the time axis onto pixels.
        upper->grab();
        ASSERT_EQ(upper->width(), kW);
    }
    // Its valueLabels are keyed by address: a line's label by the line itself, the cross-hair's by
    // shared.CursorKey().
    CRAxe& Price() { return panes.upper.PriceAxe(); }
};

TEST_F(AreaFixture, HorizontalLineIsPlacedSelectedLabelledAndDraggedAtOnce)
{
    upper->SetTool(1);
    // The press alone creates the line, selects it and puts the tool back to 0, before any move or
    // release.
    upper->PressAt(100, 150);
    ASSERT_EQ(shared.lines.size(), 1u);
    SChartLine* line = &shared.lines.front();
    EXPECT_EQ(line->type, 0);
    EXPECT_EQ(upper->SelectedLine(), line);
    EXPECT_EQ(upper->GetTool(), 0);
    EXPECT_DOUBLE_EQ(Price().valueLabels.at(line), line->startPrice);
    const double placed = line->startPrice;
    // The button still down: the line moves with the pointer.
    EXPECT_EQ(upper->MouseState(), 2);
    upper->MoveTo(100, 120, true);
    upper->ReleaseAt(100, 120);
    // The drag adds the price difference between the two rows. With 100..110 over 300 rows, row
    // 150 is 105 and row 120 is 106, so the line rises by 1. Computing it through PriceAtY keeps
    // the test independent of the painted range.
    EXPECT_DOUBLE_EQ(line->startPrice, placed + upper->PriceAtY(120) - upper->PriceAtY(150));
    EXPECT_DOUBLE_EQ(Price().valueLabels.at(line), line->startPrice);

    // A press elsewhere selects nothing and pans; Delete with nothing selected keeps the line.
    upper->PressAt(100, 20);
    // Row 20 is 100 rows above the line, far outside the 10 px within which a line is hit, so the
    // press starts a pan (state 5).
    EXPECT_EQ(upper->SelectedLine(), nullptr);
    EXPECT_EQ(upper->MouseState(), 5);
    upper->ReleaseAt(100, 20);
    upper->DeleteSelectedLines();
    EXPECT_EQ(shared.lines.size(), 1u);
    // Pressing on it selects it again; Delete removes it with its label.
    upper->PressAt(300, upper->YAtPrice(line->startPrice));
    // A horizontal line has no ends, so it is hit at x 300 although it was placed at x 100. The
    // row is computed anew because the drag changed the price.
    EXPECT_EQ(upper->SelectedLine(), line);
    upper->ReleaseAt(300, upper->YAtPrice(line->startPrice));
    upper->KeyDown(Qt::Key_Delete);
    EXPECT_TRUE(shared.lines.empty());
    // The label must go with the line, since its key is the address of an element that has left
    // the list.
    EXPECT_TRUE(Price().valueLabels.empty());
}

TEST_F(AreaFixture, ShiftDuplicatesATrendLineAndTheDragMovesTheCopy)
{
    upper->SetTool(3);
    upper->PressAt(50, 200);
    // State 1 is drawing: the press fixes the start point and the following moves carry the end
    // point.
    EXPECT_EQ(upper->MouseState(), 1);
    upper->MoveTo(300, 100, true);
    upper->ReleaseAt(300, 100);
    ASSERT_EQ(shared.lines.size(), 1u);
    SChartLine* original = &shared.lines.front();
    EXPECT_EQ(original->type, 2);
    EXPECT_EQ(upper->GetTool(), 0);
    // A copy by value, so the later checks compare with the prices from before Shift and the
    // drags.
    const SChartLine before = *original;

    upper->KeyDown(Qt::Key_Shift);
    ASSERT_EQ(shared.lines.size(), 2u);
    // The duplicate goes to the front of the list. The pointer to the original is used after this,
    // so adding a line must not move the existing ones in memory.
    SChartLine* copy = &shared.lines.front();
    EXPECT_NE(copy, original);
    EXPECT_EQ(upper->SelectedLine(), copy);
    upper->KeyDown(Qt::Key_Shift);  // held: no second copy
    EXPECT_EQ(shared.lines.size(), 2u);
    upper->KeyUp(Qt::Key_Shift);

    // Pressed in the middle of the copy: the whole copy moves.
    upper->PressAt(175, 150);
    // (175, 150) is the midpoint of (50, 200) and (300, 100), far from both ends, hence state 2.
    // The original still lies exactly there too; the copy is taken because it comes first in the
    // list.
    EXPECT_EQ(upper->MouseState(), 2);
    upper->MoveTo(175, 130, true);
    upper->ReleaseAt(175, 130);
    EXPECT_NE(copy->startPrice, before.startPrice);
    EXPECT_EQ(original->startPrice, before.startPrice);
    EXPECT_EQ(original->endPrice, before.endPrice);

    // Pressed at the copy's end point: only that end moves.
    const SChartLine moved = *copy;
    // The end's row has changed with the drag and is asked for again; its x is still 300 because
    // that drag was purely vertical.
    const int endY = upper->YAtPrice(copy->endPrice);
    upper->PressAt(300, endY);
    EXPECT_EQ(upper->MouseState(), 4);
    upper->MoveTo(300, endY + 30, true);
    upper->ReleaseAt(300, endY + 30);
    EXPECT_EQ(copy->startPrice, moved.startPrice);
    EXPECT_NE(copy->endPrice, moved.endPrice);
}

TEST_F(AreaFixture, CtrlShowsTheCrossHairAndItsLabelUntilReleased)
{
    upper->MoveTo(200, 150, false);
    EXPECT_FALSE(shared.crossHair);
    EXPECT_TRUE(Price().valueLabels.empty());
    upper->KeyDown(Qt::Key_Control);
    EXPECT_TRUE(shared.crossHair);
    // The pointer moves again to the same place because the label is checked after a move with
    // Ctrl held; the key press itself is checked for the flag alone.
    upper->MoveTo(200, 150, false);
    EXPECT_DOUBLE_EQ(Price().valueLabels.at(shared.CursorKey()), upper->PriceAtY(150));
    EXPECT_DOUBLE_EQ(shared.cursorPrice, upper->PriceAtY(150));
    // Zero stands for no cursor time, which is what releasing Ctrl must restore.
    EXPECT_NE(shared.cursorTime, 0);
    upper->KeyUp(Qt::Key_Control);
    EXPECT_FALSE(shared.crossHair);
    EXPECT_TRUE(Price().valueLabels.empty());
    EXPECT_EQ(shared.cursorTime, 0);
}

TEST_F(AreaFixture, RetracementLevelsAreLabelledAndGoWithIt)
{
    upper->SetTool(4);
    upper->PressAt(50, 250);
    upper->MoveTo(350, 50, true);
    upper->ReleaseAt(350, 50);
    ASSERT_EQ(shared.lines.size(), 1u);
    EXPECT_EQ(shared.lines.front().type, 3);
    EXPECT_EQ(shared.lines.front().drawDiagonal, 1);
    EXPECT_TRUE(upper->HasFibLevels());
    // One label per level: 100, 76.4, 61.8, 50, 38.2, 23.6 and 0 percent. The retracement adds no
    // further label for itself.
    EXPECT_EQ(Price().valueLabels.size(), 7u);
    // No press is needed to select it first: a line just drawn stays selected.
    upper->DeleteSelectedLines();
    EXPECT_FALSE(upper->HasFibLevels());
    EXPECT_TRUE(Price().valueLabels.empty());
    EXPECT_FALSE(upper->HasLines());
}

TEST_F(AreaFixture, TimeAxisRangeKeepsBothPanesInStep)
{
    const double a = static_cast<double>(start + 120), b = static_cast<double>(start + 480);
    // SetUp sets the range of each axis separately; here one axis is asked and the other three
    // must follow. The checks take the minimum from the bottom axes and the maximum from the top
    // ones.
    panes.upper.axes[3].RequestRange(a, b);
    EXPECT_EQ(panes.upper.axes[3].GetMin(), a);
    EXPECT_EQ(panes.upper.axes[2].GetMax(), b);
    EXPECT_EQ(panes.lower.axes[3].GetMin(), a);
    EXPECT_EQ(panes.lower.axes[2].GetMax(), b);
    // The lower area got no input of its own, so it has to be marked as changed for its picture to
    // follow the new range.
    EXPECT_TRUE(lower->IsModified());
    // Double click shows everything again.
    upper->DoubleClickAt();
    EXPECT_EQ(panes.upper.axes[3].GetMin(), static_cast<double>(start));
    EXPECT_EQ(panes.lower.axes[3].GetMax(), static_cast<double>(start + 600));
}

}  // namespace

TEST_F(AreaFixture, ADrawingToolSwitchesTheBarTooltipsOffUntilThePointerIsBack)
{
    EXPECT_TRUE(upper->ToolTipsActive());
    // The text is kept rather than spelled out, so the later check shows that the very same
    // tooltip comes back.
    const std::string tip = upper->ShownToolTipAt(kW / 2);
    EXPECT_FALSE(tip.empty());
    upper->SetTool(3);
    EXPECT_FALSE(upper->ToolTipsActive());
    EXPECT_EQ(upper->ShownToolTipAt(kW / 2), "");
    // The trend line is drawn; the tool returns to the pointer with the tooltips.
    upper->PressAt(50, 200);
    upper->MoveTo(300, 100, true);
    // For a two-point line the tool is given back at the release, not at the press, so the
    // tooltips stay off during the whole drag.
    EXPECT_FALSE(upper->ToolTipsActive());
    upper->ReleaseAt(300, 100);
    EXPECT_EQ(upper->GetTool(), 0);
    EXPECT_TRUE(upper->ToolTipsActive());
    EXPECT_EQ(upper->ShownToolTipAt(kW / 2), tip);
    // A horizontal line placed with its tool brings them back as well.
    upper->SetTool(1);
    EXPECT_FALSE(upper->ToolTipsActive());
    upper->PressAt(100, 150);
    upper->ReleaseAt(100, 150);
    EXPECT_TRUE(upper->ToolTipsActive());
}

TEST_F(AreaFixture, DraggingTheThumbOfATransparentTimeAxisRedrawsTheAreaBeneathIt)
{
    // The opaque axis is the counter-case: the thumb must move the view in both modes, but the
    // extra redraw is expected in one.
    for (const bool transparent : {false, true}) {
        CRAxe& bottom = panes.upper.axes[3];
        panes.upper.axeSize[3] = 30;
        plotU->ShowAxe(3, true);
        bottom.SetScroll(true);
        bottom.SetTransparent(transparent);
        plotU->RecalcLayout();
        plotU->show();
        // Half of the 600-second total is in view, so the thumb is half the strip and the press at
        // x 50 lands on it.
        bottom.SetRange(static_cast<double>(start), static_cast<double>(start + 300));
        std::vector<int> codes;
        // The wrapper notes each code and then passes the request on to the plot, so the view
        // still moves as usual. The 3 given last is the code looked for in the list below.
        bottom.SetRangeCallback(
            [&](double min, double max, int code) {
                codes.push_back(code);
                return plotU->OnAxeRangeRequest(min, max, code);
            },
            3);
        // The strip runs along the axis's lower edge; the thumb covers its left half.
        CRAxeWnd* axis = plotU->GetAxeWnd(3);
        // sendEvent delivers before it returns, so the codes are complete after the release. As in
        // Qt's own events, a move names no button but lists the held one, and a release no longer
        // lists it.
        const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(x, 24), axis->mapToGlobal(QPointF(x, 24)), button, held, Qt::NoModifier);
            QApplication::sendEvent(axis, &e);
        };
        send(QEvent::MouseButtonPress, 50, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, 150, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, 150, Qt::LeftButton, Qt::NoButton);
        EXPECT_GT(bottom.GetMin(), static_cast<double>(start)) << "the thumb moved the view";
        EXPECT_NE(std::find(codes.begin(), codes.end(), 3), codes.end());
        // A transparent axis shows the area through it, so a moved thumb uncovers pixels that only
        // the area can repaint. An opaque axis lies beside the area and needs no such request.
        EXPECT_EQ(std::find(codes.begin(), codes.end(), kRedrawAreaCode) != codes.end(), transparent)
            << "transparent " << transparent;
    }
}

TEST_F(AreaFixture, TheAxesPaintTheirLabelsInTheChartsFont)
{
    EXPECT_EQ(GetAxeFont(panes), (SLogFont{"Arial", -9, 0, 204, 400}));
    const SLogFont chosen{"DejaVu Sans", -15, 0, 204, 700};
    SetAxeFont(panes, chosen);
    // The font must reach the hidden axes as well, so that one shown later already has it.
    for (ChartPaneState* pane : {&panes.upper, &panes.lower})
        for (const CRAxe& axe : pane->axes)
            EXPECT_EQ(axe.font, chosen);
    // The fixture hides every axis, so one is given room and shown before its painted font can be
    // checked.
    panes.upper.axeSize[3] = 30;
    plotU->ShowAxe(3, true);
    plotU->RecalcLayout();
    plotU->show();
    CRAxeWnd* axis = plotU->GetAxeWnd(3);
    axis->grab();
    EXPECT_FALSE(axis->LastLabels().empty());
    EXPECT_EQ(axis->PaintedFont().family(), QStringLiteral("DejaVu Sans"));
    // A negative height is a size in pixels, so -15 becomes 15; the weight of 700 is what makes
    // the font bold.
    EXPECT_EQ(axis->PaintedFont().pixelSize(), 15);
    EXPECT_TRUE(axis->PaintedFont().bold());
}
