// The check of a value against its field's row and the writing of the field:
// one reading of a number, a flag, a date or a text for every field of every
// layout.
#include "terminal/orders/TransactionsNotation.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/UntakenValues.h"
#include "terminal/orders/NumberNotation.h"
#include "terminal/orders/OrderKinds.h"

namespace kestra::orders {

namespace {

// A number of an N or D field (or one read, never written) as its notation
// reads it: blanks and apostrophes go, then a leading "-" is its sign (so
// " -5" is -5). The other notations write a number as it is typed, so it
// holds neither.
struct Number {
    bool negative = false;
    std::string digits;  // without the sign
};

Number ReadNumber(const FieldRow& row, std::string_view value)
{
    Number n;
    // Stored values read as numbers are read as the N and D fields read them.
    const bool notation = row.notation == Notation::N || row.notation == Notation::D || row.notation == Notation::Read;
    for (char c : value)
        if (!notation || (c != ' ' && c != '\'')) n.digits += c;
    n.negative = !n.digits.empty() && n.digits[0] == '-';
    if (n.negative) n.digits.erase(0, 1);
    return n;
}

// The digits of the whole part, without leading zeros ("0" for none).
std::string WholeDigits(std::string_view digits)
{
    const std::size_t end = std::min(digits.find_first_of(".,"), digits.size());
    const std::string_view whole = digits.substr(0, end);
    const std::size_t first = whole.find_first_not_of('0');
    return first == std::string_view::npos ? std::string(1, '0') : std::string(whole.substr(first));
}

std::string_view Fraction(std::string_view digits)
{
    const std::size_t point = digits.find_first_of(".,");
    return point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
}

bool IsZero(std::string_view digits) { return digits.find_first_not_of("0.,") == std::string_view::npos; }

bool InSet(std::string_view set, std::string_view value)
{
    while (!set.empty()) {
        const std::size_t end = set.find('|');
        if (set.substr(0, end) == value) return true;
        if (end == std::string_view::npos) break;
        set.remove_prefix(end + 1);
    }
    return false;
}

// A time of day as the forms write it: "HH:MM:SS", or "HHMMSS".
bool IsTime(std::string_view value)
{
    if (value.size() == 8) {
        if (value[2] != ':' || value[5] != ':') return false;
        const std::string digits =
            std::string(value.substr(0, 2)) + std::string(value.substr(3, 2)) + std::string(value.substr(6, 2));
        return IsTimeText(digits);
    }
    return IsTimeText(value);
}

bool Numeric(const FieldRow& row) { return row.value == Value::Whole || row.value == Value::Decimal; }

// The characters a flag's value is written as: what its row says an empty
// value or each value of its set is written as, else the value itself.
std::string_view WrittenFlag(const FieldRow& row, std::string_view value)
{
    if (EmptyValue(value) && !row.absent.empty()) value = row.absent;
    if (row.written.empty()) return value;
    std::string_view set = row.set, written = row.written;
    while (!set.empty()) {
        const std::size_t end = set.find('|'), writtenEnd = written.find('|');
        if (set.substr(0, end) == value) return written.substr(0, writtenEnd);
        if (end == std::string_view::npos || writtenEnd == std::string_view::npos) break;
        set.remove_prefix(end + 1);
        written.remove_prefix(writtenEnd + 1);
    }
    return value;
}

FieldProblem CheckNumber(const FieldRow& row, std::string_view value, const FieldContext& context, bool shapeOnly)
{
    const Number n = ReadNumber(row, value);
    const int decimals = row.value == Value::Whole ? 0 : RowDecimals(row, context);
    if (n.negative && row.sign == Sign::None) return FieldProblem::Malformed;
    if (n.digits.empty() || !IsNumberShape(n.digits, row.value == Value::Whole)) return FieldProblem::Malformed;
    // Decimals the field cannot carry would send another number than the
    // one entered; zeros after them change nothing.
    const std::string_view fraction = Fraction(n.digits);
    // Decimals of an instrument whose row was not read decide nothing: the
    // order goes nowhere for the row.
    const bool instrumentDecimals =
        row.decimals == kInstrumentDecimals || (row.decimals == kRepoRateDecimals && context.repoRateDecimals);
    const bool decimalsKnown = row.value == Value::Whole || !instrumentDecimals || !context.decimalsUnknown;
    if (decimalsKnown && static_cast<int>(fraction.size()) > decimals &&
        fraction.find_first_not_of('0', static_cast<std::size_t>(decimals)) != std::string_view::npos)
        return FieldProblem::Malformed;
    if (shapeOnly) return FieldProblem::None;
    const bool more = row.need == Need::More || row.need == Need::MoreIfGiven ||
                      (row.need == Need::MoreUnlessMarket && !context.market);
    if (more && (IsZero(n.digits) || n.negative)) return FieldProblem::Zero;
    const int whole = static_cast<int>(WholeDigits(n.digits).size());
    switch (row.notation) {
    case Notation::N:
        if (whole + (n.negative ? 1 : 0) > row.width) return FieldProblem::TooWide;
        break;
    case Notation::D:
        if (whole + (n.negative && whole == row.width - decimals ? 1 : 0) > row.width - decimals)
            return FieldProblem::TooWide;
        break;
    case Notation::R:
    case Notation::Rb:
    case Notation::L:
        if (static_cast<int>(value.size()) > row.width) return FieldProblem::TooWide;
        break;
    case Notation::Raw:
    case Notation::Read: break;
    }
    return FieldProblem::None;
}

}  // namespace

bool EmptyValue(std::string_view value) { return value.find_first_not_of(' ') == std::string_view::npos; }

int RowDecimals(const FieldRow& row, const FieldContext& context)
{
    if (row.decimals == kInstrumentDecimals) return context.decimals;
    if (row.decimals == kRepoRateDecimals) return context.repoRateDecimals ? context.decimals : 2;
    return row.decimals;
}

FieldProblem CheckField(const FieldRow& row, std::string_view value, const FieldContext& context, bool shapeOnly)
{
    if (std::any_of(value.begin(), value.end(), UntakenByte)) return FieldProblem::Malformed;
    if (EmptyValue(value)) {
        if (shapeOnly) return FieldProblem::None;
        switch (row.need) {
        case Need::Any:
        case Need::MoreIfGiven: return FieldProblem::None;
        case Need::Given:
        case Need::More: return FieldProblem::Missing;
        case Need::GivenUnlessMarket:
        case Need::MoreUnlessMarket: return context.market ? FieldProblem::None : FieldProblem::Missing;
        }
    }
    if (!row.forbidden.empty() && value.find_first_of(row.forbidden) != std::string_view::npos)
        return FieldProblem::Malformed;
    switch (row.value) {
    case Value::Whole:
    case Value::Decimal: return CheckNumber(row, value, context, shapeOnly);
    case Value::Date:
        if (!IsDateText(value)) return FieldProblem::Malformed;
        break;
    case Value::Time:
        if (!IsTime(value)) return FieldProblem::Malformed;
        break;
    case Value::Flag:
        if (row.set.empty() ? value.size() > static_cast<std::size_t>(row.width) : !InSet(row.set, value))
            return FieldProblem::Malformed;
        break;
    case Value::Text:
        if (!shapeOnly && row.over == Over::Refused && row.width > 0 &&
            TrimRight(value).size() > static_cast<std::size_t>(row.width))
            return FieldProblem::TooWide;
        break;
    }
    return FieldProblem::None;
}

std::string WriteField(const FieldRow& row, std::string_view value, const FieldContext& context)
{
    const auto n = static_cast<std::size_t>(row.width);
    if (Numeric(row) && (row.notation == Notation::N || row.notation == Notation::D)) {
        if (EmptyValue(value)) return std::string(n, row.blanks ? ' ' : '0');
        const Number number = ReadNumber(row, value);
        std::string field;
        if (row.notation == Notation::N) {
            field = PadLeft(WholeDigits(number.digits), row.width, '0');
        } else {
            const int decimals = RowDecimals(row, context);
            std::string fraction(Fraction(number.digits));
            fraction.resize(static_cast<std::size_t>(decimals), '0');
            field = PadLeft(WholeDigits(number.digits), row.width - decimals, '0') + fraction;
        }
        // A negative zero is zero.
        if (number.negative && !field.empty() && !IsZero(number.digits))
            field[0] = row.sign == Sign::Zeroed ? '0' : '-';
        return field;
    }
    std::string time;
    if (row.value == Value::Flag) {
        value = WrittenFlag(row, value);
    } else if (row.value == Value::Time) {
        // A time of day goes out as its digits, HHMMSS.
        for (char c : value)
            if (c != ':') time += c;
        value = time;
    }
    switch (row.notation) {
    case Notation::N:
    case Notation::D:
    case Notation::R: return AlignRight(value, row.width, '0');
    case Notation::Rb: return AlignRight(value, row.width, ' ');
    case Notation::L: return AlignLeft(value, row.width, ' ');
    case Notation::Raw: return std::string(value);
    case Notation::Read: break;
    }
    return {};
}

namespace {

// The value of a flag's set that `written` stands for: the inverse of WrittenFlag.
std::string FlagRead(const FieldRow& row, std::string_view written)
{
    if (row.written.empty()) return std::string(written);
    std::string_view set = row.set, marks = row.written;
    while (!set.empty() && !marks.empty()) {
        const std::size_t end = set.find('|'), markEnd = marks.find('|');
        if (marks.substr(0, markEnd) == written) return std::string(set.substr(0, end));
        if (end == std::string_view::npos || markEnd == std::string_view::npos) break;
        set.remove_prefix(end + 1);
        marks.remove_prefix(markEnd + 1);
    }
    return std::string(written);
}

std::string WithoutLeading(std::string_view text, char fill)
{
    const std::size_t first = text.find_first_not_of(fill);
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

}  // namespace

std::string ReadField(const FieldRow& row, std::string_view written, int decimals)
{
    std::string value;
    if (Numeric(row) && (row.notation == Notation::N || row.notation == Notation::D)) {
        if (EmptyValue(written)) return {};
        const bool negative = !written.empty() && written[0] == '-';
        std::string_view digits = written;
        if (negative) digits.remove_prefix(1);
        const std::size_t fraction =
            row.notation == Notation::D ? std::min(digits.size(), static_cast<std::size_t>(std::max(decimals, 0))) : 0;
        std::string whole = WithoutLeading(digits.substr(0, digits.size() - fraction), '0');
        if (whole.empty()) whole = "0";
        value = whole;
        if (fraction > 0) value += "." + std::string(digits.substr(digits.size() - fraction));
        if (negative && !IsZero(value)) value.insert(0, 1, '-');
    } else {
        switch (row.notation) {
        case Notation::N:
        case Notation::D:
        case Notation::R: value = WithoutLeading(written, '0'); break;
        case Notation::Rb: value = WithoutLeading(written, ' '); break;
        case Notation::L: value = TrimRight(written); break;
        case Notation::Raw:
        case Notation::Read: value = std::string(written); break;
        }
        // A number right-aligned with zeros is zero when nothing else is left.
        if (Numeric(row) && row.notation == Notation::R && value.empty() && !written.empty()) value = "0";
        if (row.value == Value::Flag) {
            // A flag of zeros ("0" of "0|1") is the value its zeros stand for.
            if (row.notation == Notation::R && value.empty() && !written.empty()) value = "0";
            value = FlagRead(row, value);
        }
    }
    if (row.hundredths && !value.empty()) {
        const ExactNumber hundredths = ExactNumber::Parse(value);
        value = (hundredths / ExactNumber(100)).Text(2);
    }
    return value;
}

ExactNumber NumberValue(const FieldRow& row, std::string_view value)
{
    const Number number = ReadNumber(row, value);
    std::string text = WholeDigits(number.digits);
    if (const std::string_view fraction = Fraction(number.digits); !fraction.empty())
        text += "." + std::string(fraction);
    const ExactNumber magnitude = ExactNumber::Parse(text);
    return number.negative ? ExactNumber(0) - magnitude : magnitude;
}

std::string FieldRefusal(FieldProblem problem, const std::string& value, const std::string& field, int width, bool side)
{
    if (std::any_of(value.begin(), value.end(), UntakenByte)) return ValueByteText(field);
    switch (problem) {
    case FieldProblem::None: return {};
    case FieldProblem::Missing:
        return side ? W("Не выбрано направление заявки: \"Купить\" или \"Продать\"")
                    : FormatStr(W("Не заполнено поле \"%s\"").c_str(), field.c_str());
    case FieldProblem::TooWide: return ValueTooWideText(value, field, width);
    case FieldProblem::Malformed:
    case FieldProblem::Zero: break;
    }
    return ValueNotReadText(value, field);
}

bool NamesReferenceRows(int kind, int action)
{
    // A withdrawal names its order by number, as a stop order's execution does.
    if (action == kActionWithdraw || action == kActionExecute) return false;
    const std::span<const FieldRow> rows = FieldRows();
    return std::any_of(rows.begin(), rows.end(), [kind](const FieldRow& row) {
        return InKinds(row.kinds, kind) && row.names.list != Lookup::None;
    });
}

const FieldRow* FindFieldRow(int kind, std::string_view param, Notation notation, int width)
{
    for (const FieldRow& row : FieldRows())
        if (row.param == param && row.notation == notation && row.width == width && InKinds(row.kinds, kind))
            return &row;
    return nullptr;
}

}  // namespace kestra::orders
