// Drag and drop in a grid: the grid consults a GridDragDropController at each
// step; TableDragController lets the user reorder a table's columns by
// dragging their headers onto another column.
#pragma once
#include "platform/ui/GridSource.h"

namespace kestra::ui {

// A cell in grid coordinates: row 0 is the header row.
struct GridCellRef {
    int row = -1;
    int column = -1;
    bool operator==(const GridCellRef&) const = default;
};

inline constexpr int DROPEFFECT_NONE = 0;
inline constexpr int DROPEFFECT_MOVE = 2;

class GridDragDropController {
public:
    virtual ~GridDragDropController() = default;
    virtual int OnBeginDrag(GridCellRef cell) = 0;
    virtual void OnDragLeave() = 0;
    virtual int OnDragEnter(unsigned keyState, GridCellRef cell) = 0;
    virtual int OnDragOver(unsigned keyState, GridCellRef cell) = 0;
    virtual bool OnDrop(int effect, GridCellRef cell) = 0;
    // The drag has ended, dropped or not.
    virtual void OnDragCancel() = 0;
};

class TableDragController : public GridDragDropController {
public:
    // `fixedRows`: header rows at the top of the grid.
    explicit TableDragController(GridSource& source, int fixedRows = 1);

    int OnBeginDrag(GridCellRef cell) override;
    void OnDragLeave() override {}
    int OnDragEnter(unsigned keyState, GridCellRef cell) override { return DROPEFFECT_NONE; }
    int OnDragOver(unsigned keyState, GridCellRef cell) override;
    bool OnDrop(int effect, GridCellRef cell) override;
    void OnDragCancel() override { dragging_ = false; }

    bool IsDragging() const { return dragging_; }

protected:
    bool IsFixedColumn(int column) const;

    GridSource& source_;
    int fixedRows_;
    bool dragging_ = false;
    GridCellRef start_;
};

}  // namespace kestra::ui
