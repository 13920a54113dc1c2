/*
 * Lays out the fast order form and keeps its presenter told of changes in the instruments table.
 * The constructor sets up the message sink first, but nothing reaches it until OnInitialUpdate
 * subscribes it to SECURITIES. From then on the table's messages go through OnTableChanged to the
 * presenter, until the destructor unsubscribes.
 */
#include "terminal/orderforms/FastOrderForm.h"

#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/tables/CTableProcess.h"

namespace kestra::orderforms {

FastOrderForm::FastOrderForm(IOrderFormHost& host)
    : OrderFormWidget(kFastOrderFormId, host), m_sink(new ui::MessageSink(this))
{
    // A subscribed window hears of every change of the table's rows.
    m_sink->On(CTableProcess::kDefaultMessage, [this](ui::Message&) { OnTableChanged(); });
    m_sink->On(CTableProcess::kChangeListenerMessage, [this](ui::Message&) { OnTableChanged(); });
    int r = 0;
    AddCombo(ids::kKind, r, 0);
    AddCombo(ids::kAction, r, 1);
    AddCombo(ids::kClient, ++r, 0);
    AddEdit(ids::kClientCode, 5, r, 1);
    AddCombo(ids::kFirmAccount, ++r, 0);
    AddCombo(ids::kSecurity, r, 1);
    AddLabel(1465, "Количество", ++r, 0);
    AddEdit(ids::kQuantity, 10, r, 1);
    AddLabel(1467, "Лот", ++r, 0);
    AddLabel(ids::kFastLot, "1", r, 1);
    AddLabel(1381, "Лучшая на покупку", ++r, 0);
    AddLabel(ids::kBestBid, "ETC_BID", r, 1);
    AddLabel(1660, "Сумма:", ++r, 0);
    AddLabel(ids::kBidValue, "0", r, 1);
    AddButton(ids::kBuyBest, "Купить по лучшей", ++r, 0);
    AddButton(ids::kBuyMarket, "Купить по рынку", r, 1);
    AddLabel(1382, "Лучшая на продажу", ++r, 0);
    AddLabel(ids::kBestOffer, "ETC_OFFER", r, 1);
    AddLabel(1661, "Сумма:", ++r, 0);
    AddLabel(ids::kOfferValue, "0", r, 1);
    AddButton(ids::kSellBest, "Продать по лучшей", ++r, 0);
    AddButton(ids::kSellMarket, "Продать по рынку", r, 1);
    AddLink(ids::kTariffs, "Тарифы за обслуживание", ++r, 0);
    SetPresenter(std::make_unique<FastOrderPresenter>(*this, m_host));
}

FastOrderForm::~FastOrderForm()
{
    // A table that has already gone locks to null, and there is nothing left to unsubscribe from.
    if (auto securities = m_securities.lock()) securities->Unsubscribe(m_sink->Target());
}

void FastOrderForm::OnInitialUpdate()
{
    OrderFormWidget::OnInitialUpdate();
    orders::COrderData* order = m_host.Order();
    // expired() is true both before the first subscription and after the table has gone, so a
    // repeated call subscribes again only when no live table is held.
    if (!order || !m_securities.expired()) return;
    auto securities = order->Services().ServerTableProcess("SECURITIES");
    if (securities) securities->Subscribe(m_sink->Target());
    // If no table was found this stays empty, and the next call looks for it again.
    m_securities = securities;
}

// The cast is unchecked: it relies on the constructor having set a FastOrderPresenter.
void FastOrderForm::OnTableChanged() { static_cast<FastOrderPresenter&>(Presenter()).OnTableChanged(); }

void RegisterFastOrderForm(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderFast", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<FastOrderForm>(host);
    });
}

}  // namespace kestra::orderforms
