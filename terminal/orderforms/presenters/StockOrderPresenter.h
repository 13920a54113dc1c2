// The stock-market order form: plain, by-sum, stop, linked, on-execution,
// trailing-stop, non-competitive and deposit orders in one form, with the
// quantity, price and sum kept consistent as the user types.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

#include "terminal/core/ExactNumber.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids {
inline constexpr int kLotSize = 1034;
inline constexpr int kTotalPieces = 1389;
inline constexpr int kPriceLabel = 1464;
inline constexpr int kQuantityLabel = 1465;
inline constexpr int kHidden = 1040;
inline constexpr int kMarketMaker = 1353;
inline constexpr int kStopGroup = 1381;
inline constexpr int kStopReference = 1333;
inline constexpr int kStopGreater = 1211;
inline constexpr int kStopLess = 1207;
inline constexpr int kStopPrice = 1283;
inline constexpr int kStep = 1041;
inline constexpr int kStopDate = 1286;  // text "YYYYMMDD"
inline constexpr int kActivation = 1592;
inline constexpr int kActivationTime = 1656;  // text "HHMMSS"
inline constexpr int kClosingAuction = 1593;
inline constexpr int kLink = 1383;
}  // namespace ids

// The values of one lot, the arithmetic's inputs, held exactly.
struct LotFigures {
    ExactNumber lot = 1;
    ExactNumber face = 100;
    ExactNumber scale = 1;
    ExactNumber accrued = 0;
    bool percent = false;
    int decimals = 2;
    // The value of one lot at price p.
    ExactNumber LotValue(const ExactNumber& p) const
    {
        return percent ? (p * face / (ExactNumber(100) * scale) + accrued) * lot : p * lot;
    }
};

class StockOrderPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override;
    FormTraits Traits() const override { return {.testOrders = true}; }
    std::vector<ControlField> ControlFields() const override;
    std::string ControlCaption(int id) const override;

    // The kinds this form edits.
    static bool Edits(int kind) { return kind == 0 || kind == 1 || (kind >= 7 && kind <= 12); }

    // The linked order's values, edited by the linked-order panels.
    struct Link {
        std::string volume, stopPrice, stopPriceStep, volume2, stopPrice2;
        bool third = false;
        int side = 0, side2 = 0;            // 0 buy, 1 sell
        int condition = 0, condition2 = 0;  // 0 ">=", 1 "<="
    };
    Link& LinkValues() { return m_link; }
    // The flags above as the order stores them where the build refuses them
    // ("Link_BuySell", "Link_Compare", "Link_Ext2", ...), which the form
    // keeps whole with its own stored flags: the panel shows none of a held
    // flag's choices, the form names it, and the trader's choice in the
    // panel gives it.
    bool LinkFlagHeld(std::string_view param) const { return FlagHeld(param); }
    void GiveLinkFlag(std::string_view param) { KindGivesFlag(param); }
    void SyncLinkFields();
    // The linked-order panels' view of the form.
    bool HasOrder() const { return Order() != nullptr; }
    // The decimals of the order's instrument, which the panels' prices take.
    int InstrumentDecimals() const { return Order() ? std::max(0, Order()->GetDecimals()) : 0; }
    int StopReferenceIndex() { return m_view.Combo(ids::kStopReference).Selection(); }

protected:
    // The lot shown, the pieces, and quantity, price and sum as the one typed last has them.
    void DeriveAgain() override;

private:
    int Kind() const { return Order()->GetKind(); }
    bool Market() const { return m_view.Checked(ids::kMarket); }
    LotFigures Figures() const;
    // The instrument chosen left its table, and none is chosen in its place.
    bool InstrumentGone() const { return Order()->NothingChosen("SecurityKey"); }
    void OnInstrumentChanged();
    // The activation as the order holds it, where the session offers one
    // and the kind's text carries it; elsewhere none is shown or given.
    void ShowActivation();
    // The sum the order holds, in the sum's edit.
    void ShowSum();
    // At a change of kind in place: the values the kind before showed its
    // own in place of (a forced side, conditions, a mark; an emptied
    // quantity, price or hidden lots) shown as the order holds them.
    void ShowGiven();
    void ShowLotSize();
    // Empties the sum the form computed, while no instrument is chosen.
    void ForgetDerivedSum();
    void OnQuantityChanged();
    void OnPriceChanged();
    void OnSumChanged();
    void UpdateTotalPieces();
    // The number edits and what they take: the price edits the instrument's
    // decimals, the sum two decimals by sum (kind 1), quantities whole lots.
    void DefineNumbers();
    // The linked orders' values, which their panel edits: true when each is
    // empty or a number of its edit; otherwise the form names it.
    bool LinkNumbersFit();
    // The linked orders' flags the build refuses that the trader is to give
    // in the panel: true when there is none; otherwise the form names the
    // first as the build does.
    bool LinkFlagsTaken();
    // Quantity, hidden quantity and price, which the sum is computed from,
    // are empty or numbers the form takes (NumberOf): a value it names as
    // refused gives no sum.
    bool SumInputsFit() const;
    // The number of an edit as the form takes it; 0 for none.
    ExactNumber Read(int id) const;

    Link m_link;
};

}  // namespace kestra::orderforms
