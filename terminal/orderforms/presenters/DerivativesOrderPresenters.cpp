/*
 * Puts derivatives orders and limit changes on screen and writes them back to the shared order
 * object. Each presenter loads by clearing its controls, showing the order's values and filling
 * its lists, then lets commands and typed text adjust dependent fields, and saves by copying the
 * controls into parameters and a display list. The order and deposit forms keep quantity, price
 * and sum consistent through the lot size, so the instrument must be selected before any figure is
 * derived. The limit forms read current values from server tables under the rows lock, and hold
 * typed values together with the account they belong to.
 */
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace fo = ids::fo;

namespace {

using fields::Chosen;
using fields::Positive;
using fields::SetWhole;

// A lot size below 1 counts as 1, so that products are not wiped out and the divisions by lot and
// quantity below have no zero from the lot.
ExactNumber LotOf(const COrderData& o) { return o.GetLotSize() < 1 ? 1 : o.GetLotSize(); }
// The step exponent shifts the number of decimals a price may have: 4 decimals with an exponent of
// -2 give 2, and 0 with -1 is held at 0 rather than going negative.
int PriceDecimals(const COrderData& o) { return std::max(0, o.GetDecimals() + o.GetPriceStepExponent()); }

// The sum as a whole-number column shows it: digits in groups of three.
std::string SumText(const std::string& typed)
{
    // Grouping marks already in the text are removed before the formatter groups the digits again:
    // both "1 234 567" and "1'234'567" are passed on as "1234567".
    std::string sum;
    for (char c : typed)
        if (c != ' ' && c != '\'') sum += c;
    std::string shown;
    FormatValueByKind(tables::kKindInteger, shown, sum, 0);
    return shown;
}

// Writes `value` under `name` without entering it in the display list.
void SetUnrecorded(COrderData& o, std::string_view name, const std::string& value)
{
    // The list is closed just for this one write and then reopened with false, where the code that
    // starts a new list passes true. A caller must therefore have a list open already and still
    // end it itself.
    o.EndDisplayList();
    o.SetParam(name, &value);
    o.BeginDisplayList(false);
}

// Both sides are trimmed, so a code padded with blanks in a table still matches the one shown in a
// control.
bool SameText(const std::string& a, const std::string& b) { return Trim(a) == Trim(b); }

}  // namespace

// Works on the text alone, so no rounding takes place. "7" becomes "700", "12.5" becomes "1250",
// and "3,456" becomes "345" because digits past the second are cut off. A point and a comma are
// both taken as the decimal separator.
std::string AmountInHundredths(const std::string& text)
{
    const auto point = text.find_first_of(".,");
    if (point == std::string::npos) return text + "00";
    std::string decimals = text.substr(point + 1, 2);
    // A single decimal is padded on the right: "5" after the point means fifty hundredths, not
    // five.
    decimals.resize(2, '0');
    return text.substr(0, point) + decimals;
}

// ---------------------------------------------------------------- kind 44

void DerivativesOrderPresenter::OnCommand(int id)
{
    // Choices that change figures go to the instrument handler, those that change just what may be
    // entered go to UpdateControls, and the rest falls to the base form.
    if (!Order()) return;
    switch (id) {
    case ids::kSecurity: OnInstrumentChanged(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case ids::kLimit:
    case ids::kMarket: UpdateControls(); break;
    // The two execution conditions exclude each other by disabling: while one is checked the other
    // cannot be clicked, and clearing it opens the other again. LoadFromOrder sets up the same
    // state.
    case ids::kKillBalance: m_view.Enable(ids::kFillOrKill, !m_view.Checked(ids::kKillBalance)); break;
    case ids::kFillOrKill: m_view.Enable(ids::kKillBalance, !m_view.Checked(ids::kFillOrKill)); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

// Reacts just to the field that has the focus. The handlers write into the neighbouring fields,
// and without this test a quantity derived from a typed sum would recompute that sum and overwrite
// what the user is still typing.
void DerivativesOrderPresenter::OnTextChanged(int id)
{
    if (!Order() || m_view.Focused() != id) return;
    // The field is noted before its handler runs, since DeriveAgain later repeats the derivation
    // according to what was typed.
    if (id == ids::kQuantity || id == ids::kPrice || id == ids::kSum) NoteTyped(id);
    if (id == ids::kQuantity)
        OnQuantityChanged();
    else if (id == ids::kPrice)
        OnPriceChanged();
    else if (id == ids::kSum)
        OnSumChanged();
    else if (id != fo::kStopPrice)
        return;
    // Reached for quantity, price, sum and stop price. The stop price derives nothing, but its
    // text can still decide whether the form may be sent.
    UpdateControls();
}

std::string DerivativesOrderPresenter::ControlCaption(int id) const
{
    return id == fo::kStopDate ? W("Действует по") : OrderFormPresenter::ControlCaption(id);
}

// Shows the order's stored values first, then fills the lists, and leaves layout, action and
// readiness to the end because they read both. The loading flag stays set until those steps are
// done.
void DerivativesOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    m_view.Combo(ids::kClient).Clear();
    m_view.Combo(ids::kFirmAccount).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_view.SetText(ids::kClientCode, "");
    // A stored flag the build refuses checks none of its choices, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    // A missing flag checks neither side. With a flag present, "S" means sell and any other
    // accepted value means buy.
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    m_view.SetText(ids::kPrice, o.GetParamValue("Price"));
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    m_view.SetText(fo::kStopPrice, o.GetParamValue("StopPrice"));
    m_view.Combo(fo::kStopReference).Select(0);
    m_view.Enable(fo::kStopReference, false);
    // Here "G" is the tested letter and any other accepted value checks the "less" side.
    // SaveToOrder writes "L" for that side and "G" otherwise.
    const std::optional<std::string> condition = StoredFlag("StopCondition", {fo::kStopGreater, fo::kStopLess});
    m_view.SetChecked(fo::kStopGreater, condition && *condition == "G");
    m_view.SetChecked(fo::kStopLess, condition && *condition != "G");
    m_view.SetText(fo::kStopDate, DateToShow(o.GetParamValue("StopDate")));
    m_view.SetText(fo::kStep, o.GetParamValue("PriceStep"));
    const std::optional<std::string> type = StoredFlag("MarketLimit", {ids::kMarket, ids::kLimit});
    m_view.SetChecked(ids::kMarket, type && *type == "M");
    m_view.SetChecked(ids::kLimit, type && *type != "M");
    // "N" is fill or kill and "W" is kill the balance. With neither, both boxes stay clear and
    // both stay enabled, so the user can pick either one.
    const std::string imm = StoredFlag("ImmCancel", {ids::kFillOrKill, ids::kKillBalance}).value_or("");
    m_view.SetChecked(ids::kFillOrKill, imm == "N");
    m_view.SetChecked(ids::kKillBalance, imm == "W");
    m_view.Enable(ids::kFillOrKill, imm != "W");
    m_view.Enable(ids::kKillBalance, imm != "N");
    // Both "M" and "Y" are read as the market maker's mark, while SaveToOrder writes "M" or a
    // blank.
    const std::string mm = StoredFlag("MMaker", {fo::kMarketMaker}).value_or("");
    m_view.SetChecked(fo::kMarketMaker, mm == "M" || mm == "Y");
    // The sum is not restored from the order. It is emptied here and derived from price and
    // quantity once ApplyKindLayout reaches OnInstrumentChanged.
    m_view.SetText(ids::kSum, "");

    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    // The client list has to be filled before the account list, because filling the accounts takes
    // the client list as an input.
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    // No refill is asked for, since the account and instrument lists were filled just above.
    ApplyKindLayout(false);
    OnActionChanged();
    UpdateControls();
    m_loading = false;

    // An order carrying the validated mark is shown for confirmation: the pocket button goes away,
    // and the send button is moved and renamed to say so.
    if (o.HasValidatedMark()) {
        m_view.Show(ids::kPocket, false);
        m_view.MoveButton(ids::kWithdraw, 165, 0);
        m_view.MoveButton(ids::kSend, 40, 20);
        m_view.SetText(ids::kSend, W("ПОДТВЕРДИТЬ"));
    }
    // The send command is posted rather than called, so a withdrawal goes out after this load has
    // returned and not from the middle of it.
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

// One form serves several kinds. Stop fields are switched off first, then side, captions and
// client code are set for the kind, and at last the figures are derived again because their
// notation and rules depend on it.
void DerivativesOrderPresenter::ApplyKindLayout(bool refill)
{
    COrderData& o = *Order();
    const int k = o.GetKind();
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    for (int id : {fo::kStopGreater, fo::kStopLess, fo::kStopReference, fo::kStopPrice, fo::kStopGroup, fo::kStopDate,
                   fo::kStep, fo::kLink})
        m_view.Enable(id, false);
    // Kind 1 leaves the trader no choice of side: the order is a sale with the "greater" stop
    // condition. The two flags are handed over to the kind before the radios are set, and both
    // side radios are then locked.
    if (k == 1) {
        KindGivesFlag("BuySell");
        KindGivesFlag("StopCondition");
        m_view.SetChecked(ids::kBuy, false);
        m_view.SetChecked(ids::kSell, true);
        m_view.SetChecked(fo::kStopGreater, true);
        m_view.SetChecked(fo::kStopLess, false);
    }
    m_view.Enable(ids::kBuy, k != 1);
    m_view.Enable(ids::kSell, k != 1);
    m_view.Enable(ids::kLimit, true);
    m_view.Enable(ids::kMarket, true);
    // Kind 12 is a deposit: the sides become taking and placing, the price field holds a rate in
    // percent, and the amount is entered in the quantity field, so the separate sum loses its
    // caption.
    const bool deposit = k == 12;
    m_view.SetText(ids::kBuy, deposit ? W("Привлечь") : W("Купить"));
    m_view.SetText(ids::kSell, deposit ? W("Разместить") : W("Продать"));
    m_view.SetText(fo::kPriceLabel, deposit ? W("Ставка, %") : W("Цена"));
    m_view.SetText(fo::kQuantityLabel, deposit ? W("Сумма") : W("Количество"));
    m_view.SetText(fo::kSumLabel, deposit ? std::string() : W("Сумма"));
    // A deposit is the firm's own: no client, and the code entered comes back with a kind that has one.
    KeepClientCodeFor(!deposit);
    // On a change of kind in place the lists still hold the previous kind's entries, so they are
    // rebuilt before the instrument is read from them.
    if (refill) {
        orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
        orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    }
    // The instrument step comes first, as it sets the lot size and the number notations with which
    // the quantity step then computes.
    OnInstrumentChanged();
    OnQuantityChanged();
}

// The selection is passed to the order before anything else, since the decimals and the lot size
// read below come from the order.
void DerivativesOrderPresenter::OnInstrumentChanged()
{
    COrderData& o = *Order();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    const orders::NumberNotation price{PriceDecimals(o), false, 9};
    DefineNumber(ids::kQuantity, Kind() == 12 ? "Сумма" : "Количество", {});
    DefineNumber(ids::kPrice, Kind() == 12 ? "Ставка, %" : "Цена", price);
    // Kind 1 accepts a sum with two decimals, the others a whole one.
    DefineNumber(ids::kSum, "Сумма", {Kind() == 1 ? 2 : 0, false, 16});
    DefineNumber(fo::kStopPrice, "Стоп-цена", price);
    DefineNumber(fo::kStep, "Шаг", price);
    m_view.SetText(fo::kLotSize, LotOf(o).WholeText());
    // A different lot or price step makes the old sum wrong, so it is derived again by the price's
    // rule, which leaves a positive quantity as it is.
    OnPriceChanged();
    UpdateControls();
}

// Shows the order's present lot size, then repeats the derivation for the quantity or the sum,
// whichever was typed. The last argument is the price's rule.
void DerivativesOrderPresenter::DeriveAgain()
{
    m_view.SetText(fo::kLotSize, LotOf(*Order()).WholeText());
    RunTypedAgain({{ids::kQuantity, [this] { OnQuantityChanged(); }}, {ids::kSum, [this] { OnSumChanged(); }}},
                  [this] { OnPriceChanged(); });
}

// Price and quantity give the sum. When there is no price yet, a sum already entered gives the
// price instead. A sum of 315 with quantity 3 and lot 10 yields 10.5.
void DerivativesOrderPresenter::OnQuantityChanged()
{
    const COrderData& o = *Order();
    // A sum computed from a number no longer shown would be stale.
    if (!NumbersTaken({ids::kQuantity, ids::kPrice})) {
        // Kind 1 keeps its sum even when quantity or price cannot be read, while the other kinds
        // show none.
        if (Kind() != 1) m_view.SetText(ids::kSum, "");
        return;
    }
    const ExactNumber lot = LotOf(o), q = TakenNumber(ids::kQuantity), p = TakenNumber(ids::kPrice),
                      s = TakenNumber(ids::kSum);
    // An empty or zero quantity changes nothing: it would make the sum zero and is the divisor of
    // the price below.
    if (q.IsZero()) return;
    if (!p.IsZero()) {
        // The sum is rounded up to a whole number: 3 at 10.55 with lot 1 is 31.65 and shows as 32.
        SetWhole(m_view, ids::kSum, (p * q * lot).Ceil());
    } else if (s.Positive() && m_view.IsEnabled(ids::kPrice)) {
        // Done just while the price can be edited, so a market order does not get a price written
        // into it. A quotient that is not valid leaves the price field alone.
        const ExactNumber price = s / (lot * q);
        if (price.Valid()) m_view.SetText(ids::kPrice, price.Text(PriceDecimals(o)));
    }
}

// The quantity takes precedence over the sum. With a positive quantity the sum is recomputed, and
// just without one is the quantity worked out from the sum.
void DerivativesOrderPresenter::OnPriceChanged()
{
    if (!NumbersTaken({ids::kQuantity, ids::kPrice})) {
        if (Kind() != 1) m_view.SetText(ids::kSum, "");
        return;
    }
    const ExactNumber lot = LotOf(*Order()), q = TakenNumber(ids::kQuantity), p = TakenNumber(ids::kPrice),
                      s = TakenNumber(ids::kSum);
    if (p.IsZero()) return;
    if (q.Positive())
        SetWhole(m_view, ids::kSum, (q * p * lot).Ceil());
    else if (s.Positive())
        SetWhole(m_view, ids::kQuantity, ExactNumber::Count(s, p * lot));
    // A deposit's amount stands in the quantity field, so the separate sum is left empty after a
    // price change, including one just computed above.
    if (Kind() == 12) m_view.SetText(ids::kSum, "");
}

// A typed sum changes the quantity and never the price. With price 10.5 and lot 10 one unit costs
// 105, so a sum of 315 gives quantity 3. Without a positive price there is nothing to divide by
// and the quantity stays.
void DerivativesOrderPresenter::OnSumChanged()
{
    // No quantity of a value the form refuses.
    if (!NumbersTaken({ids::kPrice, ids::kSum})) return;
    const ExactNumber lot = LotOf(*Order()), p = TakenNumber(ids::kPrice), s = TakenNumber(ids::kSum);
    if (s.IsZero() || !p.Positive()) return;
    SetWhole(m_view, ids::kQuantity, ExactNumber::Count(s, p * lot));
}

// Decides from the order's kind and action and from the fields' present contents what may be
// edited and sent. It changes field texts as well, so it has to run after each handler that
// touches the figures.
void DerivativesOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int k = order->GetKind(), a = order->GetAction();
    const bool a03 = a == 0 || a == 3, market = Market();
    // A list with fewer than two entries offers no choice and is disabled. The client stays open
    // for actions 0 and 3, but the account and the instrument for action 0 alone.
    m_view.Enable(ids::kClient, a03 && k != 12 && m_view.Combo(ids::kClient).Count() >= 2);
    m_view.Enable(ids::kClientCode, a03 && k != 12);
    m_view.Enable(ids::kFirmAccount, a == 0 && m_view.Combo(ids::kFirmAccount).Count() >= 2);
    m_view.Enable(ids::kSecurity, a == 0 && m_view.Combo(ids::kSecurity).Count() >= 2);
    const bool price = !market;
    m_view.Enable(ids::kPrice, price);
    m_view.Enable(ids::kSum, price && k != 12);
    m_view.Enable(ids::kQuantity, true);
    m_view.Show(ids::kLimit, true);
    m_view.Show(ids::kMarket, true);
    // A market order has neither price nor sum. Both are wiped here, before readiness is judged,
    // and SaveToOrder relies on the price text being empty.
    if (market) {
        m_view.SetText(ids::kPrice, "");
        m_view.SetText(ids::kSum, "");
    }
    // A positive price is required unless the order is at market. Where the client code edit is
    // visible, no entry of the client list needs to be chosen.
    const bool ready = NumbersFit() && Positive(m_view, ids::kQuantity) && (Positive(m_view, ids::kPrice) || market) &&
                       Chosen(m_view, ids::kFirmAccount) &&
                       (m_view.IsVisible(ids::kClientCode) || Chosen(m_view, ids::kClient));
    m_view.Enable(ids::kSend, ready);
    m_view.Enable(ids::kPocket, ready);
    const std::string role = order->Services().UserRole();
    // The mark is offered just for kind 44 and just to these two user roles.
    const bool maker = k == 44 && (role == "FIRMA" || role == "BROKR");
    // Where no market maker's order is offered the trader gives no mark:
    // a kind that makes none shows none, the derivatives order the mark it
    // holds as it goes.
    if (!maker) KindGivesFlag("MMaker");
    m_view.Enable(fo::kMarketMaker, maker);
    // Other kinds lose the check. Kind 44 under another role keeps the mark the order came with,
    // unless the kind itself forces the flag.
    if (!maker && (k != 44 || orders::KindForces(*order, "MMaker"))) m_view.SetChecked(fo::kMarketMaker, false);
}

// The order of the writes is the order of the lines the user sees in the display list.
// SaveCommonHead starts that list and SaveCommonTail follows the last field of this form.
void DerivativesOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const int k = o.GetKind();
    SaveCommonHead(false);
    const bool sell = m_view.Checked(ids::kSell);
    o.SetParam("BuySell", sell ? "S" : "B");
    const std::string quantity = m_view.Text(ids::kQuantity), price = m_view.Text(ids::kPrice);
    const std::string sum = SumText(m_view.Text(ids::kSum)), sumCaption = W("Сумма");
    const bool market = Market();
    o.SetParam("Volume", &quantity);
    if (!market) {
        // Price and sum enter the display list for a limit order. A market order still writes its
        // empty price, so that one stored earlier does not remain in the order, but without
        // showing a line for it.
        o.SetParam("Price", &price);
        o.SetParam("Sum", &sum, nullptr, &sumCaption);
    } else {
        SetUnrecorded(o, "Price", price);
    }
    o.AddDisplaySeparator();
    o.SetParam("MarketLimit", market ? "M" : "L");
    // A blank stands for neither condition. The letters are the ones LoadFromOrder reads back.
    o.SetParam("ImmCancel", m_view.Checked(ids::kFillOrKill) ? "N" : m_view.Checked(ids::kKillBalance) ? "W" : " ");
    o.SetParam("MMaker", m_view.Checked(fo::kMarketMaker) ? "M" : " ");
    // Kind 44 has no stop condition, so the stop parameters are left untouched for it.
    if (k != 44) {
        o.AddDisplaySeparator();
        o.SetParam("StopCondition", m_view.Checked(fo::kStopLess) ? "L" : "G");
        const std::string stop = m_view.Text(fo::kStopPrice), date = m_view.Text(fo::kStopDate);
        o.SetParam("StopPrice", &stop);
        o.SetParam("StopDate", &date);
    }
    SaveCommonTail();

    // A withdrawal is described by the order's number alone, any other action by side, instrument,
    // price and quantity.
    const std::string num = o.GetParamValue("OrderNum");
    const std::string side = sell ? W("ПРОДАТЬ") : W("КУПИТЬ");
    const std::string security = m_view.Text(ids::kSecurity);
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription(FormatStr(W("СНЯТЬ %s №%s").c_str(), "", num.c_str()));
    else
        o.SetDescription(FormatStr(W("%s%s %s %s Курс %s Объем %s").c_str(), DescriptionPrefix().c_str(), "",
                                   side.c_str(), security.c_str(), price.c_str(), quantity.c_str()));
}

// ---------------------------------------------------------------- kind 45

void DerivativesAddressPresenter::OnCommand(int id)
{
    // A change of partner affects no figure, so it just rechecks whether the order can be sent.
    if (!Order()) return;
    switch (id) {
    case ids::kSecurity: OnInstrumentChanged(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case fo::kPartner: UpdateControls(); break;
    case ids::kWithdraw: WithdrawKeepingRefused(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

// The match reference is handled before the focus test, so readiness is also rechecked when the
// program sets that text. The figures follow the focused field alone, which keeps derived values
// from triggering further derivations.
void DerivativesAddressPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    if (id == fo::kMatchRef) {
        UpdateControls();
        return;
    }
    if (m_view.Focused() != id) return;
    if (id == ids::kQuantity || id == ids::kPrice || id == ids::kSum) NoteTyped(id);
    FollowTyped(id);
    UpdateControls();
}

// The three derivation rules in one place, chosen by the field that changed. Quantity gives the
// sum, or the price if there is none. Price gives the sum, or the quantity if there is none. The
// sum gives the quantity. Callers also pass a field's id without any typing, to have its rule
// applied.
void DerivativesAddressPresenter::FollowTyped(int id)
{
    const ExactNumber lot = LotOf(*Order());
    // No figure of a value the form refuses: a sum computed before is stale.
    if (id != ids::kSum && !NumbersTaken({ids::kQuantity, ids::kPrice})) {
        m_view.SetText(ids::kSum, "");
        return;
    }
    // An unreadable sum or price stops the derivation here but leaves the typed sum in place,
    // unlike the case above, where the sum is a computed figure.
    if (id == ids::kSum && !NumbersTaken({ids::kPrice, ids::kSum})) return;
    const ExactNumber q = TakenNumber(ids::kQuantity), p = TakenNumber(ids::kPrice), s = TakenNumber(ids::kSum);
    if (id == ids::kQuantity && !q.IsZero()) {
        if (!p.IsZero()) {
            // Rounded up as in the other form: 2 at 7.25 with lot 1 is 14.5 and shows as 15.
            SetWhole(m_view, ids::kSum, (p * q * lot).Ceil());
        } else if (s.Positive()) {
            const ExactNumber price = s / (lot * q);
            if (price.Valid()) m_view.SetText(ids::kPrice, price.Text(PriceDecimals(*Order())));
        }
    } else if (id == ids::kPrice && !p.IsZero()) {
        if (q.Positive())
            SetWhole(m_view, ids::kSum, (q * p * lot).Ceil());
        else if (s.Positive())
            SetWhole(m_view, ids::kQuantity, ExactNumber::Count(s, p * lot));
    } else if (id == ids::kSum && !s.IsZero() && p.Positive()) {
        // The price is kept and the quantity follows: a sum of 400 at price 20 with lot 10 gives
        // 2.
        SetWhole(m_view, ids::kQuantity, ExactNumber::Count(s, p * lot));
    }
}

void DerivativesAddressPresenter::DeriveAgain()
{
    m_view.SetText(fo::kLotSize, LotOf(*Order()).WholeText());
    // Nothing typed: as a choice of the instrument has them, by the price's rule.
    RunTypedAgain(
        {{ids::kQuantity, [this] { FollowTyped(ids::kQuantity); }}, {ids::kSum, [this] { FollowTyped(ids::kSum); }}},
        [this] { FollowTyped(ids::kPrice); });
}

std::vector<RowList> DerivativesAddressPresenter::CodeLists() const
{
    return {{fo::kPartner, {}, {}, W("Партнер"), "Partner"}};
}

// A login limited to its own firm has its partner fixed by LoadFromOrder, so the list is locked
// for it.
void DerivativesAddressPresenter::EnablePartner()
{
    m_view.Enable(fo::kPartner, !orders::OwnFirmOnly(Order()->Services()));
}

// The partner is settled first, then the stored fields are shown and the lists filled. The
// instrument step comes after both, because it computes from the price and quantity already on
// screen.
void DerivativesAddressPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    orders::OrderServices& s = o.Services();
    const bool own = orders::OwnFirmOnly(s);
    // A client's partner is its own firm: the login's firm code.
    const std::string partner = TrimRight(own ? orders::OwnFirmCode(s) : o.GetParamValue("Partner"));
    orders::IOrderCombo& partners = m_view.Combo(fo::kPartner);
    partners.Clear();
    // Runs parallel to the partner list: each entry's item data is its position here, and
    // SaveToOrder uses that to get the code back. The two must be cleared and filled together.
    m_firmCodes.clear();
    if (const CEnumData* firms = s.Enumeration("FO_Firms")) {
        for (const auto& [code, name] : firms->GetEntries()) {
            // The code is pushed before its entry is added, which is why the item data is the size
            // less one: the first firm gets 0. A firm without a name is shown by its code alone.
            m_firmCodes.push_back(code);
            partners.AddItem(name.empty() ? code : name + " (" + code + ")", static_cast<int>(m_firmCodes.size()) - 1,
                             code);
        }
    }
    if (own && !partner.empty() && orders::FindItemByKey(partners, partner) < 0) {
        // A client's own firm is its partner whether the list has it or not.
        m_firmCodes.push_back(partner);
        partners.AddItem(partner, static_cast<int>(m_firmCodes.size()) - 1, partner);
    }
    // A partner the list no longer has is no reason to address another.
    SettleCode(fo::kPartner, "Partner", partner);
    EnablePartner();
    m_view.Combo(ids::kClient).Clear();
    m_view.Combo(ids::kFirmAccount).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_view.SetText(ids::kClientCode, "");
    // A stored flag the build refuses checks none of its choices, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    m_view.SetText(ids::kPrice, o.GetParamValue("Price"));
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(fo::kMatchRef, o.GetParamValue("MatchRef"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    // Emptied because a sum is never read from the order here. OnInstrumentChanged below derives
    // it from the price and quantity just shown.
    m_view.SetText(ids::kSum, "");
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    // Filled after the clients, whose list it takes as an input.
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    OnInstrumentChanged();
    EnablePartner();
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    m_view.Enable(fo::kMatchRef, true);
    OnActionChanged();
    UpdateControls();
    m_loading = false;
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

// The order learns of the instrument first, as the price notation and the lot size are then read
// from it. The price's rule runs last, with the new lot and notation in force.
void DerivativesAddressPresenter::OnInstrumentChanged()
{
    COrderData& o = *Order();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    DefineNumber(ids::kQuantity, "Количество", {});
    DefineNumber(ids::kPrice, "Цена", {PriceDecimals(o), false, 9});
    DefineNumber(ids::kSum, "Сумма", {0, false, 16});
    m_view.SetText(fo::kLotSize, LotOf(o).WholeText());
    UpdateControls();
    FollowTyped(ids::kPrice);
}

void DerivativesAddressPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int a = order->GetAction();
    const bool a03 = a == 0 || a == 3;
    m_view.Enable(ids::kClient, a03 && m_view.Combo(ids::kClient).Count() >= 2);
    m_view.Enable(ids::kClientCode, a03);
    m_view.Enable(ids::kFirmAccount, true);
    m_view.Enable(ids::kSecurity, a == 0 && m_view.Combo(ids::kSecurity).Count() >= 2);
    m_view.Enable(ids::kComment, true);
    // This form has no market type, so a positive price is always needed, and a partner and an
    // instrument must be chosen besides the account.
    const bool ready = NumbersFit() && Positive(m_view, ids::kQuantity) && Positive(m_view, ids::kPrice) &&
                       Chosen(m_view, ids::kFirmAccount) && Chosen(m_view, ids::kSecurity) &&
                       Chosen(m_view, fo::kPartner) &&
                       (m_view.IsVisible(ids::kClientCode) || Chosen(m_view, ids::kClient));
    m_view.Enable(ids::kSend, ready);
    m_view.Enable(ids::kPocket, ready);
}

void DerivativesAddressPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    SaveCommonHead(false);
    const int sel = m_view.Combo(fo::kPartner).Selection();
    // The item data, not the position in the list, leads to the firm's code. With no selection the
    // index is -1 and an empty partner is written.
    const int index = sel < 0 ? -1 : m_view.Combo(fo::kPartner).ItemData(sel);
    const std::string partner =
        index >= 0 && index < static_cast<int>(m_firmCodes.size()) ? m_firmCodes[static_cast<std::size_t>(index)] : "";
    o.SetParam("Partner", &partner);
    o.AddDisplaySeparator();
    const bool sell = m_view.Checked(ids::kSell);
    o.SetParam("BuySell", sell ? "S" : "B");
    const std::string quantity = m_view.Text(ids::kQuantity), price = m_view.Text(ids::kPrice);
    const std::string sum = SumText(m_view.Text(ids::kSum)), sumCaption = W("Сумма");
    o.SetParam("Volume", &quantity);
    o.SetParam("Price", &price);
    o.SetParam("Sum", &sum, nullptr, &sumCaption);
    o.AddDisplaySeparator();
    const std::string match = m_view.Text(fo::kMatchRef), comment = m_view.Text(ids::kComment);
    o.SetParam("MatchRef", &match);
    o.SetParam("BrokerRef", &comment);
    o.EndDisplayList();

    const std::string kindText = W("Фьючерсы - Адресная заявка");
    const std::string num = o.GetParamValue("OrderNum");
    // The prefix is put before the kind's name in the description. A withdrawal has its own
    // wording and does not use it.
    const std::string prefix = ActionPrefix(o, false);
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription(FormatStr(W("СНЯТЬ %s №%s").c_str(), kindText.c_str(), num.c_str()));
    else
        o.SetDescription(FormatStr(W("%s%s %s %s Курс %s Объем %s").c_str(), prefix.c_str(), kindText.c_str(),
                                   (sell ? W("ПРОДАТЬ") : W("КУПИТЬ")).c_str(), m_view.Text(ids::kSecurity).c_str(),
                                   price.c_str(), quantity.c_str()));
}

// ---------------------------------------------------------------- the limit tables

DerivativesPortfolioLimitsTable::DerivativesPortfolioLimitsTable(CTRowSet* rows) : TableWrapper(rows)
{
    for (TableColumnRef* c : {&portfolio, &account, &limit, &limitControl, &marginControl})
        Use(*c);
}

DerivativesPortfolioLimitsTable::~DerivativesPortfolioLimitsTable() = default;

// Returns the first row whose trimmed account matches, or null if the table lacks the column or
// the account. The pointer leads into the row set, so the caller must hold the rows lock while
// using it.
const CTRow* DerivativesPortfolioLimitsTable::FindAccount(const std::string& wanted)
{
    if (!account.Resolve()) return nullptr;
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(account.GetText(*GetRow(i)), wanted)) return GetRow(i);
    return nullptr;
}

DerivativesDMCashTable::DerivativesDMCashTable(CTRowSet* rows) : TableWrapper(rows)
{
    for (TableColumnRef* c : {&accountId, &currency, &bankAccount, &accountType, &cash, &requested})
        Use(*c);
}

DerivativesDMCashTable::~DerivativesDMCashTable() = default;

// An account can occur on several rows, one for each currency. The set drops the repeats and gives
// the list in sorted order.
std::set<std::string> DerivativesDMCashTable::Accounts()
{
    std::set<std::string> out;
    if (!accountId.Resolve()) return out;
    for (int i = 0; i < GetCount(); ++i)
        out.insert(accountId.GetDisplayText(*GetRow(i)));
    return out;
}

// Accounts are compared without regard to padding, and the currency is collected as it is
// displayed, the same form in which Find later looks for it.
std::set<std::string> DerivativesDMCashTable::Currencies(const std::string& account)
{
    std::set<std::string> out;
    if (!accountId.Resolve() || !currency.Resolve()) return out;
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(accountId.GetText(*GetRow(i)), account)) out.insert(currency.GetDisplayText(*GetRow(i)));
    return out;
}

// The account is matched on trimmed text but the currency on its exact displayed text, so the
// caller should pass a currency taken from Currencies. As with the other lookup, the row is usable
// just under the rows lock.
const CTRow* DerivativesDMCashTable::Find(const std::string& account, const std::string& wanted)
{
    if (!accountId.Resolve() || !currency.Resolve()) return nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        const CTRow& row = *GetRow(i);
        if (SameText(accountId.GetText(row), account) && currency.GetDisplayText(row) == wanted) return &row;
    }
    return nullptr;
}

// ---------------------------------------------------------------- kinds 46-48

void DerivativesLimitPresenter::OnCommand(int id)
{
    if (!Order()) return;
    // One action, nothing to withdraw and no pocket.
    if (id == ids::kAction || id == ids::kWithdraw || id == ids::kPocket) return;
    OrderFormPresenter::OnCommand(id);
}

// The action list gets its single entry selected and is then disabled, so the user sees the action
// without being able to change it.
void DerivativesLimitPresenter::LoadCommon()
{
    orders::IOrderCombo& actions = m_view.Combo(ids::kAction);
    actions.Clear();
    actions.AddItem(orders::OrderActionName(0), 0);
    actions.Select(0);
    m_view.Enable(ids::kAction, false);
    m_view.Enable(ids::kPocket, false);
    m_view.Show(ids::kNumber, false);
    m_view.Show(ids::kWithdraw, false);
    orders::FillKindCombo(*Order(), m_view.Combo(ids::kKind));
}

// A choice of account ends here without any effect, as there are no current limits to read for it.
// The other commands go to the common limit form.
void DerivativesPositionLimitPresenter::OnCommand(int id)
{
    if (!Order()) return;
    if (id == ids::kSecurity)
        orders::OnSecuritySelected(*Order(), m_view.Combo(ids::kSecurity));
    else if (id != ids::kFirmAccount)
        DerivativesLimitPresenter::OnCommand(id);
}

void DerivativesPositionLimitPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    LoadCommon();
    // No table shows the current limits: the form shows those the order
    // holds (a change of kind keeps what was typed), none for a new one, and
    // both checks set unless the order clears them.
    m_view.SetText(fo::kLimitBuy, o.GetParamValue("LimitBuy"));
    m_view.SetText(fo::kLimitSell, o.GetParamValue("LimitSell"));
    // Anything but "N" counts as set, so an order without the flag starts with the check on.
    m_view.SetChecked(fo::kPositionControl, StoredFlag("Control", {fo::kPositionControl}).value_or("") != "N");
    m_view.SetChecked(fo::kForceReduce, StoredFlag("ForceReduce", {fo::kForceReduce}).value_or("") != "N");
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    // The client controls are hidden after they have been filled, because the account list is
    // filled from them.
    m_view.Show(ids::kClientCode, false);
    m_view.Show(ids::kClient, false);
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    DefineNumber(fo::kLimitBuy, "Ограничение на покупку", {0, false, 12});
    DefineNumber(fo::kLimitSell, "Ограничение на продажу", {0, false, 12});
    UpdateControls();
}

// Each field goes in as the text on screen, with its caption, and the checks as "Y" or "N".
void DerivativesPositionLimitPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    // The firm comes from the session, not from the form, and is set before the display list is
    // opened, so that it does not appear among the lines shown.
    o.SetValue("Firm", o.Services().SessionParameter("MicexDerivativesFirmID"));
    o.BeginDisplayList(true);
    o.SetTextParam("FirmAccount", m_view.Text(ids::kFirmAccount), W("Позиционный счет"));
    o.SetTextParam("SecurityName", m_view.Text(ids::kSecurity), W("Инструмент"));
    o.SetTextParam("LimitBuy", m_view.Text(fo::kLimitBuy), W("Ограничение на покупку"));
    o.SetTextParam("LimitSell", m_view.Text(fo::kLimitSell), W("Ограничение на продажу"));
    o.SetTextParam("Control", m_view.Checked(fo::kPositionControl) ? "Y" : "N", W("Контроль позиций"));
    o.SetTextParam("ForceReduce", m_view.Checked(fo::kForceReduce) ? "Y" : "N", W("Принудительное понижение"));
    o.EndDisplayList();
    o.SetDescription(W("Устанока лимита на позиции"));
}

namespace {

// The money limit's flags: their check boxes and parameters.
constexpr std::pair<int, std::string_view> kMoneyLimitFlags[] = {{fo::kLimitControl, "Control"},
                                                                 {fo::kCountMargin, "ControlVM"},
                                                                 {fo::kMoneyForceReduce, "ControlForceReduce"},
                                                                 {fo::kAbsoluteValue, "ControlAbsValue"}};

}  // namespace

void DerivativesMoneyLimitPresenter::OnCommand(int id)
{
    if (!Order()) return;
    if (id == ids::kFirmAccount) {
        orders::OnFirmAccountSelected(*Order(), m_view.Combo(ids::kFirmAccount));
        ShowCurrentLimit();
    } else {
        DerivativesLimitPresenter::OnCommand(id);
    }
}

// The limit shown comes either from what the trader typed earlier or from the server's table. The
// first applies just if it was typed for the account now selected.
void DerivativesMoneyLimitPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    LoadCommon();
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    // The flags as the order holds them, all four set where it holds none.
    for (const auto& [id, param] : kMoneyLimitFlags)
        m_view.SetChecked(id, StoredFlag(param, {id}).value_or("") != "N");
    m_view.Show(ids::kClientCode, false);
    m_view.Show(ids::kClient, false);
    DefineNumber(fo::kMoneyLimit, "Ограничение СЛОП", {2, false, 16});
    // The limit this form showed before a change of kind is the trader's,
    // for the account it was shown for: the table's current one fills the
    // form when he chooses an account (here or at another kind since), and
    // for an order that holds none.
    const std::optional<std::string> limit = TakeHeldForThisKind("VolumeVis");
    const std::optional<std::string> limitOf = TakeHeldForThisKind("FirmAccount");
    // The held pair is compared as a whole: a limit typed for one account must not appear under
    // another. SaveToOrder holds both values for this purpose.
    if (limit && limitOf == m_view.Text(ids::kFirmAccount)) {
        m_view.SetText(fo::kMoneyLimit, *limit);
        UpdateControls();
        return;
    }
    // Reached with a held limit just when the account has changed since. That counts as a choice
    // of account, so the table's control flag may then replace the one the trader gave.
    ShowCurrentLimit(limit.has_value());
    // What the table gave for an account the trader chose is his, as a
    // choice in the list here would make it.
    if (limit) {
        o.SetValue("Control", m_view.Checked(fo::kLimitControl) ? "Y" : "N");
        o.SetValue("ControlVM", m_view.Checked(fo::kCountMargin) ? "Y" : "N");
        for (const char* param : {"Control", "ControlVM"})
            o.MarkGiven(param, orders::FieldKinds(o.GetKind(), param));
    }
}

// Fills the limit and two of the checks from the selected account's row. The other two flags are
// not in this table and keep their state. Without the table nothing on the form changes.
void DerivativesMoneyLimitPresenter::ShowCurrentLimit(bool chosen)
{
    CTRowSet* rows = Order()->Services().ServerTable("FO_PORTFLIMITS");
    if (!rows) return;
    COrderData& o = *Order();
    // A control flag the order holds as the trader gave it (at the
    // position limit, which shares it) is his until he chooses an account.
    const bool controlGiven = !chosen && (o.GivenFor("Control") & (std::uint64_t{1} << o.GetKind())) != 0;
    // Held until the row's texts have been copied to the form, since the row pointer belongs to
    // the table.
    std::lock_guard lock(rows->GetRowsLock());
    DerivativesPortfolioLimitsTable table(rows);
    if (const CTRow* row = table.FindAccount(m_view.Text(ids::kFirmAccount))) {
        m_view.SetText(fo::kMoneyLimit, table.limit.GetText(*row));
        if (!controlGiven) m_view.SetChecked(fo::kLimitControl, Trim(table.limitControl.GetText(*row)) == "Y");
        m_view.SetChecked(fo::kCountMargin, Trim(table.marginControl.GetText(*row)) == "Y");
    } else {
        // An account without a row has no limit to show. The edit is emptied so that the previous
        // account's limit does not stay, control goes off unless given by the trader, and margin
        // counting goes on.
        m_view.SetText(fo::kMoneyLimit, "");
        if (!controlGiven) m_view.SetChecked(fo::kLimitControl, false);
        m_view.SetChecked(fo::kCountMargin, true);
    }
    UpdateControls();
}

void DerivativesMoneyLimitPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const std::string limit = m_view.Text(fo::kMoneyLimit);
    auto flag = [this](int id) { return m_view.Checked(id) ? "Y" : "N"; };
    o.BeginDisplayList(true);
    o.SetTextParam("FirmAccount", m_view.Text(ids::kFirmAccount), W("Позиционный счет"));
    o.SetTextParam("VolumeVis", limit, W("Ограничение"));
    // The order carries the limit twice: as typed, for display and for coming back to the form,
    // and in hundredths as "Amount". A limit of 1500.5 gives "150050".
    const std::string amount = AmountInHundredths(limit);
    o.SetParam("Amount", &amount);
    o.SetTextParam("Control", flag(fo::kLimitControl), W("Контроль СЛОП"));
    o.SetTextParam("ControlVM", flag(fo::kCountMargin), W("Учитывать ВМ"));
    o.SetTextParam("ControlForceReduce", flag(fo::kMoneyForceReduce), W("Принудительное понижение"));
    o.SetTextParam("ControlAbsValue", flag(fo::kAbsoluteValue), W("Абсолютное значение"));
    o.EndDisplayList();
    o.SetDescription(W("Изменение денежных ограничений"));
    // The limit is held along with the account it was typed for. LoadFromOrder takes both and
    // drops the limit if the account differs.
    HoldForThisKind("VolumeVis", limit);
    HoldForThisKind("FirmAccount", m_view.Text(ids::kFirmAccount));
}

// Writes the choice to the order before refreshing what depends on it: an account leads to its
// currencies, and a currency to its margin. An empty choice does not overwrite the order's value.
void DerivativesDMCashPresenter::OnCommand(int id)
{
    if (!Order()) return;
    COrderData& o = *Order();
    if (id == fo::kDmAccount) {
        // The trader's account: what the order names from now on. Another
        // account's currencies are a new choice, of which the first is the
        // default.
        if (const std::string account = orders::ChosenKey(m_view.Combo(fo::kDmAccount)); !account.empty()) {
            o.SetValue("FirmAccount", account);
            o.ChoiceMade("FirmAccount");
        }
        // No currency is asked for, so the one chosen under the previous account is not carried
        // over.
        ListCurrencies({});
    } else if (id == fo::kCurrency) {
        if (const std::string currency = orders::ChosenKey(m_view.Combo(fo::kCurrency)); !currency.empty())
            o.SetValue("Curr", currency);
        ShowRequested();
    } else {
        DerivativesLimitPresenter::OnCommand(id);
    }
}

std::vector<RowList> DerivativesDMCashPresenter::CodeLists() const
{
    return {{fo::kDmAccount, {}, {}, W("Счет"), "FirmAccount"}, {fo::kCurrency, {}, {}, W("Валюта"), "Curr"}};
}

// The base form's entry for the account is removed because CodeLists already names this form's own
// account list for the same parameter.
std::vector<RowList> DerivativesDMCashPresenter::RowLists() const
{
    std::vector<RowList> lists = DerivativesLimitPresenter::RowLists();
    std::erase_if(lists, [](const RowList& list) { return list.param == "FirmAccount"; });
    return lists;
}

// Accounts are listed from the table, one is settled, and its currencies and margin follow. A
// margin held from before is put in last, so that it replaces the one the table gave.
void DerivativesDMCashPresenter::LoadFromOrder()
{
    if (!Order()) return;
    COrderData& o = *Order();
    LoadCommon();
    DefineNumber(fo::kDmRequested, "ДМ заявленная", {2, false, 16});
    UpdateControls();
    // The account and currency the order names are the trader's, chosen
    // again by a reload, after a send and after a change of kind where the
    // table lists them. At the form's first load a new order whose account
    // the table does not list (a trade account of another kind's list, or
    // one last used) starts from the table's first account and its first
    // currency; the account it carried is held for the way back to a kind
    // that lists it. An order loaded names the account it holds that the
    // table lacks, as a reload names one that left.
    const std::string account = o.GetParamValue("FirmAccount");
    const std::string currency = o.GetParamValue("Curr");
    // The margin this form showed before a change of kind is the trader's,
    // for the account and currency the order names: the table's fills the
    // edit when he chooses them, and for an order that held none.
    const std::optional<std::string> margin = TakeHeldForThisKind("VolumeVis");
    const std::optional<std::string> marginOf = TakeHeldForThisKind("Curr");
    orders::IOrderCombo& accounts = m_view.Combo(fo::kDmAccount);
    accounts.Clear();
    m_view.Combo(fo::kCurrency).Clear();
    CTRowSet* rows = o.Services().ServerTable("FO_DMCASH");
    if (!rows) return;
    // ListCurrencies and, through it, ShowRequested take this lock again on the same thread while
    // it is held here, so it has to be one that a thread may take repeatedly.
    std::lock_guard lock(rows->GetRowsLock());
    DerivativesDMCashTable table(rows);
    for (const std::string& code : table.Accounts())
        accounts.AddItem(code, accounts.Count(), code);
    // Turns true to false once and for good. Since it stands after the check for the table, a load
    // that finds no table does not use up the first one.
    const bool first = !std::exchange(m_loaded, true);
    // All four conditions matter: an order loaded, a reload, an account already settled as none
    // chosen, or an empty table must not be given another account silently. Those cases go through
    // SettleCode instead.
    if (first && o.IsNewOrder() && !o.NothingChosen("FirmAccount") && accounts.Count() > 0 &&
        orders::FindItemByKey(accounts, account) < 0) {
        if (!account.empty()) o.HoldForTheWayBack("FirmAccount", account);
        orders::SettleKey(accounts, {});
        o.SetValue("FirmAccount", orders::ChosenKey(accounts));
        ListCurrencies({});
    } else {
        SettleCode(fo::kDmAccount, "FirmAccount", account);
        // Without a settled account the currency list stays empty.
        if (accounts.Selection() >= 0) ListCurrencies(currency);
    }
    // The held margin is keyed by account and currency joined with a slash, as SaveToOrder writes
    // it. "A1/USD" does not match "A1/EUR", and the table's margin then stays.
    if (margin && marginOf == m_view.Text(fo::kDmAccount) + "/" + m_view.Text(fo::kCurrency)) {
        m_view.SetText(fo::kDmRequested, *margin);
        UpdateControls();
    }
}

// Rebuilds the currencies of the account shown and settles the wanted one. The list is cleared
// before the checks, so with no account or no table it ends up empty.
void DerivativesDMCashPresenter::ListCurrencies(const std::string& wanted)
{
    orders::IOrderCombo& currencies = m_view.Combo(fo::kCurrency);
    currencies.Clear();
    const std::string account = m_view.Text(fo::kDmAccount);
    CTRowSet* rows = Order()->Services().ServerTable("FO_DMCASH");
    if (account.empty() || !rows) return;
    std::lock_guard lock(rows->GetRowsLock());
    DerivativesDMCashTable table(rows);
    for (const std::string& code : table.Currencies(account))
        currencies.AddItem(code, currencies.Count(), code);
    SettleCode(fo::kCurrency, "Curr", wanted);
    // The order and the margin follow just when a currency has been settled. Otherwise the order
    // keeps the currency it names.
    if (const std::string chosen = orders::ChosenKey(currencies); !chosen.empty()) {
        Order()->SetValue("Curr", chosen);
        ShowRequested();
    }
}

// The edit is emptied first, so a missing table or row leaves no margin from the previous account
// or currency behind.
void DerivativesDMCashPresenter::ShowRequested()
{
    m_view.SetText(fo::kDmRequested, "");
    CTRowSet* rows = Order()->Services().ServerTable("FO_DMCASH");
    if (!rows) return;
    std::lock_guard lock(rows->GetRowsLock());
    DerivativesDMCashTable table(rows);
    if (const CTRow* row = table.Find(m_view.Text(fo::kDmAccount), m_view.Text(fo::kCurrency)))
        m_view.SetText(fo::kDmRequested, table.requested.GetText(*row));
    UpdateControls();
}

// Saves the margin both as typed and in hundredths: "250" goes into "Amount" as "25000".
void DerivativesDMCashPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const std::string margin = m_view.Text(fo::kDmRequested);
    o.BeginDisplayList(true);
    o.SetTextParam("FirmAccount", m_view.Text(fo::kDmAccount), W("Торговый счет"));
    o.SetTextParam("Curr", m_view.Text(fo::kCurrency), W("Валюта"));
    o.SetTextParam("VolumeVis", margin, W("ДМ заявленная"));
    const std::string amount = AmountInHundredths(margin);
    o.SetParam("Amount", &amount);
    o.EndDisplayList();
    o.SetDescription(W("Изменение ДМ заявленной"));
    // The margin typed is the trader's for this account and currency.
    HoldForThisKind("VolumeVis", margin);
    // The joined key must have the same form as the one LoadFromOrder builds for its comparison,
    // or the held margin would never be shown again.
    HoldForThisKind("Curr", m_view.Text(fo::kDmAccount) + "/" + m_view.Text(fo::kCurrency));
}

}  // namespace kestra::orderforms
