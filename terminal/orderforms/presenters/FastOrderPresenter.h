// The fast order form: one click buys or sells the typed quantity at the
// instrument's best price or at market, with the best prices kept current
// from the instruments table.
#pragma once
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids {
inline constexpr int kFastLot = 1034;
inline constexpr int kBestBid = 1648;
inline constexpr int kBestOffer = 1649;
inline constexpr int kBidValue = 1651;
inline constexpr int kOfferValue = 1655;
inline constexpr int kBuyBest = 1650;
inline constexpr int kBuyMarket = 1653;
inline constexpr int kSellBest = 1652;
inline constexpr int kSellMarket = 1654;
}  // namespace ids

class FastOrderPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int) const override { return false; }
    FormTraits Traits() const override
    {
        return {.sendsMarkedAtOnce = false, .hidesForMarked = false, .initialFocus = ids::kQuantity};
    }
    // Each of the four buttons sends.
    std::vector<int> SendButtons() const override
    {
        return {ids::kBuyBest, ids::kBuyMarket, ids::kSellBest, ids::kSellMarket};
    }

    // The instruments table changed: true when the best prices moved.
    bool OnTableChanged();
    // What the typed quantity costs at the price, a whole number rounded up
    // ("0" without quantity or price).
    std::string ValueAtPrice(const std::string& price) const;

private:
    // The best prices of the order's instrument into the order; false without its row.
    bool TakeBestPrices(bool onlyChanged);
    void RefreshBestValues();
    void OnInstrumentChanged();
    void SendAt(bool sell, bool market);

    // The side and type the order goes with ("B"/"S", "M"/"L"): each button
    // gives both; until one does, the order's own, kept as they are.
    std::string m_side, m_type;
    std::string m_price, m_sum;
};

}  // namespace kestra::orderforms
