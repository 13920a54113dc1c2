// The fast order form (template 443): one-click buys and sells at the best
// prices or at market.
#pragma once
#include <memory>

#include "platform/ui/MessageSink.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/StockOrderForm.h"

namespace kestra::orderforms {

inline constexpr int kFastOrderFormId = 443;

class FastOrderForm : public OrderFormWidget {
public:
    explicit FastOrderForm(IOrderFormHost& host);
    ~FastOrderForm() override;
    // The instruments table changed: the best prices are taken again.
    void OnTableChanged();
    // Shown: the form follows the instruments table from now on.
    void OnInitialUpdate() override;

private:
    ui::MessageSink* m_sink;
    // Not kept alive by the form: a replaced form is deleted later, and may
    // outlive the session's tables.
    std::weak_ptr<CTableProcess> m_securities;
};

// Adds the fast form under its class name ("CFormOrderFast").
void RegisterFastOrderForm(OrderFormRegistry& forms);

}  // namespace kestra::orderforms
