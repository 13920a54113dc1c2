// The transaction builder's layouts: the fields of every kind's entry
// text in order, each written through its row of the notation table, and
// the change, execution, confirmation and withdrawal texts built from them.
#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/TransactionsBuilder.h"

namespace kestra::orders {

// Appends twelve characters in one of two forms. With `trim` the parts stand close together:
// prefix "AB" and code "C123" give "AB/C123" and five blanks. Without it each part has its own
// five columns, "AB   /C123 " and one blank, so the code starts at column 6. The method goes on
// after `Refuse`, so a refused order still passes through the lines below it.
void TransactionBuilder::ClientField(WrittenText& t, bool trim)
{
    // Nothing is cut to fit: cut, a code would name another client.
    const Shape shape = trim ? L(12) : L(5);
    // `Take` checks the code against the row of the form being written, so a code that fits twelve
    // characters may still be refused where only five are given to it.
    const std::string account = TrimRight(Take("Account", shape));
    const std::size_t at = t.size();
    // With no client the prefix is not looked at: the field is twelve blanks, which hold the place
    // of the fields after it, and no field is marked.
    if (account.empty()) {
        t.append(12, ' ');
        return;
    }
    // The prefix is the order's own if it has one, else the session's "Subrk" when "SubType" is
    // "1", else the client code itself. The last case gives "C123/C123", and the comparisons of
    // prefix and code below tell it from a real prefix.
    std::string prefix = o.GetClientCodePrefix();
    if (prefix.empty()) prefix = Session("SubType") == "1" ? Session("Subrk") : account;
    prefix = TrimRight(prefix);
    const FieldRow* row = FindFieldRow(o.GetKind(), "Account", shape.notation, shape.width);
    if (!trim) {
        // The code and its prefix take five characters each.
        if (prefix.size() > 5) Refuse("Account", prefix, FieldProblem::TooWide, 5);
        t += AlignLeft(AlignLeft(prefix, 5, ' ') + "/" + AlignLeft(account, 5, ' '), 12, ' ');
        if (row) t.Mark("Account", *row, at + 6, 5, 0);
        return;
    }
    // The code stands whole at the field's start, and its copy after the
    // "/" takes what room is left; a code of its own after a prefix (a
    // sub-broker's client) must stand whole too.
    const std::string field = prefix + "/" + account;
    // The "/" takes one character of the twelve. A prefix of 8 with a code of 5 makes 14, so the
    // code is refused with a width of 12 - 8 - 1 = 3. A prefix longer than 12 is itself what is
    // refused, with width 12.
    if (prefix != account && field.size() > 12) {
        const int room = std::max(0, 12 - static_cast<int>(prefix.size()) - 1);
        Refuse("Account", prefix.size() > 12 ? prefix : account, FieldProblem::TooWide, prefix.size() > 12 ? 12 : room);
    }
    t += AlignLeft(field, 12, ' ');
    // The client is the code after its prefix; where the prefix is the code
    // itself, the code at the field's start.
    if (row && prefix == account)
        t.Mark("Account", *row, at, std::min<std::size_t>(account.size(), 12), 0);
    else if (row && field.size() <= 12)
        t.Mark("Account", *row, at + prefix.size() + 1, account.size(), 0);
}

// The session's tag and a space share the eight characters with the trader's words: the tag "AB"
// leaves five of them. The mark covers all eight, tag included, so what is read back as
// "BrokerRef" is the whole field.
void TransactionBuilder::Comment(WrittenText& t)
{
    const std::string reference = Take("BrokerRef", L(8));
    const std::size_t at = t.size();
    t += AlignLeft(HasTag() ? Session("BrokerTag") + " " + reference : reference, 8, ' ');
    // The comment field goes as it stands, the session's tag before the
    // trader's words.
    if (const FieldRow* row = FindFieldRow(o.GetKind(), "BrokerRef", Notation::L, 8))
        t.Mark("BrokerRef", *row, at, 8, 0);
}

// Both branches fill twenty characters, either one comment of 20 or a client field of 12 and a
// comment of 8, so the fields after this part stand at the same place in either case. The short
// comment is used for a firm's staff too once the order has a client code.
void TransactionBuilder::RepoComment(WrittenText& t)
{
    if (s.UserRole() == "FIRMA" && P("Account").empty()) {
        Put(t, "BrokerRef", L(20));
    } else {
        ClientField(t, true);
        Put(t, "BrokerRef", L(8));
    }
}

// Chooses the text by the order's action. Only `Entry` can make the result false; the other texts
// report a refused field through the builder's error. True with nothing written means that the
// kind has no transaction for the action, as when a kind other than 7 is to be executed.
bool TransactionBuilder::Build(WrittenText& text, std::string& name, std::string& aspect)
{
    const int kind = o.GetKind();
    if (kind >= 0 && kind <= kLastOrderKind) aspect = TransactionAspect(kind);
    switch (o.GetAction()) {
    case kActionEnter: return Entry(text, name);
    case kActionChange: Change(text, name); return true;
    case kActionExecute:
        if (kind == 7) {
            Put(text, "OrderNum", R(12));
            name = "EXEC_STOP_ORDER";
        }
        return true;
    case kActionConfirm:
        if (IsOneOf(kind, {16, 17, 18, 19, 21, 23, 24, 37, 38, 43})) {
            // Confirming sends the text of an entry. The action is switched for the inner call,
            // which then goes to `Entry` and no deeper, and is put back before the result is
            // returned, so the order leaves as it came.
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

bool TransactionBuilder::Entry(WrittenText& t, std::string& name)
{
    const int kind = o.GetKind();
    // The splits return before the order number and the switch below: their text is made of member
    // orders, each with a run of its own, and their result is the only false this method gives.
    if (kind == 5) return IndexBasket(t, name);
    if (kind == 3 || kind == 4) return GroupSplit(t, name);
    // The number goes before every field of the layout, so all the offsets after it move by twelve
    // characters for an order with this mark.
    if (o.HasValidatedMark()) Put(t, "OrderNum", R(12));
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
    case 40: Forts(t, name); break;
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

// The fields have no separators, so each is found by its place alone. Up to the comment every kind
// takes the same 72 characters, and a part a kind does not use is filled with blanks or zeros, not
// left out. What follows the comment depends on the kind and the session, so the order of those
// steps decides where they land.
void TransactionBuilder::Order(WrittenText& t)
{
    const int k = o.GetKind();
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    // An order by sum is a market order whatever its form held.
    if (k == 1)
        PutValue(t, "MarketLimit", L(1), "M");
    else
        Put(t, "MarketLimit", L(1));
    t += "S";
    if (k == 2)
        t += " ";
    else
        Put(t, "ImmCancel", L(1));
    t += o.GetAccountMode() == COrderData::kFo ? " " : "P";
    Put(t, "SecurityKey", L(16));
    // An order by sum has neither price nor volume of its own: nine blanks and ten zeros take the
    // 19 characters those fields fill for the other kinds.
    if (k == 1) {
        t.append(9, ' ');
        t.append(10, '0');
    } else {
        Put(t, "Price", D(9));
        Put(t, "Volume", N(10));
    }
    // The literal is twelve characters, as wide as the client field it replaces, and the order's
    // "Account" is not read here for this kind. Kinds 7 to 10 take the client field with five
    // columns for each part.
    if (k == 12)
        t += "DEPOSIT     ";
    else
        ClientField(t, !(k >= 7 && k <= 10));
    Comment(t);
    if (IsOneOf(k, {0, 1, 2, 42, 44})) Put(t, "MMaker", L(1));
    // The layout names kind 42 too, but no swap is offered hidden lots.
    if (IsOneOf(k, {0, 2}) && o.IsHiddenQuantityAllowed()) Put(t, "Hidden", N(10));
    if (k == 1) t.append(10, '0');
    // The activation part is 23 characters at the end of the text: a sum of 16, a type of 1 and a
    // time of 6. It is written for three kinds only, in market mode 0 from interface version 18.
    const bool activation = IsOneOf(k, {0, 1, 2}) && Version() >= SVersion(18) && Mode() == 0;
    // An order by sum always has its sum, whether or not its layout writes it.
    if (k == 1 && !activation) Take("Sum", kRead);
    if (!activation) return;
    if (k == 1)
        Put(t, "Sum", D(16));
    else
        t.append(16, ' ');
    // A type the order has decides over the time. With no type, a time alone makes the type "T";
    // with neither, the type goes out empty and the time as blanks. Type "C" with a time of 120000
    // sends "C" and six blanks.
    bool timePresent = Has("ActivationTime");
    std::string type;
    if (Has("ActivationType")) {
        type = P("ActivationType");
        // The closing auction has no time, and an order without an
        // activation none either: a time the order still holds from before
        // (the trader's, for a kind that offers it) is not sent with it.
        if (type == "C" || EmptyValue(type)) timePresent = false;
    } else if (timePresent) {
        type = "T";
    }
    PutValue(t, "ActivationType", L(1), type);
    if (!timePresent) {
        t.append(6, ' ');
        return;
    }
    Put(t, "ActivationTime", L(6));
}

// Follows the text of `Order` with 119 characters common to the four kinds, and then the linked
// part. Kind 7 has no linked part and ends there; the others differ in how many fields they add,
// and the name given here goes with that length.
void TransactionBuilder::Stop(WrittenText& t, std::string& name)
{
    const int k = o.GetKind();
    Put(t, "StopCondition", L(1));
    Put(t, "StopPrice", D(9));
    Put(t, "StopAction", L(1));
    Put(t, "StopDate", R(8));
    Put(t, "StopMsg", L(50));
    Put(t, "StopEmail", L(50));
    if (k == 7) {
        name = "STOP_ORDER";
    } else if (k == 9) {
        Put(t, "Link_Compare", L(1));
        Put(t, "Link_StopPrice", D(9));
        Put(t, "Link_BuySell", L(1));
        Put(t, "Link_Volume", N(10));
        // This flag is not written, yet it decides both the name and whether a second linked set
        // follows. `Decides` keeps it with the text for that reason. `Change` and `Withdrawal`
        // choose their names by the same value, so the three must agree on what "1" means.
        if (Decides("Link_Ext2") == "1") {
            name = "EXTD_ORDER";
            return;
        }
        Put(t, "Link_Compare2", L(1));
        Put(t, "Link_StopPrice2", D(9));
        Put(t, "Link_BuySell2", L(1));
        Put(t, "Link_Volume2", N(10));
        name = "COMB_ORDER";
    } else {
        // For the linked condition below, "G" in the stop gives "L", and any other value, an empty
        // one included, gives "G".
        name = k == 8 ? "BIND_ORDER" : "STEP_ORDER";
        // The linked order's condition is the opposite of the stop's, and
        // it sells: the kind says so, whatever the order held.
        PutValue(t, "Link_Compare", L(1), P("StopCondition") == "G" ? "L" : "G");
        Put(t, "Link_StopPrice", D(9));
        PutValue(t, "Link_BuySell", L(1), "S");
        Put(t, "Link_Volume", N(10));
        if (k == 10) {
            Put(t, "PriceStep", D(9));
            Put(t, "StopPriceStep", D(9));
        }
    }
}

// The client code takes five characters, the separator one and the comment fourteen, twenty in
// all. The price is not left out for any case here, unlike in `Addressed`.
void TransactionBuilder::NegDeal(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    t += o.GetAccountMode() == COrderData::kFo ? " " : "P";
    Put(t, "SecurityKey", L(16));
    Put(t, "Price", D(9));
    Put(t, "Volume", N(10));
    Put(t, "Account", L(5));
    // The separator's place is always filled: a slash after a code, a blank when the code is empty
    // or only blanks, so the comment starts at the same column.
    t += TrimRight(P("Account")).empty() ? " " : "/";
    Put(t, "BrokerRef", L(14));
    t.append(10, ' ');
    Put(t, "CpFirmId", L(12));
}

void TransactionBuilder::Auction(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "SecurityKey", L(16));
    ClientField(t, true);
    Put(t, "BrokerRef", L(8));
    // Only the notation changes with the interface version. The width stays 16, so the closing
    // blanks do not move.
    Put(t, "Sum", Version() < SVersion(18) ? N(16) : D(16));
    t.append(12, ' ');
}

void TransactionBuilder::Rts(WrittenText& t)
{
    Put(t, "Type", L(1));
    Put(t, "IssueId", R(10));
    Put(t, "IssueName", L(7));
    Put(t, "FirmId", R(10));
    Put(t, "FirmName", L(7));
    Put(t, "Price", D(16));
    Put(t, "Qty", R(16));
    Put(t, "PayCond", L(1));
    t.append(11, ' ');
    Put(t, "Memo", L(20));
    Put(t, "ExtId", R(10));
    Put(t, "SettlPair", L(7));
    t += "001";
    Put(t, "OrderType", R(3));
    Put(t, "ChangeCatalyst", L(1));
    Put(t, "TypeCatalyst", L(1));
    // Within this layout the three characters here are all that tells kind 13 from kind 14; both
    // go out under the same name.
    t += o.GetKind() == 13 ? "001" : "000";
    Put(t, "AON", R(3));
    Put(t, "ActPrice", D(16));
    Put(t, "MaxAsset", D(26));
}

void TransactionBuilder::Quote(WrittenText& t, std::string& name)
{
    Put(t, "BuySell", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Price", D(9));
    Put(t, "Volume", N(10));
    Put(t, "SettleCode", L(3));
    t += "N";
    // A REPO quote puts a rate and nine blanks before the closing twelve blanks, so it is 70
    // characters long against 52 for a plain quote. The flag itself is not in the text, so it is
    // read through `Decides`.
    if (Decides("Repo") == "1") {
        Put(t, "Rate", D(9));
        t.append(9, ' ');
        name = "REPO_QUOTE";
    } else {
        name = "QUOTE";
    }
    t.append(12, ' ');
}

// Writes one of three tails after the partner: that of market mode 2, that of a REPO deal, or that
// of a plain deal. The mode is looked at first, so in mode 2 the "Repo" flag has no part in the
// text or its name.
void TransactionBuilder::Addressed(WrittenText& t, std::string& name)
{
    const int k = o.GetKind();
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Partner", L(12));
    if (Mode() == 2) {
        Put(t, "Price", D(9));
        Put(t, "Volume", N(10));
        ClientField(t, true);
        Put(t, "BrokerRef", L(8));
        Put(t, "MatchRef", L(10));
        Put(t, "SettleCode", L(12));
        t.append(24, ' ');
        if (Version() >= SVersion(24)) {
            // From version 24 nine more characters close the text. Kind 43 fills them with its
            // base price, trimmed before its row checks it; the others send blanks of the same
            // width.
            if (k == 43)
                PutValue(t, "BasePrice", D(9), Trim(P("BasePrice")));
            else
                t.append(9, ' ');
        }
        name = "NEGDEAL";
        return;
    }
    // Kind 17 sends no price, only its nine blanks. Its sum goes into the long tail at the end of
    // this method, which is written in market mode 0 from version 15.2 for a deal that is not
    // REPO.
    if (k == 17)
        t.append(9, ' ');
    else
        Put(t, "Price", D(9));
    Put(t, "Volume", N(10));
    ClientField(t, true);
    Put(t, "BrokerRef", L(8));
    Put(t, "MatchRef", L(10));
    Put(t, "SettleCode", L(3));
    t.append(12, ' ');
    Put(t, "Compensation", D(9));
    if (Decides("Repo") == "1") {
        Put(t, "Rate", D(9));
        t.append(9, ' ');
        name = "REPO_NEGDEAL";
        return;
    }
    name = "NEGDEAL";
    // The settlement code has already gone out in three characters; the long tail repeats it in
    // twelve, each time checked by the row of that width. The tail adds 64 characters: 12, 36
    // blanks and 16 for the sum or its blanks.
    if (Mode() == 0 && Version() >= SVersion(15, 2)) {
        Put(t, "SettleCode", L(12));
        t.append(36, ' ');
        if (k == 17)
            Put(t, "Sum", D(16));
        else
            t.append(16, ' ');
    }
}

// Splits "Reports" at commas and each entry at its first colon: "123:B,,456" gives 123 with flag B
// and 456 with an empty flag, the empty piece being skipped. Only the value as a whole is checked
// here; the numbers and flags are checked when `PutEntries` writes them.
std::vector<TransactionBuilder::ReportEntry> TransactionBuilder::ReportEntries()
{
    std::vector<ReportEntry> out;
    std::string rest = Take("Reports", kRead);
    while (!rest.empty()) {
        std::string entry = CutToken(rest, ',');
        if (entry.empty()) continue;
        const auto colon = entry.find(':');
        out.push_back({entry.substr(0, colon), colon == std::string::npos ? std::string() : entry.substr(colon + 1)});
    }
    return out;
}

// Each entry takes 13 characters, a number of 12 and a flag of 1, both under the parameter
// "Reports" but through different rows.
void TransactionBuilder::PutEntries(WrittenText& t, const std::vector<ReportEntry>& entries)
{
    for (const ReportEntry& e : entries) {
        PutValue(t, "Reports", N(12), e.number);
        PutValue(t, "Reports", L(1), e.flag);
    }
}

// The count is written through a row of "Reports" as well, so it is checked like a value of the
// order. Two digits hold up to 99 entries.
void TransactionBuilder::PutCount(WrittenText& t, std::size_t n) { PutValue(t, "Reports", N(2), std::to_string(n)); }

// From version 15 one layout takes a list of any length the count can hold. Before it there are
// two fixed layouts, for two and for four entries, and the total value and quantity are sent with
// them.
void TransactionBuilder::Report(WrittenText& t, std::string& name)
{
    const std::vector<ReportEntry> entries = ReportEntries();
    if (Version() >= SVersion(15)) {
        name = Decides("ComplexReport") == "Y" ? "COMPLEX_REPORT" : "REPORT";
        PutCount(t, entries.size());
        Put(t, "ClearingType", L(1));
        PutEntries(t, entries);
        return;
    }
    // The older layouts have no form for no entries or for more than four. Both the text and the
    // name are emptied, which also takes out an order number `Entry` may have put first.
    if (entries.empty() || entries.size() > 4) {
        t.clear();
        name.clear();
        return;
    }
    Put(t, "TotalValue", D(16));
    // The quantity is written by its row, and the side is then read from the same value: -5 gives
    // "S", while 5 and 0 give "B".
    Put(t, "TotalQty", N(10));
    // The side is the net quantity's sign, as its field read it.
    t += TakeNumber("TotalQty", N(10)).Negative() ? "S" : "B";
    name = entries.size() <= 2 ? "REPORT_2" : "REPORT_4";
    // The count is that of the real entries, taken before the filling below. Three entries go out
    // as "REPORT_4" with a count of 3 and four entries in the text.
    PutCount(t, entries.size());
    PutEntries(t, entries);
    // The layout takes two or four entries: one of zeros, with the first
    // entry's flag, completes it.
    if (entries.size() % 2 == 1) PutEntries(t, {{"0", entries.front().flag}});
}

// The list goes last because its length varies; the count before it tells how many 13-character
// entries follow.
void TransactionBuilder::CancelTrade(WrittenText& t)
{
    const std::vector<ReportEntry> entries = ReportEntries();
    PutCount(t, entries.size());
    Put(t, "CompVal", D(16));
    Put(t, "CompBuySell", L(1));
    PutEntries(t, entries);
}

// The settlement code is sent twice, in 3 characters and at the end in 12, so each width needs its
// own row for "SettleCode". The client and comment come from `RepoComment`, which keeps this part
// at twenty characters.
void TransactionBuilder::RepoDeal(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Partner", L(12));
    Put(t, "Volume", N(10));
    RepoComment(t);
    Put(t, "MatchRef", L(10));
    Put(t, "SettleCode", L(3));
    t.append(12, ' ');
    Put(t, "Compensation", D(9));
    Put(t, "Rate", D(9));
    Put(t, "RepoOrderValue", D(16));
    Put(t, "Term", N(4));
    Put(t, "Discount", D(9));
    Put(t, "DiscountMin", D(9));
    Put(t, "DiscountMax", D(9));
    Put(t, "BlockSecurities", L(1));
    Put(t, "SettleCode", L(12));
}

// The amount has three places, and the way of entry decides which are filled. By lots: the volume
// in 10, sixteen blanks for the sum, the volume again in 16. By sum: ten zeros, the sum in 16,
// sixteen zeros. The text has the same length both ways.
void TransactionBuilder::CcpRepo(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    Put(t, "MarketLimit", L(1));
    t += "S";
    Put(t, "ImmCancel", L(1));
    t += "P";
    Put(t, "MMaker", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Price", D(9));
    // The way it was entered stays with the order.
    Take("ValueEntryType", kRead);
    const bool byQuantity = !EnteredBySum();
    // `EnteredBySum` looks at this field id before "ValueEntryType", so setting it fixes the
    // choice: what asks after this point gets the answer the text was written by. It is set for
    // both ways, 1031 for lots and 1033 for the sum.
    o.SetAmountFieldId(byQuantity ? 1031 : 1033);
    if (byQuantity)
        Put(t, "Volume", N(10));
    else
        t.append(10, '0');
    ClientField(t, true);
    // The comment is eight characters with or without a tag. Here the tag has six columns of its
    // own and the trader's words are checked against a width of two, unlike in `Comment`, where
    // the tag and the words share the field.
    if (HasTag()) {
        t += AlignLeft(Session("BrokerTag"), 6, ' ');
        Put(t, "BrokerRef", L(2));
    } else {
        Put(t, "BrokerRef", L(8));
    }
    if (byQuantity)
        t.append(16, ' ');
    else
        Put(t, "Sum", D(16));
    t.append(12, ' ');
    Put(t, "Account", L(12));
    if (byQuantity)
        Put(t, "Volume", N(16));
    else
        t.append(16, '0');
    t.append(12, ' ');
    Put(t, "LSecCode", L(12));
}

void TransactionBuilder::CcpRepoAddressed(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Partner", L(12));
    Put(t, "Volume", N(10));
    RepoComment(t);
    Put(t, "MatchRef", L(10));
    Put(t, "SettleCode", L(12));
    t.append(12, ' ');
    Put(t, "Rate", D(9));
    Put(t, "RepoOrderValue", D(16));
    Put(t, "Term", N(4));
    t.append(12, ' ');
    Put(t, "Account", L(12));
    // Added at the very end, so the older and the newer text agree in every field before it.
    if (Version() >= SVersion(20)) Put(t, "Discount", D(9));
}

void TransactionBuilder::BasketRepo(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Partner", L(12));
    // Twenty characters either way, as in `RepoComment`, but the role alone decides. A client code
    // the order holds still goes out in the "Account" field further on.
    if (s.UserRole() == "FIRMA") {
        Put(t, "BrokerRef", L(20));
    } else {
        ClientField(t, true);
        Put(t, "BrokerRef", L(8));
    }
    Put(t, "MatchRef", L(10));
    Put(t, "SettleCode", L(12));
    t.append(12, ' ');
    Put(t, "Rate", D(9));
    Put(t, "RepoOrderValue", D(16));
    Put(t, "Term", N(4));
    t.append(12, ' ');
    Put(t, "Account", L(12));
    Put(t, "LSecCode", L(12));
}

void TransactionBuilder::MoneyTransfer(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    t += "S";
    Put(t, "SecurityKey", L(16));
    // A fixed field like the others: a login shorter than seven
    // characters must not pull the volume and what follows forward.
    t += AlignLeft(OwnFirmCode(s), 12, ' ');
    Put(t, "Volume", N(10));
    // Version 20 adds two pieces of twenty characters, the comment before "CPAccount" and the
    // blanks after it, so "CPAccount" itself starts twenty characters later.
    const bool v20 = Version() >= SVersion(20);
    if (v20) Put(t, "BrokerRef", L(20));
    Put(t, "CPAccount", L(12));
    if (v20) t.append(20, ' ');
    t.append(24, ' ');
    Put(t, "TransferType", L(1));
}

void TransactionBuilder::Limits(WrittenText& t, std::string& name)
{
    // An empty optional value writes nothing, not blanks: without "Limit2" the "AllowBreach" flag
    // of kind 26 follows "Limit2Set" directly, 17 characters earlier than with it.
    auto optional = [&](std::string_view param, int n) {
        if (!EmptyValue(P(param))) Put(t, param, D(n));
    };
    switch (o.GetKind()) {
    case 26:
        name = "SET_LIMIT2";
        Put(t, "Currency", L(4));
        Put(t, "Tag", L(4));
        Put(t, "BankAccID", L(12));
        Put(t, "Limit2Set", L(1));
        optional("Limit2", 17);
        Put(t, "AllowBreach", L(1));
        break;
    case 27:
        name = "SET_BANKACC_FULLCOVERED";
        Put(t, "BankAccID", L(12));
        Put(t, "FullCoveredBuy", L(1));
        break;
    case 28:
        name = "SET_HOLD_FCLIMIT2";
        Put(t, "TrdAccID", L(12));
        Put(t, "Seccode", L(12));
        Put(t, "Limit2Set", L(1));
        optional("Limit2", 16);
        Put(t, "AllowBreach", L(1));
        break;
    case 29:
        name = "SET_TRDACC_FULLCOVERED";
        Put(t, "TrdAccID", L(12));
        Put(t, "FullCoveredSell", L(1));
        break;
    case 30:
        name = "SET_RM_PRICERANGE_FIRM";
        Put(t, "TrdAccID", L(12));
        Put(t, "Asset", L(12));
        optional("Kuser", 16);
        break;
    }
}

void TransactionBuilder::Grain(WrittenText& t, std::string& name)
{
    const int k = o.GetKind();
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    // Two blanks stand for the two one-character fields kind 31 does not have, which keeps "AON"
    // in its column. The partner further on is not filled in this way: only kind 32 has its twelve
    // characters.
    if (k == 31) {
        t.append(2, ' ');
    } else {
        Put(t, "PostBasis", L(1));
        Put(t, "CarOrder", L(1));
    }
    Put(t, "AON", L(1));
    Put(t, "PostCond", L(1));
    Put(t, "SecurityKey", L(16));
    if (k == 32) Put(t, "Partner", L(12));
    Put(t, "Price", D(9));
    Put(t, "Volume", N(10));
    Put(t, "Elevator", L(12));
    // Written raw, with no width, so this field must stay the last one: anything after it would
    // have no fixed column.
    Put(t, "BrokerRef", kRaw);
    name = k == 31 ? "ZERNO_ORDER" : k == 32 ? "ZERNO_A_ORDER" : "ZERNO_NA_ORDER";
}

void TransactionBuilder::Transfer(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "SecurityKey", L(16));
    const std::string partner = P("Partner");
    // Without a partner the transfer names the user's own firm. The code goes through the
    // partner's row, so it is checked and marked as a typed one would be.
    PutValue(t, "Partner", L(12), EmptyValue(partner) ? OwnFirmCode(s) : partner);
    Put(t, "Qty", R(10));
    const bool v24 = Version() >= SVersion(24);
    if (v24) Put(t, "Remark", L(20));
    Put(t, "PartnerAccount", L(12));
    if (v24) {
        Put(t, "CpRemark", L(20));
        Put(t, "ClientCode", L(12));
        Put(t, "CpClientCode", L(12));
    }
}

// Begins as `NegDeal` does, with the same twenty characters for client, separator and comment. It
// differs in what follows: twelve blanks, the match reference and the partner.
void TransactionBuilder::DerivativesDeal(WrittenText& t)
{
    Put(t, "FirmAccount", L(12));
    Put(t, "BuySell", L(1));
    Put(t, "SecurityKey", L(16));
    Put(t, "Price", D(9));
    Put(t, "Volume", N(10));
    Put(t, "Account", L(5));
    t += TrimRight(P("Account")).empty() ? " " : "/";
    Put(t, "BrokerRef", L(14));
    t.append(12, ' ');
    Put(t, "MatchRef", L(10));
    Put(t, "Partner", L(12));
}

void TransactionBuilder::DerivativesLimits(WrittenText& t, std::string& name)
{
    switch (o.GetKind()) {
    case 46:
        name = "SET_POSLIMIT_TRDACC";
        Put(t, "Firm", L(12));
        Put(t, "FirmAccount", L(12));
        // The field has 12 characters where the other layouts give the whole key 16, so only the
        // part `SecurityCodeOf` takes from the key is written and checked.
        PutValue(t, "SecurityKey", L(12), std::string(SecurityCodeOf(P("SecurityKey"))));
        Put(t, "LimitBuy", R(12));
        Put(t, "LimitSell", R(12));
        Put(t, "Control", L(1));
        Put(t, "ForceReduce", L(1));
        break;
    case 47:
        name = "SET_CBPLIMIT_TRDACC";
        Put(t, "FirmAccount", L(12));
        Put(t, "Amount", R(16));
        Put(t, "Control", L(1));
        Put(t, "ControlVM", L(1));
        Put(t, "ControlForceReduce", L(1));
        Put(t, "ControlAbsValue", L(1));
        break;
    case 48:
        name = "SET_DMCASHREQUESTED";
        Put(t, "FirmAccount", L(12));
        Put(t, "Curr", L(4));
        Put(t, "Amount", R(16));
        break;
    }
}

// The fields come from the table of the kind and not from code here. Each still goes through
// `Put`, so it is checked and marked like a field of the other layouts; only the head is written
// as it stands.
void TransactionBuilder::Forts(WrittenText& t, std::string& name)
{
    const FortsLayout& layout = FortsLayoutOf(o.GetKind());
    t += layout.head;
    for (const FortsField& f : layout.fields)
        Put(t, f.param, {f.notation, f.width});
    name = layout.name;
    // Withdrawing all orders: the futures' name only for a market said to be futures.
    if (o.GetKind() == 40 && Decides("IsOptMarket") != "0") name = "OPT_DEL_USER_ORDERS";
}

// Joins the withdrawal text, which starts with the order number, and the entry text in a local
// buffer, then puts in or takes out what the change layout of the kind needs between them. The
// order's action is switched for each part and ends as change. The parts' own names are dropped,
// except for kind 35.
void TransactionBuilder::Change(WrittenText& t, std::string& name)
{
    const int kind = o.GetKind();
    // Emptied before the parts are built and again after them, so `ClientField` chooses the prefix
    // from the session or the code and no prefix set for another text stays on the order.
    o.SetClientCodePrefix({});
    WrittenText text;
    std::string scratchName;
    // For kind 35 `Withdrawal` itself calls this method, so calling it here would never end. The
    // text of this kind is the entry alone.
    if (kind != 35) {
        o.SetAction(kActionWithdraw);
        Withdrawal(text, scratchName);
    }
    o.SetAction(kActionEnter);
    std::string entryName;
    Entry(text, entryName);
    o.SetClientCodePrefix({});
    o.SetAction(kActionChange);
    // Splices by building a new text: positions count from 0.
    auto insertAt12 = [&](const WrittenText& what) {
        // Twelve is the width of the number `Withdrawal` writes first, so the piece lands between
        // the number and the entry's first field. A text shorter than that has no such place and
        // is left as it is.
        if (text.size() >= 12) text.Insert(12, what);
    };
    auto blanks = [](std::size_t n) {
        WrittenText b;
        b.append(n, ' ');
        return b;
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
        WrittenText old;
        Put(old, "OldVolume", N(10));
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
    case 9: name = Decides("Link_Ext2") == "1" ? "CHANGE_EXTD_ORDER" : "CHANGE_COMB_ORDER"; break;
    case 10: name = "CHANGE_STEP_ORDER"; break;
    // No splice is needed, as `Withdrawal` has already put twelve blanks after the number for kind
    // 6. It does not do so for kind 45, so the blanks are put in there.
    case 6: name = "CHANGE_NEGDEAL"; break;
    case 45:
        insertAt12(blanks(12));
        name = "CHANGE_NEGDEAL";
        break;
    // These kinds begin with a number of 10 and an instrument of 25, so the entry text starts at
    // 35. Taking out 25 characters from position 10 leaves the number directly before it.
    case 34:
    case 36:
    case 37:
    case 38:
        // The withdrawal part's instrument goes: the number, then the entry text.
        if (text.size() >= 35) text.Erase(10, 25);
        name = kind == 36 ? "CHANGE_STOP_ORDER" : kind == 38 ? "CHANGE_MULTILEG_ORDER" : "CHANGE_ORDER";
        break;
    case 35:
        // The entry's first two characters stay, and the ten after them are overwritten with the
        // order number. The length does not change, so no later field moves. The name stays that
        // of the entry.
        if (text.size() >= 12) {
            WrittenText number;
            Put(number, "OrderNum", N(10));
            text.Replace(2, 10, number);
        }
        name = entryName;
        break;
    case 16:
    case 17:
    case 43:
        if (text.size() > 13) insertAt12(blanks(12));
        name = Decides("Repo") == "1" ? "CHANGE_REPO_NEGDEAL" : "CHANGE_NEGDEAL";
        break;
    case 15:
        if (text.size() > 13) insertAt12(blanks(44));
        name = Decides("Repo") == "1" ? "CHANGE_REPO_QUOTE" : "CHANGE_QUOTE";
        break;
    case 21:
    case 23:
    case 24:
    case 11:
        if (text.size() > 13) insertAt12(blanks(12));
        name = kind == 21   ? "CHANGE_EXT_REPO_NEGDEAL"
               : kind == 23 ? "CHANGE_CCP_REPO_NEGDEAL"
               : kind == 24 ? "CHANGE_BKT_REPO_NEGDEAL"
                            : "CHANGE_AUCTION_MKT_ORDER";
        break;
    default: break;  // no change transaction
    }
    t += text;
}

// For most kinds the text is the order number, in ten or twelve characters, with an instrument or
// blanks after it for some. `Change` counts its positions from these widths, so a width changed
// here must be changed there too.
void TransactionBuilder::Withdrawal(WrittenText& t, std::string& name)
{
    const int kind = o.GetKind();
    if (IsOneOf(kind, {13, 14, 34, 36, 37, 38})) {
        Put(t, "OrderNum", R(10));
        if (kind >= 34) Put(t, "ISIN", L(25));
    } else if (kind == 35) {
        // Kind 35 is withdrawn with its change text, altered in one character. `Change` leaves the
        // action at change, so it is set back here, and the name it gave is kept by returning
        // before the names below.
        o.SetAction(kActionChange);
        WrittenText text;
        Change(text, name);
        o.SetAction(kActionWithdraw);
        // Position 1 is the second character, which lies before the order number that `Change`
        // writes from position 2 on.
        if (text.size() >= 2) text.SetChar(1, '1');
        t += text;
        return;
    } else {
        Put(t, "OrderNum", R(12));
        if (kind == 6) t.append(12, ' ');
    }
    // The name depends on the kind alone, except for kind 9. A kind in none of these lists, such
    // as 2 or 19, gets no name here although its number is in the text.
    if (IsOneOf(kind, {0, 1, 11, 12, 13, 14, 22, 31, 32, 33, 34, 37, 38, 42, 44}))
        name = "WD_ORDER_BY_NUMBER";
    else if (kind == 7 || kind == 36)
        name = "WD_STOP_ORDER";
    else if (kind == 8)
        name = "WD_BIND_ORDER";
    else if (kind == 10)
        name = "WD_STEP_ORDER";
    else if (kind == 9)
        name = Decides("Link_Ext2") == "1" ? "WD_EXTD_ORDER" : "WD_COMB_ORDER";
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
