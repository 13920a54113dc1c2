// The negotiated-deal order forms on screen: the REPO-M and addressed
// REPO-with-CCP form (template 380, kinds 20, 21 and 23) and the
// negotiated-deal form (template 249, kinds 15 to 17), and their places in
// the order window's registry of forms.
#pragma once
#include "terminal/orderforms/DealFormWidget.h"
#include "terminal/orderforms/OrderFormRegistry.h"

namespace kestra::orderforms {

class RepoMForm : public DealFormWidget {
public:
    explicit RepoMForm(IOrderFormHost& host);
};

class NegotiatedDealForm : public DealFormWidget {
public:
    explicit NegotiatedDealForm(IOrderFormHost& host);
};

// Adds the forms under their class names ("CFormOrderRepoM", "CFormOrderRps").
void RegisterNegotiatedDealForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms
