// Ctrl+P in a table window prints the grid as it shows: the pages, laid out
// as the printer gets them and painted into images, show a table whose
// column lines stand at the grid's widths, each caption and each value
// inside its own column, numbers at their column's right and texts at its
// left, and the captions again at the top of every page.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "platform/ui/GridModel.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeServices.h"

namespace kestra::screen {
namespace {

// A landscape page of a printer at the screen's resolution, made low enough
// that the instruments take more than one.
const QRect kPage(0, 0, 1040, 300);
constexpr int kDpi = 96;

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// The middles of the runs of neighbouring positions.
std::vector<int> Runs(const std::vector<int>& at)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < at.size();) {
        std::size_t j = i;
        while (j + 1 < at.size() && at[j + 1] == at[j] + 1)
            ++j;
        out.push_back((at[i] + at[j]) / 2);
        i = j + 1;
    }
    return out;
}

// The table's lines on a page: rows of pixels dark across the table, and
// columns of pixels dark from its top line to its bottom one.
struct Lines {
    std::vector<int> across;  // y, top first
    std::vector<int> down;    // x, left first
};

Lines FindLines(const QImage& page)
{
    std::vector<int> counts(static_cast<std::size_t>(page.height()));
    int most = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            counts[static_cast<std::size_t>(y)] += Dark(page, x, y) ? 1 : 0;
        most = std::max(most, counts[static_cast<std::size_t>(y)]);
    }
    std::vector<int> ys;
    for (int y = 0; y < page.height(); ++y)
        if (most > 0 && counts[static_cast<std::size_t>(y)] >= most * 9 / 10) ys.push_back(y);
    Lines lines;
    lines.across = Runs(ys);
    if (lines.across.size() < 2) return lines;
    const int top = lines.across.front(), bottom = lines.across.back();
    std::vector<int> xs;
    for (int x = 0; x < page.width(); ++x) {
        int dark = 0;
        for (int y = top; y <= bottom; ++y)
            dark += Dark(page, x, y) ? 1 : 0;
        if (dark >= (bottom - top + 1) * 95 / 100) xs.push_back(x);
    }
    lines.down = Runs(xs);
    return lines;
}

// The ink between a cell's lines (the lines left out): its left and right
// ends, or none.
std::optional<std::pair<int, int>> Ink(const QImage& page, int left, int top, int right, int bottom)
{
    int from = -1, to = -1;
    for (int x = left + 2; x <= right - 2; ++x)
        for (int y = top + 2; y <= bottom - 2; ++y)
            if (Dark(page, x, y)) {
                if (from < 0) from = x;
                to = x;
                break;
            }
    if (from < 0) return std::nullopt;
    return std::make_pair(from, to);
}

struct TablePrint : ScreenTerminal {
    void EditParts(shell::BrokerAppParts& parts) override { parts.printer = &printer; }

    // What the trader sees in the grid: the shown columns by their places,
    // their captions and widths, and each shown line's texts.
    struct Seen {
        std::vector<std::string> captions;
        std::vector<int> widths;
        std::vector<std::vector<std::string>> lines;
        std::vector<std::vector<bool>> right;
    };
    static Seen WhatTheGridShows(ui::GridView& grid)
    {
        Seen seen;
        ui::GridModel& model = *grid.GetGridModel();
        std::vector<int> columns;
        for (int place = 0; place < grid.horizontalHeader()->count(); ++place) {
            const int c = grid.horizontalHeader()->logicalIndex(place);
            if (grid.isColumnHidden(c) || grid.columnWidth(c) <= 0) continue;
            columns.push_back(c);
            seen.captions.push_back(model.Header(c));
            seen.widths.push_back(grid.columnWidth(c));
        }
        for (int r = 0; r < model.rowCount(); ++r) {
            if (grid.isRowHidden(r)) continue;
            std::vector<std::string> line;
            std::vector<bool> right;
            for (int c : columns) {
                const QModelIndex index = model.index(r, c);
                line.push_back(cp1251::FromUtf8(model.data(index).toString().toStdString()));
                right.push_back((model.data(index, Qt::TextAlignmentRole).toInt() & Qt::AlignRight) != 0);
            }
            seen.lines.push_back(line);
            seen.right.push_back(right);
        }
        return seen;
    }

    ui::testing::FakePrintService printer;
};

TEST_F(TablePrint, CtrlPPrintsEachCaptionOverItsValuesAtTheGridsWidthsOnEveryPage)
{
    Main().resize(1100, 800);
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ui::GridView* grid = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (grid = Grid("SECURITIES")) && grid->model()->rowCount() >= 10; }, kWaitMs));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }, kWaitMs));
    const Seen seen = WhatTheGridShows(*grid);
    ASSERT_GE(seen.captions.size(), 5u);

    // A print dialog of the toolkit would wait for a click that never comes.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->inherits("QPrintDialog")) dialog->reject();
    });
    closer.start(200);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.grids.empty(); }, kWaitMs)) << "nothing was printed";
    closer.stop();
    ASSERT_EQ(printer.grids.size(), 1u);

    const ui::GridPages pages(printer.grids[0], kPage, kDpi);
    ASSERT_GE(pages.Count(), 2) << "the instruments fit one page";
    std::vector<QImage> images;
    for (int page = 0; page < pages.Count(); ++page) {
        QImage image(kPage.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        pages.Paint(painter, page);
        painter.end();
        images.push_back(image);
    }

    std::size_t line = 0;  // the grid's line at the top of the page
    QImage header;
    for (std::size_t page = 0; page < images.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const QImage& image = images[page];
        const Lines lines = FindLines(image);
        ASSERT_EQ(lines.down.size(), seen.captions.size() + 1) << "a line left and right of every column";
        ASSERT_GE(lines.across.size(), 3u) << "the captions and at least one line of the grid";
        // The columns keep the grid's widths, all made smaller alike.
        const double scale = static_cast<double>(lines.down.back() - lines.down.front()) /
                             std::accumulate(seen.widths.begin(), seen.widths.end(), 0);
        for (std::size_t c = 0; c < seen.widths.size(); ++c)
            EXPECT_NEAR(lines.down[c + 1] - lines.down[c], seen.widths[c] * scale, 1.5)
                << "column " << c << " \"" << cp1251::ToUtf8(seen.captions[c]) << "\"";
        // The captions on top, the same on every page.
        const QRect band(0, lines.across[0], image.width(), lines.across[1] - lines.across[0] + 1);
        if (page == 0)
            header = image.copy(band);
        else
            EXPECT_EQ(image.copy(band), header) << "the captions at the top of the page";
        for (std::size_t c = 0; c < seen.captions.size(); ++c)
            EXPECT_EQ(Ink(image, lines.down[c], lines.across[0], lines.down[c + 1], lines.across[1]).has_value(),
                      !seen.captions[c].empty())
                << "the caption of column " << c;
        // Each value in its own column, where the grid aligns it.
        const std::size_t count = lines.across.size() - 2;
        ASSERT_LE(line + count, seen.lines.size());
        for (std::size_t l = 0; l < count; ++l, ++line) {
            for (std::size_t c = 0; c < seen.captions.size(); ++c) {
                const int left = lines.down[c], right = lines.down[c + 1];
                const auto ink = Ink(image, left, lines.across[l + 1], right, lines.across[l + 2]);
                const std::string& text = seen.lines[line][c];
                SCOPED_TRACE("line " + std::to_string(line) + ", column " + std::to_string(c) + " \"" +
                             cp1251::ToUtf8(text) + "\" under \"" + cp1251::ToUtf8(seen.captions[c]) + "\"");
                ASSERT_EQ(ink.has_value(), !text.empty());
                if (!ink) continue;
                const int roomLeft = ink->first - left, roomRight = right - ink->second;
                // A text as wide as its column is clipped at both sides.
                if (seen.right[line][c])
                    EXPECT_LE(roomRight, roomLeft + 2);
                else
                    EXPECT_LE(roomLeft, roomRight + 2);
            }
        }
    }
    EXPECT_EQ(line, seen.lines.size()) << "every line of the grid printed once";
}

}  // namespace
}  // namespace kestra::screen
