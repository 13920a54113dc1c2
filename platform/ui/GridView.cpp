#include "platform/ui/GridView.h"

#include "platform/ui/GridDrag.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridRules.h"
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>

namespace kestra::ui {

// One frozen part of a grid: a view of the same model and selection laid
// over the grid, its rows or columns or both held still. It takes no
// keyboard focus; clicks and double clicks act on the grid.
class FrozenPart : public QTableView {
public:
    FrozenPart(GridView& grid, bool rows, bool columns) : QTableView(&grid), grid_(grid)
    {
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(grid.selectionBehavior());
        setSelectionMode(grid.selectionMode());
        setTabKeyNavigation(false);
        setWordWrap(false);
        setShowGrid(grid.showGrid());
        // Colours, font and style sheet come from the grid, its parent.
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
        // Only the part over the left columns shows their captions: it lies
        // over the grid's header as well.
        horizontalHeader()->setVisible(columns && !rows);
        horizontalHeader()->setMinimumSectionSize(0);
        connect(this, &QAbstractItemView::doubleClicked, &grid, &QAbstractItemView::doubleClicked);
        connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, grid.horizontalHeader(),
                &QHeaderView::sectionDoubleClicked);
    }

    void Attach(QAbstractItemModel* model)
    {
        setModel(model);
        if (model) setSelectionModel(grid_.selectionModel());
        for (int c = 0; c < grid_.horizontalHeader()->count(); ++c)
            setColumnWidth(c, grid_.columnWidth(c));
        for (int r = 0; model && r < model->rowCount(); ++r)
            setRowHidden(r, grid_.isRowHidden(r));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        grid_.BeginPaint(*this, event->rect());
        QTableView::paintEvent(event);
        if (grid_.model_) grid_.model_->EndFrame();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        grid_.setFocus(Qt::MouseFocusReason);
        QTableView::mousePressEvent(event);
    }

private:
    GridView& grid_;
};

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    setTabKeyNavigation(false);
    // A click selects one cell, as the grid kit does outside list mode; a
    // row with a selected cell is painted as selected.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &GridView::OnSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        for (FrozenPart* part : {top_, left_, corner_})
            if (part) part->setColumnWidth(logical, size);
        PlaceParts();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (left_) left_->verticalScrollBar()->setValue(value);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (top_) top_->horizontalScrollBar()->setValue(value);
    });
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
            [this](int row) { return selectionModel() && selectionModel()->rowIntersectsSelection(row, {}); });
    // Every cell of a row shows its selection, not only the selected one.
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, viewport(), [this] { viewport()->update(); });
    for (FrozenPart* part : {top_, left_, corner_})
        if (part) part->Attach(model);
}

void GridView::SetDragController(GridDragDropController* controller)
{
    drag_ = controller;
    horizontalHeader()->setSectionsMovable(controller != nullptr);
}

FrozenPart* GridView::MakePart(bool rows, bool columns)
{
    auto* part = new FrozenPart(*this, rows, columns);
    part->Attach(model());
    // Scrolling over a part scrolls the grid.
    if (columns && !rows)
        connect(part->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    if (rows && !columns)
        connect(part->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar(), &QScrollBar::setValue);
    part->show();
    return part;
}

void GridView::SetFrozen(int rows, int columns)
{
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    if (rows == frozenRows_ && columns == frozenColumns_) return;
    frozenRows_ = rows;
    frozenColumns_ = columns;
    const auto keep = [this](FrozenPart*& part, bool wanted, bool r, bool c) {
        if (wanted && !part) part = MakePart(r, c);
        if (!wanted && part) {
            delete part;
            part = nullptr;
        }
    };
    keep(top_, rows > 0, true, false);
    keep(left_, columns > 0, false, true);
    keep(corner_, rows > 0 && columns > 0, true, true);
    PlaceParts();
}

void GridView::SetRowShown(int row, bool shown)
{
    setRowHidden(row, !shown);
    for (FrozenPart* part : {top_, left_, corner_})
        if (part) part->setRowHidden(row, !shown);
    if (row < frozenRows_) PlaceParts();
}

int GridView::CellWidthHint(int row, int column) const
{
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    QAbstractItemDelegate* delegate = index.isValid() ? itemDelegateForIndex(index) : nullptr;
    if (!delegate) return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The painter gets the cell less the grid line on its right.
    return delegate->sizeHint(option, index).width() + (showGrid() ? 1 : 0);
}

int GridView::FrozenHeight() const
{
    int height = 0;
    for (int r = 0; r < frozenRows_ && model() && r < model()->rowCount(); ++r)
        height += rowHeight(r);
    return height;
}

int GridView::FrozenWidth() const
{
    int width = 0;
    for (int c = 0; c < frozenColumns_ && c < horizontalHeader()->count(); ++c)
        width += columnWidth(c);
    return width;
}

void GridView::PlaceParts()
{
    if (!top_ && !left_) return;
    const QRect port = viewport()->geometry();
    const int headerTop = horizontalHeader()->isVisible() ? horizontalHeader()->geometry().y() : port.y();
    const int height = std::min(FrozenHeight(), port.height());
    const int width = std::min(FrozenWidth(), port.width());
    if (top_) {
        top_->setGeometry(port.x(), port.y(), port.width(), height);
        top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        top_->verticalScrollBar()->setValue(0);
    }
    if (left_) {
        left_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        left_->horizontalHeader()->setVisible(horizontalHeader()->isVisible());
        left_->setGeometry(port.x(), headerTop, width, port.bottom() - headerTop + 1);
        left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
        left_->horizontalScrollBar()->setValue(0);
        left_->raise();
    }
    if (corner_) {
        corner_->setGeometry(port.x(), port.y(), width, height);
        corner_->raise();
    }
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    PlaceParts();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    PlaceParts();
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!index.isValid()) return;
    // A cell that came to rest under the frozen rows or columns is brought
    // out below or beside them.
    if (index.row() >= frozenRows_)
        for (QScrollBar* bar = verticalScrollBar();
             bar->value() > bar->minimum() && visualRect(index).top() < FrozenHeight();)
            bar->setValue(bar->value() - 1);
    if (index.column() >= frozenColumns_)
        for (QScrollBar* bar = horizontalScrollBar();
             bar->value() > bar->minimum() && visualRect(index).left() < FrozenWidth();)
            bar->setValue(bar->value() - 1);
}

void GridView::BeginPaint(const QTableView& view, const QRect& area)
{
    const int top = view.rowAt(area.top());
    if (!model_ || top < 0) return;
    int bottom = view.rowAt(area.bottom());
    if (bottom < 0) bottom = model_->rowCount() - 1;
    int left = view.columnAt(area.left()), right = view.columnAt(area.right());
    if (left > right && right >= 0) std::swap(left, right);  // right to left
    if (left < 0) left = 0;
    if (right < 0) right = model_->columnCount() - 1;
    model_->BeginFrame(top, bottom, left, right);
}

void GridView::paintEvent(QPaintEvent* event)
{
    BeginPaint(*this, event->rect());
    QTableView::paintEvent(event);
    if (model_) model_->EndFrame();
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
