// The transaction builder: the field notation, the layouts of every kind,
// the change, execution, confirmation and withdrawal texts, and the index
// basket and account-group expansions.
#include "terminal/orders/Transactions.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/NumberNotation.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orders {

namespace {

// Blanks and apostrophes go, then a leading '-' is taken as the sign (so " -5" is -5).
std::string CleanNumber(std::string_view text, bool& negative)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\'') s += c;
    negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    return s;
}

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

const std::string& Msg(const char* utf8)
{
    static std::map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, W(utf8)).first;
    return it->second;
}

double DisplayNumber(const CTRow& row, std::string_view column)
{
    std::string text = row.GetDisplayTextByName(column);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return ParseDouble(text);
}

bool SameText(const std::string* cell, std::string_view value)
{
    return cell && cp1251::EqualNoCase(Trim(*cell), Trim(value));
}

// The first row whose client, currency and security cells equal the values
// without regard to case.
const CTRow* FindPositionRow(const CTRowSet& rows, std::string_view member, std::string_view currency,
                             std::string_view security)
{
    for (int i = 0; i < rows.GetCount(); ++i) {
        const CTRow& row = *rows.GetRow(i);
        if (SameText(row.GetTextByName("MEMBERID"), member) && SameText(row.GetTextByName("CURRCODE"), currency) &&
            SameText(row.GetTextByName("ETC_SECCODE"), security))
            return &row;
    }
    return nullptr;
}

}  // namespace

class TransactionBuilder {
public:
    // `whole`: the reference sets hold the session's whole answer, so a row
    // missing from them is gone.
    TransactionBuilder(COrderData& order, bool whole) : o(order), s(order.Services()), m_whole(whole) {}

    TransactionBuild Run()
    {
        TransactionBuild result;
        for (const auto& [name, item] : o.Params()) {
            if (name == "IdxTable") continue;  // the basket's own separators
            if (std::any_of(item.value.begin(), item.value.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
                result.error = FormatStr(Msg("Недопустимый символ в значении параметра \"%s\"").c_str(), name.c_str());
                return result;
            }
        }
        const bool built =
            KindOffered() && SignsWhereTheFormsTakeThem() && Build(result.text, result.name, result.aspect);
        result.warning = m_warning;
        if (!m_error.empty()) {
            result.error = m_error;
            result.malformed = m_malformed;
            result.rowGone = m_rowGone;
            result.journalled = m_journalled;
        } else if (!built) {
            result.error = Msg("Заявка не может быть составлена");
        } else if (result.name.empty()) {
            result.error = FormatStr(Msg("Операция \"%s\" не выполняется для заявки вида \"%s\"").c_str(),
                                     o.GetActionName() ? o.GetActionName() : "", o.GetKindName().c_str());
        } else if (result.text.empty()) {
            // Nothing would go out, and a send that sends nothing is no send.
            result.error = Msg("Заявка не содержит ни одной операции");
        } else {
            result.ok = true;
            return result;
        }
        result.text.clear();
        return result;
    }

private:
    // ---- parameters and session values
    std::string P(std::string_view name) const { return o.GetParamValue(name); }
    bool Has(std::string_view name) const { return o.HasParam(name); }
    std::string Session(std::string_view name) const { return s.SessionParameter(name); }
    SVersion Version() const { return SVersion::Parse(Session("MicexInterface")); }
    int Mode() const { return AtoI(Session("MicexMarket")); }
    bool HasTag() const { return !Session("BrokerTag").empty(); }

    void Fail(const std::string& text)
    {
        if (m_error.empty()) m_error = text;
    }
    // A refusal in the journal's own words, which say the order was not sent.
    void FailJournalled(const std::string& text)
    {
        if (m_error.empty()) {
            s.AddJournalRecord(1, text);
            m_journalled = true;
        }
        Fail(text);
    }
    // The order needs a reference row that is not there: `gone` names it
    // once the session's answer is read; until then it may be coming back.
    void Missing(const std::string& gone)
    {
        if (m_error.empty()) m_rowGone = m_whole;
        Fail(m_whole ? gone : ListsBeingUpdatedText());
    }
    // An order of a kind the session does not offer (an index basket while
    // index orders are off, an account group's order without its switch or
    // right) is refused as it stands: it is never sent as another kind.
    // Index orders go with the instruments of a whole answer: until one is
    // read the lists are being updated.
    bool KindOffered()
    {
        const std::string unavailable = KindUnavailableText(s, o.GetKind(), m_whole);
        Fail(unavailable);
        return unavailable.empty();
    }
    // The field of a parameter as the trader knows it: the caption its form
    // shows, else the one the order gives it, else the parameter's name.
    std::string FieldName(std::string_view param) const
    {
        std::string caption = FieldCaption(o.GetKind(), param);
        if (caption.empty())
            if (const COrderDataItem* item = o.FindItem(param)) caption = item->caption;
        return caption.empty() ? std::string(param) : caption;
    }
    void Overflow(std::string_view what, const std::string& value, int width)
    {
        Fail(FormatStr(Msg("Значение \"%s\" не помещается в поле \"%s\" (%d знаков)").c_str(), value.c_str(),
                       FieldName(what).c_str(), width));
    }
    // A value that is no number of its field, one with a sign where the
    // field takes none, or one with more decimals than the field or the
    // instrument takes: sending it would send another number than the one
    // entered, or none.
    void Malformed(std::string_view what, const std::string& value)
    {
        if (m_error.empty()) m_malformed = true;
        Fail(FormatStr(Msg("Недопустимое значение \"%s\" в поле \"%s\"").c_str(), value.c_str(),
                       FieldName(what).c_str()));
    }
    // The side of an order, or of a linked order: "B" or "S" as the trader
    // chose it. Anything else is no side, and is made neither a sale nor a
    // purchase: the order is refused.
    std::string Side(std::string_view name)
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

    // The numbers of an order that no form lets carry a sign. One of them
    // with a sign is refused whether or not the kind's layout writes it: an
    // order file or a pocket text may hold what no form would take.
    bool SignsWhereTheFormsTakeThem()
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

    // ---- the field notation
    static void L(std::string& t, std::string_view v, int n) { t += AlignLeft(v, n, ' '); }
    void R(std::string& t, std::string_view what, const std::string& v, int n, char fill = '0')
    {
        if (static_cast<int>(v.size()) > n) Overflow(what, v, n);
        t += AlignRight(v, n, fill);
    }
    void Rp(std::string& t, std::string_view name, int n) { R(t, name, P(name), n); }
    // R n of a whole number the order carries as digits (an order number, a
    // quantity or an amount computed by the form); empty gives zeros.
    void Whole(std::string& t, std::string_view name, int n)
    {
        const std::string v = P(name);
        if (v.find_first_not_of("0123456789") != std::string::npos) {
            Malformed(name, v);
            t.append(static_cast<std::size_t>(n), '0');
            return;
        }
        R(t, name, v, n);
    }
    // R n of a number with a fraction and a sign where it has them, written
    // as the form holds it (a transfer's amount); empty gives zeros.
    void Amount(std::string& t, std::string_view name, int n)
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
    // R 8 of a date "YYYYMMDD"; empty gives zeros.
    void Date(std::string& t, std::string_view name)
    {
        const std::string v = P(name);
        if (!v.empty() && !IsDateText(v)) {
            Malformed(name, v);
            t.append(8, '0');
            return;
        }
        R(t, name, v, 8);
    }
    // The rate of REPO with the central counterparty and a swap's price
    // (its forms' edits take a sign) hold the price of their orders.
    static bool SignedPrice(int kind) { return kind == 22 || kind == 42 || kind == 43; }

    // Whether a number may carry a sign: none where the form's edit takes
    // none (a price, a quantity, a sum...); kept where it takes one (a REPO
    // rate and its discounts, the rate of REPO with the central
    // counterparty, a swap's price); made a zero where the layout says so
    // (a report's totals and trade numbers).
    enum class Sign { None, Kept, Zeroed };

    void N(std::string& t, std::string_view what, const std::string& v, int n, Sign sign = Sign::None)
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
    void Np(std::string& t, std::string_view name, int n, Sign sign = Sign::None) { N(t, name, P(name), n, sign); }
    void D(std::string& t, std::string_view what, const std::string& v, int n, int d, Sign sign = Sign::None)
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
        if (static_cast<int>(whole.size()) +
                (negative && whole.size() == static_cast<std::size_t>(wholeWidth) ? 1 : 0) >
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
    void Dp(std::string& t, std::string_view name, int n, int d, Sign sign = Sign::None)
    {
        D(t, name, P(name), n, d, sign);
    }
    void Dec(std::string& t, std::string_view name, int n, Sign sign = Sign::None)
    {
        D(t, name, P(name), n, o.GetDecimals(), sign);
    }
    // "B" for "B", otherwise "S": a flag the layout writes that way, never an order's side.
    std::string BS(std::string_view name) const { return P(name) == "B" ? "B" : "S"; }

    // The 12-character client code field.
    std::string ClientField(bool trim) const
    {
        std::string account = TrimRight(P("Account"));
        if (account.empty()) return std::string(12, ' ');
        if (!trim) account = AlignLeft(account, 5, ' ');
        std::string prefix = o.GetClientCodePrefix();
        if (prefix.empty()) prefix = Session("SubType") == "1" ? Session("Subrk") : account;
        prefix = trim ? TrimRight(prefix) : AlignLeft(prefix, 5, ' ');
        return AlignLeft(prefix + "/" + account, 12, ' ');
    }
    void Comment(std::string& t) const
    {
        if (HasTag())
            L(t, Session("BrokerTag") + " " + P("BrokerRef"), 8);
        else
            L(t, P("BrokerRef"), 8);
    }
    // The comment part of the REPO layouts.
    void RepoComment(std::string& t) const
    {
        if (s.UserRole() == "FIRMA" && P("Account").empty()) {
            L(t, P("BrokerRef"), 20);
        } else {
            t += ClientField(true);
            L(t, P("BrokerRef"), 8);
        }
    }
    void OptionalDec(std::string& t, std::string_view name, int n, Sign sign = Sign::None)
    {
        if (P(name).empty())
            t.append(static_cast<std::size_t>(n), ' ');
        else
            Dec(t, name, n, sign);
    }
    void OptionalD(std::string& t, std::string_view name, int n, int d)
    {
        if (P(name).empty())
            t.append(static_cast<std::size_t>(n), ' ');
        else
            Dp(t, name, n, d);
    }
    void RepoRate(std::string& t)
    {
        Dp(t, "Rate", 9, AtoI(Session("RepoRateType")) == 3 ? o.GetDecimals() : 2, Sign::Kept);
    }

    // ---- one build
    bool Build(std::string& text, std::string& name, std::string& aspect)
    {
        const int kind = o.GetKind();
        if (kind >= 0 && kind <= kLastOrderKind) aspect = TransactionAspect(kind);
        switch (o.GetAction()) {
        case kActionEnter: return Entry(text, name, aspect);
        case kActionChange: Change(text, name); return true;
        case kActionExecute:
            if (kind == 7) {
                Whole(text, "OrderNum", 12);
                name = "EXEC_STOP_ORDER";
            }
            return true;
        case kActionConfirm:
            if (IsOneOf(kind, {16, 17, 18, 19, 21, 23, 24, 37, 38, 43})) {
                o.SetAction(kActionEnter);
                const bool ok = Build(text, name, aspect);
                o.SetAction(kActionConfirm);
                return ok;
            }
            return true;
        case kActionWithdraw: Withdrawal(text, name); return true;
        default: return true;
        }
    }

    bool Entry(std::string& t, std::string& name, std::string& aspect)
    {
        const int kind = o.GetKind();
        if (kind == 5) return IndexBasket(t, name, aspect);
        if (kind == 3 || kind == 4) return GroupSplit(t, name, aspect);
        if (o.HasValidatedMark()) Whole(t, "OrderNum", 12);
        switch (kind) {
        case 0:
        case 1:
        case 2:
        case 12:
        case 42:
        case 44:
            Order(t);
            name = "ORDER";
            break;
        case 7:
        case 8:
        case 9:
        case 10:
            Order(t);
            Stop(t, name);
            break;
        case 6:
            NegDeal(t);
            name = "NEGDEAL";
            break;
        case 11:
            Auction(t);
            name = "AUCTION_MKT_ORDER";
            break;
        case 13:
        case 14:
            Rts(t);
            name = "ORDER";
            break;
        case 15: Quote(t, name); break;
        case 16:
        case 17:
        case 43: Addressed(t, name); break;
        case 18: Report(t, name); break;
        case 19:
            CancelTrade(t);
            name = "CANCEL_TRADE";
            break;
        case 21:
            RepoDeal(t);
            name = "EXT_REPO_NEGDEAL";
            break;
        case 22:
            CcpRepo(t);
            name = "CCP_REPO_ORDER";
            break;
        case 23:
            CcpRepoAddressed(t);
            name = "CCP_REPO_NEGDEAL";
            break;
        case 24:
            BasketRepo(t);
            name = "BKT_REPO_NEGDEAL";
            break;
        case 25:
            MoneyTransfer(t);
            name = "COMPLEX_TRANSFER";
            break;
        case 26:
        case 27:
        case 28:
        case 29:
        case 30: Limits(t, name); break;
        case 31:
        case 32:
        case 33: Grain(t, name); break;
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40: {
            std::string text, fortsName, error;
            bool malformed = false;
            FortsTransactionText(o, kind, text, fortsName, &error, &malformed);
            if (!error.empty() && m_error.empty()) m_malformed = malformed;
            Fail(error);
            t += text;
            name = fortsName;
            break;
        }
        case 41:
            Transfer(t);
            name = "TRANSFER";
            break;
        case 45:
            DerivativesDeal(t);
            name = "NEGDEAL";
            break;
        case 46:
        case 47:
        case 48: DerivativesLimits(t, name); break;
        default: break;  // kind 20 and others: nothing
        }
        return true;
    }

    // 3a: the order layout, steps 1 to 10, and for the kinds that have them 11 to 13.
    void Order(std::string& t)
    {
        const int k = o.GetKind();
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += k == 1 ? "M" : (P("MarketLimit") == "M" ? "M" : "L");
        t += "S";
        if (k == 2)
            t += " ";
        else
            L(t, P("ImmCancel"), 1);
        t += o.GetAccountMode() == COrderData::kFo ? " " : "P";
        t += P("SecurityKey");
        if (k == 1) {
            t.append(9, ' ');
            t.append(10, '0');
        } else {
            Dec(t, "Price", 9, SignedPrice(k) ? Sign::Kept : Sign::None);
            Np(t, "Volume", 10);
        }
        if (k == 12)
            t += "DEPOSIT     ";
        else
            t += ClientField(!(k >= 7 && k <= 10));
        Comment(t);
        if (IsOneOf(k, {0, 1, 2, 42, 44})) {
            const std::string mm = P("MMaker");
            L(t, mm == "Y" ? std::string("M") : mm, 1);
        }
        if (IsOneOf(k, {0, 2, 42}) && o.IsHiddenQuantityAllowed()) Np(t, "Hidden", 10);
        if (k == 1) t.append(10, '0');
        if (IsOneOf(k, {0, 1, 2}) && Version() >= SVersion(18) && Mode() == 0) {
            if (k == 1 && Has("Sum"))
                Dp(t, "Sum", 16, 2);
            else
                t.append(16, ' ');
            bool timePresent = Has("ActivationTime");
            std::string type;
            if (Has("ActivationType")) {
                type = P("ActivationType");
                if (type == "C") timePresent = false;
            } else if (timePresent) {
                type = "T";
            }
            t += type.empty() ? ' ' : type.back();
            // The closing auction has no time of its own: a time the order
            // still holds from before is not sent with it.
            std::string time = P("ActivationTime");
            time.erase(std::remove(time.begin(), time.end(), ':'), time.end());
            if (!timePresent) {
                t.append(6, ' ');
            } else if (time.find_first_not_of("0123456789") != std::string::npos || time.size() > 6) {
                Malformed("ActivationTime", P("ActivationTime"));
                t.append(6, ' ');
            } else {
                t += AlignLeft(time, 6, '0');
            }
        }
    }

    // 3b: the stop part of kinds 7 to 10.
    void Stop(std::string& t, std::string& name)
    {
        const int k = o.GetKind();
        L(t, P("StopCondition"), 1);
        Dec(t, "StopPrice", 9);
        L(t, P("StopAction"), 1);
        Date(t, "StopDate");
        L(t, P("StopMsg"), 50);
        L(t, P("StopEmail"), 50);
        if (k == 7) {
            name = "STOP_ORDER";
        } else if (k == 9) {
            L(t, P("Link_Compare"), 1);
            Dec(t, "Link_StopPrice", 9);
            t += Side("Link_BuySell");
            Np(t, "Link_Volume", 10);
            if (P("Link_Ext2") == "1") {
                name = "EXTD_ORDER";
                return;
            }
            L(t, P("Link_Compare2"), 1);
            Dec(t, "Link_StopPrice2", 9);
            t += Side("Link_BuySell2");
            Np(t, "Link_Volume2", 10);
            name = "COMB_ORDER";
        } else {
            name = k == 8 ? "BIND_ORDER" : "STEP_ORDER";
            t += P("StopCondition") == "G" ? "L" : "G";
            Dec(t, "Link_StopPrice", 9);
            t += "S";
            Np(t, "Link_Volume", 10);
            if (k == 10) {
                Dec(t, "PriceStep", 9);
                Dec(t, "StopPriceStep", 9);
            }
        }
    }

    // 3c: a negotiated deal (kind 6).
    void NegDeal(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += o.GetAccountMode() == COrderData::kFo ? " " : "P";
        t += P("SecurityKey");
        Dec(t, "Price", 9);
        Np(t, "Volume", 10);
        L(t, P("Account"), 5);
        t += TrimRight(P("Account")).empty() ? " " : "/";
        L(t, P("BrokerRef"), 14);
        t.append(10, ' ');
        L(t, P("CpFirmId"), 12);
    }

    // 3d: the auction market order (kind 11).
    void Auction(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += P("SecurityKey");
        t += ClientField(true);
        L(t, P("BrokerRef"), 8);
        if (P("Sum").empty())
            t.append(16, ' ');
        else if (Version() < SVersion(18))
            Np(t, "Sum", 16);
        else
            Dp(t, "Sum", 16, 2);
        t.append(12, ' ');
    }

    // 3e: an RTS order (kinds 13, 14).
    void Rts(std::string& t)
    {
        t += P("Type");
        Rp(t, "IssueId", 10);
        L(t, P("IssueName"), 7);
        Rp(t, "FirmId", 10);
        L(t, P("FirmName"), 7);
        Dp(t, "Price", 16, 5);
        Whole(t, "Qty", 16);
        L(t, P("PayCond"), 1);
        t.append(11, ' ');
        L(t, P("Memo"), 20);
        Rp(t, "ExtId", 10);
        L(t, P("SettlPair"), 7);
        t += "001";
        Rp(t, "OrderType", 3);
        L(t, P("ChangeCatalyst"), 1);
        L(t, P("TypeCatalyst"), 1);
        t += o.GetKind() == 13 ? "001" : "000";
        Rp(t, "AON", 3);
        Dp(t, "ActPrice", 16, 5);
        Dp(t, "MaxAsset", 26, 5);
    }

    // 3f: a quote (kind 15).
    void Quote(std::string& t, std::string& name)
    {
        t += Side("BuySell");
        t += P("SecurityKey");
        Dec(t, "Price", 9);
        Np(t, "Volume", 10);
        L(t, P("SettleCode"), 3);
        t += "N";
        if (P("Repo") == "1") {
            RepoRate(t);
            t.append(9, ' ');
            name = "REPO_QUOTE";
        } else {
            name = "QUOTE";
        }
        t.append(12, ' ');
    }

    // 3g: an addressed deal (kinds 16, 17, 43).
    void Addressed(std::string& t, std::string& name)
    {
        const int k = o.GetKind();
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += P("SecurityKey");
        L(t, P("Partner"), 12);
        const Sign price = SignedPrice(k) ? Sign::Kept : Sign::None;
        if (Mode() == 2) {
            Dec(t, "Price", 9, price);
            Np(t, "Volume", 10);
            t += ClientField(true);
            L(t, P("BrokerRef"), 8);
            L(t, P("MatchRef"), 10);
            L(t, P("SettleCode"), 12);
            t.append(24, ' ');
            if (Version() >= SVersion(24)) {
                if (k == 43 && !Trim(P("BasePrice")).empty())
                    D(t, "BasePrice", Trim(P("BasePrice")), 9, o.GetDecimals());
                else
                    t.append(9, ' ');
            }
            name = "NEGDEAL";
            return;
        }
        if (k == 17)
            t.append(9, ' ');
        else
            Dec(t, "Price", 9, price);
        Np(t, "Volume", 10);
        t += ClientField(true);
        L(t, P("BrokerRef"), 8);
        L(t, P("MatchRef"), 10);
        L(t, P("SettleCode"), 3);
        t.append(12, ' ');
        Dp(t, "Compensation", 9, 2);
        if (P("Repo") == "1") {
            RepoRate(t);
            t.append(9, ' ');
            name = "REPO_NEGDEAL";
            return;
        }
        name = "NEGDEAL";
        if (Mode() == 0 && Version() >= SVersion(15, 2)) {
            L(t, P("SettleCode"), 12);
            t.append(36, ' ');
            if (k == 17 && !P("Sum").empty())
                Dp(t, "Sum", 16, 2);
            else
                t.append(16, ' ');
        }
    }

    // The entries of "Reports": trade number N 12 (minus as zero) and a flag.
    struct ReportEntry {
        std::string number, flag;
    };
    std::vector<ReportEntry> ReportEntries() const
    {
        std::vector<ReportEntry> out;
        std::string rest = P("Reports");
        while (!rest.empty()) {
            std::string entry = CutToken(rest, ',');
            if (entry.empty()) continue;
            const auto colon = entry.find(':');
            out.push_back(
                {entry.substr(0, colon), colon == std::string::npos ? std::string() : entry.substr(colon + 1)});
        }
        return out;
    }
    void PutEntry(std::string& t, const ReportEntry& e)
    {
        N(t, "Reports", e.number, 12, Sign::Zeroed);
        L(t, e.flag, 1);
    }
    void PutCount(std::string& t, std::size_t n) { N(t, "Reports", std::to_string(n), 2, Sign::Zeroed); }

    // 3h: a report (kind 18).
    void Report(std::string& t, std::string& name)
    {
        const std::vector<ReportEntry> entries = ReportEntries();
        if (Version() >= SVersion(15)) {
            name = P("ComplexReport") == "Y" ? "COMPLEX_REPORT" : "REPORT";
            PutCount(t, entries.size());
            t += P("ClearingType");
            for (const ReportEntry& e : entries)
                PutEntry(t, e);
            return;
        }
        if (entries.empty() || entries.size() > 4) {
            t.clear();
            name.clear();
            return;
        }
        D(t, "TotalValue", P("TotalValue"), 16, o.GetDecimals(), Sign::Zeroed);
        Np(t, "TotalQty", 10, Sign::Zeroed);
        t += AtoI64(P("TotalQty")) >= 0 ? "B" : "S";
        name = entries.size() <= 2 ? "REPORT_2" : "REPORT_4";
        PutCount(t, entries.size());
        for (const ReportEntry& e : entries)
            PutEntry(t, e);
        // The layout takes two or four entries: one of zeros completes it.
        if (entries.size() % 2 == 1) {
            t.append(12, '0');
            L(t, entries.front().flag.substr(0, 1), 1);
        }
    }

    // 3i: a trade cancellation (kind 19).
    void CancelTrade(std::string& t)
    {
        const std::vector<ReportEntry> entries = ReportEntries();
        PutCount(t, entries.size());
        if (P("CompVal").empty())
            t.append(16, '0');
        else
            Dp(t, "CompVal", 16, 2);
        t += BS("CompBuySell");
        for (const ReportEntry& e : entries)
            PutEntry(t, e);
    }

    void RepoValue(std::string& t) { OptionalD(t, "RepoOrderValue", 16, 2); }

    // 3j: a REPO deal (kind 21).
    void RepoDeal(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += P("SecurityKey");
        L(t, P("Partner"), 12);
        if (P("Volume").empty())
            t.append(10, ' ');
        else
            Np(t, "Volume", 10);
        RepoComment(t);
        L(t, P("MatchRef"), 10);
        L(t, P("SettleCode"), 3);
        t.append(12, ' ');
        Dp(t, "Compensation", 9, 2);
        Dec(t, "Rate", 9, Sign::Kept);
        RepoValue(t);
        Np(t, "Term", 4);
        OptionalDec(t, "Discount", 9, Sign::Kept);
        OptionalDec(t, "DiscountMin", 9, Sign::Kept);
        OptionalDec(t, "DiscountMax", 9, Sign::Kept);
        const std::string block = P("BlockSecurities");
        t += block.empty() ? "N" : block;
        L(t, P("SettleCode"), 12);
    }

    // 3k: REPO with the central counterparty (kind 22).
    void CcpRepo(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += P("MarketLimit") == "M" ? "M" : "L";
        t += "S";
        L(t, P("ImmCancel"), 1);
        t += "P";
        const std::string mm = P("MMaker");
        L(t, mm == "Y" ? std::string("M") : mm == "N" ? std::string(" ") : mm, 1);
        t += P("SecurityKey");
        if (!P("Price").empty())
            Dec(t, "Price", 9, Sign::Kept);
        else
            t.append(9, ' ');
        int mode = o.GetAmountFieldId();
        if (mode != 1031 && mode != 1033) {
            const std::string entry = P("ValueEntryType");
            mode = entry == "V" ? 1033 : 1031;
            o.SetAmountFieldId(mode);
        }
        const bool byQuantity = mode == 1031;
        if (byQuantity)
            Np(t, "Volume", 10);
        else
            t.append(10, '0');
        t += ClientField(true);
        if (HasTag()) {
            L(t, Session("BrokerTag"), 6);
            L(t, P("BrokerRef"), 2);
        } else {
            L(t, P("BrokerRef"), 8);
        }
        if (byQuantity)
            t.append(16, ' ');
        else
            Dp(t, "Sum", 16, 2);
        t.append(12, ' ');
        L(t, P("Account"), 12);
        if (byQuantity)
            Np(t, "Volume", 16);
        else
            t.append(16, '0');
        t.append(12, ' ');
        L(t, P("LSecCode"), 12);
    }

    // 3l: addressed REPO with the central counterparty (kind 23).
    void CcpRepoAddressed(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += P("SecurityKey");
        L(t, P("Partner"), 12);
        if (P("Volume").empty())
            t.append(10, ' ');
        else
            Np(t, "Volume", 10);
        RepoComment(t);
        L(t, P("MatchRef"), 10);
        L(t, P("SettleCode"), 12);
        t.append(12, ' ');
        Dec(t, "Rate", 9, Sign::Kept);
        RepoValue(t);
        Np(t, "Term", 4);
        t.append(12, ' ');
        L(t, P("Account"), 12);
        if (Version() >= SVersion(20)) OptionalDec(t, "Discount", 9, Sign::Kept);
    }

    // 3m: REPO with a basket (kind 24). Unlike the other REPO layouts a firm's
    // staff always write the long comment, client code or not.
    void BasketRepo(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += P("SecurityKey");
        L(t, P("Partner"), 12);
        if (s.UserRole() == "FIRMA") {
            L(t, P("BrokerRef"), 20);
        } else {
            t += ClientField(true);
            L(t, P("BrokerRef"), 8);
        }
        L(t, P("MatchRef"), 10);
        L(t, P("SettleCode"), 12);
        t.append(12, ' ');
        Dec(t, "Rate", 9, Sign::Kept);
        RepoValue(t);
        Np(t, "Term", 4);
        t.append(12, ' ');
        L(t, P("Account"), 12);
        L(t, P("LSecCode"), 12);
    }

    // 3n: a money transfer (kind 25).
    void MoneyTransfer(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += "S";
        t += P("SecurityKey");
        // A fixed field like the others: a login shorter than seven
        // characters must not pull the volume and what follows forward.
        L(t, OwnFirmCode(s), 12);
        Np(t, "Volume", 10);
        const bool v20 = Version() >= SVersion(20);
        if (v20) L(t, P("BrokerRef"), 20);
        L(t, P("CPAccount"), 12);
        if (v20) t.append(20, ' ');
        t.append(24, ' ');
        t += P("TransferType");
    }

    // 3o: firm limits (kinds 26 to 30); optional fields only when given.
    void Limits(std::string& t, std::string& name)
    {
        auto optional = [&](std::string_view param, int n, int d) {
            if (Has(param) && !P(param).empty()) Dp(t, param, n, d);
        };
        switch (o.GetKind()) {
        case 26:
            name = "SET_LIMIT2";
            L(t, P("Currency"), 4);
            L(t, P("Tag"), 4);
            L(t, P("BankAccID"), 12);
            L(t, P("Limit2Set"), 1);
            optional("Limit2", 17, 0);
            L(t, P("AllowBreach"), 1);
            break;
        case 27:
            name = "SET_BANKACC_FULLCOVERED";
            L(t, P("BankAccID"), 12);
            L(t, P("FullCoveredBuy"), 1);
            break;
        case 28:
            name = "SET_HOLD_FCLIMIT2";
            L(t, P("TrdAccID"), 12);
            L(t, P("Seccode"), 12);
            L(t, P("Limit2Set"), 1);
            optional("Limit2", 16, 0);
            L(t, P("AllowBreach"), 1);
            break;
        case 29:
            name = "SET_TRDACC_FULLCOVERED";
            L(t, P("TrdAccID"), 12);
            L(t, P("FullCoveredSell"), 1);
            break;
        case 30:
            name = "SET_RM_PRICERANGE_FIRM";
            L(t, P("TrdAccID"), 12);
            L(t, P("Asset"), 12);
            optional("Kuser", 16, 2);
            break;
        }
    }

    // 3p: a grain order (kinds 31 to 33).
    void Grain(std::string& t, std::string& name)
    {
        const int k = o.GetKind();
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        if (k == 31) {
            t.append(2, ' ');
        } else {
            t += P("PostBasis") == "S" ? "S" : "D";
            t += BS("CarOrder");
        }
        t += P("AON") == "1" ? "1" : "0";
        t += P("PostCond") == "F" ? "F" : "E";
        t += P("SecurityKey");
        if (k == 32) L(t, P("Partner"), 12);
        Dec(t, "Price", 9);
        Np(t, "Volume", 10);
        L(t, P("Elevator"), 12);
        t += P("BrokerRef");
        name = k == 31 ? "ZERNO_ORDER" : k == 32 ? "ZERNO_A_ORDER" : "ZERNO_NA_ORDER";
    }

    // 3q: a transfer between position accounts (kind 41).
    void Transfer(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += P("SecurityKey");
        const std::string partner = P("Partner");
        L(t, partner.empty() ? OwnFirmCode(s) : partner, 12);
        Amount(t, "Qty", 10);
        const bool v24 = Version() >= SVersion(24);
        if (v24) L(t, P("Remark"), 20);
        L(t, P("PartnerAccount"), 12);
        if (v24) {
            L(t, P("CpRemark"), 20);
            L(t, P("ClientCode"), 12);
            L(t, P("CpClientCode"), 12);
        }
    }

    // 3r: a derivatives addressed deal (kind 45).
    void DerivativesDeal(std::string& t)
    {
        L(t, P("FirmAccount"), 12);
        t += Side("BuySell");
        t += P("SecurityKey");
        Dec(t, "Price", 9);
        Np(t, "Volume", 10);
        L(t, P("Account"), 5);
        t += TrimRight(P("Account")).empty() ? " " : "/";
        L(t, P("BrokerRef"), 14);
        t.append(12, ' ');
        L(t, P("MatchRef"), 10);
        L(t, P("Partner"), 12);
    }

    // 3s: derivatives limits (kinds 46 to 48).
    void DerivativesLimits(std::string& t, std::string& name)
    {
        switch (o.GetKind()) {
        case 46:
            name = "SET_POSLIMIT_TRDACC";
            L(t, P("Firm"), 12);
            L(t, P("FirmAccount"), 12);
            L(t, SecurityCodeOf(P("SecurityKey")), 12);
            Whole(t, "LimitBuy", 12);
            Whole(t, "LimitSell", 12);
            L(t, P("Control"), 1);
            L(t, P("ForceReduce"), 1);
            break;
        case 47:
            name = "SET_CBPLIMIT_TRDACC";
            L(t, P("FirmAccount"), 12);
            Whole(t, "Amount", 16);
            L(t, P("Control"), 1);
            L(t, P("ControlVM"), 1);
            L(t, P("ControlForceReduce"), 1);
            L(t, P("ControlAbsValue"), 1);
            break;
        case 48:
            name = "SET_DMCASHREQUESTED";
            L(t, P("FirmAccount"), 12);
            L(t, P("Curr"), 4);
            Whole(t, "Amount", 16);
            break;
        }
    }

    // ---- expansions
    // The decimals and the price step of the instrument `key`, from its own
    // row of "securities"; false, the order refused by the instrument's name,
    // when it has none there: no other instrument's figures stand in.
    bool TakeInstrumentFigures(const std::string& key)
    {
        if (CTRowSet* securities = s.ReferenceSet("securities")) {
            std::lock_guard lock(securities->GetRowsLock());
            if (const CTRow* row = securities->FindRow(key)) {
                const std::string* decimals = row->GetTextByName("etc_decimals");
                o.SetDecimals(decimals ? AtoI(*decimals) : std::max(0, row->GetDecimals()));
                int exponent = 0;
                for (int step = row->GetMinStep(); step > 0 && step % 10 == 0; step /= 10)
                    --exponent;
                o.SetPriceStepExponent(exponent);
                return true;
            }
        }
        Missing(InstrumentGoneText(key));
        return false;
    }

    // Kind 5: one kind-0 order per basket component with a positive volume,
    // each priced to its own instrument's decimals. A component whose
    // instrument is not listed refuses the whole basket by its name, whether
    // or not it has lots: the basket is sent as the trader made it, or not.
    bool IndexBasket(std::string& t, std::string& name, std::string& aspect)
    {
        Side("BuySell");
        if (!m_error.empty()) return false;
        const bool limit = P("MarketLimit") == "L";
        if (!limit) o.SetValue("Price", "");
        o.SetValue("ImmCancel", " ");
        o.SetKind(0);
        std::string basket = P("IdxTable");
        int constituents = 0;
        bool lots = false;
        while (!basket.empty() && m_error.empty()) {
            std::string record = CutToken(basket, '\x02');
            std::vector<std::string> f;
            while (!record.empty())
                f.push_back(CutToken(record, '\x01'));
            f.resize(6);
            for (const std::string& field : f)
                if (std::any_of(field.begin(), field.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                    Fail(Msg("Недопустимый символ в составе индексной заявки"));
            if (!m_error.empty()) break;
            o.SetValue("SecurityKey", f[0]);
            ++constituents;
            // The lots the form computed are never below zero; its
            // correction may be.
            bool negativeLots = false;
            CleanNumber(f[2], negativeLots);
            if (negativeLots) {
                Malformed(Msg("Лотов"), f[2]);
                break;
            }
            if (!TakeInstrumentFigures(f[0])) break;
            const int volume = AtoI(f[2]) + AtoI(f[3]);
            if (volume <= 0) continue;
            lots = true;
            if (limit) o.SetValue("Price", f[5]);
            o.SetValue("Volume", std::to_string(volume));
            Entry(t, name, aspect);
            t += kTransactionSeparator;
        }
        o.SetKind(5);
        name = "ORDER";
        if (m_error.empty() && !lots) Fail(IndexBasketProblem(constituents, lots));
        return true;
    }

    struct Member {
        std::string account, tradeAccount;
        double position = 0, valuation = 0;
    };

    // Kinds 3 and 4: one order per member client of the account group.
    bool GroupSplit(std::string& t, std::string& name, std::string& aspect)
    {
        const int kind = o.GetKind();
        // Which clients' positions the shares come from depends on the side.
        Side("BuySell");
        if (!m_error.empty()) return false;
        CTRowSet* positions = s.ServerTable("MEMBERSPOSITIONS");
        CTRowSet* portfolio = s.ServerTable("PORTFOL");
        CTRowSet* securities = s.ServerTable("SECURITIES");
        if (!positions || !portfolio || !securities) return false;
        std::vector<Member> members;
        const std::string group = P("AccGroup");
        bool groupFound = false;
        if (CTRowSet* groups = s.ReferenceSet("AccountGroups")) {
            std::lock_guard lock(groups->GetRowsLock());
            const int groupColumn = groups->GetHeader().FindColumn("group");
            if (groupColumn < 0) return false;
            for (int i = 0; i < groups->GetCount() && !groupFound; ++i) {
                const CTRow& row = *groups->GetRow(i);
                if (row.GetText(groupColumn) != group) continue;
                groupFound = true;
                const std::string* clients = row.GetTextByName("clients");
                std::string rest = clients ? *clients : std::string();
                while (!rest.empty()) {
                    Member m;
                    m.account = CutToken(rest, '@');
                    m.tradeAccount = CutToken(rest, ',');
                    members.push_back(std::move(m));
                }
            }
        }
        if (!groupFound) {
            Fail(FormatStr(Msg("Группа счетов %s не найдена").c_str(), group.c_str()));
            return false;
        }
        if (members.empty()) return false;
        const bool buy = (P("BuySell") == "B") != (kind == 4);
        const std::string key = P("SecurityKey");
        if (key.size() <= 4) return false;
        const std::string code = TrimRight(key.substr(4));
        const double volume = ParseDouble(P("Volume"));
        const double shareFree = ParseDouble(P("VolumePFree"));
        const double sharePortfolio = ParseDouble(P("VolumePPortf"));
        double strategyLimit = -1;
        if (const std::string strategy = P("Strategy"); !strategy.empty()) {
            const CTRow* row = nullptr;
            if (CTRowSet* strategies = s.ReferenceSet("strategies")) {
                std::lock_guard lock(strategies->GetRowsLock());
                row = strategies->FindRow(strategy);
                if (row) strategyLimit = ParseDouble(row->GetDisplayTextByName("limit"));
            }
            if (!row) {
                Missing(FormatStr(Msg("Стратегия %s больше не доступна").c_str(), strategy.c_str()));
                return false;
            }
        }
        const int mode = shareFree > 0 ? 1 : sharePortfolio > 0 ? 2 : 0;
        double last = 0;
        {
            std::lock_guard lock(securities->GetRowsLock());
            if (const CTRow* row = securities->FindRow(key)) last = DisplayNumber(*row, "ETC_LAST");
        }
        double price = P("MarketLimit") == "L" ? ParseDouble(P("Price")) : last;
        if (kind == 4) {
            bool listed = false;
            if (CTRowSet* reference = s.ReferenceSet("securities")) {
                std::lock_guard lock(reference->GetRowsLock());
                if (const CTRow* row = reference->FindRow(key)) {
                    listed = true;
                    price = std::max(0.0, DisplayNumber(*row, "baseprice"));
                    last = price;
                }
            }
            if (!listed) {
                Missing(InstrumentGoneText(key));
                return false;
            }
        }
        price = std::max(0.0, price);
        const std::string kLastPriceError =
            Msg("ОШИБКА: Невозможно получить цену последней сделки. Заявка не отправлена!");
        const std::string kRepoPriceError =
            Msg("ОШИБКА: Невозможно определить расчетную цену РЕПО. Заявка не отправлена!");
        // Without a price nothing can be computed: the order fails with the journal's text.
        if (kind == 3 && mode == 1 && buy && price == 0) {
            FailJournalled(kLastPriceError);
            return false;
        }
        if (kind == 4 && price == 0) {
            FailJournalled(kRepoPriceError);
            return false;
        }
        const int lot = o.GetLotSize();
        // Dividing by a zero price or lot would send orders of no sense.
        if (mode == 2 && price == 0) {
            FailJournalled(kind == 4 ? kRepoPriceError : kLastPriceError);
            return false;
        }
        // A strategy's limit of a buy is counted in lots too.
        if ((mode != 0 || (strategyLimit >= 0 && buy)) && lot <= 0) {
            FailJournalled(Msg("ОШИБКА: Размер лота инструмента не задан. Заявка не отправлена!"));
            return false;
        }
        double total = 0;
        {
            std::lock_guard lock(positions->GetRowsLock());
            for (Member& m : members) {
                const CTRow* row =
                    FindPositionRow(*positions, m.account, buy ? "SUR" : m.tradeAccount, buy ? "EQTV" : code);
                double p = 0;
                if (row) {
                    if (kind == 3)
                        p = DisplayNumber(*row, buy ? "PLANNEDPOSBUY" : "PLANNEDPOSSELL");
                    else
                        p = DisplayNumber(*row, "T0_CURRENTPOS") - DisplayNumber(*row, buy ? "ORDERBUY" : "ORDERSELL");
                }
                m.position = std::max(0.0, p);
                total += m.position;
            }
        }
        {
            std::lock_guard lock(portfolio->GetRowsLock());
            const bool equity = portfolio->GetHeader().FindColumn("EQUITY_ESTIMATION") >= 0;
            for (Member& m : members)
                for (int i = 0; i < portfolio->GetCount(); ++i) {
                    const CTRow& row = *portfolio->GetRow(i);
                    if (!SameText(row.GetTextByName("MEMBERID"), m.account)) continue;
                    m.valuation = DisplayNumber(row, equity ? "EQUITY_ESTIMATION" : "VALUATION");
                    break;
                }
        }
        name = kind == 3 ? "ORDER" : "CCP_REPO_ORDER";
        if (total == 0) return true;
        std::stable_sort(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return a.position > b.position; });
        const std::string savedVolume = P("Volume");
        std::string messages;
        auto report = [&](const std::string& text) {
            s.AddJournalRecord(1, text);
            messages += text + "\n";
        };
        for (const Member& m : members) {
            double lots = 0;
            if (mode == 0)
                lots = m.position / total * volume;
            else if (mode == 1)
                lots = (buy ? m.position / price : m.position) * shareFree / 100 / lot;
            else
                lots = sharePortfolio / 100 * m.valuation / price / lot;
            double count = std::floor(lots);
            if (count <= 0) continue;
            o.SetValue("Account", m.account);
            o.SetValue("FirmAccount", m.tradeAccount);
            o.SetValue("Volume", FormatStr("%.f", count));
            if (strategyLimit >= 0 && buy) {
                double current = 0, orders = 0;
                {
                    std::lock_guard lock(positions->GetRowsLock());
                    if (const CTRow* row = FindPositionRow(*positions, m.account, m.tradeAccount, code)) {
                        current = DisplayNumber(*row, kind == 4 ? "T0_CURRENTPOS" : "CURRENTPOS");
                        orders = DisplayNumber(*row, "ORDERBUY");
                    }
                }
                if (last <= 0) {
                    report(
                        FormatStr(Msg(kind == 4 ? "ОШИБКА: Невозможно получить расчетную цену РЕПО. Заявка для клиента "
                                                  "'%s' не отправлена!"
                                                : "ОШИБКА: Невозможно получить цену последней сделки. Заявка для "
                                                  "клиента '%s' не отправлена!")
                                      .c_str(),
                                  m.account.c_str()));
                    continue;
                }
                const double allowed =
                    std::floor((strategyLimit * m.valuation / (last * 100) - current - orders) / lot);
                if (allowed <= 0) {
                    report(FormatStr(Msg("ОШИБКА: Превышение ограничения стратегии для клиента '%s'. Заявка для "
                                         "данного клиента не отправлена!")
                                         .c_str(),
                                     m.account.c_str()));
                    continue;
                }
                if (count > allowed) {
                    report(FormatStr(Msg("ВНИМАНИЕ: Превышение ограничения стратегии для клиента '%s'. Отправлена "
                                         "заявка на %.f лотов (вместо %.f лотов)!")
                                         .c_str(),
                                     m.account.c_str(), allowed, count));
                    o.SetValue("Volume", FormatStr("%.f", allowed));
                }
            }
            o.SetKind(kind == 3 ? 0 : 22);
            std::string scratch;
            Entry(t, scratch, aspect);
            o.SetKind(kind);
            t += kTransactionSeparator;
        }
        m_warning = messages;
        o.SetValue("Volume", savedVolume);
        return true;
    }

    // ---- change and withdrawal
    void Change(std::string& t, std::string& name)
    {
        const int kind = o.GetKind();
        o.SetClientCodePrefix({});
        std::string text, scratchName, scratchAspect;
        if (kind != 35) {
            o.SetAction(kActionWithdraw);
            Withdrawal(text, scratchName);
        }
        o.SetAction(kActionEnter);
        std::string entryName;
        Entry(text, entryName, scratchAspect);
        o.SetClientCodePrefix({});
        o.SetAction(kActionChange);
        // Splices by building a new text: positions count from 0.
        auto insertAt12 = [&](const std::string& what) {
            if (text.size() >= 12) text = text.substr(0, 12) + what + text.substr(12);
        };
        switch (kind) {
        case 0:
        case 1:
        case 12:
        case 42:
        case 44:
        case 22:
        case 31:
        case 32:
        case 33: {
            std::string old;
            Np(old, "OldVolume", 10);
            insertAt12(old);
            name = kind == 22   ? "CHANGE_CCP_REPO_ORDER"
                   : kind == 31 ? "CHANGE_ZERNO_ORDER"
                   : kind == 32 ? "CHANGE_ZERNO_A_ORDER"
                   : kind == 33 ? "CHANGE_ZERNO_NA_ORDER"
                                : "CHANGE_ORDER";
            break;
        }
        case 13:
        case 14: name = "CHANGE_ORDER"; break;
        case 7: name = "CHANGE_STOP_ORDER"; break;
        case 8: name = "CHANGE_BIND_ORDER"; break;
        case 9: name = P("Link_Ext2") == "1" ? "CHANGE_EXTD_ORDER" : "CHANGE_COMB_ORDER"; break;
        case 10: name = "CHANGE_STEP_ORDER"; break;
        case 6: name = "CHANGE_NEGDEAL"; break;
        case 45:
            insertAt12(std::string(12, ' '));
            name = "CHANGE_NEGDEAL";
            break;
        case 34:
        case 36:
        case 37:
        case 38:
            // The withdrawal part's instrument goes: the number, then the entry text.
            if (text.size() >= 35) text = text.substr(0, 10) + text.substr(35);
            name = kind == 36 ? "CHANGE_STOP_ORDER" : kind == 38 ? "CHANGE_MULTILEG_ORDER" : "CHANGE_ORDER";
            break;
        case 35:
            if (text.size() >= 12) {
                std::string number;
                Np(number, "OrderNum", 10);
                text = text.substr(0, 2) + number + text.substr(12);
            }
            name = entryName;
            break;
        case 16:
        case 17:
        case 43:
            if (text.size() > 13) insertAt12(std::string(12, ' '));
            name = P("Repo") == "1" ? "CHANGE_REPO_NEGDEAL" : "CHANGE_NEGDEAL";
            break;
        case 15:
            if (text.size() > 13) insertAt12(std::string(44, ' '));
            name = P("Repo") == "1" ? "CHANGE_REPO_QUOTE" : "CHANGE_QUOTE";
            break;
        case 21:
        case 23:
        case 24:
        case 11:
            if (text.size() > 13) insertAt12(std::string(12, ' '));
            name = kind == 21   ? "CHANGE_EXT_REPO_NEGDEAL"
                   : kind == 23 ? "CHANGE_CCP_REPO_NEGDEAL"
                   : kind == 24 ? "CHANGE_BKT_REPO_NEGDEAL"
                                : "CHANGE_AUCTION_MKT_ORDER";
            break;
        default: break;  // no change transaction
        }
        t += text;
    }

    void Withdrawal(std::string& t, std::string& name)
    {
        const int kind = o.GetKind();
        if (IsOneOf(kind, {13, 14, 34, 36, 37, 38})) {
            Whole(t, "OrderNum", 10);
            if (kind >= 34) L(t, P("ISIN"), 25);
        } else if (kind == 35) {
            o.SetAction(kActionChange);
            std::string text;
            Change(text, name);
            o.SetAction(kActionWithdraw);
            if (text.size() >= 2) text[1] = '1';
            t += text;
            return;
        } else {
            Whole(t, "OrderNum", 12);
            if (kind == 6) t.append(12, ' ');
        }
        if (IsOneOf(kind, {0, 1, 11, 12, 13, 14, 22, 31, 32, 33, 34, 37, 38, 42, 44}))
            name = "WD_ORDER_BY_NUMBER";
        else if (kind == 7 || kind == 36)
            name = "WD_STOP_ORDER";
        else if (kind == 8)
            name = "WD_BIND_ORDER";
        else if (kind == 10)
            name = "WD_STEP_ORDER";
        else if (kind == 9)
            name = P("Link_Ext2") == "1" ? "WD_EXTD_ORDER" : "WD_COMB_ORDER";
        else if (kind == 6 || kind == 45)
            name = "WD_NEGDEALS";
        else if (IsOneOf(kind, {16, 17, 21, 23, 24, 43}))
            name = "WD_NEGDEAL";
        else if (kind == 15 || kind == 20)
            name = "WQ_QUOTE";
        else if (kind == 18)
            name = "WD_REPORT";
    }

    COrderData& o;
    OrderServices& s;
    const bool m_whole;
    std::string m_error;
    bool m_malformed = false;   // the error is a value its form would not take
    bool m_rowGone = false;     // the error names a row the whole answer lacks
    bool m_journalled = false;  // the error is in the journal already
    std::string m_warning;
};

TransactionBuild COrderData::BuildTransaction()
{
    // Whatever sends the order, it is built from one reference answer: a
    // reload under way is waited for, and none starts until the build is
    // done. The builder shows nothing meanwhile.
    const tables::ReferenceReading reading = m_services->HoldReferenceSets(true);
    const int kind = m_kind, action = m_action;
    TransactionBuild result = TransactionBuilder(*this, reading.Whole()).Run();
    m_kind = kind;
    m_action = action;
    return result;
}

}  // namespace kestra::orders
