/*
 * Turns a command on a table row into a prepared order and carries it out. PrepareOrderCommand has
 * BuildOrderFromRow choose the order's kind and fill it, then decides whether it is sent, opened
 * in a form, or withdrawn first and opened after; RunOrderStep does that through a sink, of which
 * PartsOrderSink is the one defined here. Changes, withdrawals and confirmations go through
 * BuildRowOrder, new orders through the command, table and board. RowOrderContext carries the
 * user's role, rights and session settings into these choices. A null order means that nothing is
 * to be done.
 */
#include "terminal/tablewindows/RowOrders.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderFileLines.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/tables/CTField.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tablewindows/RowCells.h"

namespace kestra::tablewindows {
namespace {

using orders::COrderData;
using orders::OrderServices;

// The stored text, not the one shown; a missing column reads as empty, so callers need not test
// for it.
std::string RawText(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? *text : std::string();
}

bool HasColumn(const CTRow& row, std::string_view column) { return row.GetHeader().FindColumn(column) >= 0; }

// Takes out the blanks and apostrophes that may group digits: "1 234'567" becomes "1234567".
// Without this std::atoll would stop at the first of them and read 1.
std::string WithoutBlanks(std::string text)
{
    std::erase_if(text, [](char c) { return c == ' ' || c == '\''; });
    return text;
}

// The kind and action of a change, withdrawal or confirmation by the order
// table; the action is fixed (not set by the command) where `fixed` says.
void KindByOrderTable(std::string_view t, unsigned command, const CTRow& row, COrderData& o, bool& fixed)
{
    const bool withdraw = command == ID_WITHDRAW_ORDER;
    // Stop orders share one table, so the row's type decides: "BIND" gives 8, "EXTD" and "COMB"
    // give 9 with "Link_Ext2" telling them apart, and the rest give 7. The action stays with the
    // command.
    if (t == "STOPORDERS") {
        const std::string type = Trim(RawText(row, "ETC_ORDERTYPE"));
        if (type == "BIND") {
            o.SetKind(8);
        } else if (type == "EXTD" || type == "COMB") {
            o.SetKind(9);
            o.SetValue("Link_Ext2", type == "EXTD" ? "1" : "2");
        } else {
            o.SetKind(7);
        }
        return;
    }
    // What an order table fixes. With unlessWithdraw the table's action gives way to a withdrawal:
    // a row of "RECVNEGDEALS" gets action 3 on a change, but on ID_WITHDRAW_ORDER it keeps kind 16
    // and BuildRowOrder sets the withdrawal.
    struct Entry {
        std::string_view table;
        int kind;
        int action;  // -1: set by the command
        bool unlessWithdraw;
    };
    // The count is part of the type. A row added without raising it does not compile; a row
    // removed without lowering it leaves an entry with an empty table name and kind 0.
    static constexpr std::array<Entry, 17> kTable{{
        {"SHNEGDEALS", 6, -1, false},
        {"QUOTE", 13, -1, false},
        {"FO_SHORDERS", 44, -1, false},
        {"FO_SENDNEGDEALS", 45, -1, false},
        {"FO_RECVNEGDEALS", 45, 0, true},
        {"RECVNEGDEALS", 16, 3, true},
        {"SENDREPORTS", 18, 4, false},
        {"FUTRECVADDRORDER", 37, 3, true},
        {"FUTRECVMULTILEGORDERS", 38, 3, true},
        {"SENDNEGDEALS", 16, -1, false},
        {"RPQUOTES", 15, -1, false},
        {"FUTORDER", 34, -1, false},
        {"FUTSTOPORDERS", 36, -1, false},
        {"FUTEXPORDER", 35, -1, false},
        {"FUTSENTADDRORDER", 37, -1, false},
        {"FUTSENTMULTILEGORDERS", 38, -1, false},
        {"ZORDERS", 31, -1, false},
    }};
    if (t == "ZGENACTIVE") {
        o.SetKind(31);
        return;
    }
    // A table without an entry leaves the kind at 0, which BuildRowOrder takes as undecided and
    // settles by transaction type or board.
    for (const Entry& e : kTable) {
        if (e.table != t) continue;
        o.SetKind(e.kind);
        if (e.action >= 0 && !(e.unlessWithdraw && withdraw)) {
            o.SetAction(e.action);
            fixed = true;
        }
        return;
    }
}

// The kind a board (and code) gives an order of a row: deposit, REPO or RPS
// with the central counterparty, transfer, collateral; 0 for none of them.
int KindByBoard(const OrderServices& s, const std::string& board, const std::string& code)
{
    // The first match wins, so a deposit board stays 12 whatever its market flags say. Board and
    // code may come padded from CodeCell, hence the trimming in the comparisons.
    const int flags = s.BoardMarketFlags(board);
    if (CDataBoards::IsDepositBoard(board)) return 12;
    if (flags & tables::kMarketRepoCp) return 22;
    if (flags & tables::kMarketRpsCp) return 23;
    if (Trim(board) == "TRAN") return 25;
    if (CDataBoards::IsCollateralBoard(board, code) && Trim(code) == "GCOLLATERAL") return 24;
    return 0;
}

// The instrument class of an order book's instrument, or of the row itself.
int InstrumentClassOf(const OrderServices& s, const CTRow* row, std::string_view table)
{
    // A book's instrument is the part of its name after the four-character prefix. The class is
    // worked out while the lock is held, because the found row belongs to the set. An instrument
    // not found gives 0, which changes no kind in the callers.
    if (table.starts_with("BID") && table.size() > 4) {
        CTRowSet* securities = s.ReferenceSet("securities");
        if (!securities) return 0;
        std::lock_guard lock(securities->GetRowsLock());
        const CTRow* found = securities->FindRow(table.substr(4));
        return found ? s.InstrumentClass(*found) : 0;
    }
    return row ? s.InstrumentClass(*row) : 0;
}

// Closing a position: sells what is held (buys back a short position) at
// market, in whole lots. A lot size of 0 or less gives no order.
bool AddPositionParams(const CTRow& row, COrderData& o, OrderServices& s)
{
    // Stands unless a negative position is found below.
    char side = 'S';
    const int codeColumn = row.GetHeader().GetSecurityColumn();
    if (codeColumn >= 0) {
        CTRowSet* securities = s.ReferenceSet("securities");
        const CDataBoards* boards = s.Boards();
        if (securities && boards) {
            tables::BoardReference reference{s.ReferenceSet("boards"), boards, securities};
            std::string key = tables::FindSecurityKey(reference, Trim(row.GetText(codeColumn)), 8);
            long long lot = 0;
            if (!key.empty()) {
                // The row is looked up again by key under the lock, because its pointer may be
                // used only while the lock is held; the lot size is copied out as a number.
                std::lock_guard lock(securities->GetRowsLock());
                if (const CTRow* found = securities->FindRow(key))
                    lot = AtoI(RawText(*found, "etc_lotsize"));
                else
                    key.clear();  // the instruments reloaded without it meanwhile
            }
            const std::string currency = Trim(RawText(row, "CURRCODE"));
            if (!key.empty()) {
                o.SetValue("SecurityKey", key);
                // Account, volume and currency account are set only for a named currency other
                // than "SUR"; other rows give the order just the instrument, the side and the
                // market mark.
                if (!currency.empty() && currency != "SUR") {
                    // Must come before the division below. The reason goes to the journal, and the
                    // false result makes BuildOrderFromRow give no order at all.
                    if (lot <= 0) {
                        std::string text = W("Позиция не закрыта: у инструмента ");
                        text.append(Trim(key)).append(W(" не указан размер лота"));
                        s.AddJournalRecord(2, text);
                        return false;
                    }
                    o.SetValue("Account", RawText(row, "MEMBERID"));
                    long long position = std::atoll(WithoutBlanks(RawText(row, "NETTO")).c_str());
                    // A short position is bought back, so the side turns and the amount is made
                    // positive for the lot arithmetic.
                    if (position < 0) {
                        side = 'B';
                        position = -position;
                    }
                    const long long bought = std::atoll(WithoutBlanks(RawText(row, "ORDERBUY")).c_str());
                    // Whole lots only, the remainder dropped: "NETTO" of "-1 250", "ORDERBUY" of
                    // "200" and a lot of 100 give (1250 - 200) / 100 = 10. A negative result
                    // becomes 0.
                    const long long volume = std::max(0LL, (position - bought) / lot);
                    o.SetValue("Volume", std::to_string(volume));
                    o.SetValue("FirmAccount", currency);
                }
            }
        }
    }
    o.SetValue("BuySell", std::string(1, side));
    o.SetValue("MarketLimit", "M");
    return true;
}

// A row of an order book: the quantity and side to trade against it, at its price.
void AddOrderBookParams(const CTRow& row, std::string_view table, COrderData& o)
{
    // A missing column reads as empty text; digit grouping is removed so that the quantity and
    // price go into the order as plain numbers.
    const auto text = [&](std::string_view column) {
        return HasColumn(row, column) ? WithoutBlanks(row.GetDisplayTextByName(column)) : std::string();
    };
    const std::string bid = text("Bid"), price = text("Price"), offer = text("Offer");
    const std::string buyRepo = text("BuyRepoSum"), sellRepo = text("SellRepoSum");
    const bool main = table.starts_with("BIDF") || table.starts_with("BIDS") || table.starts_with("BIDD");
    // The "BIDF", "BIDS" and "BIDD" books fill "Volume" and "BuySell"; other books fill "Qty" and
    // "Type", where the selling side is "A" instead of "S".
    const char* quantity = main ? "Volume" : "Qty";
    const char* sideName = main ? "BuySell" : "Type";
    // The order takes the opposite side of the row. In a "BIDS" book a bid of "15" gives a sale of
    // 15; a bid of "-" with an offer of "7" gives a purchase of 7.
    if (bid != "-" && bid != "0") {
        o.SetValue(quantity, bid);
        o.SetValue(sideName, main ? "S" : "A");
    } else {
        o.SetValue(quantity, offer);
        o.SetValue(sideName, "B");
    }
    o.SetValue("Sum", buyRepo != "-" && buyRepo != "0" ? buyRepo : sellRepo);
    // Books outside the three main ones get an order type, "BIDS" and "BIDD" get the limit mark,
    // and "BIDF" gets neither.
    if (!main)
        o.SetValue("OrderType", "1");
    else if (!table.starts_with("BIDF"))
        o.SetValue("MarketLimit", "L");
    o.SetValue("Price", price);
}

// The kind a new order in an order book gets from its instrument's board.
void KindByBookInstrument(std::string_view table, const CTRow* row, COrderData& o, OrderServices& s,
                          const RowOrderContext& c)
{
    // The name must be longer than its four-character prefix, which the caller checks. What
    // follows is the instrument key, with the board in its first four characters.
    const std::string key(table.substr(4));
    if (c.grainMode) o.SetKind(31);
    o.SetValue("SecurityKey", key);
    const std::string board = key.substr(0, std::min<std::size_t>(4, key.size()));
    const std::string code = Trim(orders::SecurityCodeOf(key));
    // The tests from here on run in order and a later SetKind replaces an earlier one, so the
    // grain kind 31 stands only when no board rule applies.
    const int flags = s.BoardMarketFlags(board);
    if (CDataBoards::IsDepositBoard(board))
        o.SetKind(12);
    else if ((flags & tables::kMarketRepo) && !(flags & tables::kMarketRepoCp))
        o.SetKind(21);
    // A chain of its own, not a continuation of the one above: a board with the
    // tables::kMarketRpsCp flag ends as 23 even if it was just given 21.
    if (flags & tables::kMarketRepoCp)
        o.SetKind(22);
    else if (flags & tables::kMarketRpsCp)
        o.SetKind(23);
    else if (CDataBoards::IsCollateralBoard(board, code) && code == "GCOLLATERAL")
        o.SetKind(24);
    bool negotiated = false;
    // The flag must both be found and be set. A negotiated board then turns any kind but 21 into
    // 16, and the book's row supplies the partner, settlement code and rate where it has those
    // columns.
    if (orders::GetBoardNegotiatedFlag(s, board, negotiated) && negotiated) {
        if (o.GetKind() != 21) o.SetKind(16);
        if (row) {
            for (auto [from, to] : {std::pair{"FirmId", "Partner"}, {"SettleCode", "SettleCode"}, {"RepoRate", "Rate"}})
                if (HasColumn(*row, from)) o.SetValue(to, RawText(*row, from));
        }
    }
}

// The kind of a new order by the command; -1 for the commands whose table decides.
int KindByCommand(unsigned command)
{
    // As with any sized std::array, the count must follow the list: a pair too few leaves a zero
    // entry, which would give command 0 the kind 0 instead of -1.
    static constexpr std::array<std::pair<unsigned, int>, 18> kKinds{{
        {32907, 6},
        {32918, 13},
        {32975, 10},
        {32976, 16},
        {32977, 15},
        {32978, 18},
        {32979, 14},
        {32981, 8},
        {32982, 9},
        {32983, 7},
        {33014, 34},
        {33057, 36},
        {33209, 44},
        {33231, 43},
        {33242, 2},
        {33248, 22},
        {33249, 23},
        {33272, 24},
    }};
    if (command == 33273) return 19;
    for (auto [id, kind] : kKinds)
        if (id == command) return kind;
    return -1;
}

// The last step of both building paths, because the kind may change until then. An order of a kind
// the user may not enter is destroyed here and null is returned.
std::unique_ptr<COrderData> Available(std::unique_ptr<COrderData> o, const RowOrderContext& c)
{
    return o && IsKindAvailable(o->GetKind(), c) ? std::move(o) : nullptr;
}

// Builds the order for a change, withdrawal or confirmation of what the row holds. The kind is
// looked for in the order table, then the transaction type, then the board, each only while it is
// still 0.
std::unique_ptr<COrderData> BuildRowOrder(unsigned command, const CTRow& row, std::string_view table,
                                          std::unique_ptr<COrderData> o, OrderServices& s, const RowOrderContext& c)
{
    bool fixed = false;
    // Marking the action as fixed keeps the withdrawal below from being set. A confirmation thus
    // keeps the kActionEnter given by BuildOrderFromRow, unless the order table has an action of
    // its own.
    if (command == ID_CONFIRM_ORDER) {
        o->SetValidatedMark(true);
        fixed = true;
    }
    const std::string t = OrderTableOf(table);
    KindByOrderTable(t, command, row, *o, fixed);
    const CTHeader& header = row.GetHeader();
    // Confirmation requests of several kinds share these tables, so the row's transaction type
    // tells them apart. An unknown type leaves 0 and the board decides next.
    if (o->GetKind() == 0 && (table == "SENDCONFIRMORDERS" || table == "RECVCONFIRMORDERS")) {
        const std::string type = Trim(RawText(row, "TRANSTYPE"));
        if (IsOneOf(type, {"NEGDEAL", "REPO_NEGDEAL", "EXT_REPO_NEGDEAL"}))
            o->SetKind(16);
        else if (type == "CCP_REPO_ORDER")
            o->SetKind(22);
        else if (type == "CCP_REPO_NEGDEAL")
            o->SetKind(23);
    }
    if (o->GetKind() == 0 && header.GetBoardColumn() >= 0) {
        // The stored codes are needed here, since the window may show names in their place and the
        // board rules compare codes.
        const std::string board = CodeCell(row, header.GetBoardColumn(), 4);
        const std::string code = CodeCell(row, header.GetSecurityColumn(), 12);
        o->SetKind(KindByBoard(s, board, code));
        // A quantity of zero on a main or auction board gives 11, replacing what KindByBoard
        // found.
        if (HasColumn(row, "ETC_QUANTITY") && AtoI(WithoutBlanks(RawText(row, "ETC_QUANTITY"))) == 0 &&
            CDataBoards::IsMainOrAuction(Trim(board)))
            o->SetKind(11);
    }
    if (o->GetKind() == 16 && t == "SENDNEGDEALS" && Trim(RawText(row, "ETC_NEGDEALENTRY")) == "V") o->SetKind(17);
    // An order no longer active cannot be changed, withdrawn or confirmed, so nothing is built.
    if (IsOrderRowInactive(&row)) return nullptr;
    if (!fixed) o->SetAction(command == ID_EDIT_ORDER ? orders::kActionChange : orders::kActionWithdraw);
    // In market mode 2 the instrument's class outranks the table and board. Classes other than 1,
    // 2 and 4 keep the kind found so far.
    if (c.marketMode == 2) {
        switch (InstrumentClassOf(s, &row, table)) {
        case 1: o->SetKind(42); break;
        case 2: o->SetKind(41); break;
        case 4: o->SetKind(43); break;
        default: break;
        }
    }
    // Filled only when kind and action are settled; the availability test follows, so it sees the
    // kind the order finally has.
    o->FillFromTableRow(&row, false);
    return Available(std::move(o), c);
}

}  // namespace

// Copies the values as they stand at the call. A context kept over a change of session or rights
// does not follow it and must be taken anew.
RowOrderContext RowOrderContext::From(const OrderServices& services)
{
    RowOrderContext c;
    c.role = services.UserRole();
    c.onlyConfirmRecv = services.HasUserRight("only_confirmrecv");
    c.changePos = services.HasUserRight("change_pos");
    c.rightDU = services.HasUserRight("right_DU");
    c.marketMode = AtoI(services.SessionParameter("MicexMarket"));
    c.grainMode = services.SessionParameter("Zerno") == "1";
    c.subType = services.SessionParameter("SubType") == "1";
    c.version = SVersion::Parse(services.SessionParameter("MicexInterface"));
    c.negotiatedDeals = services.Switches().negotiatedDeals;
    return c;
}

// A null row counts as not inactive, so callers must test for the row themselves.
bool IsOrderRowInactive(const CTRow* row)
{
    return row && IsOrderRowInactive(*row, OrderStatusColumn(row->GetHeader()));
}

// For many rows, look the column up once here and pass it to the two-argument IsOrderRowInactive.
// "ETC_STATUS" goes before "STATUS"; a negative result means the table has neither.
int OrderStatusColumn(const CTHeader& header)
{
    const int column = header.FindColumn("ETC_STATUS");
    return column >= 0 ? column : header.FindColumn("STATUS");
}

bool IsOrderRowInactive(const CTRow& row, int column)
{
    // Without a status there is nothing to judge by, and the order counts as active.
    if (column < 0 || column >= row.GetColumnCount()) return false;
    // One letter, read for every selected row of a long table.
    const std::string& status = row.GetText(column);
    // Active means exactly one letter out of O, U, P, Q and T. An empty or longer status is
    // inactive, and the length test also guards the reading of the first character.
    return status.size() != 1 || std::string_view("OUPQT").find(status[0]) == std::string_view::npos;
}

// Only the prefix is looked at, so any "BIDS" book gives "SHORDERS". Other names, "BIDR" books
// included, come back unchanged.
std::string OrderTableOf(std::string_view table)
{
    if (table.starts_with("BIDS")) return "SHORDERS";
    if (table.starts_with("BIDD")) return "FO_SHORDERS";
    if (table.starts_with("BIDF")) return "FUTORDER";
    return std::string(table);
}

// Whether the user's role, rights and interface version allow orders of this kind. It is asked
// last, through Available, by both ways of building an order.
bool IsKindAvailable(int kind, const RowOrderContext& c)
{
    const bool firm = c.role == "FIRMA", broker = c.role == "BROKR";
    switch (kind) {
    case 15:
    case 16:
    case 17:
    case 18:
    case 20:
    case 21: return c.negotiatedDeals;
    case 19: return c.negotiatedDeals && !c.onlyConfirmRecv && c.version >= SVersion(20) && (firm || broker);
    case 22:
    // "FIRMA" gets these kinds from version 18, other roles from 20: at version 19 a "BROKR" user
    // is refused and a "FIRMA" user is not.
    case 23: return c.negotiatedDeals && c.version >= SVersion(18) && (firm || c.version >= SVersion(20));
    case 24: return c.negotiatedDeals && !c.onlyConfirmRecv && c.version >= SVersion(23) && firm;
    case 25: return firm || (broker && !c.subType);
    // Kinds without a rule pass, including 0, an order whose kind is still undecided.
    default: return true;
    }
}

std::unique_ptr<COrderData> BuildOrderFromRow(unsigned command, const CTRow* row, std::string_view table,
                                              OrderServices& s, const RowOrderContext& c)
{
    // Guests get no order for any command, so the callers need no test of their own.
    if (c.Guest()) return nullptr;
    auto o = std::make_unique<COrderData>(s);
    o->SetKind(0);
    // New entry is the starting action; BuildRowOrder replaces it for changes and withdrawals.
    o->SetAction(orders::kActionEnter);
    // These commands act on an existing order and need its row. All the others go on below, where
    // the row may be null.
    if (command == ID_EDIT_ORDER || command == ID_WITHDRAW_ORDER || command == ID_CONFIRM_ORDER)
        return row ? BuildRowOrder(command, *row, table, std::move(o), s, c) : nullptr;

    // A command that names a kind goes before the table; otherwise the chain below takes the first
    // table rule that matches.
    if (const int kind = KindByCommand(command); kind >= 0) {
        o->SetKind(kind);
    } else {
        // Only the starting value: any table rule that matches below replaces it, in grain mode
        // too.
        o->SetKind(c.grainMode ? 31 : 0);
        // A bare prefix without an instrument does not count as a book.
        const bool derivativesBook = table.starts_with("BIDD") && table.size() > 4;
        const bool rtsBook = table.starts_with("BIDR") && table.size() > 4;
        if (table.starts_with("FO_") || derivativesBook) {
            o->SetKind(table == "FO_SENDNEGDEALS" || table == "FO_RECVNEGDEALS" ? 45 : 44);
        } else if (IsOneOf(table, {"ISSUE", "QUOTE", "RTSPOSITIONS", "ALL_TRADES", "TRADE"}) || rtsBook) {
            o->SetKind(13);
        } else if (table.size() >= 4 && table.starts_with("FUT")) {
            if (table == "FUTEXPORDER")
                o->SetKind(35);
            else if (table == "FUTSTOPORDERS")
                o->SetKind(36);
            else if (table == "FUTSENTADDRORDER" || table == "FUTRECVADDRORDER")
                o->SetKind(37);
            else
                o->SetKind(34);
        } else if (table == "RPTRADES") {
            o->SetKind(18);
        } else if (table.starts_with("BIDS") && table.size() > 8 &&
                   (s.BoardMarketFlags(table.substr(4, 4)) & tables::kMarketRepoCp)) {
            // The four characters after "BIDS" are the board, and the length test asks for a code
            // behind them. Other "BIDS" books fall to the market mode test or keep the starting
            // kind.
            o->SetKind(22);
        } else if (c.marketMode == 2) {
            // Reached only when no table rule above matched. Unlike in BuildRowOrder, class 3 has
            // a kind here, the negotiated deal 16.
            switch (InstrumentClassOf(s, row, table)) {
            case 1: o->SetKind(42); break;
            case 2: o->SetKind(41); break;
            case 3: o->SetKind(16); break;
            case 4: o->SetKind(43); break;
            default: break;
            }
        }
    }
    // The fill without a row comes before the values set below, so that those are written last and
    // stand.
    o->FillFromTableRow(nullptr, false);
    const int kind = o->GetKind();
    // These kinds name their instrument by issue id: the "ID" cell of an "ISSUE" row, or the rest
    // of a "BIDR" book's name.
    if (kind == 13 || kind == 14) {
        if (table == "ISSUE" && row)
            o->SetValue("IssueId", RawText(*row, "ID"));
        else if (table.starts_with("BIDR") && table.size() > 4)
            o->SetValue("IssueId", std::string(table.substr(4)));
    } else if (row && IsOneOf(table, {"SECURITIES", "SENDNEGDEALS", "RECVNEGDEALS"}) &&
               row->GetHeader().GetBoardColumn() >= 0) {
        // The row's board refines the kind. The rules go from special to general: market flags,
        // collateral, main or auction, and last the negotiated flag, which gives 16 only to an
        // order still without a kind.
        const std::string board = CodeCell(*row, row->GetHeader().GetBoardColumn(), 4);
        const std::string code = CodeCell(*row, row->GetHeader().GetSecurityColumn(), 12);
        const int flags = s.BoardMarketFlags(board);
        bool negotiated = false;
        if (flags & tables::kMarketRepoCp)
            o->SetKind(22);
        else if (flags & tables::kMarketRpsCp)
            o->SetKind(23);
        else if (CDataBoards::IsCollateralBoard(board, code) && Trim(code) == "GCOLLATERAL")
            o->SetKind(24);
        else if (CDataBoards::IsMainOrAuction(Trim(board)))
            o->SetKind(11);
        else if (orders::GetBoardNegotiatedFlag(s, board, negotiated) && negotiated && o->GetKind() == 0)
            o->SetKind(16);
    } else if (table.size() >= 5 && (table.starts_with("BIDS") || table.starts_with("BIDD"))) {
        // The length test guarantees the non-empty key that KindByBookInstrument cuts from the
        // name.
        KindByBookInstrument(table, row, *o, s, c);
    } else if (table.size() >= 5 && table.starts_with("BIDF")) {
        // The order keeps the ISIN as the book has it; only the copy used for the multi-leg
        // look-up loses its blanks. An instrument listed there becomes kind 38 for "FIRMA" and
        // "BROKR" users and stays 34 for others.
        const std::string isin(table.substr(4));
        o->SetValue("ISIN", isin);
        o->SetKind(34);
        const CEnumData* legs = s.Enumeration("FutMultiLeg");
        std::string code = isin;
        std::erase(code, ' ');
        if (legs && (c.role == "FIRMA" || c.role == "BROKR") && legs->FindText(code)) o->SetKind(38);
    }

    if (row) {
        if (table == "MEMBERSPOSITIONS" || table == "LIMITS") {
            // A position without a usable lot size drops the order; the journal already has the
            // reason.
            if (!AddPositionParams(*row, *o, s)) return nullptr;
        } else if (table.starts_with("BID")) {
            AddOrderBookParams(*row, table, *o);
        } else {
            // Filling from the row can change the kind. The one chosen above is put back, except
            // that 21 and 38 found by the fill stand, and an order that had none keeps what the
            // row gave.
            const int before = o->GetKind();
            o->FillFromTableRow(row, false);
            if (before != 0 && o->GetKind() != 21 && o->GetKind() != 38) o->SetKind(before);
            if (table == "ZORDERBOOK") {
                // The other side of the row's order; a side that is neither
                // stays as it is, for the form to name it, never a purchase.
                const std::string side = o->GetParamValue("BuySell");
                o->SetValue("BuySell", side == "B" ? "S" : side == "S" || side.empty() ? "B" : side);
            } else if (table == "ZGENACTIVE" || table == "ZGENPOSSIBLE") {
                // A purchase: the instrument and account chosen in the
                // purchase-form window, when it has chosen them.
                o->SetValue("BuySell", "B");
                // Set after the fill, so a chosen instrument or account replaces the row's, and an
                // empty one leaves it.
                const SGrainPurchase purchase = s.GrainPurchase();
                if (!purchase.securityKey.empty()) o->SetValue("SecurityKey", purchase.securityKey);
                if (!purchase.firmAccount.empty()) o->SetValue("FirmAccount", purchase.firmAccount);
            }
        }
    }
    return Available(std::move(o), c);
}

std::string WithdrawDescription(std::string_view orderNumber, std::string_view tableName)
{
    std::string out = W("СНЯТЬ заявку №");
    out.append(orderNumber).append(W(" из '")).append(tableName).append("'");
    return out;
}

std::string ChangePriceDescription(std::string_view orderNumber, std::string_view price)
{
    std::string out = W("ИЗМЕНИТЬ №");
    out.append(orderNumber).append(W(": Цена ")).append(price);
    return out;
}

std::optional<RowOrderStep> PrepareOrderCommand(unsigned command, const CTRow* row, std::string_view table,
                                                std::string_view tableCaption, bool sendNow, bool killOrderOnEdit,
                                                OrderServices& services, const RowOrderContext& context)
{
    // The step owns the order until RunOrderStep passes it on or drops it.
    RowOrderStep step;
    step.order = BuildOrderFromRow(command, row, table, services, context);
    if (!step.order) return std::nullopt;
    COrderData& o = *step.order;
    if (command == ID_EDIT_ORDER || command == ID_WITHDRAW_ORDER) {
        // Rows of the confirmation tables need both marks before the order is sent or shown, so
        // they are set ahead of the choice below.
        if (table == "SENDCONFIRMORDERS" || table == "RECVCONFIRMORDERS") {
            o.SetConfirmMark(true);
            o.SetNoSplitMark(true);
        }
        if (sendNow) {
            // Only a withdrawal gets this text; a change sent at once goes without it. The caption
            // is the table's name as the user sees it, not the internal one.
            if (o.GetAction() == orders::kActionWithdraw)
                o.SetDescription(WithdrawDescription(o.GetParamValue("OrderNum"), tableCaption));
            step.what = RowOrderStep::What::Send;
        } else {
            // With killOrderOnEdit a change is split into a withdrawal and a new entry. A
            // withdrawal that is not sent at once just opens its form.
            step.what = o.GetAction() == orders::kActionChange && killOrderOnEdit ? RowOrderStep::What::WithdrawThenOpen
                                                                                  : RowOrderStep::What::Open;
        }
        return step;
    }
    // New orders and confirmations have no old order to withdraw, so only sending or opening
    // remains.
    step.what = sendNow ? RowOrderStep::What::Send : RowOrderStep::What::Open;
    return step;
}

// Takes the step by value. A sent order is destroyed when the function returns, an opened one
// passes to the sink.
void RunOrderStep(RowOrderStep step, RowOrderSink& sink)
{
    if (!step.order) return;
    switch (step.what) {
    case RowOrderStep::What::Send: sink.Send(*step.order); return;
    case RowOrderStep::What::WithdrawThenOpen: {
        // The old order is withdrawn before the form opens for its new
        // entry, described as the withdrawal it is, so that the journal says
        // what went. A withdrawal that did not go (its signing failed, the
        // connection was lost, ...) leaves the old order standing: the form
        // opens for the change it was, never for a second order beside it.
        const int change = step.order->GetAction();
        // The same order object serves the withdrawal and then the form, so its description and
        // action are kept here and put back after sending.
        const std::string described = step.order->GetDescription();
        step.order->SetAction(orders::kActionWithdraw);
        step.order->SetDescription(step.order->WithdrawalDescription());
        const bool withdrawn = sink.Send(*step.order) == orders::SendResult::Sent;
        step.order->SetDescription(described);
        // Any result other than Sent restores the original action. Only a withdrawal that went
        // turns the order into a new entry.
        step.order->SetAction(withdrawn ? orders::kActionEnter : change);
    }
        // The form opens in both cases, whether or not the withdrawal went.
        [[fallthrough]];
    case RowOrderStep::What::Open: sink.Open(std::move(step.order)); return;
    }
}

tables::ReferenceReading HoldReferenceSets(const RowOrderParts* parts)
{
    // Without parts or services an empty reading comes back, so callers can keep the result
    // without testing first.
    return parts && parts->services ? parts->services->HoldReferenceSets(true) : tables::ReferenceReading();
}

orders::SendResult PartsOrderSink::Send(COrderData& order)
{
    // When set, several_ receives the order in place of the direct sending below.
    if (several_) return several_->Send(order);
    // Reported as a failure, not ignored: RunOrderStep then treats the old order as still
    // standing.
    if (!parts_.send) return orders::SendResult::Failed;
    return orders::SendOrder(order, *parts_.send, false);
}

void PartsOrderSink::Open(std::unique_ptr<COrderData> order)
{
    // Without a window or services the order is dropped silently, as is one whose kind has no form
    // class.
    if (!order || !parts_.window || !parts_.services) return;
    // Worked out before the order is moved into the window, since the kind is read from it.
    const std::string form = orders::OrderFormClassForKind(order->GetKind(), *parts_.services);
    if (!form.empty()) parts_.window->ShowOrder(std::move(order), form);
}

std::string WithdrawSelectedQuestion(int selected, int inactive)
{
    std::string out;
    // Inactive orders cannot be withdrawn, so the question says how many can: 10 selected with 3
    // inactive asks about 7 out of 10. The inactive ones must be counted among the selected.
    if (inactive > 0) {
        out = W("Возможно снять только ");
        out.append(std::to_string(selected - inactive)).append(W(" из ")).append(std::to_string(selected));
        out.append(W(" выбранных заявок. Продолжить?"));
    } else {
        out = W("Снять ");
        out.append(std::to_string(selected)).append(W(" выбранных заявок?"));
    }
    return out;
}

std::string WithdrawAtPriceQuestion(int count, std::string_view price)
{
    // The one-order text begins with a Latin "C" and asks with a Latin "c".
    std::string out;
    if (count == 1) {
        out = W("Cнять заявку c ценой ");
    } else {
        out = W("Снять ");
        out.append(std::to_string(count)).append(W(" заявок с ценой "));
    }
    out.append(price).append("?");
    return out;
}

// The uses are bits to be tested with a mask. Names are compared exactly and an unlisted table
// gives 0; a book's name is not translated here, which is what OrderTableOf does.
unsigned OrderTableUses(std::string_view table)
{
    constexpr unsigned all = kEditsFocusedOrder | kWithdrawsSelectedOrders | kDoubleClickEditsOrder;
    constexpr unsigned edited = kEditsFocusedOrder | kDoubleClickEditsOrder;
    constexpr unsigned withdrawn = kWithdrawsSelectedOrders | kDoubleClickEditsOrder;
    static constexpr std::pair<std::string_view, unsigned> kTables[] = {
        {"SHORDERS", all},
        {"STOPORDERS", all},
        {"NEGDEALS", kEditsFocusedOrder | kWithdrawsSelectedOrders},
        {"SHNEGDEALS", kDoubleClickEditsOrder},
        {"QUOTE", withdrawn},
        {"RECVNEGDEALS", all},
        {"SENDNEGDEALS", all},
        {"RPQUOTES", all},
        {"SENDREPORTS", kDoubleClickEditsOrder},
        {"FUTORDER", all},
        {"FUTSTOPORDERS", all},
        {"FUTEXPORDER", all},
        {"FUTSENTADDRORDER", all},
        {"FUTRECVADDRORDER", withdrawn},
        {"FUTSENTMULTILEGORDERS", all},
        {"FUTRECVMULTILEGORDERS", withdrawn},
        {"SENDCONFIRMORDERS", kDoubleClickEditsOrder},
        {"ZORDERS", edited},
        {"FO_SHORDERS", all},
        {"FO_SENDNEGDEALS", all},
        {"FO_RECVNEGDEALS", all},
    };
    for (const auto& [name, uses] : kTables)
        if (name == table) return uses;
    return 0;
}

bool WithdrawsSelectedOrders(std::string_view table, std::string_view role)
{
    // The confirmation tables depend on the role, which OrderTableUses does not know, so they are
    // added here. "SENDCONFIRMORDERS" is listed there for the double click only and allows
    // withdrawal just for "FIRMA".
    return (OrderTableUses(table) & kWithdrawsSelectedOrders) != 0 ||
           ((table == "SENDCONFIRMORDERS" || table == "RECVCONFIRMORDERS") && role == "FIRMA");
}

}  // namespace kestra::tablewindows
