// The forms of negotiated deals: the REPO-M and addressed REPO-with-CCP
// order (kinds 20, 21 and 23, one form) and the negotiated-deal order of the
// stock market (kinds 15 to 17), whose quantity, price and sum are tied
// through the instrument's lot, face value and accrued interest.
#pragma once
#include <string>

#include "terminal/core/ExactNumber.h"
#include "terminal/orderforms/presenters/DealFormParts.h"

namespace kestra::orderforms {

namespace ids::deal {
inline constexpr int kRepoValue = 1501;
inline constexpr int kTerm = 1037;
inline constexpr int kTermSpin = 1502;
inline constexpr int kRate = 1035;
inline constexpr int kCompensation = 1036;
inline constexpr int kDiscount = 1038;
inline constexpr int kDiscountMin = 1041;
inline constexpr int kDiscountMax = 1040;
inline constexpr int kBlockSecurities = 1353;
inline constexpr int kLot = 1034;
}  // namespace ids::deal

inline constexpr int kRepoMFormId = 380;
inline constexpr int kNegotiatedDealFormId = 249;

// The parts of a deal form that the common controls do not cover.
class IDealFormControls {
public:
    virtual ~IDealFormControls() = default;
    // Moves the term's spin button without a step of its own.
    virtual void SetSpinPosition(int days) = 0;
    // What a numeric edit accepts: at most `digits` whole digits, `decimals`
    // decimals (none without a fraction), a leading minus when allowed.
    virtual void SetNumberRule(int id, int digits, int decimals, bool minus) = 0;
    // A warning with OK and Cancel, Cancel the default; true for OK.
    virtual bool AskToGoOn(const std::string& text, const std::string& caption) = 0;
};

class RepoMPresenter : public DealFormPresenter {
public:
    RepoMPresenter(IOrderFormView& view, IOrderFormHost& host, IDealFormControls& controls)
        : DealFormPresenter(view, host), m_controls(controls)
    {
    }

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    // A step of the term's spin button; the day count moves against `delta`.
    void OnSpinStep(int delta);
    void LoadFromOrder() override;
    // The in-place switch among 20, 21 and 23: the instrument list follows the kind.
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 20 || kind == 21 || kind == 23; }

    // The pre-send check, then the send.
    orders::SendResult Submit();
    const std::string& RepoEntry() const { return m_repoEntry; }
    int TermDays() const { return m_days; }

private:
    void OnInstrument() override;
    void KindControls();
    void DeriveRepoEntry();
    void SetTerm(int days);
    std::string Title() const;

    IDealFormControls& m_controls;
    std::string m_repoEntry;
    int m_days = 0;
};

class NegotiatedDealPresenter : public DealFormPresenter {
public:
    NegotiatedDealPresenter(IOrderFormView& view, IOrderFormHost& host, IDealFormControls& controls)
        : DealFormPresenter(view, host), m_controls(controls)
    {
    }

    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool refill) override;
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind >= 15 && kind <= 17; }
    // The non-addressed quote's text names no client.
    std::vector<ControlField> ControlFields() const override { return {{ids::kClientCode, "Account"}}; }

    bool RepoBoard() const { return m_repoBoard; }

protected:
    // Quantity, price and sum as the one typed last has them.
    void DeriveAgain() override;

private:
    void OnInstrument() override;
    void KindControls();
    void QuantityTyped();
    void PriceTyped();
    void SumTyped();
    bool CompensationAllowed() const;
    std::string Title() const;

    IDealFormControls& m_controls;
    bool m_repoBoard = false;
};

}  // namespace kestra::orderforms
