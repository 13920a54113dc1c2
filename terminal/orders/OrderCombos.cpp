#include "terminal/orders/OrderCombos.h"

#include <mutex>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/core/KeptChoice.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/RowText.h"

namespace kestra::orders {

namespace {

bool Derivatives(int kind) { return kind >= 44 && kind <= 48; }

struct ClientTable {
    CTRowSet* rows = nullptr;
    std::string_view idColumn;
    std::string_view accountColumn;
};

ClientTable ClientsOf(const COrderData& order)
{
    const ClientListTable list = ClientListOf(order.GetKind());
    return {order.Services().ReferenceSet(list.set), list.idColumn, list.accountColumn};
}

std::string TradeAccount(const CTRow& row, std::string_view column) { return tables::CellText(row, column); }

// The client whose trade accounts list `account`: `preferred` when the
// account is one of theirs, else the first client that holds it; empty when
// no client does. Only marked rows list an account, but in the transfer
// between accounts (`anyRow`). The caller holds the rows' lock.
std::string ClientHolding(const ClientTable& table, std::string_view account, std::string_view preferred, bool anyRow)
{
    std::string first;
    bool ofPreferred = false;
    table.rows->ForEachRow([&](const CTRow& row) {
        if (ofPreferred || (!anyRow && !row.GetMark()) || TradeAccount(row, table.accountColumn) != account) return;
        std::string id = tables::CellText(row, table.idColumn);
        ofPreferred = !preferred.empty() && id == preferred;
        if (first.empty() || ofPreferred) first = std::move(id);
    });
    return first;
}

// Whether the order's kind takes an instrument of this board.
bool BoardFits(const COrderData& order, const CTRow& row, std::string_view board, std::string_view code)
{
    OrderServices& s = order.Services();
    const int kind = order.GetKind();
    if (AtoI(s.SessionParameter("MicexMarket")) == 2) {
        const int cls = s.InstrumentClass(row);
        switch (kind) {
        case 16: return cls == 3;
        case 41: return cls == 2;
        case 42: return cls == 1;
        case 43: return cls == 4;
        default: return cls == 0;
        }
    }
    const int flags = s.BoardMarketFlags(board);
    using namespace kestra::tables;
    switch (kind) {
    case 20:
    case 21: return (flags & kMarketRepo) != 0;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 43: return (flags & kMarketRps) != 0;
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
    case 9:
    case 10: return (flags & (kMarketStockAndBond | kMarketCounterparty | kMarketDepositary)) != 0;
    case 4:
    case 22: return (flags & kMarketRepoCp) != 0;
    case 5: return (flags & kMarketStockAndBond) != 0 && !cp1251::EqualNoCase(TrimRight(board), "smal");
    case 11: return CDataBoards::IsMainOrAuction(board);
    case 12: return (flags & kMarketDeposit) != 0;
    case 23: return (flags & kMarketRpsCp) != 0;
    case 24: return CDataBoards::IsCollateralBoard(board, code);
    case 25: return (flags & kMarketTransfer) != 0;
    default: return true;
    }
}

// Kind 25 lists the money codes and the instruments of the clients' transfer
// positions: the keys ("TRAN" and the code) of the positions held in a
// currency of the user's accounts. Read before the instruments are listed:
// the positions are a server table, whose lock comes before the instruments'.
std::set<std::string> TransferPositionKeys(const COrderData& order)
{
    std::set<std::string> keys;
    OrderServices& s = order.Services();
    CTRowSet* positions = s.ServerTable("MEMBERSPOSITIONS");
    CTRowSet* accounts = s.ReferenceSet("accounts");
    if (!positions || !accounts) return keys;
    std::set<std::string> currencies;
    {
        std::lock_guard lock(accounts->GetRowsLock());
        accounts->ForEachRow([&](const CTRow& a) {
            const std::string& key = a.GetKey();
            if (a.GetMark()) currencies.insert(key.size() > 12 ? key.substr(key.size() - 12) : key);
        });
    }
    std::lock_guard lock(positions->GetRowsLock());
    positions->ForEachRow([&](const CTRow& p) {
        if (currencies.count(tables::CellText(p, "CURRCODE")) != 0)
            keys.insert("TRAN" + PadRight(tables::CellText(p, "ETC_SECCODE"), 12));
    });
    return keys;
}

bool TransferListed(const CTRow& row, const std::set<std::string>& positionKeys)
{
    const std::string code = Trim(SecurityCodeOf(row.GetKey()));
    for (const char* money : {"RUB", "KOP", "USD", "EUR", "GBP", "CNY"})
        if (code == money) return true;
    return positionKeys.count(row.GetKey()) != 0;
}

}  // namespace

std::string ChosenKey(const IOrderCombo& combo)
{
    const int sel = combo.Selection();
    return sel < 0 || sel >= combo.Count() ? std::string() : combo.ItemKey(sel);
}

const CTRow* FindKeyedRow(const CTRowSet* rows, std::string_view column, std::string_view key)
{
    if (!rows || key.empty()) return nullptr;
    if (column.empty()) return rows->FindRow(key);
    const int at = rows->GetHeader().FindColumn(column);
    if (at < 0) return nullptr;
    const CTRow* found = nullptr;
    rows->ForEachRow([&](const CTRow& row) {
        if (!found && row.GetText(at) == key) found = &row;
    });
    return found;
}

const CTRow* ChosenRow(const IOrderCombo& combo, const CTRowSet* rows, std::string_view column)
{
    return FindKeyedRow(rows, column, ChosenKey(combo));
}

bool SettleKey(IOrderCombo& combo, std::string_view key, bool firstWhenNone)
{
    const KeptPick pick = PickKept(
        combo.Count(), [&combo](int i) { return combo.ItemKey(i); }, key, firstWhenNone ? 0 : -1);
    combo.Select(pick.index);
    return !pick.gone;
}

bool TakesFirstEntry(const COrderData& order, std::string_view param, bool fresh)
{
    return fresh || (order.IsNewOrder() && !order.ChoiceKept(param));
}

void SettleChoice(COrderData& order, std::string_view param, const std::string& key, RowState state,
                  const std::string& shown, IOrderCombo& combo, bool fresh)
{
    // A choice held as gone is the choice again once the list offers it: its
    // row back in its table, or a kind that offers it.
    if (order.NothingChosen(param)) {
        const std::string back = order.GoneKey(param);
        // As the list found it while it was filled, or by its key.
        const int at = combo.Selection() >= 0 ? combo.Selection() : FindItemByKey(combo, back);
        if (at >= 0) {
            order.ChoiceMade(param);
            order.SetValue(param, back);
        }
        combo.Select(at);
        return;
    }
    // The entry of the key, as the list found it while it was filled (some
    // lists key their entries by the row, not by the value the order holds).
    if (combo.Selection() >= 0) return;
    if (const int at = FindItemByKey(combo, key); at >= 0) {
        combo.Select(at);
        return;
    }
    combo.Select(-1);
    const bool kept = order.ChoiceKept(param);
    // While the lists are being updated a key they lack may be in the answer
    // still to come: nothing is named, and nothing taken in its place.
    if (!key.empty() && state == RowState::Unread && !kept) return;
    // A new order's default gives way to the list's first entry; the
    // trader's choice that the kind does not offer, a choice that left and a
    // choice of an order loaded from a row, the pocket or a file do not.
    if (state != RowState::Gone && !kept && TakesFirstEntry(order, param, fresh)) {
        SettleKey(combo, {});
        return;
    }
    // The choice is held as gone, to be named: one an order loaded without
    // it names none of, as "<caption> не выбран", for the trader to choose,
    // from a list of one entry too.
    order.SetNothingChosen(param, shown, key);
}

std::string ShownChoice(const COrderData& order, std::string_view shownParam, std::string_view key)
{
    const std::string shown = order.GetParamValue(shownParam);
    return shown.empty() ? std::string(key) : shown;
}

std::string_view ShownParamOf(std::string_view param)
{
    if (param == "SecurityKey") return "SecurityName";
    if (param == "Account") return "AccountName";
    if (param == "ISIN") return "ISINFix";
    if (param == "LSecCode") return "LSecName";
    return {};
}

std::string ChoiceOf(const COrderData& order, std::string_view param)
{
    return order.NothingChosen(param) ? std::string() : order.GetParamValue(param);
}

int FindItemByKey(const IOrderCombo& combo, std::string_view key)
{
    if (key.empty()) return -1;
    for (int i = 0; i < combo.Count(); ++i)
        if (combo.ItemKey(i) == key) return i;
    return -1;
}

namespace {

// The words after a caption agree with its first word: "Счет … доступен",
// "Валюта … доступна", "Условие … доступно" (a first word ending in "а" or
// "я" is feminine, in "о" or "е" neuter, any other masculine).
std::string Agreed(std::string_view caption, const char* masculine, const char* feminine, const char* neuter)
{
    const std::string_view word = caption.substr(0, caption.find(' '));
    const char last = word.empty() ? '\0' : word.back();
    if (last == W("а")[0] || last == W("я")[0]) return W(feminine);
    if (last == W("о")[0] || last == W("е")[0]) return W(neuter);
    return W(masculine);
}

}  // namespace

std::string RowGoneText(std::string_view caption, std::string_view entry)
{
    return std::string(caption) + " " + std::string(entry) + " " +
           Agreed(caption, "больше не доступен", "больше не доступна", "больше не доступно");
}

std::string NotOfferedText(std::string_view caption, std::string_view entry)
{
    return std::string(caption) + " " + std::string(entry) + W(" не торгуется в этом виде заявки");
}

std::string NotFoundText(std::string_view caption, std::string_view entry)
{
    if (entry.empty()) return std::string(caption) + " " + Agreed(caption, "не выбран", "не выбрана", "не выбрано");
    return std::string(caption) + " " + std::string(entry) + " " +
           Agreed(caption, "не найден", "не найдена", "не найдено") + W(" в списке");
}

std::string_view SecurityListSet(int kind) { return Derivatives(kind) ? kDerivativesSecuritiesSet : "securities"; }

ClientListTable ClientListOf(int kind)
{
    if (Derivatives(kind)) return {kDerivativesAccountsSet, "fo_memberid", "member_account"};
    return {"accounts", "memberid", "firmaccount"};
}

RowState RowOfAnyMarket(const ReferenceAnswer& answer, std::string_view param, std::string_view key)
{
    RowState state = RowState::Gone;
    // A kind of each market: the stock market's order, the derivatives market's.
    for (const int kind : {0, 44}) {
        const ClientListTable clients = ClientListOf(kind);
        RowState row = RowState::Gone;
        if (param == "SecurityKey")
            row = answer.Row(SecurityListSet(kind), {}, key);
        else if (param == "Account")
            row = answer.Row(clients.set, clients.idColumn, key);
        else if (param == "FirmAccount")
            row = answer.Row(clients.set, clients.accountColumn, key);
        if (row == RowState::There) return row;
        if (row == RowState::Unread) state = row;
    }
    return state;
}

void FillKindCombo(const COrderData& order, IOrderCombo& combo)
{
    combo.Clear();
    // The list names the order's kind, or none where it does not offer it.
    int chosen = -1;
    for (int kind : OfferedKinds(OfferContextFrom(order.Services()))) {
        const int index = combo.AddItem(OrderKindComboText(kind), kind);
        if (kind == order.GetKind()) chosen = index;
    }
    combo.Select(chosen);
}

void OnKindSelected(const COrderData& order, const IOrderCombo& combo, IOrderWindowCommands& window)
{
    const int sel = combo.Selection();
    if (sel < 0) return;
    const int kind = combo.ItemData(sel);
    if (kind == order.GetKind()) return;
    window.PostCommand(kChangeKindCommand, static_cast<unsigned>(kind) | kKeepParamsFlag);
}

void FillActionCombo(COrderData& order, IOrderCombo& combo)
{
    combo.Clear();
    int chosen = -1;
    for (int action : OfferedActions(order.GetKind())) {
        const int index = combo.AddItem(OrderActionName(action), action);
        if (action == order.GetAction()) chosen = index;
    }
    combo.Select(chosen);
    OnActionSelected(order, combo);
}

void OnActionSelected(COrderData& order, IOrderCombo& combo)
{
    const int sel = combo.Selection();
    if (sel < 0) return;
    order.SetAction(combo.ItemData(sel));
    combo.Enable(order.GetAction() != 0);
}

void FillSecurityCombo(COrderData& order, IOrderCombo& combo, std::string_view displayColumn,
                       std::string_view filterColumn, std::string_view filterValue)
{
    combo.Clear();
    OrderServices& s = order.Services();
    const int kind = order.GetKind();
    CTRowSet* rows = s.ReferenceSet(SecurityListSet(kind));
    const std::string key = ChoiceOf(order, "SecurityKey");
    const ReferenceAnswer answer(s);
    const RowState state = key.empty() ? RowState::There : answer.Row(SecurityListSet(kind), {}, key);
    if (rows) {
        const std::set<std::string> transferKeys = kind == 25 ? TransferPositionKeys(order) : std::set<std::string>();
        CTRowSet* boards = s.ReferenceSet("boards");
        std::lock_guard lock(rows->GetRowsLock());
        const CTRow* current = key.empty() ? nullptr : rows->FindRow(key);
        const int display = displayColumn.empty() ? -1 : rows->GetHeader().FindColumn(displayColumn);
        const int filter = filterColumn.empty() ? -1 : rows->GetHeader().FindColumn(filterColumn);
        const bool hasSecName = rows->GetHeader().FindColumn("etc_secname") >= 0;
        for (int i = 0; i < rows->GetCount(); ++i) {
            const CTRow& row = *rows->GetRow(i);
            if (kind != 25 && !row.GetMark() && &row != current) continue;
            if (filter >= 0 && row.GetDisplayText(filter) != filterValue) continue;
            const std::string board = row.GetKey().substr(0, 4);
            const std::string code = std::string(SecurityCodeOf(row.GetKey()));
            if (!BoardFits(order, row, board, code)) continue;
            std::string text;
            std::string boardName;
            bool boardFound = false;
            if (boards) {
                std::lock_guard boardsLock(boards->GetRowsLock());
                if (const CTRow* b = boards->FindRow(board)) {
                    boardFound = true;
                    boardName = tables::CellText(*b, "etc_boardname");
                }
            }
            text = !boardFound && hasSecName ? tables::CellText(row, "etc_secname")
                                             : tables::CellText(row, "etc_shortname");
            if (boardFound && kind != 5 && !(kind >= 31 && kind <= 33) && !boardName.empty()) text += " - " + boardName;
            if (display >= 0) text = row.GetDisplayText(display);
            if (kind == 25 && !TransferListed(row, transferKeys)) continue;
            combo.AddItem(text, 0, row.GetKey());
        }
    }
    // An instrument that left its table is no reason to take another.
    // An order that carries no name of its instrument (one changed from a
    // row) names it by its code and board, as the refusals of a send do.
    SettleChoice(order, "SecurityKey", key, state, ShownChoice(order, "SecurityName", InstrumentOfKey(key)), combo);
    combo.Enable(order.GetAction() == 0 && combo.Count() > 1);
}

void OnSecuritySelected(COrderData& order, const IOrderCombo& combo)
{
    OrderServices& s = order.Services();
    CTRowSet* rows = s.ReferenceSet(SecurityListSet(order.GetKind()));
    if (!rows) return;
    std::unique_lock lock(rows->GetRowsLock());
    const CTRow* row = ChosenRow(combo, rows);
    if (!row) return;
    order.SetValue("SecurityKey", row->GetKey());
    order.ChoiceMade("SecurityKey");
    order.TakeSecurityRow(*row);
    lock.unlock();
    order.CompleteSecurityInfo();
    order.SetQuotedInPercentFlag(order.IsQuotedInPercent());
}

void FillCcpRepoSecurityCombo(COrderData& order, IOrderCombo& combo)
{
    combo.Clear();
    const std::string key = order.GetParamValue("SecurityKey");
    // A linked instrument held as gone is looked for again by its code.
    const std::string linked =
        order.NothingChosen("LSecCode") ? order.GoneKey("LSecCode") : order.GetParamValue("LSecCode");
    int linkedAt = -1;
    CTRowSet* securities = order.Services().ServerTable("SECURITIES");
    if (securities) {
        std::lock_guard lock(securities->GetRowsLock());
        const CTRow* chosen = securities->FindRow(key);
        const std::string* instr = chosen ? chosen->GetTextByName("ETC_INSTRID") : nullptr;
        const bool shortName = securities->GetHeader().FindColumn("ETC_SHORTNAME") >= 0;
        if (instr && shortName && key.rfind("FK", 0) == 0 && Trim(*instr) == "FKPI") {
            const std::string board = key.substr(0, 4);
            for (int i = 0; i < securities->GetCount(); ++i) {
                const CTRow& row = *securities->GetRow(i);
                if (row.GetKey().substr(0, 4) != board || Trim(tables::CellText(row, "ETC_INSTRID")) != "GCPI")
                    continue;
                const int index = combo.AddItem(tables::CellText(row, "ETC_SHORTNAME"), 0, row.GetKey());
                if (linkedAt < 0 && Trim(SecurityCodeOf(row.GetKey())) == Trim(linked)) linkedAt = index;
            }
        }
    }
    // The linked instrument the order names, never another in its place; an
    // instrument without linked ones has none, and the one the order named
    // (another kind's, a basket) is held for the way back.
    combo.Select(linkedAt);
    const bool held = linkedAt < 0 && combo.Count() == 0 && !Trim(linked).empty() && !order.NothingChosen("LSecCode");
    if (linkedAt >= 0 || combo.Count() == 0 || Trim(linked).empty()) {
        // One held as gone and listed again is the choice again.
        const bool back = linkedAt >= 0 && order.NothingChosen("LSecCode");
        order.ChoiceMade("LSecCode");
        if (linkedAt < 0 || back) order.SetValue("LSecCode", linkedAt < 0 ? std::string() : linked);
        if (held) order.HoldForTheWayBack("LSecCode", linked);
    } else if (!order.NothingChosen("LSecCode")) {
        order.SetNothingChosen("LSecCode", ShownChoice(order, "LSecName", Trim(linked)), linked);
    }
    combo.Enable(combo.Count() > 1);
}

void OnCcpRepoSecuritySelected(COrderData& order, const IOrderCombo& combo)
{
    CTRowSet* securities = order.Services().ServerTable("SECURITIES");
    if (!securities) {
        order.SetValue("LSecCode", "");
        return;
    }
    std::lock_guard lock(securities->GetRowsLock());
    if (const CTRow* row = ChosenRow(combo, securities)) {
        order.SetValue("LSecCode", Trim(SecurityCodeOf(row->GetKey())));
        order.ChoiceMade("LSecCode");
    }
}

void FillBasketCombo(COrderData& order, IOrderCombo& combo)
{
    combo.Clear();
    const std::string linked = order.GetParamValue("LSecCode");
    if (CTRowSet* baskets = order.Services().ReferenceSet("assetinfo")) {
        std::lock_guard lock(baskets->GetRowsLock());
        for (int i = 0; i < baskets->GetCount(); ++i) {
            const CTRow& row = *baskets->GetRow(i);
            combo.AddItem(tables::CellText(row, "etc_shortname"), 0, row.GetKey());
        }
    }
    // The list shows the basket the order holds, and none when it holds none.
    SettleKey(combo, linked, false);
    combo.Enable(combo.Count() > 1);
}

void OnBasketSelected(COrderData& order, const IOrderCombo& combo)
{
    CTRowSet* baskets = order.Services().ReferenceSet("assetinfo");
    if (!baskets) return;
    std::lock_guard lock(baskets->GetRowsLock());
    if (const CTRow* row = ChosenRow(combo, baskets)) {
        order.SetValue("LSecCode", row->GetKey());
        order.ChoiceMade("LSecCode");
    }
}

void FillClientCombo(COrderData& order, IOrderCombo& combo, IOrderText& text)
{
    OrderServices& s = order.Services();
    const std::string account = order.GetParamValue("Account");
    const ClientTable table = ClientsOf(order);
    std::string chosen = ChoiceOf(order, "Account");
    // The client whose row holds the trade account an order loaded from a
    // row, the pocket or a file names: the client of an order loaded without
    // one (a form that hides the client: the pocket keeps none), and whose
    // accounts the hidden list of a typed client lists. A new order's list
    // takes its first client.
    std::string accountsClient;
    if (const std::string firmAccount = ChoiceOf(order, "FirmAccount");
        !order.IsNewOrder() && !order.NothingChosen("Account") && !firmAccount.empty() && table.rows) {
        std::lock_guard lock(table.rows->GetRowsLock());
        if (const CTRow* row = FindKeyedRow(table.rows, table.accountColumn, firmAccount))
            accountsClient = tables::CellText(*row, table.idColumn);
    }
    if (chosen.empty()) chosen = accountsClient;
    const bool firm = s.UserRole() == "FIRMA";
    const int kind = order.GetKind();
    // A firm's staff member types the client code: the hidden list only
    // decides whose trade accounts are listed, and lists the trade account
    // the order holds, whoever the code typed names: the typed client's when
    // the account is one of theirs, else those of the first client that
    // holds it. An account of another client than the one typed is no
    // account the kind does not trade.
    const bool typed = firm || kind == 25;
    std::string holder;
    if (const std::string firmAccount = ChoiceOf(order, "FirmAccount"); typed && !firmAccount.empty() && table.rows) {
        std::lock_guard lock(table.rows->GetRowsLock());
        holder = ClientHolding(table, firmAccount, ChoiceOf(order, "Account"), kind == 25);
    }
    combo.Show(!firm);
    text.Show(firm);
    if (firm) text.SetText(account);
    const std::string extra = kind == 13 || kind == 14 ? std::string() : s.ExtraAccount();
    combo.Clear();
    const ReferenceAnswer answer(s);
    const ClientListTable list = ClientListOf(kind);
    const RowState state = chosen.empty() ? RowState::There : answer.Row(list.set, list.idColumn, chosen);
    if (table.rows) {
        std::lock_guard lock(table.rows->GetRowsLock());
        std::set<std::string> listed;
        for (int i = 0; i < table.rows->GetCount(); ++i) {
            const CTRow& row = *table.rows->GetRow(i);
            if (!row.GetMark()) continue;
            const std::string id = tables::CellText(row, table.idColumn);
            if (!listed.insert(id).second) continue;
            if (!extra.empty() && id != extra) continue;
            combo.AddItem(id + " - " + tables::CellText(row, "membername"), 0, id);
        }
    }
    // A client who left the table is no reason to take another. A firm's
    // staff member types the client: the hidden list only decides whose
    // trade accounts are listed, so a code not listed there is no choice
    // gone. The client holding the order's trade account comes first, then
    // the client typed, then the client of a loaded order's account; the
    // first client's serve an order of none of them, and one whose account
    // no client holds, which then chooses among them.
    if (typed)
        SettleKey(combo, FindItemByKey(combo, holder) >= 0           ? std::string_view(holder)
                         : FindItemByKey(combo, chosen) >= 0         ? std::string_view(chosen)
                         : FindItemByKey(combo, accountsClient) >= 0 ? std::string_view(accountsClient)
                                                                     : std::string_view());
    else
        SettleChoice(order, "Account", chosen, state, ShownChoice(order, "AccountName", chosen), combo);
    combo.Enable(order.GetAction() == 0 && combo.Count() > 1);
    if (kind == 25) {
        combo.Show(false);
        text.Show(false);
    }
}

void FillFirmAccountCombo(COrderData& order, const IOrderCombo& clients, IOrderCombo& accounts, bool clientChosen)
{
    const std::string firmAccount = ChoiceOf(order, "FirmAccount");
    const ClientTable table = ClientsOf(order);
    if (!table.rows) return;
    const ReferenceAnswer answer(order.Services());
    // The transfer between accounts finds its accounts by the start of their
    // codes itself.
    const RowState state = order.GetKind() == 25 || firmAccount.empty()
                               ? RowState::There
                               : answer.Row(ClientListOf(order.GetKind()).set, table.accountColumn, firmAccount);
    {
        std::lock_guard lock(table.rows->GetRowsLock());
        // A client gone since the list was filled is no choice, and without
        // one there are no trade accounts to list.
        const std::string id = ChosenKey(clients);
        accounts.Clear();
        // An account that left the table is named, and no other taken for it.
        if (!FindKeyedRow(table.rows, table.idColumn, id)) {
            if (state == RowState::Gone && !order.NothingChosen("FirmAccount"))
                order.SetNothingChosen("FirmAccount", firmAccount, firmAccount);
            return;
        }
        // A client chosen in place of one that left brings its own accounts:
        // the account is chosen anew.
        if (order.NothingChosen("Account")) order.ChoiceMade("FirmAccount");
        // A firm's staff member's client is the code typed, which the order
        // keeps, also through a form that shows none (the transfer between
        // accounts) for the way back: the hidden list's client only decides
        // whose trade accounts are listed.
        if (order.Services().UserRole() != "FIRMA") order.SetValue("Account", id);
        order.ChoiceMade("Account");
        for (int i = 0; i < table.rows->GetCount(); ++i) {
            const CTRow& row = *table.rows->GetRow(i);
            if ((!row.GetMark() && order.GetKind() != 25) || tables::CellText(row, table.idColumn) != id) continue;
            const std::string trade = TradeAccount(row, table.accountColumn);
            accounts.AddItem(trade, 0, trade);
        }
    }
    // The transfer's own accounts are found by their codes' start.
    const bool transfer = order.GetKind() == 25 && FindItemByKey(accounts, firmAccount) < 0;
    // The trader's choice of another client lists that client's accounts
    // anew, of which the first is the default.
    SettleChoice(order, "FirmAccount", transfer ? std::string() : firmAccount, state, firmAccount, accounts,
                 clientChosen || transfer);
    OnFirmAccountSelected(order, accounts);
    accounts.Enable(order.GetAction() == 0 && accounts.Count() > 1);
}

void OnFirmAccountSelected(COrderData& order, const IOrderCombo& accounts)
{
    const ClientTable table = ClientsOf(order);
    if (!table.rows) return;
    std::lock_guard lock(table.rows->GetRowsLock());
    if (const CTRow* row = ChosenRow(accounts, table.rows, table.accountColumn)) {
        order.SetValue("FirmAccount", TradeAccount(*row, table.accountColumn));
        order.ChoiceMade("FirmAccount");
    }
}

}  // namespace kestra::orders
