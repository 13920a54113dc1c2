// The grain-market form: orders (kind 31), addressed orders to a partner
// firm (kind 32) and non-addressed orders (kind 33), placed at an elevator,
// whose station is shown beside it. The delivery basis, who orders the
// wagons and the delivery date have no controls the user sees: they go from
// the loaded order back into the saved one unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::grain {
inline constexpr int kPartner = 1170;
inline constexpr int kElevator = 1333;
inline constexpr int kStation = 1334;
inline constexpr int kLots = 1280;
inline constexpr int kLot = 1339;
inline constexpr int kPrice = 1281;
inline constexpr int kSum = 1337;
inline constexpr int kAllOrNone = 1353;
inline constexpr int kFca = 1424;
inline constexpr int kExw = 1345;
inline constexpr int kDeparture = 1422;
inline constexpr int kDestination = 1344;
inline constexpr int kBuyerWagons = 1341;
inline constexpr int kSellerWagons = 1342;
inline constexpr int kDeliveryDate = 1421;
}  // namespace ids::grain

inline constexpr int kGrainOrderFormId = 342;

// The delivery date of a stored "PostDate" ("YYYYMMDD", a shorter text is
// filled with "0" on the right) at local midnight; -1 when the text is no
// calendar date.
std::int64_t GrainDeliveryDate(const std::string& text);
// "%Y%m%d" of a time, in local time.
std::string GrainDateText(std::int64_t time);

class GrainOrderPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    // 32 and 33 are the same form; 31 reopens it through the order window.
    bool ServesInPlace(int kind) const override { return kind == 32 || kind == 33; }
    // The elevator, and the addressed order's partner firm, by their codes.
    std::vector<RowList> CodeLists() const override;

    // The radio choices (-1: none) and the date carried from loading to
    // saving (-1: the stored text is no date, and is carried whole).
    int Direction() const { return m_direction; }
    int DeliveryCondition() const { return m_condition; }
    std::int64_t DeliveryDate() const { return m_date; }

protected:
    // The lot shown and the sum computed again from the lots and price kept.
    void DeriveAgain() override;

private:
    void FillPartners(const std::string& current);
    void FillElevators(const std::string& current);
    std::string Code(int id, const std::vector<std::string>& codes) const;
    void PullRadios();
    void PushRadios();
    void OnInstrument();
    void ShowLot();
    void OnElevator();
    void ComputeSum();

    std::vector<std::string> m_partnerCodes, m_elevatorCodes;
    int m_direction = -1, m_basis = -1, m_condition = -1, m_wagons = -1;
    std::int64_t m_date = 0;
    std::string m_storedDate;
};

}  // namespace kestra::orderforms
