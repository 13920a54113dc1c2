// The values a kind gives fields of its text whatever the order holds (its
// form shows them greyed): they go out, the order keeps what it holds for a
// kind that lets the trader give it, and a withdrawal names its order as it
// stands.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/Transactions.h"
#include "tests/terminal/orders/CompleteOrders.h"

namespace kestra::orders::test {
namespace {

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// An order of the kind holding the values given, a parameter of it, what
// goes in its field, and what the order still holds.
struct Forced {
    const char* title;
    int kind;
    std::vector<std::pair<const char*, const char*>> held;
    const char* param;
    std::string sent;
};

TEST(KindForces, TheKindsValueGoesAndTheOrderKeepsItsOwn)
{
    const std::string today = Today();
    const Forced cases[] = {
        {"a linked order sells", 8, {{"BuySell", "B"}}, "BuySell", "S"},
        {"an order by sum buys", 1, {{"BuySell", "S"}}, "BuySell", "B"},
        {"an order by sum names no condition of execution", 1, {{"ImmCancel", "N"}}, "ImmCancel", " "},
        {"an order by sum names no price", 1, {{"Price", "12"}}, "Price", ""},
        {"a non-competitive order buys", 11, {{"BuySell", "S"}}, "BuySell", "B"},
        {"a non-competitive order names no price", 11, {{"Price", "12"}}, "Price", ""},
        {"a trailing stop to sell waits for the price to fall",
         10,
         {{"BuySell", "S"}, {"StopCondition", "G"}},
         "StopCondition",
         "L"},
        {"a trailing stop to buy waits for the price to rise",
         10,
         {{"BuySell", "B"}, {"StopCondition", "L"}},
         "StopCondition",
         "G"},
        {"a trailing stop's linked order sells", 10, {{"BuySell", "B"}, {"Link_BuySell", "B"}}, "Link_BuySell", "S"},
        {"a linked order's condition is the opposite of the stop's",
         8,
         {{"StopCondition", "G"}, {"Link_Compare", "G"}},
         "Link_Compare",
         "L"},
        {"three orders on execution: the second sells",
         9,
         {{"Link_Ext2", "2"}, {"Link_BuySell", "B"}},
         "Link_BuySell",
         "S"},
        {"three orders on execution: the second above the price",
         9,
         {{"Link_Ext2", "2"}, {"Link_Compare", "L"}},
         "Link_Compare",
         "G"},
        {"three orders on execution: the third sells",
         9,
         {{"Link_Ext2", "2"}, {"Link_BuySell2", "B"}},
         "Link_BuySell2",
         "S"},
        {"three orders on execution: the third below the price",
         9,
         {{"Link_Ext2", "2"}, {"Link_Compare2", "G"}},
         "Link_Compare2",
         "L"},
        {"two orders on execution: the trader's condition",
         9,
         {{"Link_Ext2", "1"}, {"Link_Compare", "L"}},
         "Link_Compare",
         "L"},
        {"a FORTS addressed order is a quotation order", 37, {{"FortsType", "3"}}, "FortsType", "1"},
        {"a FORTS multi-leg order is a quotation order", 38, {{"FortsType", "2"}}, "FortsType", "1"},
        {"a FORTS multi-leg order names its mode", 38, {{"MultiLegMode", "7"}}, "MultiLegMode", "1"},
        {"a FORTS order keeps the trader's type", 34, {{"FortsType", "3"}}, "FortsType", "3"},
        {"a FORTS stop without a date goes with today's", 36, {{"StopDate", ""}}, "StopDate", today},
        {"a FORTS stop with a date goes with it", 36, {{"StopDate", "20261231"}}, "StopDate", "20261231"},
        {"a stock stop without a date goes with today's", 7, {{"StopDate", ""}}, "StopDate", today},
        {"a FORTS order without a date goes without one", 34, {{"StopDate", ""}}, "StopDate", ""},
        {"an addressed deal by sum names no price", 17, {{"Price", "5"}}, "Price", ""},
        {"an addressed deal by sum names no lots", 17, {{"Volume", "5"}}, "Volume", ""},
        {"an addressed deal names its lots", 16, {{"Volume", "5"}}, "Volume", "5"},
        {"an RTS order that is no stop names no stop price", 13, {{"ActPrice", "5"}}, "ActPrice", ""},
        {"an RTS order that is no stop names no catalyst", 13, {{"TypeCatalyst", "B"}}, "TypeCatalyst", " "},
        {"an RTS order that is no stop names no asset bound", 13, {{"MaxAsset", "9"}}, "MaxAsset", "0"},
        {"an RTS stop names its stop price", 14, {{"ActPrice", "5"}}, "ActPrice", "5"},
        {"a fast order makes no market maker's order", 2, {{"MMaker", "M"}}, "MMaker", " "},
        {"a fast order has no activation", 2, {{"ActivationType", "C"}}, "ActivationType", " "},
        {"a fast order has no hidden lots", 2, {{"Hidden", "4"}}, "Hidden", ""},
        {"a stock order keeps the market maker's mark", 0, {{"MMaker", "M"}}, "MMaker", "M"},
        {"a swap is a limit order", 42, {{"MarketLimit", "M"}}, "MarketLimit", "L"},
        {"a swap names no condition of execution", 42, {{"ImmCancel", "N"}}, "ImmCancel", " "},
        {"a money transfer's text sells", 25, {{"BuySell", "B"}}, "BuySell", "S"},
    };
    for (const Forced& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        COrderData order(services);
        order.SetKind(c.kind);
        for (const auto& [name, value] : c.held)
            order.SetParam(name, std::string_view(value));
        EXPECT_EQ(order.SentValue(c.param), c.sent);
        std::string held;
        for (const auto& [name, value] : c.held)
            if (std::string_view(name) == c.param) held = value;
        EXPECT_EQ(order.GetParamValue(c.param), held) << "the order keeps its own";
    }
}

// The REPO with the central counterparty names no discount of its own
// before interface 20, which its form greys.
TEST(KindForces, AnAddressedCcpRepoHasADiscountFromInterfaceTwenty)
{
    for (const auto& [version, sent] : {std::pair{"19.5.0.0", ""}, {"20.0.0.0", "4"}}) {
        FakeOrderServices services;
        services.session["MicexInterface"] = version;
        COrderData order(services);
        order.SetKind(23);
        order.SetParam("Discount", std::string_view("4"));
        EXPECT_EQ(order.SentValue("Discount"), sent) << version;
    }
}

// A withdrawal names its order by number: nothing is given in its place.
TEST(KindForces, AWithdrawalTakesNothingInPlaceOfWhatTheOrderHolds)
{
    FakeOrderServices services;
    COrderData order(services);
    order.SetKind(8);
    order.SetAction(kActionWithdraw);
    order.SetParam("BuySell", std::string_view("B"));
    EXPECT_EQ(order.SentValue("BuySell"), "B");
}

// The side the confirmation's buttons and the pocket's row name is the one
// the text writes: a linked order held as a purchase sells, and a money
// transfer made after a purchase is a sale.
TEST(KindForces, TheSideNamedIsTheSideTheTextWrites)
{
    for (const auto& [kind, word] : {std::pair{8, "Продать"}, {25, "Продать"}, {0, "Купить"}}) {
        FakeOrderServices services;
        COrderData order(services);
        order.SetKind(kind);
        order.SetParam("BuySell", std::string_view("B"));
        EXPECT_EQ(order.IsBuy(), kind == 0) << kind;
        EXPECT_EQ(order.GetDirectionText(), W(word)) << kind;
    }
}

// The multi-leg order and the addressed order go out as quotation orders
// whatever type the order holds, and the multi-leg one with its mode.
TEST(KindForces, TheFortsAddressedTextsCarryTheKindsType)
{
    for (const auto& [kind, held] : {std::pair{37, "3"}, {38, "2"}}) {
        FakeOrderServices services;
        COrderData order(services);
        order.SetKind(kind);
        Complete(order, services);
        order.SetParam("FortsType", std::string_view(held));
        if (kind == 38) order.SetParam("MultiLegMode", std::string_view("7"));
        const TransactionBuild built = order.BuildTransaction();
        ASSERT_TRUE(built.ok) << kind << ": " << cp1251::ToUtf8(built.error);
        // The instrument (25), the client (3), then the type (10).
        EXPECT_EQ(built.text.substr(28, 10), "0000000001") << built.text;
        if (kind == 38) {
            EXPECT_EQ(built.text.substr(built.text.size() - 10), AlignLeft("1", 10, ' ')) << built.text;
        }
        EXPECT_EQ(order.GetParamValue("FortsType"), held);
    }
}

}  // namespace
}  // namespace kestra::orders::test
