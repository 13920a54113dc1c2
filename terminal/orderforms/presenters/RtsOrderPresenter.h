// The RTS classic-market form: orders (kind 13) and stop orders (kind 14)
// entered from the RTS instrument, client and payment-condition tables, with
// the quantity, price and money sum kept consistent through the lot size and
// the face value.
#pragma once
#include <string>
#include <vector>

#include "terminal/core/ExactNumber.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::rts {
inline constexpr int kCurrency = 1331;
inline constexpr int kDepository = 1332;
inline constexpr int kCurrencyPrice = 1334;
inline constexpr int kCondition = 1333;  // "Спрос", "Предложение", "Последняя сделка"
inline constexpr int kGreater = 1211;
inline constexpr int kLess = 1207;
inline constexpr int kStopPrice = 1283;
inline constexpr int kAllOrNone = 1353;
}  // namespace ids::rts

inline constexpr int kRtsOrderFormId = 238;

class RtsOrderPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 13 || kind == 14; }
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false, .hidesForMarked = false}; }
    // The instruments of "rts_securities"; the clients (by external id) and
    // settlement accounts of "rts_accounts".
    std::vector<RowList> RowLists() const override;

protected:
    // Quantity, price and sum as the one typed last has them.
    void DeriveAgain() override;

private:
    struct Lot {
        ExactNumber lot, face;
        // lot x price x quantity x face / 100 and its inverses; invalid when a divisor is 0.
        ExactNumber Sum(const ExactNumber& price, const ExactNumber& qty) const
        {
            return lot * price * qty * face / ExactNumber(100);
        }
    };
    Lot Figures() const;
    void FillInstruments();
    void FillClients();
    void OnInstrument();
    void OnClient();
    void OnSettlementAccount();
    void PriceChanged();
    void QuantityChanged();
    void SumChanged();
    // Limit unless the market type is chosen: a stored type not taken
    // checks neither, and leaves the price the order holds open to him.
    bool Limit() const { return !m_view.Checked(ids::kMarket); }

    std::string m_issueId, m_issueName, m_extId, m_settlPair, m_payCond, m_orderNum;
    std::string m_curr, m_depo, m_currPrice;
    std::vector<std::string> m_accountTexts;
    // The instrument whose lot size of 0 the journal has been told of.
    mutable std::string m_zeroLotNoted;
};

}  // namespace kestra::orderforms
