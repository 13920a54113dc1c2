#include "platform/ui/GridView.h"

#include "platform/ui/GridDrag.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridRules.h"
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>

namespace kestra::ui {

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &GridView::OnSectionMoved);
}

GridView::~GridView()
{
    // The model may outlive the grid: it must not ask a gone grid for its
    // selection.
    if (model_) model_->SetRowSelected({});
}

void GridView::SetGridModel(GridModel* model)
{
    if (model_ && model_ != model) model_->SetRowSelected({});
    model_ = model;
    setModel(model);
    if (model_)
        model_->SetRowSelected(
            [this](int row) { return selectionModel() && selectionModel()->isRowSelected(row, {}); });
}

void GridView::SetDragController(GridDragDropController* controller)
{
    drag_ = controller;
    horizontalHeader()->setSectionsMovable(controller != nullptr);
}

void GridView::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    const int top = rowAt(area.top());
    if (!model_ || top < 0) {
        QTableView::paintEvent(event);
        return;
    }
    int bottom = rowAt(area.bottom());
    if (bottom < 0) bottom = model_->rowCount() - 1;
    int left = columnAt(area.left()), right = columnAt(area.right());
    if (left > right && right >= 0) std::swap(left, right);  // right to left
    if (left < 0) left = 0;
    if (right < 0) right = model_->columnCount() - 1;
    model_->BeginFrame(top, bottom, left, right);
    QTableView::paintEvent(event);
    model_->EndFrame();
}

void GridView::OnSectionMoved(int, int oldVisual, int newVisual)
{
    // The header only shows the drag: columns stay in model order and the
    // table itself is reordered, so put the section back first.
    QHeaderView* header = horizontalHeader();
    {
        QSignalBlocker block(header);
        header->moveSection(newVisual, oldVisual);
    }
    if (!drag_) return;
    std::vector<int> widths;
    for (int i = 0; i < header->count(); ++i)
        widths.push_back(header->sectionSize(i));
    bool moved = false;
    if (drag_->OnBeginDrag({0, oldVisual}) == DROPEFFECT_MOVE &&
        drag_->OnDragOver(0, {0, newVisual}) == DROPEFFECT_MOVE)
        moved = drag_->OnDrop(DROPEFFECT_MOVE, {0, newVisual});
    drag_->OnDragCancel();
    if (!moved) return;
    // The widths follow their columns.
    MoveEntry(widths, static_cast<std::size_t>(oldVisual), static_cast<std::size_t>(newVisual));
    if (model_) model_->Refresh();
    for (int i = 0; i < header->count() && i < static_cast<int>(widths.size()); ++i)
        header->resizeSection(i, widths[static_cast<std::size_t>(i)]);
}

}  // namespace kestra::ui
