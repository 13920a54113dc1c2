// The order forms in the terminal as main puts it together, kept open while
// the trading double is reconnected with another reference answer: a new
// instrument, client and account come first in every changing set and the
// rest come in reverse order; the next answer drops the new rows again. With
// what a sweep over the forms needs: which lists stand for rows, the wire
// value of an entry, and the rest of a form filled as a trader completes it.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/SwapConfirmDlg.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"
#include "terminal/orderforms/presenters/GroupOrderPresenter.h"
#include "terminal/orderforms/presenters/TransferPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/tables/RowText.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms::reloads {

using kestra::cp1251::FromUtf8;

// What a list's entries stand for, and the fields of a transaction the
// double reads them from (the first one the transaction has).
enum class Role { Instrument, Client, Account, Strategy };

struct ListUnderTest {
    int id;
    Role role;
    std::vector<const char*> fields;  // empty: the role's usual fields
};

// `withComment`: the REPO texts' comment, which carries the client's code, too.
inline std::vector<const char*> UsualFields(Role role, bool withComment = false)
{
    switch (role) {
    case Role::Instrument: return {"Code", "ISIN", "IssueId", "Seccode"};
    // A client's first five characters in "Client".
    case Role::Client:
        if (withComment) return {"Client", "ExtId", "Account", "ClientComment"};
        return {"Client", "ExtId", "Account"};
    case Role::Account: return {"FirmAccount", "SettlPair", "ClientCode", "TrdAccID"};
    case Role::Strategy: return {"Strategy"};
    }
    return {};
}

// The words a form names a gone entry of such a list with.
inline std::string GoneText(Role role, const std::string& entry)
{
    const char* caption = role == Role::Instrument ? "Инструмент "
                          : role == Role::Client   ? "Клиент "
                          : role == Role::Strategy ? "Стратегия "
                                                   : "Счет ";
    return W(caption) + entry + W(role == Role::Strategy ? " больше не доступна" : " больше не доступен");
}

// The lists each form has whose entries stand for reference rows; `forWire`:
// those whose entry the order's text carries.
inline std::vector<ListUnderTest> ListsOf(const std::string& formClass, int kind, bool forWire = false)
{
    const ListUnderTest instrument{ids::kSecurity, Role::Instrument, {}};
    const ListUnderTest client{ids::kClient, Role::Client, {}};
    const ListUnderTest account{ids::kFirmAccount, Role::Account, {}};
    const ListUnderTest fortsAccount{ids::kFirmAccount, Role::Account, {"ClientCode"}};
    if (formClass == "CFormOrderForts" || formClass == "FormOrderFortsAddress") return {instrument, fortsAccount};
    // The multi-leg instruments are a dictionary's entries, not rows.
    if (formClass == "FormOrderFortsMultiLeg") return {fortsAccount};
    if (formClass == "CFormOrderFutChngMoney") return {{ids::forts::kClientAccount, Role::Account, {"ClientCode"}}};
    if (formClass == "CFormOrderTran")
        return {instrument, account, {ids::transfer::kCredit, Role::Account, {"CPAccount"}}};
    if (formClass == "CFormOrderTransfer")
        return {instrument, account, {ids::transfer::kToPosition, Role::Account, {"PartnerAccount"}}};
    // A quote's text carries neither client nor account.
    if (forWire && kind == 15) return {instrument};
    if (formClass == "CFormOrderRpsR" || formClass.starts_with("CFormOrderSet") ||
        formClass == "CFormOrderFutDelOrders" || formClass == "FormOrderFoDMCash")
        return {};
    // A deposit is the firm's own: no client.
    if (kind == 12) return {instrument, account};
    // The index form's instrument list only picks what "+ добавить" adds to
    // the basket: no row the order is sent on.
    if (formClass == "CFormOrderIdx") return {client, account};
    // The group forms' strategies are the chosen instrument's.
    if (formClass == "CFormOrderGrp" || formClass == "CFormOrderGrpRepoCP")
        return {instrument, client, account, {ids::grp::kStrategy, Role::Strategy, {}}};
    return {instrument, client, account};
}

// The kinds whose texts give the client's code five characters (the stop
// orders, an off-system negotiated deal, a derivatives addressed deal): a
// longer code is refused, never cut to another client's. A client's staff
// choose among the clients' own codes, of twelve characters, which none of
// these kinds takes: their sweeps leave them to the firm's staff, who type a
// code that fits.
inline bool ClientFieldOfFive(int kind) { return (kind >= 6 && kind <= 10) || kind == 45; }

// A row a list's entry stands for, as the wire and the confirmation carry it.
struct WireRow {
    std::string code;
    std::string board;  // empty: the wire carries none
    std::string named;  // the entry as its confirmation names it
};

// The fields of a reference row.
inline std::vector<std::string> FieldsOf(const std::string& row)
{
    std::vector<std::string> f;
    std::size_t from = 0;
    for (std::size_t at; (at = row.find('^', from)) != std::string::npos; from = at + 1)
        f.push_back(row.substr(from, at - from));
    f.push_back(row.substr(from));
    return f;
}

// The index form sends its basket (IndexOnDouble follows it across a
// reconnect) and the group forms share an order out over a portfolio's
// clients: here their lists are refilled and a gone entry named, but nothing
// is sent.
inline bool SendsFromItsLists(const std::string& formClass)
{
    return formClass != "CFormOrderIdx" && formClass != "CFormOrderGrp" && formClass != "CFormOrderGrpRepoCP";
}

struct ReferenceReloadsOnDouble : OrderFormsOnDouble {
    // These tests reconnect dozens of times each, a few milliseconds apart:
    // the second a server waits between two logins of one terminal is the
    // session's own matter, tested with the session, and would only make
    // them slow here.
    ReferenceReloadsOnDouble() { sessionTimings.loginSpacing = std::chrono::milliseconds(0); }
    // The form the order window shows; null when none.
    OrderFormWidget* Form()
    {
        COrderFrame* w = window->Window();
        return w && w->GetFormView() ? dynamic_cast<OrderFormWidget*>(w->GetFormView()->GetForm()) : nullptr;
    }
    // The kind chosen in the form's kind list, as the trader chooses it,
    // once its form shows; false when the list does not offer it.
    bool ToKind(COrderFrame& w, int kind)
    {
        auto* kinds = Form() ? Form()->Control<QComboBox>(ids::kKind) : nullptr;
        const int at = kinds && kinds->isEnabled() ? kinds->findData(kind) : -1;
        if (at < 0) return false;
        ui::testing::Choose(*Form(), ids::kKind, at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Order()->GetKind() == kind && Form(); }, kWaitMs)) << kind;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        return w.Order()->GetKind() == kind && Form();
    }
    virtual bool Firm() const { return false; }
    // The orders tables a new order of each family takes its captions from,
    // open as the trader keeps them: the confirmation shows every value
    // under its caption.
    virtual bool OpensOrderTables() const { return false; }
    // The orders tables opened when it does: the FORTS and RTS ones.
    virtual std::vector<const char*> OrderTables() const
    {
        return {"FUTORDER", "FUTSTOPORDERS", "FUTSENTADDRORDER", "FUTSENTMULTILEGORDERS", "QUOTE"};
    }
    void EditConfig(testing::TradingConfig& config) override
    {
        if (Firm()) AsFirmUser(config);
        config.group.parameters.emplace_back("Zerno", "1");
    }
    void EditMarket(testing::MarketData& market) override
    {
        std::string error;
        for (const char* file : {"derivatives.market", "rts.market", "reports.market", "grain.market"})
            ASSERT_TRUE(testing::AddMarketData(kestra::test::SourceDir() / "testing/market" / file, &market, &error))
                << error;
        // One partner dictionary: the grain market's firms go.
        auto firms = std::find_if(market.dictionaries.rbegin(), market.dictionaries.rend(),
                                  [](const testing::Dictionary& d) { return d.name == "Firms"; });
        market.dictionaries.erase(std::next(firms).base());
        // A board of each market the forms list instruments of.
        auto& securities = Reference(market, "securities").rows;
        for (const char* row : {"EQRP^РЕПО с ЦК^SU26^OFZ26^1^0.01^2^36000^67200^1000^300",
                                "PSEQ^Переговорные сделки^SU27^OFZ27^10^0.01^2^36000^67200^1^100",
                                "PTRC^РЕПО с ЦК адресное^SU28^OFZ28^1^0.01^2^36000^67200^1000^100",
                                "DEPZ^Депозиты^DEP1^Депозит-1^1^0.01^2^36000^67200^1^100",
                                "TRAN^Перевод средств^RUB^Рубли^1^1^0^36000^67200^1^1",
                                "MAIN^Основной режим^OFZ30^OFZ30^1^0.01^2^36000^67200^1000^100",
                                "EQRE^РЕПО^SU32^OFZ32^1^0.01^2^36000^67200^1000^100",
                                "FBCB^РЕПО с КСУ^GCOLLATERAL^GC Bonds^1^0.01^2^36000^67200^1000^1",
                                "ZRNO^Зерно^WHT3^Пшеница 3 кл.^60^0.01^2^36000^67200^1^4500",
                                "CETS^Валюта^USD000TODTOM^USDRUB_TOD^1000^0.0001^4^36000^67200^1^0.0150"})
            securities.push_back(FromUtf8(row));
        auto& boards = Reference(market, "boards").rows;
        for (const char* row : {"EQRP^РЕПО с ЦК^N^1", "PSEQ^Переговорные сделки^N^1", "PTRC^РЕПО с ЦК адресное^N^1",
                                "DEPZ^Депозиты^N^1", "TRAN^Перевод средств^N^1", "MAIN^Основной режим^N^1",
                                "EQRE^РЕПО^N^1", "ZRNO^Зерно^N^1", "CETS^Валюта^N^1"})
            boards.push_back(FromUtf8(row));
        auto& kestraBoards = Reference(market, "KestraBoards").rows;
        for (const char* row : {"EQRP^0^0^0^0^0^0^1", "PSEQ^0^0^1^0^0^0^0", "PTRC^0^0^1^0^0^0^1", "ZRNO^1^0^0^0^1^0^0",
                                "CETS^1^0^0^0^1^0^0", "MAIN^1^0^0^0^1^0^0", "EQRE^0^0^0^1^0^0^0"})
            kestraBoards.push_back(row);
        Reference(market, "accounts").rows.push_back(FromUtf8("MB0000200000^Второй клиент^L01-00000F01^1^^^"));
        Reference(market, "accounts")
            .rows.push_back(FromUtf8("MC0000100000^Демонстрационный клиент^L01-00000F02^1^^^"));
        // The client's positions, which the position transfer moves between.
        Reference(market, "accounts").rows.push_back(FromUtf8("MC0000100000^Демонстрационный клиент^POS01^C^^^"));
        Reference(market, "accounts").rows.push_back(FromUtf8("MC0000100000^Демонстрационный клиент^POS02^C^^^"));
        ListShortClient(market);
        Reference(market, "forts_accounts").rows.push_back(FromUtf8("SPBFUT00002^MB0000200000^Второй клиент^D02"));
        Reference(market, "fo_accounts")
            .rows.push_back(FromUtf8("MB0000200000^L01-00000F01^MB0000200000^Второй клиент"));
        Reference(market, "fo_accounts")
            .rows.push_back(FromUtf8("MC0000100000^L01-00000F02^MC0000100000^Демонстрационный клиент"));
        Reference(market, "rts_securities").rows = {"RTSQ^RTS^GAZP^Gazprom^1^0.01^2^100000^184000^100^123^USD^DCC^USD",
                                                    "RTSQ^RTS^LKOH^Lukoil^1^0.01^2^100000^184000^100^124^USD^DCC^USD"};
        Reference(market, "rts_accounts").rows = {"C01^M1^First^S01^USD^DCC", "C02^M2^Second^S02^USD^DCC"};
        Reference(market, "rts_paycond").rows = {"1^USD"};
        // The RTS kinds are offered with a board of the market.
        Reference(market, "rts_boards").rows = {"RTSQ^RTS^N^5"};
        Reference(market, "assetinfo").rows = {"GCSU0001^GC OFZ", "GCEQ0001^GC Shares"};
        // A strategy for every instrument, which the group forms list.
        Reference(market, "strategies").rows = StrategiesOf(securities, "Основная");
        for (const char* block : kChanging)
            v1[block] = Reference(market, block).rows;
    }

    void SetUp() override
    {
        OrderFormsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        KeepTheOrderWindowAfterASend();
        if (!OpensOrderTables()) return;
        for (const char* table : OrderTables()) {
            app->ShowTableWindow(table);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const CTRowSet* rows = services->ServerTable(table);
                    if (!rows) return false;
                    std::lock_guard lock(rows->GetRowsLock());
                    return rows->GetHeader().GetColumnCount() > 0;
                },
                kWaitMs))
                << table << " did not open";
        }
    }

    // The reference answer of the first version (as the double started) or
    // of the second: a new row first in each set, then the rows reversed.
    void Serve(bool second)
    {
        for (const char* block : kChanging) {
            std::vector<std::string> rows = v1[block];
            if (second) {
                std::reverse(rows.begin(), rows.end());
                const std::vector<std::string> fresh = NewRows(block);
                rows.insert(rows.begin(), fresh.begin(), fresh.end());
            }
            ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows(block, rows); }))
                << block;
        }
    }
    static std::vector<std::string> NewRows(const std::string& block)
    {
        if (block == "securities")
            return {FromUtf8("TQBR^Акции^NEWS^Новинка^1^0.01^2^36000^67200^1^100"),
                    FromUtf8("TQOB^Облигации^NEW01^Новинка 01^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("EQRP^РЕПО с ЦК^SU29^OFZ29^1^0.01^2^36000^67200^1000^300"),
                    FromUtf8("PSEQ^Переговорные сделки^SU29^OFZ29^10^0.01^2^36000^67200^1^100"),
                    FromUtf8("PTRC^РЕПО с ЦК адресное^SU29^OFZ29^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("DEPZ^Депозиты^DEP9^Депозит-9^1^0.01^2^36000^67200^1^100"),
                    FromUtf8("MAIN^Основной режим^OFZ31^OFZ31^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("EQRE^РЕПО^SU33^OFZ33^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("FFCB^РЕПО с КСУ фонда^GCOLLATERAL^GC Fund^1^0.01^2^36000^67200^1000^1"),
                    FromUtf8("TRAN^Перевод средств^USD^Доллары^1^1^0^36000^67200^1^1"),
                    FromUtf8("ZRNO^Зерно^BRL9^Ячмень 9^60^0.01^2^36000^67200^1^3900"),
                    FromUtf8("CETS^Валюта^EUR000TODTOM^EURRUB_TOD^1000^0.0001^4^36000^67200^1^0.0150")};
        if (block == "accounts")
            return {FromUtf8("MN0000900000^Новый клиент^L01-00000F09^1^^^"),
                    FromUtf8("MC0000100000^Демонстрационный клиент^POS09^C^^^")};
        if (block == "forts_securities")
            return {FromUtf8("SPBFUT^Фьючерсы ФОРТС^NWZ4^NEW-12.24^1^1^0^36000^67200^100^100^1")};
        if (block == "forts_accounts") return {FromUtf8("SPBFUT00009^MN0000900000^Новый клиент^D09")};
        if (block == "fo_secinfo")
            return {FromUtf8("FOBR^Фьючерсы^NEWZ4^Нов-12.24^Фьючерс Новинка 12.24^NEWS^0.01^1^2^^^1^1000")};
        if (block == "fo_accounts") return {FromUtf8("MN0000900000^L01-00000F09^MN0000900000^Новый клиент")};
        if (block == "rts_securities") return {"RTSQ^RTS^NEWR^Newcomer^1^0.01^2^100000^184000^100^129^USD^DCC^USD"};
        if (block == "rts_accounts") return {"C09^M9^Newcomer^S09^USD^DCC"};
        if (block == "assetinfo") return {"GCNW0001^GC New"};
        if (block == "strategies") return StrategiesOf(NewRows("securities"), "Новая");
        return {};
    }
    // A strategy of the name for each of the instruments' rows (board, name, code, ...).
    static std::vector<std::string> StrategiesOf(const std::vector<std::string>& securities, const char* name)
    {
        std::vector<std::string> out;
        for (const std::string& row : securities) {
            const std::size_t board = row.find('^'), code = row.find('^', board + 1);
            const std::string secCode = row.substr(code + 1, row.find('^', code + 1) - code - 1);
            out.push_back(row.substr(0, board) + secCode + "^" + FromUtf8(name) + "^10");
        }
        return out;
    }
    // The terminal's reference sets hold the version served: every changing
    // set the terminal keeps holds all of the version's rows (the sets are
    // loaded one after another).
    bool Loaded(bool second)
    {
        for (const char* block : kChanging) {
            const CTRowSet* set = services->ReferenceSet(block);
            if (!set) continue;
            const std::size_t want = v1.at(block).size() + (second ? NewRows(block).size() : 0);
            std::lock_guard lock(set->GetRowsLock());
            if (static_cast<std::size_t>(set->GetCount()) != want) return false;
        }
        const CTRowSet* set = services->ReferenceSet("accounts");
        if (!set) return false;
        std::lock_guard lock(set->GetRowsLock());
        const std::string first = set->GetCount() > 0 ? tables::CellText(*set->GetRow(0), "memberid") : std::string();
        return first == (second ? "MN0000900000" : "MC0000100000");
    }
    // "Переподключиться", and the forms refilled from the reference tables
    // the reconnect loaded, which hold the version. In a question the refill
    // waits for its answer: the reconnect returns once its notice has come.
    void Reconnect(bool second, bool inAQuestion = false)
    {
        serving = second;
        Serve(second);
        if (inAQuestion)
            ReconnectInAQuestion();
        else
            ReconnectAndRefill();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Loaded(second)) << "the reconnect did not load the version served";
    }

    // The wire value of a list's entry: the code its row is known by on the
    // wire. The instruments are found by the names the lists show (FORTS and
    // RTS by their codes), the clients by their codes; an account is its code.
    std::string Wire(const ListUnderTest& list, const std::string& text) const
    {
        for (const char* block : kChanging)
            for (bool second : {false, true})
                for (const std::string& row : second ? NewRows(block) : v1.at(block)) {
                    const std::vector<std::string> f = FieldsOf(row);
                    const std::string b = block;
                    if (list.role == Role::Instrument && b == "securities" && f.size() > 3 &&
                        (text == f[3] || text.starts_with(f[3] + " - ")))
                        return f[2];
                    if (list.role == Role::Instrument && (b == "forts_securities" || b == "rts_securities") &&
                        text.starts_with(f[2] + " "))
                        return b == "rts_securities" ? f[10] : f[2];
                    if (list.role == Role::Instrument && b == "fo_secinfo" && f.size() > 4 && text == f[4]) return f[2];
                    if (list.role == Role::Instrument && b == "assetinfo" && text == f[1]) return f[0];
                    if (list.role == Role::Client && (b == "accounts" || b == "fo_accounts") &&
                        text.starts_with(f[0] + " - "))
                        return f[0];
                    if (list.role == Role::Client && b == "rts_accounts" && text.starts_with(f[1] + " - ")) return f[0];
                }
        return text;
    }
    // The rows of the answers served that a list's entry shown as `text`
    // stands for: the code the row is known by on the wire, its board where
    // the wire carries one, and what a confirmation calls it. The
    // instruments are found by the names the lists show ("name - board" where
    // the list shows the board: that row alone; or by their codes), FORTS and RTS ones by their
    // codes, the clients by their codes; an account is its code.
    std::vector<WireRow> WireRows(const ListUnderTest& list, const std::string& text) const
    {
        std::vector<WireRow> exact, loose;
        for (const char* block : kChanging)
            for (bool second : {false, true})
                for (const std::string& row : second ? NewRows(block) : v1.at(block)) {
                    const std::vector<std::string> f = FieldsOf(row);
                    const std::string b = block;
                    if (list.role == Role::Instrument && b == "securities" && f.size() > 3) {
                        if (text == f[3] + " - " + f[1]) exact.push_back({f[2], f[0], text});
                        // Some lists show the code alone (on every board it has).
                        if (text == f[3] || text == f[2] || text.starts_with(f[3] + " - "))
                            loose.push_back({f[2], f[0], text});
                    }
                    if (list.role == Role::Instrument && b == "forts_securities" && text.starts_with(f[2] + " "))
                        loose.push_back({f[2], "", text});
                    // An RTS order names its instrument by the code.
                    if (list.role == Role::Instrument && b == "rts_securities" && text.starts_with(f[2] + " "))
                        loose.push_back({f[10], "", f[2]});
                    if (list.role == Role::Instrument && b == "fo_secinfo" && f.size() > 4 && text == f[4])
                        loose.push_back({f[2], f[0], text});
                    if (list.role == Role::Instrument && b == "assetinfo" && text == f[1])
                        loose.push_back({f[0], "", text});
                    if (list.role == Role::Client && (b == "accounts" || b == "fo_accounts") &&
                        text.starts_with(f[0] + " - "))
                        loose.push_back({f[0], "", text});
                    if (list.role == Role::Client && b == "rts_accounts" && text.starts_with(f[1] + " - "))
                        loose.push_back({f[0], "", text});
                }
        if (!exact.empty()) return exact;
        if (!loose.empty()) return loose;
        return {{text, "", text}};
    }

    static constexpr const char* kChanging[] = {"securities", "accounts",    "forts_securities", "forts_accounts",
                                                "fo_secinfo", "fo_accounts", "rts_securities",   "rts_accounts",
                                                "assetinfo",  "strategies"};
    std::map<std::string, std::vector<std::string>> v1;
    // The transactions the double is to have received by now: one for each
    // send of the sweep, none for an entry that was gone.
    std::size_t expected = 0;
    bool serving = false;  // the second version is served
};

// The entries of a list.
inline std::vector<std::string> Texts(QComboBox* combo)
{
    std::vector<std::string> out;
    for (int i = 0; combo && i < combo->count(); ++i)
        out.push_back(cp1251::FromUtf8(combo->itemText(i).toStdString()));
    return out;
}

// The entry of a list whose text begins with `utf8`; empty when none.
inline std::string EntryStarting(OrderFormWidget& form, int id, const char* utf8)
{
    for (const std::string& text : Texts(form.Control<QComboBox>(id)))
        if (text.rfind(FromUtf8(utf8), 0) == 0) return text;
    return {};
}

// The entry of the text chosen in a list, as the trader chooses it.
inline void ChooseEntry(OrderFormWidget& form, int id, const std::string& text)
{
    const std::vector<std::string> texts = Texts(form.Control<QComboBox>(id));
    const auto at = std::find(texts.begin(), texts.end(), text);
    ASSERT_NE(at, texts.end()) << "no entry " << text;
    ui::testing::Choose(form, id, static_cast<int>(at - texts.begin()));
}

inline std::string Shown(QComboBox* combo)
{
    return combo && combo->currentIndex() >= 0 ? cp1251::FromUtf8(combo->currentText().toStdString()) : std::string();
}

// The edits that hold text, not numbers: the comment, a firm's client code,
// a matched deal's reference, the transfer's remarks and client codes.
inline bool IsTextField(const std::string& formClass, int id)
{
    static const std::set<std::string> withReference = {"CFormOrderRps", "CFormOrderRepoM", "CFormOrderRepoBkt",
                                                        "CFormOrderSwapRps", "FormOrderFoAddress"};
    if (id == ids::kComment || id == ids::kClientCode) return true;
    if (id == 1331) return withReference.count(formClass) != 0;
    return formClass == "CFormOrderTransfer" && id >= 1040 && id <= 1042;
}

// The REPO-M form takes two of quantity, REPO sum and discount, and shows
// the one the others derive empty when it shows the order again: the
// discounts stay empty, and for kind 23 (whose buy takes the quantity alone)
// the REPO sum too.
inline bool LeftEmpty(const std::string& formClass, int kind, int id)
{
    if (formClass != "CFormOrderRepoM") return false;
    return id == 1038 || id == 1040 || id == 1041 || (kind == 23 && id == 1501);
}

// What a trader types and picks to make the order complete, beyond the lists
// under test: the first entry of every other list without a choice, and a
// one into every empty number edit.
inline void FillTheRest(OrderFormWidget& form, const std::string& formClass, const std::set<int>& lists, int kind = 0);

// A linked stop order's panel: its numbers too.
inline void FillTheLinkPanel(OrderFormWidget& form)
{
    auto* stock = dynamic_cast<StockOrderForm*>(&form);
    auto* link = form.Control<QPushButton>(ids::kLink);
    if (!stock || !link || !link->isVisible() || !link->isEnabled()) return;
    if (!stock->OpenPanel()) ui::testing::Click(form, ids::kLink);
    if (LinkPanelView* panel = stock->OpenPanel()) FillTheRest(*panel, "LinkPanel", {});
}

inline void FillTheRest(OrderFormWidget& form, const std::string& formClass, const std::set<int>& lists, int kind)
{
    for (QComboBox* combo : form.findChildren<QComboBox*>()) {
        bool numbered = false;
        const int id = combo->objectName().toInt(&numbered);
        if (!numbered || lists.count(id) || id == ids::kKind || id == ids::kAction) continue;
        if (combo->isVisible() && combo->isEnabled() && combo->currentIndex() < 0 && combo->count() > 0)
            ui::testing::Choose(form, id, 0);
    }
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        bool numbered = false;
        const int id = edit->objectName().toInt(&numbered);
        if (!numbered || IsTextField(formClass, id) || LeftEmpty(formClass, kind, id) || !edit->isVisible() ||
            !edit->isEnabled() || edit->isReadOnly())
            continue;
        if (edit->text().isEmpty()) ui::testing::Type(form, id, "1");
    }
    // A client code the form's edit could not take (the double's clients are
    // longer than a firm's staff member's edit holds): the trader types one.
    auto* code = form.Control<QLineEdit>(ids::kClientCode);
    auto* problem = form.Control<QWidget>(kProblemLineId);
    if (!lists.count(ids::kClientCode) && code && code->isVisible() && code->isEnabled() && code->text().isEmpty() &&
        problem && problem->isVisible() &&
        problem->property("text").toString().contains(QString::fromUtf8(" в поле \"Клиент\"")))
        ui::testing::Type(form, ids::kClientCode, "MC001");
    FillTheLinkPanel(form);
}

// What a trader sees of a form: the text of every edit, date and time, the
// state of every radio and check box, the entry shown in every list (empty:
// none), the problem line and whether the form's send button takes a click.
struct SeenForm {
    std::map<int, std::string> edits;
    std::map<int, bool> checks;
    std::map<int, std::string> lists;
    std::string problem;
    bool sendable = false;
};

// The button the form sends with: the fast form's market purchase, else "ВВОД".
inline int SendButtonOf(const std::string& formClass)
{
    return formClass == "CFormOrderFast" ? ids::kBuyMarket : ids::kSend;
}

inline std::string ProblemLine(OrderFormWidget& form)
{
    auto* line = form.Control<QWidget>(kProblemLineId);
    return line && line->isVisible() ? FromUtf8(line->property("text").toString().toStdString()) : std::string();
}

inline SeenForm See(OrderFormWidget& form, const std::string& formClass)
{
    SeenForm seen;
    for (auto [id, edit] : NumberedControls<QLineEdit>(form))
        seen.edits[id] = FromUtf8(edit->text().toStdString());
    for (auto [id, date] : NumberedControls<QDateEdit>(form))
        seen.edits[id] = form.Text(id);
    for (auto [id, time] : NumberedControls<QTimeEdit>(form))
        seen.edits[id] = form.Text(id);
    for (auto [id, button] : NumberedControls<QAbstractButton>(form))
        if (button->isCheckable()) seen.checks[id] = button->isChecked();
    // The lists a trader sees, and what is typed into those that take typing.
    for (auto [id, combo] : NumberedControls<QComboBox>(form)) {
        if (!combo->isVisible()) continue;
        seen.lists[id] = Shown(combo);
        if (combo->isEditable()) seen.edits[id] = FromUtf8(combo->currentText().toStdString());
    }
    seen.problem = ProblemLine(form);
    auto* send = form.Control<QPushButton>(SendButtonOf(formClass));
    seen.sendable = send && send->isEnabled();
    return seen;
}

// How `after` differs from `before`, leaving out the lists `skip`; with
// `all`, the problem line and the send button too. Empty when in nothing.
inline std::string Differences(const SeenForm& before, const SeenForm& after, const std::set<int>& skip = {},
                               bool all = true)
{
    std::string out;
    for (const auto& [id, text] : before.edits) {
        auto it = after.edits.find(id);
        if (it == after.edits.end() || it->second != text)
            out += "\n edit " + std::to_string(id) + ": \"" + text + "\" became \"" +
                   (it == after.edits.end() ? std::string("(gone)") : it->second) + "\"";
    }
    for (const auto& [id, on] : before.checks) {
        auto it = after.checks.find(id);
        if (it == after.checks.end() || it->second != on)
            out += "\n check " + std::to_string(id) + (on ? " was set" : " was clear") + " and changed";
    }
    for (const auto& [id, text] : before.lists) {
        if (skip.count(id)) continue;
        auto it = after.lists.find(id);
        if (it == after.lists.end() || it->second != text)
            out += "\n list " + std::to_string(id) + ": \"" + text + "\" became \"" +
                   (it == after.lists.end() ? std::string("(gone)") : it->second) + "\"";
    }
    if (all && before.problem != after.problem)
        out += "\n problem line: \"" + before.problem + "\" became \"" + after.problem + "\"";
    if (all && before.sendable != after.sendable)
        out += std::string("\n the send button became ") + (after.sendable ? "enabled" : "disabled");
    return out;
}

inline std::string EditsOf(OrderFormWidget& form, const std::string& formClass)
{
    std::string out;
    for (const auto& [id, text] : See(form, formClass).edits)
        out += "\n edit " + std::to_string(id) + " = \"" + text + "\"";
    return out;
}

// The answers a send through a form's button needs: its confirmation's
// "OK", after `inConfirmation` runs in it (a reconnect while it is open),
// with the lines it showed kept; before it, the swap forms' question about
// both parts and the REPO-M form's about the three values it shows, of which
// two define the deal. The answers hold what they fill and run by value, and
// Done, after the click, takes back those the send did not use (no
// confirmation opened), so that none answers a later send.
class ConfirmationAnswer {
public:
    ConfirmationAnswer(ui::testing::DialogScript& script, OrderFormWidget& form, const std::string& formClass,
                       std::function<void()> inConfirmation = {})
        : script_(script)
    {
        script_.OnDialog(IDD_SUBMIT, [lines = lines_, inConfirmation](ui::Dialog& d) {
            if (auto* heading = d.Control<QWidget>(IDC_SUBMIT_HEADING))
                lines->push_back(FromUtf8(heading->property("text").toString().toStdString()));
            auto* params = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
            for (int i = 0; params && i < params->RowCount(); ++i)
                lines->push_back(params->Text(i, 0) + "\t" + params->Text(i, 1));
            if (inConfirmation) inConfirmation();
            ui::testing::Click(d, ui::IDOK);
        });
        if (formClass == "FormOrderSwap" || formClass == "CFormOrderSwapRps")
            script_.OnDialog(IDD_SWAP_CONFIRM, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDOK); });
        if (formClass == "CFormOrderRepoM" && !form.Text(ids::kQuantity).empty() && !form.Text(1501).empty() &&
            !form.Text(1038).empty())
            script_.AnswerBox(ui::IDOK);
    }
    ConfirmationAnswer(const ConfirmationAnswer&) = delete;
    ConfirmationAnswer& operator=(const ConfirmationAnswer&) = delete;
    ~ConfirmationAnswer() { Done(); }

    // Whether the confirmation opened.
    bool Done()
    {
        if (!done_) {
            done_ = true;
            opened_ = script_.DropUnused(IDD_SUBMIT) == 0;
            script_.DropUnused(IDD_SWAP_CONFIRM);
        }
        return opened_;
    }
    const std::vector<std::string>& Lines() const { return *lines_; }

private:
    ui::testing::DialogScript& script_;
    std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
    bool done_ = false;
    bool opened_ = false;
};

// A send through the form's button, its confirmation answered
// (ConfirmationAnswer): the lines the confirmation showed go to `confirmed`.
// The transaction the double read, when one came; `expectOne`: it must come.
template <class Fixture>
std::vector<testing::Transaction> SendThroughTheForm(Fixture& f, OrderFormWidget& form, const std::string& formClass,
                                                     const std::string& where, bool expectOne,
                                                     std::function<void()> inConfirmation = {},
                                                     std::vector<std::string>* confirmed = nullptr)
{
    const std::size_t before = ReceivedCount(*f.group);
    EXPECT_EQ(before, f.expected) << where << ": something was sent that should not have been";
    f.expected = before;
    ConfirmationAnswer answer(f.script, form, formClass, std::move(inConfirmation));
    ui::testing::Click(form, SendButtonOf(formClass));
    const bool opened = answer.Done();
    if (confirmed) *confirmed = answer.Lines();
    if (!expectOne) return {};
    if (!opened) {
        ADD_FAILURE() << where << ": no confirmation opened"
                      << (f.boxes.calls.empty() ? std::string() : ": " + f.boxes.calls.back().text)
                      << " problem line: " << ProblemLine(form) << EditsOf(form, formClass);
        return {};
    }
    ++f.expected;
    if (!QTest::qWaitFor([&] { return ReceivedCount(*f.group) > before; }, f.kWaitMs)) {
        std::string problems;
        for (const std::string& p : f.script.Problems())
            problems += "; " + p;
        ADD_FAILURE() << where << ": nothing reached the double"
                      << (f.boxes.calls.empty() ? std::string() : ": " + f.boxes.calls.back().text) << problems
                      << " problem line: " << ProblemLine(form) << EditsOf(form, formClass);
        return {};
    }
    std::vector<testing::Transaction> read = ParsedByDouble(*f.group, before);
    EXPECT_EQ(read.size(), 1u) << where;
    return read;
}

// The last entry of each of the lists that shows none (the form showed its
// order again after a send, and a list was filled anew).
inline void ChooseWhereNone(OrderFormWidget& form, const std::set<int>& lists)
{
    for (int id : lists)
        if (auto* c = form.Control<QComboBox>(id);
            c && c->isVisible() && c->isEnabled() && c->count() > 0 && c->currentIndex() < 0)
            ui::testing::Choose(form, id, c->count() - 1);
}

// What completes a form beyond its lists and numbers: the withdrawal of all
// orders needs a side to withdraw.
inline void CompleteTheForm(OrderFormWidget& form, const std::string& formClass)
{
    if (formClass == "CFormOrderFutDelOrders" && !form.Checked(ids::forts::kBuyOrders))
        ui::testing::Click(form, ids::forts::kBuyOrders);
}

// The kind the form's kind list offers after the order's own (the first
// other one), with a form; -1 when it offers none.
template <class Fixture>
int AnotherKind(Fixture& f, OrderFormWidget& form, int kind)
{
    auto* kinds = form.Control<QComboBox>(ids::kKind);
    if (!kinds) return -1;
    int at = -1;
    for (int i = 0; i < kinds->count(); ++i)
        if (kinds->itemData(i).toInt() == kind) at = i;
    for (int step = 1; step < kinds->count(); ++step) {
        const int other = kinds->itemData((at + step + kinds->count()) % kinds->count()).toInt();
        if (other != kind && !orders::OrderFormClassForKind(other, *f.services).empty()) return other;
    }
    return -1;
}

}  // namespace kestra::orderforms::reloads
