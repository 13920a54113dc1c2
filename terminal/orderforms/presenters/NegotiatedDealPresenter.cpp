/*
 * Runs the negotiated deal form and keeps its quantity, price and sum in agreement. Typing in one
 * of the three recomputes another through QuantityTyped, PriceTyped or SumTyped, and
 * UpdateControls then decides whether the deal may be sent. Kind 17 is an order by sum alone, so
 * these derivations leave it untouched and KindControls empties its price and quantity.
 * OnInstrument sets m_repoBoard from the chosen security's board; UpdateControls and SaveToOrder
 * rely on it, so it has to run before them when the security changes.
 */
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace d = ids::deal;

namespace {

// The figures of one lot of the order's instrument.
LotFigures FiguresOf(const COrderData& o)
{
    LotFigures f;
    f.lot = o.GetLotSize();
    f.face = o.GetFaceValueExact();
    f.scale = o.GetPriceScale();
    f.accrued = o.GetAccruedInterestExact();
    // Either sign of a percent quotation is enough. It decides whether QuantityTyped turns money
    // per security back into a percentage of the face value.
    f.percent = o.GetQuotedInPercentFlag() || o.IsQuotedInPercent();
    f.decimals = std::max(0, o.GetDecimals());
    return f;
}

int MicexMarket(const COrderData& o) { return AtoI(o.Services().SessionParameter("MicexMarket")); }

}  // namespace

std::string NegotiatedDealPresenter::Title() const
{
    switch (Order()->GetKind()) {
    case 15: return W("Безадресная заявка");
    case 17: return W("Адресная заявка по сумме");
    default: return W("Адресная заявка");
    }
}

// The one rule for the compensation: KindControls and UpdateControls enable the edit by it and
// SaveToOrder writes the value by it, so a change here reaches all three.
bool NegotiatedDealPresenter::CompensationAllowed() const
{
    const int k = Order()->GetKind();
    return (k == 16 || k == 17) && MicexMarket(*Order()) != 2;
}

void NegotiatedDealPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kQuantity:
    case ids::kPrice:
    case ids::kSum:
        // Only the user's typing recomputes; the values written here do not.
        if (m_view.Focused() != id) break;
        // Reached for the focused edit alone. Typing a quantity writes the sum, whose own change
        // notice finds the focus still on the quantity and stops above; without that test the sum
        // would recompute the quantity under the trader's hands.
        ConfirmationBecomesChange();
        NoteTyped(id);
        if (id == ids::kQuantity) QuantityTyped();
        if (id == ids::kPrice) PriceTyped();
        if (id == ids::kSum) SumTyped();
        UpdateControls();
        break;
    // These three take part in no derivation, so they are noted as the user's edit and nothing is
    // recomputed.
    case d::kCompensation:
    case d::kRate:
    case deal::kMatchRef: UserEdit(); break;
    default: break;
    }
}

void NegotiatedDealPresenter::DeriveAgain()
{
    RunTypedAgain({{ids::kPrice, [this] { PriceTyped(); }}, {ids::kSum, [this] { SumTyped(); }}},
                  [this] { QuantityTyped(); });
}

// With a price the sum follows; without one, a positive sum gives the price. LoadFromOrder and
// KindControls call it too, to bring the sum in line with values they have just put into the
// edits.
void NegotiatedDealPresenter::QuantityTyped()
{
    COrderData& o = *Order();
    if (o.GetKind() == 17) return;
    // No figure of a value the form refuses.
    if (!NumbersTaken({ids::kQuantity, ids::kPrice})) return;
    const ExactNumber q = TakenNumber(ids::kQuantity), p = TakenNumber(ids::kPrice), s = TakenNumber(ids::kSum);
    // A zero quantity leaves the other edits as they are, and keeps the division by lot size times
    // quantity below from meeting a zero.
    if (q.IsZero()) return;
    const LotFigures f = FiguresOf(o);
    if (!p.IsZero()) {
        // The sum is rounded up to a whole unit: a lot worth 1050.25 times 3 is 3150.75, shown as
        // 3151. A result that is not valid leaves the old sum standing.
        const ExactNumber sum = (f.LotValue(p) * q).Ceil();
        if (sum.Valid()) m_view.SetText(ids::kSum, sum.WholeText());
        return;
    }
    if (!s.Positive() || !m_view.IsEnabled(ids::kPrice) || f.lot.IsZero()) return;
    // Sum over lot size times quantity, which is the money for one security. With lot 10, quantity
    // 5 and sum 49000 it is 980. Quoted in percent, with accrued interest 5, scale 1 and face
    // value 1000, the price is (980 - 5) * 100 / 1000 = 97.5.
    const ExactNumber perLot = s / (f.lot * q);
    const ExactNumber price = f.percent ? (perLot - f.accrued) * ExactNumber(100) * f.scale / f.face : perLot;
    if (price.Valid()) m_view.SetText(ids::kPrice, price.Text(f.decimals));
}

// A positive quantity has precedence: the sum is recomputed even if one was typed. The sum yields
// a quantity just when no quantity is there.
void NegotiatedDealPresenter::PriceTyped()
{
    COrderData& o = *Order();
    if (o.GetKind() == 17) return;
    if (!NumbersTaken({ids::kQuantity, ids::kPrice})) return;
    const ExactNumber q = TakenNumber(ids::kQuantity), p = TakenNumber(ids::kPrice), s = TakenNumber(ids::kSum);
    if (p.IsZero()) return;
    const ExactNumber unit = FiguresOf(o).LotValue(p);
    if (q.Positive()) {
        const ExactNumber sum = (unit * q).Ceil();
        if (sum.Valid()) m_view.SetText(ids::kSum, sum.WholeText());
    } else if (s.Positive() && !unit.IsZero()) {
        const ExactNumber quantity = ExactNumber::Count(s, unit);
        if (quantity.Valid()) m_view.SetText(ids::kQuantity, quantity.WholeText());
    }
}

// The quantity follows and the price stays. The typed sum is not written back, so it may differ
// from quantity times lot value: with lots worth 300, a sum of 1000 stays 1000.
void NegotiatedDealPresenter::SumTyped()
{
    COrderData& o = *Order();
    if (o.GetKind() == 17) return;
    // The quantity is not tested, since it is about to be replaced.
    if (!NumbersTaken({ids::kPrice, ids::kSum})) return;
    const ExactNumber p = TakenNumber(ids::kPrice), s = TakenNumber(ids::kSum);
    if (s.IsZero() || !p.Positive()) return;
    const ExactNumber unit = FiguresOf(o).LotValue(p);
    if (unit.IsZero()) return;
    const ExactNumber quantity = ExactNumber::Count(s, unit);
    if (quantity.Valid()) m_view.SetText(ids::kQuantity, quantity.WholeText());
}

void NegotiatedDealPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    LoadHead(true, true);
    std::string sum = o.GetParamValue("Sum");
    // SaveToOrder stores the sum with its thousands grouped; the edit gets it without blanks, "1
    // 250 000" as "1250000".
    std::erase(sum, ' ');
    m_view.SetText(ids::kPrice, o.GetParamValue("Price"));
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(ids::kSum, sum);
    m_view.SetText(d::kRate, o.GetParamValue("Rate"));
    m_view.SetText(d::kCompensation, o.GetParamValue("Compensation"));
    m_view.SetText(deal::kMatchRef, o.GetParamValue("MatchRef"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));

    LoadLists();
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    // Follows LoadLists because it may select entries in the settlement code and partner lists. It
    // also sets the number rules of price and rate.
    OnInstrument();
    m_controls.SetNumberRule(ids::kSum, 16, 2, false);
    // Comes before KindControls, which may empty the edits this reads.
    QuantityTyped();
    KindControls();
    OnActionChanged();
    UpdateControls();
    // A withdrawal waits for no click: the form posts itself the send command, after
    // UpdateControls has set the buttons.
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
    m_loading = false;
}

void NegotiatedDealPresenter::ApplyKindLayout(bool)
{
    if (!Order()) return;
    KindControls();
}

// Fits the edits to the order's kind. Values the kind does not use are blanked in the view, and on
// the way back an empty edit is refilled from the order's parameter, while one that holds text
// keeps it.
void NegotiatedDealPresenter::KindControls()
{
    COrderData& o = *Order();
    const int k = o.GetKind();
    // The non-addressed deal takes no compensation: the trader's stays the
    // order's, never sent, for the addressed kind he comes back to.
    if (k == 15) {
        m_view.SetText(d::kCompensation, "");
        m_view.Enable(d::kCompensation, false);
    } else {
        m_view.Enable(d::kCompensation, CompensationAllowed());
        if (CompensationAllowed()) m_controls.SetNumberRule(d::kCompensation, 9, 2, false);
        // Refilled just when blank, so a compensation the trader has typed is not overwritten by
        // the order's older one.
        if (CompensationAllowed() && NoBlanks(m_view.Text(d::kCompensation)).empty())
            m_view.SetText(d::kCompensation, o.GetParamValue("Compensation"));
    }
    const bool addressed = k == 16 || k == 17;
    m_view.Combo(deal::kPartner).Enable(addressed && !deal::OwnFirmOnly(o.Services()));
    m_view.Enable(deal::kMatchRef, addressed);
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    // An order by sum names neither a price nor a quantity: those the trader
    // typed stay the order's, never sent, for a kind that shows them (in
    // this form or, through the window, another kind's).
    constexpr std::pair<int, const char*> kByLots[] = {{ids::kQuantity, "Volume"}, {ids::kPrice, "Price"}};
    if (k == 17) {
        for (const auto& [id, param] : kByLots)
            m_view.SetText(id, "");
        if (NoBlanks(m_view.Text(ids::kSum)).empty()) m_view.SetText(ids::kSum, o.GetParamValue("Sum"));
    } else {
        for (const auto& [id, param] : kByLots)
            if (NoBlanks(m_view.Text(id)).empty()) m_view.SetText(id, o.GetParamValue(param));
        // A sum without both is none of this kind's; the trader's sum by
        // itself stays the order's, for the order by sum. With both, it is
        // theirs.
        if (m_view.Text(ids::kQuantity).empty() || m_view.Text(ids::kPrice).empty())
            m_view.SetText(ids::kSum, "");
        else
            QuantityTyped();
    }
    m_view.Enable(ids::kPrice, k != 17);
    m_view.Enable(ids::kQuantity, k != 17);
}

void NegotiatedDealPresenter::OnInstrument()
{
    COrderData& o = *Order();
    ConfirmationBecomesChange();
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    // Comes first: the lot size, decimals and security key used below are read from the order
    // after the selection is passed on.
    orders::OnSecuritySelected(o, securities);
    m_view.SetText(d::kLot, rows::InstrumentFigure(securities, std::to_string(o.GetLotSize())));
    // Floored at zero: 2 decimals with a step exponent of -3 would give -1. UpdateControls works
    // out the same figure for its number definitions, so the two must change together.
    const int priceDecimals = std::max(0, o.GetDecimals() + o.GetPriceStepExponent());
    m_controls.SetNumberRule(ids::kPrice, 9, priceDecimals, false);
    const bool rateByStep = AtoI(o.Services().SessionParameter("RepoRateType")) == 3;
    m_controls.SetNumberRule(d::kRate, 9, rateByStep ? priceDecimals : 2, true);
    // With no security selected m_repoBoard and the lists keep their state.
    if (securities.Selection() >= 0) {
        const std::string key = o.GetParamValue("SecurityKey");
        // The board is the first four characters of the key without trailing blanks; a shorter key
        // is taken whole.
        const std::string board = TrimRight(key.substr(0, std::min<std::size_t>(4, key.size())));
        m_repoBoard = board.starts_with("RP");
        if (MicexMarket(o) == 2) {
            std::string settle;
            if (CTRowSet* table = o.Services().ServerTable("SECURITIES")) {
                // The code is copied into settle while the rows are locked, and the combo is
                // touched after the lock is released, so no row pointer outlives the lock.
                std::lock_guard lock(table->GetRowsLock());
                if (const CTRow* row = table->FindRow(key))
                    if (const std::string* code = row->GetTextByName("ETC_SETTLECODE")) settle = TrimRight(*code);
            }
            // The instrument's own code when the list has it; else the choice stays.
            if (!settle.empty()) deal::SelectSettleCode(o, m_view.Combo(deal::kSettleCode), settle);
            // Deals of this board are made with the clearing house itself.
            if (board == "OTCT") m_partners.Select(m_view.Combo(deal::kPartner), "NCC000100000");
        }
    }
    UpdateControls();
}

// Called after each change that may affect sending. It reads the edits and the order but writes no
// values into the edits.
void NegotiatedDealPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int k = order->GetKind();
    const bool addressed = k == 16 || k == 17;
    m_view.Enable(d::kRate, m_repoBoard);
    m_view.Enable(d::kCompensation, CompensationAllowed());
    EnableLists(addressed);
    m_view.Enable(ids::kComment, addressed);
    const int priceDecimals = std::max(0, order->GetDecimals() + order->GetPriceStepExponent());
    DefineNumber(ids::kQuantity, "Количество", {});
    DefineNumber(ids::kPrice, "Цена", {priceDecimals, false, 9});
    DefineNumber(ids::kSum, "Сумма", {2, false, 16});
    DefineNumber(d::kCompensation, "Возмещение", {2, false, 9});
    const bool rateByPrice = AtoI(order->Services().SessionParameter("RepoRateType")) == 3;
    DefineNumber(d::kRate, "Ставка", {rateByPrice ? priceDecimals : 2, true, 9});
    // Asked after the DefineNumber calls, which give each edit its caption, decimals and digits
    // for this instrument.
    const bool numbersFit = NumbersFit();
    // An order by sum needs a positive sum; the other kinds need a positive quantity and price,
    // and their sum is not asked for.
    const bool amounts = k == 17
                             ? deal::Positive(m_view.Text(ids::kSum))
                             : deal::Positive(m_view.Text(ids::kQuantity)) && deal::Positive(m_view.Text(ids::kPrice));
    const bool ok = numbersFit && amounts && deal::ChoicesMade(m_view, {.settleCode = true, .partner = true});
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void NegotiatedDealPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    SaveOrderHead(m_view, o, true);
    m_partners.Save(o, m_view.Combo(deal::kPartner));
    const bool sell = m_view.Checked(ids::kSell);
    const std::string quantity = m_view.Text(ids::kQuantity), price = m_view.Text(ids::kPrice);
    deal::Put(o, "BuySell", sell ? "S" : "B");
    deal::Put(o, "Volume", quantity);
    deal::Put(o, "Price", price);
    // Grouped for the order; LoadFromOrder takes the blanks out again before the sum goes back
    // into its edit.
    deal::Put(o, "Sum", GroupThousands(Trim(m_view.Text(ids::kSum))), "Сумма");
    o.AddDisplaySeparator();
    // The rate goes with repo boards and the compensation with the kinds and markets that allow
    // it, matching the edits UpdateControls leaves enabled.
    if (m_repoBoard) deal::Put(o, "Rate", m_view.Text(d::kRate));
    if (CompensationAllowed()) deal::Put(o, "Compensation", m_view.Text(d::kCompensation));
    deal::Put(o, "SettleCode", deal::ChosenText(m_view, deal::kSettleCode));
    deal::Put(o, "MatchRef", m_view.Text(deal::kMatchRef));
    deal::Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();
    o.SetValue("Repo", m_repoBoard ? "1" : "0");
    Describe(Title(), W(" Курс ") + price + W(" Объем ") + quantity);
}

}  // namespace kestra::orderforms
