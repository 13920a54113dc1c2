/*
 * Carries a column drag from an accepted header cell to the drop, which asks the source to move
 * the column; hovering changes no state.
 */
#include "platform/ui/GridDrag.h"

namespace kestra::ui {

TableDragController::TableDragController(GridSource& source, int fixedRows) : source_(source), fixedRows_(fixedRows) {}

bool TableDragController::IsFixedColumn(int column) const
{
    RowsLock lock(source_);
    return column < source_.FixedColumnCount();
}

int TableDragController::OnBeginDrag(GridCellRef cell)
{
    // Only column headers can be dragged.
    if (cell.row < 0 || cell.row >= fixedRows_ || cell.column < 0 || IsFixedColumn(cell.column)) return DROPEFFECT_NONE;
    start_ = cell;
    dragging_ = true;
    return DROPEFFECT_MOVE;
}

int TableDragController::OnDragOver(unsigned, GridCellRef cell)
{
    if (!dragging_) return DROPEFFECT_NONE;
    return cell.column >= 0 && !IsFixedColumn(cell.column) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

bool TableDragController::OnDrop(int, GridCellRef cell)
{
    if (!dragging_) return false;
    // Cleared before the checks, so a refused drop ends the drag too.
    dragging_ = false;
    // The target row is not checked: with two fixed columns, column 3 dropped anywhere in column 5
    // requests a move, in column 1 it is refused.
    if (cell == start_ || cell.column == start_.column || cell.column < 0 || IsFixedColumn(cell.column)) return false;
    return source_.MoveColumn(start_.column, cell.column);
}

}  // namespace kestra::ui
