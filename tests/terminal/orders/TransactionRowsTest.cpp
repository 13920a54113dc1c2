// The reference rows an order names, looked up by the builder whatever the
// order came from: a row the session's whole answer lacks refuses the order
// naming it, the price takes the instrument row's decimals, a key is the key
// its row has, and until the session's answer is read no row is taken as
// there, while a withdrawal by number goes out at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"
#include "tests/terminal/orders/CompleteOrders.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orders::test {
namespace {

using RowChange = std::function<void(COrderData&, FakeOrderServices&)>;

struct GoneRow {
    const char* title;
    int kind;
    RowChange change;
    const char* refusal;  // UTF-8
};

RowChange Named(const char* param, std::string value)
{
    return [param, value](COrderData& o, FakeOrderServices&) { o.SetParam(param, value); };
}

class TransactionRows : public ::testing::TestWithParam<GoneRow> {};

TEST_P(TransactionRows, AreLookedUpAndAGoneOneIsNamed)
{
    const GoneRow& g = GetParam();
    FakeOrderServices services;
    COrderData order(services);
    order.SetKind(g.kind);
    Complete(order, services);
    ASSERT_TRUE(order.BuildTransaction().ok) << "the order as its form gives it goes out";
    g.change(order, services);
    const TransactionBuild built = order.BuildTransaction();
    SCOPED_TRACE(g.title);
    EXPECT_FALSE(built.ok);
    EXPECT_TRUE(built.rowGone);
    EXPECT_FALSE(built.malformed);
    EXPECT_TRUE(built.text.empty());
    EXPECT_EQ(built.error, W(g.refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionRows,
    ::testing::Values(
        GoneRow{"a plain order's instrument", 0, Named("SecurityKey", "TQBRXB01        "),
                "Инструмент XB01 (TQBR) больше не доступен"},
        GoneRow{"a stop order's instrument", 7, Named("SecurityKey", "TQBRXB01        "),
                "Инструмент XB01 (TQBR) больше не доступен"},
        GoneRow{"a plain order's client", 0, Named("Account", "C9"), "Клиент C9 больше не доступен"},
        GoneRow{"a plain order's trade account", 0, Named("FirmAccount", "L09"), "Счет L09 больше не доступен"},
        GoneRow{"a REPO deal's client", 21, Named("Account", "C9"), "Клиент C9 больше не доступен"},
        GoneRow{"a grain order's trade account", 31, Named("FirmAccount", "L09"), "Счет L09 больше не доступен"},
        GoneRow{"a money transfer's credited account", 25, Named("CPAccount", "L09"), "Счет L09 больше не доступен"},
        GoneRow{"a derivatives order's instrument", 44, Named("SecurityKey", "TQBRXB01        "),
                "Инструмент XB01 (TQBR) больше не доступен"},
        GoneRow{"a derivatives deal's client", 45, Named("Account", "C9"), "Клиент C9 больше не доступен"},
        GoneRow{"a FORTS order's instrument", 34, Named("ISIN", "RIH8"), "Инструмент RIH8 больше не доступен"},
        GoneRow{"a FORTS order's client account", 36, Named("ClientCode", "999"), "Счет 999 больше не доступен"},
        GoneRow{"an RTS order's issue", 13, Named("IssueId", "456"), "Инструмент 456 больше не доступен"},
        GoneRow{"an RTS order's client", 13, Named("ExtId", "E9"), "Клиент E9 больше не доступен"},
        GoneRow{"an RTS stop order's settlement account", 14, Named("SettlPair", "S9"), "Счет S9 больше не доступен"},
        GoneRow{"a position transfer's debited account", 41, Named("FirmAccount", "L09"),
                "Счет L09 больше не доступен"},
        GoneRow{"a position transfer's credited account", 41, Named("PartnerAccount", "L09"),
                "Счет L09 больше не доступен"},
        GoneRow{"a grain order's elevator", 33, Named("Elevator", "EL9"), "Элеватор EL9 больше не доступен"},
        GoneRow{"an addressed grain order's partner", 32, Named("Partner", "MC0009"),
                "Партнер MC0009 больше не доступен"},
        GoneRow{"a negotiated deal's partner", 16, Named("Partner", "MC0009"), "Партнер MC0009 больше не доступен"},
        GoneRow{"a REPO deal's partner", 21, Named("Partner", "MC0009"), "Партнер MC0009 больше не доступен"},
        GoneRow{"a derivatives deal's partner", 45, Named("Partner", "MC0009"), "Партнер MC0009 больше не доступен"},
        GoneRow{"a quote's settlement code", 15, Named("SettleCode", "T9"), "Код расчетов T9 больше не доступен"},
        GoneRow{"a basket REPO's basket", 24, Named("LSecCode", "GC9"), "Корзина GC9 больше не доступна"},
        GoneRow{"a multi-leg FORTS order's instrument", 38, Named("ISIN", "RIH9"), "Инструмент RIH9 больше не доступен"},
        GoneRow{"an internal limit's currency", 26, Named("Currency", "USD"), "Валюта USD больше не доступна"},
        GoneRow{"an internal limit's position", 26, Named("Tag", "EQT9"), "Позиция EQT9 больше не доступна"},
        GoneRow{"a ban on uncovered buys' position code", 27, Named("BankAccID", "BA9"),
                "Код позиции BA9 больше не доступен"},
        GoneRow{"a ban on uncovered sales' account", 29, Named("TrdAccID", "L09"), "Счет L09 больше не доступен"},
        GoneRow{"a risk parameter's asset", 30, Named("Asset", "GAZP"), "Актив GAZP больше не доступен"},
        GoneRow{"a derivatives position limit's account", 46, Named("FirmAccount", "L09"),
                "Счет L09 больше не доступен"},
        GoneRow{"a derivatives position limit's instrument", 46, Named("SecurityKey", "TQBRXB01        "),
                "Инструмент XB01 (TQBR) больше не доступен"},
        GoneRow{"a derivatives money limit's account", 47, Named("FirmAccount", "L09"), "Счет L09 больше не доступен"},
        GoneRow{"a change's instrument", 0,
                [](COrderData& o, FakeOrderServices&) {
                    o.SetAction(kActionChange);
                    o.SetParam("SecurityKey", std::string_view("TQBRXB01        "));
                },
                "Инструмент XB01 (TQBR) больше не доступен"}),
    [](const ::testing::TestParamInfo<GoneRow>& info) { return "Case" + std::to_string(info.index); });

// Puts `value` where an order of `kind` carries the row of `param` its
// field (or its members' field) names: an account group's clients and
// trade accounts in its group's row (with the money and positions they are
// shared out by), a basket's instruments in its records, anything else in
// the order's parameter of that name.
void CarryNamedRow(COrderData& o, FakeOrderServices& s, int kind, const std::string& param, const std::string& value)
{
    if ((kind == 3 || kind == 4) && (param == "Account" || param == "FirmAccount")) {
        const std::string client = param == "Account" ? value : "C1";
        const std::string tradeAccount = param == "FirmAccount" ? value : "L01";
        s.referenceSets.at("AccountGroups")->GetRow(0)->SetTextByName("clients", client + "@" + tradeAccount);
        CTRowSet& positions = *s.serverTables.at("MEMBERSPOSITIONS");
        AddRow(positions, "9",
               {{"MEMBERID", client}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "100000"}});
        AddRow(positions, "10",
               {{"MEMBERID", client}, {"CURRCODE", tradeAccount}, {"ETC_SECCODE", "SBER"}, {"T0_CURRENTPOS", "1000"}});
    } else if (kind == 5 && (param == "SecurityKey" || param == "IdxTable")) {
        o.SetParam("IdxTable", kCompleteKey + "\x01" + "10\x01" + "3\x01" + "1\x01" + "5\x01" + "250.5\x02" + value +
                                   "\x01" + "10\x01" + "2\x01" + "0\x01" + "5\x01" + "150\x02");
    } else {
        o.SetParam(param, value);
    }
}

// Every field the notation table says names a reference row is looked up,
// of every kind its row is of, the split kinds included, and so is every
// field that names one in the orders a split kind is built as: a value no
// row of the answer holds refuses the order naming it.
TEST(TransactionRows, EveryFieldThatNamesARowIsLookedUp)
{
    int tried = 0, split = 0;
    for (int kind = 0; kind <= kLastOrderKind; ++kind) {
        std::set<std::string> looked;
        for (const FieldRow& row : FieldRows()) {
            if (row.names.list == Lookup::None) continue;
            if (!InKinds(row.kinds, kind) && !InKinds(row.kinds, MemberKind(kind))) continue;
            const std::string param(row.param);
            if (!looked.insert(param).second) continue;
            std::string value = "Z9";
            if (row.names.list == Lookup::Instrument) value = "TQBRXB01        ";
            if (param == "ClientCode") value = "999";
            if (param == "IssueId") value = "456";
            SCOPED_TRACE(param + " of kind " + std::to_string(kind));
            FakeOrderServices services;
            COrderData order(services);
            order.SetKind(kind);
            Complete(order, services);
            ASSERT_TRUE(order.BuildTransaction().ok) << "the order as its form gives it goes out";
            CarryNamedRow(order, services, kind, param, value);
            const TransactionBuild built = order.BuildTransaction();
            EXPECT_FALSE(built.ok);
            EXPECT_TRUE(built.rowGone) << cp1251::ToUtf8(built.error);
            EXPECT_TRUE(built.text.empty());
            const std::string named = row.names.list == Lookup::Instrument ? "XB01 (TQBR)" : value;
            // Its words agree with the caption ("доступен", "доступна"): the
            // cases above pin them.
            EXPECT_NE(built.error.find(named + W(" больше не доступ")), std::string::npos)
                << cp1251::ToUtf8(built.error);
            ++tried;
            split += kind == 3 || kind == 4 || kind == 5 ? 1 : 0;
        }
    }
    EXPECT_GT(tried, 60);
    // Of each split kind: its instrument, its portfolio or basket, its
    // members' clients and trade accounts, and an account group's strategy.
    EXPECT_EQ(split, 14);
}

// Only a send whose text names a reference row waits for the session's
// answer. A withdrawal by number of any kind, a stop order's execution by
// number, the reports on trades (a report, a refusal to settle), and the
// derivatives "withdraw all", whose texts hold an order number, trade
// numbers or flags, go out at once after a reconnect; so do the uncovered
// sales limit and the declared margin, whose codes come from the server's
// own tables. Every other kind and action is refused while the lists are
// being updated, and nothing of it is sent.
TEST(TransactionRows, OnlyASendThatNamesARowWaitsForTheAnswer)
{
    const std::set<int> namesNoRow = {18, 19, 20, 28, 40, 48};
    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");
    for (int kind = 0; kind <= kLastOrderKind; ++kind) {
        for (int action : {kActionEnter, kActionChange, kActionExecute, kActionConfirm, kActionWithdraw}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", action " + std::to_string(action));
            const bool heldBack = action != kActionWithdraw && action != kActionExecute && !namesNoRow.contains(kind);
            EXPECT_EQ(NamesReferenceRows(kind, action), heldBack);
            FakeOrderServices services;
            COrderData order(services);
            order.SetKind(kind);
            order.SetAction(action);
            Complete(order, services);
            services.answerUnread = true;
            FakeSend send;
            const SendResult result = SendOrder(order, send, false);
            const bool refusedAsUpdating =
                std::find(send.errors.begin(), send.errors.end(), updating) != send.errors.end();
            EXPECT_EQ(refusedAsUpdating, heldBack);
            if (heldBack) {
                EXPECT_EQ(result, SendResult::Failed);
                EXPECT_TRUE(send.sent.empty());
            }
        }
    }
    // The derivatives "withdraw all" and a withdrawal go out at once.
    for (const auto& [kind, action, name] :
         {std::tuple{40, kActionEnter, "FUT_DEL_USER_ORDERS"}, std::tuple{0, kActionWithdraw, "WD_ORDER_BY_NUMBER"},
          std::tuple{7, kActionExecute, "EXEC_STOP_ORDER"}}) {
        FakeOrderServices services;
        COrderData order(services);
        order.SetKind(kind);
        order.SetAction(action);
        Complete(order, services);
        services.answerUnread = true;
        FakeSend send;
        EXPECT_EQ(SendOrder(order, send, false), SendResult::Sent) << name;
        ASSERT_EQ(send.sent.size(), 1u) << name;
        EXPECT_EQ(send.sent[0][1], name);
    }
}

// The client a firm's staff member or the administrator names, and the
// sub-broker's own code, need no row: the import takes them so too.
TEST(TransactionRows, AClientTheUserMayNameFreelyNeedsNoRow)
{
    const std::function<void(COrderData&, FakeOrderServices&)> users[] = {
        [](COrderData&, FakeOrderServices& s) { s.role = "FIRMA"; },
        [](COrderData&, FakeOrderServices& s) { s.role = "ADMIN"; },
        [](COrderData& o, FakeOrderServices& s) {
            s.session["SubType"] = "1";
            s.session["Subrk"] = "C9";
            o.SetParam("Account", std::string_view("C9"));
        },
    };
    for (const auto& user : users) {
        FakeOrderServices services;
        COrderData order(services);
        Complete(order, services);
        order.SetParam("Account", std::string_view("C9"));
        user(order, services);
        const TransactionBuild built = order.BuildTransaction();
        EXPECT_TRUE(built.ok) << built.error;
    }
}

// An order whose pocket text kept four decimals for an instrument that has
// two goes out priced by the instrument's row: 285.5 is 285.50, not 28550.
TEST(TransactionRows, ThePriceTakesTheInstrumentRowsDecimals)
{
    FakeOrderServices services;
    COrderData order(services);
    Complete(order, services);
    order.SetParam("Price", std::string_view("285.5"));
    order.SetDecimals(4);
    std::string text;
    order.SaveToString(text);
    COrderData entry(services);
    ASSERT_TRUE(entry.LoadFromString(text));
    ASSERT_EQ(entry.GetDecimals(), 4);
    const TransactionBuild built = entry.BuildTransaction();
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.text.substr(12 + 5 + 16, 9), "000028550");
}

// A key the order holds without its blanks names the instrument the row of
// that key is: the text holds the key as its row has it, at its width.
TEST(TransactionRows, AKeyWithoutItsBlanksIsWrittenAsItsRowHasIt)
{
    FakeOrderServices services;
    COrderData padded(services), bare(services);
    Complete(padded, services);
    Complete(bare, services);
    bare.SetParam("SecurityKey", std::string_view("TQBRSBER"));
    const TransactionBuild expected = padded.BuildTransaction(), built = bare.BuildTransaction();
    ASSERT_TRUE(expected.ok) << expected.error;
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.text, expected.text);
    EXPECT_EQ(built.text.substr(12 + 5, 16), kCompleteKey);
}

// From a login or a reconnect until the session's answer is read, the sets
// hold the old session's rows: an order that names a row is refused as the
// lists being updated, though its row is still in them, and none is named
// gone; a withdrawal by number names no row and goes out.
TEST(TransactionRows, UntilTheAnswerIsReadNoRowIsThereAndAWithdrawalGoesOut)
{
    struct Case {
        const char* title;
        int kind;
        int action;
        bool builds;
    } cases[] = {
        {"a plain order", 0, kActionEnter, false},
        {"a change", 0, kActionChange, false},
        {"a FORTS order", 34, kActionEnter, false},
        {"an account group's order", 3, kActionEnter, false},
        {"an index basket", 5, kActionEnter, false},
        {"a withdrawal by number", 0, kActionWithdraw, true},
        {"a FORTS withdrawal by number", 34, kActionWithdraw, true},
        {"a stop order's execution by number", 7, kActionExecute, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        COrderData order(services);
        order.SetKind(c.kind);
        order.SetAction(c.action);
        Complete(order, services);
        // The reconnect's reload has not read the session's answer.
        services.referenceReloading = true;
        const TransactionBuild built = order.BuildTransaction();
        EXPECT_EQ(built.ok, c.builds) << built.error;
        if (c.builds) continue;
        EXPECT_EQ(built.error, W("списки обновляются, повторите попытку"));
        EXPECT_FALSE(built.rowGone);
        EXPECT_FALSE(built.malformed);
    }
}

}  // namespace
}  // namespace kestra::orders::test
