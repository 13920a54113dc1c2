// The order export line ("NAME=value;..."), its reader, and the older
// positional order record, with the texts the import dialog shows.
#include "terminal/orders/OrderFileLines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/VarStorage.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/RowText.h"

namespace kestra::orders {

namespace {

using cp1251::EqualNoCase;
using cp1251::Upper;

// ExportLine asks this first, so a kind outside the list, such as 18, gets no line at all. A kind
// added here also needs its word in ActionWord and its pairs in ExportLine.
bool Exportable(int kind)
{
    return (kind >= 0 && kind <= 5) || (kind >= 7 && kind <= 12) || (kind >= 15 && kind <= 17) ||
           (kind >= 20 && kind <= 25) || kind == 39 || kind == 42 || kind == 43;
}

// Picks the branch of ExportLine that writes the partner, settlement and repo pairs and returns
// before TYPE. The set matches the kinds to which ActionWord gives NEW_RPS, NEW_REPOM or NEW_BKT,
// so the two must change together.
bool NegotiatedKind(int kind)
{
    return kind == 15 || kind == 16 || kind == 17 || kind == 20 || kind == 21 || kind == 23 || kind == 24 || kind == 43;
}

// Several kinds share one word, so the word alone does not bring a kind back. Read settles it from
// the board and the other pairs: 0, 1 and 22 are all written NEW_ORDER, the board tells 22 from
// the rest, and ORDER_SUM turns 0 into 1.
const char* ActionWord(int kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 22: return "NEW_ORDER";
    case 3: return "NEW_PORTF";
    case 4: return "NEW_PORTF_CP";
    case 5: return "NEW_IDX";
    case 11: return "NEW_MARKET";
    case 15:
    case 16:
    case 17:
    case 43: return "NEW_RPS";
    case 20:
    case 21:
    case 23: return "NEW_REPOM";
    case 24: return "NEW_BKT";
    default: return "NEW_STOP";
    }
}

// The words are those that Other accepts in STOP_ORDER_KIND. A null result tells ExportLine to
// leave out the whole block of stop pairs.
const char* StopWord(int kind)
{
    switch (kind) {
    case 7: return "STOP";
    case 8: return "LINKED";
    case 9: return "EXT";
    case 10: return "FLOAT";
    default: return nullptr;
    }
}

// Works on its own copy, so the caller's text stays as it was: "101,5" comes back as "101.5".
// Every comma is replaced, so a comma used to group thousands would become a point too.
std::string Points(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

// The basket of an index order holds separator bytes: in a file line they
// travel escaped as in the pocket text.
std::string IndexTableForLine(std::string_view value) { return EscapePocketField(value); }

// A file line may hold no byte below 0x20 but the escape of an index basket.
bool HasControlBytes(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        // Letters of the Windows-1251 Cyrillic range lie above 0x7F and are negative where char is
        // signed. Without the cast they would compare as below 0x20 and a Russian comment would be
        // refused.
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && c != kPocketEscape) || b == 0x7F;
    });
}

// The name of the first pair that a line names twice with different
// values, read as the line's pairs are (names trimmed and in capitals,
// values trimmed); empty when there is none.
std::string KeyGivenTwice(std::string_view line)
{
    std::vector<std::pair<std::string, std::string>> seen;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t eq = line.find('=', pos);
        // Text after the last pair that has no "=" ends the scan and counts as no duplicate.
        if (eq == std::string_view::npos) break;
        std::string name = Upper(Trim(line.substr(pos, eq - pos)));
        std::size_t end = line.find(';', eq + 1);
        if (end == std::string_view::npos) end = line.size();
        std::string value = Trim(line.substr(eq + 1, end - eq - 1));
        // The comparison comes before the pair is moved into the list. "PRICE=1; price = 2" yields
        // PRICE with "1" and then "2", so PRICE is returned; "PRICE=1;PRICE=1" agrees with itself
        // and passes.
        for (const auto& [n, v] : seen)
            if (n == name && v != value) return name;
        seen.emplace_back(std::move(name), std::move(value));
        pos = end + 1;
    }
    return {};
}

// A value of a file made `width` characters wide, blanks after it; a longer
// one is never cut (cut, it would name another instrument, account or side):
// `error` then names the field, as the parameter's form names it.
bool Fitted(const std::string& value, std::size_t width, int kind, std::string_view param, std::string& fitted,
            std::string& error)
{
    // Trailing blanks are dropped before measuring, so they do not count against the width: "ABC
    // " fits a field of 3, while "ABCD" does not. On refusal `fitted` keeps its former content.
    const std::string kept = TrimRight(value);
    if (kept.size() > width) {
        error = FieldRefusal(FieldProblem::TooWide, kept, FieldCaption(kind, param), static_cast<int>(width), false);
        return false;
    }
    fitted = AlignLeft(kept, static_cast<int>(width), ' ');
    return true;
}

// Used for values that are not an index basket. The basket goes through UnescapePocketField
// instead, which restores its separators where this would just lose the escape bytes.
std::string WithoutEscapes(std::string_view value)
{
    std::string out;
    for (char c : value)
        if (c != kPocketEscape) out.push_back(c);
    return out;
}

// Reads one line into one order. Read parses the pairs and branches to Forts, Transfer or Rest,
// and Rest goes on to Negotiated or Other. The steps write straight into the order as they go, so
// a false result leaves it partly filled. The order and the error text are held by reference and
// must outlive the reader.
class KeyValueReader {
public:
    KeyValueReader(COrderData& order, std::string& error) : o(order), s(order.Services()), error_(error) {}

    bool Read(std::string_view line);

private:
    // Tests presence, not content. Read depends on the difference: a PRICE that is there but
    // empty, next to a filled ORDER_SUM, selects an order by sum.
    bool Has(std::string_view name) const { return vars_.GetVars().count(name) != 0; }
    std::string Get(std::string_view name) const { return vars_.GetString(name); }
    // Returns false so that a caller can leave with "return Fail(...)". The text matters as much
    // as the result, because a false with an empty error means something else to ReadImportLine.
    bool Fail(std::string text)
    {
        error_ = std::move(text);
        return false;
    }
    // A required pair into a parameter; its absence fails with "NAME?".
    bool Required(std::string_view name, std::string_view param, bool points = false)
    {
        // An empty value passes here, since presence is all that is tested. Whether the field
        // takes the value is found out later by the trial build in ImportLine.
        if (!Has(name)) return Fail(std::string(name) + "?");
        o.SetParam(param, points ? Points(Get(name)) : Get(name));
        return true;
    }
    // Sets the parameter even when the line lacks the pair, replacing what it held. Where a pair
    // has two possible names, the callers therefore test Has before choosing one.
    void Optional(std::string_view name, std::string_view param) { o.SetParam(param, Get(name)); }
    bool Condition(std::string_view name, std::string_view param);
    bool Forts();
    bool Transfer(const std::string& classCode);
    bool Rest(int entry);
    bool Negotiated();
    bool Other();
    bool Finish()
    {
        // Comes after the kind and the parameters are settled, and before the suffix is added,
        // since the suffix extends the text read back from the order.
        o.DescribeOrder();
        o.SetDescription(o.GetDescription() + W(" (импорт)"));
        return true;
    }

    COrderData& o;
    OrderServices& s;
    std::string& error_;
    CVarStorage vars_;
    // Set by Read before it calls Rest, which puts it in front of the padded security code to form
    // the key of the instrument.
    std::string classCode_;
    bool negotiated_ = false;
};

// Turns the operator into the letter the parameter holds, ">=" into "G" and "<=" into "L";
// `compare` in ExportLine turns it back. A missing pair fails with "NAME?", while "=", ">" or an
// empty value fails with the text about the two allowed forms.
bool KeyValueReader::Condition(std::string_view name, std::string_view param)
{
    if (!Has(name)) return Fail(std::string(name) + "?");
    const std::string c = Get(name);
    if (c == ">=")
        o.SetParam(param, std::string_view("G"));
    else if (c == "<=")
        o.SetParam(param, std::string_view("L"));
    else
        return Fail(std::string(name) + W(" - Должно быть >= или <="));
    return true;
}

bool KeyValueReader::Forts()
{
    if (Get("CLASS_CODE") != "SPBFUT") return Fail(W("Неизвестный CLASS_CODE."));
    const std::string account = Get("ACCOUNT");
    // Must precede the substr below: with fewer than three characters, size() - 3 would wrap round
    // to a huge position and substr would throw.
    if (account.size() <= 2) return Fail("ACCOUNT?");
    // The client is the last three characters, so "ABC12345" gives "345". An ACCOUNT that is just
    // the three characters is taken whole.
    const std::string code = account.substr(account.size() - 3);
    CTRowSet* accounts = s.ReferenceSet("forts_accounts");
    bool known = false;
    if (accounts) {
        // The row is looked at under the lock and reduced to a flag, so no row pointer outlives
        // it. If the table is absent the flag stays false and the account is refused as unknown.
        std::lock_guard lock(accounts->GetRowsLock());
        known = accounts->FindRow(code) != nullptr;
    }
    if (!known) return Fail(W("Неизвестный ACCOUNT."));
    o.SetParam("FutClientCode", code);
    // The money limit's text names its client by the form's parameter.
    o.SetParam("ClientCode", code);
    if (!Required("VOLUMEMN", "FutAmountMn", true) || !Required("VOLUMEPL", "FutAmountPl", true) ||
        !Required("KFL", "FutKfl", true))
        return false;
    o.SetParam("FutMoneyOper", std::string_view("12"));
    // Kind 39 and the enter action are what ExportLine needs to write this order back as a
    // CLASS_CODE line.
    o.SetKind(39);
    o.SetAction(kActionEnter);
    return true;
}

// Reached for CLASSCODE "TRAN" before ACTION is looked at, so a transfer line needs neither ACTION
// nor OPERATION nor PRICE. It is complete in itself and does not pass through Rest or Finish.
bool KeyValueReader::Transfer(const std::string& classCode)
{
    if (!Has("SECCODE")) return Fail("SECCODE?");
    std::string code;
    // Kind 25 is given as a literal because the order does not have it yet, and the caption in a
    // refusal depends on the kind. The code padded to 12 after "TRAN" makes a key of 16
    // characters.
    if (!Fitted(Get("SECCODE"), 12, 25, "SecurityKey", code, error_)) return false;
    const std::string key = "TRAN" + code;
    o.SetParam("SecurityKey", key);
    std::string name;
    bool found = false;
    if (CTRowSet* securities = s.ReferenceSet("securities")) {
        // The shown name is copied out of the row while the lock is held; after this block just
        // the copy and the flag are used.
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(key)) {
            found = true;
            name = tables::CellText(*row, "etc_shortname") + " - " + tables::CellText(*row, "etc_boardname");
        }
    }
    // Named as the line gives it, not as the key pads it.
    if (!found)
        return Fail(FormatStr(W("Инструмент '%s' неизвестен (сектор рынка '%s')").c_str(), TrimRight(code).c_str(),
                              classCode.c_str()));
    o.SetTextParam("SecurityName", name, W("Инструмент"));
    if (!Required("ACCOUNT", "FirmAccount") || !Required("CPACCOUNT", "CPAccount") || !Required("QUANTITY", "Volume"))
        return false;
    Optional("COMMENT", "BrokerRef");
    Optional("TRANSFER_TYPE", "TransferType");
    o.SetKind(25);
    o.SetAction(kActionEnter);
    // The text is built here and not by DescribeOrder, so the import suffix has to be added here
    // as well. It uses the parameters as stored, which is why it follows the Required calls.
    o.SetDescription(FormatStr(W("Списать %s со счёта %s на счёт %s объём %s").c_str(), name.c_str(),
                               o.GetParamValue("FirmAccount").c_str(), o.GetParamValue("CPAccount").c_str(),
                               o.GetParamValue("Volume").c_str()) +
                     W(" (импорт)"));
    return true;
}

// Fixes the kind in stages: first from the board, then from ACTION, and later from the instrument
// in Rest and the pairs in Negotiated or Other. A later stage may replace the kind of an earlier
// one, so moving a step changes which pairs the line must hold.
bool KeyValueReader::Read(std::string_view line)
{
    // Parameters and description of an earlier line are dropped first, so that a pair this line
    // lacks cannot seem to be given.
    o.ClearParams();
    o.SetDescription({});
    if (!vars_.ParseAssignments(line)) {
        // False with an empty error means "not a line of pairs", and ReadImportLine then tries the
        // positional record. A text left here would stop that, so a real refusal goes through Fail
        // instead.
        error_.clear();
        return false;
    }
    // A line that says two things of one field says nothing the trader meant.
    if (const std::string twice = KeyGivenTwice(line); !twice.empty())
        return Fail(FormatStr(W("Поле %s указано дважды с разными значениями").c_str(), twice.c_str()));
    // The two spellings mean different lines: CLASS_CODE leads to Forts, CLASSCODE to the other
    // orders. A line holding both is taken by Forts.
    if (Has("CLASS_CODE")) return Forts();
    if (!Has("CLASSCODE")) return Fail(W("Неизвестный CLASSCODE."));
    classCode_ = Get("CLASSCODE");
    // Tested before the board lookup, so a transfer does not need a row in the "boards" table.
    if (classCode_ == "TRAN") return Transfer(classCode_);
    if (!GetBoardNegotiatedFlag(s, classCode_, negotiated_)) return Fail(W("Неизвестный CLASSCODE."));
    // The dictionary may be null. The three flags are then false and the line is read as an order
    // of kind 16 or 0.
    const CDataBoards* boards = s.Boards();
    const bool repoCp = boards && boards->IsRepoCp(classCode_);
    const bool rpsCp = boards && boards->IsRpsCp(classCode_);
    const bool repo = boards && boards->IsRepo(classCode_);
    // A first guess from the board alone. A negotiated board wins over the repo test, so a board
    // that is both starts as 16, not 22.
    o.SetKind(negotiated_ ? 16 : repoCp ? 22 : 0);
    // 'Q' stands for an order entered by quantity, 'V' for one entered by its sum. It is settled
    // before ACTION because NEW_PORTF_CP changes kind 22 to 4, and Rest must still know how the
    // order was entered.
    int entry = 'Q';
    if (o.GetKind() == 22) {
        if (Has("ORDER_SUM")) entry = 'V';
        o.SetParam("ValueEntryType", std::string(1, static_cast<char>(entry)));
    }

    if (!Has("ACTION")) return Fail("ACTION?");
    const std::string action = Upper(Get("ACTION"));
    if (action == "NEW_ORDER" || action == "NEW_PORTF" || action == "NEW_PORTF_CP" || action == "KILL_ORDER" ||
        action == "NEW_STOP" || action == "KILL_STOP") {
        if (negotiated_) return Fail(W("Неверный CLASSCODE."));
        // The KILL_ words become a withdrawal, which further down needs nothing but ORDER_KEY.
        o.SetAction(action.starts_with("NEW_") ? kActionEnter : kActionWithdraw);
        // Kind 7 is provisional: Other replaces it with 7, 8, 9 or 10 according to
        // STOP_ORDER_KIND.
        if (action == "NEW_STOP" || action == "KILL_STOP") o.SetKind(7);
        if (action == "NEW_PORTF") o.SetKind(3);
        if (action == "NEW_PORTF_CP") o.SetKind(4);
        // On a plain board, "QUANTITY=10;ORDER_SUM=5000" gives kind 1 with Sum 5000, and the
        // quantity is still required because `entry` stays 'Q'. Kind 22 is kept, since there the
        // sum is told by `entry`.
        if (action == "NEW_ORDER" && Has("ORDER_SUM")) {
            o.SetParam("Sum", Get("ORDER_SUM"));
            if (o.GetKind() != 22) o.SetKind(1);
        }
    } else if (action == "NEW_RPS" || action == "KILL_RPS" || action == "NEW_REPOM") {
        // A board flagged by IsRpsCp is accepted here even when it does not count as negotiated.
        if (!negotiated_ && !rpsCp) return Fail(W("Неверный CLASSCODE."));
        o.SetAction(action == "KILL_RPS" ? kActionWithdraw : kActionEnter);
        // The order of the two tests matters: a board that meets both ends as 23. One that meets
        // neither keeps kind 16.
        if (repo) o.SetKind(21);
        if (rpsCp) o.SetKind(23);
        // Takes a filled sum together with a price that is named but empty.
        // "PRICE=;ORDER_SUM=5000" becomes kind 17, replacing 21 or 23 as well;
        // "PRICE=100;ORDER_SUM=5000" keeps its kind and the sum is not read.
        if (Has("ORDER_SUM") && !Get("ORDER_SUM").empty() && Has("PRICE") && Get("PRICE").empty()) {
            o.SetParam("Sum", Get("ORDER_SUM"));
            o.SetKind(17);
        }
    } else if (action == "NEW_EXT_REPO_NEG_DEAL") {
        o.SetAction(kActionEnter);
    } else if (action == "NEW_BKT") {
        o.SetAction(kActionEnter);
        o.SetKind(24);
    } else if (action == "NEW_REPORT") {
        o.SetAction(kActionEnter);
        o.SetKind(18);
    } else if (action == "NEW_IDX") {
        o.SetAction(kActionEnter);
        o.SetKind(5);
    } else if (action == "NEW_MARKET") {
        o.SetParam("Sum", Get("ORDER_SUM"));
        o.SetAction(kActionEnter);
        o.SetKind(11);
    } else {
        return Fail(W("Неизвестный ACTION."));
    }

    // A withdrawal ends here, so its instrument, account and price are neither required nor read.
    if (o.GetAction() == kActionWithdraw) {
        if (!Required("ORDER_KEY", "OrderNum")) return false;
        return Finish();
    }
    if (o.GetKind() == 18) {
        if (!Has("NEG_TRADE_NUMBER")) return Fail("NEG_TRADE_NUMBER?");
        if (!Has("NEG_TRADE_OPERATION")) return Fail("NEG_TRADE_OPERATION?");
        const std::string number = Get("NEG_TRADE_NUMBER");
        // The table can be null, and this is refused like a missing row; the message therefore
        // tells the user that the table must be open.
        CTRowSet* trades = s.ServerTable("RPTRADES");
        bool filled = false;
        if (trades) {
            std::lock_guard lock(trades->GetRowsLock());
            // The key is the number and the operation joined by a colon: 1001 and B look up
            // "1001:B". The order is filled while the lock is held, because the row belongs to the
            // table.
            if (const CTRow* row = trades->FindRow(number + ":" + Get("NEG_TRADE_OPERATION"))) {
                o.FillFromTableRow(row, true);
                filled = true;
            }
        }
        if (!filled)
            return Fail(
                FormatStr(W("Не найдена заявка № %s в сделках для исполнения (таблица должна быть открыта)").c_str(),
                          number.c_str()));
        return Finish();
    }
    return Rest(entry);
}

// The instrument is looked up before the accounts and the remaining pairs, because its class may
// change the kind, and the kind decides what is checked and whether Negotiated or Other follows.
bool KeyValueReader::Rest(int entry)
{
    if (!Has("OPERATION")) return Fail("OPERATION?");
    o.SetParam("BuySell", Upper(Get("OPERATION")));
    // An order of kind 21 may leave PRICE out, and the parameter is then not set. For kind 17 the
    // pair is present though empty, so it passes.
    if (Has("PRICE"))
        o.SetParam("Price", Points(Get("PRICE")));
    else if (o.GetKind() != 21)
        return Fail("PRICE?");
    // An order entered by its sum has no QUANTITY in the line; its ORDER_SUM is taken further
    // down.
    if (entry != 'V' && !Required("QUANTITY", "Volume")) return false;

    if (!Has("SECCODE")) return Fail("SECCODE?");
    std::string code;
    if (!Fitted(Get("SECCODE"), 12, o.GetKind(), "SecurityKey", code, error_)) return false;
    const std::string key = classCode_ + code;
    o.SetParam("SecurityKey", key);
    bool found = false;
    // Stays 0 unless the session parameter MicexMarket is "2", and 0 leaves the kind chosen by
    // ACTION untouched.
    int instrumentClass = 0;
    if (CTRowSet* securities = s.ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(key)) {
            found = true;
            // The row is used just inside the lock. CompleteSecurityInfo runs after the lock is
            // released and works without the row.
            o.TakeSecurityRow(*row);
            if (s.SessionParameter("MicexMarket") == "2") instrumentClass = s.InstrumentClass(*row);
        }
    }
    if (!found)
        return Fail(FormatStr(W("Инструмент '%s' неизвестен (сектор рынка '%s')").c_str(), TrimRight(code).c_str(),
                              classCode_.c_str()));
    o.CompleteSecurityInfo();
    // The class of the instrument overrules ACTION. With class 4, an order read as kind 0 becomes
    // 43 and goes on to Negotiated, where it needs SETTLE_CODE instead of TYPE; classes 1 and 2 go
    // on to Other.
    if (instrumentClass == 1) o.SetKind(42);
    if (instrumentClass == 2) o.SetKind(41);
    if (instrumentClass == 4) o.SetKind(43);

    if (!Required("ACCOUNT", "FirmAccount") || !Required("CLIENT_CODE", "Account")) return false;
    const int kind = o.GetKind();
    // Kinds 3 and 4 are orders for an account group, named by ACCGROUP in Other, so their client
    // is not looked up in the accounts.
    if (kind != 3 && kind != 4) {
        const std::string account = TrimRight(o.GetParamValue("FirmAccount"));
        const std::string client = TrimRight(o.GetParamValue("Account"));
        const bool firm = s.UserRole() == "FIRMA";
        bool known = false;
        // Account and client must match in the same row, except for the role FIRMA, which needs
        // the account alone. With rows A1/5 and A2/7, the pair A1 and 7 is refused for other roles
        // and accepted for FIRMA. A missing table finds nothing and refuses the line.
        if (CTRowSet* accounts = s.ReferenceSet("accounts")) {
            std::lock_guard lock(accounts->GetRowsLock());
            for (int i = 0; i < accounts->GetCount() && !known; ++i) {
                const CTRow& row = *accounts->GetRow(i);
                known = TrimRight(tables::CellText(row, "firmaccount")) == account &&
                        (firm || TrimRight(tables::CellText(row, "memberid")) == client);
            }
        }
        if (!known)
            return Fail(
                FormatStr(W("Клиент '%s', Торговый счет '%s' не найдено").c_str(), client.c_str(), account.c_str()));
    }
    Optional("COMMENT", "BrokerRef");
    // A REPO order entered by its sum, a group's too, is written with its sum alone.
    if (kind == 11 || kind == 17 || ((kind == 22 || kind == 4) && entry == 'V')) Optional("ORDER_SUM", "Sum");
    // Kind 15 is absent because nothing before this point sets it; Negotiated does so itself when
    // the line names no partner.
    if (kind == 16 || kind == 17 || kind == 21 || kind == 23 || kind == 24 || kind == 43) {
        if (!Negotiated()) return false;
    } else if (!Other()) {
        return false;
    }
    return Finish();
}

// Some pairs have two accepted names. The first one tested wins when both are present, and it is
// the name ExportLine writes.
bool KeyValueReader::Negotiated()
{
    if (Has("RPS_PARTNER"))
        Optional("RPS_PARTNER", "Partner");
    else if (Has("PARTNER"))
        Optional("PARTNER", "Partner");
    else
        o.SetKind(15);
    // Read after the partner test, which may just have made the order kind 15. Such an order skips
    // the repo pairs below, even if it came in as 21, 23 or 24.
    const int kind = o.GetKind();
    // The presence of REPORATE, even empty, marks the order as repo through the "Repo" parameter
    // below. ExportLine relies on this: for kinds 15, 16, 17, 20 and 43 it writes the pair when
    // Repo is "1".
    const bool rate = Has("REPORATE");
    if (rate) Optional("REPORATE", "Rate");
    const bool mode2 = s.SessionParameter("MicexMarket") == "2";
    if (!mode2 && (kind == 16 || kind == 17 || kind == 21) && !Required("REFUNDRATE", "Compensation")) return false;
    if (mode2 && kind == 43) Optional("BASEPRICE", "BasePrice");
    if (!Required("SETTLE_CODE", "SettleCode")) return false;
    if (Has("RPS_MATCH_REF"))
        Optional("RPS_MATCH_REF", "MatchRef");
    else if (Has("MATCHREF"))
        Optional("MATCHREF", "MatchRef");
    else
        return Fail("RPS_MATCH_REF?");
    o.SetParam("Repo", std::string_view(rate ? "1" : "0"));
    // These kinds need the repo value and the term. Kind 24 has no discounts or blocking flag and
    // takes LSECCODE instead.
    if (kind == 21 || kind == 23 || kind == 24) {
        if (Has("REPOORDERVALUE"))
            Optional("REPOORDERVALUE", "RepoOrderValue");
        else if (Has("REPOVALUE"))
            Optional("REPOVALUE", "RepoOrderValue");
        else
            return Fail("REPOORDERVALUE?");
        if (!Required("REPOTERM", "Term")) return false;
        if (kind != 24) {
            Optional("STARTDISCOUNT", "Discount");
            Optional("LOWERDISCOUNT", "DiscountMin");
            Optional("UPPERDISCOUNT", "DiscountMax");
            // One character, never the first of a longer value ("NO" is no "N").
            const std::string block = TrimRight(Get("BLOCK_SECURITIES"));
            if (block.size() > 1)
                return Fail(
                    FieldRefusal(FieldProblem::TooWide, block, FieldCaption(kind, "BlockSecurities"), 1, false));
            o.SetParam("BlockSecurities", block);
        }
    }
    if (kind == 24) Optional("LSECCODE", "LSecCode");
    return true;
}

// Reads what remains of an order that is not negotiated. The order of work is common pairs, then
// those of kinds 22, 5, 3 and 4, then the stop block, which is entered with kind 7 alone.
bool KeyValueReader::Other()
{
    if (!Required("TYPE", "MarketLimit")) return false;
    const std::string condition = Upper(Get("EXECUTION_CONDITION"));
    // The inverse of what ExportLine writes for "N" and "W". A missing condition or another word
    // gives a blank, for which ExportLine writes no pair.
    o.SetParam("ImmCancel", std::string_view(condition == "FILL_OR_KILL"   ? "N"
                                             : condition == "KILL_BALANCE" ? "W"
                                                                           : " "));
    const std::string mm = Get("MMORDER");
    o.SetParam("MMaker", std::string_view(mm == "M" || mm == "Y" ? "M" : " "));
    int kind = o.GetKind();
    if (kind == 22) Optional("LSECCODE", "LSecCode");
    if (kind == 5) {
        Optional("IDXSUM", "Sum");
        // The line has the names in capitals, so "IdxPriceCorr" is filled from IDXPRICECORR.
        for (const char* name : {"IdxPriceCorr", "IdxAllMoney", "IdxAutoUpdate", "IdxAutoCorr", "IdxAutoCorrAlg"})
            Optional(Upper(name), name);
        // Undoes IndexTableForLine, giving the basket its separator bytes back. ReadImportLine
        // then leaves this one parameter out when it strips escape bytes.
        o.SetParam("IdxTable", UnescapePocketField(Get("IDXTABLE")));
    }
    if (kind == 3 || kind == 4) {
        Optional("ACCGROUP", "AccGroup");
        Optional("STRATEGYFIX", "StrategyFix");
        Optional("VOLUMEPFREE", "VolumePFree");
        Optional("VOLUMEPPORTF", "VolumePPortf");
    }
    Optional("HIDDEN", "Hidden");
    Optional("ACTIVATION_TYPE", "ActivationType");
    if (o.GetParamValue("ActivationType") == "T") Optional("ACTIVATION_TIME", "ActivationTime");
    if (kind != 7) return true;

    // Without STOP_ORDER_KIND the line is a simple stop of kind 7. An empty or unknown word is
    // refused rather than taken for one.
    const std::string stop = Has("STOP_ORDER_KIND") ? Upper(Get("STOP_ORDER_KIND")) : std::string("STOP");
    if (stop == "STOP")
        kind = 7;
    else if (stop == "FLOAT")
        kind = 10;
    else if (stop == "LINKED")
        kind = 8;
    else if (stop == "EXT")
        kind = 9;
    else
        return Fail(W("Неизвестный STOP_TYPE"));
    o.SetKind(kind);
    if (!Condition("STOPPRICE_CONDITION", "StopCondition") || !Required("STOP_PRICE", "StopPrice", true)) return false;
    // From here the kind is 7 to 10, so "kind >= 8" means linked, extended and floating. Kind 7
    // needs the stop price and expiry alone. Kinds 8 and 9 add a linked operation and volume, kind
    // 10 adds two steps, and all three need a link condition and price.
    if (kind == 10 && !Required("PRICE_STEP", "PriceStep")) return false;
    if (!Required("EXPIRY_DATE", "StopDate")) return false;
    if ((kind == 8 || kind == 9) && !Required("LINK_OPERATION", "Link_BuySell")) return false;
    if (kind >= 8 && !Condition("LINK_CONDITION", "Link_Compare")) return false;
    if ((kind == 8 || kind == 9) && !Required("LINK_VOLUME", "Link_Volume")) return false;
    if (kind >= 8 && !Required("LINK_STOP_PRICE", "Link_StopPrice")) return false;
    if (kind == 10 && !Required("STOP_PRICE_STEP", "StopPriceStep", true)) return false;
    if (kind == 9) {
        if (!Has("LINK_EXT_COUNT")) return Fail("LINK_EXT_COUNT?");
        const std::string count = Get("LINK_EXT_COUNT");
        // Compared as text, so "02" is refused. With "1" the pairs ending in 2 are not read; with
        // "2" all four are required.
        if (count != "1" && count != "2") return Fail(W("LINK_EXT_COUNT должен быть = 1 или 2"));
        o.SetParam("Link_Ext2", count);
        // The third order's condition is written as ">=" or "<=" like the
        // others, and read back the same way.
        if (count == "2" &&
            (!Required("LINK_OPERATION2", "Link_BuySell2") || !Condition("LINK_CONDITION2", "Link_Compare2") ||
             !Required("LINK_VOLUME2", "Link_Volume2") || !Required("LINK_STOP_PRICE2", "Link_StopPrice2")))
            return false;
    }
    return true;
}

// The positional record's client test against the user.
bool ClientAllowed(const OrderServices& s, const std::string& client, const std::string& prefix)
{
    const std::string role = s.UserRole();
    const std::string login = s.LoginName();
    // The part of the login after its first seven characters: "ABCDEFG123" gives "123". A login of
    // seven characters or fewer gives an empty tail.
    const std::string tail = Trim(login.size() > 7 ? std::string_view(login).substr(7) : std::string_view());
    const bool subBroker = s.SessionParameter("SubType") == "1";
    // Takes the table lock itself, so it must not be called with that lock held. Without the table
    // no client is a member.
    auto memberOfAccounts = [&s](const std::string& id) {
        CTRowSet* accounts = s.ReferenceSet("accounts");
        if (!accounts) return false;
        std::lock_guard lock(accounts->GetRowsLock());
        for (int i = 0; i < accounts->GetCount(); ++i)
            if (TrimRight(tables::CellText(*accounts->GetRow(i), "memberid")) == id) return true;
        return false;
    };
    // With login "ABCDEFG123" and no sub-broker, both the client and the prefix must be "123".
    // With a sub-broker the client must equal the session's Subrk and the prefix the tail.
    if (role == "CLIEN")
        return subBroker ? client == s.SessionParameter("Subrk") && prefix == tail : prefix == client && client == tail;
    // Here the prefix must be a member of the accounts in both cases. The client is compared
    // first, so the table is scanned just when that comparison holds.
    if (role == "BROKR")
        return subBroker ? client == tail && memberOfAccounts(prefix) : prefix == client && memberOfAccounts(prefix);
    // FIRMA and ADMIN may enter any client; a role not named in this function is refused.
    return role == "FIRMA" || role == "ADMIN";
}

}  // namespace

// The market "RPS" is enough by itself. Otherwise the board dictionary decides, and without a
// dictionary the answer is no.
bool IsNegotiatedDealBoard(const OrderServices& services, std::string_view market, std::string_view board)
{
    if (market == "RPS") return true;
    const CDataBoards* boards = services.Boards();
    return boards && boards->IsRps(board);
}

// The result tells whether the board could be looked up, and `flag` whether it is negotiated. On
// false, for a missing table or row, `flag` is left as it was, so callers must test the result
// first.
bool GetBoardNegotiatedFlag(const OrderServices& services, std::string_view board, bool& flag)
{
    CTRowSet* boards = services.ReferenceSet("boards");
    if (!boards) return false;
    std::string market;
    {
        // The market is copied within this scope, so the lock is released before the dictionary is
        // asked.
        std::lock_guard lock(boards->GetRowsLock());
        const CTRow* row = boards->FindRow(board);
        if (!row) return false;
        market = TrimRight(tables::CellText(*row, "etc_marketid"));
    }
    flag = IsNegotiatedDealBoard(services, market, board);
    return true;
}

bool WriteOrderFileLines(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    // The whole content is put together first and written in one call. The last line ends in CR LF
    // too, and an empty list gives an empty content.
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return WriteFileAtomically(file, bytes);
}

// Builds the line apart and appends it to `text` at the end, so a false result leaves `text`
// unchanged. No line break is added; WriteOrderFileLines does that. Names and conditions must stay
// in step with KeyValueReader, which has to bring the same order back.
bool COrderData::ExportLine(std::string& text) const
{
    if (m_action != kActionEnter || !Exportable(m_kind)) return false;
    auto v = [this](std::string_view name) { return GetParamValue(name); };
    const std::string key = v("SecurityKey");
    // The key begins with four characters of board code, which the split below takes for granted.
    // Kind 39 is exempt because its line names no instrument.
    if (m_kind != 39 && key.size() < 4) return false;
    std::string line;
    // Puts the ";" in front of the pair. The first pair is therefore assigned to `line` directly,
    // and the line has no separator at either end.
    auto pair = [&line](std::string_view name, const std::string& value) {
        line += ";";
        line += name;
        line += "=";
        line += value;
    };
    if (m_kind == 39) {
        line = "CLASS_CODE=SPBFUT";
        // The form names the client by the parameter its text reads.
        pair("ACCOUNT", v("FutClientCode").empty() ? v("ClientCode") : v("FutClientCode"));
        pair("VOLUMEMN", v("FutAmountMn"));
        pair("VOLUMEPL", v("FutAmountPl"));
        pair("KFL", v("FutKfl"));
        text += line;
        return true;
    }
    // A key of "ABCD" and "XYZ" padded to 12 is written as CLASSCODE=ABCD and SECCODE=XYZ with its
    // blanks; the reader trims the code and pads it again.
    line = "CLASSCODE=" + key.substr(0, 4);
    pair("SECCODE", key.substr(4));
    // No ACTION is written, since the reader recognises a transfer by the board code TRAN.
    if (m_kind == 25) {
        pair("ACCOUNT", v("FirmAccount"));
        pair("CPACCOUNT", v("CPAccount"));
        pair("QUANTITY", v("Volume"));
        pair("TRANSFER_TYPE", v("TransferType"));
        pair("COMMENT", v("BrokerRef"));
        text += line;
        return true;
    }
    pair("ACTION", ActionWord(m_kind));
    // A blank entry type counts as unset and is taken as entry by quantity.
    std::string entry = TrimRight(v("ValueEntryType"));
    // A character, not a one-letter literal: GCC 12 warns falsely of an overlap there.
    if (entry.empty()) entry.assign(1, 'Q');
    if (m_kind == 3 || m_kind == 4) {
        pair("ACCGROUP", v("AccGroup"));
        pair("STRATEGYFIX", v("StrategyFix"));
    }
    pair("OPERATION", v("BuySell"));
    pair("PRICE", v("Price"));
    // An entry type other than "Q" writes ORDER_SUM in place of QUANTITY. On reading, that pair is
    // what makes an order of kind 22 one entered by its sum.
    if (entry == "Q")
        pair("QUANTITY", v("Volume"));
    else
        pair("ORDER_SUM", v("Sum"));
    // The orders by sum carry their sum too, which the reader takes from
    // "ORDER_SUM" beside the quantity: without it they would come back as
    // plain orders.
    if (entry == "Q" && (m_kind == 1 || m_kind == 11 || m_kind == 17)) pair("ORDER_SUM", v("Sum"));
    pair("ACCOUNT", v("FirmAccount"));
    pair("CLIENT_CODE", v("Account"));
    pair("COMMENT", v("BrokerRef"));
    if (m_kind == 5) {
        pair("IDXSUM", v("Sum"));
        pair("IDXPRICECORR", v("IdxPriceCorr"));
        pair("IDXTABLE", IndexTableForLine(v("IdxTable")));
        pair("IDXALLMONEY", v("IdxAllMoney"));
        pair("IDXAUTOUPDATE", v("IdxAutoUpdate"));
        pair("IDXAUTOCORR", v("IdxAutoCorr"));
        pair("IDXAUTOCORRALG", v("IdxAutoCorrAlg"));
    }
    if (NegotiatedKind(m_kind)) {
        const int k = m_kind;
        // Kind 15 gets no partner pair, and it is by this absence that Negotiated makes the order
        // kind 15 again.
        if (k == 16 || k == 17 || k == 21 || k == 23 || k == 24 || k == 43) pair("RPS_PARTNER", v("Partner"));
        if (k == 16 || k == 17 || k == 21) pair("REFUNDRATE", v("Compensation"));
        if (v("Repo") == "1" || k == 21 || k == 23 || k == 24) pair("REPORATE", v("Rate"));
        if (k == 21 || k == 23 || k == 24) {
            pair("REPOORDERVALUE", v("RepoOrderValue"));
            pair("REPOTERM", v("Term"));
        }
        if (k == 21 || k == 23) {
            pair("STARTDISCOUNT", v("Discount"));
            pair("LOWERDISCOUNT", v("DiscountMin"));
            pair("UPPERDISCOUNT", v("DiscountMax"));
            pair("BLOCK_SECURITIES", v("BlockSecurities"));
        }
        pair("SETTLE_CODE", v("SettleCode"));
        pair("RPS_MATCH_REF", v("MatchRef"));
        if (k == 24) pair("LSECCODE", v("LSecCode"));
        if (k == 43) pair("BASEPRICE", v("BasePrice"));
        text += line;
        return true;
    }
    pair("TYPE", v("MarketLimit"));
    const std::string imm = v("ImmCancel");
    // Other values of ImmCancel write nothing, and the reader turns the missing pair into a blank.
    if (imm == "N") pair("EXECUTION_CONDITION", "FILL_OR_KILL");
    if (imm == "W") pair("EXECUTION_CONDITION", "KILL_BALANCE");
    const std::string mm = v("MMaker");
    if (mm == "M" || mm == "Y") pair("MMORDER", "Y");
    if (m_kind == 3 || m_kind == 4) {
        pair("VOLUMEPFREE", v("VolumePFree"));
        pair("VOLUMEPPORTF", v("VolumePPortf"));
    } else {
        if (!v("Hidden").empty()) pair("HIDDEN", v("Hidden"));
        if (!v("ActivationType").empty()) pair("ACTIVATION_TYPE", v("ActivationType"));
        if (v("ActivationType") == "T") pair("ACTIVATION_TIME", v("ActivationTime"));
    }
    if (m_kind == 22) pair("LSECCODE", v("LSecCode"));
    if (const char* stop = StopWord(m_kind)) {
        // The inverse of Condition in the reader: "G" is written as ">=" and "L" as "<=".
        auto compare = [](const std::string& c) { return std::string(c == "G" ? ">=" : "<="); };
        pair("STOP_ORDER_KIND", stop);
        pair("STOPPRICE_CONDITION", compare(v("StopCondition")));
        pair("STOP_PRICE", v("StopPrice"));
        if (m_kind == 10) pair("PRICE_STEP", v("PriceStep"));
        pair("EXPIRY_DATE", v("StopDate"));
        if (m_kind == 8 || m_kind == 9) {
            pair("LINK_OPERATION", v("Link_BuySell"));
            pair("LINK_VOLUME", v("Link_Volume"));
        }
        if (m_kind == 10) pair("STOP_PRICE_STEP", v("StopPriceStep"));
        // StopWord has limited the kind to 7 to 10 here, so this means 8, 9 and 10, the kinds for
        // which the reader requires both pairs.
        if (m_kind >= 8) {
            pair("LINK_CONDITION", compare(v("Link_Compare")));
            pair("LINK_STOP_PRICE", v("Link_StopPrice"));
        }
        if (m_kind == 9) {
            pair("LINK_EXT_COUNT", v("Link_Ext2"));
            if (v("Link_Ext2") == "2") {
                pair("LINK_OPERATION2", v("Link_BuySell2"));
                pair("LINK_CONDITION2", compare(v("Link_Compare2")));
                pair("LINK_VOLUME2", v("Link_Volume2"));
                pair("LINK_STOP_PRICE2", v("Link_StopPrice2"));
            }
        }
    }
    text += line;
    return true;
}

// Gives the bare result of the reader, without the checks for control bytes, the removal of
// escapes or the trial build that ImportLine adds. False with an empty error means that the line
// is not made of pairs.
bool COrderData::ImportKeyValueLine(std::string_view line, std::string& error)
{
    error.clear();
    return KeyValueReader(*this, error).Read(line);
}

bool COrderData::ImportLine(std::string_view line, std::string& error)
{
    if (!ReadImportLine(line, error)) return false;
    // The values are tried in the layout they will be sent in (an account
    // group's order checks its own values before it is split by the
    // clients' positions). A line holding a value its field does not take
    // (a sign where the form takes none, no side, a flag outside its set, a
    // value too wide for its field, nothing where the form asks for a
    // value), or whose basket names an instrument the whole answer does not
    // list, is refused here, not when it is sent.
    COrderData trial(*m_services);
    // The build runs on a copy, so whatever it changes does not reach the order just read.
    trial.CopyFrom(*this);
    const TransactionBuild built = trial.BuildTransaction(true);
    // Just these two failures refuse the line; a build that fails for another reason still leaves
    // the import successful. On refusal this order keeps the values read, so the caller must go by
    // the result.
    if (!built.ok && (built.malformed || built.rowGone)) {
        error = built.error;
        return false;
    }
    return true;
}

// Tries the line as pairs first and as the positional record second. The byte checks come before
// both, so a line refused by them leaves the order untouched.
bool COrderData::ReadImportLine(std::string_view line, std::string& error)
{
    error.clear();
    if (HasControlBytes(line)) {
        error = W("Строка содержит недопустимые управляющие символы");
        return false;
    }
    if (line.find(kNoCharacter) != std::string_view::npos) {
        error = W("Строка содержит символ, которого нет в кодировке Windows-1251");
        return false;
    }
    FillFromTableRow(nullptr, false);
    if (ImportKeyValueLine(line, error)) {
        // Escapes belong to the index basket only.
        for (auto& [name, item] : m_params)
            if (name != "IdxTable") item.value = WithoutEscapes(item.value);
        return true;
    }
    // A text means that the line was made of pairs and was refused. Trying it as a positional
    // record would hide that reason behind an unrelated one.
    if (!error.empty()) return false;
    // Each field is cut at the next ";" and read in a fixed order.
    std::string rest = WithoutEscapes(line);
    // Each call consumes one field, so the order of the calls below is the format of the record.
    // Skipping or swapping a call shifts all the later fields.
    auto field = [&rest] { return CutToken(rest, ';'); };
    auto fail = [&error](std::string text) {
        error = std::move(text);
        return false;
    };
    ClearParams();
    const std::string shortName = TrimRight(field());
    const std::string boardName = TrimRight(field());
    SetParam("SecurityName", shortName + " - " + boardName);

    std::string classCode, market;
    if (CTRowSet* boards = m_services->ReferenceSet("boards")) {
        std::lock_guard lock(boards->GetRowsLock());
        // The record gives the board's displayed name, not its code, so the rows are scanned. The
        // first name that matches without regard to case wins.
        for (int i = 0; i < boards->GetCount(); ++i) {
            const CTRow& row = *boards->GetRow(i);
            if (EqualNoCase(TrimRight(tables::CellText(row, "etc_boardname")), boardName)) {
                classCode = TrimRight(tables::CellText(row, "etc_boardid"));
                market = TrimRight(tables::CellText(row, "etc_marketid"));
                break;
            }
        }
    }
    if (classCode.empty()) return fail(FormatStr(W("Сектор рынка '%s' неизвестен").c_str(), boardName.c_str()));
    if (IsNegotiatedDealBoard(*m_services, market, classCode)) {
        const std::string role = m_services->UserRole();
        if (role != "FIRMA" && role != "BROKR") return fail(W("Нет полномочий в режиме РПС"));
        if (m_kind != 43) m_kind = 16;
    } else {
        m_kind = 0;
    }
    bool found = false;
    if (CTRowSet* securities = m_services->ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        for (int i = 0; i < securities->GetCount() && !found; ++i) {
            const CTRow& row = *securities->GetRow(i);
            const std::string& key = row.GetKey();
            // The short name is compared within the one board, as the key starts with the board
            // code; the same short name on another board is passed over.
            if (!EqualNoCase(TrimRight(std::string_view(key).substr(0, std::min<std::size_t>(4, key.size()))),
                             classCode) ||
                !EqualNoCase(TrimRight(tables::CellText(row, "etc_shortname")), shortName))
                continue;
            found = true;
            const CDataBoards* dictionary = m_services->Boards();
            // Refines the kind before the remaining fields are read, because it selects their
            // layout and the captions in refusals.
            if (CDataBoards::IsDepositBoard(classCode))
                m_kind = 12;
            else if (dictionary && dictionary->IsRepo(classCode))
                m_kind = 21;
            SetParam("SecurityKey", AlignLeft(classCode, 4) + std::string(SecurityCodeOf(key)));
            TakeSecurityRow(row);
        }
    }
    if (!found) return fail(FormatStr(W("Инструмент '%s' неизвестен").c_str(), shortName.c_str()));
    CompleteSecurityInfo();
    SetQuotedInPercentFlag(IsQuotedInPercent());
    std::string fitted;
    if (!Fitted(field(), 12, m_kind, "FirmAccount", fitted, error)) return false;
    SetParam("FirmAccount", fitted);
    if (!Fitted(field(), 1, m_kind, "BuySell", fitted, error)) return false;
    SetParam("BuySell", Upper(fitted));

    // Fixed once the instrument has settled the kind. It selects both the meaning of the fifth
    // field and the layout of the fields after the volume.
    const bool stock = m_kind == 0 || m_kind == 1 || m_kind == 12;
    const std::string fifth = field();
    if (stock) {
        // Padding to 4 makes the four positions exist for the tests below. "ms" becomes "MS  " and
        // passes, giving MarketLimit "M" and a blank ImmCancel; "LSW" gives "L" and "W".
        if (!Fitted(fifth, 4, m_kind, "MarketLimit", fitted, error)) return false;
        const std::string type = Upper(fitted);
        if (type[0] != 'M' && type[0] != 'L')
            return fail(FormatStr(W("Символ 0 поля тип '%c' содержит недопустимое значение (M/L)").c_str(), type[0]));
        if (type[1] != 'S')
            return fail(FormatStr(W("Символ 1 поля тип '%c' содержит недопустимое значение (S)").c_str(), type[1]));
        if (type[3] != 'P' && type[3] != ' ')
            return fail(FormatStr(W("Символ 3 поля тип '%c' содержит недопустимое значение (P/ )").c_str(), type[3]));
        if (type[2] != 'W' && type[2] != 'N' && type[2] != ' ')
            return fail(FormatStr(W("Символ 2 поля тип '%c' содержит недопустимое значение (W/N/ )").c_str(), type[2]));
        SetParam("MarketLimit", type.substr(0, 1));
        SetParam("ImmCancel", type.substr(2, 1));
    } else if (m_kind == 15 || m_kind == 16 || m_kind == 17 || m_kind == 20 || m_kind == 21 || m_kind == 43) {
        if (!Fitted(fifth, 12, m_kind, "Partner", fitted, error)) return false;
        SetParam("Partner", fitted);
    }
    SetParam("Price", NoBlanks(field()));
    SetParam("Volume", NoBlanks(field()));
    if (stock) {
        SetParam("OldVolume", NoBlanks(field()));
        const std::string expiry = field();
        // The expiry is checked and not stored: the record has to hold zero there.
        if (AtoF(expiry) != 0)
            return fail(FormatStr(W("Срок истечения '%s' должен быть равен нулю").c_str(), expiry.c_str()));
        const std::string client = field();
        SetParam("Account", client);
        const std::string reference = field();
        // The first five characters are the client prefix and the rest is the broker's reference:
        // "123  ABC" gives "123" and "ABC". With five characters or fewer the reference is empty.
        const std::string prefix = TrimRight(reference.substr(0, std::min<std::size_t>(5, reference.size())));
        SetParam("BrokerRef", Trim(reference.size() > 5 ? std::string_view(reference).substr(5) : std::string_view()));
        if (!ClientAllowed(*m_services, client, prefix)) return fail(W("Неправильный код клиента или поручение"));
    } else {
        std::string clientRef = field();
        // The cut takes the client off the front and leaves the rest in `clientRef`, so "C7/note"
        // gives Account "C7" and BrokerRef "note". The two lines cannot be swapped.
        SetParam("Account", CutToken(clientRef, '/'));
        SetParam("BrokerRef", clientRef);
        SetParam("MatchRef", field());
        SetParam("SettleCode", TrimRight(field()));
        SetParam("Compensation", NoBlanks(field()));
    }
    SetParam("AccountName", GetParamValue("Account"));
    // The same closing steps as Finish: describe the complete order first, then mark the text as
    // imported.
    DescribeOrder();
    m_description += W(" (импорт)");
    return true;
}

}  // namespace kestra::orders
