// The pop-up panels of the linked orders that the exchange triggers from a
// stop order: the second order of a linked order (kind 8), the second and
// optional third of an order with execution conditions (kind 9), and the
// trailing step of a trailing stop (kind 10). A panel keeps nothing of its
// own: it shows the host form's link values and writes each edit back.
#pragma once
#include <map>
#include <string>

#include "terminal/core/UntakenValues.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"

namespace kestra::orderforms {

namespace ids::link {
inline constexpr int kClose = 1385;  // "<<<"
// Linked order (kind 8) and trailing stop (kind 10).
inline constexpr int kBuy = 1028;
inline constexpr int kSell = 1029;
inline constexpr int kVolume = 1031;
inline constexpr int kReference = 1333;
inline constexpr int kGreater = 1211;
inline constexpr int kLess = 1207;
inline constexpr int kStopPrice = 1032;
inline constexpr int kStep = 1040;
// Execution conditions (kind 9): the second order, then the third.
inline constexpr int kBuy2 = 1387;
inline constexpr int kSell2 = 1388;
inline constexpr int kVolume2 = 1389;
inline constexpr int kReference2 = 1390;
inline constexpr int kGreater2 = 1396;
inline constexpr int kLess2 = 1397;
inline constexpr int kStopPrice2 = 1392;
inline constexpr int kThird = 1353;
inline constexpr int kBuy3 = 1030;
inline constexpr int kSell3 = 1033;
inline constexpr int kVolume3 = 1034;
inline constexpr int kReference3 = 1334;
inline constexpr int kGreater3 = 1212;
inline constexpr int kLess3 = 1208;
inline constexpr int kStopPrice3 = 1035;
}  // namespace ids::link

class LinkPanelPresenter {
public:
    // Kinds 8, 9 and 10 have a panel.
    static bool HasPanel(int kind) { return kind >= 8 && kind <= 10; }
    // The panel's window caption.
    static std::string Caption(int kind);

    LinkPanelPresenter(IOrderFormView& view, StockOrderPresenter& host, int kind)
        : m_view(view), m_host(host), m_kind(kind)
    {
    }

    int Kind() const { return m_kind; }
    // The host's link values into the controls.
    void LoadFromHost();
    // The controls into the host's link values; the host then derives its
    // forced sides and conditions, and the panel shows the result.
    void StoreToHost();
    void OnTextChanged(int id);
    void OnCommand(int id);
    // The panel goes away: what was typed stays with the host.
    void Destroy() { StoreToHost(); }

private:
    void UpdatePanel();
    // Shows a link value in its edit; one the edit does not hold whole is
    // not taken: the edit shows none, the panel names the value, and the
    // value stays the host's until the trader types into the edit.
    void ShowValue(int id, const std::string& value);
    // The value an edit stands for: the one it could not take, else its text.
    std::string Value(int id) const;
    // Names the values the panel's edits could not take; nothing when none.
    void ShowUntaken();
    static void SetSide(IOrderFormView& view, int buy, int sell, int side);
    static void SetCondition(IOrderFormView& view, int greater, int less, int condition);

    IOrderFormView& m_view;
    StockOrderPresenter& m_host;
    int m_kind;
    bool m_loading = false;
    // The link values an edit could not hold whole, by edit.
    UntakenValues m_untaken;
};

}  // namespace kestra::orderforms
