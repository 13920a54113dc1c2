// A grid as it prints: what is read of the grid (its shown columns, its
// shown lines), and the pages it is laid out on.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeGridSource.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

using testing::FakeGridSource;

TEST(GridPrint, ReadsTheColumnsAndTheLinesTheGridShows)
{
    FakeGridSource source{{
                              {"SECCODE", W("Код"), 9, false, 0},
                              {"price", W("Цена"), 4, false, 0},
                              {"change", W("Изменение"), 3, true, 0},
                              {"Income", W("Доход"), 3, false, 0},
                          },
                          {{"A", "1", "2", "3"}, {"B", "4", "5", "6"}, {"C", "7", "8", "9"}}};
    GridModel model(source);
    GridView grid;
    grid.SetGridModel(&model);
    grid.setColumnWidth(0, 80);
    grid.setColumnWidth(1, 60);
    grid.setColumnWidth(2, 70);
    grid.setColumnWidth(3, 50);
    grid.setColumnHidden(3, true);
    grid.SetRowShown(1, false);

    const PrintedGrid printed = ReadPrintedGrid(grid, W("Котировки"));
    EXPECT_EQ(printed.title, W("Котировки"));
    ASSERT_EQ(printed.columns.size(), 3u);
    EXPECT_EQ(printed.columns[0].caption, model.Header(0));
    EXPECT_EQ(printed.columns[1].caption, model.Header(1));
    EXPECT_EQ(printed.columns[2].caption, model.Header(2));
    EXPECT_EQ(printed.columns[0].width, 80);
    EXPECT_EQ(printed.columns[1].width, 60);
    EXPECT_EQ(printed.columns[2].width, 70);
    ASSERT_EQ(printed.rows.size(), 2u);
    EXPECT_EQ(printed.rows[0][0].text, "A");
    EXPECT_EQ(printed.rows[0][1].text, "1");
    EXPECT_EQ(printed.rows[1][0].text, "C");
    EXPECT_EQ(printed.rows[1][2].text, "8");
    EXPECT_EQ(printed.rows[1][2].rightAligned, model.Cell(2, 2).rightAligned);
    EXPECT_GT(printed.font.pixelSize(), 0);
    EXPECT_GT(printed.rowHeight, 0);
}

PrintedGrid Grid(int rows, bool texts = true)
{
    PrintedGrid grid;
    grid.title = "T";
    grid.font.setPixelSize(12);
    grid.headerHeight = 24;
    grid.rowHeight = 20;
    grid.columns = {{"A", 100}, {"B", 200}, {"C", 50}};
    for (int r = 0; r < rows; ++r)
        grid.rows.push_back(texts ? std::vector<PrintedGrid::Cell>{{"a", false}, {"b", false}, {"1", true}}
                                  : std::vector<PrintedGrid::Cell>(3));
    return grid;
}

TEST(GridPrint, PagesHoldWhatFitsBelowTheCaptionsAndAWideGridIsMadeSmallerAsAWhole)
{
    struct Case {
        const char* name;
        int rows;
        QRect page;
        int dpi;
        double scale;
        std::vector<std::pair<int, int>> pages;  // first line and count of each
    };
    // Title 30 (a line and a half), captions 24, lines 20: in pixels of the screen.
    const Case cases[] = {
        {"the screen's size on a page wide enough", 5, {0, 0, 400, 200}, 96, 1.0, {{0, 7}}},
        {"a printer of 300 dots an inch", 20, {0, 0, 3000, 1000}, 300, 300.0 / 96, {{0, 13}, {13, 7}}},
        // Its 350 pixels and the line right of them in 176 dots.
        {"half as wide as the grid", 25, {0, 0, 176, 200}, 96, 175.0 / 351, {{0, 17}, {17, 8}}},
        {"lower than one line", 2, {0, 0, 400, 40}, 96, 1.0, {{0, 1}, {1, 1}}},
        {"nothing to print", 0, {0, 0, 400, 200}, 96, 1.0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintedGrid grid = Grid(c.rows);
        const GridPages pages(grid, c.page, c.dpi);
        EXPECT_NEAR(pages.Scale(), c.scale, 1e-9);
        ASSERT_EQ(pages.Count(), static_cast<int>(c.pages.size()));
        for (int p = 0; p < pages.Count(); ++p) {
            const auto [first, count] = pages.RowsOn(p);
            EXPECT_EQ(first, c.pages[static_cast<std::size_t>(p)].first);
            if (c.rows > 0) {
                EXPECT_EQ(count, std::min(c.pages[static_cast<std::size_t>(p)].second, c.rows - first));
            }
        }
    }
}

TEST(GridPrint, TheColumnLinesStandAtTheGridsWidthsMadeSmallerAlike)
{
    const PrintedGrid grid = Grid(3, false);  // nothing but the lines where they cross
    const QRect page(0, 0, 176, 200);         // half the grid's width, and the line right of it
    const GridPages pages(grid, page, 96);
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pages.Paint(painter, 0);
    painter.end();
    // Below the captions' line, halfway down the first line of the grid.
    const int y = static_cast<int>((30 + 24 + 10) * 0.5);
    std::vector<int> dark;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128 && (dark.empty() || dark.back() != x - 1)) dark.push_back(x);
    // Left of each column, and right of the last: 0, 100, 300 and 350, about halved.
    ASSERT_FALSE(dark.empty()) << "no line drawn";
    EXPECT_EQ(dark.front(), 0);
    EXPECT_EQ(dark.back(), 175);
    EXPECT_TRUE(std::find(dark.begin(), dark.end(), 50) != dark.end());
    EXPECT_TRUE(std::find(dark.begin(), dark.end(), 150) != dark.end());
}

}  // namespace
}  // namespace kestra::ui
