// The view of a server-table window: the grid kept in step with the table on
// each of its notices (columns, rows, hidden rows, widths, title, auto-size,
// auto-scroll), its colours and font, the order-book frame size, the context
// menu and the window's own commands (print, alignment, search, the order
// book of a securities row, the history interval, close, tiling).
#pragma once
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Document.h"
#include "platform/ui/GridDrag.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "terminal/tablewindows/NamedOrders.h"
#include "terminal/tablewindows/RowOrders.h"
#include "terminal/tablewindows/RowPick.h"

class QHeaderView;
class QLabel;
class CTableData;
class CTableProcess;

namespace kestra::ui {
class MessageSink;
}

namespace kestra::tablewindows {

class BidsDragController;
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

// The width in pixels a caption takes in `header`, bold or not.
int CaptionTextWidth(const QHeaderView& header, const QString& caption);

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
    // Makes the first row (in view order) whose display texts equal every
    // (column name, text) pair the focus row at the top; columns the table
    // lacks are left out. Before the grid exists the pairs wait for its first
    // refresh, and while the grid has not taken the change that brought the
    // row, for the refresh that has. True when a row was found.
    using MatchPairs = std::vector<std::pair<std::string, std::string>>;
    bool SelectMatchingRow(const MatchPairs& pairs);

    // Order commands of rows and the own orders of order books
    // (BrokerViewOrders.cpp). Grid rows count the header as row 0.
    void OnOrderCommand(unsigned command);
    // The rows the commands act on. The grid holds its focus and selection
    // by the rows' keys (a book's levels by price), so they are the rows the
    // trader chose wherever updates moved them; a row that left takes them
    // with it. While a menu opened over the window is open and its command
    // runs, they are the rows the menu was opened on, taken when it opened
    // (the pop-up's clicked row, else the focus row) and found again by key.
    RowPick FocusPick() const;
    RowPick SingleSelectedPick() const;
    std::vector<RowPick> SelectedPicks() const;
    // The grid row the focus row is shown on now, 0 without one.
    int FocusGridRow() const;
    // Exactly one cell of the grid is selected.
    bool OneCellSelected() const;
    // The row the grid shows on a grid row, named by its key: the key the
    // grid holds it by when the focus or the selection is on it, else the
    // key of the row the table has on that line now.
    RowPick PickOfGridRow(int gridRow) const;
    // Commands that act on rows, while a menu's rows are held, are asked
    // again for them before they run (RunMenuCommand); the tool bar's "Новая
    // заявка" drops its menu down over this window as its pop-up does.
    bool OnCmdMsg(unsigned id) override;
    // Writes the book's "OWN_BIDS" column and colours; true when it changed.
    bool UpdateOwnOrdersColumn();
    // The own orders at the price and side of the single selected row
    // (while a pop-up menu's command runs, those of the clicked level that
    // still stand at its price and side).
    bool CollectOwnOrdersUnderFocus();
    // The own orders collected last to the price of the row at the grid
    // cell (a drop: the cell then becomes the selection), or of the level
    // one row above or below the selected one (raise and lower: a raise
    // takes the focus up with them); the target is read in the same look at
    // the book as the level, and the focus goes to it by its price.
    bool MoveOwnOrdersToCell(ui::GridCellRef cell);
    bool MoveOwnOrdersOneRow(bool up);
    void WithdrawOwnOrdersUnderPointer();
    // Keys of the own-orders table's rows collected last.
    const std::vector<std::string>& OwnOrderKeys() const { return ownOrders_; }
    void ClearOwnOrders() { ownOrders_.clear(); }
    // Own orders dragged over and dropped at a point of the grid's viewport
    // (the grid's drag and drop events); true when accepted.
    bool OwnOrdersDragOver(QPoint viewportPos);
    bool OwnOrdersDrop(QPoint viewportPos);
    // The drag controller of an order book's grid; null for other tables.
    BidsDragController* BookDrag() const { return bookDrag_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RegisterCommands();
    void RegisterOrderCommands();

    // ---- the rows a pop-up menu was opened on (BrokerViewMenu.cpp)
    // An order book's price level with the own orders that stood at it.
    struct MenuLevel {
        std::string price;  // display text
        bool buy = true;
        std::vector<std::string> own;      // keys in the own-orders table
        std::vector<std::string> numbers;  // their order numbers, to name them by once they have left
    };
    // A selected row of another table than a book: its key, and the number
    // of the order in it to name it by once it has left.
    struct MenuRow {
        std::string key;
        std::string number;
    };
    // What a right click, or a menu opened over the window, took of the
    // table. While the menu is open and its command runs, the grid's focus
    // and selection are answered from these, found again in the table as it
    // is now: a row that left meanwhile is told as gone, never answered by
    // the row that took its line.
    struct MenuRows {
        bool book = false;
        bool focus = false;      // taken from the focus row, not a right click
        bool clicked = false;    // a row (level) was clicked
        std::string key;         // the clicked row (other tables)
        std::string number;      // the order in it, to name it by once it has left
        MenuLevel level;         // the clicked level (books)
        bool oneCell = false;    // exactly one cell was selected
        bool singleRow = false;  // the selection lay in the clicked row alone
        // The selected rows: read as the menu opened when they are few; a
        // selection of many is kept as the grid had it and read when a
        // command first needs its rows, so that a menu opens at once.
        // Rows of it that left before they were read are counted, not named.
        mutable std::vector<MenuRow> selected;
        mutable std::optional<ui::GridSelection> unread;
        std::vector<MenuLevel> levels;  // the selected levels (books)
    };
    MenuRows TakeMenuRows(const RowPick& clicked);
    // The selected rows of the menu held (MenuRows::selected, read now if
    // they were not yet).
    const std::vector<MenuRow>& MenuSelected() const;
    // Whether a selected row of the menu held passes `test` (the table's rows
    // lock held), read until one does.
    bool AnyMenuSelected(const std::function<bool(const CTRow&)>& test) const;
    // The rows of a menu of the menu bar (or any menu) opened over this
    // window, held until the program is back at the top (BrokerViewMenu.cpp).
    friend class MenuWatch;
    static void WatchMenus();
    void HoldRowsForMenus();
    void LetMenuRowsGo();
    // The tool bar's "Новая заявка" drop-down over this window; false when
    // the command opens no drop-down (grain mode).
    bool RunNewOrderDropDown();
    // A grid key as a pick: a book's level by price, another row by key.
    RowPick PickOfGridKey(std::string key) const;
    // The clicked row (level) as a pick.
    RowPick MenuPick() const;
    // The grid row showing the clicked row (level) now; 0 when it left.
    int MenuGridRow() const;
    bool AnyMenuSelectedRowShown() const;
    // The own orders of a level that are still active at its price and side;
    // `left`, when given, gets the text naming the others appended.
    std::vector<std::string> OwnOrdersStillAt(const MenuLevel& level, NamedOrders* left = nullptr) const;
    // "Своей активной заявки №7 по цене 285.58 больше нет.": the own orders
    // of the level that are not among `still`; empty when none left.
    static NamedOrders LeftOwnOrdersText(const MenuLevel& level, const std::vector<std::string>& still);
    // The chosen command on the rows the menu was opened on, after its rule
    // is asked again; a refusal is told with its reason.
    void RunMenuCommand(unsigned command);
    NamedOrders MenuRefusal(unsigned command, bool gone);
    // "Заявки №7 больше нет в таблице.": the selected orders that left.
    static NamedOrders GoneOrdersText(const std::vector<MenuRow>& gone);
    // An information box: a refusal with its reason, or the orders that left
    // (as many named as fit).
    void Tell(const std::string& text);
    void Tell(const NamedOrders& text);
    // A command that does nothing, told with its reason.
    void Refuse(const std::string& reason);
    ui::GridCellRef CellAt(QPoint viewportPos) const;
    // Collects the own orders under the focus (CollectOwnOrdersUnderFocus)
    // and runs `act` on them with the level they stand at, in the same hold
    // of the book's and the own-orders table's locks. While a pop-up menu's
    // command runs, `left` gets the text naming the clicked level's own
    // orders that left meanwhile, and when none is left the trader is told
    // so and nothing runs. False when no own order is found.
    bool ActOnOwnOrdersUnderFocus(NamedOrders* left, const std::function<void(const PickedRow&)>& act);
    // Orders a withdrawal is asked for: their table (the window's, or a
    // book's own-orders table), their keys and numbers, in the order shown.
    struct OrdersToWithdraw {
        std::string table;
        bool ownOrders = false;
        // Every one, in the order they go, with their numbers where they
        // were read (those of a selection of many are not).
        std::vector<std::string> keys;
        std::vector<std::string> numbers;
        // The keys of those the question names first, in the order shown:
        // no more than any screen shows.
        std::vector<std::string> first;
    };
    // Asks the withdrawal of the own orders at a price ("Снять %d заявок с
    // ценой %s?"), naming them (as many as fit) and, before them, those that
    // left; withdraws them on yes.
    void AskToWithdrawOwnOrders(std::vector<std::string> keys, const std::string& price, const NamedOrders& left);
    // Asks the withdrawal of `asked`: `left` and `head`, then its first
    // orders, as many as fit. Whether the trader said yes; nothing when the
    // window went while the question was open.
    std::optional<bool> AskWithdrawal(const std::shared_ptr<OrdersToWithdraw>& asked, const NamedOrders& left,
                                      std::string head);
    // The line that names an order of a question: its number and price as
    // its withdrawal carries them.
    std::string WithdrawalLine(const OrdersToWithdraw& orders, const std::string& key);
    // The withdrawals of the orders still there, built in one look at their
    // table once the trader said yes, and sent; those that left meanwhile
    // are told.
    void WithdrawOrders(const OrdersToWithdraw& orders);
    // The batch withdrawal of the selected orders: how many it would
    // withdraw and how many of them cannot be withdrawn. `out`, when given,
    // gets the orders to withdraw, found in the same look at the table as
    // they were counted, and the text naming the selected orders (in a book,
    // the own orders of the selected levels) that left while the menu was
    // open.
    struct SelectedOrders {
        OrdersToWithdraw orders;
        NamedOrders left;
    };
    std::pair<int, int> CountSelectedOrders(SelectedOrders* out = nullptr);
    // Whether the grid's selection names so many rows that they are read by
    // a walk down the table's lines rather than each found by its key.
    bool ReadsSelectionByWalk() const;
    // Whether the batch withdrawal has an order to withdraw (its rule): the
    // selected rows are read until one is found.
    bool AnySelectedOrderToWithdraw();
    void WithdrawSelectedOrders();
    // The own orders collected last to a price (display text, blanks removed).
    bool MoveOwnOrdersToPrice(const std::string& price);
    // Their price changes, built under the own-orders table's lock (the
    // caller may hold it already); none when the first already has the price.
    // The list of own orders is emptied.
    std::vector<std::unique_ptr<orders::COrderData>> OwnOrdersPriceChanges(const std::string& price);
    void OpenChartOfFocusRow(int mode);
    // "Продать все ЦБ...": a positions table and a user who may sell everything.
    bool MaySellAll() const;
    void SellAllPositions();
    void AddAlertForSelection();
    void RemoveSelectedInstruments();
    // An order book listens to its own-orders table and drags its own orders.
    void AttachOwnOrders();
    void DetachOwnOrders();
    // The up and down arrows of columns that show a value's sign.
    void ApplyArrowImages();
    // Quote colours ("ClrQuote") and the highlight period ("RefreshTime").
    void ApplyGridSettings();
    void ApplyColumnWidths();
    // Heights of hidden rows to 0; returns the rows shown.
    int ApplyRowVisibility();
    void UpdateTitle();
    void AutoSize(int mode);
    // The width that shows a column's caption whole, and its widest value.
    int CaptionWidth(int column) const;
    // Widens a column whose caption a sort has given its mark.
    void KeepSortMarksInSight();
    int DataWidth(int column, int rows) const;
    void AutoScroll();
    void FitColumns();
    void SizeNewOrderBookFrame();
    // A window whose columns fill its width grows, once, to hold them whole.
    void WidenFrameForColumns();
    void Search();
    void TileVertically();
    void ChangeHistoryInterval();
    void Print();

    QPointer<ui::GridView> grid_;
    QLabel* waiting_ = nullptr;
    std::unique_ptr<TableGridBinding> binding_;
    bool ready_ = false;
    // The column widths fits to the window start from; a fit is under way.
    std::vector<int> fitBase_;
    bool fitting_ = false;
    // The captions the last refresh showed, by display position.
    std::vector<std::string> captions_;
    // The width of the columns (and scroll bar) the frame last widened to hold.
    int widenedFor_ = 0;
    int storedRows_ = 0;
    int visibleRows_ = 0;
    int hiddenRows_ = 0;
    // The table's count of mark changes at the last notice: the rows whose
    // mark changed since are the ones a filter may have hidden.
    std::uint32_t marksSeen_ = 0;
    std::optional<MatchPairs> pendingSelection_;
    // The joined wparam of the notices waiting for one refresh.
    std::optional<std::uintptr_t> pendingNotice_;
    std::vector<std::string> ownOrders_;
    std::optional<MenuRows> menuRows_;
    // menuRows_ were taken when a menu opened (not by a pop-up or the
    // drop-down, which let them go themselves).
    bool menuRowsOfMenus_ = false;
    // A held menu's command is being run (RunMenuCommand).
    bool runningMenuCommand_ = false;
    bool ownOrdersShown_ = false;
    std::unique_ptr<BidsDragController> bookDrag_;
    std::unique_ptr<ui::MessageSink> ownOrdersSink_;
    std::weak_ptr<CTableProcess> ownOrdersTable_;
    QPoint pressAt_;
    bool pressed_ = false;
    // The level the button went down on, by its key: a drag carries its own
    // orders whatever level the book puts under the press point meanwhile.
    RowPick pressedLevel_;
};

}  // namespace kestra::tablewindows
