/*
 * Carries the link values of a stop order between the host form and the panel's controls, in both
 * directions. LoadFromHost fills the controls for the panel's kind; a typed edit or a click on the
 * third-order box goes through StoreToHost, which writes the host's values in place, has the host
 * sync its fields and then loads the panel again. While a load runs, m_loading keeps the handlers
 * from storing a half-filled panel. A value too long or unfit for its edit is kept in m_untaken,
 * so storing hands it back unchanged.
 */
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"

#include <initializer_list>

#include "platform/Cp1251.h"
#include "terminal/orders/FieldCaptions.h"

namespace kestra::orderforms {

namespace link = ids::link;

std::string LinkPanelPresenter::Caption(int kind)
{
    switch (kind) {
    case 8: return W("Связанная заявка");
    case 9: return W("Заявки по исполнении");
    case 10: return W("Плавающий стоп");
    default: return {};
    }
}

// Just 0 shows as buy; a side of any other value shows as sell, and StoreToHost then writes it
// back as 1.
void LinkPanelPresenter::SetSide(IOrderFormView& view, int buy, int sell, int side)
{
    view.SetChecked(buy, side == 0);
    view.SetChecked(sell, side != 0);
}

void LinkPanelPresenter::SetCondition(IOrderFormView& view, int greater, int less, int condition)
{
    view.SetChecked(greater, condition == 0);
    view.SetChecked(less, condition != 0);
}

void LinkPanelPresenter::LoadFromHost()
{
    const StockOrderPresenter::Link& v = m_host.LinkValues();
    m_loading = true;
    // Volumes take the default notation, prices and the step the instrument's decimals. Both are
    // set before ShowValue asks the view whether an edit holds a value.
    const orders::NumberNotation lots{}, price{m_host.InstrumentDecimals(), false, 9};
    for (int id : {link::kVolume, link::kVolume2, link::kVolume3})
        m_view.SetNotation(id, lots);
    for (int id : {link::kStopPrice, link::kStopPrice2, link::kStopPrice3, link::kStep})
        m_view.SetNotation(id, price);
    if (m_kind == 8) {
        SetSide(m_view, link::kBuy, link::kSell, v.side);
        ShowValue(link::kVolume, v.volume);
        m_view.Combo(link::kReference).Select(m_host.StopReferenceIndex());
        SetCondition(m_view, link::kGreater, link::kLess, v.condition);
        ShowValue(link::kStopPrice, v.stopPrice);
        // The side, reference and condition of a linked order are shown for reading; the trader
        // edits the volume and the stop price.
        for (int id : {link::kBuy, link::kSell, link::kReference, link::kGreater, link::kLess})
            m_view.Enable(id, false);
    } else if (m_kind == 10) {
        m_view.Combo(link::kReference).Select(m_host.StopReferenceIndex());
        SetCondition(m_view, link::kGreater, link::kLess, v.condition);
        ShowValue(link::kStopPrice, v.stopPrice);
        ShowValue(link::kStep, v.stopPriceStep);
        for (int id : {link::kReference, link::kGreater, link::kLess})
            m_view.Enable(id, false);
    } else if (m_kind == 9) {
        ShowValue(link::kVolume2, v.volume);
        ShowValue(link::kStopPrice2, v.stopPrice);
        ShowValue(link::kVolume3, v.volume2);
        ShowValue(link::kStopPrice3, v.stopPrice2);
        m_view.SetChecked(link::kThird, v.third);
        SetCondition(m_view, link::kGreater2, link::kLess2, v.condition);
        SetCondition(m_view, link::kGreater3, link::kLess3, v.condition2);
        SetSide(m_view, link::kBuy2, link::kSell2, v.side);
        SetSide(m_view, link::kBuy3, link::kSell3, v.side2);
        // A flag the form could not take shows none of its choices.
        const auto none = [&](const char* param, std::initializer_list<int> controls) {
            // Runs after SetSide and SetCondition, which always check one of the two choices. With
            // the flag held both are cleared, and that empty pair is what StoreToHost recognises
            // as not yet answered.
            if (!m_host.LinkFlagHeld(param)) return;
            for (int id : controls)
                m_view.SetChecked(id, false);
        };
        none("Link_BuySell", {link::kBuy2, link::kSell2});
        none("Link_Compare", {link::kGreater2, link::kLess2});
        none("Link_BuySell2", {link::kBuy3, link::kSell3});
        none("Link_Compare2", {link::kGreater3, link::kLess3});
        m_view.Combo(link::kReference2).Select(0);
        m_view.Combo(link::kReference3).Select(0);
        // The third order's side and condition stay disabled whatever the box says: UpdatePanel
        // leaves these four alone.
        for (int id : {link::kBuy3, link::kSell3, link::kGreater3, link::kLess3})
            m_view.Enable(id, false);
    }
    // Cleared before the calls below. Kind 8 asks for no host update here, since OnTextChanged
    // makes that call itself after storing.
    m_loading = false;
    ShowUntaken();
    if (m_kind == 9)
        UpdatePanel();
    else if (m_kind == 10)
        m_host.UpdateControls();
}

void LinkPanelPresenter::StoreToHost()
{
    // During a load the controls hold a mix of old and new values, so nothing may be read from
    // them.
    if (m_loading || !m_host.HasOrder()) return;
    StockOrderPresenter::Link& v = m_host.LinkValues();
    if (m_kind == 8) {
        // Value and not the edit's text: an edit that could not take its value shows empty, and
        // its text would wipe the value from the order.
        v.volume = Value(link::kVolume);
        v.stopPrice = Value(link::kStopPrice);
        v.side = m_view.Checked(link::kSell) ? 1 : 0;
        v.condition = m_view.Checked(link::kLess) ? 1 : 0;
    } else if (m_kind == 10) {
        v.stopPrice = Value(link::kStopPrice);
        v.stopPriceStep = Value(link::kStep);
        v.condition = m_view.Checked(link::kLess) ? 1 : 0;
    } else if (m_kind == 9) {
        v.volume = Value(link::kVolume2);
        v.stopPrice = Value(link::kStopPrice2);
        v.volume2 = Value(link::kVolume3);
        v.stopPrice2 = Value(link::kStopPrice3);
        v.third = m_view.Checked(link::kThird);
        // A flag the form could not take is the trader's once he checks
        // one of its choices; until then it stays as the order holds it.
        const auto given = [&](const char* param, int first, int second, int& value) {
            // With the side flag held and neither choice checked, v.side keeps its number. Once
            // sell is checked the flag is given to the host and v.side becomes 1; for a flag not
            // held, an unchecked pair stores 0.
            if (m_host.LinkFlagHeld(param) && !m_view.Checked(first) && !m_view.Checked(second)) return;
            m_host.GiveLinkFlag(param);
            value = m_view.Checked(second) ? 1 : 0;
        };
        given("Link_BuySell", link::kBuy2, link::kSell2, v.side);
        given("Link_BuySell2", link::kBuy3, link::kSell3, v.side2);
        given("Link_Compare", link::kGreater2, link::kLess2, v.condition);
        given("Link_Compare2", link::kGreater3, link::kLess3, v.condition2);
    } else {
        return;
    }
    // The host derives first and the panel loads second; the other way round the panel would show
    // values from before the derivation.
    m_host.SyncLinkFields();
    LoadFromHost();
}

void LinkPanelPresenter::OnTextChanged(int id)
{
    if (m_loading) return;
    bool ours = (m_kind == 8 && (id == link::kVolume || id == link::kStopPrice)) ||
                (m_kind == 10 && (id == link::kStopPrice || id == link::kStep)) ||
                (m_kind == 9 &&
                 (id == link::kVolume2 || id == link::kStopPrice2 || id == link::kVolume3 || id == link::kStopPrice3));
    // Changes in edits that the panel's kind does not use are dropped here.
    if (!ours) return;
    // What the trader types is the edit's value now.
    m_untaken.Release(id);
    // Needs the release above: otherwise Value would still return the old untaken value in place
    // of the typed text.
    StoreToHost();
    // Without an order StoreToHost returns before its reload, so the named values are brought up
    // to date here as well.
    ShowUntaken();
    m_host.UpdateControls();
}

// Clicks on the side and condition choices are not stored at once; they are read by the next
// StoreToHost, at the latest when the panel goes away.
void LinkPanelPresenter::OnCommand(int id)
{
    if (!m_loading && m_kind == 9 && id == link::kThird) {
        // His click says whether there is a third order.
        m_host.GiveLinkFlag("Link_Ext2");
        StoreToHost();
        UpdatePanel();
    }
}

// A checked third order locks the second order's side and condition and opens the third's
// reference, volume and stop price; unchecked, it is the reverse.
void LinkPanelPresenter::UpdatePanel()
{
    bool third = m_view.Checked(link::kThird);
    for (int id : {link::kGreater2, link::kLess2, link::kBuy2, link::kSell2})
        m_view.Enable(id, !third);
    for (int id : {link::kReference3, link::kVolume3, link::kStopPrice3})
        m_view.Enable(id, third);
    m_host.UpdateControls();
}

void LinkPanelPresenter::ShowValue(int id, const std::string& value)
{
    const bool whole = m_view.Holds(id, value);
    m_view.SetText(id, whole ? value : std::string());
    m_untaken.Give(id, value, whole, m_view.TextLimit(id));
}

std::string LinkPanelPresenter::Value(int id) const { return m_untaken.ValueOr(id, m_view.Text(id)); }

void LinkPanelPresenter::ShowUntaken()
{
    // The edits by the order's values they show, to name them as every
    // refusal of them does.
    static const std::map<int, const char*> params{
        {link::kVolume, "Link_Volume"},        {link::kStopPrice, "Link_StopPrice"},  {link::kStep, "StopPriceStep"},
        {link::kVolume2, "Link_Volume"},       {link::kStopPrice2, "Link_StopPrice"}, {link::kVolume3, "Link_Volume2"},
        {link::kStopPrice3, "Link_StopPrice2"}};
    std::string text;
    for (int id : m_untaken.Controls()) {
        const auto param = params.find(id);
        const std::string caption = param != params.end() ? orders::FieldCaption(m_kind, param->second) : std::string();
        if (!text.empty()) text += "\n";
        text += m_untaken.Named(id, caption);
    }
    // Called with an empty text too, so that a problem named earlier is replaced once its value is
    // taken.
    m_view.ShowProblem(text);
}

}  // namespace kestra::orderforms
