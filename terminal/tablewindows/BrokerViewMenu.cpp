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
    const std::vector<RowPick> selected = SelectedPicks();

    const RowOrderParts* parts = doc->OrderParts();
    const std::string ordersTable = taken.book ? OwnOrdersTableOf(name) : std::string();
    const auto orders = !ordersTable.empty() && parts ? parts->services->ServerTableProcess(ordersTable) : nullptr;
    std::lock_guard lock(table->GetRowsLock());
    const auto levelOf = [&](const CTRow& row) {
        MenuLevel level;
        level.price = row.GetDisplayTextByName("Price");
        level.buy = IsBookBuyRow(row);
        const std::string* own = row.GetTextByName("OWN_BIDS");
        if (orders && orders->GetRowSet() && own && !own->empty()) {
            std::lock_guard ordersLock(orders->GetRowsLock());
            FindOwnOrdersAtPrice(*orders->GetRowSet(), ordersTable, BookKeyOf(name), level.price, level.buy, level.own,
                                 true);
            for (const std::string& key : level.own) {
                const CTRow* order = orders->GetRowSet()->FindRow(key);
                level.numbers.push_back(order ? OrderNumberOf(*order) : std::string());
            }
        }
        return level;
    };
    const CTRow* clickedRow = FindPicked(*table, clicked).row;
    if (clickedRow) {
        taken.clicked = true;
        if (taken.book) {
            taken.level = levelOf(*clickedRow);
        } else {
            taken.key = clickedRow->GetKey();
            taken.number = OrderNumberOf(*clickedRow);
        }
    }
    std::vector<const CTRow*> selectedRows;
    for (const RowPick& pick : selected)
        if (const CTRow* row = FindPicked(*table, pick).row;
            row && std::find(selectedRows.begin(), selectedRows.end(), row) == selectedRows.end())
            selectedRows.push_back(row);
    taken.singleRow = clickedRow && selectedRows.size() == 1 && selectedRows.front() == clickedRow;
    for (const CTRow* row : selectedRows) {
        if (taken.book)
            taken.levels.push_back(levelOf(*row));
        else
            taken.selected.push_back({row->GetKey(), OrderNumberOf(*row)});
    }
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
    if (!table || !table->GetRowSet()) return false;
    const std::vector<RowPick> picks = SelectedPicks();
    std::lock_guard lock(table->GetRowsLock());
    return std::any_of(picks.begin(), picks.end(),
                       [&](const RowPick& pick) { return FindPicked(*table, pick).row != nullptr; });
}

std::vector<std::string> CBrokerView::OwnOrdersStillAt(const MenuLevel& level, std::string* left) const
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
    for (const std::string& key : level.own)
        if (std::find(now.begin(), now.end(), key) != now.end()) out.push_back(key);
    if (left) {
        const std::string text = LeftOwnOrdersText(level, out);
        if (!left->empty() && !text.empty()) *left += " ";
        *left += text;
    }
    return out;
}

std::string CBrokerView::LeftOwnOrdersText(const MenuLevel& level, const std::vector<std::string>& still)
{
    std::string numbers;
    int count = 0;
    for (std::size_t i = 0; i < level.own.size(); ++i) {
        if (std::find(still.begin(), still.end(), level.own[i]) != still.end()) continue;
        ++count;
        const std::string number = i < level.numbers.size() ? level.numbers[i] : std::string();
        if (number.empty()) continue;
        numbers += numbers.empty() ? " " : ", ";
        numbers += W("№") + number;
    }
    if (count == 0) return {};
    return (count == 1 ? W("Своей активной заявки") : W("Своих активных заявок")) + numbers + W(" по цене ") +
           Trim(level.price) + W(" больше нет.");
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

std::string CBrokerView::MenuRefusal(unsigned command, bool gone)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (menuRows_->book) {
        const std::string price = Trim(menuRows_->level.price);
        if (gone) return NotDone(W("Цены ") + price + W(" больше нет в стакане."));
        const bool ownCommand = command == ID_EDIT_ORDER || command == ID_WITHDRAW_ORDER ||
                                command == ID_WITHDRAW_SELECTED || command == ID_RAISE_ORDER ||
                                command == ID_LOWER_ORDER;
        // Every own order the command was chosen for left: named.
        const std::vector<MenuLevel> levels =
            command == ID_WITHDRAW_SELECTED ? menuRows_->levels : std::vector<MenuLevel>{menuRows_->level};
        std::string left;
        bool standing = false;
        for (const MenuLevel& level : levels)
            if (ownCommand && !OwnOrdersStillAt(level, &left).empty()) standing = true;
        if (!standing && !left.empty()) return NotDone(left);
        if (command == ID_WITHDRAW_SELECTED) return NotDone(W("Своих активных заявок по выбранным ценам больше нет."));
    } else if (gone) {
        if (command == ID_WITHDRAW_SELECTED && !menuRows_->selected.empty())
            return NotDone(GoneOrdersText(menuRows_->selected));
        if (!menuRows_->number.empty()) return NotDone(GoneOrdersText({{menuRows_->key, menuRows_->number}}));
        if (menuRows_->focus) return NotDone(W("Выбранной строки больше нет в таблице."));
        return NotDone(W("Строки, для которой открыто меню, больше нет в таблице."));
    } else if (table) {
        // An order that stopped being active: the commonest reason by far.
        std::lock_guard lock(table->GetRowsLock());
        const CTRow* row = table->GetRowSet() ? table->GetRowSet()->FindRow(menuRows_->key) : nullptr;
        if (row && IsOrderRowInactive(row)) {
            const std::string number = OrderNumberOf(*row);
            return NotDone(W("Заявка ") + (number.empty() ? std::string() : W("№") + number + " ") +
                           W("больше не активна."));
        }
        if (command == ID_WITHDRAW_SELECTED) return NotDone(W("Выбранные заявки больше не активны."));
    }
    return NotDone(W("Строка изменилась, пока меню было открыто, и команда для неё недоступна."));
}

std::string CBrokerView::GoneOrdersText(const std::vector<MenuRow>& gone)
{
    std::string numbers;
    int unnamed = 0;
    for (const MenuRow& row : gone) {
        if (row.number.empty()) {
            ++unnamed;
            continue;
        }
        if (!numbers.empty()) numbers += ", ";
        numbers += W("№");
        numbers += row.number;
    }
    const int named = static_cast<int>(gone.size()) - unnamed;
    std::string text;
    if (named > 0) text = (named == 1 ? W("Заявки ") : W("Заявок ")) + numbers + W(" больше нет в таблице.");
    if (unnamed > 0) {
        if (!text.empty()) text += " ";
        text += W("Выбранных строк, которых больше нет в таблице: ") + std::to_string(unnamed) + ".";
    }
    return text;
}

void CBrokerView::Refuse(const std::string& reason) { Tell(NotDone(reason)); }

void CBrokerView::Tell(const std::string& text)
{
    if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
        app->Boxes().Show(text, {}, ui::MbIcon::Information, ui::MbButtons::Ok);
}

}  // namespace kestra::tablewindows
