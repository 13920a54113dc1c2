// The table grid widget: a QTableView over a GridModel whose column headers
// can be dragged onto another column; the drop goes through a drag
// controller, which reorders the table's own columns.
#pragma once
#include <QPointer>
#include <QTableView>

namespace kestra::ui {

class GridDragDropController;
class GridModel;

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void SetGridModel(GridModel* model);
    GridModel* GetGridModel() const { return model_; }
    // Enables header dragging through the controller (not owned; null: off).
    void SetDragController(GridDragDropController* controller);

protected:
    // Reads the cells to paint under one hold of the rows lock, then paints.
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSectionMoved(int logical, int oldVisual, int newVisual);

    QPointer<GridModel> model_;
    GridDragDropController* drag_ = nullptr;
};

}  // namespace kestra::ui
