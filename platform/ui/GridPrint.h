// A table grid as it prints: the columns the grid shows, in its order and at
// its widths, each caption over its own values, the grid's rows below page
// after page, the captions again at the top of every page. What the grid
// shows is read once (PrintedGrid); GridPages lays it out on pages of a size
// and paints one page at a time, on a printer or on any other surface.
#pragma once
#include <QFont>
#include <QRect>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace kestra::ui {

class GridView;

struct PrintedGrid {
    struct Column {
        std::string caption;  // Windows-1251
        int width = 0;        // pixels of the screen
    };
    struct Cell {
        std::string text;  // Windows-1251
        bool rightAligned = false;
    };
    std::string title;  // Windows-1251: over the grid on every page
    QFont font;         // the grid's, sized in pixels of the screen
    int screenDpi = 96;
    int headerHeight = 0;  // pixels of the screen
    int rowHeight = 0;
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;  // a cell per column

    int Width() const;
};

// What the grid shows now: its shown columns by their places on the screen,
// the lines it shows (filtered ones left out), read under one hold of the
// table's rows lock. Each text is read as far as its column shows it
// (ShownCellText): the start of a cell set left, the end of one set right,
// the middle of a caption, whatever the text's length.
PrintedGrid ReadPrintedGrid(const GridView& grid, std::string_view title);

class GridPages {
public:
    // `page`: the printable part of a page in the device's pixels, of a
    // device of `dpi` pixels per inch.
    GridPages(const PrintedGrid& grid, const QRect& page, int dpi);

    int Count() const { return pages_; }
    // Device pixels per pixel of the screen: the screen's size on paper,
    // less when the grid is wider than the page.
    double Scale() const { return scale_; }
    // The lines of the grid on a page (index of the first, how many).
    std::pair<int, int> RowsOn(int page) const;
    // Each text reaches the toolkit no longer than its place shows it.
    void Paint(QPainter& painter, int page) const;

private:
    const PrintedGrid& grid_;
    QRect page_;
    double scale_ = 1.0;
    int titleHeight_ = 0;  // pixels of the screen, the gap below it included
    int rowsPerPage_ = 1;
    int pages_ = 1;
};

}  // namespace kestra::ui
