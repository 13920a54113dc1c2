// The stock-market order form (template 236) and its place in the order
// window's registry of forms.
#pragma once
#include <QPointer>

#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

inline constexpr int kStockOrderFormId = 236;

class LinkPanelView;

class StockOrderForm : public OrderFormWidget {
public:
    explicit StockOrderForm(IOrderFormHost& host);
    ~StockOrderForm() override;

    // The linked-order panel while it is open.
    LinkPanelView* OpenPanel() const;

protected:
    void ControlCommand(int id) override;

private:
    // "связь >>>": a fresh panel of the order's kind beside the form's
    // top-right corner, replacing one shown before.
    void OpenLinkPanel();

    QPointer<LinkPanelView> m_panel;
};

// Adds the stock-market form under its class name ("CFormOrderOrder").
void RegisterStockOrderForm(OrderFormRegistry& forms);

}  // namespace kestra::orderforms
