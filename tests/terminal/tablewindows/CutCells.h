// What a table window's grid cuts: the texts of its first screenful of rows
// that do not fit their cells, and the captions that do not show whole, read
// from a picture of the header as it draws them.
#pragma once
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace kestra::tablewindows {

// The width the item painter gives a cell's text, margins included: the
// cell as the grid lays it out, less a picture shown beside the text.
inline int TextRoom(QTableView& grid, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.widget = &grid;
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = grid.visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    option.decorationPosition = QStyleOptionViewItem::Left;
    const QVariant picture = index.data(Qt::DecorationRole);
    if (picture.canConvert<QIcon>() && !picture.value<QIcon>().isNull()) {
        const int side = grid.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &grid);
        const QSize wanted = grid.iconSize().isValid() ? grid.iconSize() : QSize(side, side);
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = picture.value<QIcon>();
        option.decorationSize = option.icon.actualSize(wanted);
    }
    return grid.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &grid).width();
}

// How a text shows in a picture.
enum class Drawn {
    kWhole,     // all of it, in the font expected
    kEllipsis,  // its beginning, ending in "…"
    kCut,       // anything else: cut, or in another font
};

// A pixel of text drawn dark on a light background.
inline bool Ink(QRgb pixel) { return qGray(pixel) < 160; }

// The box of the ink of `text` drawn in `font`, dark on light.
inline QSize InkOf(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int pad = metrics.height();
    QImage image(metrics.horizontalAdvance(text) + 2 * pad, 3 * pad, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pad, pad + metrics.ascent(), text);
    painter.end();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Ink(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box.size();
}

// Reads `text` in `font` from the part `area` of `picture` (the screen, or a
// widget's rendering of itself). The text's ink is what is markedly darker
// than the light background it is drawn on: whole, its box is that of the
// text drawn in that font, to a pixel or two of the glyphs' smoothing;
// ending in "…", its last three marks are dots on the line the letters
// stand on.
inline Drawn ReadText(const QImage& picture, const QRect& area, const QString& text, const QFont& font)
{
    const QRect part = area.intersected(picture.rect());
    std::vector<std::pair<int, int>> columns;  // per x: the ink's top and bottom, or (-1, -1)
    int left = -1, right = -1, top = part.bottom() + 1, bottom = -1;
    for (int x = part.left(); x <= part.right(); ++x) {
        int first = -1, last = -1;
        for (int y = part.top(); y <= part.bottom(); ++y)
            if (Ink(picture.pixel(x, y))) {
                if (first < 0) first = y;
                last = y;
            }
        columns.emplace_back(first, last);
        if (first < 0) continue;
        if (left < 0) left = x;
        right = x;
        top = std::min(top, first);
        bottom = std::max(bottom, last);
    }
    if (left < 0) return text.isEmpty() ? Drawn::kWhole : Drawn::kCut;
    const QSize want = InkOf(text, font);
    constexpr int kSmoothing = 2;
    if (std::abs(right - left + 1 - want.width()) <= kSmoothing &&
        std::abs(bottom - top + 1 - want.height()) <= kSmoothing)
        return Drawn::kWhole;
    // The last three marks: runs of columns with ink, from the right.
    struct Mark {
        int top, bottom, width;
    };
    std::vector<Mark> marks;
    for (int i = static_cast<int>(columns.size()) - 1; i >= 0 && marks.size() < 3; --i) {
        if (columns[static_cast<std::size_t>(i)].first < 0) continue;
        Mark m{part.bottom() + 1, -1, 0};
        for (; i >= 0 && columns[static_cast<std::size_t>(i)].first >= 0; --i, ++m.width) {
            m.top = std::min(m.top, columns[static_cast<std::size_t>(i)].first);
            m.bottom = std::max(m.bottom, columns[static_cast<std::size_t>(i)].second);
        }
        marks.push_back(m);
    }
    if (marks.size() < 3) return Drawn::kCut;
    // A dot is about as small as a stroke is thick; the three stand on one
    // line, in the lower half of the ink.
    const int dot = std::max(3, QFontMetrics(font).ascent() / 4);
    for (const Mark& m : marks)
        if (m.width > dot || m.bottom - m.top + 1 > dot || std::abs(m.bottom - marks[0].bottom) > 1 ||
            m.top < (top + bottom) / 2)
            return Drawn::kCut;
    return Drawn::kEllipsis;
}

// Whether the header shows all of the section of `logical` (it is not
// scrolled partly or wholly out of sight).
inline bool SectionInSight(const QHeaderView& header, int logical)
{
    const int at = header.sectionViewportPosition(logical);
    return !header.isSectionHidden(logical) && at >= 0 &&
           at + header.sectionSize(logical) <= header.viewport()->width();
}

// Reads the caption of `logical` from `picture`, a picture of the header's
// drawing surface (its viewport). The section's edges are left out: they
// hold the lines between the sections.
inline Drawn ReadCaption(const QImage& picture, const QHeaderView& header, int logical, const QString& caption,
                         const QFont& font)
{
    const QRect section(header.sectionViewportPosition(logical) + 1, 0, header.sectionSize(logical) - 2,
                        picture.height());
    return ReadText(picture, section, caption, font);
}

// The font a caption shows in: the grid's (the table's) font, in bold when
// the column has selected cells.
inline QFont CaptionFont(const QTableView& grid, int column)
{
    QFont font = grid.font();
    if (grid.selectionModel() && grid.selectionModel()->columnIntersectsSelection(column, {})) font.setBold(true);
    return font;
}

// "row,column: text" for each cut cell, "caption column: text" for each
// caption not shown whole in the grid's font; of one column only when
// `onlyColumn` is given (its values alone). The captions in sight are read
// from the header's rendering of itself.
inline std::vector<std::string> CutCells(QTableView& grid, int onlyColumn = -1)
{
    std::vector<std::string> cut;
    QAbstractItemModel* model = grid.model();
    if (!model) return cut;
    QStyle* style = grid.style();
    // The item painter keeps the focus frame's margin and a pixel on each
    // side of a cell's text; the header painter its margin on each side.
    const int cellMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    QHeaderView* header = grid.horizontalHeader();
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QImage captions = onlyColumn < 0 ? header->viewport()->grab().toImage() : QImage();
    const QFontMetrics cells(grid.font());
    const int first = std::max(grid.rowAt(0), 0);
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0) last = model->rowCount() - 1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c) || (onlyColumn >= 0 && c != onlyColumn)) continue;
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (onlyColumn < 0) {
            // A caption scrolled out of sight is measured in the font it would show in.
            const QFont font = CaptionFont(grid, c);
            const bool whole =
                SectionInSight(*header, c)
                    ? ReadCaption(captions, *header, c, caption, font) == Drawn::kWhole
                    : QFontMetrics(font).horizontalAdvance(caption) + 2 * headerMargin <= header->sectionSize(c);
            if (!whole) cut.push_back("caption " + std::to_string(c) + ": " + caption.toStdString());
        }
        for (int r = first; r <= last; ++r) {
            if (grid.isRowHidden(r)) continue;
            const QModelIndex index = model->index(r, c);
            const QString text = model->data(index).toString();
            if (cells.horizontalAdvance(text) + 2 * cellMargin > TextRoom(grid, index))
                cut.push_back(std::to_string(r) + "," + std::to_string(c) + ": " + text.toStdString());
        }
    }
    return cut;
}

// Lets a window finish what the notices its grid took started: the refresh
// it queued for them, and the layout, scroll bars and fit of its columns
// that the refresh brings.
inline void Drain()
{
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace kestra::tablewindows
