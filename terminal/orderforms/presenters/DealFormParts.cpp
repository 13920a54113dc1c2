#include "terminal/orderforms/presenters/DealFormParts.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/ExactNumber.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms::deal {

using orders::COrderData;

void Put(COrderData& o, std::string_view name, const std::string& value, const char* caption)
{
    if (caption) {
        const std::string c = W(caption);
        o.SetParam(name, &value, nullptr, &c);
    } else {
        o.SetParam(name, &value);
    }
}

SVersion InterfaceVersion(const orders::OrderServices& s)
{
    return SVersion::Parse(s.SessionParameter("MicexInterface"));
}

void FillSettleCodes(const COrderData& o, orders::IOrderCombo& combo)
{
    combo.Clear();
    const std::string wanted = TrimRight(o.GetParamValue("SettleCode"));
    int match = -1, n = 0;
    if (const CEnumData* codes = o.Services().Enumeration("SettleCodes"))
        for (const auto& [code, text] : codes->GetEntries()) {
            const int entry = combo.AddItem(code, n++);
            if (code == wanted && match < 0) match = entry;
        }
    combo.Select(match);
}

std::string ChosenText(IOrderFormView& view, int id)
{
    return view.Combo(id).Selection() >= 0 ? view.Text(id) : std::string();
}

void PartnerList::Fill(const COrderData& o, orders::IOrderCombo& combo, const std::string& code, bool firstWhenNone)
{
    combo.Clear();
    m_codes.clear();
    if (const CEnumData* firms = o.Services().Enumeration("Firms"))
        for (const auto& [firm, name] : firms->GetEntries()) {
            combo.AddItem(name.empty() ? firm : name + " (" + firm + ")", static_cast<int>(m_codes.size()));
            m_codes.push_back(firm);
        }
    if (!Select(combo, TrimRight(code))) combo.Select(firstWhenNone && combo.Count() > 0 ? 0 : -1);
}

std::string PartnerList::Chosen(const orders::IOrderCombo& combo) const
{
    const int sel = combo.Selection();
    if (sel < 0 || sel >= combo.Count()) return {};
    const int index = combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(m_codes.size()) ? m_codes[static_cast<std::size_t>(index)]
                                                                  : std::string();
}

bool PartnerList::Select(orders::IOrderCombo& combo, std::string_view code) const
{
    for (int i = 0; i < combo.Count(); ++i) {
        const int index = combo.ItemData(i);
        if (index >= 0 && index < static_cast<int>(m_codes.size()) &&
            m_codes[static_cast<std::size_t>(index)] == code) {
            combo.Select(i);
            return true;
        }
    }
    return false;
}

void PartnerList::Save(COrderData& o, const orders::IOrderCombo& combo) const
{
    const std::string partner = Chosen(combo);
    if (const CEnumData* firms = o.Services().Enumeration("Firms"))
        if (const std::string* name = firms->FindText(partner)) Put(o, "PartnerDesc", *name, "Партнёр");
    Put(o, "Partner", partner, "Код партнёра");
    o.AddDisplaySeparator();
}

bool OwnFirmOnly(const orders::OrderServices& s)
{
    const std::string role = s.UserRole();
    return role == "CLIEN" || role == "SUBRK";
}

std::string OwnFirmCode(const orders::OrderServices& s)
{
    // The firm part of a login name is its first seven characters; a firm
    // code pads it to twelve with zeros, as the deal texts carry it.
    return s.LoginName().substr(0, 7) + "00000";
}

void SetRepoDirectionCaptions(IOrderFormView& view, const orders::OrderServices& s)
{
    const bool replace = s.ReplaceCounterpartyBuySell();
    view.SetText(ids::kBuy, replace ? W("Продать/Купить") : W("Продать"));
    view.SetText(ids::kSell, replace ? W("Купить/Продать") : W("Купить"));
}

int TermDays(std::string_view text) { return std::clamp(AtoI(std::string(text)), 0, kMaxTerm); }

bool Positive(std::string_view text) { return ExactNumber::Parse(text).Positive(); }

bool ChoicesMade(IOrderFormView& view, SendNeeds needs)
{
    const bool client = view.IsVisible(ids::kClientCode) || view.Combo(ids::kClient).Selection() >= 0;
    return client && view.Combo(ids::kFirmAccount).Selection() >= 0 && view.Combo(ids::kSecurity).Selection() >= 0 &&
           (!needs.settleCode || view.Combo(kSettleCode).Selection() >= 0) &&
           (!needs.partner || view.Combo(kPartner).Selection() >= 0);
}

void SaveHead(IOrderFormView& view, COrderData& o)
{
    orders::OrderServices& services = o.Services();
    if (!o.HasValidatedMark() && services.UserRole() == "FIRMA" && o.GetAction() != orders::kActionWithdraw)
        o.SetConfirmMark(services.HasUserRight("only_confirmtrans"));
    const bool codeVisible = view.IsVisible(ids::kClientCode);
    if (codeVisible) o.SetValue("Account", view.Text(ids::kClientCode));
    o.BeginDisplayList(true);
    if (o.GetAction() != orders::kActionEnter) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    Put(o, "AccountName",
        view.IsVisible(ids::kClient) && !codeVisible ? view.Text(ids::kClient) : o.GetParamValue("Account"), "Клиент");
    o.SetParam("FirmAccount", nullptr);
    Put(o, "SecurityName", view.Text(ids::kSecurity), "Инструмент");
}

std::string ChangePrefix(const COrderData& o)
{
    return o.GetAction() == orders::kActionChange ? W("ИЗМЕНИТЬ №") + o.GetParamValue("OrderNum") + ": "
                                                  : std::string();
}

}  // namespace kestra::orderforms::deal
