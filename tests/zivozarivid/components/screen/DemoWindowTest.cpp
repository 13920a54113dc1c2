// The demo window driven by a trader's hands on the screen: the first click
// into an edit of its components' panel, not the active one, takes the keys;
// the chart's panel minimised and restored shows its chart whole again with
// no complaint from the toolkit; and the trades table sorted by price and
// with a column moved keeps new trades in order and under their titles.
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "platform/Calendar.h"
#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/PictureChecks.h"
#include "tests/zivozarivid/components/screen/FakeInput.h"
#include "zivozarivid/components/FloatEdit.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/KestraIpEdit.h"
#include "zivozarivid/components/UniversalFilters.h"
#include "zivozarivid/components/chartcore/ChartColors.h"
#include "zivozarivid/components/demo/DemoWindow.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace kestra::components {
namespace {

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hands.Ready());
        InitPanelUnit();
        demo = std::make_unique<TDemoWindow>(false);
        demo->Window().show();
        // The fixed session is drawn on the chart and is in the table:
        // nothing more comes from the feed.
        ASSERT_TRUE(QTest::qWaitFor([this] { return demo->SessionPlaced(); }, 60000));
        demo->Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&demo->Window(), 30000));
    }
    void TearDown() override
    {
        demo.reset();
        FinalizePanelUnit();
    }
    // The trader clicks the tab with that caption.
    bool ClickTab(const char* caption)
    {
        for (int i = 0; i < demo->Tabs->count(); ++i)
            if (demo->Tabs->tabText(i) == QString::fromUtf8(caption))
                return hands.Click(demo->Tabs, demo->Tabs->tabRect(i).center());
        return false;
    }
    // The trader clicks a title button of a panel.
    bool ClickButton(TActivePanel* panel, TCursoredButton button)
    {
        panel->CalculateRects();
        const TRect r = ButtonRect(panel->Layout(), button);
        return hands.Click(panel, QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
    }
    test::FakeInput hands;
    std::unique_ptr<TDemoWindow> demo;
};

TEST_F(DemoWindowTest, TheFirstClickIntoAnEditOfTheComponentsPanelTakesTheKeys)
{
    struct Case {
        const char* name;
        QLineEdit* edit;
        char key;
        QString typed;
    };
    const Case cases[] = {
        {"address field 2", demo->Form.address->IPfield2(), '5', "5"},
        {"address field 1", demo->Form.address->IPfield1(), '7', "7"},
        // A click selects the whole "280.50"; the digit replaces it.
        {"price", demo->Form.price, '9', "9.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Away to the market tab and back: the components' panel is shown
        // again, and it is not the active one.
        ASSERT_TRUE(ClickTab("Рынок"));
        ASSERT_TRUE(ClickTab("Компоненты"));
        ASSERT_TRUE(demo->ComponentsPanel->isVisible());
        ASSERT_NE(PanelManager().ActivePanel(), demo->ComponentsPanel);

        ASSERT_TRUE(hands.Click(c.edit));
        EXPECT_EQ(PanelManager().ActivePanel(), demo->ComponentsPanel);
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        ASSERT_TRUE(hands.Type(c.key));
        EXPECT_EQ(c.edit->text(), c.typed);
    }
}

// The filter editor's grid, clicked once on the "Цена от" cell while the
// panel is not the active one: the grid takes the keys, so a digit typed
// opens the decimal cell editor with it, and Enter writes the number as
// general float text.
TEST_F(DemoWindowTest, TheFirstClickIntoAFilterCellOfTheComponentsPanelTakesTheKeys)
{
    ASSERT_TRUE(ClickTab("Рынок"));
    ASSERT_TRUE(ClickTab("Компоненты"));
    ASSERT_NE(PanelManager().ActivePanel(), demo->ComponentsPanel);
    TUniversalFilterGrid* grid = demo->Form.filters->Grids().at(0);
    QTableWidgetItem* price = grid->item(0, 1);
    ASSERT_EQ(price->text(), "280.5");

    ASSERT_TRUE(hands.Click(grid->viewport(), grid->visualItemRect(price).center()));
    EXPECT_EQ(PanelManager().ActivePanel(), demo->ComponentsPanel);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    ASSERT_TRUE(hands.Type('5'));
    EXPECT_NE(dynamic_cast<TFloatSpinEdit*>(QApplication::focusWidget()), nullptr);
    ASSERT_TRUE(hands.Key(0xFF0D));  // Enter
    EXPECT_EQ(price->text(), "5");
}

// What the X server shows of a widget now, after the window has painted.
QImage OnScreen(QWidget* w)
{
    w->window()->repaint();
    QCoreApplication::processEvents();
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(DemoWindowTest, TheChartComesBackWholeWhenItsPanelIsRestored)
{
    TTrendView* chart = demo->Chart;
    const QSize size = chart->size();
    // What the screen shows once the chart has drawn every day it was given.
    ASSERT_TRUE(chart->DrawnWithEveryDayPosted());
    const QImage before = OnScreen(chart);
    ASSERT_EQ(before.size(), size);

    const test::ToolkitMessages complaints;
    ASSERT_TRUE(ClickButton(demo->ChartPanel, cbMinimize));
    ASSERT_TRUE(demo->ChartPanel->IsMinimized());
    EXPECT_EQ(chart->height(), 0);
    OnScreen(demo->ChartPanel);
    // The restore button sits where the minimise button was on the strip.
    ASSERT_TRUE(ClickButton(demo->ChartPanel, cbMinimize));
    ASSERT_FALSE(demo->ChartPanel->IsMinimized());
    ASSERT_EQ(chart->size(), size);
    // The screen shows the chart's image again, with the session's candles,
    // line and volumes in it, as before the panel was minimised.
    const QImage after = OnScreen(chart);
    EXPECT_TRUE(after == chart->Bitmap().Image().convertToFormat(QImage::Format_RGB32));
    for (TColor c : {clRed, clBlue, clSkyBlue}) {
        EXPECT_GT(test::CountColour(before, c), 20);
        EXPECT_EQ(test::CountColour(after, c), test::CountColour(before, c)) << c;
    }
    EXPECT_TRUE(test::ToolkitMessages::Said().isEmpty()) << test::ToolkitMessages::Summary();
}

// The table's column of that title: its position now.
int Position(TInfoTable* table, const char* title)
{
    for (int c = 0; c < table->GetColsCount(); ++c)
        if (table->GetCols(c)->Title == W(title)) return c;
    return -1;
}

double Price(TInfoTable* table, int row) { return std::stod(table->GetCells(Position(table, "Цена"), row).Text); }

// The row holding the trade of that time, or -1.
int TradeAt(TInfoTable* table, const char* time)
{
    for (int r = 0; r < table->GetRowsCount(); ++r)
        if (table->GetCells(Position(table, "Время"), r).Text == time) return r;
    return -1;
}

Time64 Today(int h, int m, int s)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             ((h * 60 + m) * 60 + s) * std::int64_t{1000});
}

TEST_F(DemoWindowTest, TheTradesTableSortedByPriceKeepsNewTradesInOrderAndUnderTheirTitles)
{
    TInfoTable* table = demo->Table;
    // Prices whose texts sort otherwise than their numbers.
    demo->AddTrade("GAZP", Today(12, 0, 1), 9950, 1);
    demo->AddTrade("SBER", Today(12, 0, 2), 100025, 2);
    ASSERT_EQ(table->GetRowsCount(), TDemoWindow::kTableTrades);

    // A double click on the title "Цена" sorts by price, lowest first.
    const int x = 70 + 60 + 40;  // the middle of the third column
    ASSERT_TRUE(hands.DoubleClick(table, QPoint(x, 8)));
    ASSERT_EQ(table->SortList(), (std::vector<int>{Position(table, "Цена")}));
    for (int r = 1; r < table->GetRowsCount(); ++r)
        ASSERT_LE(Price(table, r - 1), Price(table, r)) << r;
    EXPECT_EQ(Price(table, 0), 99.5);
    EXPECT_EQ(Price(table, table->GetRowsCount() - 1), 1000.25);

    // The trader drags "Бумага" to the right past "Цена".
    ASSERT_TRUE(hands.Drag(table, QPoint(100, 8), QPoint(205, 8)));
    ASSERT_EQ(Position(table, "Цена"), 1);
    ASSERT_EQ(Position(table, "Бумага"), 2);

    // New trades land in price order, each cell under its own title; the
    // oldest go so that the newest thousand stay.
    demo->AddTrade("SBER", Today(12, 0, 3), 15000, 3);
    demo->AddTrade("GAZP", Today(12, 0, 4), 50, 4);
    EXPECT_EQ(table->GetRowsCount(), TDemoWindow::kTableTrades);
    ASSERT_EQ(table->SortList(), (std::vector<int>{Position(table, "Цена")}));
    for (int r = 1; r < table->GetRowsCount(); ++r)
        ASSERT_LE(Price(table, r - 1), Price(table, r)) << r;
    const int sber = TradeAt(table, "12:00:03");
    ASSERT_GE(sber, 0);
    EXPECT_EQ(table->GetCells(Position(table, "Бумага"), sber).Text, "SBER");
    EXPECT_EQ(table->GetCells(Position(table, "Цена"), sber).Text, "150.00");
    EXPECT_EQ(table->GetCells(Position(table, "Кол-во"), sber).Text, "3");
    EXPECT_EQ(TradeAt(table, "12:00:04"), 0);
    EXPECT_EQ(table->GetCells(Position(table, "Бумага"), 0).Text, "GAZP");
    EXPECT_EQ(table->GetCells(Position(table, "Цена"), 0).Text, "0.50");
}

}  // namespace
}  // namespace kestra::components
