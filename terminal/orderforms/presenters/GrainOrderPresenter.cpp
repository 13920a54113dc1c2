#include "terminal/orderforms/presenters/GrainOrderPresenter.h"

#include <algorithm>

#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/DealFormParts.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace gn = ids::grain;

namespace {

using deal::Put;

bool AllDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

}  // namespace

std::int64_t GrainDeliveryDate(const std::string& stored)
{
    std::string text = stored;
    if (text.size() < 8) text.append(8 - text.size(), '0');
    if (!AllDigits(std::string_view(text).substr(0, 8))) return -1;
    const int year = AtoI(text.substr(0, 4)), month = AtoI(text.substr(4, 2)), day = AtoI(text.substr(6, 2));
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // A day the month does not have comes back as another day.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1) return -1;
    return static_cast<std::int64_t>(t);
}

std::string GrainDateText(std::int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char out[16];
    std::strftime(out, sizeof out, "%Y%m%d", &tm);
    return out;
}

void GrainOrderPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kSecurity: OnInstrument(); break;
    case gn::kElevator: OnElevator(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case gn::kFca:
    case gn::kExw:
        // One of the pair: the click clears the other.
        m_view.SetChecked(id == gn::kFca ? gn::kExw : gn::kFca, false);
        UpdateControls();
        break;
    case gn::kPartner:
    case ids::kBuy:
    case ids::kSell: UpdateControls(); break;
    // A withdrawal that fails stays a withdrawal, so that it can be tried again.
    case ids::kWithdraw: WithdrawKeepingRefused(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void GrainOrderPresenter::OnTextChanged(int id)
{
    if (!Order() || m_view.Focused() != id) return;
    if (id == gn::kPrice || id == gn::kLots) ComputeSum();
}

void GrainOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    FillPartners(TrimRight(o.GetParamValue("Partner")));
    FillElevators(TrimRight(o.GetParamValue("Elevator")));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    m_view.SetText(gn::kPrice, o.GetParamValue("Price"));
    m_view.SetText(gn::kLots, o.GetParamValue("Volume"));

    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    m_view.Enable(ids::kSecurity, true);
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    m_view.Show(ids::kClient, false);
    m_view.Show(ids::kClientCode, false);
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));

    // A stored date that is no calendar date loads as none and goes back
    // as it was stored: no control gives the date, so none is put in its
    // place, and the rest of the order still loads.
    m_storedDate = o.GetParamValue("PostDate");
    m_date = m_storedDate.empty() ? static_cast<std::int64_t>(std::time(nullptr)) : GrainDeliveryDate(m_storedDate);

    // A stored flag the build refuses checks none of its choices, named.
    const auto choice = [this](std::string_view param, std::initializer_list<int> controls, const char* second) {
        const std::optional<std::string> value = StoredFlag(param, controls);
        return !value ? -1 : *value == second ? 1 : 0;
    };
    m_direction = choice("BuySell", {ids::kBuy, ids::kSell}, "S");
    m_basis = choice("PostBasis", {gn::kDeparture, gn::kDestination}, "D");
    m_condition = choice("PostCond", {gn::kFca, gn::kExw}, "E");
    m_wagons = choice("CarOrder", {gn::kBuyerWagons, gn::kSellerWagons}, "S");
    m_view.SetChecked(gn::kAllOrNone, StoredFlag("AON", {gn::kAllOrNone}).value_or("") == "1");
    PushRadios();

    OnInstrument();
    OnActionChanged();
    ApplyKindLayout(true);
    OnElevator();
    ComputeSum();
    m_loading = false;
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

void GrainOrderPresenter::ApplyKindLayout(bool refill)
{
    COrderData* order = Order();
    if (!order) return;
    if (refill) orders::FillActionCombo(*order, m_view.Combo(ids::kAction));
    const bool addressed = order->GetKind() == 32;
    m_view.Enable(gn::kPartner, addressed);
}

std::vector<RowList> GrainOrderPresenter::CodeLists() const
{
    std::vector<RowList> lists{{gn::kElevator, {}, {}, W("Элеватор"), "Elevator"}};
    // Only the addressed order names a partner.
    if (Order() && Order()->GetKind() == 32) lists.push_back({gn::kPartner, {}, {}, W("Партнер"), "Partner"});
    return lists;
}

void GrainOrderPresenter::FillPartners(const std::string& current)
{
    orders::IOrderCombo& combo = m_view.Combo(gn::kPartner);
    combo.Clear();
    m_partnerCodes.clear();
    if (const CEnumData* firms = Order()->Services().Enumeration("Firms"))
        for (const auto& [code, name] : firms->GetEntries()) {
            combo.AddItem(name.empty() ? code : code + " - " + name, static_cast<int>(m_partnerCodes.size()), code);
            m_partnerCodes.push_back(code);
        }
    // A partner the list no longer has is no reason to address another.
    SettleCode(gn::kPartner, "Partner", current);
}

void GrainOrderPresenter::FillElevators(const std::string& current)
{
    orders::IOrderCombo& combo = m_view.Combo(gn::kElevator);
    combo.Clear();
    m_elevatorCodes.clear();
    if (const CEnumData* elevators = Order()->Services().Enumeration("ZernoElevator"))
        for (const auto& [code, name] : elevators->GetEntries()) {
            combo.AddItem(name.empty() ? code : name, static_cast<int>(m_elevatorCodes.size()), code);
            m_elevatorCodes.push_back(code);
        }
    // An elevator the list no longer has is no reason to deliver at another.
    SettleCode(gn::kElevator, "Elevator", current);
}

std::string GrainOrderPresenter::Code(int id, const std::vector<std::string>& codes) const
{
    const orders::IOrderCombo& combo = m_view.Combo(id);
    const int sel = combo.Selection();
    const int index = sel < 0 ? -1 : combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(index)]
                                                                : std::string();
}

void GrainOrderPresenter::PullRadios()
{
    auto pick = [&](int first, int second) { return m_view.Checked(first) ? 0 : m_view.Checked(second) ? 1 : -1; };
    m_direction = pick(ids::kBuy, ids::kSell);
    m_basis = pick(gn::kDeparture, gn::kDestination);
    m_condition = pick(gn::kFca, gn::kExw);
    m_wagons = pick(gn::kBuyerWagons, gn::kSellerWagons);
}

void GrainOrderPresenter::PushRadios()
{
    auto put = [&](int first, int second, int index) {
        m_view.SetChecked(first, index == 0);
        m_view.SetChecked(second, index == 1);
    };
    put(ids::kBuy, ids::kSell, m_direction);
    put(gn::kDeparture, gn::kDestination, m_basis);
    put(gn::kFca, gn::kExw, m_condition);
    put(gn::kBuyerWagons, gn::kSellerWagons, m_wagons);
}

void GrainOrderPresenter::OnInstrument()
{
    orders::OnSecuritySelected(*Order(), m_view.Combo(ids::kSecurity));
    ShowLot();
    // The sum is the new lot's.
    ComputeSum();
}

void GrainOrderPresenter::ShowLot()
{
    m_view.SetText(gn::kLot, rows::InstrumentFigure(m_view.Combo(ids::kSecurity),
                                                    std::to_string(Order()->GetLotSize()) + W(" тонн")));
}

void GrainOrderPresenter::DeriveAgain()
{
    ShowLot();
    ComputeSum();
}

void GrainOrderPresenter::OnElevator()
{
    if (const CEnumData* stations = Order()->Services().Enumeration("ZernoStation")) {
        // No elevator chosen has no station either.
        const std::string code = Code(gn::kElevator, m_elevatorCodes);
        const std::string* found = code.empty() ? nullptr : stations->FindText(code);
        const std::string station = found ? *found : std::string();
        if (station != m_view.Text(gn::kStation)) m_view.SetText(gn::kStation, station);
    }
    UpdateControls();
}

void GrainOrderPresenter::ComputeSum()
{
    // The numbers as the form takes them: a value it refuses gives no sum.
    const bool taken = NumbersTaken({gn::kLots, gn::kPrice});
    const ExactNumber sum = ExactNumber(Order()->GetLotSize()) * TakenNumber(gn::kLots) * TakenNumber(gn::kPrice);
    // No instrument chosen has no lot, and no sum.
    m_view.SetText(gn::kSum, rows::InstrumentFigure(m_view.Combo(ids::kSecurity),
                                                    taken && sum.Valid() ? sum.Text(0) : std::string()));
    UpdateControls();
}

void GrainOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    // The lot is the chosen instrument's (a refill puts back what was
    // entered, which the lot is not).
    ShowLot();
    PullRadios();
    const bool entry = order->GetAction() == orders::kActionEnter;
    m_view.Enable(ids::kClient, entry && m_view.Combo(ids::kClient).Count() > 1);
    m_view.Enable(ids::kClientCode, entry);
    m_view.Enable(ids::kFirmAccount, m_view.Combo(ids::kFirmAccount).Count() > 1);
    m_view.Enable(ids::kSecurity, m_view.Combo(ids::kSecurity).Count() > 1);
    const bool partnerOk = !m_view.IsEnabled(gn::kPartner) || m_view.Combo(gn::kPartner).Selection() >= 0;
    // An order goes to a listed elevator: one that left the list is chosen again.
    const orders::IOrderCombo& elevators = m_view.Combo(gn::kElevator);
    const bool elevatorOk = elevators.Count() == 0 || elevators.Selection() >= 0;
    DefineNumber(gn::kLots, "Лотов", {});
    DefineNumber(gn::kPrice, "Цена", {std::max(0, order->GetDecimals()), false, 0});
    const bool numbersFit = NumbersFit();
    const bool ok = numbersFit && IsPositiveNumber(m_view.Text(gn::kLots)) &&
                    IsPositiveNumber(m_view.Text(gn::kPrice)) && m_view.Combo(ids::kFirmAccount).Selection() >= 0 &&
                    m_view.Combo(ids::kSecurity).Selection() >= 0 && partnerOk && elevatorOk;
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
    const bool buy = m_direction != 1;
    // A sale's side gives it its delivery condition.
    if (!buy) KindGivesFlag("PostCond");
    m_view.Enable(gn::kFca, buy);
    m_view.Enable(gn::kExw, buy);
    // A sale names no delivery condition; a purchase always has one.
    if (!buy)
        m_condition = -1;
    else if (m_condition < 0 && !FlagHeld("PostCond"))
        m_condition = 0;
    PushRadios();
}

void GrainOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    PullRadios();
    const int kind = o.GetKind();
    o.SetValue("Account", m_view.Text(ids::kClientCode));
    o.BeginDisplayList(true);
    if (o.GetAction() != orders::kActionEnter) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    o.SetParam("FirmAccount", nullptr);
    const std::string security = m_view.Text(ids::kSecurity);
    Put(o, "SecurityName", security, "Инструмент");
    // Only the addressed order names a partner: the others keep the one
    // the order holds, and the confirmation names none the trader never chose.
    if (kind == 32) Put(o, "Partner", Code(gn::kPartner, m_partnerCodes));
    Put(o, "Elevator", Code(gn::kElevator, m_elevatorCodes));
    o.AddDisplaySeparator();
    const std::string price = m_view.Text(gn::kPrice), lots = m_view.Text(gn::kLots);
    Put(o, "BuySell", m_direction == 1 ? "S" : "B");
    Put(o, "AON", m_view.Checked(gn::kAllOrNone) ? "1" : "0");
    Put(o, "Price", price);
    Put(o, "Volume", lots);
    // Only the addressed order shows its delivery terms.
    if (kind == 32)
        o.AddDisplaySeparator();
    else
        o.EndDisplayList();
    Put(o, "PostBasis", m_basis == 1 ? "D" : "S");
    Put(o, "CarOrder", m_wagons == 1 ? "S" : "B");
    Put(o, "PostCond", m_condition == 0 ? "F" : "E");
    Put(o, "PostDate", m_date >= 0 ? GrainDateText(m_date) : m_storedDate);
    if (kind != 32) o.BeginDisplayList(false);
    o.AddDisplaySeparator();
    Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();

    const std::string title = kind == 32 ? W("Адресная заявка") : kind == 33 ? W("Безадресная заявка") : W("ЗЕРНО ");
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
        return;
    }
    o.SetDescription(DescriptionPrefix() + title + " " + (m_direction == 1 ? W("ПРОДАТЬ") : W("КУПИТЬ")) + " " +
                     security + W(" Цена ") + price + W(" Объем ") + lots);
}

}  // namespace kestra::orderforms
