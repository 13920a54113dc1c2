// What the forms of addressed deals have in common: the settlement-code and
// partner-firm lists, the REPO direction captions, the term in days, the
// choices an order needs before it may be sent, and the head of the saved
// parameter list. One place, so that the forms cannot drift apart.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/Version.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms::deal {

// The lists every deal form has, by their numbers.
inline constexpr int kPartner = 1170;
inline constexpr int kSettleCode = 1333;
inline constexpr int kMatchRef = 1331;

// Sets a parameter; with a caption (UTF-8 source text) it shows in the
// order's display list under that caption.
void Put(orders::COrderData& o, std::string_view name, const std::string& value, const char* caption = nullptr);

// The trading interface the session announced ("MicexInterface").
SVersion InterfaceVersion(const orders::OrderServices& s);

// Fills the list from the "SettleCodes" dictionary in its own order, each
// entry keyed by its code, choosing none. A form then settles the list by
// the order's "SettleCode" (OrderFormPresenter::SettleStoredCode): one the
// dictionary lacks is none of the list's, held as gone and named.
void FillSettleCodes(const orders::COrderData& o, orders::IOrderCombo& combo);
// Chooses the code in a list FillSettleCodes filled, which is the order's
// choice then; a code it does not hold leaves the choice as it was. False then.
bool SelectSettleCode(orders::COrderData& o, orders::IOrderCombo& combo, const std::string& code);
// The chosen code's text; empty when none is chosen.
std::string ChosenText(IOrderFormView& view, int id);

// The partner firms of the "Firms" dictionary, each shown as its name and
// code and carrying the code.
class PartnerList {
public:
    // Refills the list and chooses the firm of `code` (trailing blanks
    // dropped; a partner the order holds as gone by its code). A firm not
    // listed is none; so is no code, but for a new order's default, the
    // first firm, where `firstWhenNone`: a deal that must name a partner then
    // holds the partner as gone ("Partner"), named, until the trader
    // chooses. The user's own firm (`ownFirm`), when the list has it not, is
    // listed by its code and chosen.
    void Fill(orders::COrderData& o, orders::IOrderCombo& combo, const std::string& code, bool firstWhenNone,
              bool ownFirm = false);
    // The chosen firm's code; empty when none is chosen.
    std::string Chosen(const orders::IOrderCombo& combo) const;
    // Chooses the firm of `code`; false when it is not listed.
    bool Select(orders::IOrderCombo& combo, std::string_view code) const;
    // "PartnerDesc" when the dictionary knows the firm, "Partner", a separator.
    void Save(orders::COrderData& o, const orders::IOrderCombo& combo) const;

private:
    std::vector<std::string> m_codes;
};

using orders::OwnFirmCode;
using orders::OwnFirmOnly;

// The REPO forms label the direction by the deal's two legs, in the order
// the "Replace_CP_BS" setting asks for.
void SetRepoDirectionCaptions(IOrderFormView& view, const orders::OrderServices& s);

// The longest term in days.
inline constexpr int kMaxTerm = 365;
// The whole number at the start of a term text, held to 0..365.
int TermDays(std::string_view text);

// What an order needs chosen before it may be sent: a trade account and an
// instrument, a client in the list unless the client code is typed, and,
// when asked, a settlement code and a partner.
struct SendNeeds {
    bool settleCode = false;
    bool partner = false;
};
bool ChoicesMade(IOrderFormView& view, SendNeeds needs);
// A text that reads as a number above zero.
bool Positive(std::string_view text);

}  // namespace kestra::orderforms::deal

namespace kestra::orderforms {

// What the presenters of the addressed deal forms do alike: the partner and
// settlement-code lists, the client, trade-account and instrument lists, the
// commands these answer and the order's description.
class DealFormPresenter : public OrderFormPresenter {
public:
    using OrderFormPresenter::OrderFormPresenter;

    // The instrument, client, trade-account, partner, settlement-code and
    // direction choices; anything else goes to the common handling.
    void OnCommand(int id) override;
    // The partner firm, named while the deal names none the list offers.
    std::vector<RowList> CodeLists() const override;

protected:
    // The instrument the user chose.
    virtual void OnInstrument() = 0;
    // An edit by the user: an order under confirmation becomes a change and
    // the controls follow.
    void UserEdit();
    // The start of a load: the settlement codes, the partner firms (the own
    // firm, fixed, when `ownFirmRule` holds and the role deals for it only;
    // the first firm when the order's is not listed and `firstPartner`), the
    // emptied client, instrument and account lists, the direction and the
    // order number.
    void LoadHead(bool ownFirmRule, bool firstPartner);
    // Fills the instrument, client and trade-account lists; a client code
    // longer than the edit takes is dropped.
    void LoadLists();
    // Which of the client, client-code, instrument and trade-account controls
    // the action allows; `accountsAlways` keeps the account list open.
    void EnableLists(bool accountsAlways);
    // "СНЯТЬ <title> №…" for a withdrawal; otherwise the change prefix, the
    // title, the direction, the instrument and `amounts`.
    void Describe(const std::string& title, const std::string& amounts);

    deal::PartnerList m_partners;
};

}  // namespace kestra::orderforms
