// The linked-order panel on screen (templates 242, 244 and 276): a small
// window beside the stock form, whose controls its presenter keeps in step
// with the form's link values.
#pragma once
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"

namespace kestra::orderforms {

class LinkPanelView : public OrderFormWidget {
public:
    // The template of a kind's panel (0 for kinds without one).
    static int TemplateOf(int kind);

    LinkPanelView(int kind, StockOrderPresenter& form, IOrderFormHost& host, QWidget* parent);
    ~LinkPanelView() override;

    LinkPanelPresenter& Panel() { return m_panel; }
    void OnInitialUpdate() override;

protected:
    void ControlCommand(int id) override;
    void ControlTextChanged(int id) override { m_panel.OnTextChanged(id); }

private:
    LinkPanelPresenter m_panel;
};

}  // namespace kestra::orderforms
