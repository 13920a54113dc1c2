// The swap forms: a swap order (kind 42) and an addressed swap order (kind
// 43). Both show what each part of the swap does to the client's two
// currency positions, and before sending they ask the user to confirm both
// parts in words.
#pragma once
#include <string>
#include <vector>

#include "terminal/core/ExactNumber.h"
#include "terminal/orderforms/presenters/DealFormParts.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::swap {
inline constexpr int kPartner = 1170;
inline constexpr int kLot = 1034;
inline constexpr int kSettleCode = 1333;
inline constexpr int kMatchRef = 1331;
inline constexpr int kCurrency1 = 1599;
inline constexpr int kCurrency2 = 1600;
inline constexpr int kFinalCurrency1 = 1601;
inline constexpr int kFinalCurrency2 = 1602;
inline constexpr int kFirstAmount1 = 1593;
inline constexpr int kFirstAmount2 = 1594;
inline constexpr int kBaseRate = 1595;
inline constexpr int kSecondAmount1 = 1596;
inline constexpr int kSecondAmount2 = 1597;
inline constexpr int kFinalRate = 1598;
inline constexpr int kBasePrice = 1603;
}  // namespace ids::swap

inline constexpr int kSwapOrderFormId = 431;
inline constexpr int kSwapAddressedFormId = 442;

// The confirmation of both parts (Windows-1251 texts); true for "Ввод".
class ISwapConfirmation {
public:
    virtual ~ISwapConfirmation() = default;
    virtual bool ConfirmSwap(const std::string& caption1, const std::string& line1, const std::string& caption2,
                             const std::string& line2) = 0;
};

class SwapOrderPresenter : public OrderFormPresenter {
public:
    // `addressed`: the form of kind 43.
    SwapOrderPresenter(IOrderFormView& view, IOrderFormHost& host, ISwapConfirmation& confirm, bool addressed)
        : OrderFormPresenter(view, host), m_confirm(confirm), m_addressed(addressed)
    {
    }

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == (m_addressed ? 43 : 42); }
    // Esc leaves both open.
    FormTraits Traits() const override { return {.closesOnCancel = false}; }

    // The addressed swap's partner firm, named while the swap names none
    // the list offers.
    std::vector<RowList> CodeLists() const override;

    // "ВВОД": the confirmation of both parts when orders are confirmed, then the send.
    void SubmitSwap();

protected:
    // The instrument's figures shown and both parts' amounts computed again
    // from the quantity, price and base rate kept.
    void DeriveAgain() override;

private:
    // The instrument's row of the market's table "SECURITIES".
    struct MarketRow {
        bool found = false;
        std::string basePrice, settleCode;
    };
    int Kind() const { return m_addressed ? 43 : 42; }
    // +1 for "&Купить/Продать", -1 for "&Продать/Купить".
    int Direction() const { return m_view.Checked(ids::kSell) ? 1 : -1; }
    ExactNumber BaseRate() const;
    // The notations of the number edits, which follow the instrument.
    void DefineNumbers();
    int RateDecimals() const;
    void FillPartners();
    void OnInstrument();
    // Shows the chosen instrument's lot, currencies and (kind 43) base price,
    // and takes its base rate (kind 42); its market row, which a choice of
    // the instrument takes more from.
    MarketRow ShowFigures();
    void Recompute();
    // An edit of an addressed order under confirmation makes it a new entry.
    void ConfirmationBecomesEntry();
    bool ClientCodeVisible() const { return m_view.IsVisible(ids::kClientCode); }

    ISwapConfirmation& m_confirm;
    const bool m_addressed;
    ExactNumber m_base;  // kind 42: the instrument's base rate
    std::string m_currency1, m_currency2, m_brokerRef;
    deal::PartnerList m_partners;
};

}  // namespace kestra::orderforms
