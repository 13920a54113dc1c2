// The table component as a widget, offscreen: what it shows is its buffer,
// with text in the fonts of its styles, and its own scroll bars move it.
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "zivozarivid/components/InfoTable.h"

namespace kestra::components {
namespace {

// Dark pixels (text) in a rectangle of the widget's picture.
int DarkPixels(const QImage& image, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (qGray(image.pixel(x, y)) < 100) ++n;
    return n;
}

class InfoTableWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.resize(300, 200);
        for (int w : {100, 150}) {
            TCol* col = table.AddColumn();
            col->SetWidth(w);
            col->SetTitle(W("Цена"));
        }
        table.SetRowsCount(5);
        table.GetCols(1)->SetColumnAlign(caRight);
        table.GetCells(1, 2).Text = "12345";
        // Cell texts are the caller's: it asks for the repaint.
        table.RePaint();
        table.show();
    }
    QImage Picture() { return table.grab().toImage(); }
    TInfoTable table;
};

TEST_F(InfoTableWidget, ShowsItsBufferWithStripesTitleAndText)
{
    const QImage image = Picture();
    ASSERT_EQ(image.size(), QSize(300, 200));
    EXPECT_EQ(image.pixelColor(50, 17 + 10), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(50, 17 + 2 * 20 + 10), QColor(238, 238, 238));
    EXPECT_EQ(image.pixelColor(50, 17 + 4 * 20 + 10), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(50, 2), QColor(240, 240, 240));  // the title row
    // The text is drawn at the right end of the stretched last column.
    const int row2 = 17 + 2 * 20;
    EXPECT_GT(DarkPixels(image, 230, row2 + 2, 298, row2 + 18), 10);
    EXPECT_EQ(DarkPixels(image, 101, row2 + 2, 200, row2 + 18), 0);
    EXPECT_EQ(DarkPixels(image, 101, 17 + 2, 298, 17 + 18), 0);
    // Both titles are written.
    EXPECT_GT(DarkPixels(image, 2, 2, 99, 15), 5);
    EXPECT_GT(DarkPixels(image, 102, 2, 298, 15), 5);
}

TEST_F(InfoTableWidget, VerticalBarAppearsWithMoreRowsAndScrollsTheTable)
{
    EXPECT_FALSE(table.VerticalBar()->isVisible());
    table.SetRowsCount(40);
    QApplication::processEvents();
    ASSERT_TRUE(table.VerticalBar()->isVisible());
    EXPECT_EQ(table.VBarWidth(), table.SystemScrollBarWidth());
    EXPECT_EQ(table.VerticalBar()->geometry().right(), 299);
    table.VerticalBar()->setValue(60);
    EXPECT_EQ(table.VerticalPos(), 60);
    Picture();
    EXPECT_EQ(table.TopRow(), 3);
    // The picture under the bar is not the table's.
    EXPECT_EQ(table.ClientWidth(), 300 - table.VBarWidth());
}

TEST_F(InfoTableWidget, PaintingSuspendedUntilTheUpdateEnds)
{
    table.BeginUpdate();
    table.GetcsStandart1().SetCellColor(RGBColor(255, 0, 0));
    EXPECT_EQ(Picture().pixelColor(50, 17 + 10), QColor(255, 255, 255));
    table.EndUpdate();
    EXPECT_EQ(Picture().pixelColor(50, 17 + 10), QColor(255, 0, 0));
}

}  // namespace
}  // namespace kestra::components

// Input through the window: events as the user makes them.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace kestra::components {
namespace {

class InfoTableInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.resize(300, 200);
        for (const char* title : {"A", "B"}) {
            TCol* col = table.AddColumn();
            col->SetWidth(80);
            col->SetTitle(title);
        }
        table.SetRowsCount(30);
        for (int r = 0; r < 30; ++r) {
            table.GetCells(0, r).Text = std::to_string(100 - r);
            table.GetCells(1, r).Text = r % 2 ? W("чёт") : "odd";
        }
        table.show();
        table.activateWindow();
        table.setFocus();
    }
    QPoint Row(int r) const { return {40, 17 + r * 20 + 10}; }
    TInfoTable table;
};

TEST_F(InfoTableInput, ClickThenShiftDownSelectsAndCtrlCCopies)
{
    QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier, Row(3));
    EXPECT_EQ(table.GetItemIndex(), 3);
    EXPECT_EQ(table.GetSelectInfo(), (TSelectInfo{-1, -1}));
    QTest::keyClick(&table, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(table.GetItemIndex(), 4);
    EXPECT_EQ(table.GetSelectInfo(), (TSelectInfo{3, 4}));
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("97\tчёт\r\n96\todd"));
}

TEST_F(InfoTableInput, WheelScrollsByThreeRowsANotch)
{
    ASSERT_GT(table.VBarWidth(), 0);
    QWheelEvent down(QPointF(40, 60), table.mapToGlobal(QPointF(40, 60)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&table, &down);
    EXPECT_EQ(table.VerticalPos(), 60);
    EXPECT_EQ(table.VerticalBar()->value(), 60);
}

TEST_F(InfoTableInput, TitleDoubleClickSortsAndDraggingATitleMovesTheColumn)
{
    // A double click's second press arrives as the double click, then its release.
    QTest::mouseDClick(&table, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    QTest::mouseRelease(&table, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    EXPECT_EQ(table.SortList(), (std::vector<int>{0}));
    EXPECT_EQ(table.GetCells(0, 0).Text, "100");  // texts order: "100" before "71"
    EXPECT_EQ(table.GetCells(0, 29).Text, "99");
    // Events sent as they are, so that no press counts as a second click.
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(x, 5), table.mapToGlobal(QPointF(x, 5)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&table, &e);
    };
    send(QEvent::MouseButtonPress, 20, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, 150, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(table.ColumnDragging);
    send(QEvent::MouseMove, 280, Qt::NoButton, Qt::LeftButton);  // past the right edge: after the last column
    send(QEvent::MouseButtonRelease, 280, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(table.ColumnDragging);
    EXPECT_EQ(table.GetCols(0)->Title, "B");
    EXPECT_EQ(table.GetCols(1)->Title, "A");
    EXPECT_EQ(table.SortList(), (std::vector<int>{1}));
}

// A double click is one click and one double click: press, release, the
// second press arriving as the double click, and its release.
TEST_F(InfoTableInput, ADoubleClickRaisesOneClick)
{
    int downs = 0, clicks = 0, doubles = 0;
    table.OnCellDown = [&](TInfoTableModel*, int, int, int) { ++downs; };
    table.OnCellClick = [&](TInfoTableModel*, int, int column, int row) {
        ++clicks;
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, 3);
    };
    table.OnCellDblClick = [&](TInfoTableModel*, int, int, int row) {
        ++doubles;
        EXPECT_EQ(row, 3);
    };
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, Row(3), table.mapToGlobal(QPointF(Row(3))), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&table, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
    // The next plain click is a click again.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(clicks, 2);
}

// The host's key handler sees every key with its virtual-key code, after the
// table's own handling; the mouse-move handler the pointer's client point.
TEST_F(InfoTableInput, KeyDownAndMouseMoveReachTheHost)
{
    std::vector<std::pair<int, int>> keys;
    table.OnKeyDown = [&](TInfoTableModel* sender, int& key, int shift) {
        EXPECT_EQ(sender, &table);
        keys.emplace_back(key, shift);
        // Down has already moved the cursor when the host hears of it.
        if (key == 40) {
            EXPECT_EQ(table.GetItemIndex(), 1);
        }
    };
    QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier, Row(0));
    QTest::keyClick(&table, Qt::Key_Down);
    QTest::keyClick(&table, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(&table, Qt::Key_Escape);
    QTest::keyClick(&table, Qt::Key_Q, Qt::ControlModifier);
    // Shift (16) and Ctrl (17) are keys of their own, pressed first.
    const std::vector<std::pair<int, int>> expected = {
        {40, 0}, {16, TInfoTableModel::ssShift}, {0x74, TInfoTableModel::ssShift},
        {27, 0}, {17, TInfoTableModel::ssCtrl},  {'Q', TInfoTableModel::ssCtrl}};
    EXPECT_EQ(keys, expected);

    std::vector<std::pair<int, int>> moves;
    table.OnMouseMove = [&](TInfoTableModel*, int, int x, int y) { moves.emplace_back(x, y); };
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 70), table.mapToGlobal(QPointF(45, 70)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&table, &move);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{45, 70}}));
}

}  // namespace
}  // namespace kestra::components

namespace kestra::components {
namespace {

TEST_F(InfoTableInput, ScrollBarActionsAreTheTablesCodes)
{
    QScrollBar* bar = table.VerticalBar();
    ASSERT_TRUE(bar->isVisible());
    const int page = table.RowsAreaHeight() + 1;
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(table.VerticalPos(), 20);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(table.VerticalPos(), 20 + page);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(table.VerticalPos(), 30 * 20 - table.RowsAreaHeight());
    EXPECT_EQ(bar->value(), table.VerticalPos());
    EXPECT_EQ(table.LastVisibleRow(), 29);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(table.VerticalPos(), 30 * 20 - table.RowsAreaHeight() - page);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(table.VerticalPos(), 0);
    EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace kestra::components

// Drags held at an edge: the table's own timer goes on scrolling.
#include <QTimer>

namespace kestra::components {
namespace {

class InfoTableEdges : public InfoTableInput {
protected:
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), table.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&table, &e);
    }
    QTimer* Timer() { return table.findChild<QTimer*>(QStringLiteral("autoScrollTimer")); }
    const QPoint below{40, 230};  // under the grid, two rows past the last fully visible one
};

TEST_F(InfoTableEdges, HoldingTheMouseBelowTheGridScrollsOnUntilReleased)
{
    ASSERT_NE(Timer(), nullptr);
    Send(QEvent::MouseButtonPress, Row(2), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(Timer()->isActive());
    EXPECT_EQ(Timer()->interval(), 100);
    const int first = table.VerticalPos();
    EXPECT_EQ(first, 40);  // rows 9 and 10 came into view
    // No more events from the mouse: the timer's steps go on, two rows each.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.VerticalPos() >= first + 2 * 40; }, 10000));
    EXPECT_EQ(table.VerticalPos() % 40, 0);
    EXPECT_EQ(table.GetItemIndex(), table.LastFullyVisibleRow());
    EXPECT_EQ(table.VerticalBar()->value(), table.VerticalPos());
    Send(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_FALSE(table.AutoScrolling());
    const int stopped = table.VerticalPos();
    QApplication::processEvents();
    EXPECT_EQ(table.VerticalPos(), stopped);
    EXPECT_EQ(table.GetSelectInfo(), (TSelectInfo{2, table.GetItemIndex()}));
}

TEST_F(InfoTableEdges, ComingBackInsideStopsTheScrolling)
{
    Send(QEvent::MouseButtonPress, Row(2), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(Timer()->isActive());
    Send(QEvent::MouseMove, Row(4), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_EQ(table.VerticalPos(), 40);
    EXPECT_EQ(table.TopRow(), 2);
    EXPECT_EQ(table.GetItemIndex(), 6);  // the row under the mouse
    EXPECT_EQ(table.GetSelectInfo(), (TSelectInfo{2, 6}));
    Send(QEvent::MouseButtonRelease, Row(4), Qt::LeftButton, Qt::NoButton);
}

TEST_F(InfoTableEdges, ARowHeldAtTheBottomMovesTheViewFivePixelsAStep)
{
    table.GetRows(1)->Movable = true;
    std::vector<int> ended;
    table.OnEndRowEvent = [&](TInfoTableModel*, int from, int up, int down) { ended = {from, up, down}; };
    Send(QEvent::MouseButtonPress, Row(1), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, Row(1) + QPoint(0, 5), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(table.RowDragging);
    Send(QEvent::MouseMove, QPoint(40, 185), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(Timer()->isActive());
    EXPECT_EQ(Timer()->interval(), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.VerticalPos() >= 40; }, 10000));
    EXPECT_EQ(table.VerticalPos() % 5, 0);
    Send(QEvent::MouseButtonRelease, QPoint(40, 185), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_FALSE(table.RowDragging);
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[0], 1);
    EXPECT_EQ(ended[1], table.CorrespondRow(185 - 10 + 2));  // the floating row's top, grabbed 10 pixels down
}

TEST_F(InfoTableEdges, CursoredRowKeptOnScreenWhenAResortMovesIt)
{
    QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    QTest::mouseDClick(&table, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    QTest::mouseRelease(&table, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    ASSERT_EQ(table.GetCells(0, 3).Text, "73");  // "100", "71", "72", "73", ...
    QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier, Row(3));
    ASSERT_EQ(table.GetItemIndex(), 3);
    table.GetCells(0, 3).Text = "999";  // now the last by the sort
    table.ReSortWithCursoredRow();
    EXPECT_EQ(table.GetItemIndex(), 29);
    EXPECT_EQ(table.GetCells(0, 29).Text, "999");
    EXPECT_EQ(table.LastFullyVisibleRow(), 29);
    EXPECT_EQ(table.VerticalBar()->value(), table.VerticalPos());
}

// Title double clicks build a sort by two columns; rows added afterwards go
// where that order puts them.
TEST(InfoTableSortingWidget, TwoTitlesDoubleClickedThenAppendedRows)
{
    TInfoTable table;
    table.resize(300, 200);
    for (const char* title : {"A", "B"}) {
        TCol* col = table.AddColumn();
        col->SetWidth(80);
        col->SetTitle(title);
    }
    table.GetCols(1)->Style = csInteger;
    const char* rows[][2] = {{"b", "2"}, {"a", "5"}, {"B", "3"}, {"a", "1"}, {"c", "4"}};
    table.SetRowsCount(5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 2; ++c)
            table.GetCells(c, r).Text = rows[r][c];
    table.show();
    const auto column = [&](int c) {
        std::string s;
        for (int r = 0; r < table.GetRowsCount(); ++r)
            s += table.GetCells(c, r).Text;
        return s;
    };
    for (int x : {120, 40}) {
        // A double click: a click, then the second press arrives as the double click.
        QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
        QTest::mouseDClick(&table, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
        QTest::mouseRelease(&table, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    }
    EXPECT_EQ(table.SortList(), (std::vector<int>{0, 1}));
    EXPECT_EQ(column(0) + "|" + column(1), "aabBc|15234");
    table.SetRowsCount(7);
    table.GetCells(0, 5).Text = "A";
    table.GetCells(1, 5).Text = "3";
    table.GetCells(0, 6).Text = "b";
    table.GetCells(1, 6).Text = "1";
    EXPECT_TRUE(table.ReSortWithAddedRows(2));
    EXPECT_EQ(column(0) + "|" + column(1), "aAabbBc|1351234");
    // Copied as the table shows them.
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("a\t1\r\nA\t3\r\na\t5\r\nb\t1\r\nb\t2\r\nB\t3\r\nc\t4"));
}

}  // namespace
}  // namespace kestra::components
