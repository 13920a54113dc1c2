// The order commands of a table document: orders built from its rows under
// the rows lock and sent or opened after the lock is released, the price
// changes of an order book's own orders, and the default command of a double
// click on a data row.
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Form.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/MembersPositionsForms.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/Transactions.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/OwnOrders.h"
#include "terminal/tablewindows/RowCells.h"
#include "terminal/tablewindows/TableWindows.h"

namespace kestra::tablewindows {
namespace {

const SMainSettings* MainSettingsOf(shell::CBrokerApp* app)
{
    CConfig* config = app ? app->Configuration() : nullptr;
    return config ? &config->Main() : nullptr;
}

// A cell's own value, trimmed: what the server names a book by, never the
// text a window shows for it (grouped digits, a decoded name).
std::string CellValue(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? Trim(*text) : std::string();
}

}  // namespace

const RowOrderParts* CBrokerDoc::OrderParts() const
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    auto* opener = app ? dynamic_cast<TableWindowOpener*>(app->Openers().tables) : nullptr;
    return opener && opener->RowOrders().Complete() ? &opener->RowOrders() : nullptr;
}

RowOrderContext CBrokerDoc::OrderContext() const
{
    const RowOrderParts* parts = OrderParts();
    return parts ? RowOrderContext::From(*parts->services) : RowOrderContext{};
}

bool CBrokerDoc::KillOrderOnEdit() const
{
    const SMainSettings* main = MainSettingsOf(shell::CBrokerApp::Get());
    return main && main->killOrderOnEdit;
}

bool CBrokerDoc::HighlightOwnBids() const
{
    const SMainSettings* main = MainSettingsOf(shell::CBrokerApp::Get());
    return !main || main->highlightOwnBids;
}

std::unique_ptr<orders::COrderData> CBrokerDoc::BuildOrderFromRow(unsigned command, const CTRow* row)
{
    const RowOrderParts* parts = OrderParts();
    if (!parts) return nullptr;
    return tablewindows::BuildOrderFromRow(command, row, TableName(), *parts->services,
                                           RowOrderContext::From(*parts->services));
}

void CBrokerDoc::ExecuteOrderCommand(unsigned command, const RowPick& pick, bool sendNow)
{
    const RowOrderParts* parts = OrderParts();
    if (!parts || !table_ || !table_->GetRowSet()) return;
    const RowOrderContext context = RowOrderContext::From(*parts->services);
    std::optional<RowOrderStep> step;
    {
        // Found and built in one hold: a merge between the two would leave
        // another row where the picked one was. The instrument, its board
        // and the client are looked up in one reference answer.
        const tables::ReferenceReading reading = HoldReferenceSets(parts);
        std::lock_guard lock(table_->GetRowsLock());
        step = PrepareOrderCommandOnRow(command, FindPicked(*table_, pick).row, sendNow, context);
    }
    if (!step) return;
    PartsOrderSink sink(*parts);
    RunOrderStep(std::move(*step), sink);
}

std::optional<RowOrderStep> CBrokerDoc::PrepareOrderCommandOnRow(unsigned command, const CTRow* row, bool sendNow,
                                                                 const RowOrderContext& context)
{
    const RowOrderParts* parts = OrderParts();
    if (!parts || !table_) return std::nullopt;
    return PrepareOrderCommand(command, row, TableName(), table_->GetCaption(), sendNow, KillOrderOnEdit(),
                               *parts->services, context);
}

void CBrokerDoc::ExecuteOrderCommandOnKeys(unsigned command, std::string_view table,
                                           const std::vector<std::string>& keys, bool sendNow)
{
    RunOrderSteps(PrepareOrderCommandOnKeys(command, table, keys, sendNow));
}

std::vector<RowOrderStep> CBrokerDoc::PrepareOrderCommandOnKeys(unsigned command, std::string_view table,
                                                                const std::vector<std::string>& keys, bool sendNow)
{
    const RowOrderParts* parts = OrderParts();
    const auto orders = parts ? parts->services->ServerTableProcess(table) : nullptr;
    if (!orders || !orders->GetRowSet()) return {};
    const RowOrderContext context = RowOrderContext::From(*parts->services);
    // The batch is built under the orders' lock and sent after it is released.
    std::vector<RowOrderStep> steps;
    {
        auto* data = dynamic_cast<CTableData*>(orders.get());
        const std::string caption = data ? data->GetCaption() : std::string(table);
        const tables::ReferenceReading reading = HoldReferenceSets(parts);
        std::lock_guard lock(orders->GetRowsLock());
        for (const std::string& key : keys) {
            const CTRow* row = orders->GetRowSet()->FindRow(key);
            if (!row) continue;
            auto step = PrepareOrderCommand(command, row, table, caption, sendNow, KillOrderOnEdit(), *parts->services,
                                            context);
            if (step) steps.push_back(std::move(*step));
        }
    }
    return steps;
}

void CBrokerDoc::RunOrderSteps(std::vector<RowOrderStep> steps)
{
    const RowOrderParts* parts = OrderParts();
    if (!parts) return;
    const auto sends = static_cast<std::size_t>(std::count_if(
        steps.begin(), steps.end(), [](const RowOrderStep& s) { return s.what != RowOrderStep::What::Open; }));
    // The orders of several rows go as one action: once the means of sending
    // fail, the rest go no more, and one box tells what went.
    std::optional<orders::SeveralOrdersSend> several;
    if (sends > 1 && parts->send) several.emplace(*parts->send);
    PartsOrderSink sink(*parts, several ? &*several : nullptr);
    for (RowOrderStep& step : steps) {
        if (several && several->Stopped() && step.what != RowOrderStep::What::Open) continue;
        RunOrderStep(std::move(step), sink);
    }
    if (several)
        several->Tell(sends, orders::OrdersSentText(several->Sent(), static_cast<int>(sends) - several->Sent()));
}

std::vector<std::unique_ptr<orders::COrderData>> CBrokerDoc::PrepareOrderPriceChanges(
    std::string_view ordersTable, const std::vector<std::string>& keys, const std::string& price)
{
    std::vector<std::unique_ptr<orders::COrderData>> built;
    const RowOrderParts* parts = OrderParts();
    const auto orders = parts ? parts->services->ServerTableProcess(ordersTable) : nullptr;
    if (!orders || !orders->GetRowSet()) return built;
    const RowOrderContext context = RowOrderContext::From(*parts->services);
    const tables::ReferenceReading reading = HoldReferenceSets(parts);
    std::lock_guard lock(orders->GetRowsLock());
    for (const std::string& key : keys) {
        const CTRow* row = orders->GetRowSet()->FindRow(key);
        auto order =
            row ? tablewindows::BuildOrderFromRow(ID_EDIT_ORDER, row, ordersTable, *parts->services, context) : nullptr;
        if (!order) continue;
        order->SetValue("Price", price);
        built.push_back(std::move(order));
    }
    return built;
}

void CBrokerDoc::RunOrderPriceChanges(std::vector<std::unique_ptr<orders::COrderData>> built, const std::string& price,
                                      bool sendNow)
{
    const RowOrderParts* parts = OrderParts();
    if (!parts) return;
    // The changes of several orders go as one action (RunOrderSteps).
    std::optional<orders::SeveralOrdersSend> several;
    if (sendNow && built.size() > 1 && parts->send) several.emplace(*parts->send);
    PartsOrderSink sink(*parts, several ? &*several : nullptr);
    for (auto& order : built) {
        if (several && several->Stopped()) break;
        if (!sendNow) {
            sink.Open(std::move(order));
            continue;
        }
        order->SetDescription(ChangePriceDescription(order->GetParamValue("OrderNum"), price));
        // The instrument's facts go with the order.
        const int kind = order->GetKind();
        std::string_view set = "securities";
        std::string key = order->GetParamValue("SecurityKey");
        if (kind == 34) {
            set = "forts_securities";
            key = PadRight(order->GetParamValue("ISIN"), 25);
        } else if (kind == 44 || kind == 45) {
            set = orders::kDerivativesSecuritiesSet;
        }
        {
            // Read as one answer of the server: a reload waits until the
            // facts are taken.
            const tables::ReferenceReading reading = HoldReferenceSets(parts);
            bool found = false;
            if (CTRowSet* securities = parts->services->ReferenceSet(set)) {
                std::lock_guard lock(securities->GetRowsLock());
                if (const CTRow* row = securities->FindRow(key)) {
                    order->TakeSecurityRow(*row);
                    found = true;
                }
            }
            if (found) order->CompleteSecurityInfo();
        }
        // The change is made on that instrument's row: the send looks it up
        // again with the build and refuses the change by the instrument's
        // name once it has left, so that the price never goes out to
        // another instrument's decimals.
        const std::string shown = kind == 34 ? TrimRight(key) : orders::InstrumentOfKey(key);
        order->SetChosenRows({{std::string(set), std::string(), key, W("Инструмент"), shown}});
        sink.Send(*order);
    }
    if (several)
        several->Tell(built.size(),
                      orders::OrdersSentText(several->Sent(), static_cast<int>(built.size()) - several->Sent()));
}

void CBrokerDoc::OpenPositionForm(const RowPick& pick)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app) return;
    ui::View* view =
        app->OpenMembersPositionsForm(app->GetMembersPositionsTemplate(), W("Изменение позиций пользователя"), true);
    // Only a positions row fills the form; from other tables it opens as it is.
    if (!table_ || TableName() != "MEMBERSPOSITIONS") return;
    auto* formView = dynamic_cast<ui::FormView*>(view);
    if (auto* form = formView ? dynamic_cast<orderforms::FormSetupMembersPositions*>(formView->GetForm()) : nullptr) {
        std::lock_guard lock(table_->GetRowsLock());
        if (const CTRow* row = FindPicked(*table_, pick).row) form->SetPositionRow(row);
    }
}

void CBrokerDoc::RunDefaultCommand(const RowPick& pick)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app || !table_ || !table_->GetRowSet()) return;
    const std::string name = TableName();
    const bool book = CTableProcess::IsBidTable(name);
    const RowOrderParts* parts = OrderParts();
    const auto rows = [&](std::string_view set) { return parts ? parts->services->ReferenceRows(set) : 0; };
    const RowOrderContext context = OrderContext();
    std::string openBook;
    std::string reportNumber;
    std::optional<std::string> sender;
    std::string position;  // the key of the positions row the form shows
    std::optional<RowOrderStep> step;
    unsigned command = 0;
    {
        // The row is found and acted on in this one hold.
        const tables::ReferenceReading reading = HoldReferenceSets(parts);
        std::lock_guard lock(table_->GetRowsLock());
        const PickedRow picked = FindPicked(*table_, pick);
        const CTRow* row = picked.row;
        // An order book's first line runs nothing.
        if (!row || (book && picked.gridRow < 2)) return;
        if (name == "NEWS") {
            table_->ShowNewsText(*row);
            return;
        }
        if (name == "USERMESSAGES") {
            // The answer goes to whoever sent the message.
            const std::string* id = row->GetTextByName("SENDER_ID");
            if (!id) id = row->GetTextByName("ETC_SENDER_ID");
            sender = id ? Trim(*id) : std::string();
        } else if (name == "FO_SECURITIES") {
            // The derivatives book, as a securities row opens its book.
            if (!app->GetCommandContext().grainMode) openBook = BookOfInstrumentRow(*row);
        } else if (name == "ISSUE") {
            openBook = "BIDR" + CellValue(*row, "ID");
        } else if (IsOneOf(name, {"FUTCOMMON", "FUTCOMMONFUT", "FUTCOMMONOPT"})) {
            openBook = "BIDF" + CellValue(*row, "ISIN");
        } else if (name.starts_with("BIDS") || IsOneOf(name, {"ZORDERBOOK", "ZGENACTIVE", "ZGENPOSSIBLE"})) {
            if (rows("accounts") > 0) command = ID_NEW_ORDER;
        } else if (name.starts_with("BIDR")) {
            if (rows("rts_accounts") > 0) command = ID_NEW_RTS_ORDER;
        } else if (name.starts_with("BIDF")) {
            if (rows("forts_accounts") > 0) command = ID_NEW_FORTS_ORDER;
        } else if (name.starts_with("BIDD")) {
            if (rows(orders::kDerivativesAccountsSet) > 0) command = ID_NEW_DERIVATIVES_ORDER;
        } else if (name == "RPTRADES") {
            if (rows("accounts") > 0) command = ID_REPORT_ON_TRADE;
        } else if (name == "RECVREPORTS") {
            // A report received answers a trade: the report on that trade.
            const std::string* status = row->GetTextByName("ETC_STATUS");
            const std::string* number = row->GetTextByName("ETC_REPORTNO");
            if (rows("accounts") > 0 && (!status || Trim(*status) == "O") && number) reportNumber = Trim(*number);
        } else if (OrderTableUses(name) & kDoubleClickEditsOrder) {
            if (!(name == "SHORDERS" && context.onlyConfirmRecv)) command = ID_EDIT_ORDER;
        } else if (name == "RECVCONFIRMORDERS") {
            command = ID_CONFIRM_ORDER;
        } else if (name == "MEMBERSPOSITIONS") {
            if (context.role == "ADMIN" || (context.role == "BROKR" && context.changePos)) command = ID_CHANGE_POSITION;
        }
        if (command == ID_CHANGE_POSITION)
            position = row->GetKey();
        else if (command != 0)
            step = PrepareOrderCommandOnRow(command, row, false, context);
    }
    if (sender) {
        // The dialog is modal: the rows lock is not held while it runs.
        if (shell::IShellDialogs* dialogs = app->Openers().dialogs) dialogs->ShowChatMessage(*sender);
        return;
    }
    if (!reportNumber.empty()) {
        auto* trades = dynamic_cast<CBrokerDoc*>(app->FindTableDocument("RPTRADES"));
        CTableData* table = trades ? trades->GetTable() : nullptr;
        if (!table || !table->GetRowSet()) return;
        std::vector<std::string> keys;
        {
            std::lock_guard lock(table->GetRowsLock());
            const CTRowSet& rows = *table->GetRowSet();
            for (int i = 0; i < rows.GetCount() && keys.empty(); ++i) {
                const std::string* number = rows.GetRow(i)->GetTextByName("ETC_CPREPORTNO");
                if (number && Trim(*number) == reportNumber) keys.push_back(rows.GetRow(i)->GetKey());
            }
        }
        if (!keys.empty()) trades->ExecuteOrderCommandOnKeys(ID_REPORT_ON_TRADE, "RPTRADES", keys, false);
        return;
    }
    if (!openBook.empty()) {
        app->ShowTableWindow(openBook);
    } else if (command == ID_CHANGE_POSITION) {
        // The form opens outside the lock and takes the row found again by its key.
        OpenPositionForm(RowPick::OfKey(position));
    } else if (step && parts) {
        PartsOrderSink sink(*parts);
        RunOrderStep(std::move(*step), sink);
    }
}

}  // namespace kestra::tablewindows
