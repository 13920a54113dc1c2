#include "terminal/shell/ShellOrderForms.h"

#include <algorithm>

#include "terminal/orderforms/ImportOrdersDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/shell/ShellTestOrders.h"

#include "platform/Cp1251.h"
#include "terminal/core/Log.h"
#include "terminal/core/Net.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderFileLines.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/DataStoreServices.h"

namespace kestra::shell {

namespace {

CDataStorage* StoreOf(CBrokerApp& app)
{
    auto* store = dynamic_cast<ShellDataStore*>(app.DataStore());
    return store ? &store->Store() : nullptr;
}

int Rows(CBrokerApp& app, std::string_view table)
{
    IDataStore* store = app.DataStore();
    return store ? store->RowCount(table) : 0;
}

// An order being prepared by a new-order command.
class OrderDraft final : public IOrderDraft {
public:
    explicit OrderDraft(orders::OrderServices& services) : order(std::make_unique<orders::COrderData>(services)) {}
    void SetKind(int kind) override { order->SetKind(kind); }
    void SetAction(int action) override { order->SetAction(action); }
    // A new order's look-up of the values last used waits for a reload of
    // the lists under way: it never takes a row coming back for one gone.
    void FillFromTableRow() override
    {
        const tables::ReferenceReading reading = order->Services().HoldReferenceSets(true);
        order->FillFromTableRow(nullptr, false);
    }

    std::unique_ptr<orders::COrderData> order;
};

// The derivatives market's table an order's set name stands for; empty for
// a reference set.
std::string_view DerivativesSet(std::string_view name)
{
    if (name == orders::kDerivativesSecuritiesSet) return "fo_secinfo";
    if (name == orders::kDerivativesAccountsSet) return "fo_accounts";
    return {};
}

}  // namespace

std::string ShellOrderServices::SessionParameter(std::string_view name) const
{
    ISession* session = SessionOf(app_);
    return session ? session->Variable(name) : std::string();
}

std::string ShellOrderServices::UserRole() const
{
    ISession* session = SessionOf(app_);
    return session ? session->RoleCode() : std::string();
}

std::string ShellOrderServices::LoginName() const
{
    ISession* session = SessionOf(app_);
    return session ? session->UserName() : std::string();
}

bool ShellOrderServices::HasUserRight(std::string_view right) const
{
    // The rights come from the login, as the session keeps them.
    ISession* session = SessionOf(app_);
    if (!session) return false;
    const UserRights rights = session->Rights();
    for (std::size_t i = 0; i < kUserRightDefs.size(); ++i)
        if (kUserRightDefs[i].name == right) return rights[i] != 0;
    return false;
}

std::string ShellOrderServices::AccountType() const
{
    ISettingsStore* settings = app_.Settings();
    return settings ? settings->GetAccountType() : std::string();
}

bool ShellOrderServices::ReplaceCounterpartyBuySell() const
{
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    return settings && settings->Config().Main().replaceCpBs;
}

std::string ShellOrderServices::ExtraAccount() const
{
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    return settings ? settings->Config().Main().extraAccount : std::string();
}

orders::OrderSwitches ShellOrderServices::Switches() const
{
    orders::OrderSwitches s;
    const std::string role = UserRole();
    s.negotiatedDeals =
        role == "FIRMA" || role == "BROKR" || ((role == "CLIEN" || role == "SUBRK") && SessionParameter("Repo") == "1");
    // Index orders go with the stock market's instruments; portfolio orders of
    // account groups are a broker's tool.
    s.indexOrders = Rows(app_, "securities") > 0;
    s.portfolioOrders = role == "BROKR" || role == "FIRMA";
    s.rts = Rows(app_, "rts_securities") > 0 && Rows(app_, "rts_boards") > 0;
    s.forts = Rows(app_, "forts_securities") > 0 && Rows(app_, "forts_boards") > 0;
    return s;
}

std::string ShellOrderServices::LastUsedValue(std::string_view name) const
{
    // The order defaults kept with the main settings ("mapOD"), so they outlive the session.
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    if (!settings) return {};
    const std::map<std::string, std::string>& values = settings->Config().Main().mapOD;
    auto it = values.find(std::string(name));
    return it == values.end() ? std::string() : it->second;
}

void ShellOrderServices::SetLastUsedValue(std::string_view name, std::string_view value)
{
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    if (!settings) return;
    // The map is kept as name, 0x02, value, 0x02: a control byte in a value
    // would break it apart when it is read back, so such a value is not kept.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
    if (std::any_of(name.begin(), name.end(), control) || std::any_of(value.begin(), value.end(), control)) return;
    settings->Config().Main().mapOD[std::string(name)] = std::string(value);
}

SGrainPurchase ShellOrderServices::GrainPurchase() const
{
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    return settings ? settings->Config().GrainPurchase() : SGrainPurchase{};
}

void ShellOrderServices::SetGrainPurchase(const SGrainPurchase& choice)
{
    if (auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings()))
        settings->Config().GrainPurchase() = choice;
}

CTRowSet* ShellOrderServices::ServerTable(std::string_view name) const
{
    CDataStorage* store = StoreOf(app_);
    if (!store) return nullptr;
    const CDataStorage::TablePtr table = store->FindTable(name);
    return table ? table->GetRowSet() : nullptr;
}

std::shared_ptr<CTableProcess> ShellOrderServices::ServerTableProcess(std::string_view name) const
{
    CDataStorage* store = StoreOf(app_);
    return store ? store->FindTable(name) : nullptr;
}

CTRowSet* ShellOrderServices::ReferenceSet(std::string_view name) const
{
    CDataStorage* store = StoreOf(app_);
    if (!store) return nullptr;
    // The derivatives market's tables are kept apart from the reference sets.
    if (const std::string_view derivatives = DerivativesSet(name); !derivatives.empty())
        return store->GetTableFactory().FindDerivativesSet(derivatives);
    return store->GetReferenceSet(name);
}

int ShellOrderServices::ReferenceRows(std::string_view name) const
{
    // Counted as the data store counts every set it reloads: from the last
    // whole answer, the derivatives market's tables too.
    const std::string_view derivatives = DerivativesSet(name);
    return Rows(app_, derivatives.empty() ? name : derivatives);
}

tables::ReferenceReading ShellOrderServices::HoldReferenceSets(bool wait) const { return app_.HoldReferenceSets(wait); }

void ShellOrderServices::RefillBeforeCommand() { app_.RefillBeforeCommand(); }

const CDataBoards* ShellOrderServices::Boards() const
{
    CDataStorage* store = StoreOf(app_);
    return store ? &store->GetBoards() : nullptr;
}

const CEnumData* ShellOrderServices::Enumeration(std::string_view name) const
{
    CDataStorage* store = StoreOf(app_);
    return store ? store->FindEnumeration(name) : nullptr;
}

int ShellOrderServices::BoardMarketFlags(std::string_view board) const
{
    CDataStorage* store = StoreOf(app_);
    return store ? store->GetBoardMarketFlags(board) : 0;
}

int ShellOrderServices::InstrumentClass(const CTRow& row) const
{
    CDataStorage* store = StoreOf(app_);
    return store ? store->ClassifySecurityRow(&row) : 0;
}

void ShellOrderServices::AddJournalRecord(int type, const std::string& text)
{
    if (IDataStore* store = app_.DataStore()) store->AddJournalRecord(type, text);
}

void ShellOrderServices::ShowWarning(const std::string& text)
{
    app_.Boxes().Show(text, W("Заявка"), ui::MbIcon::Warning);
}

void HeldOrderWindow::ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass)
{
    // Noted in the program's own log, not the event journal, which the user reads.
    ExecFlowLogger().Log("order window: " + formClass + " kind " + std::to_string(order->GetKind()));
    order_ = std::move(order);
    formClass_ = formClass;
}

std::unique_ptr<IOrderDraft> ShellOrderForms::NewOrder() { return std::make_unique<OrderDraft>(services_); }

bool ShellOrderForms::OpenOrderForm(std::unique_ptr<IOrderDraft>& order)
{
    auto* draft = dynamic_cast<OrderDraft*>(order.get());
    if (!draft) return false;
    const std::string formClass = orders::OrderFormClassForKind(draft->order->GetKind(), services_);
    if (formClass.empty()) return false;
    window_.ShowOrder(std::move(draft->order), formClass);
    order.reset();
    return true;
}

void ShellOrderForms::ImportOrders(const std::string& path)
{
    if (!sender_) {
        services_.AddJournalRecord(1, W("Загрузка заявок из файла недоступна: ") + path);
        return;
    }
    // The dialog reads the file as it opens, a slice of lines at a time, and
    // lists the refused lines.
    orderforms::CDlgImportOrdRes dlg(path, services_, *sender_);
    // The imported orders are shown as they come, a slice at a time: the
    // order window's pocket list reads only them; without an order window,
    // one opens on a new order once the first is imported, its pocket pane
    // open.
    auto* shown = dynamic_cast<ShellOrderWindow*>(&window_);
    const ShellOrderWindow::PocketChangesHeld held(shown);
    auto show = [&] {
        if (dlg.Imported() > 0 && !window_.CurrentOrder()) ShowWithPocket();
        if (shown) shown->ListPocketChanges();
    };
    dlg.SetSliceDone(show);
    dlg.DoModal();
    show();
}

void ShellOrderForms::ShowWithPocket()
{
    if (!window_.CurrentOrder()) {
        std::unique_ptr<IOrderDraft> draft = NewOrder();
        draft->SetKind(0);
        draft->SetAction(0);
        draft->FillFromTableRow();
        if (!OpenOrderForm(draft)) return;
    }
    if (auto* shown = dynamic_cast<ShellOrderWindow*>(&window_)) shown->ShowPocketPane();
}

void ShellOrderForms::ShowOrderPocket()
{
    if (auto* shown = dynamic_cast<ShellOrderWindow*>(&window_)) shown->ShowPocket();
}

void ShellOrderForms::ShowTestOrders()
{
    // The generator copies the order as the form on screen shows it, and
    // only from a form that has the command.
    auto* shellServices = dynamic_cast<ShellOrderServices*>(&services_);
    auto* shown = dynamic_cast<ShellOrderWindow*>(&window_);
    orderforms::COrderFrame* frame = shown ? shown->Window() : nullptr;
    orders::COrderData* order = frame ? frame->PrepareTestOrders() : nullptr;
    if (!order || !sender_ || !shellServices) return;
    RunTestOrders(shellServices->App(), services_, *sender_, *order);
}

}  // namespace kestra::shell
