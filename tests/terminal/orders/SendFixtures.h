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
    // The texts each confirmation was read from.
    std::vector<std::string> confirmedTexts;
    std::vector<std::vector<std::string>> sent;
    std::vector<std::string> infos, errors, pocket;

    bool IsLoggedIn() const override { return loggedIn; }
    bool DelayedOrders() const override { return delayed; }
    bool SubmitFlag() const override { return submit; }
    bool AutoCloseOrder() const override { return true; }
    const RiskCheck* Risk() const override { return risk; }
    IOrderConfirmation& Confirmation() override { return *this; }
    IRiskConfirmation& RiskConfirmation() override { return *this; }
    // What the session makes of each send's commands, in turn (all sent
    // when they run out): those of a send that does not go are not recorded.
    std::vector<CommandsSent> handed;
    // The connection up (0: none), and the one each send's commands were handed for.
    std::uint64_t connection = 1;
    std::vector<std::uint64_t> handedFor;
    // Asked for the connection, before the answer is given (a reconnect).
    std::function<void()> whileAskingTheConnection;
    std::uint64_t Connection() const override
    {
        if (whileAskingTheConnection) whileAskingTheConnection();
        return connection;
    }
    CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands, std::uint64_t on) override
    {
        handedFor.push_back(on);
        CommandsSent result = CommandsSent::Sent;
        if (!handed.empty()) {
            result = handed.front();
            handed.erase(handed.begin());
        }
        if (result == CommandsSent::Sent)
            for (std::vector<std::string>& args : commands)
                sent.push_back(std::move(args));
        return result;
    }
    // A failed signing's notice stands unanswered.
    bool held = false;
    bool SendingHeld() const override { return held; }
    // What the signing said when it failed.
    std::string signingTold;
    std::string SigningTold() override { return signingTold; }
    // A failed signing's box is an error box too.
    std::vector<std::string> signingBoxes;
    void ShowSigningFailure(const std::string& text) override
    {
        signingBoxes.push_back(text);
        errors.push_back(text);
    }
    void ShowInformation(const std::string& text) override { infos.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void AppendToPocket(const std::string& text) override { pocket.push_back(text); }
    ConfirmAnswer Confirm(COrderData&, const TransactionBuild& built, bool, bool) override
    {
        ++confirms;
        confirmedTexts.push_back(built.text);
        if (whileConfirming) whileConfirming();
        return confirmAnswer;
    }
    // What happens while the confirmation is on screen (the tables reload).
    std::function<void()> whileConfirming;
    // What happens while the next risk dialog is on screen (a reconnect),
    // and the transactions the risk dialogs showed.
    std::function<void()> whileRiskChecking;
    std::vector<std::string> riskTexts;
    bool ConfirmRisks(const std::string&, const std::string& transaction, const RiskAnswer& answer) override
    {
        riskSeen.push_back(answer);
        riskTexts.push_back(transaction);
        if (std::function<void()> meanwhile = std::exchange(whileRiskChecking, nullptr)) meanwhile();
        if (riskAnswers.empty()) return true;
        const bool yes = riskAnswers.front();
        riskAnswers.erase(riskAnswers.begin());
        return yes;
    }
};

}  // namespace kestra::orders::test
