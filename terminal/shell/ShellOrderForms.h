// The order model in the running terminal: its services over the session,
// the settings store and the data store, and the new-order commands' opener,
// which makes a COrderData of the command's kind and hands it to the order
// window.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "terminal/orders/OrderSend.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/orders/OrderWindowOpener.h"
#include "terminal/shell/WindowOpeners.h"

namespace kestra::shell {

class CBrokerApp;

class ShellOrderServices final : public orders::OrderServices {
public:
    explicit ShellOrderServices(CBrokerApp& app) : app_(app) {}
    CBrokerApp& App() const { return app_; }

    std::string SessionParameter(std::string_view name) const override;
    std::string UserRole() const override;
    std::string LoginName() const override;
    bool HasUserRight(std::string_view right) const override;
    std::string AccountType() const override;
    bool ReplaceCounterpartyBuySell() const override;
    std::string ExtraAccount() const override;
    orders::OrderSwitches Switches() const override;
    std::string LastUsedValue(std::string_view name) const override;
    void SetLastUsedValue(std::string_view name, std::string_view value) override;
    SGrainPurchase GrainPurchase() const override;
    void SetGrainPurchase(const SGrainPurchase& choice) override;
    CTRowSet* ServerTable(std::string_view name) const override;
    std::shared_ptr<CTableProcess> ServerTableProcess(std::string_view name) const override;
    CTRowSet* ReferenceSet(std::string_view name) const override;
    int ReferenceRows(std::string_view name) const override;
    tables::ReferenceReading HoldReferenceSets(bool wait) const override;
    void RefillBeforeCommand() override;
    const CDataBoards* Boards() const override;
    const CEnumData* Enumeration(std::string_view name) const override;
    int BoardMarketFlags(std::string_view board) const override;
    int InstrumentClass(const CTRow& row) const override;
    void AddJournalRecord(int type, const std::string& text) override;
    void ShowWarning(const std::string& text) override;

private:
    CBrokerApp& app_;
};

// Until the order window exists the orders handed to it are held here, the
// last one kept, and each noted in the program's log.
class HeldOrderWindow final : public orders::IOrderWindowOpener {
public:
    HeldOrderWindow() = default;
    void ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass) override;
    const orders::COrderData* Order() const { return order_.get(); }
    orders::COrderData* CurrentOrder() const override { return order_.get(); }
    const std::string& FormClass() const { return formClass_; }

private:
    std::unique_ptr<orders::COrderData> order_;
    std::string formClass_;
};

class ShellOrderForms final : public IOrderForms {
public:
    // `sender`: where imported orders go into the pocket; without it an
    // import is refused with a journal line.
    ShellOrderForms(orders::OrderServices& services, orders::IOrderWindowOpener& window,
                    orders::OrderSendServices* sender = nullptr)
        : services_(services), window_(window), sender_(sender)
    {
    }
    std::unique_ptr<IOrderDraft> NewOrder() override;
    bool OpenOrderForm(std::unique_ptr<IOrderDraft>& order) override;
    void ImportOrders(const std::string& path) override;
    void ShowTestOrders() override;
    void ShowOrderPocket() override;

private:
    // Without an order window, one opens on a new order; then its pocket pane.
    void ShowWithPocket();

    orders::OrderServices& services_;
    orders::IOrderWindowOpener& window_;
    orders::OrderSendServices* sender_;
};

}  // namespace kestra::shell
