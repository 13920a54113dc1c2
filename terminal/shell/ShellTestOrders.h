// The test-order generator in the running terminal: the last price from the
// open instrument table, orders sent by the shell's order sender with the
// confirmation off, and the start question naming the connected server.
#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "terminal/orders/OrderSend.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/orders/TestOrderGenerator.h"

namespace kestra::shell {

class CBrokerApp;

class ShellTestOrderHost final : public orders::ITestOrderHost {
public:
    ShellTestOrderHost(CBrokerApp& app, orders::OrderServices& services, orders::OrderSendServices& sender);
    ~ShellTestOrderHost() override;
    // The generator's window: a run's box stands over it.
    void SetWindow(QWidget* window) { window_ = window; }
    orders::LastPriceLookup FetchLastPrice(const std::string& securityKey) override;
    void RunBegins() override;
    bool Send(orders::COrderData& order) override;
    bool SendingHeld() const override;
    void RunEnds() override;
    std::string ServerName() const override;
    bool AskYesNo(const std::string& text) override;
    std::time_t Now() const override;

private:
    class RunSender;

    CBrokerApp& app_;
    orders::OrderServices& services_;
    orders::OrderSendServices& sender_;
    QPointer<QWidget> window_;
    // The program's sender, but a failed signing's box over the generator's window.
    std::unique_ptr<RunSender> runSender_;
    // The run under way: its orders' one action.
    std::optional<orders::SeveralOrdersSend> run_;
};

// Runs the generator window over a copy of `order` (the window's own order
// stays as the user entered it).
void RunTestOrders(CBrokerApp& app, orders::OrderServices& services, orders::OrderSendServices& sender,
                   const orders::COrderData& order);

}  // namespace kestra::shell
