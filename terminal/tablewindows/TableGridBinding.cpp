#include "terminal/tablewindows/TableGridBinding.h"

#include <QHeaderView>

#include "terminal/tables/CTableProcess.h"

namespace kestra::tablewindows {

TableGridBinding::TableGridBinding(CTableProcess& table, CTRowSetView& view, ui::GridView& grid,
                                   ui::GridModel::Clock clock)
    : table_(table), grid_(&grid), source_(table, view), model_(source_, std::move(clock)), drag_(source_)
{
    source_.SetColumnWidths([this] {
        std::vector<int> widths;
        if (grid_) {
            const QHeaderView* header = grid_->horizontalHeader();
            for (int i = 0; i < header->count(); ++i)
                widths.push_back(header->sectionSize(header->logicalIndex(i)));
        }
        return widths;
    });
    grid.SetGridModel(&model_);
    grid.SetDragController(&drag_);
    // Rows changed, the filtered view changed, or the periodic notice that
    // lets expired highlights go: all are a repaint of what is shown.
    sink_.On(table.GetMessage(), [this](platform::Message& m) {
        model_.Refresh();
        if (onNotice_) onNotice_(m.wparam, m.lparam);
    });
    target_ = sink_.Target();
    table_.Subscribe(target_);
}

TableGridBinding::~TableGridBinding()
{
    table_.Unsubscribe(target_);
    if (grid_) {
        grid_->SetDragController(nullptr);
        grid_->SetGridModel(nullptr);
    }
}

}  // namespace kestra::tablewindows
