// The transaction builder of one order: what each of the files
// Transactions*.cpp holds a part of (the run, its refusals and the walk of
// the notation table; the layouts of every kind; the index basket and
// account-group splits). Only those files include it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

class CTRow;

namespace kestra::orders {

class TransactionBuilder {
public:
    // `answer`: the reference sets held as the current session's answer,
    // in which every row the build needs is found.
    TransactionBuilder(COrderData& order, const ReferenceAnswer& answer)
        : o(order), s(order.Services()), m_answer(answer), m_whole(answer.Current())
    {
    }

    TransactionBuild Run();

private:
    // ---- parameters and session values
    std::string P(std::string_view name) const { return o.GetParamValue(name); }
    bool Has(std::string_view name) const { return o.HasParam(name); }
    std::string Session(std::string_view name) const { return s.SessionParameter(name); }
    SVersion Version() const { return SVersion::Parse(Session("MicexInterface")); }
    int Mode() const { return AtoI(Session("MicexMarket")); }
    bool HasTag() const { return !Session("BrokerTag").empty(); }

    // ---- refusals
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
    // A value its field's row refuses: the order goes nowhere, and the
    // trader reads which field holds what.
    void Refuse(std::string_view param, const std::string& value, FieldProblem problem, int width);

    // ---- the notation table: every field written or read through its row
    struct Shape {
        Notation notation;
        int width;
    };
    static constexpr Shape N(int n) { return {Notation::N, n}; }
    static constexpr Shape D(int n) { return {Notation::D, n}; }
    static constexpr Shape R(int n) { return {Notation::R, n}; }
    static constexpr Shape L(int n) { return {Notation::L, n}; }
    static constexpr Shape kRaw{Notation::Raw, 0};
    static constexpr Shape kRead{Notation::Read, 0};

    // What the rows' checks read of the order and the session.
    FieldContext Context() const;
    // A market order: its price may be left out.
    bool IsMarket() const;
    // The row of a field the layout of the order's kind writes (or reads);
    // none fails the build, for no field goes out unchecked.
    const FieldRow* Row(std::string_view param, Shape shape);
    // The value of `param` (or `value` in its place), checked against its
    // row; the build fails, naming the field, when the row refuses it.
    std::string Take(std::string_view param, Shape shape);
    std::string TakeValue(std::string_view param, Shape shape, const std::string& value);
    // The field of `param` (or of `value` in its place) as its row writes it.
    void Put(std::string& t, std::string_view param, Shape shape);
    void PutValue(std::string& t, std::string_view param, Shape shape, const std::string& value);
    // Every value the order carries for a field of its kind is one its
    // field takes, whether or not this layout writes it: an order file or a
    // pocket text may hold what no form would take.
    bool CarriedValuesTaken();

    // ---- parts of the layouts
    // The 12-character client code field.
    std::string ClientField(bool trim);
    void Comment(std::string& t);
    // The comment part of the REPO layouts.
    void RepoComment(std::string& t);
    // The rate of REPO with the central counterparty and a swap's price
    // (its forms' edits take a sign) hold the price of their orders.
    static bool SignedPrice(int kind) { return kind == 22 || kind == 42 || kind == 43; }

    // ---- one build
    bool Build(std::string& text, std::string& name, std::string& aspect);
    bool Entry(std::string& t, std::string& name, std::string& aspect);
    // The order layout of the stock-market, swap and derivatives orders.
    void Order(std::string& t);
    // The stop part of the stop, linked, by-execution and floating stop orders.
    void Stop(std::string& t, std::string& name);
    void NegDeal(std::string& t);
    void Auction(std::string& t);
    void Rts(std::string& t);
    void Quote(std::string& t, std::string& name);
    void Addressed(std::string& t, std::string& name);
    // The entries of "Reports": a trade number and its one-character flag.
    struct ReportEntry {
        std::string number, flag;
    };
    std::vector<ReportEntry> ReportEntries();
    void PutEntries(std::string& t, const std::vector<ReportEntry>& entries);
    void PutCount(std::string& t, std::size_t n);
    void Report(std::string& t, std::string& name);
    void CancelTrade(std::string& t);
    void RepoDeal(std::string& t);
    void CcpRepo(std::string& t);
    void CcpRepoAddressed(std::string& t);
    // Unlike the other REPO layouts a firm's staff always write the long
    // comment, client code or not.
    void BasketRepo(std::string& t);
    void MoneyTransfer(std::string& t);
    // Firm limits; optional fields only when given.
    void Limits(std::string& t, std::string& name);
    void Grain(std::string& t, std::string& name);
    void Transfer(std::string& t);
    void DerivativesDeal(std::string& t);
    void DerivativesLimits(std::string& t, std::string& name);
    void Forts(std::string& t, std::string& name);

    // ---- the reference rows the order names
    // A row of the reference set `set`, by its key or, with a column, by its
    // cell there, as the current session's answer holds it: `read` gets a
    // row that is there under its set's rows lock.
    RowState ReferenceRow(std::string_view set, std::string_view column, const std::string& key,
                          const std::function<void(const CTRow&)>& read = {}) const
    {
        return m_answer.Read(set, column, key, read);
    }
    // The order's instrument, client and trade account are rows of the
    // current session's whole answer: a row gone refuses the order naming
    // it, and no row is taken as there until that answer is read. The
    // instrument's row gives the price's decimals.
    bool NamedRowsThere();
    // The row one field's value names, as the current session's answer holds it.
    RowState NamedRow(const RowLookup& names, const std::string& value);
    // Whether every field of the order's kind that writes `param` takes the value.
    bool FieldTakes(std::string_view param, const std::string& value) const;
    // Whether the client code is one the user may give without its row.
    bool AnyClient(const std::string& client) const;
    // The decimals and the price step of an instrument's row.
    void TakeFigures(const CTRow& row);

    // ---- splits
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
    const ReferenceAnswer& m_answer;
    const bool m_whole;  // the sets hold the current session's whole answer
    std::string m_error;
    bool m_malformed = false;   // the error is a value its form would not take
    bool m_rowGone = false;     // the error names a row the whole answer lacks
    bool m_journalled = false;  // the error is in the journal already
    std::string m_warning;
};

}  // namespace kestra::orders
