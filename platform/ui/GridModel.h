// The Qt model of a table grid over a GridSource: asks for the visible cells
// only, one cell per rows-lock hold, converts Windows-1251 text at this
// boundary and applies the grid's display rules (alignment, highlights that
// expire on a steady clock, lasting colours, selection, quote and band
// colours, sort marker, arrow images). It holds what the trader selected by
// the keys of its rows and the names of its columns, and answers for the
// cells asked about only.
#pragma once
#include "platform/ui/GridSelection.h"
#include "platform/ui/GridSource.h"
#include <QAbstractTableModel>
#include <QIcon>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestra::ui {

struct GridColors {
    ColorRef band = Rgb(235, 235, 235);
    ColorRef selection = CLR_NONE;
    bool highlightSelection = true;
    bool quoteColoring = false;  // the "ClrQuote" setting
    ColorRef quoteBuy = CLR_NONE, quoteSell = CLR_NONE;
    ColorRef quoteBuyDark = CLR_NONE, quoteSellDark = CLR_NONE;
};

// One cell as the grid paints it.
struct GridCellView {
    bool valid = false;
    std::string text;  // Windows-1251
    bool rightAligned = false;
    ColorRef fore = CLR_DEFAULT;
    ColorRef back = CLR_DEFAULT;
    int image = -1;  // -1 none, 0 down arrow, 1 up arrow
    // When the highlight the cell shows ends (the model's clock); the
    // clock's epoch when it shows none. Not part of what is painted.
    std::chrono::steady_clock::time_point fades{};

    // Whether the two are painted alike.
    bool SameLook(const GridCellView& o) const
    {
        return valid == o.valid && text == o.text && rightAligned == o.rightAligned && fore == o.fore &&
               back == o.back && image == o.image;
    }
};

// The cells of a block of rows and display columns, row by row, and the
// keys of its rows read with them when the reader asked for them.
struct GridCells {
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    std::vector<GridCellView> cells;
    // One per row of the block; empty when the source names rows by no key
    // or the reader did not ask for them.
    std::vector<std::string> keys;

    // The cell, or null outside the block.
    const GridCellView* At(int row, int column) const
    {
        const int r = row - firstRow, c = column - firstColumn;
        if (r < 0 || r >= rows || c < 0 || c >= columns) return nullptr;
        return &cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
    }
    // The earliest end of a highlight among the cells; epoch when none.
    std::chrono::steady_clock::time_point FirstFade() const;
    // The key read with a row of the block; null outside it or without keys.
    const std::string* KeyOf(int row) const
    {
        const int r = row - firstRow;
        return r < 0 || r >= static_cast<int>(keys.size()) ? nullptr : &keys[static_cast<std::size_t>(r)];
    }
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit GridModel(GridSource& source, Clock clock = {}, QObject* parent = nullptr);

    void SetHighlightPeriod(std::chrono::milliseconds refreshTime);
    std::chrono::seconds GetHighlightPeriod() const { return period_; }
    void SetColors(const GridColors& colors) { colors_ = colors; }
    const GridColors& Colors() const { return colors_; }
    // Whether a row shows the selection colour, in place of the model's own
    // selection (a row with a selected cell).
    void SetRowSelected(std::function<bool(int row)> f) { rowSelected_ = std::move(f); }
    void SetImages(QIcon down, QIcon up);

    // Reads the row and column counts again after the table told its
    // windows that it changed: rows added or removed and new columns go to
    // the views as such; any cell may show something else now, which the
    // views learn from cellsChanged and find out by looking. What the views
    // hold on a held row (their focus) moves to the line its key is on now,
    // and goes when its key left (a layout change); rows not held stay on
    // their lines. The selection is not looked at: it is held by keys.
    void Refresh();

    // The rows the views hold (their focus cell's), each by the key
    // its row had when a view took it: a row held already keeps the key it
    // was taken with, a row new to the list takes the key of the row the
    // views painted on its line (what the trader clicked), else the key of
    // the row the table has there now. A source
    // that names its rows by no key holds nothing: its rows stay on their
    // lines. The views tell the model each time what they hold changes.
    void HoldRows(const std::vector<int>& rows);
    // The key a held row was taken with; empty for a row not held.
    std::string HeldKey(int row) const;
    // The line a held row is on, by the key it was taken with; -1 when no
    // held row has that key (it left, or was never held).
    int HeldLineOf(const std::string& key) const;
    // The line the row of a key is on now, held by that key: a view that
    // puts its focus there next keeps the row by this key, even when a
    // change merged since puts another row on the line until the refresh
    // that follows. -1 when no line of the model shows that row.
    int HoldKeyOnItsLine(const std::string& key);
    // The row a view shows on a line, by its key: the key a view holds it by,
    // else the key of the row painted there last, else the key of the row
    // the table has on that line now. Empty when the source names that row
    // by no key.
    std::string ShownKey(int row) const;
    // A paint to the screen showed these cells: the keys of their rows are
    // what the trader sees on those lines until the next paint of them, or
    // until the model takes the table's next change (Refresh), which the
    // views paint next.
    void NotePainted(const GridCells& cells);
    // Lines that scrolled out of sight are forgotten.
    void KeepPainted(const std::function<bool(int row)>& shown);
    // The key of the row last painted on a line; empty when none was. The
    // grid compares it for every line it shows: it is lent, until the next
    // paint or Refresh changes the keys.
    const std::string& PaintedKey(int row) const;
    void ForgetPainted() { painted_.clear(); }
    // Where the last Refresh found the held rows: their line before, and the
    // line their key is on now (-1: their key left). A view that lost what
    // it held in a reset of the model (new columns) takes it back from this.
    const std::map<int, int>& LastHeldMoves() const { return lastMoves_; }

    // What the trader selected (see GridSelection): the views change it, the
    // model paints a row with a selected cell in the selection colour.
    GridSelection& Selection() { return selection_; }
    const GridSelection& Selection() const { return selection_; }
    // The name a display column is held by in the selection, as read by the
    // last Refresh.
    std::string ColumnId(int column) const;
    // One block of a selection: the rows of the lines given (clamped to the
    // model) but those `skip` names, each by the key of the row the trader
    // sees there (ShownKey) or by its line where it has none, times the
    // display columns given.
    GridSelection::Block BlockOf(int firstRow, int lastRow, int firstColumn, int lastColumn,
                                 const std::function<bool(int row)>& skip = {}) const;
    // Whether each cell of the lines given (clamped) is selected, line by
    // line, for the rows the table has on those lines now; one hold of the
    // rows lock, as many looks as cells.
    std::vector<char> SelectedCells(int firstRow, int lastRow) const;
    // The selected rows the model has a line for now that `shown` lets
    // through (all when it is empty), with that line, in line order (key
    // empty: a row named by no key): the first `limit` of them. Each row is
    // read once: its cost is that of the rows read, for a command, never
    // for a paint or a notice.
    std::vector<std::pair<int, std::string>> SelectedRows(const std::function<bool(int row)>& shown = {},
                                                          std::size_t limit = SIZE_MAX) const;
    // Each selected row the model has a line for now that `shown` lets
    // through, by line and key (empty: a row named by no key), in no
    // particular order, until `f` returns false: a command that needs a
    // row of the selection, not all of them, reads no further.
    void ForEachSelectedRow(const std::function<bool(int row)>& shown,
                            const std::function<bool(int row, const std::string& key)>& f) const;
    // The same in line order: the rows of a selection of many are read by a
    // walk down the lines, the few of another found by their keys.
    void ForEachSelectedRowInOrder(const std::function<bool(int row)>& shown,
                                   const std::function<bool(int row, const std::string& key)>& f) const;
    // The same for a copy of the selection taken before (Selection()).
    void ForEachRowInOrder(const GridSelection& taken, const std::function<bool(int row)>& shown,
                           const std::function<bool(int row, const std::string& key)>& f) const;
    // Whether the cell the table has now on a line, in a display column, is selected.
    bool CellSelected(int row, int column) const;
    // How many cells of the rows `shown` lets through are selected, counted
    // no further than `limit`: the rows are read only until it is reached.
    int CountSelectedCells(int limit, const std::function<bool(int row)>& shown = {}) const;
    // The rows on these lines leave the selection (a filter hid them): it
    // costs the lines given, not the rows selected.
    void DropFromSelection(const std::vector<int>& lines);
    // How many rows the model has looked up by their keys since it was
    // made: what holding the focus and the selection by key costs.
    std::uint64_t KeyLookups() const { return keyLookups_; }
    // The display texts of the selected rows that `shown` lets through, in
    // line order, every column: a tab between cells and CR LF between rows,
    // as a spreadsheet takes them (Windows-1251); one hold of the rows lock.
    std::string SelectedRowsText(const std::function<bool(int row)>& shown) const;

    // What the model shows now, read under one hold of the rows lock: a
    // row found by its texts is named by the key read in the same look.
    class Look {
    public:
        // The display text of a cell (Windows-1251); empty where none.
        std::string Text(int row, int column) const;
        // The key of a row; empty when the source names it by no key.
        std::string Key(int row) const;

    private:
        friend class GridModel;
        explicit Look(const GridModel& model) : model_(model) {}
        const GridModel& model_;
    };
    void InOneLook(const std::function<void(const Look&)>& look) const;

    // Every cell of the given rows and columns (inclusive, clamped to the
    // model), read under one hold of the rows lock; withKeys: the keys of
    // the rows as well. Only a reader that names the rows it saw asks for
    // them: a key is read per row, and the lock is held meanwhile.
    GridCells ReadCells(int firstRow, int lastRow, int firstColumn, int lastColumn, bool withKeys = false) const;
    // Reads the cells as ReadCells; until EndFrame the model answers for
    // them from this copy, so that a paint takes the lock once, and only to
    // copy.
    void BeginFrame(int firstRow, int lastRow, int firstColumn, int lastColumn, bool withKeys = false);
    // Ends the frame and hands its cells over.
    GridCells EndFrame();
    // Now by the clock highlights are timed with.
    std::chrono::steady_clock::time_point Now() const { return clock_(); }

    // The rules applied to one cell (row below the header, display column).
    GridCellView Cell(int row, int column) const;
    // The header text of a display column (Windows-1251), as read by the
    // last Refresh: painting the header takes no lock.
    std::string Header(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The table behind the model changed: any cell may show something else.
    void cellsChanged();

private:
    GridCellView CellLocked(int row, int column) const;
    // The key of the row on a line, under the lock; empty without one.
    std::string KeyLocked(int row) const;
    // ForEachSelectedRow under the lock; the key is null for a row named by
    // no key, and lent by the selection.
    void ForEachSelectedRowLocked(const GridSelection& selection, const std::function<bool(int row)>& shown,
                                  const std::function<bool(int row, const std::string* key)>& f) const;
    void ForEachSelectedRowInOrderLocked(const GridSelection& selection, const std::function<bool(int row)>& shown,
                                         const std::function<bool(int row, const std::string& key)>& f) const;
    // SelectedRows under the lock.
    std::vector<std::pair<int, std::string>> SelectedRowsLocked(const std::function<bool(int row)>& shown = {},
                                                                std::size_t limit = SIZE_MAX) const;
    // Moves what the views hold on each held row to the line its key is on
    // now (-1: drops it), and drops what they hold on a line that goes (the
    // table has `rows` lines now); a layout change, only when something
    // moves or goes.
    void MoveHeldRows(const std::map<int, int>& moves, int rows);
    std::vector<std::string> HeadersLocked(int columns) const;
    std::vector<std::string> ColumnIdsLocked(int columns) const;
    QVariant RoleValue(const GridCellView& cell, int role) const;

    GridSource& source_;
    Clock clock_;
    std::chrono::seconds period_{1};
    GridColors colors_;
    std::function<bool(int)> rowSelected_;
    QIcon images_[2];
    int rows_ = 0;
    int columns_ = 0;
    std::vector<std::string> headers_;
    std::vector<std::string> columnIds_;
    GridSelection selection_;
    GridCells frame_;
    // Held rows and the keys they were taken with (see HoldRows).
    std::map<int, std::string> held_;
    std::map<int, int> lastMoves_;
    // The key of the row each line shown shows: read by its last paint to
    // the screen, or by the last Refresh after it.
    std::map<int, std::string> painted_;
    mutable std::uint64_t keyLookups_ = 0;
};

// A Windows-1251 text as a QString, without going through UTF-8.
QString FromCp1251(std::string_view text);

}  // namespace kestra::ui
