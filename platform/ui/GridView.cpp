#include "platform/ui/GridView.h"

#include "platform/ui/CellTextDelegate.h"

#include "platform/ui/GridDrag.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridRules.h"
#include <QAbstractItemDelegate>
#include <QBackingStore>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace kestra::ui {

// The captions of a grid's columns. They are drawn in the header's own font:
// the toolkit draws them with the font of the header's drawing surface,
// which a style sheet on the grid leaves at the application's font whatever
// font the header is given. A caption wider than its section ends in "…"
// instead of being cut at both ends.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // As the table view's own header: a click selects the column, whose
        // caption then shows in bold.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        painter->setFont(font());
        QHeaderView::paintSection(painter, rect, logical);
    }
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logical);
        QStyleOptionHeader label = *option;
        label.rect = QRect(0, 0, sectionSize(logical), height());
        const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this).width();
        // The style draws the caption of a column with selected cells in bold.
        QFont shown = font();
        if (option->state & QStyle::State_On) shown.setBold(true);
        // Measured as far as the section shows it, whatever the caption's length.
        option->text = QFontMetrics(shown).elidedText(option->text.left(ShownCharacters(room)), Qt::ElideRight, room);
    }
};

// One frozen part of a grid: a view of the same model and selection laid
// over the grid, its rows or columns or both held still. It takes no
// keyboard focus; clicks and double clicks act on the grid.
class FrozenPart : public QTableView {
public:
    FrozenPart(GridView& grid, bool rows, bool columns) : QTableView(&grid), grid_(grid)
    {
        setHorizontalHeader(new GridHeader(this));
        setItemDelegate(new CellTextDelegate(this));
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(grid.selectionBehavior());
        setSelectionMode(grid.selectionMode());
        setTabKeyNavigation(false);
        // It shows its own rows and columns whatever cell is current: a
        // frozen row that scrolled to the focus row would show a copy of
        // that row in place of its own.
        setAutoScroll(false);
        setWordWrap(false);
        setShowGrid(grid.showGrid());
        // Colours and style sheet come from the grid, its parent; the grid
        // keeps the part's fonts in step with its own.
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
        const bool toScreen = grid_.BeginPaint(*this, event->rect());
        QTableView::paintEvent(event);
        grid_.EndPaint(*this, event->region(), toScreen);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        grid_.setFocus(Qt::MouseFocusReason);
        QTableView::mousePressEvent(event);
    }

private:
    GridView& grid_;
};

// The grid's selection as the toolkit's views see it. What they select goes
// to the grid, which holds it by keys (GridSelection); what they are told is
// selected is the part of that on the lines in view, which is all they ask
// about: they paint, click and move over those lines.
class GridSelectionModel final : public QItemSelectionModel {
public:
    GridSelectionModel(QAbstractItemModel* model, GridView& grid) : QItemSelectionModel(model, &grid), grid_(grid) {}

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        if (resetting_) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        grid_.TakeSelection(selection, command);
    }
    void clear() override
    {
        if (!resetting_ && grid_.model_) grid_.model_->Selection().Clear();
        QItemSelectionModel::clear();
    }
    // A reset of the model: the selection is held by keys and columns' names,
    // which the rows and columns keep; only what the views were shown goes.
    void reset() override
    {
        resetting_ = true;
        QItemSelectionModel::reset();
        resetting_ = false;
    }
    // The selected cells in view, as the views are to see them.
    void Show(const QItemSelection& cells) { QItemSelectionModel::select(cells, ClearAndSelect); }

private:
    GridView& grid_;
    bool resetting_ = false;
};

namespace {

// Raises `part` over its siblings unless it lies over each of `below`
// already: raising one that is on top still stacks the others anew.
void KeepOver(QWidget* part, std::initializer_list<const QWidget*> below)
{
    if (!part) return;
    const QObjectList& siblings = part->parentWidget()->children();
    const qsizetype at = siblings.indexOf(part);
    for (const QWidget* w : below)
        if (w && siblings.indexOf(w) > at) {
            part->raise();
            return;
        }
}

void PlaceAt(QWidget& w, const QRect& r)
{
    if (w.geometry() != r) w.setGeometry(r);
}

void KeepFont(QWidget& w, const QFont& f)
{
    if (w.font() != f) w.setFont(f);
}

void ScrollTo(QScrollBar& bar, int value)
{
    if (bar.value() != value) bar.setValue(value);
}

}  // namespace

GridCellView* GridView::Painted::At(int row, int column)
{
    const int r = row - firstRow, c = column - firstColumn;
    if (r < 0 || r >= rows || c < 0 || c >= columns) return nullptr;
    return &cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
}

void GridView::Painted::Cover(int top, int bottom, int left, int right)
{
    if (top == firstRow && bottom - top + 1 == rows && left == firstColumn && right - left + 1 == columns) return;
    Painted next;
    next.firstRow = top;
    next.rows = std::max(bottom - top + 1, 0);
    next.firstColumn = left;
    next.columns = std::max(right - left + 1, 0);
    const std::size_t n = static_cast<std::size_t>(next.rows) * static_cast<std::size_t>(next.columns);
    next.cells.resize(n);
    next.state.assign(n, kUnknown);
    for (int r = std::max(top, firstRow); r <= std::min(bottom, firstRow + rows - 1); ++r)
        for (int c = std::max(left, firstColumn); c <= std::min(right, firstColumn + columns - 1); ++c) {
            GridCellView* from = At(r, c);
            if (StateOf(from) == kUnknown) continue;
            GridCellView* to = next.At(r, c);
            *to = std::move(*from);
            next.StateOf(to) = StateOf(from);
        }
    *this = std::move(next);
}

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new GridHeader(this));
    setItemDelegate(new CellTextDelegate(this));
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
        ShowSelection();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (top_) top_->horizontalScrollBar()->setValue(value);
    });
    fade_.setSingleShot(true);
    // A highlight ends when its period is over, not a few per cent later.
    fade_.setTimerType(Qt::PreciseTimer);
    connect(&fade_, &QTimer::timeout, this, [this] {
        fadeAt_ = {};
        CompareShownCells();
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
    for (const QMetaObject::Connection& c : modelLinks_)
        disconnect(c);
    modelLinks_.clear();
    model_ = model;
    setModel(model);
    if (model) {
        QItemSelectionModel* given = selectionModel();
        setSelectionModel(new GridSelectionModel(model, *this));
        if (given) given->deleteLater();
    }
    ForgetPainted();
    if (model_) model_->ForgetPainted();
    // Every cell of a row shows its selection, not only the selected one:
    // the cells whose colour the selection changed are painted again. The
    // model holds the rows the focus and the selection are on by their keys.
    if (QItemSelectionModel* selection = selectionModel()) {
        modelLinks_.push_back(
            connect(selection, &QItemSelectionModel::selectionChanged, this, &GridView::CompareShownCells));
        modelLinks_.push_back(
            connect(selection, &QItemSelectionModel::selectionChanged, this, &GridView::HoldChosenRows));
        modelLinks_.push_back(
            connect(selection, &QItemSelectionModel::currentChanged, this, &GridView::HoldChosenRows));
    }
    if (model_) {
        // A row with a selected cell is painted by the model's own selection.
        model_->SetRowSelected({});
        modelLinks_.push_back(connect(model_, &GridModel::cellsChanged, this, &GridView::UpdateChangedCells));
        // Other rows on the lines in view: the views are shown their cells.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            modelLinks_.push_back(connect(model_, signal, this, &GridView::ShowSelection));
        modelLinks_.push_back(connect(model_, &QAbstractItemModel::layoutChanged, this, &GridView::ShowSelection));
        modelLinks_.push_back(connect(model_, &GridModel::cellsChanged, this, &GridView::ShowSelection));
        // Cells moved to other rows or columns: what was painted where is
        // known again when it is painted (the view repaints all of it).
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                            &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
            modelLinks_.push_back(connect(model_, signal, this, &GridView::ForgetPainted));
        modelLinks_.push_back(connect(model_, &QAbstractItemModel::modelReset, this, &GridView::ForgetPainted));
        modelLinks_.push_back(connect(model_, &QAbstractItemModel::layoutChanged, this, &GridView::ForgetPainted));
        // The focus and the selection moved with their rows, or left with
        // them, without a signal of the selection: the model is told again.
        modelLinks_.push_back(connect(model_, &QAbstractItemModel::layoutChanged, this, &GridView::HoldChosenRows));
        modelLinks_.push_back(connect(model_, &QAbstractItemModel::rowsRemoved, this, &GridView::HoldChosenRows));
        modelLinks_.push_back(
            connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &GridView::SaveChosenCells));
        modelLinks_.push_back(connect(model_, &QAbstractItemModel::modelReset, this, &GridView::RestoreChosenCells));
    }
    HoldChosenRows();
    for (FrozenPart* part : {top_, left_, corner_})
        if (part) part->Attach(model);
    ShowSelection();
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
    ShowSelection();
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
    // Called on every layout of the grid: what is already in place is left
    // alone, so that placing the parts asks for no layout and no paint.
    if (!top_ && !left_) return;
    // The parts show their cells and captions in the grid's fonts, which do
    // not reach them by themselves: a style sheet on the grid keeps a child
    // view at the font it was polished with.
    for (FrozenPart* part : {top_, left_, corner_})
        if (part) {
            KeepFont(*part, font());
            KeepFont(*part->horizontalHeader(), horizontalHeader()->font());
        }
    const QRect port = viewport()->geometry();
    const int headerTop = horizontalHeader()->isVisible() ? horizontalHeader()->geometry().y() : port.y();
    const int height = std::min(FrozenHeight(), port.height());
    const int width = std::min(FrozenWidth(), port.width());
    if (top_) {
        PlaceAt(*top_, QRect(port.x(), port.y(), port.width(), height));
        ScrollTo(*top_->horizontalScrollBar(), horizontalScrollBar()->value());
        ScrollTo(*top_->verticalScrollBar(), 0);
    }
    if (left_) {
        QHeaderView* captions = left_->horizontalHeader();
        if (captions->height() != horizontalHeader()->height() ||
            captions->minimumHeight() != captions->maximumHeight())
            captions->setFixedHeight(horizontalHeader()->height());
        if (captions->isVisible() != horizontalHeader()->isVisible())
            captions->setVisible(horizontalHeader()->isVisible());
        PlaceAt(*left_, QRect(port.x(), headerTop, width, port.bottom() - headerTop + 1));
        ScrollTo(*left_->verticalScrollBar(), verticalScrollBar()->value());
        ScrollTo(*left_->horizontalScrollBar(), 0);
        KeepOver(left_, {viewport(), horizontalHeader(), top_});
    }
    if (corner_) {
        PlaceAt(*corner_, QRect(port.x(), port.y(), width, height));
        KeepOver(corner_, {viewport(), horizontalHeader(), top_, left_});
    }
}

void GridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) PlaceParts();
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    PlaceParts();
    ShowSelection();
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

QModelIndex GridView::ShownIndexAt(QPoint viewportPos) const
{
    const QPoint at = viewport()->mapTo(this, viewportPos);
    for (const FrozenPart* part : {corner_, top_, left_})
        if (part && part->isVisible() && part->geometry().contains(at))
            return part->indexAt(part->viewport()->mapFrom(this, at));
    return indexAt(viewportPos);
}

void GridView::keyboardSearch(const QString&) {}

void GridView::focusInEvent(QFocusEvent* event)
{
    // The toolkit's view makes the first cell current when it takes the
    // keyboard with none (unless a click brings it); it finds that cell
    // through moveCursor, which gives none meanwhile.
    takingFocus_ = true;
    QTableView::focusInEvent(event);
    takingFocus_ = false;
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (takingFocus_) return {};
    return QTableView::moveCursor(action, modifiers);
}

bool GridView::CellBlock(const QTableView& view, const QRect& area, int& top, int& bottom, int& left, int& right) const
{
    if (!model_) return false;
    // The rows and columns end where their last sections end: what lies
    // below or beside them is no cell, and touches none.
    const QHeaderView& rowsHeader = *view.verticalHeader();
    const QHeaderView& columnsHeader = *view.horizontalHeader();
    const int width = columnsHeader.length() - columnsHeader.offset();
    const int height = rowsHeader.length() - rowsHeader.offset();
    const int x = view.isRightToLeft() ? view.viewport()->width() - width : -columnsHeader.offset();
    const QRect cells =
        area.intersected(QRect(x, -rowsHeader.offset(), width + columnsHeader.offset(), height + rowsHeader.offset()));
    if (cells.isEmpty()) return false;
    top = view.rowAt(cells.top());
    bottom = view.rowAt(cells.bottom());
    left = view.columnAt(cells.left());
    right = view.columnAt(cells.right());
    if (left > right) std::swap(left, right);  // right to left
    return top >= 0 && bottom >= top && left >= 0;
}

bool GridView::BeginPaint(const QTableView& view, const QRect& area)
{
    // A picture of the grid (a grab, a print) is painted the same way, but
    // leaves the screen as it was.
    bool toScreen = false;
    {
        QPainter probe(view.viewport());
        QBackingStore* store = view.viewport()->backingStore();
        toScreen = store && probe.paintEngine() && probe.paintEngine()->paintDevice() == store->paintDevice();
    }
    // Only a paint to the screen notes the keys of the rows it showed.
    int top, bottom, left, right;
    if (CellBlock(view, area, top, bottom, left, right)) model_->BeginFrame(top, bottom, left, right, toScreen);
    return toScreen;
}

GridView::Painted& GridView::PaintedBy(const QTableView& view)
{
    if (&view == top_) return painted_[1];
    if (&view == left_) return painted_[2];
    if (&view == corner_) return painted_[3];
    return painted_[0];
}

void GridView::EndPaint(const QTableView& view, const QRegion& region, bool toScreen)
{
    if (!model_) return;
    GridCells frame = model_->EndFrame();
    if (!toScreen) return;
    model_->NotePainted(frame);
    // Only what can be seen is kept: the frozen rows and the grid's rows in view.
    int shownTop = 0, shownBottom = -1, shownLeft = 0, shownRight = 0;
    if (!CellBlock(*this, viewport()->rect(), shownTop, shownBottom, shownLeft, shownRight)) shownBottom = -1;
    model_->KeepPainted([&](int row) { return row < frozenRows_ || (row >= shownTop && row <= shownBottom); });
    Painted& painted = PaintedBy(view);
    int top, bottom, left, right;
    if (!CellBlock(view, view.viewport()->rect(), top, bottom, left, right)) return;
    painted.Cover(top, bottom, left, right);
    WatchFade(frame.FirstFade());
    // The part of a cell that can be seen is what the toolkit paints of it
    // (windows over the grid and the frozen parts are left out). A cell is
    // noted as painted, with the look this paint read, only when the paint
    // covered all of that; a paint over part of it leaves the note as it
    // was, unless that part now looks other than the rest, when the cell
    // is torn and the next comparison paints it whole.
    const QRect port = view.viewport()->rect();
    const QRegion seen = view.viewport()->visibleRegion();
    const bool allSeen = seen.rectCount() == 1 && *seen.begin() == port;
    const QRect bounds = region.boundingRect();
    for (int r = frame.firstRow; r < frame.firstRow + frame.rows; ++r)
        for (int c = frame.firstColumn; c < frame.firstColumn + frame.columns; ++c) {
            GridCellView* kept = painted.At(r, c);
            if (!kept) continue;
            const QRect cell = view.visualRect(model_->index(r, c)).intersected(port);
            if (!cell.intersects(bounds) || !region.intersects(cell)) continue;
            bool whole = false;
            if (allSeen)
                whole = std::any_of(region.begin(), region.end(), [&](const QRect& a) { return a.contains(cell); });
            if (!whole) {
                const QRegion shown = allSeen ? QRegion(cell) : seen.intersected(cell);
                whole = (shown - region).isEmpty();
            }
            const GridCellView& now = *frame.At(r, c);
            char& state = painted.StateOf(kept);
            if (whole) {
                *kept = now;
                state = Painted::kKnown;
            } else if (state != Painted::kKnown || !kept->SameLook(now)) {
                state = Painted::kTorn;
            }
        }
}

void GridView::paintEvent(QPaintEvent* event)
{
    const bool toScreen = BeginPaint(*this, event->rect());
    QTableView::paintEvent(event);
    EndPaint(*this, event->region(), toScreen);
}

void GridView::UpdateChangedCells()
{
    if (comparePending_) return;
    comparePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            comparePending_ = false;
            CompareShownCells();
        },
        Qt::QueuedConnection);
}

void GridView::CompareShownCells()
{
    if (!model_) return;
    const std::array<QTableView*, 4> views{this, top_, left_, corner_};
    for (std::size_t v = 0; v < views.size(); ++v) {
        QTableView* view = views[v];
        if (!view || !view->isVisible()) continue;
        int top, bottom, left, right;
        if (!CellBlock(*view, view->viewport()->rect(), top, bottom, left, right)) continue;
        Painted& painted = painted_[v];
        painted.Cover(top, bottom, left, right);
        const GridCells now = model_->ReadCells(top, bottom, left, right, true);
        // A cell not painted since it came into view is one no one sees
        // (another window lies over it), or one the toolkit paints anyway.
        for (int r = now.firstRow; r < now.firstRow + now.rows; ++r)
            for (int c = now.firstColumn; c < now.firstColumn + now.columns; ++c) {
                GridCellView* was = painted.At(r, c);
                const char state = was ? painted.StateOf(was) : char(Painted::kUnknown);
                if (state == Painted::kTorn || (state == Painted::kKnown && !was->SameLook(*now.At(r, c))))
                    view->viewport()->update(view->visualRect(model_->index(r, c)));
            }
        // Another row on a painted line, however alike it looks, is painted
        // anew: the keys of what the trader sees are taken from a paint.
        for (int r = now.firstRow; r < now.firstRow + now.rows; ++r) {
            const std::string* key = now.KeyOf(r);
            if (!key) continue;
            const std::string& painted = model_->PaintedKey(r);
            if (!painted.empty() && painted != *key)
                view->viewport()->update(
                    QRect(0, view->rowViewportPosition(r), view->viewport()->width(), view->rowHeight(r)));
        }
        WatchFade(now.FirstFade());
    }
}

void GridView::HoldChosenRows()
{
    QItemSelectionModel* selection = selectionModel();
    if (!model_ || !selection) return;
    // The selection is held by keys of its own: the model holds the focus
    // row, and the row a shifted click extends from, and moves the views'
    // focus and that starting point with them. A starting row that left is
    // gone: a shifted click then extends from the focus, as the toolkit does
    // with no starting point.
    std::vector<int> rows;
    if (const QModelIndex current = selection->currentIndex(); current.isValid()) rows.push_back(current.row());
    const int anchor = anchorLine_ >= 0 ? anchorLine_ : model_->HeldLineOf(anchorKey_);
    if (anchor >= 0) rows.push_back(anchor);
    model_->HoldRows(rows);
    anchorKey_ = anchor >= 0 ? model_->HeldKey(anchor) : std::string();
    anchorLine_ = -1;
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !(selectionCommand(index, event) & QItemSelectionModel::Current)) anchorLine_ = index.row();
    QTableView::mousePressEvent(event);
    if (anchorLine_ >= 0) HoldChosenRows();
}

void GridView::TakeSelection(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (!model_ || command == QItemSelectionModel::NoUpdate) return;
    using Flag = QItemSelectionModel::SelectionFlag;
    // As the toolkit merges a step: a deselection wins over a toggle, which
    // wins over a selection.
    std::optional<GridSelection::Step> step;
    if (command & (Flag::Select | Flag::Deselect | Flag::Toggle)) {
        step.emplace(GridSelection::Step{});  // built whole: clang 14 finds no default for it here
        step->op = command & Flag::Deselect ? GridSelection::Op::Deselect
                   : command & Flag::Toggle ? GridSelection::Op::Toggle
                                            : GridSelection::Op::Select;
        const int rows = model_->rowCount(), columns = model_->columnCount();
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid() || range.model() != model_.data()) continue;
            int top = range.top(), bottom = range.bottom(), left = range.left(), right = range.right();
            if (command & Flag::Rows) {
                left = 0;
                right = columns - 1;
            }
            if (command & Flag::Columns) {
                top = 0;
                bottom = rows - 1;
            }
            // A hidden row is not selected with the rows around it.
            step->blocks.push_back(
                model_->BlockOf(top, bottom, left, right, [this](int row) { return isRowHidden(row); }));
        }
    }
    model_->Selection().Apply(std::move(step), command & Flag::Clear, command & Flag::Current);
    ShowSelection();
}

void GridView::ShowSelection()
{
    auto* shown = dynamic_cast<GridSelectionModel*>(selectionModel());
    if (!model_ || !shown || shown->model() != model_) return;
    if (model_->Selection().Empty() && !shown->hasSelection()) return;
    // The lines in view: the frozen ones and those the grid scrolled to.
    const int rows = model_->rowCount(), columns = model_->columnCount();
    int top = rowAt(0), bottom = rowAt(viewport()->height() - 1);
    if (top < 0) top = rows;
    if (bottom < 0) bottom = rows - 1;
    const int frozen = std::min(frozenRows_, rows);
    QItemSelection cells;
    std::set<std::pair<int, int>> wanted;
    const auto take = [&](int first, int last) {
        if (last < first) return;
        const std::vector<char> on = model_->SelectedCells(first, last);
        if (on.size() != static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(columns)) return;
        for (int r = first; r <= last; ++r) {
            const char* line = on.data() + static_cast<std::size_t>(r - first) * static_cast<std::size_t>(columns);
            for (int c = 0; c < columns;) {
                if (!line[c]) {
                    ++c;
                    continue;
                }
                int end = c;
                while (end + 1 < columns && line[end + 1])
                    ++end;
                cells.append(QItemSelectionRange(model_->index(r, c), model_->index(r, end)));
                for (int k = c; k <= end; ++k)
                    wanted.emplace(r, k);
                c = end + 1;
            }
        }
    };
    take(0, frozen - 1);
    take(std::max(top, frozen), bottom);
    std::set<std::pair<int, int>> have;
    for (const QModelIndex& index : shown->selectedIndexes())
        have.emplace(index.row(), index.column());
    if (have != wanted) shown->Show(cells);
}

std::string GridView::CurrentKey() const
{
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    return model_ && current.isValid() ? model_->HeldKey(current.row()) : std::string();
}

std::vector<std::pair<int, std::string>> GridView::SelectedRows(std::size_t limit) const
{
    if (!model_) return {};
    return model_->SelectedRows([this](int row) { return !isRowHidden(row); }, limit);
}

void GridView::ForEachSelectedRow(const std::function<bool(int row, const std::string& key)>& f) const
{
    if (model_) model_->ForEachSelectedRow([this](int row) { return !isRowHidden(row); }, f);
}

void GridView::ForEachSelectedRowInOrder(const std::function<bool(int row, const std::string& key)>& f) const
{
    if (model_) model_->ForEachSelectedRowInOrder([this](int row) { return !isRowHidden(row); }, f);
}

GridSelection GridView::SelectionNow() const { return model_ ? model_->Selection() : GridSelection(); }

void GridView::ForEachRowInOrder(const GridSelection& taken,
                                 const std::function<bool(int row, const std::string& key)>& f) const
{
    if (model_)
        model_->ForEachRowInOrder(
            taken, [this](int row) { return !isRowHidden(row); }, f);
}

std::vector<std::string> GridView::ColumnIds() const
{
    std::vector<std::string> columns;
    for (int c = 0; c < model_->columnCount(); ++c)
        columns.push_back(model_->ColumnId(c));
    return columns;
}

std::size_t GridView::RowsNamed(const GridSelection& taken) const
{
    if (!model_) return 0;
    return GridSelection::Reader(taken, ColumnIds()).Named();
}

std::size_t GridView::RowsHeld(const GridSelection& taken) const
{
    if (!model_) return 0;
    const std::vector<std::string> columns = ColumnIds();
    std::size_t held = 0;
    taken.ForEachKey(columns, [&](const std::string&) {
        ++held;
        return true;
    });
    taken.ForEachLine(model_->rowCount(), columns, [&](int) {
        ++held;
        return true;
    });
    return held;
}

GridSelection::Reader GridView::SelectionReader() const
{
    static const GridSelection kNone;
    if (!model_) return GridSelection::Reader(kNone, {});
    return GridSelection::Reader(model_->Selection(), ColumnIds());
}

std::vector<std::string> GridView::SelectedKeys() const
{
    std::vector<std::string> keys;
    ForEachSelectedRowInOrder([&](int, const std::string& key) {
        if (!key.empty()) keys.push_back(key);
        return true;
    });
    return keys;
}

bool GridView::OneCellSelected() const
{
    return model_ && model_->CountSelectedCells(2, [this](int row) { return !isRowHidden(row); }) == 1;
}

void GridView::DropFromSelection(const std::vector<int>& lines)
{
    if (!model_ || lines.empty()) return;
    model_->DropFromSelection(lines);
    ShowSelection();
}

std::string GridView::CopyText() const
{
    if (!model_) return {};
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    const bool focusAlone =
        current.isValid() &&
        (model_->Selection().Empty() || (OneCellSelected() && model_->CellSelected(current.row(), current.column())));
    if (focusAlone) {
        std::string text;
        model_->InOneLook([&](const GridModel::Look& look) { text = look.Text(current.row(), current.column()); });
        return text;
    }
    return model_->SelectedRowsText([this](int row) { return !isRowHidden(row); });
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        // The toolkit would copy the focus cell whatever is selected.
        if (const std::string text = CopyText(); !text.empty()) QGuiApplication::clipboard()->setText(FromCp1251(text));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool GridView::SetCurrentKey(const std::string& key, int column)
{
    if (!model_ || !selectionModel() || model_->columnCount() <= 0) return false;
    const int line = model_->HoldKeyOnItsLine(key);
    if (line < 0) return false;
    setCurrentIndex(model_->index(line, std::clamp(column, 0, model_->columnCount() - 1)));
    return CurrentKey() == key;
}

bool GridView::SetCurrentKeyOrLine(const std::string& key, int line, int column)
{
    if (!key.empty()) return SetCurrentKey(key, column);
    if (model_) setCurrentIndex(model_->index(line, column));
    return true;
}

void GridView::SaveChosenCells()
{
    savedCurrentRow_ = -1;
    QItemSelectionModel* selection = selectionModel();
    if (!selection) return;
    if (const QModelIndex current = selection->currentIndex(); current.isValid()) {
        savedCurrentRow_ = current.row();
        savedCurrentColumn_ = current.column();
    }
}

void GridView::RestoreChosenCells()
{
    QItemSelectionModel* selection = selectionModel();
    if (model_ && selection) {
        // New columns: the focus keeps its column while there is one.
        const std::map<int, int>& moves = model_->LastHeldMoves();
        const auto move = savedCurrentRow_ < 0 ? moves.end() : moves.find(savedCurrentRow_);
        const int line = move == moves.end() ? -1 : move->second;
        const int columns = model_->columnCount();
        if (line >= 0 && columns > 0)
            selection->setCurrentIndex(model_->index(line, std::min(savedCurrentColumn_, columns - 1)),
                                       QItemSelectionModel::NoUpdate);
    }
    savedCurrentRow_ = -1;
    HoldChosenRows();
    ShowSelection();
}

void GridView::ForgetPainted()
{
    for (Painted& p : painted_)
        p.Forget();
}

void GridView::WatchFade(std::chrono::steady_clock::time_point fades)
{
    // The earliest end of a highlight shown anywhere in the grid is waited for.
    if (!model_ || fades == std::chrono::steady_clock::time_point{}) return;
    if (fade_.isActive() && fadeAt_ <= fades) return;
    fadeAt_ = fades;
    using namespace std::chrono;
    const auto wait = std::clamp(ceil<milliseconds>(fades - model_->Now()), milliseconds(0), milliseconds(hours(1)));
    fade_.start(static_cast<int>(wait.count()));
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
