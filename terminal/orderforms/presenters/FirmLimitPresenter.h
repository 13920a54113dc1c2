// The five small forms of the firm's limits and risk settings (kinds 26 to
// 30): their lists come from the reference tables and the open positions
// table, and the choices made last are remembered by the form and chosen
// again whenever the lists are refilled, across sends.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::limits {
inline constexpr int kCurrency = 1680;
inline constexpr int kTag = 1681;
inline constexpr int kBankAccount = 1682;
inline constexpr int kLimit = 1683;
inline constexpr int kCheckLimit = 1592;
inline constexpr int kAllowBreach = 1593;
inline constexpr int kAccount = 1684;
inline constexpr int kInstrument = 1685;
inline constexpr int kCoveredBuy = 1686;
inline constexpr int kCoveredSell = 1687;
inline constexpr int kAsset = 1688;
inline constexpr int kCoefficient = 1689;
}  // namespace ids::limits

// The template of the form of a kind (450 for 26, 452 for 27, 451 for 28,
// 453 for 29, 454 for 30).
int FirmLimitFormId(int kind);

class FirmLimitPresenter : public OrderFormPresenter {
public:
    FirmLimitPresenter(IOrderFormView& view, IOrderFormHost& host, int kind)
        : OrderFormPresenter(view, host), m_kind(kind)
    {
    }

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == m_kind; }
    // No validated mark, nothing kept at destruction, and Esc leaves the form open.
    FormTraits Traits() const override
    {
        return {.sendsMarkedAtOnce = false, .hidesForMarked = false, .closesOnCancel = false};
    }
    // The lists of the reference tables: each entry's key is the code it
    // shows, which the send looks up again and a reload finds again. The
    // lists of the positions table (kind 28) stand for no reference row.
    std::vector<RowList> RowLists() const override;

private:
    // The position a limit is set for (26: currency, position and its code;
    // 28: account and instrument), which a limit typed is held with.
    std::string LimitPosition() const;
    // One entry of a list: the text shown and the value the form remembers
    // of it (the code that names its row, also the entry's key).
    struct Entry {
        std::string text;
        std::string value;
    };
    // Refills a list choosing the entry of the remembered value; none, named,
    // when the list no longer has it. When the trader's choice in a list
    // above it made this list anew, the remembered value is what he chose
    // under that choice before (named too when it left); the first entry
    // stands only where nothing was ever chosen: nothing remembered, or
    // nothing chosen under the choice above (a currency's positions hold
    // none of another currency's). The entry chosen is remembered. A list
    // of one entry chosen leaves nothing to choose; one with none chosen
    // stays open to the trader's choice.
    void Refill(int id, std::vector<Entry>& list, std::vector<Entry> entries, std::string& remembered);
    // What names the remembered codes their lists no longer have; empty: none.
    std::string GoneText() const;
    // What a list's choice is made under: the choices of the lists above it
    // (a currency's positions, a position's codes, an account's
    // instruments); empty for a list with none above it.
    std::string ChoiceContext(int id) const;
    // The list's choice is kept for the choices above it, to be chosen again
    // when the trader comes back to them.
    void KeepChoice(int id, const std::string& value);
    // The chosen entry, or null.
    const Entry* Chosen(int id, const std::vector<Entry>& list) const;

    void FillCurrencies();
    void OnCurrency();
    void FillTags();
    void OnTag();
    void FillBankAccounts();
    void LoadLimit(std::string_view instrumentColumn, const std::string& currency, const std::string& instrument,
                   const std::string* bankAccount);
    void FillPositionAccounts();
    void FillPositionInstruments();
    void OnPositionInstrument();
    void FillTradeAccounts();
    void FillAssets();
    void OnAsset();
    // The choices, numbers and checks of the kind the order holds, where it
    // holds them.
    void TakeOrdersValues();

    const int m_kind;
    bool m_loaded = false;
    // The remembered choices.
    std::string m_currency, m_tag, m_bankAccount, m_account, m_secCode, m_asset;
    std::vector<Entry> m_currencies, m_tags, m_bankAccounts, m_accounts, m_instruments, m_assets;
    // The remembered codes their lists no longer have, by list.
    std::map<int, std::string> m_goneCodes;
    // Set while a list above refills the lists below it for the trader's choice.
    bool m_choiceAbove = false;
    // The choice of each list under another, by the list and its context
    // (ChoiceContext): another currency chosen and the first one again brings
    // back the position and the code chosen under it, not the first entries.
    std::map<std::pair<int, std::string>, std::string> m_choiceUnder;
};

}  // namespace kestra::orderforms
