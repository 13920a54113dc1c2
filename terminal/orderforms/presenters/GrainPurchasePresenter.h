// The grain purchase-form window: chooses the trade account and instrument a
// purchase order made from a grain offer starts with, the destination station
// and where the grain is to be taken. Its choices go to the settings store,
// which keeps them while the program runs.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/orders/OrderServices.h"

namespace kestra::orderforms {

namespace ids::purchase {
inline constexpr int kStation = 1329;
inline constexpr int kAccount = 1433;
inline constexpr int kInstrument = 1355;
inline constexpr int kLots = 1031;
inline constexpr int kPrice = 1032;
inline constexpr int kAtElevator = 1341;  // "На конкретном элеваторе:"
inline constexpr int kInRegion = 1432;    // "На любом элеваторе в пределах области:"
inline constexpr int kAnyElevator = 1434;
inline constexpr int kElevator = 1333;
inline constexpr int kRegion = 1334;
inline constexpr int kApply = 3;
}  // namespace ids::purchase

inline constexpr int kGrainPurchaseFormId = 345;

class GrainPurchasePresenter {
public:
    // `reloadOrderForm` lays the open order window's form out again (a
    // station was chosen).
    GrainPurchasePresenter(IOrderFormView& view, orders::OrderServices& services,
                           std::function<void()> reloadOrderForm);
    GrainPurchasePresenter(const GrainPurchasePresenter&) = delete;
    GrainPurchasePresenter& operator=(const GrainPurchasePresenter&) = delete;
    ~GrainPurchasePresenter();

    void InitialUpdate();
    // A radio clicked, a list's choice changed or "Применить".
    void OnCommand(int id);

private:
    // Lists the marked instruments with the instrument `kept` chosen: none
    // when the list no longer has it; "all" where none was chosen.
    void FillInstruments(const std::string& kept = {});
    // Which elevator lists the radios open, and whether "Применить" may be pressed.
    void OnPlaceChosen();
    void UpdateApply();
    void OnStation();
    void Apply();
    int Chosen(int id) const;  // the chosen item's data; -2 when nothing is chosen

    IOrderFormView& m_view;
    orders::OrderServices& m_services;
    std::function<void()> m_reloadOrderForm;
    // Only to fill the client and trade-account lists.
    std::unique_ptr<orders::COrderData> m_order;
    std::vector<std::string> m_stationCodes;
};

}  // namespace kestra::orderforms
