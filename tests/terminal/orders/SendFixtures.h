// The sender's side of an order's send for the order model's tests: the
// session's commands, the boxes, the confirmation and the risk dialog, each
// recorded or answered as a test sets it.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/orders/OrderSend.h"

namespace kestra::orders::test {

class FakeSend : public OrderSendServices, public IOrderConfirmation, public IRiskConfirmation {
public:
    bool loggedIn = true;
    bool delayed = false;
    bool submit = false;
    const RiskCheck* risk = nullptr;
    ConfirmAnswer confirmAnswer = ConfirmAnswer::Ok;
    std::vector<bool> riskAnswers;  // in turn; true when they run out
    std::vector<RiskAnswer> riskSeen;
    int confirms = 0;
    std::vector<std::vector<std::string>> sent;
    std::vector<std::string> infos, errors, pocket;

    bool IsLoggedIn() const override { return loggedIn; }
    bool DelayedOrders() const override { return delayed; }
    bool SubmitFlag() const override { return submit; }
    bool AutoCloseOrder() const override { return true; }
    const RiskCheck* Risk() const override { return risk; }
    IOrderConfirmation& Confirmation() override { return *this; }
    IRiskConfirmation& RiskConfirmation() override { return *this; }
    void SendOrderCommand(std::vector<std::string> args) override { sent.push_back(std::move(args)); }
    void ShowInformation(const std::string& text) override { infos.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void AppendToPocket(const std::string& text) override { pocket.push_back(text); }
    ConfirmAnswer Confirm(COrderData&, bool, bool) override
    {
        ++confirms;
        if (whileConfirming) whileConfirming();
        return confirmAnswer;
    }
    // What happens while the confirmation is on screen (the tables reload).
    std::function<void()> whileConfirming;
    bool ConfirmRisks(const std::string&, const std::string&, const RiskAnswer& answer) override
    {
        riskSeen.push_back(answer);
        if (riskAnswers.empty()) return true;
        const bool yes = riskAnswers.front();
        riskAnswers.erase(riskAnswers.begin());
        return yes;
    }
};

}  // namespace kestra::orders::test
