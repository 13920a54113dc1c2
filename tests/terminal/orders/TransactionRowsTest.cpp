// The reference rows an order names, looked up by the builder whatever the
// order came from: a row the session's whole answer lacks refuses the order
// naming it, the price takes the instrument row's decimals, a key is the key
// its row has, and until the session's answer is read no row is taken as
// there, while a withdrawal by number goes out at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/Transactions.h"
#include "tests/terminal/orders/CompleteOrders.h"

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
        GoneRow{"a change's instrument", 0,
                [](COrderData& o, FakeOrderServices&) {
                    o.SetAction(kActionChange);
                    o.SetParam("SecurityKey", std::string_view("TQBRXB01        "));
                },
                "Инструмент XB01 (TQBR) больше не доступен"}),
    [](const ::testing::TestParamInfo<GoneRow>& info) { return "Case" + std::to_string(info.index); });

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
