// The notation of every field of every transaction text: one row per field
// of each layout, saying how it is written (its notation and width) and
// which values it takes (a number's digits, decimals and sign, a flag's
// set, whether it may be empty or zero, and how a text too long for it
// fares). The builder writes no field without its row and refuses, naming
// the field, every value its row refuses, whatever the order came from (a
// form, the pocket, an order file, a table row, the test orders).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "terminal/core/ExactNumber.h"
#include "terminal/core/UntakenValues.h"

namespace kestra::orders {

// How a field is written.
enum class Notation {
    N,    // a whole number, preceded by "0"s; a minus sign takes the first place
    D,    // a number with its decimals and no point, preceded by "0"s
    R,    // a text right-aligned, preceded by "0"s
    Rb,   // a text right-aligned, preceded by blanks
    L,    // a text left-aligned, followed by blanks
    Raw,  // a text as it is
    Read  // never written: a value that decides the text or is split into others
};

// What a field's value may be.
enum class Value {
    Text,     // any text (no control byte, no byte Windows-1251 lacks)
    Whole,    // digits
    Decimal,  // digits with at most the row's decimals after one "." or ","
    Date,     // a day that exists, written YYYYMMDD
    Time,     // a time of day, written HH:MM:SS or HHMMSS
    Flag      // one of the row's set
};

// Whether a number may carry a minus sign: none where the form's edit takes
// none; kept where it takes one (a REPO rate and its discounts, a swap's
// price); made a zero where the layout says so (a report's totals and trade
// numbers).
enum class Sign { None, Kept, Zeroed };

// When a value may be empty (blanks count as empty) or zero.
enum class Need {
    Any,                // may be empty or zero
    Given,              // not empty; zero is a value
    More,               // not empty and above zero
    MoreIfGiven,        // may be empty, but a value given is above zero
    GivenUnlessMarket,  // Given, but a market order may leave it empty
    MoreUnlessMarket    // More, but a market order may leave it empty or zero
};

// What a text longer than its field does.
enum class Over {
    Refused,  // the order is refused: cutting it would send another value
    Cut,      // its first characters are written (a comment)
    CutLeft   // its last characters are written (the FORTS client code)
};

// The decimals of a D field, or of a decimal value, that are not a fixed number.
inline constexpr int kInstrumentDecimals = -1;  // the order's instrument's
inline constexpr int kRepoRateDecimals = -2;    // the instrument's when REPO rates carry them, else 2

// The order kinds a row is of, one bit a kind (0 to 48).
using KindSet = std::uint64_t;
constexpr KindSet Kinds(std::initializer_list<int> kinds)
{
    KindSet set = 0;
    for (int k : kinds)
        set |= KindSet{1} << k;
    return set;
}
constexpr bool InKinds(KindSet set, int kind) { return kind >= 0 && kind < 64 && (set >> kind & 1) != 0; }

// Where the row a field's value names is found: in the current session's
// whole reference answer, whatever the order came from (a form, the pocket,
// an order file, a table row). A value of the order's own names none.
enum class Lookup {
    None,
    Instrument,    // the kind's instrument list, by the key its board and code make
    Client,        // the kind's client list, by the client code
    TradeAccount,  // the kind's trade-account list
    Set,           // the reference set `set`, by its key or by the cell of `column`
    Code,          // the dictionary `set` of the answer, by its code
    Firm           // as Code, a list of firms in which the user's own firm always is
};

struct RowLookup {
    Lookup list = Lookup::None;
    std::string_view set = {};
    std::string_view column = {};
    // The width the set's key gives the value (an instrument's board and
    // code); 0: the value as it is. Negative: its last that many characters
    // (the FORTS client code its text writes).
    int keyWidth = 0;
    const char* caption = "";  // what the row is, as a refusal names it (UTF-8)
    // How the key fills its width: blanks after the value, or "0"s before it.
    char fill = ' ';
};

// One field of the layouts of some kinds.
struct FieldRow {
    std::string_view param;  // the order parameter it writes
    KindSet kinds;
    Notation notation;
    int width = 0;  // 0: Raw and Read
    Value value = Value::Text;
    int decimals = 0;  // D and Decimal: digits after the point, or one of the constants above
    Sign sign = Sign::None;
    Need need = Need::Any;
    std::string_view set = {};  // a flag's values, each followed by "|"
    // A flag written as other characters than its values: what each value
    // of `set` is written as, in its order ("B|S" written "1|2"); empty:
    // each value as it is.
    std::string_view written = {};
    // What a flag left empty is written as (no type is a limit order: "L");
    // empty: blanks, as any empty text.
    std::string_view absent = {};
    Over over = Over::Refused;
    std::string_view forbidden = {};  // characters the layout uses as its own separators
    bool blanks = false;              // an empty number is written as blanks, not zeros
    // The field holds a part of the parameter's value (a report's trade
    // number), or a value made of it (their count), not the value itself.
    bool part = false;
    // The reference row its value names, which the answer must hold.
    RowLookup names = {};
    // The kind writes its own value here, whatever the order holds: no
    // control of a form gives it, and what the order holds is not checked.
    bool forced = false;
    // A money amount its form takes with two decimals, written in hundredths.
    bool hundredths = false;
};

// Every row, in the order of the layouts.
std::span<const FieldRow> FieldRows();
// Whether an order of `kind` sent with `action` names a reference row, which
// only the current session's whole answer says is there: an order that does
// waits for that answer, one that does not (a withdrawal or a stop order's
// execution by its number, a report on trades, the derivatives "withdraw
// all") goes at once, whatever the state of the lists.
bool NamesReferenceRows(int kind, int action);
// The row of `param` written in `notation` and `width` by a layout of
// `kind`; null when the table has none.
const FieldRow* FindFieldRow(int kind, std::string_view param, Notation notation, int width);

// What a row refuses of a value.
enum class FieldProblem {
    None,
    Malformed,  // no value of its notation: a non-digit, a sign, too many decimals, outside its set, a separator
    Missing,    // empty where it may not be
    Zero,       // zero where only more is taken
    TooWide     // longer than its field
};

// What a check of a value knows besides the row.
struct FieldContext {
    int decimals = 2;  // the instrument's
    // The instrument's row was not read (it is gone, or the session's
    // answer is still to be read): its decimals are not known, and a price
    // is not refused for them; the order is refused for the row.
    bool decimalsUnknown = false;
    bool repoRateDecimals = false;  // REPO rates carry the instrument's decimals
    bool market = false;            // the order is a market order
};

// The decimals a row takes in this context.
int RowDecimals(const FieldRow& row, const FieldContext& context);
// Whether `value` is empty as a field reads it: nothing but blanks.
bool EmptyValue(std::string_view value);
// The first problem of `value` in `row`'s field; `shapeOnly` checks only
// what a value is (its characters, digits, sign, decimals, set), not
// whether it may be empty or zero or fits its width (a value the order
// carries that this layout does not write).
FieldProblem CheckField(const FieldRow& row, std::string_view value, const FieldContext& context,
                        bool shapeOnly = false);
// The field as the row writes a value that passed its check.
std::string WriteField(const FieldRow& row, std::string_view value, const FieldContext& context);
// The value a field of `row` written as `written` (with `decimals` in a D
// field) holds, read back from the text: a number as digits with a "-" and a
// "." (a money amount in hundredths as its whole value with two decimals),
// a flag as the value of its set it stands for, a text without the fill of
// its notation. What a build wrote, read back, gives the value it wrote.
std::string ReadField(const FieldRow& row, std::string_view written, int decimals);
// The number a value that passed its row's check is, read as the check
// reads it (blanks and apostrophes gone, a leading "-" its sign, "." or ","
// its point): what is computed from the value is what its field takes, never
// a second, looser reading of its text. An empty value is zero. It is the
// decimal as written, exact: no binary fraction decides a count or a digit.
ExactNumber NumberValue(const FieldRow& row, std::string_view value);

// The trader's words for a value its field refuses: `field` is the field
// as the form names it, `side` says it holds the order's side.
std::string FieldRefusal(FieldProblem problem, const std::string& value, const std::string& field, int width,
                         bool side);

}  // namespace kestra::orders
