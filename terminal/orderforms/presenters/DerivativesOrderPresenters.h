// The derivatives-market forms: the order form (kind 44, which also edits
// the plain stock kinds in place), the addressed order form (45) and the
// three forms that change a firm's risk settings (46 to 48).
#pragma once
#include <set>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/tables/TableWrapper.h"

namespace kestra::orderforms {

namespace ids::fo {
inline constexpr int kLotSize = 1034;  // beside "Коэф."
inline constexpr int kPriceLabel = 1464;
inline constexpr int kQuantityLabel = 1465;
inline constexpr int kSumLabel = 1466;
inline constexpr int kMarketMaker = 1353;
inline constexpr int kStopGroup = 1381;
inline constexpr int kStopReference = 1333;
inline constexpr int kStopGreater = 1211;
inline constexpr int kStopLess = 1207;
inline constexpr int kStopPrice = 1283;
inline constexpr int kStep = 1041;
inline constexpr int kStopDate = 1286;  // text "YYYYMMDD"
inline constexpr int kLink = 1383;
// The addressed form.
inline constexpr int kPartner = 1170;
inline constexpr int kMatchRef = 1331;
// The limit forms.
inline constexpr int kLimitBuy = 1614;
inline constexpr int kLimitSell = 1335;
inline constexpr int kPositionControl = 1592;
inline constexpr int kForceReduce = 1593;
inline constexpr int kMoneyLimit = 1607;
inline constexpr int kLimitControl = 1605;
inline constexpr int kCountMargin = 1606;
inline constexpr int kMoneyForceReduce = 1594;
inline constexpr int kAbsoluteValue = 1595;
inline constexpr int kDmAccount = 1609;
inline constexpr int kCurrency = 1611;
inline constexpr int kDmRequested = 1610;
}  // namespace ids::fo

// An amount typed with at most two decimals as a whole number of hundredths
// without separator: "7" gives "700", "7.5" "750", "7,25" "725", "" "00".
std::string AmountInHundredths(const std::string& text);

// The order form of kind 44. Its kind list offers the stock market's plain,
// by-sum, stop, linked and deposit kinds in place; it keeps one only where
// it shows every field that kind's text carries (TakesInPlace): a hidden
// quantity, an activation time, a stop's link go to the stock-market form,
// which shows them.
class DerivativesOrderPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override
    {
        return kind == 0 || kind == 1 || (kind >= 7 && kind <= 10) || kind == 12 || kind == 44;
    }
    FormTraits Traits() const override { return {.testOrders = true}; }
    std::string ControlCaption(int id) const override;

protected:
    // The lot shown, and quantity, price and sum as the one typed last has them.
    void DeriveAgain() override;

private:
    int Kind() const { return Order()->GetKind(); }
    bool Market() const { return m_view.Checked(ids::kMarket); }
    void OnInstrumentChanged();
    void OnQuantityChanged();
    void OnPriceChanged();
    void OnSumChanged();
};

class DerivativesAddressPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override { (void)refill; }
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 45; }
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false, .hidesForMarked = false}; }
    // The partner firm, by its code.
    std::vector<RowList> CodeLists() const override;

protected:
    // The lot shown, and quantity, price and sum as the one typed last has them.
    void DeriveAgain() override;

private:
    void OnInstrumentChanged();
    // The rule of the quantity, price or sum `id` the trader typed: the
    // others follow it.
    void FollowTyped(int id);
    void EnablePartner();
    std::vector<std::string> m_firmCodes;
};

// The current values of "FO_PORTFLIMITS", for one lookup under the table's lock.
class DerivativesPortfolioLimitsTable : public TableWrapper {
public:
    explicit DerivativesPortfolioLimitsTable(CTRowSet* rows);
    ~DerivativesPortfolioLimitsTable() override;
    // The first row of the account, or null (also without the column).
    const CTRow* FindAccount(const std::string& account);
    TableColumnRef portfolio{"ETC_PORTFOLIOID"}, account{"ETC_ACCOUNT"}, limit{"ETC_CBPLIMIT"},
        limitControl{"ETC_CBPLCONTROLFLAG"}, marginControl{"ETC_VMCONTROLFLAG"};
};

// The declared margins of "FO_DMCASH", for one lookup under the table's lock.
class DerivativesDMCashTable : public TableWrapper {
public:
    explicit DerivativesDMCashTable(CTRowSet* rows);
    ~DerivativesDMCashTable() override;
    std::set<std::string> Accounts();
    std::set<std::string> Currencies(const std::string& account);
    const CTRow* Find(const std::string& account, const std::string& currency);
    TableColumnRef accountId{"ETC_DMACCOUNTID"}, currency{"ETC_CURRID"}, bankAccount{"ETC_BANKACCOUNT"},
        accountType{"ETC_DMACCOUNTTYPE"}, cash{"ETC_DMCASH"}, requested{"ETC_DMCASHREQUESTED"};
};

// What the three limit forms share: one action, no pocket, a fixed description.
class DerivativesLimitPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;
    void OnCommand(int id) override;
    void ApplyKindLayout(bool refill) override { (void)refill; }
    // Nothing is checked before a send but that the limits are numbers.
    void UpdateControls() override { m_view.Enable(ids::kSend, NumbersFit()); }
    void OnTextChanged(int id) override
    {
        (void)id;
        UpdateControls();
    }
    bool ServesInPlace(int kind) const override
    {
        (void)kind;
        return false;
    }
    // No validated mark and no Esc of their own.
    FormTraits Traits() const override
    {
        return {.sendsMarkedAtOnce = false, .hidesForMarked = false, .closesOnCancel = false};
    }

protected:
    // The action combo shows "Ввод", disabled; "В карман >>" stays disabled.
    void LoadCommon();
};

class DerivativesPositionLimitPresenter : public DerivativesLimitPresenter {
public:
    using DerivativesLimitPresenter::DerivativesLimitPresenter;
    void OnCommand(int id) override;
    void LoadFromOrder() override;
    void SaveToOrder() override;
};

class DerivativesMoneyLimitPresenter : public DerivativesLimitPresenter {
public:
    using DerivativesLimitPresenter::DerivativesLimitPresenter;
    void OnCommand(int id) override;
    void LoadFromOrder() override;
    void SaveToOrder() override;

private:
    // The account's limit and control flags from the positions limits table.
    // `chosen`: the account is one the trader chose since the limit shown
    // was typed, so the table's values are his; otherwise a control flag
    // the order holds as given stays, as the order holds it.
    void ShowCurrentLimit(bool chosen = true);
};

class DerivativesDMCashPresenter : public DerivativesLimitPresenter {
public:
    using DerivativesLimitPresenter::DerivativesLimitPresenter;
    void OnCommand(int id) override;
    void LoadFromOrder() override;
    void SaveToOrder() override;
    // The account and the currency, codes of the declared-margin table.
    std::vector<RowList> CodeLists() const override;
    // The form's account is a code of that table, none of the accounts' rows.
    std::vector<RowList> RowLists() const override;

private:
    // The chosen account's currencies, `wanted` chosen (none: the first, a
    // new choice).
    void ListCurrencies(const std::string& wanted);
    void ShowRequested();

    bool m_loaded = false;
};

}  // namespace kestra::orderforms
