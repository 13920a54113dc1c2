// The drag and drop of an order book's grid: a drag that starts on a data
// row holding own orders carries those orders; dropped on another price row
// it changes their price, dropped anywhere else (or cancelled) it withdraws
// them after the question. Other drags (column headers) go to the table's
// own controller.
#pragma once
#include "platform/ui/GridDrag.h"

namespace kestra::tablewindows {

class CBrokerView;

class BidsDragController : public ui::TableDragController {
public:
    BidsDragController(ui::GridSource& source, CBrokerView& view, int fixedRows = 1)
        : TableDragController(source, fixedRows), view_(view)
    {
    }

    // Own orders are dragged from a data row while the view holds some.
    int OnBeginDrag(ui::GridCellRef cell) override;
    int OnDragOver(unsigned keyState, ui::GridCellRef cell) override;
    // Moves the own orders to the row; true when that changed anything.
    bool OnDrop(int effect, ui::GridCellRef cell) override;
    // The end of every drag: own orders not dropped on a row are withdrawn.
    void OnDragCancel() override;

    bool IsDraggingOwnOrders() const { return ownOrders_; }

private:
    CBrokerView& view_;
    bool ownOrders_ = false;
};

}  // namespace kestra::tablewindows
