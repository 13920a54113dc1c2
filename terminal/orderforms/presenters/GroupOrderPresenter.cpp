/*
 * Keeps the quantity, price, sum and percentage edits of an account-group order in agreement,
 * fills its lists and carries its values to and from the order. A typed value goes through
 * OnTextChanged to the rule of its edit, which rewrites the edits that depend on it, and then to
 * UpdateControls, which decides what is enabled and whether the order can be sent. The texts in
 * the view are the working state, so a rule reads what an earlier one wrote and the order of calls
 * matters. The REPO form also has a leading edit, kept in the order, and marks the counterpart it
 * computes with "~".
 */
#include "terminal/orderforms/presenters/GroupOrderPresenter.h"

#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace g = ids::grp;

namespace {

using fields::Estimate;

}  // namespace

std::optional<ExactNumber> GroupOrderPresenter::Given(int id) const
{
    // An estimate ("~12.50") is never a number the user gave: none, 0.
    const std::string text = m_view.Text(id);
    // The mark is tested before NumberOf sees the text, so an estimate passes AllGiven as 0 while
    // a value the form refuses stops it.
    if (!text.empty() && text[0] == '~') return ExactNumber(0);
    return NumberOf(id);
}

bool GroupOrderPresenter::AllGiven(std::initializer_list<int> ids) const
{
    for (int id : ids)
        if (!Given(id)) return false;
    return true;
}

// A refused value and an estimate both read as 0 here, so a rule that must tell them apart asks
// Given or AllGiven first.
ExactNumber GroupOrderPresenter::Read(int id) const { return Given(id).value_or(ExactNumber()); }

bool GroupOrderPresenter::Positive(int id) const
{
    // An estimate ("~12.50") is never a number the user gave.
    const std::string text = m_view.Text(id);
    return (text.empty() || text[0] != '~') && IsPositiveNumber(text);
}

// The limit is tested by the sign of 100 minus the share: 100 leaves 0 and passes, 100.5 leaves
// -0.5 and fails. Given is asked as well because Read turns a refused value into 0, which would
// pass the upper limit.
bool GroupOrderPresenter::Share(int id) const
{
    return Positive(id) && Given(id) && !(ExactNumber(100) - Read(id)).Negative();
}

// With no order, or any other field id stored in it, the answer is 0, which the callers take as
// neither edit leading.
int GroupOrderPresenter::Leading() const
{
    const int id = Order() ? Order()->GetAmountFieldId() : 0;
    return id == ids::kQuantity || id == ids::kSum ? id : 0;
}

void GroupOrderPresenter::SetLeading(int id)
{
    if (Order()) Order()->SetAmountFieldId(id);
}

// Needs an order, since it is dereferenced unchecked. For an instrument quoted in percent the
// price is a percentage of the face value: 3 lots of 10 at 98.5 with a face value of 1000 and a
// price scale of 1 give 30 * 98.5 / 100 * 1000 = 29550. Otherwise the same lots at 98.5 give 2955.
ExactNumber GroupOrderPresenter::Value(const ExactNumber& lots, const ExactNumber& price) const
{
    const COrderData& o = *Order();
    const ExactNumber base = ExactNumber(o.GetLotSize()) * lots;
    if (!o.GetQuotedInPercentFlag()) return base * price;
    return base * price / ExactNumber(100) * o.GetFaceValueExact() / o.GetPriceScale();
}

void GroupOrderPresenter::PriceRule()
{
    // No figure of a value the form refuses: a sum computed before is stale.
    if (!AllGiven({ids::kPrice, ids::kQuantity, ids::kSum})) {
        ForgetDerivedSum();
        return;
    }
    const ExactNumber price = Read(ids::kPrice), quantity = Read(ids::kQuantity), sum = Read(ids::kSum);
    // A percentage leaves the number of lots open, so no sum can be computed from the price; with
    // a zero price there is nothing to multiply or divide by.
    if (price.IsZero() || Positive(g::kFreeShare) || Positive(g::kPortfolioShare)) return;
    // The quantity goes before the sum: when both are filled, the sum is overwritten. It is
    // rounded up to a whole number, so 3 lots of 10 at 12.345 come to 370.35 and show 371. Only
    // without a quantity does the sum yield one.
    if (quantity.Positive()) {
        const ExactNumber v = Value(quantity, price).Ceil();
        if (v.Valid()) m_view.SetText(ids::kSum, v.WholeText());
    } else if (sum.Positive()) {
        const ExactNumber q = ExactNumber::Count(sum, Value(1, price));
        if (q.Valid()) m_view.SetText(ids::kQuantity, q.WholeText());
    }
}

// The REPO form turns the sum into an estimated quantity through the base price; the other form
// turns it into a real quantity through the typed price. A refused price or sum empties the REPO
// estimate but leaves the other form's quantity as it stands.
void GroupOrderPresenter::SumRule()
{
    if (!AllGiven({ids::kPrice, ids::kSum})) {
        if (m_repo) m_view.SetText(ids::kQuantity, "");
        return;
    }
    const ExactNumber price = Read(ids::kPrice), sum = Read(ids::kSum);
    if (m_repo) {
        const std::optional<ExactNumber> q =
            orders::RepoLotsOfSum(sum, Order()->GetLotSize(), Order()->GetBasePriceExact());
        const bool estimated =
            !sum.IsZero() && !Positive(g::kFreeShare) && !Positive(g::kPortfolioShare) && q && q->Valid();
        // The quantity is rewritten even when nothing can be estimated, so an old estimate does
        // not stay beside a sum it no longer matches.
        m_view.SetText(ids::kQuantity, estimated ? Estimate(q->WholeText()) : std::string());
        return;
    }
    if (sum.IsZero() || price.IsZero() || Positive(g::kFreeShare) || Positive(g::kPortfolioShare)) return;
    if (price.Positive()) {
        const ExactNumber q = ExactNumber::Count(sum, Value(1, price));
        if (q.Valid()) m_view.SetText(ids::kQuantity, q.WholeText());
    }
}

// In the REPO form only the quantity itself must be acceptable, as its sum comes from the base
// price. The other form needs price and sum too, because the rule computes whichever of them is
// missing.
void GroupOrderPresenter::QuantityRule()
{
    // No figure of a value the form refuses: one computed before is stale.
    if (m_repo ? !Given(ids::kQuantity) : !AllGiven({ids::kQuantity, ids::kPrice, ids::kSum})) {
        if (m_repo)
            m_view.SetText(ids::kSum, "");
        else
            ForgetDerivedSum();
        return;
    }
    const ExactNumber quantity = Read(ids::kQuantity);
    if (m_repo) {
        const ExactNumber base = Order()->GetBasePriceExact();
        // Without a quantity or a base price the estimate is emptied rather than shown as zero.
        // For 2 lots of 10 at a base price of 150.5 the sum is 3010.
        if (quantity.IsZero() || base.IsZero()) {
            m_view.SetText(ids::kSum, "");
        } else {
            const ExactNumber sum = ExactNumber(Order()->GetLotSize()) * quantity * base;
            m_view.SetText(ids::kSum, sum.Valid() ? Estimate(sum.Text(2)) : std::string());
        }
        // Lots and percentages exclude each other, so a quantity really given empties both shares.
        // An estimate is not Positive and leaves them alone.
        if (Positive(ids::kQuantity)) {
            m_view.SetText(g::kFreeShare, "");
            m_view.SetText(g::kPortfolioShare, "");
        }
        return;
    }
    if (quantity.IsZero()) return;
    if (Positive(ids::kQuantity)) {
        m_view.SetText(g::kFreeShare, "");
        m_view.SetText(g::kPortfolioShare, "");
    }
    const ExactNumber price = Read(ids::kPrice), sum = Read(ids::kSum);
    // A known price decides the sum, even over one already there. Only a zero price lets the sum
    // decide the price, and then only while the price edit is enabled, since UpdateControls
    // disables and empties it for a market order.
    if (!price.IsZero()) {
        const ExactNumber v = Value(quantity, price).Ceil();
        if (v.Valid()) m_view.SetText(ids::kSum, v.WholeText());
    } else if (sum.Positive() && m_view.IsEnabled(ids::kPrice)) {
        // Value at a price of 1 is what one unit of price is worth for these lots, so the division
        // also holds for percent quotes. With 3 lots of 10 not quoted in percent, a sum of 3705
        // gives 3705 / 30 = 123.5.
        const ExactNumber p = sum / Value(quantity, 1);
        if (p.Valid()) m_view.SetText(ids::kPrice, p.Text(std::max(0, Order()->GetDecimals())));
    }
}

void GroupOrderPresenter::ForgetDerivedSum()
{
    // A sum the trader typed is his; one the form computed goes.
    if (TypedEdit() != ids::kSum) m_view.SetText(ids::kSum, "");
}

// The decimals of the price depend on the instrument, so this must run again whenever another is
// chosen, as InstrumentChosen does. A step exponent of -1 with 3 decimals allows 2; a negative
// total is held at 0.
void GroupOrderPresenter::DefineNumbers()
{
    const COrderData& o = *Order();
    DefineNumber(ids::kQuantity, "Количество", {});
    DefineNumber(ids::kPrice, "Цена", {std::max(0, o.GetPriceStepExponent() + o.GetDecimals()), false, 0});
    DefineNumber(ids::kSum, "Сумма", {2, false, 0});
    DefineNumber(g::kFreeShare, "Кол-во, % от своб. средств", {5, false, 0});
    DefineNumber(g::kPortfolioShare, "Кол-во, % от портфеля", {5, false, 0});
}

// A share that is not positive changes nothing, so deleting one does not bring back the quantity
// or sum it had emptied.
void GroupOrderPresenter::ShareRule(int id)
{
    if (!Positive(id)) return;
    m_view.SetText(ids::kQuantity, "");
    m_view.SetText(id == g::kFreeShare ? g::kPortfolioShare : g::kFreeShare, "");
    m_view.SetText(ids::kSum, "");
}

void GroupOrderPresenter::OnCommand(int id)
{
    COrderData* order = Order();
    if (!order) return;
    switch (id) {
    case ids::kSecurity: InstrumentChosen(); break;
    case g::kStrategy: StrategyChosen(); break;
    // Read when the order is saved; the send buttons follow the choice.
    case g::kPortfolio: UpdateControls(); break;
    case g::kGroups: {
        // The choice is read before the dialog runs because FillPortfolios clears the list and
        // needs the name to find it again.
        const std::string chosen = m_view.Text(g::kPortfolio);
        m_controls.EditAccountGroups();
        FillPortfolios(chosen);
        UpdateControls();
        // A group the editor removed is named, and the order waits for another.
        TakeGoneFromOrder();
        break;
    }
    case ids::kLimit:
    case ids::kMarket:
        // The two are switched by hand as a pair, the other one off first. UpdateControls must
        // follow, since a market order takes no price.
        m_view.SetChecked(id == ids::kLimit ? ids::kMarket : ids::kLimit, false);
        m_view.SetChecked(id, true);
        UpdateControls();
        break;
    case ids::kBuy:
    case ids::kSell: UpdateControls(); break;
    case ids::kKillBalance:
    case ids::kFillOrKill: ExclusiveChecks(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

// Each box is disabled while the other is checked, so the trader has to clear one before setting
// the other.
void GroupOrderPresenter::ExclusiveChecks()
{
    m_view.Enable(ids::kFillOrKill, !m_view.Checked(ids::kKillBalance));
    m_view.Enable(ids::kKillBalance, !m_view.Checked(ids::kFillOrKill));
}

void GroupOrderPresenter::OnTextChanged(int id)
{
    // Only the edit with the focus counts as typed. The rules write into other edits, and without
    // this test a change reported for one of those could start a further rule and overwrite what
    // the trader is typing.
    if (!Order() || m_view.Focused() != id) return;
    if (id == ids::kPrice || id == ids::kSum || id == ids::kQuantity) NoteTyped(id);
    switch (id) {
    case ids::kPrice:
        // In the REPO form the price is a rate and the estimates use the base price, so typing it
        // recomputes nothing.
        if (!m_repo) PriceRule();
        break;
    case ids::kSum:
        if (m_repo) SetLeading(ids::kSum);
        SumRule();
        break;
    case ids::kQuantity:
        if (m_repo) SetLeading(ids::kQuantity);
        QuantityRule();
        break;
    case g::kFreeShare:
    case g::kPortfolioShare:
        // A percentage belongs to the quantity side: with the quantity leading, UpdateControls
        // makes the sum read-only while a share is filled in.
        if (m_repo) SetLeading(ids::kQuantity);
        ShareRule(id);
        break;
    default: return;
    }
    UpdateControls();
}

std::vector<RowList> GroupOrderPresenter::RowLists() const
{
    std::vector<RowList> lists = OrderFormPresenter::RowLists();
    lists.push_back({g::kStrategy, "strategies", {}, W("Стратегия"), "Strategy"});
    return lists;
}

// The name to select is passed in because the list is emptied first. Without the reference table
// the list stays empty, and UpdateControls then keeps sending disabled.
void GroupOrderPresenter::FillPortfolios(const std::string& chosen)
{
    orders::IOrderCombo& combo = m_view.Combo(g::kPortfolio);
    combo.Clear();
    CTRowSet* groups = Order()->Services().ReferenceSet("AccountGroups");
    if (!groups) return;
    {
        // The lock covers both the count and the rows read by reference, and is released before
        // the choice is settled.
        std::lock_guard lock(groups->GetRowsLock());
        for (int i = 0; i < groups->GetCount(); ++i) {
            const std::string name = rows::Raw(*groups->GetRow(i), "group");
            combo.AddItem(name, 0, name);
        }
    }
    // A portfolio that is no longer there is no reason to take another: the
    // order names a group, and another group's accounts would trade it.
    SettleCode(g::kPortfolio, "AccGroup", chosen);
}

std::vector<RowList> GroupOrderPresenter::CodeLists() const
{
    return {{g::kPortfolio, {}, {}, W("Портфель"), "AccGroup"}};
}

// Lists the strategies of the order's instrument, so the order's security key must be up to date
// before the call. With no table, or one without the "seckey" column, the list stays empty and
// disabled. StrategyChosen runs in every case and writes the resulting selection back to the
// order.
void GroupOrderPresenter::FillStrategies()
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(g::kStrategy);
    combo.Clear();
    CTRowSet* strategies = o.Services().ReferenceSet("strategies");
    if (strategies && rows::HasColumn(*strategies, "seckey")) {
        const int none = combo.AddItem(W("Нет стратегии"), -1);
        const std::string key = o.GetParamValue("SecurityKey"), chosen = rows::ChoiceOf(o, "Strategy");
        const orders::ReferenceAnswer answer(o.Services());
        const orders::RowState state = chosen.empty() ? orders::RowState::There : answer.Row("strategies", {}, chosen);
        std::lock_guard lock(strategies->GetRowsLock());
        for (int i = 0; i < strategies->GetCount(); ++i) {
            const CTRow& row = *strategies->GetRow(i);
            // Trailing blanks are ignored on both sides, so a padded key in the table still
            // matches the instrument.
            if (TrimRight(row.GetDisplayTextByName("seckey")) != TrimRight(key)) continue;
            const std::string name = rows::Raw(row, "strategy"), limit = Trim(row.GetDisplayTextByName("limit"));
            // A limit of zero or more is shown after the name, such as "Alpha (25%)"; with a
            // negative one the name stands alone. The entry is matched by its row key, so this
            // text can change without losing the choice.
            const std::string text =
                ParseDouble(limit) >= 0 ? FormatStr("%s (%s%%)", name.c_str(), limit.c_str()) : name;
            const int at = combo.AddItem(text, 0, row.GetKey());
            if (row.GetKey() == chosen) combo.Select(at);
        }
        // No strategy is the entry for none; a strategy that left the table
        // is no reason to take another.
        if (chosen.empty() && !o.NothingChosen("Strategy")) combo.Select(none);
        rows::SettleChoice(o, "Strategy", chosen, state, orders::ShownChoice(o, "StrategyFix", chosen), combo);
    }
    combo.Enable(combo.Count() > 0);
    StrategyChosen();
}

// Copies the key while the rows are locked and writes it to the order afterwards. When no row
// stands behind the selection the key is empty, which clears the strategy in the order.
void GroupOrderPresenter::StrategyChosen()
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(g::kStrategy);
    std::string key;
    if (const CTRowSet* strategies = o.Services().ReferenceSet("strategies")) {
        std::lock_guard lock(strategies->GetRowsLock());
        if (const CTRow* row = rows::Chosen(combo, strategies)) key = row->GetKey();
    }
    o.SetValue("Strategy", key);
    if (combo.Selection() >= 0) o.ChoiceMade("Strategy");
    UpdateControls();
}

void GroupOrderPresenter::InstrumentChosen()
{
    COrderData& o = *Order();
    // The strategies are an instrument's: one chosen in place of an
    // instrument that left brings its own, and the strategy is chosen anew.
    const bool instrumentWasGone = o.NothingChosen("SecurityKey");
    // The state is taken before this call because the call can settle the instrument; asked
    // afterwards, it would no longer show that the old one had left.
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    if (instrumentWasGone && !o.NothingChosen("SecurityKey")) o.ChoiceMade("Strategy");
    // The order carries the new instrument from here on. Its decimals and figures come first, then
    // the REPO estimate that depends on lot and base price, and last the strategies, whose filling
    // ends in UpdateControls.
    DefineNumbers();
    ShowFigures();
    if (m_repo) {
        if (Leading() == ids::kSum) SumRule();
        if (Leading() == ids::kQuantity) QuantityRule();
    }
    FillStrategies();
}

void GroupOrderPresenter::ShowFigures()
{
    const COrderData& o = *Order();
    orders::IOrderCombo& instruments = m_view.Combo(ids::kSecurity);
    m_view.SetText(g::kLot, rows::InstrumentFigure(instruments, std::to_string(o.GetLotSize())));
    if (m_repo) m_view.SetText(g::kBasePrice, rows::InstrumentFigure(instruments, o.GetBasePriceText()));
}

void GroupOrderPresenter::DeriveAgain()
{
    ShowFigures();
    // The REPO form's estimate follows the side that leads; the other form's
    // values follow the one typed last. Either way, nothing typed: the
    // quantity's rule, as the load has it.
    if (m_repo && Leading() == ids::kSum)
        SumRule();
    else if (m_repo)
        QuantityRule();
    else
        RunTypedAgain({{ids::kPrice, [this] { PriceRule(); }}, {ids::kSum, [this] { SumRule(); }}},
                      [this] { QuantityRule(); });
}

std::string GroupOrderPresenter::ControlCaption(int id) const
{
    switch (id) {
    case g::kFreeShare: return W(m_repo ? "% своб.средств" : "% от денежных средств");
    case g::kPortfolioShare: return W(m_repo ? "% портфеля" : "% от оценки портфеля");
    case ids::kPrice: return m_repo ? W("Ставка, %") : OrderFormPresenter::ControlCaption(id);
    default: return OrderFormPresenter::ControlCaption(id);
    }
}

// Fills the edits and flags first, then the lists, and only then runs the rules, which need the
// instrument's lot and prices. The stock form does not load the stored sum; QuantityRule computes
// it again.
void GroupOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    m_view.Combo(g::kStrategy).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_view.Combo(g::kPortfolio).Clear();
    // A stored flag the build refuses checks none of its choices, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    m_view.SetChecked(ids::kSell, side && *side == "S");
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(g::kFreeShare, o.GetParamValue("VolumePFree"));
    m_view.SetText(g::kPortfolioShare, o.GetParamValue("VolumePPortf"));
    m_view.SetText(ids::kPrice, o.GetParamValue("Price"));
    if (m_repo) {
        // An entry type the build refuses leads by neither edit: the form
        // names it, keeps it whole and sends nothing until the trader types
        // the quantity or the sum.
        const std::string entry = StoredFlag("ValueEntryType", {ids::kQuantity, ids::kSum}).value_or("");
        // "Q" makes the quantity lead and "V" the sum. Otherwise the first positive one below
        // leads, the quantity being asked before the sum.
        SetLeading(entry == "Q" ? ids::kQuantity : entry == "V" ? ids::kSum : 0);
        m_view.SetText(ids::kSum, NoBlanks(o.GetParamValue("Sum")));
        if (Leading() == 0) {
            if (Positive(ids::kQuantity))
                SetLeading(ids::kQuantity);
            else if (Positive(ids::kSum))
                SetLeading(ids::kSum);
            else {
                m_view.SetText(ids::kQuantity, "");
                m_view.SetText(ids::kSum, "");
            }
        }
    }
    const std::optional<std::string> type = StoredFlag("MarketLimit", {ids::kMarket, ids::kLimit});
    m_view.SetChecked(ids::kMarket, type && *type == "M");
    m_view.SetChecked(ids::kLimit, type && *type != "M");
    const std::string imm = StoredFlag("ImmCancel", {ids::kFillOrKill, ids::kKillBalance}).value_or("");
    m_view.SetChecked(ids::kFillOrKill, imm == "N");
    m_view.SetChecked(ids::kKillBalance, imm == "W");
    ExclusiveChecks();
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    OnActionChanged();
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    InstrumentChosen();
    FillPortfolios(o.GetParamValue("AccGroup"));
    // The free-money share is applied first, so with 10 and 20 stored it empties the portfolio
    // share and the second call finds nothing to do. In the stock form a stored share also wins
    // over a stored quantity. In the REPO form with the quantity leading, a positive quantity has
    // already emptied both shares in InstrumentChosen.
    ShareRule(g::kFreeShare);
    ShareRule(g::kPortfolioShare);
    if (m_repo ? Leading() == ids::kSum : false)
        SumRule();
    else
        QuantityRule();
    UpdateControls();
    m_loading = false;
    // A withdrawal needs no input, so the send command is posted as soon as the form is loaded.
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

// Derives the enabled state from the current texts and selections, so it has to run after the
// rules have written theirs. It also writes: a market order loses its price, and in the stock form
// its sum.
void GroupOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    if (!m_repo) m_view.SetText(g::kShareLabel, Sell() ? W("% от позиции по инстр.") : W("% от денежных средств"));
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    securities.Enable(order->GetAction() == orders::kActionEnter && securities.Count() >= 2);
    const bool market = Market();
    m_view.Enable(ids::kPrice, !market);
    if (market) {
        if (!m_view.Text(ids::kPrice).empty()) m_view.SetText(ids::kPrice, "");
        if (!m_repo && !m_view.Text(ids::kSum).empty()) m_view.SetText(ids::kSum, "");
    }
    const bool shares = Positive(g::kFreeShare) || Positive(g::kPortfolioShare);
    if (m_repo) {
        // The leading edit locks the other side only while it holds something. Emptying it frees
        // both sides, and the trader can start from the other one.
        const bool sumLocks = Leading() == ids::kSum && !m_view.Text(ids::kSum).empty();
        m_controls.SetReadOnly(ids::kQuantity, sumLocks);
        m_view.Enable(g::kFreeShare, !sumLocks);
        m_view.Enable(g::kPortfolioShare, !sumLocks);
        m_controls.SetReadOnly(ids::kSum, Leading() == ids::kQuantity && (!m_view.Text(ids::kQuantity).empty() ||
                                                                          !m_view.Text(g::kFreeShare).empty() ||
                                                                          !m_view.Text(g::kPortfolioShare).empty()));
    } else {
        m_view.Enable(ids::kSum, !market && (Positive(ids::kQuantity) || !shares));
    }
    // A sum counts as volume only in the REPO form. A share must also be at most 100 here: 120 is
    // Positive and still disables the stock form's sum, but it does not allow sending.
    const bool volume = Positive(ids::kQuantity) || (m_repo && Positive(ids::kSum)) || Share(g::kFreeShare) ||
                        Share(g::kPortfolioShare);
    // The entry for no strategy is a selection like any other, so it satisfies this test; an empty
    // selection does not.
    const bool ok = NumbersFit() && volume && (Positive(ids::kPrice) || market) &&
                    m_view.Combo(g::kStrategy).Selection() >= 0 && m_view.Combo(g::kPortfolio).Selection() >= 0;
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void GroupOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    // Recorded values enter the display list; the others are written once the list is closed.
    std::vector<std::pair<std::string, std::string>> unrecorded;
    // A value left out of the display list is still stored: it waits in `unrecorded` and is
    // written with SetValue after EndDisplayList. An empty share thus replaces an older one in the
    // order without appearing in the list.
    auto put = [&o, &unrecorded](std::string_view name, const std::string& value, const char* caption = nullptr,
                                 bool recorded = true) {
        if (!recorded) {
            unrecorded.emplace_back(name, value);
        } else if (caption) {
            const std::string c = W(caption);
            o.SetParam(name, &value, nullptr, &c);
        } else {
            o.SetParam(name, &value);
        }
    };
    o.BeginDisplayList(true);
    if (o.GetAction() != orders::kActionEnter) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    if (m_view.Combo(g::kPortfolio).Selection() >= 0) {
        put("AccGroup", m_view.Text(g::kPortfolio), "Общий счет");
        // This is the text as shown, limit included; the key of the strategy was already stored by
        // StrategyChosen.
        put("StrategyFix", m_view.Text(g::kStrategy), "Стратегия");
        put("SecurityName", m_view.Text(ids::kSecurity), "Инструмент");
        o.AddDisplaySeparator();
    }
    const bool sell = Sell();
    put("BuySell", sell ? "S" : "B");
    // Everything but a leading sum is stored as "Q", a volume given as a percentage included.
    if (m_repo) put("ValueEntryType", Leading() == ids::kSum ? "V" : "Q");
    const std::string quantity = m_view.Text(ids::kQuantity);
    put("Volume", quantity, nullptr, Positive(ids::kQuantity));
    put("VolumePFree", m_view.Text(g::kFreeShare), "Кол-во, % от своб. средств", Positive(g::kFreeShare));
    put("VolumePPortf", m_view.Text(g::kPortfolioShare), "Кол-во, % от портфеля", Positive(g::kPortfolioShare));
    const bool market = Market();
    const std::string price = m_view.Text(ids::kPrice);
    put("Price", price, nullptr, !market);
    if (m_repo) {
        // The REPO sum is displayed only when it is a positive number and not an estimate. The
        // stock form writes a sum only beside a quantity and a price, as a whole number.
        put("Sum", m_view.Text(ids::kSum), "Сумма", Positive(ids::kSum));
    } else if (!market && Positive(ids::kQuantity)) {
        std::string sum;
        FormatValueByKind(tables::kKindInteger, sum, Trim(m_view.Text(ids::kSum)), 0);
        put("Sum", sum, "Сумма");
    }
    o.AddDisplaySeparator();
    put("MarketLimit", market ? "M" : "L");
    // A blank stands for neither box; LoadFromOrder checks a box only for "N" or "W".
    put("ImmCancel", m_view.Checked(ids::kFillOrKill) ? "N" : m_view.Checked(ids::kKillBalance) ? "W" : " ");
    o.AddDisplaySeparator();
    put("BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();
    for (const auto& [name, value] : unrecorded)
        o.SetValue(name, value);

    const std::string title = W("заявка-портф.");
    // A withdrawal is described by its order number alone, without side, price or volume.
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
        return;
    }
    std::string d =
        DescriptionPrefix() + title + " " + (sell ? W("ПРОДАТЬ") : W("КУПИТЬ")) + " " + m_view.Text(ids::kSecurity);
    if (!market) d += W(" Курс ") + price;
    d += W(" Объем ");
    if (Positive(ids::kQuantity))
        d += quantity;
    else if (Positive(g::kFreeShare))
        d += m_view.Text(g::kFreeShare) + W("% от своб. средств");
    else
        d += m_view.Text(g::kPortfolioShare) + W("% от портфеля");
    o.SetDescription(d);
}

}  // namespace kestra::orderforms
