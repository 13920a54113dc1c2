/*
 * Runs the form for repo order kinds 20, 21 and 23, where quantity, repo sum and discount are tied
 * together and two of them define the deal. Loading copies the order into the fields, and
 * DeriveRepoEntry then blanks what the others imply. KindControls opens and clears fields by kind,
 * UpdateControls decides whether sending is open, and Submit asks the trader before sending a new
 * order with all three filled. SaveToOrder writes back the parameters the kind takes.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace d = ids::deal;

namespace {

bool ZeroOrEmpty(std::string_view text) { return ExactNumber::Parse(text).IsZero(); }

}  // namespace

// Names the order by kind; SaveToOrder uses the same text in the description. Any kind other than
// 20 and 23 gets the addressed title.
std::string RepoMPresenter::Title() const
{
    switch (Order()->GetKind()) {
    case 20: return W("Безадресная заявка РЕПО-М");
    case 23: return W("Адресное РЕПО с ЦК");
    default: return W("Адресная заявка РЕПО-М");
    }
}

// Sending goes through Submit so that its question comes first. Other commands, the pocket
// button's included, go straight to the base class.
void RepoMPresenter::OnCommand(int id)
{
    if (id == ids::kSend && Order())
        Submit();
    else
        DealFormPresenter::OnCommand(id);
}

void RepoMPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    switch (id) {
    case d::kTerm:
        // The typed text stays as it is; only the day count and the spin are held to the range.
        m_days = deal::TermDays(m_view.Text(d::kTerm));
        // Only the spin follows; SetTerm would replace the text being typed.
        m_controls.SetSpinPosition(m_days);
        UserEdit();
        break;
    case ids::kQuantity:
    case d::kRepoValue:
    case d::kDiscount:
    case d::kDiscountMin:
    case d::kDiscountMax:
        // The form writes these fields itself in DeriveRepoEntry and KindControls, so a change
        // counts as an edit only in the focused field.
        if (m_view.Focused() == id) UserEdit();
        break;
    case d::kCompensation:
    case d::kRate:
    case deal::kMatchRef: UserEdit(); break;
    default: break;
    }
}

void RepoMPresenter::OnSpinStep(int delta)
{
    if (!Order()) return;
    // The sign is turned round: from 14 days a delta of -1 gives 15.
    SetTerm(m_days - delta);
    UserEdit();
}

void RepoMPresenter::SetTerm(int days)
{
    m_days = std::clamp(days, 0, deal::kMaxTerm);
    m_view.SetText(d::kTerm, std::to_string(m_days));
    m_controls.SetSpinPosition(m_days);
}

// The steps depend on each other: the texts go in before DeriveRepoEntry, which reads the amounts
// from the view, and KindControls fills the action combo before OnActionChanged. m_loading covers
// the whole sequence.
void RepoMPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    LoadHead(true, true);
    for (const auto& [id, name] : {std::pair{ids::kQuantity, "Volume"},
                                   {d::kRepoValue, "RepoOrderValue"},
                                   {d::kRate, "Rate"},
                                   {d::kTerm, "Term"},
                                   {d::kCompensation, "Compensation"},
                                   {d::kDiscount, "Discount"},
                                   {d::kDiscountMin, "DiscountMin"},
                                   {d::kDiscountMax, "DiscountMax"},
                                   {deal::kMatchRef, "MatchRef"},
                                   {ids::kComment, "BrokerRef"}})
        m_view.SetText(id, o.GetParamValue(name));
    m_days = deal::TermDays(m_view.Text(d::kTerm));
    m_controls.SetSpinPosition(m_days);
    // Only a stored Y checks the box; a refused or empty flag leaves it clear.
    m_view.SetChecked(d::kBlockSecurities, StoredFlag("BlockSecurities", {d::kBlockSecurities}).value_or("") == "Y");

    LoadLists();
    DeriveRepoEntry();

    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    OnInstrument();
    KindControls();
    OnActionChanged();
    UpdateControls();
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
    m_loading = false;
}

// Finds which values were entered and blanks the derived ones. A stored RepoEntry is taken as it
// is; otherwise a code is chosen from the amounts. For kind 21 with a sum of 1000 and no quantity
// the code is 5: the quantity is blanked and an empty discount becomes 0.
void RepoMPresenter::DeriveRepoEntry()
{
    const COrderData& o = *Order();
    m_repoEntry = Trim(o.GetParamValue("RepoEntry"));
    const std::string amount = Trim(m_view.Text(d::kRepoValue)), quantity = Trim(m_view.Text(ids::kQuantity));
    if (m_repoEntry.empty()) {
        m_view.SetText(d::kRepoValue, amount);
        m_view.SetText(ids::kQuantity, quantity);
        m_view.SetText(d::kDiscount, Trim(m_view.Text(d::kDiscount)));
        // Outside kind 23, code 4 means sum and quantity are both given, 5 that the quantity is
        // missing and 6 that the sum is. The sum is tested first, so with both missing the code is
        // 6.
        char code = '4';
        // Kind 23 looks at the sum alone: 7 when it is given, 8 when it is not. Both codes blank
        // the discount below.
        if (o.GetKind() == 23)
            code = ZeroOrEmpty(amount) ? '8' : '7';
        else if (ZeroOrEmpty(amount))
            code = '6';
        else if (ZeroOrEmpty(quantity))
            code = '5';
        m_repoEntry.assign(1, code);
    }
    // The value the other two derive is not shown as entered; but what a
    // change of kind hands over is the trader's, shown as he entered it.
    if (o.ChangingKind()) return;
    const std::string& e = m_repoEntry;
    if (e == "6" || e == "8") m_view.SetText(d::kRepoValue, "");
    if (e == "5" || e == "7") m_view.SetText(ids::kQuantity, "");
    if (e == "4" || e == "7" || e == "8") m_view.SetText(d::kDiscount, "");
    // Under these codes the discount is one of the two given values, so it must not stay empty:
    // UpdateControls counts a 0 as entered but not an empty field.
    if ((e == "5" || e == "6") && m_view.Text(d::kDiscount).empty()) m_view.SetText(d::kDiscount, "0");
}

void RepoMPresenter::ApplyKindLayout(bool refill)
{
    COrderData* order = Order();
    if (!order) return;
    // The refill must precede OnInstrument, which reads the selection from this combo.
    if (refill) orders::FillSecurityCombo(*order, m_view.Combo(ids::kSecurity));
    OnInstrument();
    KindControls();
    deal::SetRepoDirectionCaptions(m_view, order->Services());
}

// Fits the fields to the order's kind. A field with no meaning for the kind is closed and, if
// listed in the table below, emptied, so that SaveToOrder cannot pick up text left from another
// kind.
void RepoMPresenter::KindControls()
{
    COrderData& o = *Order();
    const int k = o.GetKind();
    const bool v20 = deal::InterfaceVersion(o.Services()) >= SVersion(20);
    const bool addressed = k == 21 || k == 23;
    for (int id : {d::kCompensation, d::kDiscountMin, d::kDiscountMax, d::kBlockSecurities})
        m_view.Enable(id, k == 21);
    // From interface version 20 the discount is open to every kind, before it to kind 21 only; the
    // loop below skips it for the same reason.
    m_view.Enable(d::kDiscount, k == 21 || v20);
    m_view.Combo(deal::kPartner).Enable(addressed && !deal::OwnFirmOnly(o.Services()));
    m_view.Enable(deal::kMatchRef, addressed);
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    // Only the addressed REPO order takes a compensation and the discount's
    // limits (and, before interface 20, a discount): what the trader typed
    // stays the order's, never sent, for the kind he comes back to.
    const std::pair<int, const char*> kAddressedOnly[] = {{d::kCompensation, "Compensation"},
                                                          {d::kDiscountMin, "DiscountMin"},
                                                          {d::kDiscountMax, "DiscountMax"},
                                                          {d::kDiscount, "Discount"}};
    for (const auto& [id, param] : kAddressedOnly) {
        if (id == d::kDiscount && v20) continue;
        if (k != 21)
            m_view.SetText(id, "");
        else if (NoBlanks(m_view.Text(id)).empty())
            m_view.SetText(id, o.GetParamValue(param));
    }
}

void RepoMPresenter::OnInstrument()
{
    COrderData& o = *Order();
    ConfirmationBecomesChange();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    // Read after the selection, because the rate and the discounts take their decimals from the
    // chosen security. The compensation and the repo sum have two whatever the security.
    const int decimals = std::max(0, o.GetDecimals());
    m_controls.SetNumberRule(d::kCompensation, 9, 2, false);
    m_controls.SetNumberRule(d::kRepoValue, 16, 2, false);
    for (int id : {d::kRate, d::kDiscount, d::kDiscountMin, d::kDiscountMax})
        m_controls.SetNumberRule(id, 9, decimals, true);
    deal::SetRepoDirectionCaptions(m_view, o.Services());
    UpdateControls();
}

// Defines the number fields again on each call, since the rate's decimals may have changed with
// the security, and only then asks whether the numbers fit. The result opens or closes the send
// and pocket buttons together.
void RepoMPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int k = order->GetKind();
    const bool addressed = k == 21 || k == 23;
    m_view.Enable(d::kRate, true);
    EnableLists(addressed);
    m_view.Enable(ids::kComment, addressed);

    const orders::NumberNotation rateNotation{std::max(0, order->GetDecimals()), true, 9};
    DefineNumber(ids::kQuantity, "Количество", {});
    DefineNumber(d::kRepoValue, "Сумма РЕПО", {2, false, 16});
    DefineNumber(d::kTerm, "Срок", {});
    DefineNumber(d::kRate, "Ставка", rateNotation);
    DefineNumber(d::kCompensation, "Возмещение", {2, false, 9});
    DefineNumber(d::kDiscount, "Начальный", rateNotation);
    DefineNumber(d::kDiscountMin, "Мин.", rateNotation);
    DefineNumber(d::kDiscountMax, "Макс.", rateNotation);
    const bool numbersFit = NumbersFit();
    const std::string rate = Trim(m_view.Text(d::kRate));
    // Common to all kinds: a settlement code, a positive term and a rate that is more than a lone
    // minus.
    const bool base = numbersFit && deal::ChoicesMade(m_view, {.settleCode = true, .partner = true}) &&
                      !deal::ChosenText(m_view, deal::kSettleCode).empty() && deal::Positive(m_view.Text(d::kTerm)) &&
                      !rate.empty() && rate != "-";
    const bool q = deal::Positive(m_view.Text(ids::kQuantity));
    const bool a = deal::Positive(m_view.Text(d::kRepoValue));
    const bool dis = !Trim(m_view.Text(d::kDiscount)).empty();
    const bool firm = order->Services().UserRole() == "FIRMA";
    bool ok = false;
    if (k == 23)
        ok = base && (firm ? (a || q) : (m_view.Checked(ids::kSell) ? a : q));
    else
        ok = base && ((a && q) || (firm && int(q) + int(a) + int(dis) >= 2));
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

// The question is asked on entry only, and any text counts as filled, a 0 included. Declining
// returns Cancelled before Send is reached, so nothing is sent and the form stays as it was.
orders::SendResult RepoMPresenter::Submit()
{
    COrderData* order = Order();
    if (!order) return orders::SendResult::Failed;
    // Two of the three values define the deal; all three may contradict each other.
    if (order->GetAction() == orders::kActionEnter && !m_view.Text(ids::kQuantity).empty() &&
        !m_view.Text(d::kRepoValue).empty() && !m_view.Text(d::kDiscount).empty() &&
        !m_controls.AskToGoOn(W("В полях 'Сумма РЕПО', 'Количество' и 'Начальный дисконт' указываются два "
                                "параметра из трёх\r\nПродолжить отправку заявки?"),
                              W("Предупреждение")))
        return orders::SendResult::Cancelled;
    return Send();
}

void RepoMPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const int k = o.GetKind();
    SaveOrderHead(m_view, o, true);
    m_partners.Save(o, m_view.Combo(deal::kPartner));
    const bool sell = m_view.Checked(ids::kSell);
    deal::Put(o, "BuySell", sell ? "S" : "B");
    const std::string quantity = m_view.Text(ids::kQuantity), amount = m_view.Text(d::kRepoValue);
    deal::Put(o, "Volume", quantity);
    deal::Put(o, "RepoOrderValue", amount, "Сумма РЕПО");
    o.AddDisplaySeparator();
    deal::Put(o, "Rate", m_view.Text(d::kRate));
    deal::Put(o, "Term", m_view.Text(d::kTerm), "Срок");
    // Written for kind 21 only, the one kind whose field KindControls leaves open.
    if (k == 21) deal::Put(o, "Compensation", m_view.Text(d::kCompensation));
    deal::Put(o, "SettleCode", deal::ChosenText(m_view, deal::kSettleCode));
    deal::Put(o, "MatchRef", m_view.Text(deal::kMatchRef));
    deal::Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.AddDisplaySeparator();
    // Kind 23 writes the discount alone. The others also write its limits and the blocking flag;
    // for kind 20 KindControls has emptied the limits.
    if (k == 23) {
        deal::Put(o, "Discount", m_view.Text(d::kDiscount), "Дисконт (%)");
    } else {
        deal::Put(o, "Discount", m_view.Text(d::kDiscount), "Начальный дисконт (%)");
        deal::Put(o, "DiscountMin", m_view.Text(d::kDiscountMin), "Ниж. предел дисконта (%)");
        deal::Put(o, "DiscountMax", m_view.Text(d::kDiscountMax), "Верх. предел дисконта (%)");
        deal::Put(o, "BlockSecurities", m_view.Checked(d::kBlockSecurities) ? "Y" : "N", "Блокировать обеспечение");
    }
    o.EndDisplayList();
    Describe(Title(), W(" Сумма РЕПО ") + amount + W(" Объем ") + quantity);
}

}  // namespace kestra::orderforms
