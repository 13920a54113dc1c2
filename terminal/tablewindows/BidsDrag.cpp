/*
 * One flag routes a grid drag: OnBeginDrag sets it for own orders, a drop or cancel clears it, and
 * unflagged drags go to the base controller.
 */
#include "terminal/tablewindows/BidsDrag.h"

#include "terminal/tablewindows/BrokerView.h"

namespace kestra::tablewindows {

int BidsDragController::OnBeginDrag(ui::GridCellRef cell)
{
    // With fixedRows_ at 1, a drag from row 0 goes to the base even while own orders exist.
    if (cell.row >= fixedRows_ && !view_.OwnOrderKeys().empty()) {
        ownOrders_ = true;
        return ui::DROPEFFECT_MOVE;
    }
    return TableDragController::OnBeginDrag(cell);
}

int BidsDragController::OnDragOver(unsigned keyState, ui::GridCellRef cell)
{
    if (ownOrders_) return ui::DROPEFFECT_MOVE;
    return TableDragController::OnDragOver(keyState, cell);
}

bool BidsDragController::OnDrop(int effect, ui::GridCellRef cell)
{
    if (!ownOrders_) return TableDragController::OnDrop(effect, cell);
    // Cleared before the move, so an OnDragCancel that ends the same drag takes the base path
    // instead of withdrawing.
    ownOrders_ = false;
    return view_.MoveOwnOrdersToCell(cell);
}

void BidsDragController::OnDragCancel()
{
    if (!ownOrders_) {
        TableDragController::OnDragCancel();
        return;
    }
    // Dragged out of the grid: the orders are withdrawn, as the user is asked.
    view_.WithdrawOwnOrdersUnderPointer();
    view_.ClearOwnOrders();
    ownOrders_ = false;
}

}  // namespace kestra::tablewindows
