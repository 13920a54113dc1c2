// The REPO forms: the addressed REPO order with a collateral basket (kind 24)
// and the anonymous REPO order with the central counterparty (kind 22).
#pragma once
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/DealFormParts.h"

namespace kestra::orderforms {

namespace ids::repo {
inline constexpr int kBasket = 1356;
inline constexpr int kPartner = 1170;
inline constexpr int kRepoValue = 1501;
inline constexpr int kTerm = 1037;
inline constexpr int kTermSpin = 1502;
inline constexpr int kRate = 1035;
inline constexpr int kSettleCode = 1333;
inline constexpr int kMatchRef = 1331;
// The central-counterparty form.
inline constexpr int kLot = 1034;
inline constexpr int kBasePrice = 1042;
inline constexpr int kLimit = 1036;
inline constexpr int kMarket = 1037;
inline constexpr int kKillBalance = 1038;
inline constexpr int kImmediate = 1040;
inline constexpr int kMarketMaker = 1353;
}  // namespace ids::repo

inline constexpr int kRepoBasketFormId = 447;
inline constexpr int kRepoCcpFormId = 444;

// The parts of a REPO form the common controls do not cover.
class IRepoFormControls {
public:
    virtual ~IRepoFormControls() = default;
    // Moves the term's spin button without a step of its own.
    virtual void SetSpinPosition(int days) = 0;
    // The rate edit: at most `digits` whole digits and `decimals` decimals, a minus sign allowed.
    virtual void SetRateRule(int digits, int decimals) = 0;
    // An edit the user may read but not change.
    virtual void SetReadOnly(int id, bool on) = 0;
};

// The longest REPO term in days.
inline constexpr int kMaxRepoTerm = deal::kMaxTerm;

class RepoBasketPresenter : public DealFormPresenter {
public:
    RepoBasketPresenter(IOrderFormView& view, IOrderFormHost& host, IRepoFormControls& controls)
        : DealFormPresenter(view, host), m_controls(controls)
    {
    }

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    // A step of the term's spin button; the day count moves against `delta`.
    void OnSpinStep(int delta);
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 24; }
    // The instrument, the client and account, and the basket of "assetinfo".
    std::vector<RowList> RowLists() const override;

    int TermDays() const { return m_days; }

private:
    void OnInstrument() override { OnInstrumentOrBasket(false); }
    void OnInstrumentOrBasket(bool basket);
    void SetTerm(int days);

    IRepoFormControls& m_controls;
    int m_days = 0;
};

class RepoCcpPresenter : public OrderFormPresenter {
public:
    RepoCcpPresenter(IOrderFormView& view, IOrderFormHost& host, IRepoFormControls& controls)
        : OrderFormPresenter(view, host), m_controls(controls)
    {
    }

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    // Fills the lists once, on the first load; later loads copy values only.
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 22; }
    // The basket asset, a linked instrument of the chosen one, by its code.
    std::vector<RowList> CodeLists() const override;

protected:
    // A refill fills the lists anew, as a first load does.
    void ReloadLists() override;
    // The lot and base price shown, and the estimate shown of quantity or
    // sum from the one typed last.
    void DeriveAgain() override;

private:
    bool IsMarket() const { return m_view.Checked(ids::repo::kMarket); }
    int Mark() const;
    void FillLists();
    void OnInstrument();
    // The chosen instrument's lot and base price.
    void ShowFigures();
    void QuantityTyped();
    void SumTyped();
    void LoadValues();

    IRepoFormControls& m_controls;
    bool m_filled = false;
};

}  // namespace kestra::orderforms
