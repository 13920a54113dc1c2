// How a grid or a list draws a cell's text: no more characters than the cell
// shows. A character takes a pixel at least, but for a few that take none
// (soft hyphens, line ends, other control characters), so a text longer than
// the cell's pixels and one is never shown whole: a server's, a file's or a
// host's text of any length or any characters costs what the cell shows.
#pragma once
#include <QString>
#include <QStyledItemDelegate>
#include <algorithm>
#include <string_view>

class QWidget;

namespace kestra::ui {

// The most characters a cell hands the toolkit at all: one more than the
// widest column a window keeps (32767 pixels).
inline constexpr int kMostCellCharacters = 32768;

// The start of a Windows-1251 text that a cell can show.
constexpr std::string_view ShownCellText(std::string_view text) { return text.substr(0, kMostCellCharacters); }

// The most characters a place `width` pixels wide shows of a text: one a
// pixel, and one more cut by its edge.
constexpr qsizetype ShownCharacters(int width) { return qsizetype{std::max(width, 0)} + 1; }

// The start of a Windows-1251 text that a place `width` pixels wide shows.
constexpr std::string_view ShownCellText(std::string_view text, int width)
{
    return text.substr(0, static_cast<std::size_t>(ShownCharacters(width)));
}

// The part of a Windows-1251 text that a place `width` pixels wide shows when
// the text is drawn clipped to it by `alignment`: the start of a text set
// left, the end of one set right, the middle of one centred (that many
// characters either side of its middle).
constexpr std::string_view ShownCellText(std::string_view text, int width, Qt::Alignment alignment)
{
    const std::size_t shown = static_cast<std::size_t>(ShownCharacters(width));
    if (text.size() <= shown) return text;
    if (alignment & Qt::AlignRight) return text.substr(text.size() - shown);
    if (alignment & Qt::AlignHCenter) {
        if (text.size() <= 2 * shown) return text;
        return text.substr(text.size() / 2 - shown, 2 * shown);
    }
    return text.substr(0, shown);
}

// The width in pixels of what the screen `widget` is on offers a window (0
// with no screen): no label, tip or column on it is wider.
int AvailableScreenWidth(const QWidget& widget);

// The most characters a label, a tip or an item on the screen `widget` is on
// shows of a text: the screen's width and one (with no screen, what a cell
// keeps).
qsizetype ShownOnScreenCharacters(const QWidget& widget);
// The start of a Windows-1251 text that they show.
std::string_view ShownOnScreen(std::string_view text, const QWidget& widget);
QString ShownOnScreen(const QString& text, const QWidget& widget);

class CellTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The text cut to the cell's width and one character before it is
    // measured, elided and drawn (a cell of no width: not cut).
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace kestra::ui
