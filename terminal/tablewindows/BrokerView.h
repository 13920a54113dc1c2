// The view of a server-table window: the grid kept in step with the table on
// each of its notices (columns, rows, hidden rows, widths, title, auto-size,
// auto-scroll), its colours and font, the order-book frame size, the context
// menu and the window's own commands (print, alignment, search, the order
// book of a securities row, the history interval, close, tiling).
#pragma once
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Document.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"

class QLabel;
class CTableData;

namespace kestra::tablewindows {

class CBrokerDoc;
class TableGridBinding;

// Commands of the view.
inline constexpr unsigned ID_TABLE_PRINT = 32789;
inline constexpr unsigned ID_AUTOSIZE_DATA = 32960;
inline constexpr unsigned ID_AUTOSIZE_HEADER = 32959;
inline constexpr unsigned ID_AUTOSIZE_BOTH = 32961;
inline constexpr unsigned ID_TABLE_CLOSE = 32818;
inline constexpr unsigned ID_TILE_VERTICALLY = 57652;
inline constexpr unsigned ID_GRID_SEARCH = 33087;
inline constexpr unsigned ID_SHOW_QUOTES = 32823;
inline constexpr unsigned ID_HISTORY_INTERVAL = 33189;
// The grid's control id.
inline constexpr int kGridControlId = 101;

class CBrokerView : public ui::View {
    Q_OBJECT
public:
    explicit CBrokerView(QWidget* parent = nullptr);
    ~CBrokerView() override;

    CBrokerDoc* GetBrokerDoc() const;
    // Null until the table's first notice.
    ui::GridView* GetGrid() const { return ready_ ? grid_.data() : nullptr; }

    void OnInitialUpdate() override;
    // The table's notice (WM_USER+11): wparam bit 1 sizes the columns again,
    // bit 2 keeps the scroll position; ignored unless lparam is 0.
    void OnTableChanged(std::uintptr_t wparam, std::intptr_t lparam);
    // Unsubscribes from the table (the document closes).
    void DetachTable();
    void ApplyTableColors();
    // The grid takes the document's font.
    void ApplyFont();
    // Widths of the grid's columns by display position.
    std::vector<int> ColumnWidths() const;
    // The grid's rows that are shown (hidden rows left out).
    int VisibleRowCount() const { return visibleRows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RegisterCommands();
    void ApplyColumnWidths();
    // Heights of hidden rows to 0; returns the rows shown.
    int ApplyRowVisibility();
    void UpdateTitle();
    void AutoSize(int mode);
    void AutoScroll();
    void FitColumns();
    void SizeNewOrderBookFrame();
    void Search();
    void ChangeHistoryInterval();
    void Print();

    QPointer<ui::GridView> grid_;
    QLabel* waiting_ = nullptr;
    std::unique_ptr<TableGridBinding> binding_;
    bool ready_ = false;
    int storedRows_ = 0;
    int visibleRows_ = 0;
    int hiddenRows_ = 0;
    // The joined wparam of the notices waiting for one refresh.
    std::optional<std::uintptr_t> pendingNotice_;
};

}  // namespace kestra::tablewindows
