#include "platform/ui/GridPrint.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/QtConvert.h"

namespace kestra::ui {
namespace {

// Room between a cell's lines and its text, in pixels of the screen.
constexpr int kPrintTextMargin = 3;

Qt::Alignment PrintAlignment(bool rightAligned) { return rightAligned ? Qt::AlignRight : Qt::AlignLeft; }
Qt::Alignment PrintAlignment(const GridCellView& cell) { return PrintAlignment(cell.rightAligned); }

// A text drawn clipped to `at` by `alignment`: no more of it reaches the
// toolkit than the place shows.
void DrawPrintedText(QPainter& painter, const QRect& at, Qt::Alignment alignment, std::string_view text)
{
    painter.drawText(at, (alignment | Qt::AlignVCenter).toInt() | Qt::TextSingleLine,
                     Q(ShownCellText(text, at.width(), alignment)));
}

}  // namespace

int PrintedGrid::Width() const
{
    int width = 0;
    for (const Column& c : columns)
        width += c.width;
    return width;
}

PrintedGrid ReadPrintedGrid(const GridView& grid, std::string_view title)
{
    PrintedGrid out;
    out.title = std::string(ShownCellText(title));
    out.font = grid.font();
    // Pixels of the screen throughout: the painter scales them to paper.
    if (out.font.pixelSize() <= 0) out.font.setPixelSize(QFontInfo(grid.font()).pixelSize());
    out.screenDpi = grid.logicalDpiX() > 0 ? grid.logicalDpiX() : 96;
    out.headerHeight = grid.horizontalHeader()->isVisible() ? grid.horizontalHeader()->height()
                                                            : grid.horizontalHeader()->sizeHint().height();
    out.rowHeight = grid.verticalHeader()->defaultSectionSize();
    GridModel* model = grid.GetGridModel();
    if (!model) return out;

    // The columns as the screen shows them, left to right.
    std::vector<int> shown;
    const QHeaderView& header = *grid.horizontalHeader();
    for (int place = 0; place < header.count(); ++place) {
        const int column = header.logicalIndex(place);
        if (column < 0 || grid.isColumnHidden(column) || grid.columnWidth(column) <= 0) continue;
        shown.push_back(column);
        // Each text is read as far as its column shows it, whatever its
        // length: a caption centred, a cell by its alignment.
        const int width = grid.columnWidth(column);
        out.columns.push_back({std::string(ShownCellText(model->Header(column), width, Qt::AlignHCenter)), width});
    }
    const int rows = model->rowCount();
    if (rows == 0 || shown.empty()) return out;
    const GridCells cells = model->ReadCells(0, rows - 1, 0, model->columnCount() - 1);
    for (int row = 0; row < rows; ++row) {
        if (grid.isRowHidden(row)) continue;
        std::vector<PrintedGrid::Cell> line;
        line.reserve(shown.size());
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const GridCellView* cell = cells.At(row, shown[c]);
            if (!cell || !cell->valid) {
                line.emplace_back();
                continue;
            }
            const std::string_view text = ShownCellText(cell->text, out.columns[c].width, PrintAlignment(*cell));
            line.push_back(PrintedGrid::Cell{std::string(text), cell->rightAligned});
        }
        out.rows.push_back(std::move(line));
    }
    return out;
}

GridPages::GridPages(const PrintedGrid& grid, const QRect& page, int dpi) : grid_(grid), page_(page)
{
    const int width = std::max(1, grid.Width());
    scale_ = static_cast<double>(dpi) / std::max(1, grid.screenDpi);
    // A grid wider than the page is made smaller as a whole: every column
    // keeps its share of the width, so that its caption stays over it.
    // The line right of the last column is on the page too.
    if (width * scale_ + std::max(1.0, scale_) > page.width()) scale_ = (page.width() - 1.0) / (width + 1.0);
    const int rowHeight = std::max(1, grid.rowHeight);
    titleHeight_ = rowHeight + rowHeight / 2;
    const double height = page.height() / scale_;
    rowsPerPage_ = std::max(1, static_cast<int>(std::floor((height - titleHeight_ - grid.headerHeight) / rowHeight)));
    const int rows = static_cast<int>(grid.rows.size());
    pages_ = std::max(1, (rows + rowsPerPage_ - 1) / rowsPerPage_);
}

std::pair<int, int> GridPages::RowsOn(int page) const
{
    const int rows = static_cast<int>(grid_.rows.size());
    const int first = std::clamp(page * rowsPerPage_, 0, rows);
    return {first, std::min(rowsPerPage_, rows - first)};
}

void GridPages::Paint(QPainter& painter, int page) const
{
    painter.save();
    painter.translate(page_.topLeft());
    painter.scale(scale_, scale_);
    const int width = grid_.Width();
    const int rowHeight = std::max(1, grid_.rowHeight);
    const auto [first, count] = RowsOn(page);

    QFont titleFont = grid_.font;
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    DrawPrintedText(painter, QRect(0, 0, static_cast<int>(page_.width() / scale_), rowHeight), Qt::AlignLeft,
                    grid_.title);

    // The captions, then the lines, each cell's text inside its own lines.
    painter.setFont(grid_.font);
    const int top = titleHeight_;
    const int bottom = top + grid_.headerHeight + count * rowHeight;
    int x = 0;
    for (std::size_t c = 0; c < grid_.columns.size(); ++c) {
        const PrintedGrid::Column& column = grid_.columns[c];
        const QRect caption(x, top, column.width, grid_.headerHeight);
        DrawPrintedText(painter, caption.adjusted(kPrintTextMargin, 0, -kPrintTextMargin, 0), Qt::AlignHCenter,
                        column.caption);
        for (int line = 0; line < count; ++line) {
            const PrintedGrid::Cell& cell = grid_.rows[static_cast<std::size_t>(first + line)][c];
            if (cell.text.empty()) continue;
            const QRect at(x, top + grid_.headerHeight + line * rowHeight, column.width, rowHeight);
            DrawPrintedText(painter, at.adjusted(kPrintTextMargin, 0, -kPrintTextMargin, 0),
                            PrintAlignment(cell.rightAligned), cell.text);
        }
        x += column.width;
    }

    // The lines as filled strips of the device's own dots: a pixel of the
    // screen on paper, never thinner than one dot, where the columns meet.
    painter.restore();
    painter.save();
    painter.translate(page_.topLeft());
    const auto dots = [this](int pixels) { return static_cast<int>(std::lround(pixels * scale_)); };
    const int thick = std::max(1, dots(1));
    const int tableTop = dots(top), tableBottom = dots(bottom) + thick;
    for (int edge = 0, at = 0; edge <= static_cast<int>(grid_.columns.size()); ++edge) {
        painter.fillRect(QRect(dots(at), tableTop, thick, tableBottom - tableTop), Qt::black);
        if (edge < static_cast<int>(grid_.columns.size())) at += grid_.columns[static_cast<std::size_t>(edge)].width;
    }
    const int tableRight = dots(width) + thick;
    painter.fillRect(QRect(0, tableTop, tableRight, thick), Qt::black);
    for (int line = 0; line <= count; ++line)
        painter.fillRect(QRect(0, dots(top + grid_.headerHeight + line * rowHeight), tableRight, thick), Qt::black);
    painter.restore();
}

}  // namespace kestra::ui
