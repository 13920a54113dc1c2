// The money transfer forms: between two trade accounts of one client
// (kind 25, paired own and client accounts found from each other) and
// between two position accounts of the firm, optionally to a partner firm
// (kind 41).
#pragma once
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms {

namespace ids::transfer {
// kind 25
inline constexpr int kCredit = 1170;
inline constexpr int kDebitCode = 1658;
inline constexpr int kCreditCode = 1659;
inline constexpr int kPaired = 1657;
inline constexpr int kLot = 1034;
inline constexpr int kRemainder = 1037;
// kind 41
inline constexpr int kToPosition = 1588;
inline constexpr int kFromCode = 1589;
inline constexpr int kToCode = 1590;
inline constexpr int kRemark = 1039;
inline constexpr int kClientCode = 1040;
inline constexpr int kPartner = 1170;
inline constexpr int kPartnerRemark = 1041;
inline constexpr int kPartnerClientCode = 1042;
}  // namespace ids::transfer

inline constexpr int kAccountTransferFormId = 445;
inline constexpr int kPositionTransferFormId = 430;

// The paired account of a trade account: a "+" as the fourth character
// marks one of a pair, whose other has a "-" there.
std::string PairedAccount(std::string account);

// Kind 25.
class AccountTransferPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 25; }
    // The instrument and the two trade accounts.
    std::vector<RowList> RowLists() const override;

private:
    // The "accounts" row's column of a list's chosen account; empty when none.
    std::string AccountColumn(int list, std::string_view column) const;
    // Selects the first account of the list that begins with `prefix`; false
    // when none does.
    bool SelectStartingWith(int list, const std::string& prefix);
    // Chooses in one of the two account lists the account `code` the order
    // names for `param` ("FirmAccount", "CPAccount"), or none, named.
    void SettleAccount(int list, std::string_view param, const std::string& code);
    // Whether choosing an account or an instrument pairs the accounts: on the
    // trader's choice and a new order's defaults, never on a refill or on an
    // order loaded from a row, the pocket or a file, which names both.
    bool PairsOnItsOwn() const;
    // Steps 1 and 2 of an account change; returns the position code taken.
    std::string PairFrom(int changed, int other);
    void OnAccount(int changed);
    void OnPairedClicked();
    void OnInstrument();
};

// Kind 41.
class PositionTransferPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    void OnCommand(int id) override;
    void OnTextChanged(int id) override;
    void LoadFromOrder() override;
    void ApplyKindLayout(bool) override {}
    void UpdateControls() override;
    void SaveToOrder() override;
    bool ServesInPlace(int kind) const override { return kind == 41; }
    // The instrument and the two positions' accounts.
    std::vector<RowList> RowLists() const override;

protected:
    // The form keeps its sum, remarks and partner on screen, not in the order.
    void ReloadLists() override;
    // Each position's code as its account has it now; none for one that left.
    void DeriveAgain() override;

private:
    bool Version24() const;
    void FillPositions();
    void FillPartners();
    std::string Code(int list) const;
    std::string Partner() const;

    std::vector<std::string> m_codes, m_partnerCodes;
};

}  // namespace kestra::orderforms
