/*
 * Runs a repo order form in which the trader enters either a quantity or a sum, and the other is
 * estimated from the lot size and base price. The order's amount field id records which of the two
 * leads: typing sets it, UpdateControls locks the other field, and SaveToOrder stores just the
 * leading one. The first load fills the lists and then selects the instrument; later loads copy
 * values alone until ReloadLists clears m_filled.
 */
#include <algorithm>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace r = ids::repo;

namespace {

using fields::Estimate;

}  // namespace

// Reduces the order's amount field id to the two edits that can lead; another id counts as 0, no
// leader. The order must exist, as it is not checked here.
int RepoCcpPresenter::Mark() const
{
    const int mark = Order()->GetAmountFieldId();
    return mark == ids::kQuantity || mark == ids::kSum ? mark : 0;
}

void RepoCcpPresenter::OnCommand(int id)
{
    COrderData* order = Order();
    if (!order) return;
    switch (id) {
    case ids::kSecurity:
        OnInstrument();
        // The basket asset chosen is another instrument's: it is named
        // until one of this instrument's is chosen.
        TakeGoneFromOrder();
        break;
    case r::kBasket:
        orders::OnCcpRepoSecuritySelected(*order, m_view.Combo(r::kBasket));
        UpdateControls();
        break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case r::kLimit:
    case r::kMarket:
        // The pair is switched by hand: the other box is cleared and the clicked one set, so
        // clicking the box already checked leaves it checked.
        m_view.SetChecked(id == r::kLimit ? r::kMarket : r::kLimit, false);
        m_view.SetChecked(id, true);
        UpdateControls();
        break;
    case r::kKillBalance:
    case r::kImmediate:
        // The two conditions exclude each other.
        m_view.Enable(r::kImmediate, !m_view.Checked(r::kKillBalance));
        m_view.Enable(r::kKillBalance, !m_view.Checked(r::kImmediate));
        // UpdateControls sets both conditions again and also closes them for a market order.
        UpdateControls();
        break;
    case ids::kBuy:
    case ids::kSell: UpdateControls(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

std::vector<RowList> RepoCcpPresenter::CodeLists() const
{
    return {{r::kBasket, {}, {}, W("Актив корзины"), "LSecCode"}};
}

// Only the focused field counts as typed. QuantityTyped writes the sum and SumTyped writes the
// quantity, so without this test an estimate could come back as typed input and take the lead.
void RepoCcpPresenter::OnTextChanged(int id)
{
    if (!Order() || m_view.Focused() != id) return;
    switch (id) {
    case ids::kQuantity: QuantityTyped(); break;
    case ids::kSum: SumTyped(); break;
    case r::kRate: UpdateControls(); break;
    default: break;
    }
}

// Makes the quantity lead and estimates the sum as lot size times quantity times base price. With
// a lot of 10, a quantity of 5 and a price of 99.5 the sum is 4975. A refused or zero quantity, or
// a zero price, clears the sum.
void RepoCcpPresenter::QuantityTyped()
{
    COrderData& o = *Order();
    o.SetAmountFieldId(ids::kQuantity);
    // The quantity as the form takes it: one it refuses gives no estimate.
    const std::optional<ExactNumber> quantity = NumberOf(ids::kQuantity);
    const ExactNumber price = o.GetBasePriceExact();
    if (!quantity || quantity->IsZero() || price.IsZero()) {
        m_view.SetText(ids::kSum, "");
    } else {
        const ExactNumber sum = ExactNumber(o.GetLotSize()) * *quantity * price;
        // A product that is not valid is shown as an empty field, not as a number.
        m_view.SetText(ids::kSum, sum.Valid() ? Estimate(sum.Text(2)) : std::string());
    }
    UpdateControls();
}

// The reverse of QuantityTyped: the sum leads and RepoLotsOfSum gives the quantity, shown in whole
// lots. The lead is set before UpdateControls runs, which reads it to choose the field to lock.
void RepoCcpPresenter::SumTyped()
{
    COrderData& o = *Order();
    o.SetAmountFieldId(ids::kSum);
    // The sum as the form takes it: one it refuses gives no estimate. No
    // price or no lot leaves the estimate empty rather than dividing by zero.
    const std::optional<ExactNumber> sum = NumberOf(ids::kSum);
    const std::optional<ExactNumber> quantity =
        sum ? orders::RepoLotsOfSum(*sum, o.GetLotSize(), o.GetBasePriceExact()) : std::nullopt;
    m_view.SetText(ids::kQuantity, sum && !sum->IsZero() && quantity && quantity->Valid()
                                       ? Estimate(quantity->WholeText())
                                       : std::string());
    UpdateControls();
}

void RepoCcpPresenter::FillLists()
{
    COrderData& o = *Order();
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillCcpRepoSecurityCombo(o, m_view.Combo(r::kBasket));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    // Accounts are filled after clients because this call takes the client combo as well.
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    // Cleared for now; LoadValues runs later and checks it again when the order's MMaker is M or
    // Y.
    m_view.SetChecked(r::kMarketMaker, false);
    deal::SetRepoDirectionCaptions(m_view, o.Services());
}

// On the first load the values go in before OnInstrument, which needs the lead and the amounts to
// make its estimate. OnInstrument also refills the basket combo, so the basket selection is passed
// to the order only after it. Later loads stop after LoadValues and make no estimate.
void RepoCcpPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    m_loading = true;
    const bool first = !m_filled;
    if (first) FillLists();
    m_filled = true;
    LoadValues();
    if (first) {
        OnInstrument();
        orders::OnCcpRepoSecuritySelected(*order, m_view.Combo(r::kBasket));
        UpdateControls();
        OnActionChanged();
    }
    m_loading = false;
}

// Saving comes first because the reload takes its values from the order. Clearing m_filled then
// sends LoadFromOrder through its full first pass, lists included.
void RepoCcpPresenter::ReloadLists()
{
    SaveForm();
    ForgetGoneChoices();
    m_filled = false;
    LoadFromOrder();
}

void RepoCcpPresenter::LoadValues()
{
    COrderData& o = *Order();
    // A stored flag the build refuses checks none of its choices, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    // Only a stored S means a sale; another accepted value checks the buy box. A refused value
    // leaves both boxes clear.
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    const std::optional<std::string> type = StoredFlag("MarketLimit", {r::kMarket, r::kLimit});
    // Likewise M means a market order and another accepted value a limit one.
    m_view.SetChecked(r::kMarket, type && *type == "M");
    m_view.SetChecked(r::kLimit, type && *type != "M");
    const std::string imm = StoredFlag("ImmCancel", {r::kImmediate, r::kKillBalance}).value_or("");
    m_view.SetChecked(r::kImmediate, imm == "N");
    m_view.SetChecked(r::kKillBalance, imm == "W");
    m_view.Enable(r::kKillBalance, !m_view.Checked(r::kImmediate));
    m_view.Enable(r::kImmediate, !m_view.Checked(r::kKillBalance));
    const std::string mm = StoredFlag("MMaker", {r::kMarketMaker}).value_or("");
    m_view.SetChecked(r::kMarketMaker, mm == "M" || mm == "Y");
    // An entry type the build refuses leads by neither edit: the form names
    // it, keeps it whole and sends nothing until the trader types the
    // quantity or the sum.
    const std::string entry = StoredFlag("ValueEntryType", {ids::kQuantity, ids::kSum}).value_or("");
    o.SetAmountFieldId(entry == "Q" ? ids::kQuantity : entry == "V" ? ids::kSum : 0);
    m_view.SetText(r::kRate, o.GetParamValue("Price"));
    const std::string quantity = NoBlanks(o.GetParamValue("Volume")), sum = NoBlanks(o.GetParamValue("Sum"));
    m_view.SetText(ids::kQuantity, quantity);
    m_view.SetText(ids::kSum, sum);
    // With no leader from the entry type, the amounts decide, the quantity first: a volume of 10
    // beside a sum of 5000 makes the quantity lead. If neither is positive, both fields are
    // emptied.
    if (Mark() == 0) {
        if (!quantity.empty() && ExactNumber::Parse(quantity).Positive())
            o.SetAmountFieldId(ids::kQuantity);
        else if (!sum.empty() && ExactNumber::Parse(sum).Positive())
            o.SetAmountFieldId(ids::kSum);
        else {
            m_view.SetText(ids::kQuantity, "");
            m_view.SetText(ids::kSum, "");
        }
    }
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    UpdateControls();
}

// Passes the chosen security to the order first, since the figures, the rate's decimals, the
// estimate and the basket list are all taken from the order afterwards. It needs an order, which
// its callers check.
void RepoCcpPresenter::OnInstrument()
{
    COrderData& o = *Order();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    ShowFigures();
    m_controls.SetRateRule(9, std::max(0, o.GetDecimals()));
    // The estimate follows the new instrument's figures.
    if (Mark() == ids::kQuantity && !m_view.Text(ids::kQuantity).empty()) QuantityTyped();
    if (Mark() == ids::kSum && !m_view.Text(ids::kSum).empty()) SumTyped();
    orders::FillCcpRepoSecurityCombo(o, m_view.Combo(r::kBasket));
    UpdateControls();
}

void RepoCcpPresenter::ShowFigures()
{
    const COrderData& o = *Order();
    orders::IOrderCombo& instruments = m_view.Combo(ids::kSecurity);
    m_view.SetText(r::kLot, rows::InstrumentFigure(instruments, std::to_string(o.GetLotSize())));
    m_view.SetText(r::kBasePrice, rows::InstrumentFigure(instruments, o.GetBasePriceText()));
}

// Refreshes the figures without touching the lists or the lead. Unlike OnInstrument it needs both
// fields filled: a quantity of 5 beside an empty sum stays without an estimate.
void RepoCcpPresenter::DeriveAgain()
{
    ShowFigures();
    // An estimate shown follows the figures; the form shows none where its
    // load after a send copied the values alone, and a refill adds none.
    const bool quantity = !m_view.Text(ids::kQuantity).empty(), sum = !m_view.Text(ids::kSum).empty();
    if (Mark() == ids::kQuantity && quantity && sum) QuantityTyped();
    if (Mark() == ids::kSum && sum && quantity) SumTyped();
}

// Sets every control that depends on the action, the role, the price type or the leading amount,
// then decides whether sending is open. The handlers call it after changing any of these, so a new
// condition for sending belongs here.
void RepoCcpPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    orders::OrderServices& services = order->Services();
    const int action = order->GetAction();
    const bool entry = action == orders::kActionEnter;
    const bool entryOrConfirm = entry || action == orders::kActionConfirm;
    orders::IOrderCombo& clients = m_view.Combo(ids::kClient);
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    orders::IOrderCombo& baskets = m_view.Combo(r::kBasket);
    // A list with fewer than two rows offers no choice and stays closed. The client can be changed
    // on entry and on confirmation, the security and the basket asset on entry only.
    clients.Enable(entryOrConfirm && clients.Count() >= 2);
    m_view.Enable(ids::kClientCode, entryOrConfirm);
    securities.Enable(entry && securities.Count() >= 2);
    baskets.Enable(entry && baskets.Count() >= 2);
    const bool market = IsMarket();
    m_view.Enable(r::kRate, !market);
    // A market order carries no rate, so a typed one is dropped. The test for text keeps an
    // already empty field from being set again.
    if (market && !m_view.Text(r::kRate).empty()) m_view.SetText(r::kRate, "");
    const std::string quantity = m_view.Text(ids::kQuantity), sum = m_view.Text(ids::kSum);
    // The estimated field is read-only while the leading one has text. Emptying the leading field
    // unlocks both, and the trader can then lead with the other.
    m_controls.SetReadOnly(ids::kQuantity, Mark() == ids::kSum && !sum.empty());
    m_controls.SetReadOnly(ids::kSum, Mark() == ids::kQuantity && !quantity.empty());
    m_view.Enable(r::kKillBalance, !market && !m_view.Checked(r::kImmediate));
    m_view.Enable(r::kImmediate, !market && !m_view.Checked(r::kKillBalance));
    const std::string role = services.UserRole();
    const bool maker = AtoI(services.SessionParameter("MicexMarket")) != 2 && (role == "FIRMA" || role == "BROKR");
    m_view.Enable(r::kMarketMaker, maker);
    // A closed box must not stay checked, or SaveToOrder would still write the M.
    if (!maker) m_view.SetChecked(r::kMarketMaker, false);
    DefineNumber(ids::kSum, "Сумма", {2, false, 16});
    DefineNumber(ids::kQuantity, "Количество", {});
    DefineNumber(r::kRate, "Ставка, %", {std::max(0, order->GetDecimals()), true, 9});
    const bool numbersFit = NumbersFit();
    const std::string rate = Trim(m_view.Text(r::kRate));
    // A limit order needs a rate, and a lone minus is only the start of one. One positive amount
    // is enough, since the other is an estimate.
    const bool ok = numbersFit && (market || (!rate.empty() && rate != "-")) &&
                    (ExactNumber::Parse(sum).Positive() || ExactNumber::Parse(quantity).Positive()) &&
                    deal::ChoicesMade(m_view, {});
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void RepoCcpPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    SaveOrderHead(m_view, o, true);
    const std::string asset = m_view.Text(r::kBasket);
    // An empty choice is not written, so this line leaves the order's LSecName as it was.
    if (!asset.empty()) deal::Put(o, "LSecName", asset, "Актив корзины");
    deal::Put(o, "MarketLimit", IsMarket() ? "M" : "L");
    // A blank stands for neither condition; LoadValues then checks neither box.
    deal::Put(o, "ImmCancel", m_view.Checked(r::kImmediate) ? "N" : m_view.Checked(r::kKillBalance) ? "W" : " ");
    deal::Put(o, "MMaker", m_view.Checked(r::kMarketMaker) ? "M" : " ");
    const bool sell = m_view.Checked(ids::kSell);
    deal::Put(o, "BuySell", sell ? "S" : "B");
    // LoadValues reads this pair back: V makes the sum lead, Q the quantity. With no leader the
    // order is saved as Q.
    if (Mark() == ids::kSum) {
        deal::Put(o, "ValueEntryType", "V");
        deal::Put(o, "Sum", m_view.Text(ids::kSum));
    } else {
        deal::Put(o, "ValueEntryType", "Q");
        deal::Put(o, "Volume", m_view.Text(ids::kQuantity));
    }
    deal::Put(o, "Price", m_view.Text(r::kRate));
    deal::Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();

    const std::string title = W("Заявка РЕПО с ЦК");
    // A withdrawal is described by its order number alone, without side, rate or volume.
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
        return;
    }
    o.SetDescription(DescriptionPrefix() + title + " " + (sell ? W("ПРОДАТЬ") : W("КУПИТЬ")) + " " +
                     m_view.Text(ids::kSecurity) + W(" Ставка ") + m_view.Text(r::kRate) + W(" Объем ") +
                     m_view.Text(ids::kQuantity));
}

}  // namespace kestra::orderforms
