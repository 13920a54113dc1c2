// The deal report and refusal form (kinds 18 and 19): a grid of the user's
// unexecuted deals (or, for a report confirmed or withdrawn, of that one
// report), filtered by instrument, trade account, partner and partner's
// account; the deals the user selects are added up and go out as the
// order's list of deals.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/core/ExactNumber.h"
#include "terminal/orderforms/presenters/DealFormParts.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"

namespace kestra::orderforms {

namespace ids::report {
inline constexpr int kAccount = 1169;
inline constexpr int kSecurity = 1355;
inline constexpr int kPartner = 1170;
inline constexpr int kPartnerAccount = 1171;
inline constexpr int kClearingType = 1172;
inline constexpr int kGrid = 101;
inline constexpr int kShowAll = 1603;
inline constexpr int kTotalValue = 1331;
inline constexpr int kTotalQuantity = 1332;
inline constexpr int kNoConfirmation = 1592;
inline constexpr int kPay = 1668;
inline constexpr int kReceive = 1669;
inline constexpr int kCompensation = 1333;
}  // namespace ids::report

inline constexpr int kDealReportFormId = 250;

// The grid of deals: one fixed title row, then the deal rows (counted from
// 0 here); a deal is selected when its first cell is.
class IDealGrid {
public:
    virtual ~IDealGrid() = default;
    // Empties the grid and sets its title row.
    virtual void Reset(const std::vector<std::string>& titles) = 0;
    virtual void AddRow(const std::vector<std::string>& cells) = 0;
    virtual int RowCount() const = 0;
    virtual std::string Cell(int row, int column) const = 0;
    virtual bool IsSelected(int row) const = 0;
    virtual void SetSelected(int row, bool on) = 0;
    virtual void ClearSelection() = 0;
    virtual void EnableGrid(bool on) = 0;
    virtual void AutoSize() = 0;
};

class DealReportPresenter : public OrderFormPresenter {
public:
    DealReportPresenter(IOrderFormView& view, IOrderFormHost& host, IDealGrid& grid, IDealFormControls& controls)
        : OrderFormPresenter(view, host), m_grid(grid), m_controls(controls)
    {
    }

    // The form's own first update: no order is sent from it at once.
    void Start();
    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    // The switch between report and refusal.
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    // The report leaves the window (for another kind's form, or with it).
    void Destroy() override;
    bool ServesInPlace(int kind) const override { return kind == 18 || kind == 19; }
    // The report is sent without confirmation, the refusal with a compensation.
    std::vector<ControlField> ControlFields() const override
    {
        return {{ids::report::kNoConfirmation, "ComplexReport"},
                {ids::report::kCompensation, "CompVal"},
                {ids::report::kPay, "CompBuySell"},
                {ids::report::kReceive, "CompBuySell"}};
    }
    // A marked order is not sent when the form opens, only hidden for its send.
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false}; }
    // The lists hold the values of the deals table's rows, not reference rows.
    std::vector<RowList> RowLists() const override { return {}; }
    // The four filters, by the order's parameters they stand for.
    std::vector<RowList> CodeLists() const override;

    // Rebuilds the grid from the source table and the filters, with nothing
    // selected (the user changed a filter).
    void FillDealsGrid();
    // The tables of deals and reports changed: the grid is rebuilt and the
    // deals selected before are selected again, found by their numbers (a
    // deal gone from the table leaves the selection), so that a report in
    // hand stays ready to send.
    void RefreshDealsGrid();
    // The grid's selection changed.
    void SelectionChanged();

    const std::vector<std::string>& SelectedDeals() const { return m_deals; }

private:
    enum Filter { kInstrument, kAccount, kPartner, kPartnerAccount, kFilters };
    void OnActionSelected();
    // The radios of the compensation's way show the order's.
    void ShowCompensationSide();
    void ShowTotals();
    int ChosenPosition(Filter f) const;
    // The key the order names for a filter (held as gone or not).
    std::string Wanted(Filter f) const;
    // Settles a filter just filled whose entry of the order's key, if
    // listed, is chosen.
    void SettleFilter(Filter f);
    const char* SourceTable() const;
    SVersion Version() const;

    IDealGrid& m_grid;
    IDealFormControls& m_controls;
    // Each filter's keys; position 0 stands for "all".
    std::array<std::vector<std::string>, kFilters> m_keys;
    std::array<int, kFilters> m_chosen{};
    bool m_showAll = false;
    bool m_clearingOffered = false;
    // The clearing type of a report (kind 18), by its entry's item data (0:
    // none): the order's, then the trader's choice. The refusal (kind 19)
    // shows none, and the report's comes back with kind 18.
    int m_clearing = 0;
    // The report's type is one the list does not offer (stored in the pocket
    // under a session that offered it): the list shows none and names it,
    // and the report waits for the trader's choice.
    bool m_clearingUnlisted = false;
    std::string m_reportNumber;
    std::vector<std::string> m_deals;
    ExactNumber m_totalValue;
    std::int64_t m_totalQuantity = 0;
};

}  // namespace kestra::orderforms
