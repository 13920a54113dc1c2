// The transaction builder's layouts: the fields of every kind's entry
// text in order, and the change, execution, confirmation and withdrawal
// texts built from them.
#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/TransactionsBuilder.h"

namespace kestra::orders {

std::string TransactionBuilder::ClientField(bool trim) const
{
    std::string account = TrimRight(P("Account"));
    if (account.empty()) return std::string(12, ' ');
    if (!trim) account = AlignLeft(account, 5, ' ');
    std::string prefix = o.GetClientCodePrefix();
    if (prefix.empty()) prefix = Session("SubType") == "1" ? Session("Subrk") : account;
    prefix = trim ? TrimRight(prefix) : AlignLeft(prefix, 5, ' ');
    return AlignLeft(prefix + "/" + account, 12, ' ');
}

void TransactionBuilder::Comment(std::string& t) const
{
    if (HasTag())
        L(t, Session("BrokerTag") + " " + P("BrokerRef"), 8);
    else
        L(t, P("BrokerRef"), 8);
}

void TransactionBuilder::RepoComment(std::string& t) const
{
    if (s.UserRole() == "FIRMA" && P("Account").empty()) {
        L(t, P("BrokerRef"), 20);
    } else {
        t += ClientField(true);
        L(t, P("BrokerRef"), 8);
    }
}

void TransactionBuilder::OptionalDec(std::string& t, std::string_view name, int n, Sign sign)
{
    if (P(name).empty())
        t.append(static_cast<std::size_t>(n), ' ');
    else
        Dec(t, name, n, sign);
}

void TransactionBuilder::OptionalD(std::string& t, std::string_view name, int n, int d)
{
    if (P(name).empty())
        t.append(static_cast<std::size_t>(n), ' ');
    else
        Dp(t, name, n, d);
}

void TransactionBuilder::RepoRate(std::string& t)
{
    Dp(t, "Rate", 9, AtoI(Session("RepoRateType")) == 3 ? o.GetDecimals() : 2, Sign::Kept);
}

bool TransactionBuilder::Build(std::string& text, std::string& name, std::string& aspect)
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

bool TransactionBuilder::Entry(std::string& t, std::string& name, std::string& aspect)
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

void TransactionBuilder::Order(std::string& t)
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

void TransactionBuilder::Stop(std::string& t, std::string& name)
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

void TransactionBuilder::NegDeal(std::string& t)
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

void TransactionBuilder::Auction(std::string& t)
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

void TransactionBuilder::Rts(std::string& t)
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

void TransactionBuilder::Quote(std::string& t, std::string& name)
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

void TransactionBuilder::Addressed(std::string& t, std::string& name)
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

std::vector<TransactionBuilder::ReportEntry> TransactionBuilder::ReportEntries() const
{
    std::vector<ReportEntry> out;
    std::string rest = P("Reports");
    while (!rest.empty()) {
        std::string entry = CutToken(rest, ',');
        if (entry.empty()) continue;
        const auto colon = entry.find(':');
        out.push_back({entry.substr(0, colon), colon == std::string::npos ? std::string() : entry.substr(colon + 1)});
    }
    return out;
}

void TransactionBuilder::PutEntry(std::string& t, const ReportEntry& e)
{
    N(t, "Reports", e.number, 12, Sign::Zeroed);
    L(t, e.flag, 1);
}

void TransactionBuilder::Report(std::string& t, std::string& name)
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

void TransactionBuilder::CancelTrade(std::string& t)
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

void TransactionBuilder::RepoDeal(std::string& t)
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

void TransactionBuilder::CcpRepo(std::string& t)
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

void TransactionBuilder::CcpRepoAddressed(std::string& t)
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

void TransactionBuilder::BasketRepo(std::string& t)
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

void TransactionBuilder::MoneyTransfer(std::string& t)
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

void TransactionBuilder::Limits(std::string& t, std::string& name)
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

void TransactionBuilder::Grain(std::string& t, std::string& name)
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

void TransactionBuilder::Transfer(std::string& t)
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

void TransactionBuilder::DerivativesDeal(std::string& t)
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

void TransactionBuilder::DerivativesLimits(std::string& t, std::string& name)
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

void TransactionBuilder::Change(std::string& t, std::string& name)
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

void TransactionBuilder::Withdrawal(std::string& t, std::string& name)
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
}  // namespace kestra::orders
