// The grain bids window: narrows what the grain order book "ZORDERBOOK"
// shows by instrument, elevator, direction, price and order type, through
// one view condition of its own in that table.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/orders/OrderServices.h"

class CTHeader;
class CTableData;

namespace kestra::orderforms {

namespace ids::bids {
inline constexpr int kInstrument = 1355;
inline constexpr int kElevator = 1333;
inline constexpr int kDirection = 1415;  // "(все)", "Купля", "Продажа"
inline constexpr int kPriceOperator = 1416;
inline constexpr int kPrice = 1331;
inline constexpr int kStationOperator = 1417;
inline constexpr int kStationPrice = 1332;
inline constexpr int kOrderType = 1418;
inline constexpr int kApply = 3;
}  // namespace ids::bids

inline constexpr int kGrainBidsFormId = 333;
inline constexpr const char* kGrainBookTable = "ZORDERBOOK";

// What the window's controls ask for; empty texts ask for nothing.
struct GrainBidsChoice {
    int direction = 0;  // 0 all, 1 buy, 2 sell
    std::string orderType, elevator;
    std::string priceOperator, price;
    std::string securityCode;
};

// The condition text over the book's header: "<column index> <op> \x03value\x03"
// terms joined by " & ", in the order direction, order type, elevator,
// price, instrument; a term whose column the header lacks is left out.
std::string GrainBidsCondition(const CTHeader& header, const GrainBidsChoice& choice);

class GrainBidsPresenter {
public:
    GrainBidsPresenter(IOrderFormView& view, orders::OrderServices& services);
    GrainBidsPresenter(const GrainBidsPresenter&) = delete;
    GrainBidsPresenter& operator=(const GrainBidsPresenter&) = delete;
    // The window goes: its condition leaves the table.
    ~GrainBidsPresenter();

    void InitialUpdate();
    void OnCommand(int id);
    // Pulls the choices and stores the condition in the book, which
    // re-filters. Without a book nothing happens.
    void Apply();

    // The condition last stored; empty when none.
    const std::string& Condition() const { return m_condition; }
    // Whether the window has an entry in an open book.
    bool HasEntry() const;

private:
    // The book the window's entry is in. A book released since (its last
    // table window closed) is let go; a book opened again under the name
    // gets a fresh entry.
    std::shared_ptr<CTableData> Book();
    void Fill();
    GrainBidsChoice Pull() const;
    std::string Code(int id, const std::vector<std::string>& codes) const;

    IOrderFormView& m_view;
    orders::OrderServices& m_services;
    std::weak_ptr<CTableData> m_book;
    int m_entry = 0;
    std::vector<std::string> m_elevatorCodes, m_typeCodes, m_securityCodes;
    std::string m_condition;
};

}  // namespace kestra::orderforms
