// The FORTS forms: the order, option-exercise and stop-order form (kinds 34
// to 36), the addressed and multi-leg forms (37, 38), and the two command
// forms that change a client's money limits (39) and withdraw all of the
// user's orders (40). They list their instruments and accounts from the
// FORTS reference tables themselves.
#pragma once
#include <vector>

#include "terminal/orderforms/presenters/FormDates.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::forts {
inline constexpr int kQuantity = 1332;
inline constexpr int kPrice = 1281;
inline constexpr int kDeposit = 1654;
inline constexpr int kDepositLabel = 1655;
inline constexpr int kCounter = 1037;  // "Встречная заявка"
inline constexpr int kFillOrKill = 1038;
inline constexpr int kStopGroup = 1381;
inline constexpr int kStopReference = 1333;
inline constexpr int kStopGreater = 1211;
inline constexpr int kStopLess = 1207;
inline constexpr int kStopPrice = 1283;
inline constexpr int kHasDate = 1353;
inline constexpr int kDate = 1286;  // text "YYYYMMDD"
inline constexpr int kPartner = 1170;
inline constexpr int kRate = 1282;
// The money-limit form.
inline constexpr int kOperation = 1331;
inline constexpr int kClientAccount = 1332;
inline constexpr int kAmountMoney = 1333;
inline constexpr int kAmountPledge = 1334;
inline constexpr int kLiquidity = 1335;
// The cancel-all form.
inline constexpr int kFutures = 1035;
inline constexpr int kOptions = 1036;
inline constexpr int kBuyOrders = 1353;
inline constexpr int kSellOrders = 1354;
}  // namespace ids::forts

// What the FORTS order forms share: the accounts of "forts_accounts", the
// counterparty and date handling, the side shown for a confirmation.
class FortsFormPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OnCommand;
    using OrderFormPresenter::OrderFormPresenter;
    void ApplyKindLayout(bool refill) override { (void)refill; }
    bool ServesInPlace(int kind) const override
    {
        (void)kind;
        return false;
    }
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false, .hidesForMarked = false}; }
    // The instruments of "forts_securities" and the accounts of "forts_accounts".
    std::vector<RowList> RowLists() const override;
    std::string ControlCaption(int id) const override;

protected:
    // Lists the marked rows of "forts_accounts" (each entry keyed by its
    // row) and selects the client code's entry, else the first.
    void FillAccounts();
    // The chosen account's "member_account" becomes the client code.
    void OnAccountChosen();
    std::string m_clientCode;
    std::string m_isin;
};

class FortsOrderPresenter : public FortsFormPresenter {
public:
    using FortsFormPresenter::FortsFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind >= 34 && kind <= 36; }
    std::vector<ControlField> ControlFields() const override;

private:
    void OnInstrumentChosen();
    // The stop kind checked the date that the trader left without one.
    bool m_dateForced = false;
};

// Kinds 37 (instruments of "forts_securities") and 38 (the dictionary
// "FutMultiLeg", with a REPO rate). An order received for confirmation
// (action 3) shows the other side, the one this firm takes; the order keeps
// the side it was received with, so a reload or a pocket round trip shows
// the same side again, and only the text sent carries the side shown.
class FortsAddressPresenter : public FortsFormPresenter {
public:
    using FortsFormPresenter::FortsFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void UpdateControls() override;
    void SaveToOrder() override;

private:
    bool MultiLeg() const { return Order()->GetKind() == 38; }
    void OnInstrumentChosen();
    bool m_reversed = false;
    std::vector<std::string> m_firmCodes;
    std::vector<std::string> m_legCodes;
};

// Kind 39 and kind 40: their SaveToOrder refuses an incomplete form and says
// why; the refusal is told while the form is on screen, never while it is
// going away (then the order is simply left as it was).
class FortsCommandPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void ApplyKindLayout(bool refill) override { (void)refill; }
    void UpdateControls() override {}
    bool ServesInPlace(int kind) const override
    {
        (void)kind;
        return false;
    }
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false, .hidesForMarked = false}; }
    std::vector<RowList> RowLists() const override { return {}; }
    // From now on refusals are silent (the form is being destroyed).
    void Quiet() { m_quiet = true; }
    // True when the form's values went into the order.
    bool Saved() const { return m_saved; }

protected:
    // A refill tells no refusal: the user asked for nothing.
    void ReloadLists() override;
    void Refuse(const std::string& text);
    bool m_quiet = false;
    bool m_saved = false;
};

class FortsMoneyLimitPresenter : public FortsCommandPresenter {
public:
    using FortsCommandPresenter::FortsCommandPresenter;
    void LoadFromOrder() override;
    void SaveToOrder() override;
    // The client's account, of "forts_accounts".
    std::vector<RowList> RowLists() const override;
};

class FortsCancelAllPresenter : public FortsCommandPresenter {
public:
    using FortsCommandPresenter::FortsCommandPresenter;
    void LoadFromOrder() override;
    void SaveToOrder() override;
    // Whether the form's window is on screen (a hidden form refuses silently).
    void SetOnScreen(bool on) { m_onScreen = on; }

private:
    bool m_onScreen = true;
};

}  // namespace kestra::orderforms
