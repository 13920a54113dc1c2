// The orders handed to the order window, each shown in its form in an MDI
// child of the main frame: the form of the order's kind class, swapped in
// place when the form asks for another kind.
#pragma once
#include <QPointer>
#include <memory>
#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orders/OrderWindowOpener.h"

namespace kestra::shell {

class CBrokerApp;

class FormOrderWindow final : public orders::IOrderWindowOpener,
                              public orderforms::IOrderFormHost,
                              public orders::IOrderWindowCommands {
public:
    FormOrderWindow(CBrokerApp& app, orders::OrderServices& services, orders::OrderSendServices& sender);
    ~FormOrderWindow() override;

    void ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass) override;
    // The form on screen, null when the window is closed.
    ui::Form* CurrentForm() const;

    // IOrderFormHost
    orders::COrderData* Order() override { return frame_ ? order_.get() : nullptr; }
    orders::OrderSendServices& SendServices() override { return sender_; }
    orders::IOrderWindowCommands& WindowCommands() override { return *this; }
    void HideWindow() override;
    void CloseAfterSend() override;
    void Close() override;
    std::string TariffsLink() const override;
    // IOrderWindowCommands: the kind switch.
    void PostCommand(unsigned id, unsigned argument) override;

private:
    bool ShowForm(const std::string& formClass);

    CBrokerApp& app_;
    orders::OrderServices& services_;
    orders::OrderSendServices& sender_;
    orderforms::OrderFormTable forms_;
    std::unique_ptr<orders::COrderData> order_;
    QPointer<ui::ChildFrame> frame_;
    QPointer<ui::FormView> view_;
};

}  // namespace kestra::shell
