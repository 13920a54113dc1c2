// A grid as it prints: what is read of the grid (its shown columns, its
// shown lines), and the pages it is laid out on.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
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

namespace kestra::ui {
namespace {

// The texts a painter hands its device, as the device gets them.
class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.push_back(item.text()); }
    Type type() const override { return QPaintEngine::User; }
    std::vector<QString> texts;
};

class RecordingPage final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextRecorder engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 800;
        case PdmHeight: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// Which part of a text a place shows, by its alignment: the rule every
// printed text, every list's and grid's cell goes by. A text no longer than
// the place has pixels and one character is whole, whatever its alignment.
TEST(ShownCellText, APlaceShowsThePartOfATextItsAlignmentShows)
{
    const std::string million(1000000, 'W');
    const std::string digits = "1" + std::string(999998, '0') + "9";
    const struct {
        const char* name;
        std::string text;
        int width;
        Qt::Alignment alignment;
        std::string shown;
    } cases[] = {
        {"short, left", "abc", 2, Qt::AlignLeft, "abc"},
        {"short, right", "abc", 2, Qt::AlignRight, "abc"},
        {"short, centred", "abcdef", 2, Qt::AlignHCenter, "abcdef"},
        {"left: its start", "abcdef", 2, Qt::AlignLeft, "abc"},
        {"right: its end", "abcdef", 2, Qt::AlignRight, "def"},
        {"centred: its middle", "abcdefghij", 1, Qt::AlignHCenter, "defg"},
        {"no width: a character", "abc", -5, Qt::AlignLeft, "a"},
        {"a million letters, left", million, 100, Qt::AlignLeft, std::string(101, 'W')},
        {"a million digits, right", digits, 100, Qt::AlignRight, std::string(100, '0') + "9"},
        {"a million letters, centred", million, 100, Qt::AlignHCenter, std::string(202, 'W')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownCellText(c.text, c.width, c.alignment), c.shown);
    }
    EXPECT_EQ(ShownCellText(million, 100), std::string(101, 'W'));
    EXPECT_EQ(ShownCellText("abc", 100), "abc");
}

// A grid's cell of a million characters is read for printing as far as its
// column shows it: its start when set left, its end (its last digits) when
// set right; a caption of a million its middle. Ordinary texts are read whole.
TEST(GridPrint, ALongTextIsReadAsFarAsItsColumnShowsIt)
{
    const std::string digits = "1" + std::string(999998, '0') + "9";
    FakeGridSource source{{
                              {"SECCODE", W("Код"), 9, false, 0},
                              {"price", std::string(1000000, 'C'), 4, false, 0},
                          },
                          {{"A", "1"}, {"B" + std::string(1000000, 'b'), digits}}};
    GridModel model(source);
    GridView grid;
    grid.SetGridModel(&model);
    grid.setColumnWidth(0, 80);
    grid.setColumnWidth(1, 60);
    ASSERT_TRUE(model.Cell(1, 1).rightAligned);
    const PrintedGrid printed = ReadPrintedGrid(grid, std::string(1000000, 'T'));
    ASSERT_EQ(printed.columns.size(), 2u);
    ASSERT_EQ(printed.rows.size(), 2u);
    EXPECT_EQ(printed.title.size(), static_cast<std::size_t>(kMostCellCharacters));
    EXPECT_EQ(printed.columns[0].caption, model.Header(0));
    EXPECT_EQ(printed.columns[1].caption, std::string(122, 'C'));
    EXPECT_EQ(printed.rows[0][0].text, "A");
    EXPECT_EQ(printed.rows[0][1].text, "1");
    EXPECT_EQ(printed.rows[1][0].text, "B" + std::string(80, 'b'));
    EXPECT_EQ(printed.rows[1][1].text, std::string(60, '0') + "9");
}

// A page hands the toolkit no more of a text than its place shows, however
// long the text: a title, a caption and cells of a million characters each.
// An ordinary text is drawn as it is.
TEST(GridPrint, APageHandsTheToolkitNoMoreOfATextThanItsPlaceShows)
{
    PrintedGrid grid = Grid(2);
    grid.title = std::string(1000000, 'T');
    grid.columns[1].caption = std::string(1000000, 'C');
    grid.rows[1][0].text = std::string(1000000, '\xAD');
    grid.rows[1][1].text = std::string(1000000, 'W');
    grid.rows[1][2].text = "1" + std::string(1000000, '0');
    RecordingPage page;
    const GridPages pages(grid, QRect(0, 0, 800, 1000), 96);
    QPainter painter(&page);
    pages.Paint(painter, 0);
    painter.end();
    const std::vector<QString>& texts = page.engine.texts;
    ASSERT_FALSE(texts.empty());
    qsizetype drawn = 0;
    for (const QString& text : texts)
        drawn += text.size();
    // The title 800 pixels and one; the captions and cells their columns'
    // pixels less the margins, and one (twice for a centred caption).
    const qsizetype most = 801 + (95 + 2 * 195 + 45) + 3 * (95 + 195 + 45);
    EXPECT_LE(drawn, most);
    for (const char* ordinary : {"a", "b", "1", "A", "C"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromLatin1(ordinary)), texts.end()) << ordinary;
}

}  // namespace
}  // namespace kestra::ui
