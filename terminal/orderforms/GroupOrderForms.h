// The account-group portfolio forms (templates 364 and 455, kinds 3 and 4)
// and their places in the order window's registry of forms.
#pragma once
#include <functional>

#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/GroupOrderPresenter.h"

namespace kestra::orderforms {

class GroupOrderForm : public OrderFormWidget, public IGroupFormControls {
public:
    // `editGroups` runs the account-group dialog of the program.
    GroupOrderForm(IOrderFormHost& host, bool repo, std::function<void()> editGroups);

    void EditAccountGroups() override;
    void SetReadOnly(int id, bool on) override;

private:
    std::function<void()> m_editGroups;
};

// Adds the forms under their class names ("CFormOrderGrp", "CFormOrderGrpRepoCP").
void RegisterGroupOrderForms(OrderFormRegistry& forms, std::function<void()> editGroups);

}  // namespace kestra::orderforms
