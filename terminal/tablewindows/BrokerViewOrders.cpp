// The row commands of a table window: new orders, changes and withdrawals of
// the order in a row, the batch withdrawal of the selected orders, the
// confirmation, refusal, close-position and member-position commands; the
// own orders of an order book (their column, their price changes by command
// or by drag and drop, their withdrawal); and the chart, order-book, alert
// and instrument-removal commands of rows.
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/ui/GridRules.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/Services.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/SellAllOrders.h"
#include "terminal/tablewindows/BidsDrag.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/OwnOrders.h"
#include "terminal/tablewindows/RowCells.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"
#include "terminal/tablewindows/SellAllFilterDlg.h"
#include "terminal/tablewindows/TableGridBinding.h"
#include "terminal/tablewindows/TableWindows.h"

namespace kestra::tablewindows {
namespace {

constexpr const char* kOwnOrdersMime = "application/x-kestra-own-orders";
// The most orders a question names: more lines than any screen shows.
constexpr std::size_t kNamedAtMost = 256;

bool IsBook(std::string_view name) { return CTableProcess::IsBidTable(name); }

// The own orders standing at the selected levels of a book (its selected
// rows that show own orders), level by level, found in one pass over the
// orders. The caller holds both rows locks.
std::vector<std::vector<std::string>> OwnOrdersAtPicks(CTableData& book, const CTRowSet& orders,
                                                       std::string_view ordersTable, std::string_view bookName,
                                                       const std::vector<RowPick>& picks)
{
    std::vector<std::pair<std::string, bool>> levels;
    for (const RowPick& pick : picks) {
        const CTRow* row = FindPicked(book, pick).row;
        const std::string* own = row ? row->GetTextByName("OWN_BIDS") : nullptr;
        if (own && !own->empty()) levels.emplace_back(row->GetDisplayTextByName("Price"), IsBookBuyRow(*row));
    }
    return FindOwnOrdersAtPrices(orders, ordersTable, BookKeyOf(bookName), levels);
}

int Accounts(const CBrokerDoc& doc, std::string_view set)
{
    const RowOrderParts* parts = doc.OrderParts();
    return parts ? parts->services->ReferenceRows(set) : 0;
}

// The sell-all orders of a positions table go out through the program's
// sender, as one action: once the means of sending fail the rest go no
// more, and one box tells what went.
class SellAllSender final : public tables::SellAllServices {
public:
    explicit SellAllSender(const RowOrderParts& parts) : parts_(parts), several_(*parts.send), sink_(parts, &several_)
    {
    }
    tables::ReferenceReading HoldReferenceSets() override { return tablewindows::HoldReferenceSets(&parts_); }
    std::optional<tables::SSellAllSecurity> FindStockSecurity(std::string_view code) override
    {
        orders::OrderServices& s = *parts_.services;
        CTRowSet* securities = s.ReferenceSet("securities");
        const CDataBoards* boards = s.Boards();
        if (!securities || !boards) return std::nullopt;
        tables::BoardReference reference{s.ReferenceSet("boards"), boards, securities};
        const std::string key = tables::FindSecurityKey(reference, code, tables::kMarketStockAndBond);
        if (key.empty()) return std::nullopt;
        std::lock_guard lock(securities->GetRowsLock());
        const CTRow* row = securities->FindRow(key);
        if (!row) return std::nullopt;  // the instruments reloaded without it meanwhile
        const auto text = [row](std::string_view column) {
            const std::string* t = row->GetTextByName(column);
            return t ? *t : std::string();
        };
        return tables::SSellAllSecurity{key, text("etc_lotsize"), text("etc_shortname"), text("etc_boardname")};
    }
    void AddJournalRecord(const std::string& text, int type) override { parts_.services->AddJournalRecord(type, text); }
    void SendOrder(const tables::SSellAllOrder& order) override
    {
        orders::COrderData o(*parts_.services);
        o.SetKind(order.kind);
        o.SetAction(order.action);
        for (const auto& [name, value] : order.parameters)
            o.SetValue(name, value);
        o.SetDescription(order.description);
        sink_.Send(o);
    }
    // Once the `orders` orders built are handed on.
    void Tell(int orders)
    {
        several_.Tell(static_cast<std::size_t>(orders),
                      orders::OrdersSentText(several_.Sent(), orders - several_.Sent()));
    }

private:
    const RowOrderParts& parts_;
    orders::SeveralOrdersSend several_;
    PartsOrderSink sink_;
};

}  // namespace

RowPick CBrokerView::PickOfGridKey(std::string key) const
{
    CBrokerDoc* doc = GetBrokerDoc();
    if (doc && IsBook(doc->TableName())) return RowPick::AtLevel(std::move(key));
    return RowPick::OfKey(std::move(key));
}

RowPick CBrokerView::PickOfGridRow(int gridRow) const
{
    if (gridRow <= 0 || !binding_) return {};
    // A row the focus or the selection is on by the key it was chosen with,
    // any other by the row the grid painted on that line: the table may have
    // put another there since, which the grid has yet to show.
    return PickOfGridKey(binding_->Model().ShownKey(gridRow - 1));
}

int CBrokerView::FocusGridRow() const
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!GetGrid() || !table || !table->GetRowSet()) return 0;
    const RowPick focus = FocusPick();
    std::lock_guard lock(table->GetRowsLock());
    return FindPicked(*table, focus).gridRow;
}

bool CBrokerView::OneCellSelected() const
{
    if (menuRows_) return GetGrid() && menuRows_->oneCell && MenuGridRow() > 0;
    return GetGrid() && grid_->OneCellSelected();
}

RowPick CBrokerView::FocusPick() const
{
    if (menuRows_) return MenuPick();
    return GetGrid() ? PickOfGridKey(grid_->CurrentKey()) : RowPick{};
}

RowPick CBrokerView::SingleSelectedPick() const
{
    if (menuRows_) return menuRows_->singleRow ? MenuPick() : RowPick{};
    if (!GetGrid()) return {};
    // Two rows tell that there is more than one: a large selection is not read whole.
    std::vector<std::pair<int, std::string>> rows = grid_->SelectedRows(2);
    return rows.size() == 1 ? PickOfGridKey(std::move(rows.front().second)) : RowPick{};
}

std::vector<RowPick> CBrokerView::SelectedPicks() const
{
    std::vector<RowPick> out;
    if (menuRows_) {
        for (const MenuLevel& level : menuRows_->levels)
            out.push_back(RowPick::AtLevel(BookLevelKey(level.price, level.buy)));
        for (const MenuRow& row : MenuSelected())
            out.push_back(RowPick::OfKey(row.key));
        return out;
    }
    if (GetGrid())
        for (std::string& key : grid_->SelectedKeys())
            out.push_back(PickOfGridKey(std::move(key)));
    return out;
}

bool CBrokerView::UpdateOwnOrdersColumn()
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* book = doc ? doc->GetTable() : nullptr;
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!book || !book->GetRowSet() || !parts || !IsBook(book->GetTableName())) return false;
    AttachOwnOrders();
    const bool highlight = doc->HighlightOwnBids();
    if (!highlight && !ownOrdersShown_) return false;
    const std::string name = book->GetTableName();
    {
        std::lock_guard lock(book->GetRowsLock());
        const CTHeader& header = book->GetRowSet()->GetHeader();
        if (header.FindColumn("OWN_BIDS") < 0 || header.FindColumn("Price") < 0 || book->GetRowSet()->GetCount() == 0)
            return false;
        std::map<std::string, long long> volumes;
        if (highlight) {
            const std::string ordersTable = OwnOrdersColumnTableOf(name);
            const auto orders = parts->services->ServerTableProcess(ordersTable);
            if (orders && orders->GetRowSet()) {
                std::lock_guard ordersLock(orders->GetRowsLock());
                volumes = OwnVolumesByPrice(*orders->GetRowSet(), ordersTable, BookKeyOf(name),
                                            parts->services->ExtraAccount());
            }
        }
        if (volumes.empty() && !ownOrdersShown_) return false;
        ownOrdersShown_ = !volumes.empty();
        // The book's first row, when it stays fixed, shows no price: the
        // level on it shows no own orders either, lest the trader see his
        // lots at a row without a price.
        const bool firstFixed = std::max(1, book->GetRowSet()->GetFixedRows()) > 1;
        const CTRow* priceHidden = firstFixed && ui::ShowsDash("Price", 1) ? RowAt(*book, 1) : nullptr;
        ApplyOwnVolumes(*book->GetRowSet(), volumes, highlight, priceHidden);
    }
    book->RunExport();
    return true;
}

bool CBrokerView::CollectOwnOrdersUnderFocus() { return ActOnOwnOrdersUnderFocus(nullptr, nullptr); }

bool CBrokerView::ActOnOwnOrdersUnderFocus(NamedOrders* left, const std::function<void(const PickedRow&)>& act)
{
    ownOrders_.clear();
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* book = doc ? doc->GetTable() : nullptr;
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!book || !book->GetRowSet() || !parts || !IsBook(book->GetTableName())) return false;
    const std::string name = book->GetTableName();
    const std::string ordersTable = OwnOrdersTableOf(name);
    const auto orders = ordersTable.empty() ? nullptr : parts->services->ServerTableProcess(ordersTable);
    if (!orders || !orders->GetRowSet()) return false;
    NamedOrders gone;
    bool found = false;
    {
        // The level, its own orders and what the command builds on them in
        // one look at both tables: an order filled or moved between two looks
        // would be acted on though it left, and a price move merged between
        // them would shift every level under the line. What the command
        // builds reads the reference tables of one answer.
        std::optional<tables::ReferenceReading> reading;
        if (act) reading.emplace(HoldReferenceSets(parts));
        std::lock_guard lock(book->GetRowsLock());
        const PickedRow level = FindPicked(*book, SingleSelectedPick());
        if (!level.row) return false;
        std::lock_guard ordersLock(orders->GetRowsLock());
        if (menuRows_) {
            // The own orders that stood at the clicked level, while they still do.
            ownOrders_ = OwnOrdersStillAt(menuRows_->level, &gone);
        } else {
            const std::string* own = level.row->GetTextByName("OWN_BIDS");
            if (!own || own->empty()) return false;
            FindOwnOrdersAtPrice(*orders->GetRowSet(), ordersTable, BookKeyOf(name),
                                 level.row->GetDisplayTextByName("Price"), IsBookBuyRow(*level.row), ownOrders_, true);
        }
        found = !ownOrders_.empty();
        if (found && act) act(level);
    }
    if (left) *left = gone;
    // Every one of them left after the command's rule found some.
    if (!found && left && !gone.Empty()) Tell(gone.Then(" ", NamedOrders::Plain(W("Команда не выполнена."))));
    return found;
}

bool CBrokerView::MoveOwnOrdersToCell(ui::GridCellRef cell)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* book = doc ? doc->GetTable() : nullptr;
    if (cell.row <= 0 || ownOrders_.empty() || !book) return false;
    std::string price;
    const RowPick target = PickOfGridRow(cell.row);
    {
        std::lock_guard lock(book->GetRowsLock());
        const CTRow* row = FindPicked(*book, target).row;
        if (!row) return false;
        price = row->GetDisplayTextByName("Price");
    }
    std::erase(price, ' ');
    QPointer<CBrokerView> self(this);
    if (!MoveOwnOrdersToPrice(price)) return false;
    // The cell dropped on becomes the selection, on its level wherever the
    // book has it by now.
    if (self && GetGrid()) grid_->SetCurrentKey(target.text, cell.column);
    return true;
}

bool CBrokerView::MoveOwnOrdersOneRow(bool up)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* book = doc ? doc->GetTable() : nullptr;
    if (!book || !GetGrid()) return false;
    std::string price, target;
    NamedOrders left;
    std::vector<std::unique_ptr<orders::COrderData>> changes;
    // The neighbouring level's price is read, and the changes built, in the
    // same look as the level and its own orders.
    const bool found = ActOnOwnOrdersUnderFocus(&left, [&](const PickedRow& level) {
        if (up ? level.gridRow < 3 : level.gridRow >= book->GetView().GetCount()) return;
        const CTRow* row = RowAt(*book, up ? level.gridRow - 1 : level.gridRow + 1);
        if (!row) return;
        target = BookLevelKeyOf(*row);
        price = row->GetDisplayTextByName("Price");
        std::erase(price, ' ');
        if (price.empty()) return;
        changes = OwnOrdersPriceChanges(price);
    });
    if (!found || price.empty()) return false;
    const int column = std::max(0, grid_->currentIndex().column());
    QPointer<CBrokerView> self(this);
    doc->RunOrderPriceChanges(std::move(changes), price, true);
    if (!self) return true;
    // The focus goes up with the orders, to their level wherever the book
    // has it by now.
    if (up && GetGrid()) grid_->SetCurrentKey(target, column);
    if (!left.Empty()) Tell(left);
    return true;
}

bool CBrokerView::MoveOwnOrdersToPrice(const std::string& price)
{
    CBrokerDoc* doc = GetBrokerDoc();
    if (price.empty() || ownOrders_.empty() || !doc) return false;
    doc->RunOrderPriceChanges(OwnOrdersPriceChanges(price), price, true);
    return true;
}

std::vector<std::unique_ptr<orders::COrderData>> CBrokerView::OwnOrdersPriceChanges(const std::string& price)
{
    std::vector<std::unique_ptr<orders::COrderData>> changes;
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* book = doc ? doc->GetTable() : nullptr;
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    const std::vector<std::string> keys = std::move(ownOrders_);
    ownOrders_.clear();
    if (price.empty() || keys.empty() || !book || !parts) return changes;
    const std::string ordersTable = OwnOrdersTableOf(book->GetTableName());
    const auto orders = parts->services->ServerTableProcess(ordersTable);
    if (!orders || !orders->GetRowSet()) return changes;
    const tables::ReferenceReading reading = HoldReferenceSets(parts);
    std::lock_guard lock(orders->GetRowsLock());
    const CTRow* first = orders->GetRowSet()->FindRow(keys.front());
    if (!first) return changes;
    std::string current = OwnOrderPrice(*first, ordersTable);
    std::erase(current, ' ');
    if (current != price) changes = doc->PrepareOrderPriceChanges(ordersTable, keys, price);
    return changes;
}

void CBrokerView::WithdrawOwnOrdersUnderPointer()
{
    CBrokerDoc* doc = GetBrokerDoc();
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (ownOrders_.empty() || !doc || !parts) return;
    const std::string ordersTable = OwnOrdersTableOf(doc->TableName());
    const auto orders = parts->services->ServerTableProcess(ordersTable);
    if (!orders || !orders->GetRowSet()) return;
    std::string price;
    {
        std::lock_guard lock(orders->GetRowsLock());
        const CTRow* first = orders->GetRowSet()->FindRow(ownOrders_.front());
        if (!first) return;
        price = OwnOrderPrice(*first, ordersTable);
    }
    AskToWithdrawOwnOrders(ownOrders_, price, {});
}

void CBrokerView::AskToWithdrawOwnOrders(std::vector<std::string> keys, const std::string& price,
                                         const NamedOrders& left)
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!doc || !app || !parts || keys.empty()) return;
    auto asked = std::make_shared<OrdersToWithdraw>();
    asked->table = OwnOrdersTableOf(doc->TableName());
    asked->ownOrders = true;
    asked->keys = std::move(keys);
    if (const auto orders = parts->services->ServerTableProcess(asked->table); orders && orders->GetRowSet()) {
        std::lock_guard lock(orders->GetRowsLock());
        const int column = OrderNumberColumn(orders->GetRowSet()->GetHeader());
        for (const std::string& key : asked->keys) {
            const CTRow* row = orders->GetRowSet()->FindRow(key);
            asked->numbers.push_back(row ? OrderNumberOf(*row, column) : std::string());
        }
    }
    if (AskWithdrawal(asked, left, WithdrawAtPriceQuestion(static_cast<int>(asked->keys.size()), price)) == true)
        WithdrawOrders(*asked);
}

std::optional<bool> CBrokerView::AskWithdrawal(const std::shared_ptr<OrdersToWithdraw>& asked, const NamedOrders& left,
                                               std::string head)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app) return false;
    if (asked->first.empty())
        asked->first.assign(asked->keys.begin(), asked->keys.begin() + static_cast<std::ptrdiff_t>(
                                                                           std::min(asked->keys.size(), kNamedAtMost)));
    const NamedOrders question =
        left.Then("\n", NamedLines(std::move(head), asked->keys.size(), asked->first.size(),
                                   [this, asked](std::size_t i) { return WithdrawalLine(*asked, asked->first[i]); }));
    ui::MessageBoxRequest box;
    question.Into(box);
    box.icon = ui::MbIcon::Question;
    box.buttons = ui::MbButtons::YesNo;
    QPointer<CBrokerView> self(this);
    const bool yes = app->Boxes().Show(box).button == ui::IDYES;
    if (!self) return std::nullopt;
    return yes;
}

std::string CBrokerView::WithdrawalLine(const OrdersToWithdraw& orders, const std::string& key)
{
    CBrokerDoc* doc = GetBrokerDoc();
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!parts || !table) return W("№");
    // Built as the withdrawal will be, for the lines the question shows only.
    std::vector<RowOrderStep> steps;
    std::string number;
    if (orders.ownOrders) {
        steps = doc->PrepareOrderCommandOnKeys(ID_WITHDRAW_ORDER, orders.table, {key}, true);
    } else {
        const tables::ReferenceReading reading = HoldReferenceSets(parts);
        std::lock_guard lock(table->GetRowsLock());
        if (const CTRow* row = ShownRowOfKey(*table, key)) {
            number = OrderNumberOf(*row);
            if (auto step = doc->PrepareOrderCommandOnRow(ID_WITHDRAW_ORDER, row, true, doc->OrderContext()))
                steps.push_back(std::move(*step));
        }
    }
    if (steps.empty() || !steps.front().order) return W("№") + number;
    const orders::COrderData& order = *steps.front().order;
    std::string line = W("№") + Trim(order.GetParamValue("OrderNum"));
    const std::string price = Trim(order.GetParamValue("Price"));
    if (!price.empty()) line += W(", цена ") + price;
    return line;
}

void CBrokerView::WithdrawOrders(const OrdersToWithdraw& orders)
{
    CBrokerDoc* doc = GetBrokerDoc();
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!parts || !table) return;
    std::vector<RowOrderStep> steps;
    std::vector<MenuRow> gone;
    if (orders.ownOrders) {
        const auto ownTable = parts->services->ServerTableProcess(orders.table);
        if (!ownTable || !ownTable->GetRowSet()) return;
        std::vector<std::string> still;
        {
            std::lock_guard lock(ownTable->GetRowsLock());
            for (std::size_t i = 0; i < orders.keys.size(); ++i)
                if (ownTable->GetRowSet()->FindRow(orders.keys[i]))
                    still.push_back(orders.keys[i]);
                else
                    gone.push_back({orders.keys[i], i < orders.numbers.size() ? orders.numbers[i] : std::string()});
        }
        steps = doc->PrepareOrderCommandOnKeys(ID_WITHDRAW_ORDER, orders.table, still, true);
    } else {
        // Each row found again and its withdrawal built in one look at the table.
        const RowOrderContext c = doc->OrderContext();
        const tables::ReferenceReading reading = HoldReferenceSets(parts);
        std::lock_guard lock(table->GetRowsLock());
        for (std::size_t i = 0; i < orders.keys.size(); ++i) {
            const CTRow* row = ShownRowOfKey(*table, orders.keys[i]);
            if (!row) {
                gone.push_back({orders.keys[i], i < orders.numbers.size() ? orders.numbers[i] : std::string()});
                continue;
            }
            // A row no longer active gives no order.
            if (auto step = doc->PrepareOrderCommandOnRow(ID_WITHDRAW_ORDER, row, true, c))
                steps.push_back(std::move(*step));
        }
    }
    QPointer<CBrokerView> self(this);
    doc->RunOrderSteps(std::move(steps));
    // The orders that left while the question was open are not withdrawn.
    if (self && !gone.empty()) Tell(GoneOrdersText(gone));
}

void CBrokerView::OnOrderCommand(unsigned command)
{
    CBrokerDoc* doc = GetBrokerDoc();
    if (!doc) return;
    if (IsBook(doc->TableName()) && (command == ID_EDIT_ORDER || command == ID_WITHDRAW_ORDER)) {
        const std::string ordersTable = OwnOrdersTableOf(doc->TableName());
        const RowOrderParts* parts = doc->OrderParts();
        const auto orders = parts ? parts->services->ServerTableProcess(ordersTable) : nullptr;
        std::string price;
        NamedOrders left;
        std::vector<RowOrderStep> steps;
        std::vector<std::string> keys;
        const bool found = ActOnOwnOrdersUnderFocus(&left, [&](const PickedRow&) {
            if (command == ID_EDIT_ORDER) {
                steps = doc->PrepareOrderCommandOnKeys(ID_EDIT_ORDER, ordersTable, {ownOrders_.front()}, false);
                return;
            }
            // The withdrawals are built once the trader has said yes.
            if (const CTRow* first = orders->GetRowSet()->FindRow(ownOrders_.front()))
                price = OwnOrderPrice(*first, ordersTable);
            keys = ownOrders_;
        });
        if (!found) return;
        if (command == ID_WITHDRAW_ORDER) {
            AskToWithdrawOwnOrders(std::move(keys), price, left);
            return;
        }
        doc->RunOrderSteps(std::move(steps));
        if (!left.Empty()) Tell(left);
        return;
    }
    doc->ExecuteOrderCommand(command, FocusPick(), false);
}

void CBrokerView::AttachOwnOrders()
{
    CBrokerDoc* doc = GetBrokerDoc();
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!parts || !IsBook(doc->TableName()) || !binding_) return;
    if (!bookDrag_) {
        bookDrag_ = std::make_unique<BidsDragController>(binding_->Source(), *this);
        grid_->SetDragController(bookDrag_.get());
        grid_->viewport()->setAcceptDrops(true);
        grid_->viewport()->installEventFilter(this);
    }
    // The own-orders table may open after the book: each refresh tries again.
    if (!ownOrdersTable_.expired()) return;
    const auto orders = parts->services->ServerTableProcess(OwnOrdersColumnTableOf(doc->TableName()));
    if (!orders) return;
    ownOrdersSink_ = std::make_unique<ui::MessageSink>(this);
    ownOrdersSink_->On(CTableProcess::kChangeListenerMessage, [this](ui::Message&) {
        CBrokerDoc* d = GetBrokerDoc();
        if (GetGrid() && d && UpdateOwnOrdersColumn()) grid_->UpdateChangedCells();
    });
    orders->AddChangeListener(ownOrdersSink_->Target());
    ownOrdersTable_ = orders;
}

void CBrokerView::DetachOwnOrders()
{
    if (auto orders = ownOrdersTable_.lock(); orders && ownOrdersSink_)
        orders->RemoveChangeListener(ownOrdersSink_->Target());
    ownOrdersTable_.reset();
    ownOrdersSink_.reset();
    if (bookDrag_ && grid_) {
        grid_->viewport()->removeEventFilter(this);
        if (binding_) grid_->SetDragController(&binding_->Drag());
    }
    bookDrag_.reset();
}

ui::GridCellRef CBrokerView::CellAt(QPoint viewportPos) const
{
    const QModelIndex index = GetGrid() ? grid_->indexAt(viewportPos) : QModelIndex();
    return index.isValid() ? ui::GridCellRef{index.row() + 1, index.column()} : ui::GridCellRef{};
}

bool CBrokerView::OwnOrdersDragOver(QPoint viewportPos)
{
    return bookDrag_ && bookDrag_->OnDragOver(0, CellAt(viewportPos)) == ui::DROPEFFECT_MOVE;
}

bool CBrokerView::OwnOrdersDrop(QPoint viewportPos)
{
    const ui::GridCellRef cell = CellAt(viewportPos);
    return bookDrag_ && cell.row > 0 && bookDrag_->OnDrop(ui::DROPEFFECT_MOVE, cell);
}

bool CBrokerView::eventFilter(QObject* watched, QEvent* event)
{
    if (!bookDrag_ || !grid_ || watched != grid_->viewport()) return ui::View::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressed_ = mouse->button() == Qt::LeftButton;
        pressAt_ = mouse->position().toPoint();
        // The level pressed is the one painted under the pointer, by its key.
        pressedLevel_ = pressed_ ? PickOfGridRow(CellAt(pressAt_).row) : RowPick{};
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            break;
        pressed_ = false;
        // The book may have moved since the press: the drag carries the own
        // orders of the level pressed, wherever it stands now, and nothing
        // when it left; never those of the level the press point shows now.
        const RowPick level = std::exchange(pressedLevel_, {});
        if (level.Empty() || !grid_->SetCurrentKey(level.text, std::max(CellAt(pressAt_).column, 0))) break;
        const ui::GridCellRef cell{grid_->currentIndex().row() + 1, grid_->currentIndex().column()};
        CollectOwnOrdersUnderFocus();
        if (bookDrag_->OnBeginDrag(cell) != ui::DROPEFFECT_MOVE || !bookDrag_->IsDraggingOwnOrders()) break;
        auto* drag = new QDrag(grid_);
        auto* data = new QMimeData;
        data->setData(kOwnOrdersMime, QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        bookDrag_->OnDragCancel();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasFormat(kOwnOrdersMime)) break;
        drag->setDropAction(Qt::MoveAction);
        drag->setAccepted(OwnOrdersDragOver(drag->position().toPoint()));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(kOwnOrdersMime)) break;
        drop->setDropAction(Qt::MoveAction);
        drop->setAccepted(OwnOrdersDrop(drop->position().toPoint()));
        return true;
    }
    default: break;
    }
    return ui::View::eventFilter(watched, event);
}

void CBrokerView::RegisterOrderCommands()
{
    // ---- new orders, changes and withdrawals of the row in focus
    for (unsigned id : {ID_NEW_ORDER, ID_NEW_STOP_ORDER, ID_NEW_EXECUTION_ORDER, ID_NEW_LINKED_ORDER, ID_NEW_RTS_ORDER,
                        ID_NEW_OFF_SYSTEM_ORDER, ID_NEW_MICEX_ORDER, ID_NEW_FAST_ORDER, ID_NEW_TRAILING_STOP,
                        ID_NEW_REPO_CP_ORDER, ID_EDIT_ORDER, ID_WITHDRAW_ORDER})
        OnCommand(id, [this, id] { OnOrderCommand(id); });
    const auto editRule = [this](ui::CmdUI& ui) {
        ui.enabled = false;
        CBrokerDoc* doc = GetBrokerDoc();
        CTableData* table = doc ? doc->GetTable() : nullptr;
        if (!table || !GetGrid()) return;
        const std::string name = doc->TableName();
        const bool book = IsBook(name);
        if (book && doc->HighlightOwnBids()) CollectOwnOrdersUnderFocus();
        const RowOrderContext c = doc->OrderContext();
        if (ui.id == ID_EDIT_ORDER && c.onlyConfirmRecv) return;
        if (!OneCellSelected() || c.Guest() || c.role.empty()) return;
        {
            std::lock_guard lock(table->GetRowsLock());
            const CTRow* focus = FindPicked(*table, FocusPick()).row;
            if (!focus || table->GetView().GetCount() == 0 || IsOrderRowInactive(focus)) return;
        }
        if (OrderTableUses(name) & kEditsFocusedOrder)
            ui.enabled = Accounts(*doc, "accounts") > 0;
        else if (name == "QUOTE")
            ui.enabled = Accounts(*doc, "rts_accounts") > 0;
        else if (name == "SENDCONFIRMORDERS" || name == "RECVCONFIRMORDERS")
            ui.enabled = c.role == "FIRMA" && Accounts(*doc, "accounts") > 0;
        else
            ui.enabled = book && !ownOrders_.empty();
    };
    CommandTarget::OnUpdate(ID_EDIT_ORDER, editRule);
    CommandTarget::OnUpdate(ID_WITHDRAW_ORDER, editRule);

    // ---- confirmation
    CommandTarget::OnUpdate(ID_CONFIRM_ORDER, [this](ui::CmdUI& ui) {
        CBrokerDoc* doc = GetBrokerDoc();
        CTableData* table = doc ? doc->GetTable() : nullptr;
        ui.enabled = false;
        if (!table || !GetGrid() || doc->TableName() != "RECVCONFIRMORDERS" || doc->OrderContext().role != "FIRMA")
            return;
        std::lock_guard lock(table->GetRowsLock());
        ui.enabled =
            FindPicked(*table, FocusPick()).row && !IsOrderRowInactive(FindPicked(*table, SingleSelectedPick()).row);
    });
    OnCommand(ID_CONFIRM_ORDER, [this] {
        if (CBrokerDoc* doc = GetBrokerDoc()) doc->ExecuteOrderCommand(ID_CONFIRM_ORDER, FocusPick(), false);
    });

    // ---- withdrawing the selected orders
    CommandTarget::OnUpdate(ID_WITHDRAW_SELECTED, [this](ui::CmdUI& ui) { ui.enabled = AnySelectedOrderToWithdraw(); });
    OnCommand(ID_WITHDRAW_SELECTED, [this] { WithdrawSelectedOrders(); });

    // ---- refusing a negotiated trade
    const auto refusal = [this](bool checkRow) {
        CBrokerDoc* doc = GetBrokerDoc();
        CTableData* table = doc ? doc->GetTable() : nullptr;
        if (!table || !GetGrid()) return false;
        const RowOrderContext c = doc->OrderContext();
        if (!c.negotiatedDeals || c.onlyConfirmRecv || c.marketMode != 0 || c.version < SVersion(20) ||
            (c.role != "FIRMA" && c.role != "BROKR") || doc->TableName() != "RPTRADES")
            return false;
        if (!checkRow) return true;
        std::lock_guard lock(table->GetRowsLock());
        const CTRow* row = FindPicked(*table, SingleSelectedPick()).row;
        const std::string* status = row ? row->GetTextByName("ETC_STATUS") : nullptr;
        return status && Trim(*status) == "U";
    };
    CommandTarget::OnUpdate(ID_REFUSE_TRADE, [refusal](ui::CmdUI& ui) { ui.enabled = refusal(true); });
    OnCommand(ID_REFUSE_TRADE, [this, refusal] {
        if (CBrokerDoc* doc = GetBrokerDoc(); doc && refusal(false))
            doc->ExecuteOrderCommand(ID_REFUSE_TRADE_ORDER, SingleSelectedPick(), false);
    });

    // ---- closing a position
    CommandTarget::OnUpdate(ID_CLOSE_POSITION, [this](ui::CmdUI& ui) {
        CBrokerDoc* doc = GetBrokerDoc();
        CTableData* table = doc ? doc->GetTable() : nullptr;
        ui.enabled = false;
        if (!table || !GetGrid() || doc->TableName() != "MEMBERSPOSITIONS") return;
        const RowOrderContext c = doc->OrderContext();
        if (c.marketMode == 2 || c.Guest() || c.role.empty()) return;
        std::lock_guard lock(table->GetRowsLock());
        const CTRow* row = FindPicked(*table, SingleSelectedPick()).row;
        const std::string* currency = row ? row->GetTextByName("CURRCODE") : nullptr;
        const std::string* netto = row ? row->GetTextByName("NETTO") : nullptr;
        ui.enabled = currency && netto && Trim(*currency) != "SUR" && AtoI(Trim(*netto)) != 0;
    });
    OnCommand(ID_CLOSE_POSITION, [this] {
        if (CBrokerDoc* doc = GetBrokerDoc()) doc->ExecuteOrderCommand(ID_NEW_ORDER, SingleSelectedPick(), false);
    });

    // ---- selling every position
    CommandTarget::OnUpdate(ID_SELL_ALL, [this](ui::CmdUI& ui) { ui.enabled = MaySellAll(); });
    OnCommand(ID_SELL_ALL, [this] { SellAllPositions(); });

    // ---- the member-position form
    // Filled from the single selected row of a positions table.
    OnCommand(ID_CHANGE_POSITION, [this] {
        if (CBrokerDoc* doc = GetBrokerDoc()) doc->OpenPositionForm(SingleSelectedPick());
    });

    // ---- raising and lowering own orders by one row
    const auto moveRule = [this](ui::CmdUI& ui) {
        CBrokerDoc* doc = GetBrokerDoc();
        CTableData* book = doc ? doc->GetTable() : nullptr;
        ui.enabled = false;
        if (!book || !GetGrid() || !IsBook(doc->TableName()) || !CollectOwnOrdersUnderFocus()) return;
        // Rows counted in the book as it is now, as the command will count them.
        std::lock_guard lock(book->GetRowsLock());
        const int focus = FindPicked(*book, FocusPick()).gridRow;
        ui.enabled = focus > 0 && (ui.id == ID_RAISE_ORDER ? focus >= 3 : focus < book->GetView().GetCount());
    };
    CommandTarget::OnUpdate(ID_RAISE_ORDER, moveRule);
    CommandTarget::OnUpdate(ID_LOWER_ORDER, moveRule);
    for (unsigned id : {ID_RAISE_ORDER, ID_LOWER_ORDER})
        OnCommand(id, [this, id] { MoveOwnOrdersOneRow(id == ID_RAISE_ORDER); });

    // ---- charts, books, alerts and the instrument choice
    for (unsigned id : {ID_BUILD_CHART, ID_SHOW_BOOK}) {
        CommandTarget::OnUpdate(id, [this](ui::CmdUI& ui) {
            CBrokerDoc* doc = GetBrokerDoc();
            ui.enabled = false;
            if (!doc) return;
            const std::string name = doc->TableName();
            if (ui.id == ID_BUILD_CHART && IsBook(name) && name.size() > 4) {
                ui.enabled = true;
                return;
            }
            ui.enabled = OneCellSelected() && IsChartableTable(name, ui.id == ID_BUILD_CHART ? kChartMode : kBookMode,
                                                               doc->OrderContext().marketMode);
        });
        OnCommand(id, [this, id] { OpenChartOfFocusRow(id == ID_BUILD_CHART ? kChartMode : kBookMode); });
    }
    CommandTarget::OnUpdate(ID_ADD_ALERT, [this](ui::CmdUI& ui) {
        CBrokerDoc* doc = GetBrokerDoc();
        shell::CBrokerApp* app = shell::CBrokerApp::Get();
        shell::IAlertWindows* alerts = app ? app->Openers().alerts : nullptr;
        ui.enabled = doc && alerts && alerts->IsSpectatorTable(doc->TableName());
    });
    OnCommand(ID_ADD_ALERT, [this] { AddAlertForSelection(); });
    CommandTarget::OnUpdate(ID_REMOVE_INSTRUMENTS,
                            [this](ui::CmdUI& ui) { ui.enabled = GetGrid() && FocusGridRow() > 0; });
    OnCommand(ID_REMOVE_INSTRUMENTS, [this] { RemoveSelectedInstruments(); });
}

std::pair<int, int> CBrokerView::CountSelectedOrders(SelectedOrders* out)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!table || !table->GetRowSet() || !parts || !GetGrid()) return {0, 0};
    const RowOrderContext c = doc->OrderContext();
    if (c.Guest() || c.role.empty()) return {0, 0};
    const std::string name = doc->TableName();
    if (IsBook(name)) {
        const std::string ordersTable = OwnOrdersTableOf(name);
        const auto orders = ordersTable.empty() ? nullptr : parts->services->ServerTableProcess(ordersTable);
        if (!orders || !orders->GetRowSet()) return {0, 0};
        const std::vector<RowPick> selected = SelectedPicks();
        std::vector<std::string> found;
        // The own orders are found in one look at the orders (and, by the
        // grid's rows, at the book).
        std::lock_guard lock(table->GetRowsLock());
        std::lock_guard ordersLock(orders->GetRowsLock());
        if (menuRows_) {
            // The own orders that stood at the selected levels, while they
            // still do; those that left are named.
            NamedOrders left;
            std::unordered_set<std::string> seen;
            for (const MenuLevel& level : menuRows_->levels)
                for (std::string& key : OwnOrdersStillAt(level, &left))
                    if (seen.insert(key).second) found.push_back(std::move(key));
            if (out) out->left = left;
        } else {
            for (std::vector<std::string>& keys :
                 OwnOrdersAtPicks(*table, *orders->GetRowSet(), ordersTable, name, selected))
                for (std::string& key : keys)
                    found.push_back(std::move(key));
        }
        if (out) {
            out->orders.table = ordersTable;
            out->orders.ownOrders = true;
            const int column = OrderNumberColumn(orders->GetRowSet()->GetHeader());
            for (const std::string& key : found) {
                const CTRow* row = orders->GetRowSet()->FindRow(key);
                out->orders.numbers.push_back(row ? OrderNumberOf(*row, column) : std::string());
            }
            out->orders.keys = found;
        }
        return {static_cast<int>(found.size()), 0};
    }
    const bool orderTable = WithdrawsSelectedOrders(name, c.role);
    // The selected rows read once, in the order shown; those that left while
    // the menu was open are named.
    int count = 0, inactive = 0;
    std::vector<MenuRow> gone;
    const auto takeRow = [&](const CTRow& row, const std::string& key, const std::string* number, int column) {
        ++count;
        if (IsOrderRowInactive(&row)) {
            ++inactive;
            return;
        }
        if (!out || !orderTable) return;
        out->orders.keys.push_back(key);
        out->orders.numbers.push_back(number ? *number : OrderNumberOf(row, column));
    };
    if (menuRows_) {
        const std::vector<MenuRow>& rows = MenuSelected();
        std::lock_guard lock(table->GetRowsLock());
        for (const MenuRow& row : rows)
            if (const CTRow* r = ShownRowOfKey(*table, row.key))
                takeRow(*r, row.key, &row.number, -1);
            else
                gone.push_back(row);
    } else if (ReadsSelectionByWalk()) {
        // Many rows selected: the table walked, each row asked whether it
        // is selected; no row is looked up by its key. Their numbers are not
        // read, nor are they put in the order shown but the first ones the
        // question names.
        const ui::GridSelection::Reader reader = grid_->SelectionReader();
        const auto selected = [&reader](const std::string& key, int line) { return reader.Holds(key, line); };
        const bool keyed = binding_->Source().RowsHaveKeys();
        const int lines = grid_->GetGridModel()->rowCount();
        static const std::string kNoKey;
        std::lock_guard lock(table->GetRowsLock());
        const CTRowSet& rows = *table->GetRowSet();
        const int status = OrderStatusColumn(rows.GetHeader());
        const auto take = [&](const CTRow& row, const std::string& key) {
            ++count;
            if (IsOrderRowInactive(row, status)) {
                ++inactive;
                return;
            }
            if (out && orderTable) out->orders.keys.push_back(key);
        };
        const auto shownFirst = [&](int line, const CTRow& row) {
            if (line >= lines || out->orders.first.size() >= kNamedAtMost) return false;
            const std::string& key = keyed ? row.GetKey() : kNoKey;
            if (row.GetMark() != 0 && selected(key, line) && !IsOrderRowInactive(row, status))
                out->orders.first.push_back(key);
            return true;
        };
        if (keyed && table->GetView().GetMode() == CTRowSetView::kAll) {
            // Rows in the order they are kept, the cheapest to read, asked
            // about together (a row named by no key is selected by its line,
            // which this order does not give); then the first ones shown,
            // for the question to name.
            std::vector<const CTRow*> shown;
            std::vector<const std::string*> keys;
            shown.reserve(static_cast<std::size_t>(rows.GetCount()));
            keys.reserve(static_cast<std::size_t>(rows.GetCount()));
            rows.ForEachRow([&](const CTRow& row) {
                if (row.GetMark() == 0 || row.GetKey().empty()) return;
                shown.push_back(&row);
                keys.push_back(&row.GetKey());
            });
            if (out && orderTable) out->orders.keys.reserve(std::min(keys.size(), reader.Named()));
            reader.HoldsEach(keys, [&](std::size_t i) { take(*shown[i], *keys[i]); });
            if (out && orderTable) table->GetView().ForEachLineFrom(0, shownFirst);
        } else {
            table->GetView().ForEachLineFrom(0, [&](int line, const CTRow& row) {
                if (line >= lines) return false;
                const std::string& key = keyed ? row.GetKey() : kNoKey;
                if (row.GetMark() != 0 && selected(key, line)) take(row, key);
                return true;
            });
        }
    } else {
        const std::vector<std::string> keys = grid_->SelectedKeys();
        std::lock_guard lock(table->GetRowsLock());
        const int column = OrderNumberColumn(table->GetRowSet()->GetHeader());
        for (const std::string& key : keys)
            if (const CTRow* row = ShownRowOfKey(*table, key)) takeRow(*row, key, nullptr, column);
    }
    if (out) out->orders.table = name;
    if (out && !gone.empty()) out->left = GoneOrdersText(gone);
    if (count == 0 || inactive == count || !orderTable) return {0, 0};
    return {count, inactive};
}

bool CBrokerView::ReadsSelectionByWalk() const
{
    // A walk costs a look at the selection a line; finding a row by its key
    // costs a look-up of its line, some tens of times dearer.
    constexpr std::size_t kLinesPerRowFound = 16;
    if (!GetGrid() || !grid_->GetGridModel()) return false;
    return grid_->RowsNamed(grid_->SelectionNow()) * kLinesPerRowFound >=
           static_cast<std::size_t>(grid_->GetGridModel()->rowCount());
}

bool CBrokerView::AnySelectedOrderToWithdraw()
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!table || !table->GetRowSet() || !parts || !GetGrid()) return false;
    const RowOrderContext c = doc->OrderContext();
    if (c.Guest() || c.role.empty()) return false;
    const std::string name = doc->TableName();
    if (IsBook(name)) {
        // A book's levels are few: the own orders at them are looked for
        // until some are found.
        const std::string ordersTable = OwnOrdersTableOf(name);
        const auto orders = ordersTable.empty() ? nullptr : parts->services->ServerTableProcess(ordersTable);
        if (!orders || !orders->GetRowSet()) return false;
        if (menuRows_)
            return std::any_of(menuRows_->levels.begin(), menuRows_->levels.end(),
                               [&](const MenuLevel& level) { return !OwnOrdersStillAt(level).empty(); });
        const std::vector<RowPick> selected = SelectedPicks();
        std::lock_guard lock(table->GetRowsLock());
        std::lock_guard ordersLock(orders->GetRowsLock());
        const auto found = OwnOrdersAtPicks(*table, *orders->GetRowSet(), ordersTable, name, selected);
        return std::any_of(found.begin(), found.end(),
                           [](const std::vector<std::string>& keys) { return !keys.empty(); });
    }
    const bool orderTable = WithdrawsSelectedOrders(name, c.role);
    if (!orderTable) return false;
    // An active order among the selected rows, read until one is found.
    if (menuRows_) return AnyMenuSelected([](const CTRow& row) { return !IsOrderRowInactive(&row); });
    std::lock_guard lock(table->GetRowsLock());
    const auto active = [&](const std::string& key) {
        const CTRow* row = ShownRowOfKey(*table, key);
        return row && !IsOrderRowInactive(row);
    };
    bool any = false;
    grid_->ForEachSelectedRow([&](int, const std::string& key) { return !(any = active(key)); });
    return any;
}

void CBrokerView::WithdrawSelectedOrders()
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    SelectedOrders selected;
    const auto [count, inactive] = CountSelectedOrders(&selected);
    // The question names the orders that go, as many as fit on the screen,
    // and what the trader selected that is no longer there; the withdrawals
    // are built when he says yes, of the orders still there then.
    if (doc && app && count > 0 && !selected.orders.keys.empty()) {
        auto asked = std::make_shared<OrdersToWithdraw>(std::move(selected.orders));
        const std::optional<bool> yes = AskWithdrawal(asked, selected.left, WithdrawSelectedQuestion(count, inactive));
        if (!yes) return;
        if (*yes) WithdrawOrders(*asked);
    }
    if (GetGrid()) grid_->clearSelection();
}

bool CBrokerView::MaySellAll() const
{
    // A market sell of every position is the user's right "right_DU". The
    // settings store's index-orders and portfolio-orders switches, which
    // would offer it too, are off: nothing turns them on, and the switches
    // the order forms use for their kinds (instruments loaded, a broker's
    // role) grant no right to sell everything.
    CBrokerDoc* doc = GetBrokerDoc();
    return doc && doc->OrderParts() && doc->TableName() == "MEMBERSPOSITIONS" && doc->OrderContext().rightDU;
}

void CBrokerView::SellAllPositions()
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    const RowOrderParts* parts = doc ? doc->OrderParts() : nullptr;
    if (!table || !app || !parts || !parts->send || !MaySellAll()) return;
    ui::MessageBoxRequest question;
    question.text = W("Вы уверены, что хотите ПРОДАТЬ все ЦБ по рыночной стоимости?");
    question.icon = ui::MbIcon::Question;
    question.buttons = ui::MbButtons::YesNo;
    question.checkText = W("Фильтровать");
    const ui::MessageBoxResult answer = app->Boxes().Show(question, this);
    if (answer.button != ui::IDYES) return;
    std::string account, client;
    if (answer.checked) {
        const CTRowSet* accounts = parts->services->ReferenceSet("accounts");
        if (!accounts) return;
        CDlgSellAllFilter filter(*accounts, app->GetMainFrame());
        if (filter.DoModal() != ui::IDOK) return;
        account = filter.Account();
        client = filter.Client();
    }
    SellAllSender sender(*parts);
    // The chosen trade account is what a security position's "CURRCODE" holds.
    sender.Tell(table->BuildSellAllOrders(account, client, sender));
}

void CBrokerView::OpenChartOfFocusRow(int mode)
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!doc || !app) return;
    if (!GetGrid() || !table) {
        app->Boxes().Show(ChartErrorText(1), {}, ui::MbIcon::Error);
        return;
    }
    const std::string name = doc->TableName();
    if (mode == kChartMode && IsBook(name)) {
        app->ShowChart(ChartKeyOfBook(name));
        return;
    }
    const RowOrderParts* parts = doc->OrderParts();
    if (!parts) return;
    const ChartLookupSettings settings = CurrentChartLookup(*app, doc->OrderContext().marketMode);
    ChartTarget target;
    {
        // The row's instrument found by its board and code in one answer.
        const tables::ReferenceReading reading = HoldReferenceSets(parts);
        std::lock_guard lock(table->GetRowsLock());
        target = ChartTargetForRow(FindPicked(*table, FocusPick()).row, mode, name, *parts->services, settings);
    }
    OpenChartTarget(*app, target, mode);
}

void CBrokerView::AddAlertForSelection()
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    shell::IAlertWindows* alerts = app ? app->Openers().alerts : nullptr;
    if (!table || !alerts || !alerts->IsSpectatorTable(doc->TableName())) return;
    std::vector<std::string> keys;
    {
        std::lock_guard lock(table->GetRowsLock());
        if (const CTRow* row = FindPicked(*table, SingleSelectedPick()).row) keys.push_back(row->GetKey());
    }
    alerts->AddAlertRule(doc->TableName(), keys);
}

void CBrokerView::RemoveSelectedInstruments()
{
    CBrokerDoc* doc = GetBrokerDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    CDataStorage* data = app ? app->Storage() : nullptr;
    CTRowSet* securities = data ? data->GetReferenceSet("securities") : nullptr;
    if (!table || !securities || !GetGrid()) return;
    std::vector<std::string> removed;
    const std::vector<RowPick> selected = SelectedPicks();
    {
        // The marks are written and every filter table's marks kept with the
        // settings in one answer: a reload reads the kept marks back into
        // the rows it reads.
        const tables::ReferenceReading reading = app->HoldReferenceSets(true);
        {
            std::lock_guard lock(table->GetRowsLock());
            const CTHeader& header = table->GetRowSet()->GetHeader();
            const int board = header.GetBoardColumn(), code = header.GetSecurityColumn();
            if (board >= 0 && code >= 0) {
                std::lock_guard securitiesLock(securities->GetRowsLock());
                for (const RowPick& pick : selected) {
                    const CTRow* row = FindPicked(*table, pick).row;
                    if (!row) continue;
                    const std::string key =
                        PadRight(Trim(row->GetText(board)), 4) + PadRight(Trim(row->GetText(code)), 12);
                    if (CTRow* instrument = securities->FindRow(key)) {
                        instrument->SetMark(0);
                        removed.push_back(key);
                    }
                }
            }
        }
        if (CConfig* settings = app->Configuration()) settings->SaveLocalTables();
    }
    for (const std::string& key : removed) {
        if (ui::Document* book = app->FindTableDocument("BIDS" + key)) book->OnCloseDocument();
        if (ui::Document* chart = app->FindChartDocument(key)) chart->OnCloseDocument();
    }
    data->ClearFilterSent(CDataStorage::kSecuritiesFilter);
    data->WakeWorker();
    grid_->clearSelection();
}

}  // namespace kestra::tablewindows
