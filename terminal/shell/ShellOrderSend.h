// Sending orders in the running terminal: the session, the main settings
// ("SubmitFlag", "DelayedOrders"), the risk plug-in the settings store loaded
// from the program folder, the message boxes and the data store's pocket.
// Until the confirmation dialogs come with the order window, an order the
// settings want confirmed is confirmed, and the risk check asks through a
// message box in which only OK sends.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "terminal/orders/OrderSend.h"

namespace kestra::shell {

class CBrokerApp;

class ShellOrderSender final : public orders::OrderSendServices,
                               public orders::IOrderConfirmation,
                               public orders::IRiskConfirmation {
public:
    explicit ShellOrderSender(CBrokerApp& app) : app_(app) {}

    bool IsLoggedIn() const override;
    bool DelayedOrders() const override;
    bool SubmitFlag() const override;
    const orders::RiskCheck* Risk() const override;
    orders::IOrderConfirmation& Confirmation() override { return *this; }
    orders::IRiskConfirmation& RiskConfirmation() override { return *this; }
    void SendOrderCommand(std::vector<std::string> args) override;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void AppendToPocket(const std::string& text) override;

    orders::ConfirmAnswer Confirm(orders::COrderData& order, bool buy, bool validated) override;
    bool ConfirmRisks(const std::string& transactionName, const std::string& transaction,
                      const orders::RiskAnswer& answer) override;

private:
    CBrokerApp& app_;
    mutable std::optional<orders::RiskCheck> risk_;
};

// The text of the risk question: one line per record, or the plug-in's error.
std::string RiskQuestionText(const orders::RiskAnswer& answer);

}  // namespace kestra::shell
