// The transaction builder's field notation: how each kind of field (left
// or right aligned text, a whole number, a number with decimals, a date)
// is written, and the checks of a value before it is.
#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/NumberNotation.h"
#include "terminal/orders/TransactionsBuilder.h"

namespace kestra::orders {

using transactions::CleanNumber;
using transactions::Msg;

namespace {

// The digits of the leading integer, without leading zeros ("0" for none).
std::string LeadingDigits(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    std::string digits(text.substr(0, n));
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string(1, '0') : digits.substr(first);
}

}  // namespace

std::string TransactionBuilder::FieldName(std::string_view param) const
{
    std::string caption = FieldCaption(o.GetKind(), param);
    if (caption.empty())
        if (const COrderDataItem* item = o.FindItem(param)) caption = item->caption;
    return caption.empty() ? std::string(param) : caption;
}

void TransactionBuilder::Overflow(std::string_view what, const std::string& value, int width)
{
    Fail(FormatStr(Msg("Значение \"%s\" не помещается в поле \"%s\" (%d знаков)").c_str(), value.c_str(),
                   FieldName(what).c_str(), width));
}

void TransactionBuilder::Malformed(std::string_view what, const std::string& value)
{
    if (m_error.empty()) m_malformed = true;
    Fail(FormatStr(Msg("Недопустимое значение \"%s\" в поле \"%s\"").c_str(), value.c_str(), FieldName(what).c_str()));
}

std::string TransactionBuilder::Side(std::string_view name)
{
    const std::string side = P(name);
    if (side == "B" || side == "S") return side;
    if (Trim(side).empty()) {
        if (m_error.empty()) m_malformed = true;
        Fail(Msg("Не выбрано направление заявки: \"Купить\" или \"Продать\""));
    } else {
        Malformed(name, side);
    }
    return "S";
}

bool TransactionBuilder::SignsWhereTheFormsTakeThem()
{
    static constexpr std::string_view kUnsigned[] = {
        "Price",          "Volume",      "Hidden",         "Sum",          "StopPrice",       "PriceStep",
        "StopPriceStep",  "Link_Volume", "Link_StopPrice", "Link_Volume2", "Link_StopPrice2", "OldVolume",
        "RepoOrderValue", "Term",        "Compensation",   "BasePrice",    "CompVal",         "Qty"};
    const int kind = o.GetKind();
    // A withdrawal or an execution names its order by number alone.
    if (o.GetAction() == kActionWithdraw || o.GetAction() == kActionExecute) return true;
    for (std::string_view name : kUnsigned) {
        // The rate of REPO with the central counterparty and a swap's
        // price may be below zero, as may a transfer between accounts.
        if (name == "Price" && SignedPrice(kind)) continue;
        if (name == "Qty" && kind == 41) continue;
        const std::string value = P(name);
        bool negative = false;
        CleanNumber(value, negative);
        if (negative) {
            Malformed(name, value);
            return false;
        }
    }
    return true;
}

void TransactionBuilder::R(std::string& t, std::string_view what, const std::string& v, int n, char fill)
{
    if (static_cast<int>(v.size()) > n) Overflow(what, v, n);
    t += AlignRight(v, n, fill);
}

void TransactionBuilder::Whole(std::string& t, std::string_view name, int n)
{
    const std::string v = P(name);
    if (v.find_first_not_of("0123456789") != std::string::npos) {
        Malformed(name, v);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    R(t, name, v, n);
}

void TransactionBuilder::Amount(std::string& t, std::string_view name, int n)
{
    const std::string v = P(name);
    const std::string_view unsignedText = !v.empty() && v[0] == '-' ? std::string_view(v).substr(1) : v;
    if (!IsNumberShape(unsignedText, false) || (unsignedText.empty() && !v.empty())) {
        Malformed(name, v);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    R(t, name, v, n);
}

void TransactionBuilder::Date(std::string& t, std::string_view name)
{
    const std::string v = P(name);
    if (!v.empty() && !IsDateText(v)) {
        Malformed(name, v);
        t.append(8, '0');
        return;
    }
    R(t, name, v, 8);
}

void TransactionBuilder::N(std::string& t, std::string_view what, const std::string& v, int n, Sign sign)
{
    bool negative = false;
    const std::string clean = CleanNumber(v, negative);
    if (!IsNumberShape(clean, true) || (negative && (clean.empty() || sign == Sign::None))) {
        Malformed(what, v);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    const std::string digits = LeadingDigits(clean);
    if (static_cast<int>(digits.size()) + (negative ? 1 : 0) > n) {
        Overflow(what, v, n);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    std::string field = PadLeft(digits, n, '0');
    if (negative) field[0] = sign == Sign::Zeroed ? '0' : '-';
    t += field;
}

void TransactionBuilder::D(std::string& t, std::string_view what, const std::string& v, int n, int d, Sign sign)
{
    bool negative = false;
    const std::string clean = CleanNumber(v, negative);
    if (!IsNumberShape(clean, false) || (negative && (clean.empty() || sign == Sign::None))) {
        Malformed(what, v);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    std::size_t point = clean.find('.');
    if (point == std::string::npos) point = clean.find(',');
    std::string whole = LeadingDigits(clean.substr(0, point));
    std::string fraction = point == std::string::npos ? std::string() : clean.substr(point + 1);
    const int wholeWidth = n - d;
    // Digits that do not fit, or decimals the field cannot carry, would
    // send another price than the one entered.
    const bool lostDecimals = static_cast<int>(fraction.size()) > d &&
                              fraction.find_first_not_of('0', static_cast<std::size_t>(d)) != std::string::npos;
    if (lostDecimals) {
        Malformed(what, v);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    if (static_cast<int>(whole.size()) + (negative && whole.size() == static_cast<std::size_t>(wholeWidth) ? 1 : 0) >
        wholeWidth) {
        Overflow(what, v, n);
        t.append(static_cast<std::size_t>(n), '0');
        return;
    }
    fraction.resize(static_cast<std::size_t>(d), '0');
    std::string field = PadLeft(whole, wholeWidth, '0') + fraction;
    if (negative && !field.empty()) field[0] = sign == Sign::Zeroed ? '0' : '-';
    t += field;
}

void TransactionBuilder::Dp(std::string& t, std::string_view name, int n, int d, Sign sign)
{
    D(t, name, P(name), n, d, sign);
}

void TransactionBuilder::Dec(std::string& t, std::string_view name, int n, Sign sign)
{
    D(t, name, P(name), n, o.GetDecimals(), sign);
}
}  // namespace kestra::orders
