#include "terminal/orderforms/presenters/StockOrderPresenter.h"

#include <optional>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormDates.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orderforms {

using orders::COrderData;

namespace {

using fields::Chosen;
using fields::Positive;
using fields::SetWhole;

// Amounts are read from the edits as exact decimals: a product such as
// 12.5 x 8 is 100, never a hair above it that would round up.

}  // namespace

bool StockOrderPresenter::ServesInPlace(int kind) const
{
    return kind == 0 || kind == 1 || (kind >= 7 && kind <= 12 && kind != 11);
}

std::vector<OrderFormPresenter::ControlField> StockOrderPresenter::ControlFields() const
{
    // The sum's edit is the orders by sum's field and, at the other kinds,
    // where the trader works out a quantity: it is none of these.
    return {{ids::kBuy, "BuySell"},
            {ids::kSell, "BuySell"},
            {ids::kQuantity, "Volume"},
            {ids::kHidden, "Hidden"},
            {ids::kLimit, "MarketLimit"},
            {ids::kMarket, "MarketLimit"},
            {ids::kKillBalance, "ImmCancel"},
            {ids::kFillOrKill, "ImmCancel"},
            {ids::kMarketMaker, "MMaker"},
            {ids::kActivation, "ActivationType"},
            {ids::kClosingAuction, "ActivationType"},
            {ids::kActivationTime, "ActivationTime"},
            {ids::kStopGreater, "StopCondition"},
            {ids::kStopLess, "StopCondition"},
            {ids::kStopPrice, "StopPrice"},
            {ids::kStopDate, "StopDate"},
            {ids::kStep, "PriceStep"},
            {ids::kComment, "BrokerRef"}};
}

LotFigures StockOrderPresenter::Figures() const
{
    const COrderData& o = *Order();
    LotFigures f;
    f.lot = o.GetLotSize() < 1 ? 1 : o.GetLotSize();
    f.face = o.GetFaceValueExact();
    f.scale = o.GetPriceScale();
    f.accrued = o.GetAccruedInterestExact();
    f.percent = o.IsQuotedInPercent();
    f.decimals = o.GetDecimals() + o.GetPriceStepExponent();
    if (f.decimals < 0) f.decimals = 0;
    return f;
}

void StockOrderPresenter::OnCommand(int id)
{
    switch (id) {
    case ids::kSecurity: OnInstrumentChanged(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case ids::kBuy:
    case ids::kSell:
    case ids::kStopGreater:
    case ids::kStopLess: SyncLinkFields(); break;
    case ids::kLimit:
    case ids::kMarket: UpdateControls(); break;
    case ids::kKillBalance: m_view.Enable(ids::kFillOrKill, !m_view.Checked(ids::kKillBalance)); break;
    case ids::kFillOrKill: m_view.Enable(ids::kKillBalance, !m_view.Checked(ids::kFillOrKill)); break;
    case ids::kActivation:
        m_view.Enable(ids::kClosingAuction, m_view.Checked(ids::kActivation));
        m_view.Enable(ids::kActivationTime, m_view.Checked(ids::kActivation) && !m_view.Checked(ids::kClosingAuction));
        break;
    case ids::kClosingAuction: m_view.Enable(ids::kActivationTime, !m_view.Checked(ids::kClosingAuction)); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void StockOrderPresenter::OnTextChanged(int id)
{
    int focus = m_view.Focused();
    if ((id == ids::kQuantity || id == ids::kHidden || id == ids::kPrice || id == ids::kSum) && focus == id)
        NoteTyped(id);
    if ((id == ids::kQuantity || id == ids::kHidden) && focus == id) {
        OnQuantityChanged();
        UpdateControls();
    } else if (id == ids::kPrice && focus == id) {
        OnPriceChanged();
        UpdateControls();
    } else if (id == ids::kSum && focus == id) {
        OnSumChanged();
        UpdateControls();
    } else if ((id == ids::kStopPrice && focus == id) || id == ids::kStep) {
        UpdateControls();
    }
}

std::string StockOrderPresenter::ControlCaption(int id) const
{
    switch (id) {
    case ids::kStopDate: return W("Действует по");
    case ids::kActivationTime: return W("Время активации");
    default: return OrderFormPresenter::ControlCaption(id);
    }
}

void StockOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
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
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    m_view.SetText(ids::kStopPrice, o.GetParamValue("StopPrice"));
    m_view.Enable(ids::kStopReference, false);
    const std::optional<std::string> condition = StoredFlag("StopCondition", {ids::kStopGreater, ids::kStopLess});
    m_view.SetChecked(ids::kStopGreater, condition && *condition == "G");
    m_view.SetChecked(ids::kStopLess, condition && *condition != "G");
    // A new stop order is valid until today's close unless it says otherwise.
    m_view.SetText(ids::kStopDate, DateToShow(o.GetParamValue("StopDate")));
    m_link.stopPrice = o.GetParamValue("Link_StopPrice");
    m_link.volume = o.GetParamValue("Link_Volume");
    m_view.SetText(ids::kStep, o.GetParamValue("PriceStep"));
    m_link.stopPriceStep = o.GetParamValue("StopPriceStep");
    m_link.stopPrice2 = o.GetParamValue("Link_StopPrice2");
    m_link.volume2 = o.GetParamValue("Link_Volume2");
    m_link.third = o.GetParamValue("Link_Ext2") == "2";
    m_link.side = o.GetParamValue("Link_BuySell") != "B";
    m_link.side2 = o.GetParamValue("Link_BuySell2") != "B";
    m_link.condition = o.GetParamValue("Link_Compare") != "G";
    m_link.condition2 = o.GetParamValue("Link_Compare2") != "G";
    // A linked order's flag the build refuses is none of its choices: what
    // the kind forces it to (SyncLinkFields), or the trader's to give. The
    // panel shows them, in controls of its own: none of the form's gives one.
    for (const char* param : {"Link_Ext2", "Link_BuySell", "Link_Compare", "Link_BuySell2", "Link_Compare2"})
        StoredFlag(param, {});
    const std::optional<std::string> type = StoredFlag("MarketLimit", {ids::kMarket, ids::kLimit});
    m_view.SetChecked(ids::kMarket, type && *type == "M");
    m_view.SetChecked(ids::kLimit, type && *type != "M");
    const std::string imm = StoredFlag("ImmCancel", {ids::kFillOrKill, ids::kKillBalance}).value_or("");
    m_view.SetChecked(ids::kFillOrKill, imm == "N");
    m_view.SetChecked(ids::kKillBalance, imm == "W");
    m_view.Enable(ids::kFillOrKill, imm != "W");
    m_view.Enable(ids::kKillBalance, imm != "N");

    ShowActivation();
    const std::string mm = StoredFlag("MMaker", {ids::kMarketMaker}).value_or("");
    m_view.SetChecked(ids::kMarketMaker, mm == "M" || mm == "Y");
    // A hidden quantity the kind shows none of stays the order's, for a
    // kind that shows it; the kind's layout empties the edit.
    m_view.SetText(ids::kHidden, o.GetParamValue("Hidden"));
    m_view.Enable(ids::kHidden, o.IsHiddenQuantityAllowed());
    ShowSum();

    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    ApplyKindLayout(false);
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    OnActionChanged();
    UpdateControls();

    if (o.HasValidatedMark()) {
        m_view.Show(ids::kPocket, false);
        m_view.MoveButton(ids::kWithdraw, 165, 0);
        m_view.MoveButton(ids::kSend, 40, 20);
        m_view.SetText(ids::kSend, W("ПОДТВЕРДИТЬ"));
    }
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

void StockOrderPresenter::ShowActivation()
{
    COrderData& o = *Order();
    // The activation is offered where the session offers it, at the kinds
    // whose text carries one; elsewhere its boxes show none, and the order
    // keeps what the trader gave for a kind that carries it.
    if (!orders::ActivationOffered(o.Services()) || !orders::KindCarries(o.GetKind(), "ActivationType")) {
        for (int id : {ids::kActivation, ids::kClosingAuction})
            m_view.SetChecked(id, false);
        for (int id : {ids::kActivation, ids::kClosingAuction, ids::kActivationTime})
            m_view.Enable(id, false);
        return;
    }
    // An activation type the build refuses checks no box: the trader gives one.
    const std::optional<std::string> type = StoredFlag("ActivationType", {ids::kActivation, ids::kClosingAuction});
    const bool closing = type && *type == "C";
    const std::string stored = o.GetParamValue("ActivationTime");
    m_view.Enable(ids::kActivation, true);
    m_view.SetChecked(ids::kClosingAuction, closing);
    // A time with a type that says none is no activation, as the build reads it.
    const bool timed = !stored.empty() && (!o.HasParam("ActivationType") || !Trim(type.value_or("")).empty());
    m_view.SetChecked(ids::kActivation, type && (closing || timed));
    m_view.SetText(ids::kActivationTime, TimeToShow(o.GetKind(), stored));
    OnCommand(ids::kActivation);
}

void StockOrderPresenter::ShowSum()
{
    std::string sum = Order()->GetParamValue("Sum");
    if (Kind() == 11) {
        // Digit groups are no part of the number; its kopecks are, never
        // dropped: where the sum's edit takes none the form names it.
        std::erase_if(sum, [](char c) { return c == ' ' || c == '\''; });
    }
    m_view.SetText(ids::kSum, sum);
}

void StockOrderPresenter::ShowGiven()
{
    // The kind before may have shown values of its own in place of the
    // trader's (a side, conditions, a mark it forces; quantity, price or
    // hidden lots it empties): the order holds the trader's, which the new
    // kind shows where it lets him give them.
    COrderData& o = *Order();
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    const std::optional<std::string> condition = StoredFlag("StopCondition", {ids::kStopGreater, ids::kStopLess});
    m_view.SetChecked(ids::kStopGreater, condition && *condition == "G");
    m_view.SetChecked(ids::kStopLess, condition && *condition != "G");
    const std::string imm = StoredFlag("ImmCancel", {ids::kFillOrKill, ids::kKillBalance}).value_or("");
    m_view.SetChecked(ids::kFillOrKill, imm == "N");
    m_view.SetChecked(ids::kKillBalance, imm == "W");
    m_view.Enable(ids::kFillOrKill, imm != "W");
    m_view.Enable(ids::kKillBalance, imm != "N");
    const std::string mm = StoredFlag("MMaker", {ids::kMarketMaker}).value_or("");
    m_view.SetChecked(ids::kMarketMaker, mm == "M" || mm == "Y");
    m_link.side = o.GetParamValue("Link_BuySell") != "B";
    m_link.condition = o.GetParamValue("Link_Compare") != "G";
    for (const auto& [id, param] :
         {std::pair{ids::kHidden, "Hidden"}, std::pair{ids::kQuantity, "Volume"}, std::pair{ids::kPrice, "Price"}})
        if (NoBlanks(m_view.Text(id)).empty()) m_view.SetText(id, o.GetParamValue(param));
    if (Kind() == 1 || Kind() == 11) ShowSum();
    ShowActivation();
}

void StockOrderPresenter::ApplyKindLayout(bool refill)
{
    COrderData& o = *Order();
    int k = o.GetKind();
    if (refill) ShowGiven();
    if (!o.IsHiddenQuantityAllowed()) {
        m_view.Enable(ids::kHidden, false);
        m_view.SetText(ids::kHidden, "");
    } else {
        m_view.Enable(ids::kHidden, true);
    }
    OnQuantityChanged();
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    bool compare = k == 7 || k == 9;
    m_view.Enable(ids::kStopGreater, compare);
    m_view.Enable(ids::kStopLess, compare);
    bool stop = k >= 7 && k <= 10;
    for (int id : {ids::kStopReference, ids::kStopPrice, ids::kStopGroup, ids::kStopDate})
        m_view.Enable(id, stop);
    m_view.Enable(ids::kStep, k == 10);
    m_view.Enable(ids::kLink, k >= 8 && k <= 10);
    // The side a kind forces is shown, greyed; the trader's stays the order's.
    if (const std::optional<std::string> side = orders::ForcedValue(o, "BuySell")) {
        KindGivesFlag("BuySell");
        m_view.SetChecked(ids::kBuy, *side == "B");
        m_view.SetChecked(ids::kSell, *side == "S");
        m_view.Enable(ids::kBuy, false);
        m_view.Enable(ids::kSell, false);
    } else {
        m_view.Enable(ids::kBuy, true);
        m_view.Enable(ids::kSell, true);
    }
    m_view.Enable(ids::kLimit, true);
    m_view.Enable(ids::kMarket, true);
    bool deposit = k == 12;
    m_view.SetText(ids::kBuy, deposit ? W("Привлечь") : W("Купить"));
    m_view.SetText(ids::kSell, deposit ? W("Разместить") : W("Продать"));
    m_view.SetText(ids::kPriceLabel, deposit ? W("Ставка, %") : W("Цена"));
    m_view.SetText(ids::kQuantityLabel, deposit ? W("Лотов") : W("Количество"));
    // A deposit is the firm's own: no client, and the code entered comes back with a kind that has one.
    KeepClientCodeFor(!deposit);
    if (refill) {
        orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
        orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    }
    OnInstrumentChanged();
    OnQuantityChanged();
    // A linked order's side and condition follow the main order at a
    // linked order, a trailing stop and three orders on execution.
    SyncLinkFields();
}

void StockOrderPresenter::DefineNumbers()
{
    const int k = Kind();
    const orders::NumberNotation price{Figures().decimals, false, 9};
    DefineNumber(ids::kQuantity, k == 12 ? "Лотов" : "Количество", {});
    DefineNumber(ids::kHidden, "Скрытое кол-во", {});
    DefineNumber(ids::kPrice, k == 12 ? "Ставка, %" : "Цена", price);
    // The non-competitive order's sum is written with kopecks from interface 18 on.
    const bool kopecks =
        k == 1 || (k == 11 && !(SVersion::Parse(Order()->Services().SessionParameter("MicexInterface")) <
                                SVersion::Parse("18.0.0.0")));
    DefineNumber(ids::kSum, "Сумма", {kopecks ? 2 : 0, false, 16});
    DefineNumber(ids::kStopPrice, "Стоп-цена", price);
    DefineNumber(ids::kStep, "Шаг", price);
}

bool StockOrderPresenter::LinkNumbersFit()
{
    // Only the values the kind's panel holds and the kind sends: a value
    // another kind's panel left in the order can neither be seen nor cleared
    // here, and goes nowhere.
    struct Value {
        const std::string* text;
        const char* caption;
        bool price;
    };
    std::vector<Value> values;
    const char* panel = "";
    switch (Kind()) {
    case 8:
        panel = "Связанная заявка: ";
        values = {{&m_link.volume, "Количество", false}, {&m_link.stopPrice, "Стоп-цена", true}};
        break;
    case 9:
        panel = "Заявки по исполнении: ";
        values = {{&m_link.volume, "Заявка 2 - Рыночная: Количество", false},
                  {&m_link.stopPrice, "Заявка 2 - Рыночная: Стоп-цена", true}};
        if (m_link.third) {
            values.push_back({&m_link.volume2, "Заявка 3 - Рыночная: Количество", false});
            values.push_back({&m_link.stopPrice2, "Заявка 3 - Рыночная: Стоп-цена", true});
        }
        break;
    case 10:
        panel = "Плавающий стоп: ";
        values = {{&m_link.stopPrice, "Стоп-цена", true}, {&m_link.stopPriceStep, "Шаг", true}};
        break;
    default: return true;
    }
    const orders::NumberNotation lots{}, price{std::max(0, Order()->GetDecimals()), false, 9};
    for (const Value& v : values) {
        if (v.text->empty() || orders::FitsNotation(*v.text, v.price ? price : lots)) continue;
        m_view.ShowProblem(WrongNumberText(W(panel) + W(v.caption)));
        return false;
    }
    return true;
}

bool StockOrderPresenter::SumInputsFit() const
{
    for (int id : {ids::kQuantity, ids::kHidden, ids::kPrice})
        if (!NumberOf(id)) return false;
    return true;
}

ExactNumber StockOrderPresenter::Read(int id) const { return NumberOf(id).value_or(ExactNumber()); }

void StockOrderPresenter::OnInstrumentChanged()
{
    COrderData& o = *Order();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    DefineNumbers();
    ShowLotSize();
    OnPriceChanged();
    UpdateControls();
}

void StockOrderPresenter::ShowLotSize()
{
    LotFigures f = Figures();
    std::string text = W("Размер лота: ") + f.lot.WholeText();
    if (Kind() == 12) text += "   " + W("Номинал  ") + (f.face / f.scale).Text(2);
    // An instrument that left its table has no figures to show, nor another one's.
    m_view.SetText(ids::kLotSize, InstrumentGone() ? std::string() : text);
}

void StockOrderPresenter::DeriveAgain()
{
    // The sum follows quantity and price when none was typed: as the order was shown.
    ShowLotSize();
    RunTypedAgain({{ids::kQuantity, [this] { OnQuantityChanged(); }},
                   {ids::kHidden, [this] { OnQuantityChanged(); }},
                   {ids::kSum, [this] { OnSumChanged(); }}},
                  [this] { OnPriceChanged(); });
}

void StockOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    int k = order->GetKind(), a = order->GetAction();
    bool s = k == 1, m = k == 11, market = Market();
    bool a03 = a == 0 || a == 3;
    m_view.Enable(ids::kClient, a03 && k != 12 && m_view.Combo(ids::kClient).Count() >= 2);
    m_view.Enable(ids::kClientCode, a03 && k != 12);
    m_view.Enable(ids::kFirmAccount, a == 0 && m_view.Combo(ids::kFirmAccount).Count() >= 2);
    m_view.Enable(ids::kSecurity, a == 0 && m_view.Combo(ids::kSecurity).Count() >= 2);

    bool price = !market && !m && !s;
    m_view.Enable(ids::kPrice, price);
    if (!price) m_view.SetText(ids::kPrice, "");
    bool sum = m || s || price;
    m_view.Enable(ids::kSum, sum);
    m_view.Enable(ids::kQuantity, !m && !s);
    if (m || s) m_view.SetText(ids::kQuantity, "");
    m_view.Show(ids::kLimit, !m && !s);
    m_view.Show(ids::kMarket, !m && !s);
    m_view.Enable(ids::kHidden, !market && order->IsHiddenQuantityAllowed());
    bool plain = !m && !s && !market;
    bool kill = plain && !m_view.Checked(ids::kFillOrKill);
    bool fok = plain && !m_view.Checked(ids::kKillBalance);
    m_view.Enable(ids::kKillBalance, kill);
    m_view.Enable(ids::kFillOrKill, fok);
    if (!kill) m_view.SetChecked(ids::kKillBalance, false);
    if (!fok) m_view.SetChecked(ids::kFillOrKill, false);
    if (!sum) m_view.SetText(ids::kSum, "");
    if (market) {
        m_view.SetText(ids::kPrice, "");
        m_view.SetText(ids::kHidden, "");
    }

    // Every number is checked whether or not the rest is ready, so the form
    // names a wrong one as soon as it is there.
    const bool numbersFit = NumbersFit() && LinkNumbersFit() && LinkFlagsTaken();
    bool ready = numbersFit && Chosen(m_view, ids::kSecurity);
    if (ready && (m || s)) {
        ready = Positive(m_view, ids::kSum);
    } else if (ready) {
        ready = Positive(m_view, ids::kQuantity) &&
                (k == 0 || k == 1 || k == 12 || Positive(m_view, ids::kStopPrice)) &&
                (Positive(m_view, ids::kPrice) || market || s) && Chosen(m_view, ids::kFirmAccount) &&
                (m_view.IsVisible(ids::kClientCode) || Chosen(m_view, ids::kClient));
        if (ready && (k == 8 || k == 9))
            ready =
                IsPositiveNumber(m_link.stopPrice) && IsPositiveNumber(m_link.volume) &&
                (k != 9 || !m_link.third || (IsPositiveNumber(m_link.stopPrice2) && IsPositiveNumber(m_link.volume2)));
        if (ready && k == 10)
            ready = IsPositiveNumber(m_link.stopPrice) && Positive(m_view, ids::kStep) &&
                    IsPositiveNumber(m_link.stopPriceStep);
    }
    m_view.Enable(ids::kSend, ready);
    m_view.Enable(ids::kPocket, ready);

    const bool mm = k == 0 && orders::MarketMakerOffered(order->Services());
    // Where no market maker's order is offered the trader gives no mark: a
    // kind whose text makes none shows none; at the stock order the mark the
    // order holds (given where it is offered) is shown as it goes.
    if (!mm) KindGivesFlag("MMaker");
    m_view.Enable(ids::kMarketMaker, mm);
    if (!mm && (orders::KindForces(*order, "MMaker") || !orders::KindCarries(k, "MMaker")))
        m_view.SetChecked(ids::kMarketMaker, false);
    UpdateTotalPieces();
}

void StockOrderPresenter::UpdateTotalPieces()
{
    if (InstrumentGone()) {
        m_view.SetText(ids::kLotSize, "");
        m_view.SetText(ids::kTotalPieces, "");
        return;
    }
    const std::optional<ExactNumber> q = NumberOf(ids::kQuantity), h = NumberOf(ids::kHidden);
    const ExactNumber pieces = q && h ? (*q + *h) * Figures().lot : ExactNumber();
    m_view.SetText(ids::kTotalPieces,
                   pieces.Valid() && pieces.Positive() ? "= " + GroupThousands(pieces.Text(0)) + W(" (шт)") : "");
}

void StockOrderPresenter::SyncLinkFields()
{
    int k = Kind();
    int side = m_view.Checked(ids::kSell) ? 1 : 0;
    if (k == 8 || k == 10) {
        if (k == 10) {
            KindGivesFlag("StopCondition");
            m_view.SetChecked(ids::kStopGreater, side == 0);
            m_view.SetChecked(ids::kStopLess, side == 1);
        }
        m_link.side = side;
        m_link.condition = m_view.Checked(ids::kStopGreater) ? 1 : 0;
        KindGivesFlag("Link_BuySell");
        KindGivesFlag("Link_Compare");
    } else if (k == 9 && m_link.third) {
        m_link.side = 1;
        m_link.side2 = 1;
        m_link.condition = 0;
        m_link.condition2 = 1;
        for (const char* param : {"Link_BuySell", "Link_Compare", "Link_BuySell2", "Link_Compare2"})
            KindGivesFlag(param);
    }
}

bool StockOrderPresenter::LinkFlagsTaken()
{
    // The flags the panel lets the trader give: with execution conditions
    // whether there is a third order and, without one, the second order's
    // side and condition. The others the kind forces or does not send.
    if (Kind() != 9) return true;
    for (const char* param : {"Link_Ext2", "Link_BuySell", "Link_Compare"}) {
        if (!FlagHeld(param)) continue;
        m_view.ShowProblem(orders::CarriedValueRefusal(Kind(), param, FlagOr(param, {})));
        return false;
    }
    return true;
}

void StockOrderPresenter::ForgetDerivedSum()
{
    // A sum is typed for the orders by sum, and may be typed for the others;
    // one the form computed from an instrument's lot is none without it.
    if (Kind() != 1 && Kind() != 11 && TypedEdit() != ids::kSum) m_view.SetText(ids::kSum, "");
}

void StockOrderPresenter::OnQuantityChanged()
{
    // Without an instrument there is no lot to compute with.
    if (InstrumentGone()) {
        ForgetDerivedSum();
        return;
    }
    // A sum computed from a number no longer shown would be stale.
    if (!SumInputsFit()) {
        if (Kind() != 1 && Kind() != 11) m_view.SetText(ids::kSum, "");
        return;
    }
    LotFigures f = Figures();
    ExactNumber q = Read(ids::kQuantity), h = Read(ids::kHidden), p = Read(ids::kPrice), s = Read(ids::kSum);
    ExactNumber t = q + h;
    if (t.IsZero()) return;
    if (!p.IsZero() || Kind() == 12) {
        s = Kind() == 12 ? (t * f.lot * f.face / f.scale).Ceil() : (f.LotValue(p) * t).Ceil();
        SetWhole(m_view, ids::kSum, s);
    } else if (s.Positive() && m_view.IsEnabled(ids::kPrice)) {
        p = f.percent ? (s / (f.lot * t) - f.accrued) * 100 / (f.face / f.scale) : s / (f.lot * t);
        if (p.Valid()) m_view.SetText(ids::kPrice, p.Text(f.decimals));
    }
}

void StockOrderPresenter::OnPriceChanged()
{
    if (InstrumentGone()) {
        ForgetDerivedSum();
        return;
    }
    if (!SumInputsFit()) {
        if (Kind() != 1 && Kind() != 11) m_view.SetText(ids::kSum, "");
        return;
    }
    LotFigures f = Figures();
    ExactNumber q = Read(ids::kQuantity), h = Read(ids::kHidden), p = Read(ids::kPrice), s = Read(ids::kSum);
    if (p.IsZero() || Kind() == 12) return;
    if (q.Positive() || h.Positive()) {
        SetWhole(m_view, ids::kSum, (f.LotValue(p) * (q + h)).Ceil());
    } else if (s.Positive()) {
        ExactNumber nq = ExactNumber::Count(s, f.LotValue(p)) - h;
        SetWhole(m_view, ids::kQuantity, nq.Negative() ? ExactNumber(0) : nq);
    }
}

void StockOrderPresenter::OnSumChanged()
{
    if (InstrumentGone()) return;
    LotFigures f = Figures();
    // A hidden quantity or a price the form refuses gives no quantity.
    if (!NumberOf(ids::kHidden) || !NumberOf(ids::kPrice)) return;
    ExactNumber h = Read(ids::kHidden), p = Read(ids::kPrice), s = Read(ids::kSum);
    if (s.IsZero() || p.IsZero()) return;
    if (p.Positive() || Kind() == 12) {
        ExactNumber q =
            Kind() == 12 ? ExactNumber::Count(s * f.scale, f.lot * f.face) : ExactNumber::Count(s, f.LotValue(p));
        q = q - h;
        SetWhole(m_view, ids::kQuantity, q.Negative() ? ExactNumber(0) : q);
    }
}

void StockOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    int k = o.GetKind();
    SaveCommonHead(true);
    bool sell = m_view.Checked(ids::kSell);
    o.SetParam("BuySell", sell ? "S" : "B");
    std::string qText = m_view.Text(ids::kQuantity), hText = m_view.Text(ids::kHidden);
    if (k != 11) o.SetParam("Volume", &qText);
    ExactNumber q = Read(ids::kQuantity), h = Read(ids::kHidden);
    if (o.IsHiddenQuantityAllowed()) {
        if (hText.empty()) {
            o.SetParam("Hidden", "");
        } else {
            std::string cap = W("Скрытое количество");
            o.SetParam("Hidden", &hText, nullptr, &cap);
            std::string total = (q + h).Text(0), totalCap = W("Всего лотов");
            o.SetParam("TotalVolume", &total, nullptr, &totalCap);
        }
    }
    ExactNumber pieces = (q + h) * Figures().lot;
    if (k != 11 && pieces.Valid() && pieces.Positive()) {
        std::string text = GroupThousands(pieces.Text(0)), cap = W("Всего (шт)");
        o.SetParam("Volume1", &text, nullptr, &cap);
    }
    bool market = Market();
    std::string price = m_view.Text(ids::kPrice);
    std::string sum;
    for (char c : m_view.Text(ids::kSum))
        if (c != ' ') sum += c;
    std::string sumCap = W("Сумма");
    if (!market && k != 1 && k != 11) {
        o.SetParam("Price", &price);
        o.SetParam("Sum", &sum, nullptr, &sumCap);
    } else {
        o.EndDisplayList();
        o.SetParam("Price", &price);
        o.BeginDisplayList(false);
        if (k == 1 || k == 11) o.SetParam("Sum", &sum, nullptr, &sumCap);
    }
    o.AddDisplaySeparator();
    if (k != 11) o.SetParam("MarketLimit", market ? "M" : "L");
    o.SetParam("ImmCancel", m_view.Checked(ids::kFillOrKill) ? "N" : m_view.Checked(ids::kKillBalance) ? "W" : " ");
    o.SetParam("MMaker", m_view.Checked(ids::kMarketMaker) ? "M" : " ");
    if (!m_view.Checked(ids::kActivation)) {
        o.SetParam("ActivationType", " ");
    } else if (m_view.Checked(ids::kClosingAuction)) {
        o.SetParam("ActivationType", "C");
        std::string text = W("Аукцион закрытия"), cap = W("Время активации");
        o.SetParam("ActivationTime_Caption", &text, nullptr, &cap);
    } else {
        o.SetParam("ActivationType", "T");
        std::string time = m_view.Text(ids::kActivationTime);
        o.SetParam("ActivationTime", &time);
    }
    if (k >= 7 && k <= 10) {
        o.AddDisplaySeparator();
        o.SetParam("StopCondition", m_view.Checked(ids::kStopLess) ? "L" : "G");
        std::string stop = m_view.Text(ids::kStopPrice);
        o.SetParam("StopPrice", &stop);
        if (k == 10) {
            std::string step = m_view.Text(ids::kStep);
            o.SetParam("PriceStep", &step);
        }
        std::string date = m_view.Text(ids::kStopDate);
        o.SetParam("StopDate", &date);
    }
    // A linked order's flag the form could not take goes back whole.
    if (k >= 8 && k <= 10) {
        o.AddDisplaySeparator();
        if (k != 10) o.SetParam("Link_BuySell", FlagOr("Link_BuySell", m_link.side ? "S" : "B"));
        o.SetParam("Link_Compare", FlagOr("Link_Compare", m_link.condition ? "L" : "G"));
        if (k != 10) o.SetParam("Link_Volume", &m_link.volume);
        o.SetParam("Link_StopPrice", &m_link.stopPrice);
        if (k == 10) o.SetParam("StopPriceStep", &m_link.stopPriceStep);
    }
    if (k == 9) {
        o.EndDisplayList();
        o.SetParam("Link_Ext2", FlagOr("Link_Ext2", m_link.third ? "2" : "1"));
        o.BeginDisplayList(false);
        if (m_link.third) {
            o.AddDisplaySeparator();
            o.SetParam("Link_BuySell2", FlagOr("Link_BuySell2", m_link.side2 ? "S" : "B"));
            o.SetParam("Link_Compare2", FlagOr("Link_Compare2", m_link.condition2 ? "L" : "G"));
            o.SetParam("Link_Volume2", &m_link.volume2);
            o.SetParam("Link_StopPrice2", &m_link.stopPrice2);
        }
    }
    SaveCommonTail();

    std::string kindText;
    switch (k) {
    case 1: kindText = W("Заявка по сумме"); break;
    case 7: kindText = W("Стоп"); break;
    case 8: kindText = W("Связанная заявка "); break;
    case 9: kindText = W("Заявка по исполнении"); break;
    case 10: kindText = W("Плавающий стоп"); break;
    case 11: kindText = W("Неконкурентная заявка"); break;
    default: break;
    }
    std::string num = o.GetParamValue("OrderNum");
    std::string side = sell ? W("ПРОДАТЬ") : W("КУПИТЬ");
    std::string security = m_view.Text(ids::kSecurity);
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription(FormatStr(W("СНЯТЬ %s №%s").c_str(), kindText.c_str(), num.c_str()));
    else if (k == 1 || k == 11)
        o.SetDescription(FormatStr(W("%s%s %s %s Сумма %s").c_str(), DescriptionPrefix().c_str(), kindText.c_str(),
                                   side.c_str(), security.c_str(), sum.c_str()));
    else
        o.SetDescription(FormatStr(W("%s%s %s %s Курс %s Объем %s").c_str(), DescriptionPrefix().c_str(),
                                   kindText.c_str(), side.c_str(), security.c_str(), price.c_str(), qText.c_str()));
}

}  // namespace kestra::orderforms
