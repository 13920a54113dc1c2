// Transaction texts: what an order becomes on the wire. A transaction is a
// name ("ORDER", "WD_ORDER_BY_NUMBER"...), a run of fixed-width fields and an
// aspect ("order", "stop", "FORTS"...); several transactions of one order are
// each ended by the byte 0x01.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/orders/OrderData.h"

namespace kestra::orders {

// The separator after each transaction of an order that makes several.
inline constexpr char kTransactionSeparator = '\x01';

struct FieldRow;

// A field a build wrote into its text: where it stands and the row of the
// notation table that wrote it, so that what the text carries can be read
// back from the text itself. A value the build read without writing it,
// which decided the text (its name, its layout, how an order is split), is
// kept as it was read: `size` is 0 and `read` holds it.
struct TextField {
    std::string param;
    const FieldRow* row = nullptr;
    std::size_t at = 0;
    std::size_t size = 0;
    int decimals = 0;  // the decimals a D field was written with
    std::string read;
};

// The outcome of one build. A build that fails sends nothing: the error says
// why (no transaction of that name, a field that does not fit, a division by
// zero, a value holding a control byte).
struct TransactionBuild {
    bool ok = false;
    std::string text;
    std::string name;
    std::string aspect;
    std::string error;
    // The build failed on a value the order carries that its field's row
    // of the notation table refuses (TransactionsNotation.h): no number of
    // its field, a sign where the field takes none, more decimals than it or
    // the instrument takes, a flag outside its set, nothing where the form
    // asks for a value, a zero where it takes only more, a value too wide
    // for its field, a byte no text may carry; or a side that is neither
    // "B" nor "S" (not on the kind or the tables).
    bool malformed = false;
    // The build failed on a reference row that the session's whole answer
    // lacks (an index constituent, a strategy): the error names it.
    bool rowGone = false;
    // The build wrote its refusal to the journal itself, in words that say
    // the order was not sent (an account group's order without a price or
    // a lot): the sender shows them as they are and writes no second line.
    bool journalled = false;
    // What the trader is to read in a box once the build is done, whether or
    // not it built anything (an account group's clients skipped or cut by
    // their strategy). The build reads the reference sets under their hold,
    // which no box may keep: the sender shows it after letting them go.
    std::string warning;
    // What the journal keeps of the build (an account group's clients
    // skipped or cut by their strategy), written by the sender once the
    // order has gone, or once the build refused it: "Отправлена заявка на
    // 5 лотов" said of an order the risk check or the signing then stopped
    // would be false, and an order built again after a reconnect would say
    // it twice.
    std::vector<std::string> journal;
    // Where each field stands in `text` and each value read that decided
    // it, in the order written (TextField). A split order's own values are
    // those it was split by; its members' fields are theirs.
    std::vector<TextField> fields;
    // The transactions: the text cut at each 0x01 (a text without one is one
    // transaction; an empty text none).
    std::vector<std::string> Split() const;
};

// What refuses an order whose build needs a reference row that is not
// there while the session's reference answer is still to be read: the row
// may be coming back, so it is not named gone.
std::string ListsBeingUpdatedText();

// An instrument as its key ("TQBRSBER    ") names it: the code, then the
// board in brackets ("SBER (TQBR)").
std::string InstrumentOfKey(std::string_view key);
// What refuses an order, and what a form says, when the instrument of the
// key has left the session's whole answer.
std::string InstrumentGoneText(std::string_view key);

// Why an order of `kind` cannot go out or be opened as it stands: the
// session does not offer its kind (index orders, account groups' orders),
// or, for an index order, the instruments that decide it are still to be
// read (`whole` false). Empty when it can. It is never made another kind.
class OrderServices;
std::string KindUnavailableText(const OrderServices& services, int kind, bool whole);

// Why an index basket of `constituents` instruments makes no order: there
// is none, or none has a lot (`lots`: whether one has); empty when it makes
// one. The index form names it, and a send of such a basket is refused with it.
std::string IndexBasketProblem(int constituents, bool lots);

// How every build reads a value an order carries as `param` of an order of
// `kind`, before it writes any field: what the value is (its characters, a
// number's digits and decimals, a flag among its set, a date or a time of
// day that exists). Empty when the build takes it, or when none is stored;
// otherwise the build's refusal in the trader's words. A kind that writes no
// field of the parameter reads it as the kinds that write one. A form reads
// a stored value with it, so that what the build would refuse is never shown
// as another value (padded, blank or another entry of a list).
std::string CarriedValueRefusal(int kind, std::string_view param, const std::string& value);
// Whether an order of `kind` writes or reads `param` in a field of its
// layout, or of the layout of the orders it is split into (an account
// group's order, an index basket), from the value the order holds: a field
// its kind writes its own value into (an order by sum's market type, a
// linked stop's linked side) carries nothing of the order's.
bool KindCarries(int kind, std::string_view param);
// Whether a form made for orders of `formKind` shows every field an order of
// `kind` can carry in its text: every field of `kind`'s layout is one of
// `formKind`'s. Only such a form may take an order of `kind` in place; any
// other would send a value (a hidden quantity, an activation time) that
// neither it nor its confirmation shows.
bool KindFieldsWithin(int kind, int formKind);
// The kinds whose texts share with `kind`'s the field `param` (one bit a
// kind): those of the rows that write or read it for `kind`; zero when
// `kind`'s text carries no such field. A value given for one of them is the
// value of the others' field too; two kinds whose rows of `param` differ
// (a derivatives money limit and a declared margin) hold two fields of one name.
std::uint64_t FieldKinds(int kind, std::string_view param);
// Whether `param` is a field of the text of any kind.
bool IsFieldOfAnyText(std::string_view param);
// Whether `kind`'s text needs a value of `param` (a side, an amount): one
// left empty is none given.
bool FieldNeedsValue(int kind, std::string_view param);
// Whether two values of `param` are one value of `kind`'s field: its text
// writes them alike (a number with or without its digit groups, a flag
// left empty that the field writes as its absent value).
bool SameFieldValue(int kind, std::string_view param, const std::string& a, const std::string& b);

// The FORTS field text and name of kinds 34 to 40 (other kinds touch
// neither). True for kinds 34, 35, 36, 39 and 40. Every text has its length
// whatever the values; a value its field's row of the notation table
// refuses (a number that is no number of its field or longer than it, a
// flag outside its set, no side, an instrument longer than its field) is
// named in `error` (when given) by its field's caption, and `malformed`
// then says so.
bool FortsTransactionText(const OrderParamsProvider& order, int kind, std::string& text, std::string& name,
                          std::string* error = nullptr, bool* malformed = nullptr);

}  // namespace kestra::orders
