// The table grid widget: a QTableView over a GridModel whose column headers
// can be dragged onto another column; the drop goes through a drag
// controller, which reorders the table's own columns. The captions show in
// the header's font, and one too wide for its column ends in "…". Leading
// rows and columns can be frozen: they stay in place while the rest scrolls
// under them. The grid paints what changed only: when its table changed it
// compares the cells it shows with what it painted of them and repaints
// the cells that differ; a highlight repaints its cells when it ends. The
// focus cell and the selection stay on the rows the user chose: the model
// holds the focus row by its key and moves it when the table does; the
// selection is held by the keys of its rows and the names of its columns,
// and the toolkit is shown only the part of it on the lines in view, so
// that its cost follows the cells shown, not the rows selected. The
// grid never puts the focus on a row by itself: taking the keyboard with no
// focus row, or losing the focus row's line, leaves no row focused.
#pragma once
#include "platform/ui/GridModel.h"
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestra::ui {

class GridDragDropController;
class FrozenPart;

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void SetGridModel(GridModel* model);
    GridModel* GetGridModel() const { return model_; }
    // Enables header dragging through the controller (not owned; null: off).
    void SetDragController(GridDragDropController* controller);

    // The first `rows` data rows (below the header) and the first `columns`
    // columns stay where they are while the grid scrolls.
    void SetFrozen(int rows, int columns);
    int FrozenRows() const { return frozenRows_; }
    int FrozenColumns() const { return frozenColumns_; }
    // Shows or hides a data row, in the frozen parts as well.
    void SetRowShown(int row, bool shown);

    // The width a cell needs to be painted whole: its text, its picture and
    // the painter's margins, and the grid line.
    int CellWidthHint(int row, int column) const;

    // Keeps a cell clear of the frozen rows and columns.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The cell shown at a point of the viewport: a frozen part's where one
    // lies over the point. Invalid where no cell is shown.
    QModelIndex ShownIndexAt(QPoint viewportPos) const;
    // No typed text chooses a row: the grid has no search as you type.
    void keyboardSearch(const QString& search) override;

    // Compares the cells the grid shows with what it painted of them and
    // repaints those that look different now, soon (once for any number of
    // calls before it happens). The model's cellsChanged asks for it; so
    // does whoever changed what a cell looks like behind the model's back.
    void UpdateChangedCells();

    // The key of the focus cell's row, as the user chose it; empty without
    // a focus cell (a row that left took it with it) or a key.
    std::string CurrentKey() const;
    // The keys of the rows with a selected cell that are shown, in line order.
    std::vector<std::string> SelectedKeys() const;
    // The rows with a selected cell that are shown, by line and key (empty:
    // a row named by no key), in line order; the first `limit` of them, read
    // no further than that.
    std::vector<std::pair<int, std::string>> SelectedRows(std::size_t limit = SIZE_MAX) const;
    // Each shown row with a selected cell, by line and key, in no
    // particular order, until `f` returns false.
    void ForEachSelectedRow(const std::function<bool(int row, const std::string& key)>& f) const;
    // The same in line order.
    void ForEachSelectedRowInOrder(const std::function<bool(int row, const std::string& key)>& f) const;
    // The selection as it stands, to be read later (ForEachRowInOrder): a
    // copy that costs nothing however many rows it holds.
    GridSelection SelectionNow() const;
    // The rows a selection taken before holds that the grid shows now, in
    // line order, until `f` returns false.
    void ForEachRowInOrder(const GridSelection& taken,
                           const std::function<bool(int row, const std::string& key)>& f) const;
    // How many rows a selection names (a row named twice counted twice):
    // what reading them would cost, known at once.
    std::size_t RowsNamed(const GridSelection& taken) const;
    // How many rows a selection holds, those that left the table since
    // counted: each of its rows looked at once.
    std::size_t RowsHeld(const GridSelection& taken) const;
    // Whether the row of a key (empty: the row named by no key on a line)
    // has a selected cell, asked row after row by a walk over many rows:
    // the reader points into the selection, which must not change while it
    // is read.
    GridSelection::Reader SelectionReader() const;
    // Whether exactly one cell of the rows shown is selected.
    bool OneCellSelected() const;
    // The rows on these lines leave the selection (a filter hid them).
    void DropFromSelection(const std::vector<int>& lines);
    // What Ctrl+C puts on the clipboard (Windows-1251): the display texts of
    // the shown rows with a selected cell, every column, a tab between cells
    // and CR LF between rows; the focus cell's text alone when nothing else
    // is selected. Empty when nothing is chosen.
    std::string CopyText() const;
    // Puts the focus cell on the row of a key, in the column given, and the
    // selection on that cell alone: the row is found and held by its key in
    // one look at the table. False when no line of the grid shows the row.
    bool SetCurrentKey(const std::string& key, int column);
    // A row found in one look at the table: by its key where the table names
    // it by one (SetCurrentKey), else on the line it was found on, as a table
    // without keys keeps its rows on their lines. False when no line of the
    // grid shows the key's row.
    bool SetCurrentKeyOrLine(const std::string& key, int line, int column);

protected:
    // Reads the cells to paint under one hold of the rows lock, then paints.
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    // Taking the keyboard leaves the focus row as it is: with none, none.
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Ctrl+C copies CopyText.
    void keyPressEvent(QKeyEvent* event) override;
    // A click that starts a selection anew is where a shifted click extends
    // it from: its row is held by its key, as the focus row is.
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class FrozenPart;
    friend class GridSelectionModel;
    // The ids of the model's columns, in its order (a model is set).
    std::vector<std::string> ColumnIds() const;
    // What one view (the grid or a frozen part) shows of each cell of its
    // visible block: a cell is known only when a paint covered all of it
    // that can be seen, and then holds the look that paint gave it. A cell
    // not painted since it came into view is unknown; one painted over a
    // part only, in a look other than the rest of it shows, is torn.
    struct Painted {
        enum State : char { kUnknown = 0, kKnown, kTorn };
        int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
        std::vector<GridCellView> cells;
        std::vector<char> state;
        GridCellView* At(int row, int column);
        char& StateOf(const GridCellView* cell) { return state[static_cast<std::size_t>(cell - cells.data())]; }
        // Moves to a block, keeping what it knew of the cells still in it.
        void Cover(int firstRow, int lastRow, int firstColumn, int lastColumn);
        void Forget() { std::fill(state.begin(), state.end(), kUnknown); }
    };

    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    // The cells of `view` that `area` (its viewport's coordinates) touches,
    // as first and last row and column; false when it touches none (it lies
    // below the rows or beside the columns).
    bool CellBlock(const QTableView& view, const QRect& area, int& top, int& bottom, int& left, int& right) const;
    // Cached cells for a paint of `area` (viewport coordinates) of `view`;
    // whether the paint goes to the screen (not into a picture of the grid).
    bool BeginPaint(const QTableView& view, const QRect& area);
    // After a paint that went to the screen: what it covered of each cell
    // under `region`, and the next highlight end.
    void EndPaint(const QTableView& view, const QRegion& region, bool toScreen);
    Painted& PaintedBy(const QTableView& view);
    void CompareShownCells();
    // Tells the model which rows the focus cell and the selection are on.
    void HoldChosenRows();
    // After a reset of the model: the focus cell back on the line the held
    // row's key is on now, the selection shown again.
    void SaveChosenCells();
    void RestoreChosenCells();
    // A selection the toolkit made (a click, a key, a heading) taken by the
    // keys of the rows on its lines and the names of its columns.
    void TakeSelection(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command);
    // Shows the toolkit the selected cells on the lines in view.
    void ShowSelection();
    void ForgetPainted();
    // Looks again when the first highlight shown ends.
    void WatchFade(std::chrono::steady_clock::time_point fades);
    FrozenPart* MakePart(bool rows, bool columns);
    void PlaceParts();
    int FrozenHeight() const;
    int FrozenWidth() const;

    QPointer<GridModel> model_;
    GridDragDropController* drag_ = nullptr;
    int frozenRows_ = 0;
    int frozenColumns_ = 0;
    // Over the top rows, over the left columns, over both.
    FrozenPart* top_ = nullptr;
    FrozenPart* left_ = nullptr;
    FrozenPart* corner_ = nullptr;
    // The grid's, then the parts' over the top rows, the left columns, both.
    std::array<Painted, 4> painted_;
    std::vector<QMetaObject::Connection> modelLinks_;
    bool comparePending_ = false;
    // The grid is taking the keyboard (focusInEvent runs).
    bool takingFocus_ = false;
    // The row a shifted click extends the selection from: the line clicked
    // until the model holds it, then its key.
    int anchorLine_ = -1;
    std::string anchorKey_;
    // The focus cell before a reset of the model, by line.
    int savedCurrentRow_ = -1, savedCurrentColumn_ = 0;
    QTimer fade_;
    std::chrono::steady_clock::time_point fadeAt_{};
};

}  // namespace kestra::ui
