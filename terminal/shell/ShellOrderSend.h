// Sending orders in the running terminal: the session, the main settings
// ("SubmitFlag", "DelayedOrders"), the risk plug-in the settings store loaded
// from the program folder, the message boxes and the data store's pocket.
// An order the settings want confirmed goes through the confirmation
// dialog, and each transaction the risk plug-in objects to through the risk
// dialog.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/orders/OrderSend.h"

class QWidget;

namespace kestra::shell {

class CBrokerApp;

// The box of a failed signing, over `over`, the window the trader's action
// ran in (none named: the window he works in), shown aside: at once,
// whatever dialog is open, leaving him his keys. Orders are held until he
// closes it.
void ShowSigningNotice(CBrokerApp& app, const std::string& text, QWidget* over = nullptr);

class ShellOrderSender final : public orders::OrderSendServices,
                               public orders::IOrderConfirmation,
                               public orders::IRiskConfirmation {
public:
    explicit ShellOrderSender(CBrokerApp& app) : app_(app) {}

    bool IsLoggedIn() const override;
    bool DelayedOrders() const override;
    bool SubmitFlag() const override;
    bool AutoCloseOrder() const override;
    const orders::RiskCheck* Risk() const override;
    orders::IOrderConfirmation& Confirmation() override { return *this; }
    orders::IRiskConfirmation& RiskConfirmation() override { return *this; }
    std::uint64_t Connection() const override;
    orders::CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands,
                                           std::uint64_t connection) override;
    bool SendingHeld() const override;
    std::string SigningTold() override;
    void ShowSigningFailure(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void AppendToPocket(const std::string& text) override;

    orders::ConfirmAnswer Confirm(orders::COrderData& order, const orders::TransactionBuild& built, bool buy,
                                  bool validated) override;
    bool ConfirmRisks(const std::string& transactionName, const std::string& transaction,
                      const orders::RiskAnswer& answer) override;

    // Told after an order has gone into the pocket (the order window's list).
    void SetPocketListener(std::function<void()> listener) { pocketListener_ = std::move(listener); }

private:
    CBrokerApp& app_;
    std::function<void()> pocketListener_;
    mutable std::optional<orders::RiskCheck> risk_;
};

}  // namespace kestra::shell
