// The pop-up menu of a table window and the rows it was opened on. Table
// updates keep coming while the menu is open (an order book is rebuilt at
// each one, a price move shifts every level), so the right click takes the
// clicked row's key, the selection's keys and, in an order book, the clicked
// price level with the own orders at it; the chosen command finds them again
// in the table as it is when the command runs, its rule is asked again for
// them, and a row that left or a command its rule now disables sends nothing
// and tells the trader why.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Frames.h"
#include "platform/ui/Services.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/OwnOrders.h"
#include "terminal/tablewindows/RowCells.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"

namespace kestra::tablewindows {
namespace {

// Commands that act on the row the menu was opened on. "Построить график"
// charts the row's instrument, except in an order book, where it charts the
// book's own.
bool ActsOnRow(unsigned command, bool book)
{
    if (command == ID_BUILD_CHART) return !book;
    static const std::set<unsigned> kRowCommands{
        ID_EDIT_ORDER,          ID_WITHDRAW_ORDER,     ID_NEW_ORDER,         ID_NEW_STOP_ORDER,
        ID_NEW_EXECUTION_ORDER, ID_NEW_LINKED_ORDER,   ID_NEW_RTS_ORDER,     ID_NEW_OFF_SYSTEM_ORDER,
        ID_NEW_MICEX_ORDER,     ID_NEW_FAST_ORDER,     ID_NEW_TRAILING_STOP, ID_NEW_REPO_CP_ORDER,
        ID_CONFIRM_ORDER,       ID_WITHDRAW_SELECTED,  ID_REFUSE_TRADE,      ID_CLOSE_POSITION,
        ID_CHANGE_POSITION,     ID_RAISE_ORDER,        ID_LOWER_ORDER,       ID_SHOW_BOOK,
        ID_ADD_ALERT,           ID_REMOVE_INSTRUMENTS, ID_SHOW_QUOTES};
    return kRowCommands.contains(command);
}

std::string NotDone(std::string reason) { return reason + W(" Команда не выполнена."); }

// The most selected rows a menu reads as it opens; more are read when its
// command needs them.
constexpr std::size_t kMenuRowsReadAtOnce = 1000;

}  // namespace

void CBrokerView::contextMenuEvent(QContextMenuEvent* event)
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!doc || !app || !doc->IsSettingsLoaded()) return;
    // The row under the pointer; from the keyboard, the focus row.
    menuRows_.reset();
    RowPick clicked;
    bool focus = true;
    if (GetGrid()) {
        const QModelIndex at = event->reason() == QContextMenuEvent::Mouse
                                   ? grid_->ShownIndexAt(grid_->viewport()->mapFromGlobal(event->globalPos()))
                                   : QModelIndex();
        focus = !at.isValid();
        clicked = at.isValid() ? PickOfGridRow(at.row() + 1) : FocusPick();
    }
    menuRows_ = TakeMenuRows(clicked);
    menuRows_->focus = focus;
    menuRowsOfMenus_ = false;
    QPointer<CBrokerView> self(this);
    const unsigned chosen = app->RunPopupMenu(app->TablePopupMenuFor(doc->TableName()), event->globalPos().x(),
                                              event->globalPos().y(), GetParentFrame());
    // The window may have closed while its menu was open.
    if (!self) return;
    if (chosen != 0) RunMenuCommand(chosen);
    menuRows_.reset();
}

bool CBrokerView::RunNewOrderDropDown()
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app || !GetBrokerDoc() || (menuRows_ && !menuRowsOfMenus_)) return false;
    if (shell::ResolveNewOrder(shell::cmd::kNewOrderButton, app->GetCommandContext()).what !=
        shell::NewOrderAction::Kind::Popup)
        return false;
    // As the window's own pop-up: the rows are taken as it drops down, and
    // its command is asked again for them when it is chosen.
    menuRows_.reset();
    menuRows_ = TakeMenuRows(FocusPick());
    menuRows_->focus = true;
    menuRowsOfMenus_ = false;
    const QPoint at = QCursor::pos();
    QPointer<CBrokerView> self(this);
    const unsigned chosen = app->RunPopupMenu(shell::NewStopOrderPopup(), at.x(), at.y(), GetParentFrame());
    if (!self) return true;
    if (chosen != 0) RunMenuCommand(chosen);
    menuRows_.reset();
    return true;
}

bool CBrokerView::OnCmdMsg(unsigned id)
{
    if (id == shell::cmd::kNewOrderButton && RunNewOrderDropDown()) return true;
    // A row command chosen from a menu opened over the window, or run while
    // one is open: its rule is asked again for the rows the menu was opened
    // on, and a refusal is told.
    if (menuRows_ && !runningMenuCommand_ && ActsOnRow(id, menuRows_->book)) {
        RunMenuCommand(id);
        return true;
    }
    return ui::View::OnCmdMsg(id);
}

void CBrokerView::HoldRowsForMenus()
{
    // The pop-up and the drop-down hold the rows they were opened on already.
    if (menuRows_ || !GetGrid()) return;
    menuRows_ = TakeMenuRows(FocusPick());
    menuRows_->focus = true;
    menuRowsOfMenus_ = true;
}

void CBrokerView::LetMenuRowsGo()
{
    if (!menuRowsOfMenus_) return;
    menuRows_.reset();
    menuRowsOfMenus_ = false;
}

// Menus that open over a table window while no other menu is open (a menu of
// the menu bar, the tool bar's drop-down run by the program, a window's
// system menu): the active table window holds the rows its commands act on
// as the menu opens, and lets them go once the program is back at the top,
// with the menu closed and its command done. The toolkit is asked: a menu
// shows and hides whoever opens it.
class MenuWatch final : public QObject {
public:
    static void Ensure()
    {
        static QPointer<MenuWatch> watch;
        if (!watch && QCoreApplication::instance()) watch = new MenuWatch;
    }

private:
    MenuWatch() : QObject(QCoreApplication::instance()) { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu) return false;
        if (type == QEvent::Show) {
            if (open_.empty()) Opened();
            if (std::find(open_.begin(), open_.end(), menu) == open_.end()) {
                open_.push_back(menu);
                connect(menu, &QObject::destroyed, this, [this, menu] { Closed(menu); });
            }
        } else {
            Closed(menu);
        }
        return false;
    }

    void Opened()
    {
        // A menu of a dialog is not about the window under it.
        if (QApplication::activeModalWidget()) return;
        shell::CBrokerApp* app = shell::CBrokerApp::Get();
        ui::MainFrame* main = app ? app->GetMainFrame() : nullptr;
        ui::ChildFrame* child = main ? main->ActiveChild() : nullptr;
        auto* view = child ? dynamic_cast<CBrokerView*>(child->GetActiveView()) : nullptr;
        if (!view) return;
        view->HoldRowsForMenus();
        if (view->menuRowsOfMenus_) holder_ = view;
    }

    void Closed(QMenu* menu)
    {
        const auto at = std::find(open_.begin(), open_.end(), menu);
        if (at == open_.end()) return;
        disconnect(menu, &QObject::destroyed, this, nullptr);
        open_.erase(at);
        if (!open_.empty() || !holder_) return;
        // The chosen command runs after its menu has closed: the rows go
        // once it is done and nothing is open.
        QPointer<CBrokerView> view = std::exchange(holder_, nullptr);
        QMetaObject::invokeMethod(
            this,
            [view] {
                ui::RunAtTop(view, [view] {
                    if (view) view->LetMenuRowsGo();
                });
            },
            Qt::QueuedConnection);
    }

    std::vector<QMenu*> open_;
    QPointer<CBrokerView> holder_;
};

void CBrokerView::WatchMenus() { MenuWatch::Ensure(); }

CBrokerView::MenuRows CBrokerView::TakeMenuRows(const RowPick& clicked)
{
    MenuRows taken;
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!table || !table->GetRowSet() || !GetGrid()) return taken;
    const std::string name = doc->TableName();
    taken.book = CTableProcess::IsBidTable(name);
    taken.oneCell = grid_->OneCellSelected();
    // The selected rows read once, in the order shown: a book's levels by
    // their keys, another table's rows by theirs, each once; a selection of
    // many rows is kept to be read when a command needs it.
    const std::vector<RowPick> levels = taken.book ? SelectedPicks() : std::vector<RowPick>{};
    std::optional<ui::GridSelection> unread;
    if (!taken.book) {
        ui::GridSelection now = grid_->SelectionNow();
        if (grid_->RowsNamed(now) > kMenuRowsReadAtOnce) unread = std::move(now);
    }
    const std::vector<std::string> keys = taken.book || unread ? std::vector<std::string>{} : grid_->SelectedKeys();

    const RowOrderParts* parts = doc->OrderParts();
    const std::string ordersTable = taken.book ? OwnOrdersTableOf(name) : std::string();
    const auto orders = !ordersTable.empty() && parts ? parts->services->ServerTableProcess(ordersTable) : nullptr;
    std::lock_guard lock(table->GetRowsLock());
    const int numberColumn = OrderNumberColumn(table->GetRowSet()->GetHeader());
    const CTRow* clickedRow = FindPicked(*table, clicked).row;
    if (clickedRow) {
        taken.clicked = true;
        taken.key = clickedRow->GetKey();
        taken.number = OrderNumberOf(*clickedRow, numberColumn);
    }
    if (!taken.book) {
        if (unread) {
            taken.unread = std::move(unread);
            return taken;
        }
        taken.selected.reserve(keys.size());
        for (const std::string& key : keys)
            if (const CTRow* row = ShownRowOfKey(*table, key))
                taken.selected.push_back({key, OrderNumberOf(*row, numberColumn)});
        taken.singleRow = clickedRow && taken.selected.size() == 1 && taken.selected.front().key == taken.key;
        return taken;
    }
    // The clicked level, then the selected ones, with the own orders that
    // stand at each, found in one pass over the orders.
    std::vector<const CTRow*> rows;
    if (clickedRow) rows.push_back(clickedRow);
    std::unordered_set<const CTRow*> seen;
    for (const RowPick& pick : levels)
        if (const CTRow* row = FindPicked(*table, pick).row; row && seen.insert(row).second) rows.push_back(row);
    std::vector<MenuLevel> read(rows.size());
    std::vector<std::pair<std::string, bool>> sought;
    std::vector<std::size_t> soughtFor;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        read[i].price = rows[i]->GetDisplayTextByName("Price");
        read[i].buy = IsBookBuyRow(*rows[i]);
        const std::string* own = rows[i]->GetTextByName("OWN_BIDS");
        if (!own || own->empty()) continue;
        sought.emplace_back(read[i].price, read[i].buy);
        soughtFor.push_back(i);
    }
    if (orders && orders->GetRowSet() && !sought.empty()) {
        std::lock_guard ordersLock(orders->GetRowsLock());
        const CTRowSet& ordersRows = *orders->GetRowSet();
        std::vector<std::vector<std::string>> own =
            FindOwnOrdersAtPrices(ordersRows, ordersTable, BookKeyOf(name), sought);
        const int ownNumber = OrderNumberColumn(ordersRows.GetHeader());
        for (std::size_t s = 0; s < soughtFor.size(); ++s) {
            MenuLevel& level = read[soughtFor[s]];
            level.own = std::move(own[s]);
            for (const std::string& key : level.own) {
                const CTRow* order = ordersRows.FindRow(key);
                level.numbers.push_back(order ? OrderNumberOf(*order, ownNumber) : std::string());
            }
        }
    }
    const std::size_t first = clickedRow ? 1 : 0;
    if (clickedRow) taken.level = read.front();
    taken.levels.assign(read.begin() + static_cast<std::ptrdiff_t>(first), read.end());
    taken.singleRow = clickedRow && rows.size() == first + 1 && rows.back() == clickedRow;
    return taken;
}

RowPick CBrokerView::MenuPick() const
{
    if (!menuRows_ || !menuRows_->clicked) return {};
    return menuRows_->book ? RowPick::AtLevel(BookLevelKey(menuRows_->level.price, menuRows_->level.buy))
                           : RowPick::OfKey(menuRows_->key);
}

int CBrokerView::MenuGridRow() const
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!menuRows_ || !menuRows_->clicked || !table || !table->GetRowSet()) return 0;
    std::lock_guard lock(table->GetRowsLock());
    return FindPicked(*table, MenuPick()).gridRow;
}

bool CBrokerView::AnyMenuSelectedRowShown() const
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!table || !table->GetRowSet() || !menuRows_) return false;
    std::lock_guard lock(table->GetRowsLock());
    for (const MenuLevel& level : menuRows_->levels)
        if (FindPicked(*table, RowPick::AtLevel(BookLevelKey(level.price, level.buy))).row) return true;
    return AnyMenuSelected([](const CTRow&) { return true; });
}

const std::vector<CBrokerView::MenuRow>& CBrokerView::MenuSelected() const
{
    static const std::vector<MenuRow> kNone;
    if (!menuRows_) return kNone;
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (menuRows_->unread && GetGrid() && table && table->GetRowSet()) {
        const ui::GridSelection taken = std::move(*menuRows_->unread);
        menuRows_->unread.reset();
        std::vector<std::string> keys;
        grid_->ForEachRowInOrder(taken, [&](int, const std::string& key) {
            if (!key.empty()) keys.push_back(key);
            return true;
        });
        std::lock_guard lock(table->GetRowsLock());
        const int numberColumn = OrderNumberColumn(table->GetRowSet()->GetHeader());
        for (const std::string& key : keys)
            if (const CTRow* row = ShownRowOfKey(*table, key))
                menuRows_->selected.push_back({key, OrderNumberOf(*row, numberColumn)});
        // Those no longer shown are counted as rows that left.
        const std::size_t held = grid_->RowsHeld(taken);
        for (std::size_t gone = menuRows_->selected.size(); gone < held; ++gone)
            menuRows_->selected.push_back({});
    }
    return menuRows_->selected;
}

bool CBrokerView::AnyMenuSelected(const std::function<bool(const CTRow&)>& test) const
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!menuRows_ || !table || !table->GetRowSet()) return false;
    std::lock_guard lock(table->GetRowsLock());
    const auto passes = [&](const std::string& key) {
        const CTRow* row = ShownRowOfKey(*table, key);
        return row && test(*row);
    };
    if (!menuRows_->unread)
        return std::any_of(menuRows_->selected.begin(), menuRows_->selected.end(),
                           [&](const MenuRow& row) { return passes(row.key); });
    // A selection of many: its rows read until one passes.
    bool any = false;
    if (GetGrid())
        grid_->ForEachRowInOrder(*menuRows_->unread, [&](int, const std::string& key) { return !(any = passes(key)); });
    return any;
}

std::vector<std::string> CBrokerView::OwnOrdersStillAt(const MenuLevel& level, NamedOrders* left) const
{
    std::vector<std::string> out;
    CBrokerDoc* doc = GetBrokerDoc();
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!parts || level.own.empty()) return out;
    const std::string ordersTable = OwnOrdersTableOf(doc->TableName());
    const auto orders = ordersTable.empty() ? nullptr : parts->services->ServerTableProcess(ordersTable);
    if (!orders || !orders->GetRowSet()) return out;
    std::vector<std::string> now;
    {
        std::lock_guard lock(orders->GetRowsLock());
        FindOwnOrdersAtPrice(*orders->GetRowSet(), ordersTable, BookKeyOf(doc->TableName()), level.price, level.buy,
                             now, true);
    }
    const std::unordered_set<std::string> standing(now.begin(), now.end());
    for (const std::string& key : level.own)
        if (standing.contains(key)) out.push_back(key);
    if (left) *left = left->Then(" ", LeftOwnOrdersText(level, out));
    return out;
}

NamedOrders CBrokerView::LeftOwnOrdersText(const MenuLevel& level, const std::vector<std::string>& still)
{
    const std::unordered_set<std::string> standing(still.begin(), still.end());
    std::vector<std::string> numbers;
    std::size_t count = 0;
    for (std::size_t i = 0; i < level.own.size(); ++i) {
        if (standing.contains(level.own[i])) continue;
        ++count;
        const std::string number = i < level.numbers.size() ? level.numbers[i] : std::string();
        if (!number.empty()) numbers.push_back(W("№") + number);
    }
    if (count == 0) return {};
    const std::string head = count == 1 ? W("Своей активной заявки") : W("Своих активных заявок");
    const std::string tail = W(" по цене ") + Trim(level.price) + W(" больше нет.");
    return {numbers.size(), [head, tail, numbers](std::size_t shown) {
                const std::string named = FirstNames(
                    numbers.size(), [&](std::size_t i) { return numbers[i]; }, shown, ", ", " ");
                return head + (named.empty() ? std::string() : " " + named) + tail;
            }};
}

void CBrokerView::RunMenuCommand(unsigned command)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    ui::MainFrame* main = app ? app->GetMainFrame() : nullptr;
    ui::ChildFrame* frame = GetParentFrame();
    if (!main || !frame || !menuRows_) return;
    const bool rowCommand = ActsOnRow(command, menuRows_->book);
    // A row command whose row left the table is refused before its rule is
    // asked: the rules of some commands read no row at all.
    if (rowCommand && menuRows_->clicked) {
        const bool gone =
            command == ID_WITHDRAW_SELECTED ? !AnyMenuSelectedRowShown() && MenuGridRow() <= 0 : MenuGridRow() <= 0;
        if (gone) {
            Tell(MenuRefusal(command, true));
            return;
        }
    }
    if (!main->UpdateCommandIn(frame, command).enabled) {
        if (rowCommand) Tell(MenuRefusal(command, false));
        return;
    }
    const bool running = std::exchange(runningMenuCommand_, true);
    QPointer<CBrokerView> self(this);
    main->ExecuteCommandIn(frame, command);
    if (self) runningMenuCommand_ = running;
}

NamedOrders CBrokerView::MenuRefusal(unsigned command, bool gone)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    const NamedOrders notDone = NamedOrders::Plain(W("Команда не выполнена."));
    const auto refused = [&](std::string reason) { return NamedOrders::Plain(NotDone(std::move(reason))); };
    if (menuRows_->book) {
        const std::string price = Trim(menuRows_->level.price);
        if (gone) return refused(W("Цены ") + price + W(" больше нет в стакане."));
        const bool ownCommand = command == ID_EDIT_ORDER || command == ID_WITHDRAW_ORDER ||
                                command == ID_WITHDRAW_SELECTED || command == ID_RAISE_ORDER ||
                                command == ID_LOWER_ORDER;
        // Every own order the command was chosen for left: named.
        const std::vector<MenuLevel> levels =
            command == ID_WITHDRAW_SELECTED ? menuRows_->levels : std::vector<MenuLevel>{menuRows_->level};
        NamedOrders left;
        bool standing = false;
        for (const MenuLevel& level : levels)
            if (ownCommand && !OwnOrdersStillAt(level, &left).empty()) standing = true;
        if (!standing && !left.Empty()) return left.Then(" ", notDone);
        if (command == ID_WITHDRAW_SELECTED) return refused(W("Своих активных заявок по выбранным ценам больше нет."));
    } else if (gone) {
        if (command == ID_WITHDRAW_SELECTED && !MenuSelected().empty())
            return GoneOrdersText(MenuSelected()).Then(" ", notDone);
        if (!menuRows_->number.empty()) return GoneOrdersText({{menuRows_->key, menuRows_->number}}).Then(" ", notDone);
        if (menuRows_->focus) return refused(W("Выбранной строки больше нет в таблице."));
        return refused(W("Строки, для которой открыто меню, больше нет в таблице."));
    } else if (table) {
        // An order that stopped being active: the commonest reason by far.
        std::lock_guard lock(table->GetRowsLock());
        const CTRow* row = table->GetRowSet() ? table->GetRowSet()->FindRow(menuRows_->key) : nullptr;
        if (row && IsOrderRowInactive(row)) {
            const std::string number = OrderNumberOf(*row);
            return refused(W("Заявка ") + (number.empty() ? std::string() : W("№") + number + " ") +
                           W("больше не активна."));
        }
        if (command == ID_WITHDRAW_SELECTED) return refused(W("Выбранные заявки больше не активны."));
    }
    return refused(W("Строка изменилась, пока меню было открыто, и команда для неё недоступна."));
}

NamedOrders CBrokerView::GoneOrdersText(const std::vector<MenuRow>& gone)
{
    std::vector<std::string> numbers;
    for (const MenuRow& row : gone)
        if (!row.number.empty()) numbers.push_back(W("№") + row.number);
    const std::size_t unnamed = gone.size() - numbers.size();
    return {numbers.size(), [numbers, unnamed](std::size_t shown) {
                std::string text;
                if (!numbers.empty())
                    text = (numbers.size() == 1 ? W("Заявки ") : W("Заявок ")) +
                           FirstNames(
                               numbers.size(), [&](std::size_t i) { return numbers[i]; }, shown, ", ", " ") +
                           W(" больше нет в таблице.");
                if (unnamed > 0) {
                    if (!text.empty()) text += " ";
                    text += W("Выбранных строк, которых больше нет в таблице: ") + std::to_string(unnamed) + ".";
                }
                return text;
            }};
}

void CBrokerView::Refuse(const std::string& reason) { Tell(NotDone(reason)); }

void CBrokerView::Tell(const std::string& text) { Tell(NamedOrders::Plain(text)); }

void CBrokerView::Tell(const NamedOrders& text)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app) return;
    ui::MessageBoxRequest box;
    text.Into(box);
    box.icon = ui::MbIcon::Information;
    box.buttons = ui::MbButtons::Ok;
    app->Boxes().Show(box);
}

}  // namespace kestra::tablewindows
