// The transaction builder of one order: what each of the files
// Transactions*.cpp holds a part of (the run and the walk of the notation
// table; the reference rows an order names; the layouts of every kind and
// FortsTransactionText.cpp the FORTS ones; the index basket and account-group
// splits). Only those files include it.
#pragma once
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

class CTRow;

namespace kestra::orders {

// One field of a FORTS layout: its parameter and how its row writes it.
struct FortsField {
    std::string_view param;
    Notation notation;
    int width;
};
// The FORTS text of a kind (34 to 40): its name, what comes before its
// fields, and its fields in order.
struct FortsLayout {
    const char* name;
    const char* head;
    std::span<const FortsField> fields;
};
const FortsLayout& FortsLayoutOf(int kind);

// A text as the builder writes it, with where each field it wrote stands
// in it. A splice (a change's old quantity put after the order number, the
// withdrawal part's instrument taken out) moves the fields after it, and a
// field a splice cuts into is no field of the text any more.
class WrittenText {
public:
    const std::string& Text() const { return m_text; }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    void clear()
    {
        m_text.clear();
        m_fields.clear();
    }
    WrittenText& operator+=(std::string_view text)
    {
        m_text += text;
        return *this;
    }
    WrittenText& operator+=(char c)
    {
        m_text += c;
        return *this;
    }
    WrittenText& operator+=(const WrittenText& other);
    void append(std::size_t n, char c) { m_text.append(n, c); }
    // The last `size` characters appended from `at` are the field of `param`.
    void Mark(std::string_view param, const FieldRow& row, std::size_t at, std::size_t size, int decimals);
    // `what` put in at `at`; the characters from `at` on move after it.
    void Insert(std::size_t at, const WrittenText& what) { Replace(at, 0, what); }
    // The `size` characters at `at` replaced by `what`.
    void Replace(std::size_t at, std::size_t size, const WrittenText& what);
    void Erase(std::size_t at, std::size_t size) { Replace(at, size, WrittenText()); }
    void SetChar(std::size_t at, char c);
    std::vector<TextField>& Fields() { return m_fields; }

private:
    std::string m_text;
    std::vector<TextField> m_fields;
};

class TransactionBuilder {
public:
    // `answer`: the reference sets held as the current session's answer,
    // in which every row the build needs is found. A `trial` build (an
    // order file's line tried as it is read) tells the journal nothing: no
    // order was sent, or refused, for it.
    TransactionBuilder(COrderData& order, const ReferenceAnswer& answer, bool trial = false)
        : o(order), s(order.Services()), m_answer(answer), m_whole(answer.Current()), m_trial(trial)
    {
    }

    TransactionBuild Run();

private:
    // ---- parameters and session values
    // The value a field takes: the one the order's kind gives it, else the order's.
    std::string P(std::string_view name) const { return o.SentValue(name); }
    bool Has(std::string_view name) const { return o.HasParam(name) || KindForces(o, name); }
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
    // A value read that decides the text (its name, its layout, how the
    // order is split), checked as Take checks it and kept among the fields
    // the text carries.
    std::string Decides(std::string_view param);
    ExactNumber DecidesNumber(std::string_view param);
    // The number `value` (that of `param` when none is given) is, checked
    // against its row and read by the reader that checks it: what is
    // computed from a value is what its field takes. 0 for a value refused.
    ExactNumber TakeNumber(std::string_view param, Shape shape);
    ExactNumber TakeNumberValue(std::string_view param, Shape shape, const std::string& value);
    // The field of `param` (or of `value` in its place) as its row writes it.
    void Put(WrittenText& t, std::string_view param, Shape shape);
    void PutValue(WrittenText& t, std::string_view param, Shape shape, const std::string& value);
    // Every value the order carries for a field of its kind is one a field
    // of its kind takes, whether or not this layout writes it: an order
    // file or a pocket text may hold what no form would take. (A value the
    // layout writes is checked as it is written, by the row that writes it
    // for the session.)
    bool CarriedValuesTaken();
    // A REPO order with the central counterparty is entered by its lots or
    // by its sum: the order's amount field says which, else its
    // "ValueEntryType" ("V" the sum), else the lots. The other is what its
    // form estimated and showed, never a value of the order: neither
    // checked, nor read, nor written, nor handed to a member.
    bool EnteredBySum() const;
    bool Estimated(std::string_view param) const;

    // ---- parts of the layouts
    // The 12-character client code field; the code in it is the field of "Account".
    void ClientField(WrittenText& t, bool trim);
    void Comment(WrittenText& t);
    // The comment part of the REPO layouts.
    void RepoComment(WrittenText& t);
    // The rate of REPO with the central counterparty and a swap's price
    // (its forms' edits take a sign) hold the price of their orders.
    static bool SignedPrice(int kind) { return kind == 22 || kind == 42 || kind == 43; }

    // ---- one build
    bool Build(WrittenText& text, std::string& name, std::string& aspect);
    bool Entry(WrittenText& t, std::string& name);
    // The order layout of the stock-market, swap and derivatives orders.
    void Order(WrittenText& t);
    // The stop part of the stop, linked, by-execution and floating stop orders.
    void Stop(WrittenText& t, std::string& name);
    void NegDeal(WrittenText& t);
    void Auction(WrittenText& t);
    void Rts(WrittenText& t);
    void Quote(WrittenText& t, std::string& name);
    void Addressed(WrittenText& t, std::string& name);
    // The entries of "Reports": a trade number and its one-character flag.
    struct ReportEntry {
        std::string number, flag;
    };
    std::vector<ReportEntry> ReportEntries();
    void PutEntries(WrittenText& t, const std::vector<ReportEntry>& entries);
    void PutCount(WrittenText& t, std::size_t n);
    void Report(WrittenText& t, std::string& name);
    void CancelTrade(WrittenText& t);
    void RepoDeal(WrittenText& t);
    void CcpRepo(WrittenText& t);
    void CcpRepoAddressed(WrittenText& t);
    // Unlike the other REPO layouts a firm's staff always write the long
    // comment, client code or not.
    void BasketRepo(WrittenText& t);
    void MoneyTransfer(WrittenText& t);
    // Firm limits; optional fields only when given.
    void Limits(WrittenText& t, std::string& name);
    void Grain(WrittenText& t, std::string& name);
    void Transfer(WrittenText& t);
    void DerivativesDeal(WrittenText& t);
    void DerivativesLimits(WrittenText& t, std::string& name);
    void Forts(WrittenText& t, std::string& name);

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
    // current session's whole answer, looked up before any value is
    // checked: the instrument's row gives the decimals every price is
    // checked and written with. What names a row that is not there is
    // kept in `m_notThere` (its refusal, once the session's answer is read).
    void LookUpNamedRows();
    // A row gone refuses the order naming it, and no row is taken as there
    // until the session's answer is read.
    bool NamedRowsThere();
    // The row one field's value names, as the current session's answer
    // holds it; an instrument's row gives the order its figures unless
    // `figures` is false.
    RowState NamedRow(const RowLookup& names, const std::string& value, bool figures = true);
    // Whether every field of the order's kind that writes `param` takes the value.
    bool FieldTakes(std::string_view param, const std::string& value) const;
    // Whether the client code is one the user may give without its row.
    bool AnyClient(const std::string& client) const;
    // The decimals, the price step and the lot of an instrument's row.
    void TakeFigures(const CTRow& row);

    // ---- splits
    // A member order of a split, made afresh as a plain order of `kind`: it
    // holds what the split computed for it (`given`) and, of the split
    // order, the values its own layout writes, each as it stands there;
    // nothing else of the split order is the member's.
    COrderData MemberOrder(int kind, std::initializer_list<std::pair<std::string_view, std::string>> given) const;
    // A member order of a split, built by the same run as any order (its
    // rows looked up, every value checked and written by its row): its
    // text is appended, followed by 0x01; false, the whole order refused
    // with the member's refusal, when it does not build.
    bool AppendMember(WrittenText& t, COrderData& member);
    // Kind 5: one kind-0 order per basket component with a positive volume,
    // each on its own instrument's row. A component whose instrument is not
    // listed refuses the whole basket by its name, whether or not it has
    // lots: the basket is sent as the trader made it, or not.
    bool IndexBasket(WrittenText& t, std::string& name);
    struct Member {
        std::string account, tradeAccount;
        ExactNumber position, valuation;
    };
    // Kinds 3 and 4: one order per member client of the account group.
    bool GroupSplit(WrittenText& t, std::string& name);
    // A refusal of the split the journal keeps, in words that say the order
    // was not sent; a trial build keeps none.
    void Journal(const std::string& text);

    // ---- change and withdrawal
    void Change(WrittenText& t, std::string& name);
    void Withdrawal(WrittenText& t, std::string& name);

    COrderData& o;
    OrderServices& s;
    const ReferenceAnswer& m_answer;
    const bool m_whole;              // the sets hold the current session's whole answer
    const bool m_trial;              // nothing is sent, so the journal is told nothing
    std::string m_notThere;          // what refuses a named row that is not there
    bool m_decimalsUnknown = false;  // the instrument's row was not read
    std::string m_error;
    bool m_malformed = false;   // the error is a value its form would not take
    bool m_rowGone = false;     // the error names a row the whole answer lacks
    bool m_journalled = false;  // the error is in the journal already
    std::string m_warning;
    std::vector<std::string> m_journal;  // what the sender journals of the build
    std::vector<TextField> m_read;       // the values read that decided the text
    // What each member order of a split carries, read back from its text:
    // a value every member carries alike is one the split order carries.
    std::vector<std::vector<TextField>> m_members;
    void TakeWhatEveryMemberCarries();
};

}  // namespace kestra::orders
