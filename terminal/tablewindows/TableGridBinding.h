// Binds a server table to its grid widget: the table's source and Qt model,
// the header drag that reorders the table's columns, and the subscription to
// the table's change notice, which refreshes the grid on the UI thread.
#pragma once
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/ui/GridDrag.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageSink.h"
#include "terminal/tablewindows/TableGridSource.h"

namespace kestra::tablewindows {

class TableGridBinding {
public:
    // Made on the UI thread. The table and the view outlive the binding; the
    // grid may go first. Subscribes to the table's notices.
    TableGridBinding(CTableProcess& table, CTRowSetView& view, ui::GridView& grid, ui::GridModel::Clock clock = {});
    // Unsubscribes and takes the model and drag controller off the grid.
    ~TableGridBinding();
    TableGridBinding(const TableGridBinding&) = delete;
    TableGridBinding& operator=(const TableGridBinding&) = delete;

    TableGridSource& Source() { return source_; }
    ui::GridModel& Model() { return model_; }
    ui::TableDragController& Drag() { return drag_; }
    // Called on the UI thread after the model has taken each notice of the
    // table (wparam, lparam of the table's message).
    void SetNoticeHandler(std::function<void(std::uintptr_t, std::intptr_t)> handler)
    {
        onNotice_ = std::move(handler);
    }
    // The target the table posts its notices to.
    std::shared_ptr<platform::MessageTarget> Target() const { return target_; }

private:
    CTableProcess& table_;
    QPointer<ui::GridView> grid_;
    TableGridSource source_;
    ui::GridModel model_;
    ui::TableDragController drag_;
    ui::MessageSink sink_;
    std::shared_ptr<platform::MessageTarget> target_;
    std::function<void(std::uintptr_t, std::intptr_t)> onNotice_;
};

}  // namespace kestra::tablewindows
