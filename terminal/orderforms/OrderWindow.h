// The order window: the form of the current order's kind on the left, the
// pocket on the right. It owns the order it shows; the pocket's orders stay
// with the data store. Forms come from the registry by the kind's form class;
// a kind whose form is not registered shows an empty form pane.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/Document.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderWindowOpener.h"

class QSplitter;

namespace kestra::ui {
class Form;
class FormView;
}  // namespace kestra::ui

namespace kestra::orderforms {

// The order forms by class name; each is made on the order it edits.
using OrderFormRegistry = orders::OrderFormFactory<ui::Form, orders::COrderData&>;

class COrderFrame : public ui::View, public orders::IOrderWindowOpener, public orders::IOrderWindowCommands {
public:
    COrderFrame(const OrderFormRegistry& forms, IConfigDataStore& pocket, orders::OrderServices& services,
                orders::OrderSendServices& send, ui::FileDialogService& files, QWidget* parent = nullptr);
    ~COrderFrame() override;

    // Puts `form` in the form pane and makes `order` the window's order (the
    // previous one goes); a null form leaves the pane empty.
    void SetFormView(std::unique_ptr<ui::Form> form, std::unique_ptr<orders::COrderData> order);
    ui::FormView* GetFormView() const { return formView_; }
    COrderPortfolioView* GetPocketView() const { return pocket_; }
    // The form of the current order's kind again, on the same order.
    void ReloadForm();
    orders::COrderData* Order() const { return order_.get(); }

    void ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass) override;
    // The kind change runs after the form's own handler has returned.
    void PostCommand(unsigned id, unsigned argument) override;
    // Command 33195: the kind in the low 16 bits, 0x10000 keeps the values.
    void OnChangeKind(unsigned argument);

    bool OnCmdMsg(unsigned id) override;

private:
    std::unique_ptr<ui::Form> MakeForm(orders::COrderData& order) const;

    const OrderFormRegistry& forms_;
    orders::OrderServices& services_;
    QSplitter* splitter_;
    ui::FormView* formView_;
    COrderPortfolioView* pocket_;
    std::unique_ptr<orders::COrderData> order_;
    std::unique_ptr<orders::COrderData> previous_;
};

}  // namespace kestra::orderforms
