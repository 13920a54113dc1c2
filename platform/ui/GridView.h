// The table grid widget: a QTableView over a GridModel whose column headers
// can be dragged onto another column; the drop goes through a drag
// controller, which reorders the table's own columns. Leading rows and
// columns can be frozen: they stay in place while the rest scrolls under
// them.
#pragma once
#include <QPointer>
#include <QTableView>

namespace kestra::ui {

class GridDragDropController;
class GridModel;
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

protected:
    // Reads the cells to paint under one hold of the rows lock, then paints.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    friend class FrozenPart;
    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    // Cached cells for a paint of `area` (viewport coordinates) of `view`.
    void BeginPaint(const QTableView& view, const QRect& area);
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
};

}  // namespace kestra::ui
