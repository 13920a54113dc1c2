// Pre-filling an order from a row of a server table, or from an empty row of
// the kind's default table and the user's last-used values.
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/tables/CTField.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/RowText.h"
#include "terminal/tables/TableMerge.h"

namespace kestra::orders {

namespace {

const char* DefaultTable(int kind)
{
    if (kind == 0 || kind == 2 || (kind >= 7 && kind <= 12)) return "STOPORDERS";
    if (kind == 13 || kind == 14) return "QUOTE";
    if (kind == 15 || kind == 20) return "RPQUOTES";
    if (kind == 16 || kind == 17 || kind == 21 || kind == 23 || kind == 24 || kind == 43) return "RECVNEGDEALS";
    if (kind == 18 || kind == 19) return "RPTRADES";
    if (kind == 25) return "SECTRANSFERS";
    if (kind >= 26 && kind <= 30) return nullptr;
    if (kind >= 31 && kind <= 33) return "ZORDERS";
    if (kind == 34) return "FUTORDER";
    if (kind == 36) return "FUTSTOPORDERS";
    if (kind == 37) return "FUTSENTADDRORDER";
    if (kind == 38) return "FUTSENTMULTILEGORDERS";
    if (kind == 44) return "FO_SHORDERS";
    if (kind == 45) return "FO_REVNEGDEALS";
    return "SHORDERS";
}

// The order's type ("1" limit, "0" market, as its transaction writes it) of
// the type a row of the RTS orders shows, a letter as the trading system
// writes an order's type ("L", "M"); any other text is the row's as it is,
// for the form to name.
std::string RtsOrderTypeOfCell(const std::string& cell)
{
    if (cell == "L") return "1";
    if (cell == "M") return "0";
    return cell;
}

class Prefill {
public:
    Prefill(COrderData& order, const CTRow& row, bool given, bool keep)
        : o(order), s(order.Services()), r(row), h(row.GetHeader()), given(given), keep(keep)
    {
    }

    void Run()
    {
        const int kind = o.GetKind();
        if (kind == 13 || kind == 14)
            Rts();
        else if (kind >= 34 && kind <= 38)
            Forts();
        else
            General();
    }

private:
    // The first of the columns the row's table has, or -1.
    int Column(std::initializer_list<const char*> names) const
    {
        for (const char* n : names)
            if (int c = h.FindColumn(n); c >= 0) return c;
        return -1;
    }
    const CTColumn* Col(int c) const { return c >= 0 ? h.GetColumn(c) : nullptr; }
    std::string CellText(int c) const { return given ? r.GetText(c) : std::string(); }
    std::string Display(int c) const { return given ? NoBlanks(r.GetDisplayText(c)) : std::string(); }
    // The row's side: the code its buy/sell cell stands for, which the
    // boards with the central counterparty show relabelled.
    std::string Side(int c) const { return tables::SideCodeOfCell(r.GetText(c)); }
    bool Guarded(std::string_view name) const { return keep && o.HasParam(name); }
    // A change of kind (no row, the keep flag) keeps every value the order
    // holds: its side, its stop condition, its client code, its flags, its
    // comment, and what its new kind does not write, for the way back. Only
    // a row gives its own values; no default and no value last used
    // replaces one the trader chose or the order loaded, and they fill only
    // what nothing has set. The choices of the lists that name rows by key
    // (client, trade account, FORTS instrument) are the order window's to
    // settle on a change of kind: it keeps the trader's whatever list the
    // new kind fills, and a list that lacks one names it.
    bool Kept(std::string_view name) const
    {
        const bool settledByKey = name == "Account" || name == "FirmAccount" || name == "ISIN";
        return keep && !given && !settledByKey && o.HasParam(name);
    }
    // Every value the prefill writes goes through these: the column's
    // descriptor with it (`Put`), or none (`Set`).
    void Put(std::string_view name, const std::string& value, int c, const std::string* caption = nullptr)
    {
        if (!Kept(name)) o.SetParam(name, &value, Col(c), caption);
    }
    void Set(std::string_view name, std::string_view value)
    {
        if (!Kept(name)) o.SetValue(name, value);
    }
    // Cell, or without a row the last-used value.
    void CellOrLast(std::string_view name, std::initializer_list<const char*> columns, bool guarded)
    {
        const int c = Column(columns);
        if (c < 0 || (guarded && Guarded(name))) return;
        Put(name, given ? r.GetText(c) : s.LastUsedValue(name), c);
    }
    void CellOnly(std::string_view name, std::initializer_list<const char*> columns)
    {
        if (int c = Column(columns); c >= 0) Put(name, CellText(c), c);
    }
    void DisplayOnly(std::string_view name, std::initializer_list<const char*> columns, bool guarded = false)
    {
        const int c = Column(columns);
        if (c < 0 || (guarded && Guarded(name))) return;
        Put(name, Display(c), c);
    }
    // A board or code cell as the instrument reference keys its rows: the
    // stored code padded to `width`. Never the cell's shown text: with the
    // names decoded a window shows "Акции" for "TQBR", which keys nothing.
    std::string KeyPart(int c, int width) const
    {
        if (c < 0 || !given) return {};
        return PadRight(Trim(r.GetText(c)), width);
    }

    void General()
    {
        const bool broker = s.UserRole() == "BROKR";
        if (o.GetAction() != 0 || o.HasValidatedMark())
            CellOnly("OrderNum", {"ETC_ORDERNO", "ETC_DEALNO", "ETC_QUOTENO", "ETC_REPORTNO", "ORDERNO"});
        const int mode = o.GetAccountMode();
        int accountColumn = -1;
        if (mode == COrderData::kFund || mode == COrderData::kCurr) {
            accountColumn = Column({"CLIENTID", "ETC_ACCOUNT", "ETC_CLIENTID"});
        } else {
            if (int c = Column({"ETC_ACCOUNT"}); c >= 0) {
                Put("FirmAccount", given ? r.GetText(c) : s.LastUsedValue("FirmAccount"), c);
                Set("FirmAccountForce", given && !r.GetText(c).empty() ? "1" : "");
            }
            accountColumn = Column({"MEMBERID", "ETC_MEMBERID", "CLIENTID", "EXT_ID"});
        }
        if (accountColumn >= 0)
            Put("Account", !given && broker ? s.LastUsedValue("Account") : CellText(accountColumn), accountColumn);
        Set("AccGroup", s.LastUsedValue("AccGroup"));
        Set("Strategy", s.LastUsedValue("Strategy"));
        if (accountColumn >= 0 && !Guarded("Subrk"))
            Put("Subrk", given ? r.GetText(accountColumn) : s.SessionParameter("Subrk"), accountColumn);
        CellOrLast("ImmCancel", {"ETC_IMMCANCEL"}, true);
        if (int c = Column({"ETC_MARKETMAKER"}); c >= 0 && !Guarded("MMaker"))
            Put("MMaker", given ? r.GetText(c) : " ", c);
        CellOrLast("MarketLimit", {"ETC_MKTLIMIT"}, true);
        bool buySide = false;
        if (int c = Column({"ETC_BUYSELL"}); c >= 0) {
            buySide = given && Side(c) == "B";
            if (!Guarded("BuySell")) Put("BuySell", given ? Side(c) : s.LastUsedValue("BuySell"), c);
        }
        Volume(buySide);
        if (int c = Column({"ETC_PRICE", "PRICE"}); c >= 0 && !Guarded("Price")) {
            const int k = o.GetKind();
            const std::string caption = W("Ставка");
            Put("Price", Display(c), c, (k == 22 || k == 23) ? &caption : nullptr);
        }
        if (int c = Column({"ETC_VALUEENTRYTYPE"}); c >= 0 && given) {
            const std::string& v = r.GetText(c);
            if (!v.empty() && v != " ") Put("ValueEntryType", v, c);
        }
        if (o.GetKind() == 1 || o.GetKind() == 11) DisplayOnly("Sum", {"ETC_VALUE"}, true);
        DisplayOnly("PriceStep", {"ETC_STEPPRICE"});
        if (int c = Column({"ETC_ACTIVATIONTIME"}); c >= 0 && given) {
            const std::string v = r.GetDisplayText(c);
            if (!v.empty()) Put("ActivationTime", v, c);
        }
        if (int c = Column({"ETC_ACTIVATIONTYPE"}); c >= 0 && given && !r.GetText(c).empty())
            Put("ActivationType", r.GetText(c), c);
        SecurityKey();
        Family();
        Comment();
    }

    void Volume(bool buySide)
    {
        int c = Column({buySide ? "ETC_BUY" : "ETC_SELL", "ETC_VOLUME", "ETC_QUANTITY"});
        if (c < 0 || Guarded("Volume")) return;
        std::string volume = CellText(c);
        const std::string caption = W("Количество");
        Set("OldVolume", volume);
        const int quantity = h.FindColumn("ETC_QUANTITY");
        if (!volume.empty() && quantity >= 0 && quantity != c && given) {
            const long long whole = AtoI64(volume), shown = AtoI64(r.GetText(quantity));
            if (whole > shown) {
                Put("Hidden", std::to_string(whole - shown), h.FindColumn("ETC_HIDDEN"));
                volume = r.GetText(quantity);
            }
        }
        Put("Volume", volume, c, &caption);
    }

    void SecurityKey()
    {
        if (Guarded("SecurityKey")) return;
        const int board = h.GetBoardColumn();
        const int code = h.GetSecurityColumn();
        std::string key;
        if (given) {
            if (board >= 0) {
                const std::string boardCode = KeyPart(board, 4), securityCode = KeyPart(code, 12);
                key = boardCode + securityCode;
                CorrectKindByBoard(boardCode, securityCode);
            } else if (const int named = Column({"ETC_SECNAME", "ETC_SHORTNAME", "ETC_SECCODE"}); named >= 0) {
                // A row without a board keys no instrument: the order names
                // the one the row shows, for its form to say it finds none.
                Set("SecurityName", Trim(r.GetDisplayText(named)));
            }
        } else {
            key = s.LastUsedValue("SecurityKey");
        }
        o.SetValue("SecurityKey", key);
        // The figures the order holds are of the instrument it had; for
        // another, or for none, it holds none of them, whether or not the
        // key's row gives its own below.
        o.ForgetSecurityFiguresUnlessOf(key);
        if (key.empty()) return;
        if (CTRowSet* securities = s.ReferenceSet("securities")) {
            std::lock_guard lock(securities->GetRowsLock());
            if (const CTRow* row = securities->FindRow(key)) {
                if (const std::string* d = row->GetTextByName("etc_decimals")) o.SetDecimals(AtoI(*d));
                if (const std::string* f = row->GetTextByName("facevalue")) o.SetFaceValueText(*f);
                o.UpdatePriceScale();
            }
        }
    }

    void CorrectKindByBoard(const std::string& board, const std::string& code)
    {
        const int kind = o.GetKind();
        if (kind == 18 || kind == 19) return;
        const CDataBoards* boards = s.Boards();
        if (CDataBoards::IsDepositBoard(board))
            o.SetKind(12);
        else if (boards && boards->IsRepo(board))
            o.SetKind(21);
        else if (boards && boards->IsRpsCp(board))
            o.SetKind(23);
        else if (CDataBoards::IsCollateralBoard(board, code))
            o.SetKind(24);
        else if (boards && boards->IsRepoCp(board))
            o.SetKind(22);
        else if (CDataBoards::IsTransferBoard(board))
            o.SetKind(25);
    }

    void Family()
    {
        const int k = o.GetKind();
        const bool deals = k == 6 || (k >= 15 && k <= 21) || k == 23 || k == 24 || k == 43 || k == 45;
        if (deals) {
            CellOnly(k == 6 ? "CpFirmId" : "Partner", {"ETC_CPFIRMID"});
            CellOnly("PartnerFirmAccount", {"ETC_CPACCOUNT"});
            CellOnly("MatchRef", {"ETC_MATCHREF"});
            if (k == 6) return;
            CellOnly("SettleCode", {"ETC_SETTLECODE"});
            DisplayOnly("Rate", {"ETC_REPORATE"});
            DisplayOnly("Compensation", {"ETC_REFUNDRATE"});
            DisplayOnly("RepoOrderValue", {"ETC_REPOVALUE"});
            DisplayOnly("Term", {"ETC_REPOTERM"});
            DisplayOnly("Discount", {"ETC_STARTDISCOUNT"});
            DisplayOnly("DiscountMin", {"ETC_LOWERDISCOUNT"});
            DisplayOnly("DiscountMax", {"ETC_UPPERDISCOUNT"});
            if (k == 24) CellOnly("LSecCode", {"ETC_LSECCODE"});
            if ((k == 18 || k == 19) && given) {
                const int trade = h.FindColumn("ETC_TRADENO"), side = h.FindColumn("ETC_BUYSELL");
                if (trade >= 0 && side >= 0) Set("Reports", r.GetText(trade) + ":" + Side(side));
            }
            if (k == 17) {
                DisplayOnly("Sum", {"ETC_ORIGINVALUE"});
                Put("Price", std::string(), h.FindColumn("ETC_PRICE"));
                const bool buy = given && h.FindColumn("ETC_BUYSELL") >= 0 && Side(h.FindColumn("ETC_BUYSELL")) == "B";
                const int side = h.FindColumn(buy ? "ETC_BUY" : "ETC_SELL");
                if (side >= 0) {
                    Set("OldVolume", "");
                    Put("Volume", std::string(), side);
                }
            }
            if (k == 43) DisplayOnly("BasePrice", {"ETC_BASEPRICE"});
            if (int c = Column({"ETC_REPOENTRY"}); c >= 0 && given && !r.GetText(c).empty() && r.GetText(c) != " ")
                Put("RepoEntry", r.GetText(c), c);
            return;
        }
        if (k == 22) {
            const bool marked = o.HasValidatedMark() || o.HasConfirmMark();
            if (int c = Column({marked ? "ETC_REPOVALUE" : "ETC_VALUE"}); c >= 0) {
                Put("Sum", Display(c), c);
                if (marked) Put("RepoOrderValue", Display(c), c);
            }
            CellOnly("LSecCode", {"ETC_LSECCODE"});
            return;
        }
        if (k >= 31 && k <= 33) {
            CellOnly("PostBasis", {"ETC_POSTBASIS"});
            CellOnly("CarOrder", {"ETC_CARORDER"});
            CellOnly("PostCond", {"ETC_POSTCOND"});
            CellOnly("AON", {"ETC_FULL_VALUE"});
            CellOnly("PostDate", {"ETC_POSTDATE"});
            CellOnly("Partner", {"ETC_PARTNER"});
            CellOnly("Elevator", {"ETC_ELEVATOR"});
            if (int c = h.FindColumn("ETC_TYPE"); c >= 0 && given) {
                const std::string& t = r.GetText(c);
                if (t == "A") o.SetKind(32);
                if (t == "N") o.SetKind(33);
                if (t == "S") o.SetKind(31);
            }
            return;
        }
        if (int c = h.FindColumn("ETC_ORDERTYPE"); c >= 0 && given) {
            const std::string& t = r.GetText(c);
            if (t == "BIND") {
                o.SetKind(8);
            } else if (t == "STEP") {
                o.SetKind(10);
            } else if (t == "EXTD") {
                o.SetKind(9);
                Set("Link_Ext2", "1");
            } else if (t == "COMB") {
                o.SetKind(9);
                Set("Link_Ext2", "2");
            } else {
                o.SetKind(7);
            }
        }
        DisplayOnly("StopPrice", {"ETC_STOPPRICE"});
        DisplayOnly("StopPriceStep", {"ETC_STEPSTOPPRICE"});
        CellOrLast("StopCondition", {"ETC_CONDITION"}, false);
        CellOrLast("StopAction", {"ETC_ACTION"}, false);
        CellOnly("StopDate", {"ETC_STOPDATE"});
        CellOnly("StopEmail", {"ETC_EMAIL"});
        CellOnly("StopMessage", {"ETC_MESSAGE"});
        CellOnly("Link_Compare", {"ETC_CONDITION1"});
        DisplayOnly("Link_StopPrice", {"ETC_STOPPRICE1"});
        CellOnly("Link_BuySell", {"ETC_BUYSELL1"});
        CellOnly("Link_Volume", {"ETC_QUANTITY1"});
        DisplayOnly("Link_StopPrice2", {"ETC_STOPPRICE2"});
        CellOnly("Link_BuySell2", {"ETC_BUYSELL2"});
        CellOnly("Link_Volume2", {"ETC_QUANTITY2"});
        CellOnly("Link_Compare2", {"ETC_CONDITION2"});
    }

    void Comment()
    {
        const int c = h.FindColumn("ETC_BROKERREF");
        if (o.HasParam("BrokerRef") || c < 0) return;
        const bool stockForm = OrderFormClassForKind(o.GetKind(), s) == "CFormOrderOrder";
        Put("BrokerRef", stockForm && !o.HasValidatedMark() ? std::string() : CellText(c), c);
    }

    void Forts()
    {
        if (o.GetAction() != 0) {
            if (int c = h.FindColumn("ID_ORD"); c >= 0) {
                Put("OrderNum", CellText(c), c);
                if (AtoI64(CellText(c)) == -1) o.SetAction(0);
            }
        }
        CellOrLast("ClientCode", {"KOD"}, false);
        int isin = h.FindColumn("ISIN");
        if (isin < 0) isin = h.GetSecurityColumn();
        if (isin >= 0) Put("ISIN", given ? r.GetText(isin) : s.LastUsedValue("ISIN"), isin);
        const std::string role = s.UserRole();
        if (given && (role == "FIRMA" || role == "BROKR"))
            if (const CEnumData* legs = s.Enumeration("FutMultiLeg"))
                if (legs->FindText(NoBlanks(o.GetParamValue("ISIN")))) o.SetKind(38);
        CellOrLast("BuySell", {"TIP"}, false);
        DisplayOnly("Price", {"PRICE"}, true);
        if (!Guarded("Volume")) CellOnly("Volume", {"AMOUNT"});
        if (!Guarded("BrokerRef")) CellOnly("BrokerRef", {"COMMENT"});
        CellOrLast("StopCondition", {"CONDITION"}, false);
        if (!Guarded("StopDate")) CellOnly("StopDate", {"STOPDATE"});
        DisplayOnly("StopPrice", {"STOPPRICE"}, true);
        if (int c = h.FindColumn("PARTNER"); c >= 0) Put("Partner", given ? r.GetDisplayText(c) : std::string(), c);
        if (int c = h.FindColumn("RATE_PRICE"); c >= 0) Put("Rate", given ? r.GetDisplayText(c) : std::string(), c);
        Set("FortsType", "1");
    }

    void Rts()
    {
        const bool broker = s.UserRole() == "BROKR";
        if (o.GetAction() != 0) CellOnly("OrderNum", {"ID"});
        DisplayOnly("Price", {"ETC_PRICE", "PRICE"});
        CellOnly("Qty", {"QTY"});
        CellOnly("Memo", {"MEMO"});
        if (int c = h.FindColumn("EXT_ID"); c >= 0)
            Put("ExtId", !given && broker ? s.LastUsedValue("ExtId") : CellText(c), c);
        CellOrLast("SettlPair", {"SETTL_PAIR"}, false);
        CellOrLast("AON", {"ALL_NON"}, false);
        DisplayOnly("ActPrice", {"ACT_PRICE"});
        CellOrLast("Type", {"TYPE"}, false);
        CellOrLast("IssueId", {"ISSUEID"}, false);
        CellOnly("IssueName", {"ISSUE_NAME"});
        Put("FirmId", s.SessionParameter("RtsFirmId"), h.FindColumn("FIRMID"));
        Put("FirmName", s.SessionParameter("RtsFirmName"), h.FindColumn("FIRM_NAME"));
        CellOnly("PayCond", {"PAYCOND"});
        if (int c = h.FindColumn("ORDER_TYPE"); c >= 0)
            Put("OrderType", given ? RtsOrderTypeOfCell(r.GetText(c)) : s.LastUsedValue("OrderType"), c);
        CellOnly("QuoteOrder", {"QUOTE_ORDER"});
        CellOrLast("ChangeCatalyst", {"CHANGE_CATALYST"}, false);
        CellOrLast("TypeCatalyst", {"TYPE_CATALYST"}, false);
        CellOrLast("Catalyst", {"CATALYST"}, false);
        if (int c = h.FindColumn("CATALYST"); c >= 0 && given) o.SetKind(AtoI(r.GetText(c)) != 0 ? 13 : 14);
        CellOnly("MaxAsset", {"MAX_ASSET"});
    }

    COrderData& o;
    OrderServices& s;
    const CTRow& r;
    const CTHeader& h;
    const bool given;
    const bool keep;
};

// A value last used is a new order's default only while its row is there:
// one of another market's list (the derivatives market keeps its own
// instruments and clients), or one that left, names no entry of the kind's
// lists, which then offer their first one as for any new order. Only the
// session's whole answer tells a row gone: while it is being read a default
// may be one coming back, and stays.
void DropDefaultsNamingNoRow(COrderData& o, const ReferenceAnswer& answer)
{
    OrderServices& s = o.Services();
    const ClientListTable clients = ClientListOf(o.GetKind());
    const struct {
        std::string_view param;
        std::string_view set;
        std::string_view column;
    } lists[] = {{"SecurityKey", SecurityListSet(o.GetKind()), {}},
                 {"Account", clients.set, clients.idColumn},
                 {"FirmAccount", clients.set, clients.accountColumn},
                 {"Strategy", "strategies", {}}};
    for (const auto& list : lists) {
        const std::string value = o.GetParamValue(list.param);
        if (!value.empty() && answer.Row(list.set, list.column, value) == RowState::Gone) o.SetValue(list.param, "");
    }
    // FORTS: the instrument among the plain ones, or the multi-leg ones of
    // their dictionary (the multi-leg form's list), and the client account,
    // each named without the blanks its table's text may carry.
    if (o.GetKind() < 34 || o.GetKind() > 38) return;
    const auto gone = [&](std::string_view set, std::string_view column, const std::string& value) {
        CTRowSet* rows = s.ReferenceSet(set);
        if (value.empty()) return false;
        std::string exact = value;
        if (rows) {
            std::lock_guard lock(rows->GetRowsLock());
            rows->ForEachRow([&](const CTRow& row) {
                const std::string text = column.empty() ? row.GetKey() : tables::CellText(row, column);
                if (exact == value && TrimRight(text) == value) exact = text;
            });
        }
        return answer.Row(set, column, exact) == RowState::Gone;
    };
    const std::string isin = TrimRight(o.GetParamValue("ISIN"));
    if (o.GetKind() == 38) {
        const CEnumData* legs = s.Enumeration("FutMultiLeg");
        if (legs && !isin.empty() && answer.Code(legs->FindText(isin)) == RowState::Gone) o.SetValue("ISIN", "");
    } else if (gone("forts_securities", {}, isin)) {
        o.SetValue("ISIN", "");
    }
    if (gone("forts_accounts", "member_account", TrimRight(o.GetParamValue("ClientCode"))))
        o.SetValue("ClientCode", "");
}

}  // namespace

void COrderData::FillFromTableRow(const CTRow* row, bool keep)
{
    if (row) {
        // A row alone loads its order (a change, a withdrawal); on a new
        // order's defaults it makes a new order.
        if (!m_newDefaults) m_loaded = true;
        Prefill(*this, *row, true, keep).Run();
        DropControlBytes();
        return;
    }
    if (!keep) {
        m_newDefaults = true;
        m_loaded = false;
    }
    const char* tableName = DefaultTable(m_kind);
    if (!tableName) return;
    CTRowSet* table = m_services->ServerTable(tableName);
    if (!table) return;
    // Not waited for here (the caller may hold a table's rows): a new
    // order's command waits for the lists before it comes.
    const ReferenceAnswer answer(*m_services, false);
    {
        std::lock_guard lock(table->GetRowsLock());
        // An empty row of the table stands in, so every mapped parameter is
        // made with its column's caption.
        CTRow empty(table);
        Prefill(*this, empty, false, keep).Run();
    }
    DropControlBytes();
    if (!keep) DropDefaultsNamingNoRow(*this, answer);
}

}  // namespace kestra::orders
