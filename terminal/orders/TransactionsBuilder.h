// The transaction builder of one order: what each of the files
// Transactions*.cpp holds a part of (the run and its refusals, the field
// notation, the layouts of every kind, the index basket and account-group
// splits). Only those files include it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orders {

namespace transactions {

// A text of the builder's own, in Windows-1251, made once.
const std::string& Msg(const char* utf8);
// Blanks and apostrophes go, then a leading '-' is taken as the sign (so " -5" is -5).
std::string CleanNumber(std::string_view text, bool& negative);

}  // namespace transactions

class TransactionBuilder {
public:
    // `whole`: the reference sets hold the session's whole answer, so a row
    // missing from them is gone.
    TransactionBuilder(COrderData& order, bool whole) : o(order), s(order.Services()), m_whole(whole) {}

    TransactionBuild Run();

private:
    // ---- parameters and session values
    std::string P(std::string_view name) const { return o.GetParamValue(name); }
    bool Has(std::string_view name) const { return o.HasParam(name); }
    std::string Session(std::string_view name) const { return s.SessionParameter(name); }
    SVersion Version() const { return SVersion::Parse(Session("MicexInterface")); }
    int Mode() const { return AtoI(Session("MicexMarket")); }
    bool HasTag() const { return !Session("BrokerTag").empty(); }

    void Fail(const std::string& text);
    // A refusal in the journal's own words, which say the order was not sent.
    void FailJournalled(const std::string& text);
    // The order needs a reference row that is not there: `gone` names it
    // once the session's answer is read; until then it may be coming back.
    void Missing(const std::string& gone);
    // An order of a kind the session does not offer (an index basket while
    // index orders are off, an account group's order without its switch or
    // right) is refused as it stands: it is never sent as another kind.
    // Index orders go with the instruments of a whole answer: until one is
    // read the lists are being updated.
    bool KindOffered();
    // The field of a parameter as the trader knows it: the caption its form
    // shows, else the one the order gives it, else the parameter's name.
    std::string FieldName(std::string_view param) const;
    void Overflow(std::string_view what, const std::string& value, int width);
    // A value that is no number of its field, one with a sign where the
    // field takes none, or one with more decimals than the field or the
    // instrument takes: sending it would send another number than the one
    // entered, or none.
    void Malformed(std::string_view what, const std::string& value);
    // The side of an order, or of a linked order: "B" or "S" as the trader
    // chose it. Anything else is no side, and is made neither a sale nor a
    // purchase: the order is refused.
    std::string Side(std::string_view name);

    // The numbers of an order that no form lets carry a sign. One of them
    // with a sign is refused whether or not the kind's layout writes it: an
    // order file or a pocket text may hold what no form would take.
    bool SignsWhereTheFormsTakeThem();

    // ---- the field notation
    static void L(std::string& t, std::string_view v, int n) { t += AlignLeft(v, n, ' '); }
    void R(std::string& t, std::string_view what, const std::string& v, int n, char fill = '0');
    void Rp(std::string& t, std::string_view name, int n) { R(t, name, P(name), n); }
    // R n of a whole number the order carries as digits (an order number, a
    // quantity or an amount computed by the form); empty gives zeros.
    void Whole(std::string& t, std::string_view name, int n);
    // R n of a number with a fraction and a sign where it has them, written
    // as the form holds it (a transfer's amount); empty gives zeros.
    void Amount(std::string& t, std::string_view name, int n);
    // R 8 of a date "YYYYMMDD"; empty gives zeros.
    void Date(std::string& t, std::string_view name);
    // The rate of REPO with the central counterparty and a swap's price
    // (its forms' edits take a sign) hold the price of their orders.
    static bool SignedPrice(int kind) { return kind == 22 || kind == 42 || kind == 43; }

    // Whether a number may carry a sign: none where the form's edit takes
    // none (a price, a quantity, a sum...); kept where it takes one (a REPO
    // rate and its discounts, the rate of REPO with the central
    // counterparty, a swap's price); made a zero where the layout says so
    // (a report's totals and trade numbers).
    enum class Sign { None, Kept, Zeroed };

    void N(std::string& t, std::string_view what, const std::string& v, int n, Sign sign = Sign::None);
    void Np(std::string& t, std::string_view name, int n, Sign sign = Sign::None) { N(t, name, P(name), n, sign); }
    void D(std::string& t, std::string_view what, const std::string& v, int n, int d, Sign sign = Sign::None);
    void Dp(std::string& t, std::string_view name, int n, int d, Sign sign = Sign::None);
    void Dec(std::string& t, std::string_view name, int n, Sign sign = Sign::None);
    // "B" for "B", otherwise "S": a flag the layout writes that way, never an order's side.
    std::string BS(std::string_view name) const { return P(name) == "B" ? "B" : "S"; }

    // The 12-character client code field.
    std::string ClientField(bool trim) const;
    void Comment(std::string& t) const;
    // The comment part of the REPO layouts.
    void RepoComment(std::string& t) const;
    void OptionalDec(std::string& t, std::string_view name, int n, Sign sign = Sign::None);
    void OptionalD(std::string& t, std::string_view name, int n, int d);
    void RepoRate(std::string& t);

    // ---- one build
    bool Build(std::string& text, std::string& name, std::string& aspect);

    bool Entry(std::string& t, std::string& name, std::string& aspect);

    // 3a: the order layout, steps 1 to 10, and for the kinds that have them 11 to 13.
    void Order(std::string& t);

    // 3b: the stop part of kinds 7 to 10.
    void Stop(std::string& t, std::string& name);

    // 3c: a negotiated deal (kind 6).
    void NegDeal(std::string& t);

    // 3d: the auction market order (kind 11).
    void Auction(std::string& t);

    // 3e: an RTS order (kinds 13, 14).
    void Rts(std::string& t);

    // 3f: a quote (kind 15).
    void Quote(std::string& t, std::string& name);

    // 3g: an addressed deal (kinds 16, 17, 43).
    void Addressed(std::string& t, std::string& name);

    // The entries of "Reports": trade number N 12 (minus as zero) and a flag.
    struct ReportEntry {
        std::string number, flag;
    };
    std::vector<ReportEntry> ReportEntries() const;
    void PutEntry(std::string& t, const ReportEntry& e);
    void PutCount(std::string& t, std::size_t n) { N(t, "Reports", std::to_string(n), 2, Sign::Zeroed); }

    // 3h: a report (kind 18).
    void Report(std::string& t, std::string& name);

    // 3i: a trade cancellation (kind 19).
    void CancelTrade(std::string& t);

    void RepoValue(std::string& t) { OptionalD(t, "RepoOrderValue", 16, 2); }

    // 3j: a REPO deal (kind 21).
    void RepoDeal(std::string& t);

    // 3k: REPO with the central counterparty (kind 22).
    void CcpRepo(std::string& t);

    // 3l: addressed REPO with the central counterparty (kind 23).
    void CcpRepoAddressed(std::string& t);

    // 3m: REPO with a basket (kind 24). Unlike the other REPO layouts a firm's
    // staff always write the long comment, client code or not.
    void BasketRepo(std::string& t);

    // 3n: a money transfer (kind 25).
    void MoneyTransfer(std::string& t);

    // 3o: firm limits (kinds 26 to 30); optional fields only when given.
    void Limits(std::string& t, std::string& name);

    // 3p: a grain order (kinds 31 to 33).
    void Grain(std::string& t, std::string& name);

    // 3q: a transfer between position accounts (kind 41).
    void Transfer(std::string& t);

    // 3r: a derivatives addressed deal (kind 45).
    void DerivativesDeal(std::string& t);

    // 3s: derivatives limits (kinds 46 to 48).
    void DerivativesLimits(std::string& t, std::string& name);

    // ---- expansions
    // The decimals and the price step of the instrument `key`, from its own
    // row of "securities"; false, the order refused by the instrument's name,
    // when it has none there: no other instrument's figures stand in.
    bool TakeInstrumentFigures(const std::string& key);

    // Kind 5: one kind-0 order per basket component with a positive volume,
    // each priced to its own instrument's decimals. A component whose
    // instrument is not listed refuses the whole basket by its name, whether
    // or not it has lots: the basket is sent as the trader made it, or not.
    bool IndexBasket(std::string& t, std::string& name, std::string& aspect);

    struct Member {
        std::string account, tradeAccount;
        double position = 0, valuation = 0;
    };

    // Kinds 3 and 4: one order per member client of the account group.
    bool GroupSplit(std::string& t, std::string& name, std::string& aspect);

    // ---- change and withdrawal
    void Change(std::string& t, std::string& name);

    void Withdrawal(std::string& t, std::string& name);

    COrderData& o;
    OrderServices& s;
    const bool m_whole;
    std::string m_error;
    bool m_malformed = false;   // the error is a value its form would not take
    bool m_rowGone = false;     // the error names a row the whole answer lacks
    bool m_journalled = false;  // the error is in the journal already
    std::string m_warning;
};

}  // namespace kestra::orders
