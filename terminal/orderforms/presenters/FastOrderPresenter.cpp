/*
 * Fills a small order form from the instrument's bid and offer and turns one button press into a
 * finished, sent order. Prices travel from the "SECURITIES" table into the order's EtcBid and
 * EtcOffer, from there into the labels, and UpdateControls reads the labels back to decide which
 * buttons work. RefreshBestValues therefore has to run before UpdateControls wherever prices,
 * quantity or instrument change. A button leads to SendAt, which sets side, type, price and sum in
 * the members that SaveToOrder then writes into the order.
 */
#include "terminal/orderforms/presenters/FastOrderPresenter.h"

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orderforms {

using orders::COrderData;

namespace {

// The dash is only for display, but UpdateControls reads the label back, so Usable has to refuse
// the dash as well as the empty text the order holds.
std::string BestText(const std::string& value) { return value.empty() ? std::string("-") : value; }
// A best price is usable when the table gave one.
bool Usable(const std::string& text) { return !text.empty() && text != "-"; }
}  // namespace

void FastOrderPresenter::OnCommand(int id)
{
    switch (id) {
    case ids::kSecurity: OnInstrumentChanged(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case ids::kAction: break;  // the action list is shown only
    case ids::kBuyBest: SendAt(false, false); break;
    case ids::kBuyMarket: SendAt(false, true); break;
    case ids::kSellBest: SendAt(true, false); break;
    case ids::kSellMarket: SendAt(true, true); break;
    case ids::kSend:
    case ids::kWithdraw:
    case ids::kPocket: break;  // the form has none of these
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void FastOrderPresenter::OnTextChanged(int id)
{
    if (id == ids::kQuantity) {
        RefreshBestValues();
        UpdateControls();
    }
}

// A plain price of 12.5, a quantity of 3 and a lot of 10 give 375. Quoted in percent, 95.5 with a
// face value of 1000, a scale of 1 and accrued interest of 12.34 gives 967.34 a piece; three
// pieces with a lot of 1 make 2902.02, shown as 2903.
std::string FastOrderPresenter::ValueAtPrice(const std::string& price) const
{
    const COrderData& o = *Order();
    // The quantity as the form takes it: none of a value it refuses.
    ExactNumber q = TakenNumber(ids::kQuantity), p = ExactNumber::Parse(price);
    if (q.IsZero() || p.IsZero()) return "0";
    // A lot below 1 counts as 1, as the lot label shows it; a zero here would turn the whole value
    // into nothing.
    ExactNumber lot = o.GetLotSize() < 1 ? 1 : o.GetLotSize();
    ExactNumber scale = o.GetPriceScale();
    ExactNumber v = o.IsQuotedInPercent()
                        ? p * o.GetFaceValueExact() / (ExactNumber(100) * scale) + o.GetAccruedInterestExact()
                        : p;
    // Rounding comes once, after the multiplication. Rounding the 967.34 of one piece first would
    // give 968 and so 2904 for three, one too many.
    ExactNumber value = (v * q * lot).Ceil();
    return value.Valid() ? value.WholeText() : "0";
}

// With `onlyChanged` a missing or unchanged row leaves the order's prices alone and the result
// tells whether either text differs. Without it the prices are replaced in any case, by empty
// texts when there is no row, so a newly chosen instrument can't keep the previous one's; the
// result then tells whether the row was found.
bool FastOrderPresenter::TakeBestPrices(bool onlyChanged)
{
    COrderData& o = *Order();
    CTRowSet* securities = o.Services().ServerTable("SECURITIES");
    std::string bid, offer;
    bool found = false;
    if (securities) {
        // The row pointer is used only while the lock is held; the texts are copied out, and the
        // order is written after the lock is gone.
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(o.GetParamValue("SecurityKey"))) {
            if (onlyChanged && !row->IsChanged()) return false;
            found = true;
            int b = securities->GetHeader().FindColumn("ETC_BID"), f = securities->GetHeader().FindColumn("ETC_OFFER");
            // The texts as the table shows them: stored prices carry no decimal point.
            if (b >= 0) bid = NoBlanks(row->GetDisplayText(b));
            if (f >= 0) offer = NoBlanks(row->GetDisplayText(f));
        }
    }
    if (onlyChanged && !found) return false;
    // The comparison needs the order's old values, so it stays ahead of the two SetParam calls.
    bool changed = bid != o.GetParamValue("EtcBid") || offer != o.GetParamValue("EtcOffer");
    o.SetParam("EtcBid", bid);
    o.SetParam("EtcOffer", offer);
    return onlyChanged ? changed : found;
}

bool FastOrderPresenter::OnTableChanged()
{
    if (!Order() || !TakeBestPrices(true)) return false;
    RefreshBestValues();
    UpdateControls();
    return true;
}

void FastOrderPresenter::RefreshBestValues()
{
    const COrderData& o = *Order();
    // An instrument that left its table has no lot to show, nor another one's.
    const bool gone = o.NothingChosen("SecurityKey");
    m_view.SetText(ids::kFastLot, gone ? std::string() : FormatStr("%d", o.GetLotSize() < 1 ? 1 : o.GetLotSize()));
    std::string bid = BestText(o.GetParamValue("EtcBid")), offer = BestText(o.GetParamValue("EtcOffer"));
    m_view.SetText(ids::kBestBid, bid);
    m_view.SetText(ids::kBestOffer, offer);
    m_view.SetText(ids::kBidValue, Usable(bid) ? ValueAtPrice(bid) : "0");
    m_view.SetText(ids::kOfferValue, Usable(offer) ? ValueAtPrice(offer) : "0");
}

// The order takes the chosen instrument first, because TakeBestPrices looks its row up by the
// order's SecurityKey and the values need its lot and quotation.
void FastOrderPresenter::OnInstrumentChanged()
{
    orders::OnSecuritySelected(*Order(), m_view.Combo(ids::kSecurity));
    TakeBestPrices(false);
    RefreshBestValues();
    UpdateControls();
}

void FastOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    m_view.Enable(ids::kSecurity, order->GetAction() == 0 && m_view.Combo(ids::kSecurity).Count() >= 2);
    DefineNumber(ids::kQuantity, "Количество", {});
    // A visible client code edit stands in for a choice in the client list. The market buttons
    // need no more than this; the best-price buttons also need a price in their label.
    bool ready = NumbersFit() && IsPositiveNumber(m_view.Text(ids::kQuantity)) &&
                 m_view.Combo(ids::kFirmAccount).Selection() >= 0 &&
                 (m_view.IsVisible(ids::kClientCode) || m_view.Combo(ids::kClient).Selection() >= 0) &&
                 m_view.Combo(ids::kSecurity).Selection() >= 0;
    m_view.Enable(ids::kBuyMarket, ready);
    m_view.Enable(ids::kSellMarket, ready);
    // Each best-price button sits beside the price it trades at: a buy at
    // the best bid, a sell at the best offer.
    m_view.Enable(ids::kBuyBest, ready && Usable(m_view.Text(ids::kBestBid)));
    m_view.Enable(ids::kSellBest, ready && Usable(m_view.Text(ids::kBestOffer)));
}

void FastOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_view.Combo(ids::kClient).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_side = o.GetParamValue("BuySell");
    m_type = o.GetParamValue("MarketLimit");
    // The price and sum the order holds go back into it as they are: the
    // form sets its own only for the send it makes.
    m_price = o.GetParamValue("Price");
    m_sum = o.GetParamValue("Sum");
    // The sum is kept without blanks because SaveToOrder groups its digits anew.
    std::erase(m_sum, ' ');
    // The quantity goes in before the refresh, since both values are worked out from the edit and
    // not from the order.
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    RefreshBestValues();
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    OnInstrumentChanged();
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
}

// Side, type, price and sum are set before SaveToOrder, which reads them from the members. A
// best-price send stops here without a usable price, so nothing is saved or sent.
void FastOrderPresenter::SendAt(bool sell, bool market)
{
    COrderData* order = Order();
    if (!order) return;
    m_side.assign(1, sell ? 'S' : 'B');
    m_type.assign(1, market ? 'M' : 'L');
    if (market) {
        m_price.clear();
        m_sum.clear();
    } else {
        m_price = sell ? order->GetParamValue("EtcOffer") : order->GetParamValue("EtcBid");
        if (!Usable(m_price)) return;
        m_sum = ValueAtPrice(m_price);
    }
    UpdateControls();
    SaveToOrder();
    // The window stays open after the send; a sent order is shown again as it stands.
    if (SendSaved() == orders::SendResult::Sent) ShowOrder();
}

void FastOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    SaveCommonHead(false);
    o.SetParam("BuySell", std::string_view(m_side));
    o.SetParam("MarketLimit", std::string_view(m_type));
    o.AddDisplaySeparator();
    std::string volume = m_view.Text(ids::kQuantity);
    o.SetParam("Volume", &volume);
    // The empty price is set between closing and reopening the display list, so it reaches the
    // order without being a line of what is displayed. A market order gets no sum line either.
    if (m_type == "M") {
        o.EndDisplayList();
        o.SetParam("Price", "");
        o.BeginDisplayList(false);
    } else {
        o.SetParam("Price", &m_price);
        std::string sum = GroupThousands(m_sum), cap = W("Сумма");
        o.SetParam("Sum", &sum, nullptr, &cap);
    }
    o.EndDisplayList();
}

}  // namespace kestra::orderforms
