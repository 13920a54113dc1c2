/*
 * Runs the swap order form, where one currency is exchanged at a base rate and exchanged back at
 * that rate plus the typed price. A chosen instrument supplies lot size, currency codes and base
 * rate; these and the typed numbers go through Recompute into the four amounts and the final rate,
 * and UpdateControls then decides whether the order may be sent. The addressed variant adds a
 * partner, a settlement code, a match reference and a base rate the user may type. Sending reads
 * the amounts and rates back from the controls for the confirmation text, so they must be current
 * before SubmitSwap runs.
 */
#include "terminal/orderforms/presenters/SwapOrderPresenter.h"

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Version.h"
#include "terminal/orderforms/presenters/DealFormParts.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace sw = ids::swap;

namespace {

// An amount of a currency: whole units, thousands grouped with blanks.
std::string Amount(const ExactNumber& x) { return x.Valid() ? GroupThousands(x.Text(0)) : std::string(); }

}  // namespace

void SwapOrderPresenter::OnCommand(int id)
{
    COrderData* order = Order();
    if (!order) return;
    switch (id) {
    case ids::kSecurity: OnInstrument(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case ids::kBuy:
    case ids::kSell:
        Recompute();
        UpdateControls();
        break;
    case sw::kPartner:
    case sw::kSettleCode:
        // Recompute is not needed here, since neither choice enters the amounts; only the action
        // and the buttons can change.
        if (m_addressed) ConfirmationBecomesEntry();
        UpdateControls();
        break;
    case ids::kSend: SubmitSwap(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void SwapOrderPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kQuantity:
    case ids::kPrice:
        Recompute();
        UpdateControls();
        break;
    // In the plain form Recompute writes this control itself, so a change there is a result and
    // not input. Only the addressed form treats it as typed.
    case sw::kBaseRate:
        if (m_addressed) {
            Recompute();
            UpdateControls();
        }
        break;
    case sw::kMatchRef:
        if (m_addressed) {
            ConfirmationBecomesEntry();
            UpdateControls();
        }
        break;
    default: break;
    }
}

// Switches a confirmation to a new entry once the user changes the partner, the settlement code or
// the match reference. The m_loading test keeps LoadFromOrder, which fills the same controls, from
// turning a stored confirmation into an entry. The action list is refilled after SetAction so that
// it shows the new action before OnActionChanged reacts to it.
void SwapOrderPresenter::ConfirmationBecomesEntry()
{
    COrderData& o = *Order();
    if (m_loading || o.GetAction() != orders::kActionConfirm) return;
    o.SetAction(orders::kActionEnter);
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    OnActionChanged();
}

// The plain form has neither list, so it reports none.
std::vector<RowList> SwapOrderPresenter::CodeLists() const
{
    if (!m_addressed) return {};
    return {{sw::kPartner, {}, {}, W("Партнер"), "Partner"},
            {sw::kSettleCode, {}, {}, W("Код расчетов"), "SettleCode"}};
}

// A user bound to the own firm gets that firm's code in place of the partner the order stores. The
// list is enabled here, and LoadFromOrder disables it again for such a user, so that later step
// must stay after this call.
void SwapOrderPresenter::FillPartners()
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(sw::kPartner);
    combo.Enable(true);
    // Clients and sub-brokers deal only with their own firm.
    const bool own = deal::OwnFirmOnly(o.Services());
    m_partners.Fill(o, combo, own ? deal::OwnFirmCode(o.Services()) : o.GetParamValue("Partner"), true, own);
}

void SwapOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    orders::OrderServices& services = o.Services();
    // Set only for the addressed form, whose handlers test it; it stays set until the last line,
    // so that the steps between neither reset the action nor replace the stored base rate.
    m_loading = m_addressed;
    if (m_addressed) {
        deal::FillSettleCodes(o, m_view.Combo(sw::kSettleCode));
        SettleStoredCode(sw::kSettleCode, "SettleCode");
        FillPartners();
    }
    m_view.Combo(ids::kClient).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_view.Combo(ids::kFirmAccount).Clear();
    m_view.SetText(ids::kClientCode, "");
    // A stored side the build refuses checks neither side, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    // An accepted value other than "S" counts as buy. With no accepted value both stay unchecked,
    // and Recompute then leaves the part amounts blank.
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    m_view.SetText(ids::kPrice, o.GetParamValue("Price"));
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    m_brokerRef = o.GetParamValue("BrokerRef");
    if (m_addressed) m_view.SetText(sw::kMatchRef, o.GetParamValue("MatchRef"));

    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    // The account list is filled from the client list, so the client list has to be filled first.
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));

    if (m_addressed) {
        // Below interface 24 the base rate is shown, not typed.
        const bool editable = !(SVersion::Parse(services.SessionParameter("MicexInterface")) < SVersion(24));
        m_view.SetReadOnly(sw::kBaseRate, !editable);
        if (editable) {
            m_view.SetText(sw::kBaseRate, o.GetParamValue("BasePrice"));
            Recompute();
        }
    }
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    if (m_addressed) {
        m_view.Combo(sw::kPartner).Enable(!deal::OwnFirmOnly(services));
        m_view.Enable(sw::kMatchRef, true);
        orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    }
    OnActionChanged();
    OnInstrument();
    UpdateControls();

    // The order is ready to be confirmed: the pocket button goes away, and the send button is
    // moved and captioned as the confirmation.
    if (o.HasValidatedMark()) {
        m_view.Show(ids::kPocket, false);
        m_view.MoveButton(ids::kWithdraw, 165, 0);
        m_view.MoveButton(ids::kSend, 40, 20);
        m_view.SetText(ids::kSend, W("ПОДТВЕРДИТЬ"));
    }
    // A withdrawal needs no typing, so the form posts the send command to itself. Posting it, in
    // place of calling SubmitSwap here, lets the loading finish first.
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
    m_loading = false;
}

int SwapOrderPresenter::RateDecimals() const
{
    const int d = Order()->GetDecimals();
    return d < 0 ? 0 : d;
}

// Takes the choice into the order first, because the lot size and decimals that ShowFigures,
// Recompute and DefineNumbers read come from the order.
void SwapOrderPresenter::OnInstrument()
{
    COrderData& o = *Order();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    const MarketRow market = ShowFigures();
    if (market.found && m_addressed) {
        // While an order is loading, its own stored rate is kept; a later choice of instrument
        // replaces the typed rate with the market's.
        if (!m_loading) m_view.SetText(sw::kBaseRate, market.basePrice);
        if (!market.settleCode.empty()) deal::SelectSettleCode(o, m_view.Combo(sw::kSettleCode), market.settleCode);
    }
    Recompute();
    UpdateControls();
}

SwapOrderPresenter::MarketRow SwapOrderPresenter::ShowFigures()
{
    const COrderData& o = *Order();
    m_view.SetText(sw::kLot, rows::InstrumentFigure(m_view.Combo(ids::kSecurity), std::to_string(o.GetLotSize())));
    orders::OrderServices& services = o.Services();
    const CTRowSet* securities = services.ReferenceSet("securities");
    // Key and code are copied out so that the reference set's lock is released before the server
    // table's lock is taken. The two are never held together here, which rules out a conflict over
    // lock order.
    std::string key, code;
    if (securities) {
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = rows::Chosen(m_view.Combo(ids::kSecurity), securities)) {
            key = row->GetKey();
            code = row->GetDisplayTextByName("etc_seccode");
        }
    }
    MarketRow market;
    // With no row chosen, found stays false, and OnInstrument then leaves the base rate and
    // settlement code alone.
    if (key.empty()) return market;
    // USD000TODTOM trades dollars for roubles: "000" stands for the rouble.
    m_currency1 = code.substr(0, std::min<std::size_t>(3, code.size()));
    m_currency2 = code.size() > 3 ? code.substr(3, 3) : std::string();
    if (m_currency2 == "000") m_currency2 = "RUB";
    for (int id : {sw::kCurrency1, sw::kFinalCurrency1})
        m_view.SetText(id, m_currency1);
    for (int id : {sw::kCurrency2, sw::kFinalCurrency2})
        m_view.SetText(id, m_currency2);
    if (const CTRowSet* table = services.ServerTable("SECURITIES")) {
        std::lock_guard lock(table->GetRowsLock());
        if (const CTRow* row = table->FindRow(key)) {
            market.found = true;
            market.basePrice = row->GetDisplayTextByName("ETC_BASEPRICE");
            market.settleCode = Trim(row->GetDisplayTextByName("ETC_SETTLECODE"));
        }
    }
    // The plain form keeps the rate in m_base. The addressed form shows it in a control of its
    // own, where BaseRate finds it when no rate is typed.
    if (market.found && !m_addressed)
        m_base = ExactNumber::Parse(market.basePrice);
    else if (market.found)
        m_view.SetText(sw::kBasePrice, market.basePrice);
    return market;
}

// Unlike OnInstrument, this ignores the returned market row, so a base rate or settlement code the
// user has set survives a refresh of the tables.
void SwapOrderPresenter::DeriveAgain()
{
    ShowFigures();
    Recompute();
}

// In the addressed form an empty or zero typed rate falls back to the market's base price.
ExactNumber SwapOrderPresenter::BaseRate() const
{
    if (!m_addressed) return m_base;
    const ExactNumber typed = TakenNumber(sw::kBaseRate);
    return typed.IsZero() ? TakenNumber(sw::kBasePrice) : typed;
}

void SwapOrderPresenter::Recompute()
{
    const COrderData& o = *Order();
    // The numbers as the form takes them: a value it refuses gives no
    // figure at all.
    const bool taken =
        NumbersTaken({ids::kQuantity, ids::kPrice}) && (!m_addressed || NumbersTaken({sw::kBaseRate, sw::kBasePrice}));
    const ExactNumber q = TakenNumber(ids::kQuantity), p = TakenNumber(ids::kPrice);
    const ExactNumber b = BaseRate();
    // Example for direction +1: 10 lots of 1000 at base rate 90 and price 0.05 give m = 10000 and
    // f = 90.05. The first part is 10 000 against -900 000, the second -10 000 against 900 500.
    // Direction -1 flips all four signs.
    const ExactNumber m = q * ExactNumber(o.GetLotSize());
    const ExactNumber d(Direction());
    const ExactNumber f = b + p;
    // The parts' amounts are of a side: none while no side is checked (a
    // stored side not taken).
    const bool sided = taken && (m_view.Checked(ids::kBuy) || m_view.Checked(ids::kSell));
    const auto part = [sided](const ExactNumber& x) { return sided ? Amount(x) : std::string(); };
    m_view.SetText(sw::kFirstAmount1, part(d * m));
    m_view.SetText(sw::kFirstAmount2, part(ExactNumber(0) - d * m * b));
    m_view.SetText(sw::kSecondAmount1, part(ExactNumber(0) - d * m));
    m_view.SetText(sw::kSecondAmount2, part(d * m * f));
    m_view.SetText(sw::kFinalRate, taken ? f.Text(RateDecimals()) : std::string());
    // Here the rate is output. In the addressed form the same control holds what the user typed
    // and must not be overwritten.
    if (!m_addressed) m_view.SetText(sw::kBaseRate, b.Text(RateDecimals()));
}

// Depends on the instrument, so UpdateControls calls it again each time, before NumbersFit checks
// the edits. With 2 decimals and a step exponent of -3 the sum is -1, which is raised to 0, and
// the base rate then takes no decimals either. A read-only base rate gets no definition, as nobody
// types it.
void SwapOrderPresenter::DefineNumbers()
{
    const COrderData& o = *Order();
    // The price takes the instrument's decimals and its step's exponent, and
    // may be negative; the addressed form's base rate takes the instrument's
    // decimals when the price has any.
    const int priceDecimals = std::max(0, o.GetDecimals() + o.GetPriceStepExponent());
    DefineNumber(ids::kQuantity, "Количество", {});
    DefineNumber(ids::kPrice, "Цена", {priceDecimals, true, 0});
    if (m_addressed && !m_view.IsReadOnly(sw::kBaseRate))
        DefineNumber(sw::kBaseRate, "Курс", {priceDecimals > 0 ? RateDecimals() : 0, false, 0});
}

void SwapOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int action = order->GetAction();
    const bool entry = action == orders::kActionEnter;
    const bool entryOrConfirm = entry || action == orders::kActionConfirm;
    orders::IOrderCombo& clients = m_view.Combo(ids::kClient);
    orders::IOrderCombo& accounts = m_view.Combo(ids::kFirmAccount);
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    // A list with fewer than two entries offers no choice, so it is disabled.
    clients.Enable(entryOrConfirm && clients.Count() >= 2);
    m_view.Enable(ids::kClientCode, entryOrConfirm);
    accounts.Enable(m_addressed || (entry && accounts.Count() >= 2));
    securities.Enable(entry && securities.Count() >= 2);
    DefineNumbers();
    // The quantity must be positive, but the price only has to be a number the form takes, since a
    // swap price may be negative. The plain form needs an account, and a selected client only
    // while the client code edit is hidden.
    const bool ok = NumbersFit() && IsPositiveNumber(m_view.Text(ids::kQuantity)) &&
                    (m_addressed ? deal::ChoicesMade(m_view, {.settleCode = true, .partner = true})
                                 : accounts.Selection() >= 0 && (ClientCodeVisible() || clients.Selection() >= 0));
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

// Asks about both parts when the submit flag is set, and sends nothing if the user declines.
// Without the flag the order goes straight to Send.
void SwapOrderPresenter::SubmitSwap()
{
    if (!Order()) return;
    // A choice that is gone is refused, naming it, before any question.
    if (m_host.SendServices().SubmitFlag() && GoneChoicesText().empty()) {
        const bool buyFirst = Direction() > 0;  // "&Купить/Продать"
        // Picks whichever part has the plus sign, so the text shows the amount without a minus:
        // the first part for direction +1, the second for -1. Both parts move the same amount of
        // the first currency.
        const std::string amount = m_view.Text(buyFirst ? sw::kFirstAmount1 : sw::kSecondAmount1);
        std::string rate1 = m_view.Text(sw::kBaseRate);
        // An empty rate edit would leave a gap in the question, so the base price shown beside it
        // is used.
        if (m_addressed) {
            rate1 = Trim(rate1);
            if (rate1.empty()) rate1 = m_view.Text(sw::kBasePrice);
        }
        const std::string rate2 = m_view.Text(sw::kFinalRate);
        const std::string sell = W("ПРОДАЖЕ"), buy = W("ПОКУПКЕ");
        // Gives, for example, "к ПОКУПКЕ 10 000 USD за RUB по курсу 90.05".
        auto line = [&](const std::string& word, const std::string& rate) {
            return W("к ") + word + " " + amount + " " + m_currency1 + W(" за ") + m_currency2 + W(" по курсу ") + rate;
        };
        if (!m_confirm.ConfirmSwap(W("\"Первая часть\" :"), line(buyFirst ? buy : sell, rate1), W("\"Вторая часть\" :"),
                                   line(buyFirst ? sell : buy, rate2)))
            return;
    }
    Send();
}

void SwapOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    auto put = [&o](std::string_view name, const std::string& value) { deal::Put(o, name, value); };
    SaveOrderHead(m_view, o, true);
    if (m_addressed) put("Partner", m_partners.Chosen(m_view.Combo(sw::kPartner)));
    o.AddDisplaySeparator();
    const bool buyFirst = Direction() > 0;
    // The stored side is that of the second part: buying first and selling back is "S".
    // LoadFromOrder checks the sell button for "S", and Direction reads that button as +1, so a
    // saved order loads with the same direction.
    put("BuySell", buyFirst ? "S" : "B");
    put("Volume", m_view.Text(ids::kQuantity));
    put("Price", m_view.Text(ids::kPrice));
    o.AddDisplaySeparator();
    if (m_addressed) {
        put("SettleCode", m_view.Combo(sw::kSettleCode).Selection() >= 0 ? m_view.Text(sw::kSettleCode) : "");
        put("MatchRef", m_view.Text(sw::kMatchRef));
        // Written back as LoadFromOrder read it, not from a control.
        put("BrokerRef", m_brokerRef);
        put("BasePrice", Trim(m_view.Text(sw::kBaseRate)));
        o.EndDisplayList();
    } else {
        put("BrokerRef", m_brokerRef);
        o.EndDisplayList();
        // These fixed values belong to the plain swap alone and are put after the display list has
        // ended, so they stay outside it.
        put("MarketLimit", "L");
        put("ImmCancel", " ");
        put("MMaker", " ");
    }
    const std::string number = o.GetParamValue("OrderNum");
    const std::string words = buyFirst ? W("КУПИТЬ/ПРОДАТЬ") : W("ПРОДАТЬ/КУПИТЬ");
    const std::string rest = words + " " + m_view.Text(ids::kSecurity) + W(" Курс ") + m_view.Text(ids::kPrice) +
                             W(" Объем ") + m_view.Text(ids::kQuantity);
    // A withdrawal is described by its order number alone; other actions spell out the direction,
    // instrument, price and quantity.
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription((m_addressed ? W("СНЯТЬ Адресная заявка №") : W("СНЯТЬ №")) + number);
    else if (m_addressed)
        o.SetDescription(DescriptionPrefix() + W("Адресная заявка ") + rest);
    else
        o.SetDescription(DescriptionPrefix() + " " + rest);
}

}  // namespace kestra::orderforms
