// The account-group portfolio forms: one stock-market order (kind 3) or one
// REPO order with the central counterparty (kind 4) entered once for a whole
// account group with a strategy; the transaction builder splits it among the
// group's clients. The volume is given one of three exclusive ways: lots, a
// percentage of each client's free money or position, or a percentage of
// each client's portfolio valuation.
#pragma once
#include <initializer_list>
#include <optional>

#include "terminal/core/ExactNumber.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::grp {
inline constexpr int kPortfolio = 1480;
inline constexpr int kGroups = 1491;
inline constexpr int kStrategy = 1481;
inline constexpr int kLot = 1034;
inline constexpr int kFreeShare = 1040;
inline constexpr int kPortfolioShare = 1041;
inline constexpr int kShareLabel = 1641;
inline constexpr int kBasePrice = 1042;
}  // namespace ids::grp

inline constexpr int kGroupOrderFormId = 364;
inline constexpr int kGroupRepoFormId = 455;

// The parts of a group form the common controls do not cover.
class IGroupFormControls {
public:
    virtual ~IGroupFormControls() = default;
    // Runs the account-group dialog; the form re-reads the groups afterwards.
    virtual void EditAccountGroups() = 0;
    // An edit the user may read but not change.
    virtual void SetReadOnly(int id, bool on) = 0;
};

class GroupOrderPresenter : public OrderFormPresenter {
public:
    // `repo`: the REPO form of kind 4, else the stock-market form of kind 3.
    GroupOrderPresenter(IOrderFormView& view, IOrderFormHost& host, IGroupFormControls& controls, bool repo)
        : OrderFormPresenter(view, host), m_controls(controls), m_repo(repo)
    {
    }

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == (m_repo ? 4 : 3); }
    FormTraits Traits() const override { return {.sendsMarkedAtOnce = false, .hidesForMarked = false}; }
    std::string ControlCaption(int id) const override;
    // The instrument and its strategy; the portfolios are the user's own groups.
    std::vector<RowList> RowLists() const override;
    // The portfolio: an account group of the trader's, by its name.
    std::vector<RowList> CodeLists() const override;

protected:
    // The lot (and base price) shown, and quantity, price and sum as the one
    // typed last has them (the REPO form: as the one that leads).
    void DeriveAgain() override;

private:
    bool Market() const { return m_view.Checked(ids::kMarket); }
    bool Sell() const { return m_view.Checked(ids::kSell); }
    bool Positive(int id) const;
    // Positive and at most 100.
    bool Share(int id) const;
    // The number the trader gave in an edit, as the form takes it
    // (NumberOf): an estimate the form shows ("~3") is none given, 0; a
    // value the form refuses is none, and no figure is computed from it.
    std::optional<ExactNumber> Given(int id) const;
    bool AllGiven(std::initializer_list<int> ids) const;
    // The number given; 0 for none.
    ExactNumber Read(int id) const;
    // Empties the sum the form computed (not one the trader typed).
    void ForgetDerivedSum();
    // The number edits and what they take: whole lots, the instrument's
    // decimals in the price, hundredths in the sum, shares in percent.
    void DefineNumbers();
    int Leading() const;
    void SetLeading(int id);
    // The value of `lots` lots at `price`.
    ExactNumber Value(const ExactNumber& lots, const ExactNumber& price) const;
    void PriceRule();
    void SumRule();
    void QuantityRule();
    void ShareRule(int id);
    void InstrumentChosen();
    // The chosen instrument's lot and, in the REPO form, its base price.
    void ShowFigures();
    void FillStrategies();
    void StrategyChosen();
    void FillPortfolios(const std::string& chosen);
    void ExclusiveChecks();

    IGroupFormControls& m_controls;
    bool m_repo;
};

}  // namespace kestra::orderforms
