// The index order form (kind 5): a basket of stock-market instruments bought
// or sold in the proportions of an index for an amount of money. The basket
// lives in the form as cell texts (IndexBasket); the order carries it as
// `IdxTable`, one record per constituent, which the transaction builder
// turns into one order each.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/orderforms/presenters/GridCellIdx.h"
#include "terminal/orderforms/presenters/IndexBasket.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/orders/ReferenceAnswer.h"

class CTRow;
class CTRowSet;

namespace kestra::orderforms {

namespace ids::idx {
inline constexpr int kAdd = 1483;
inline constexpr int kAmount = 1282;
inline constexpr int kAllMoney = 1487;
inline constexpr int kCorrection = 1331;
inline constexpr int kCorrectionSpin = 1493;
inline constexpr int kFillFromPositions = 1484;
inline constexpr int kImport = 1373;
inline constexpr int kAutoRefresh = 1489;
inline constexpr int kAutoCorrect = 1353;
inline constexpr int kCorrectionMode = 1333;
inline constexpr int kGrid = 101;
}  // namespace ids::idx

inline constexpr int kIndexOrderFormId = 368;

// The settings and data-store look-ups the index form uses.
class IIndexOrderSettings {
public:
    virtual ~IIndexOrderSettings() = default;
    // "OrderIdxPriceCorr": the last price correction in percent.
    virtual double PriceCorrection() const = 0;
    virtual void SetPriceCorrection(double percent) = 0;
    // "RefreshTime": the period of the form's refresh, in milliseconds.
    virtual int RefreshMs() const = 0;
    // "mapEmission": security code to issue volume, in the map's order.
    virtual std::vector<std::pair<std::string, std::string>> IssueVolumes() const = 0;
    virtual void SetIssueVolume(const std::string& code, const std::string& volume) = 0;
    // "mapIdxDef": the index weight kept for an instrument key; false when none.
    virtual bool DefaultWeight(const std::string& key, std::string& weight) const = 0;
    // The key of the "securities" row of a security code on the boards of a
    // market; empty when there is none.
    virtual std::string FindSecurityKey(const std::string& code, int marketMask) const = 0;
};

// The window side of the basket grid and the controls only this form has.
class IIndexFormControls {
public:
    virtual ~IIndexFormControls() = default;
    // Shows the basket (rows, totals) as it is now.
    virtual void ShowBasket(const idx::IndexBasket& basket) = 0;
    // Puts the grid's focus on a constituent row (0-based) and focuses the grid; -1 clears the selection only.
    virtual void FocusRow(int row) = 0;
    // Moves the correction's up-down control without a step of its own.
    virtual void SetSpinPosition(int tenths) = 0;
    virtual void StartTimer(int ms) = 0;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The dBASE file to import, or empty when the user cancels.
    virtual std::string ChooseWeightFile() = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
};

class IndexOrderPresenter : public OrderFormPresenter, public IIdxCellTarget {
public:
    IndexOrderPresenter(IOrderFormView& view, IOrderFormHost& host, IIndexFormControls& controls,
                        IIndexOrderSettings& settings)
        : OrderFormPresenter(view, host), m_controls(controls), m_settings(settings)
    {
    }

    // The form is shown: the spin's range and the timer are set before the first load.
    void Start();
    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 5; }
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false, .hidesForMarked = false}; }
    std::string ControlCaption(int id) const override;
    // The client and trade-account lists: the instrument list only picks
    // what "+ добавить" adds to the basket, which is the order; its entry
    // is no row the order is sent on.
    std::vector<RowList> RowLists() const override;

    // A step of the correction's up-down control (tenths of a percent).
    void OnSpinStep(int delta);
    void OnTimer();
    // The end of an edit of a grid cell; row 0 is the header, constituents from 1.
    void OnCellEdited(int row, int column, const std::string& text) override;
    void OnCellDoubleClicked(int row, int column) override;
    // Delete on a selection of grid rows (grid numbering, header 0).
    void DeleteRows(int firstRow, int lastRow);
    // Replaces the basket by the latest-date constituents of a dBASE weight file.
    void ImportWeights(const std::string& path);

    // Prices, positions and current values from the server tables, then the lots.
    void RefreshFromMarket();
    const idx::IndexBasket& Basket() const { return m_basket; }
    int SpinPosition() const { return m_spin; }

private:
    bool Buy() const { return !m_view.Checked(ids::kSell); }
    bool AutoCorrectOn() const { return m_view.Checked(ids::idx::kAutoCorrect); }
    idx::CorrectionMode Mode() const;
    ExactNumber Amount() const;
    // Adds the instrument of the "securities" key: false, with `row` the
    // existing one, when it is there already, and with `row` -1 when no row
    // holds the key.
    bool AddConstituent(const std::string& security, int& row);
    void FillFromIssueVolumes();
    void FillFromPositions();
    void AddChosen();
    void OnSide();
    void CorrectOrRecalculate();
    void Show() { m_controls.ShowBasket(m_basket); }
    void SetCorrection(const ExactNumber& percent, bool fromSpin);
    // The code of a constituent's instrument; empty when it left the reference table.
    std::optional<std::string> SecurityCode(const std::string& key) const;
    // What the answer held says of a constituent's instrument.
    static orders::RowState SecurityState(const orders::ReferenceAnswer& answer, const std::string& key)
    {
        return answer.Row("securities", {}, key);
    }

    IIndexFormControls& m_controls;
    IIndexOrderSettings& m_settings;
    idx::IndexBasket m_basket;
    ExactNumber m_correction;
    int m_spin = 0;
    bool m_initialized = false;
};

}  // namespace kestra::orderforms
