// The description and display list the pocket gives orders that come
// without a form.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderData.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

// A row carries the order's kind and action, the parameters that override the shared base set, and
// the whole text expected. The text is kept in UTF-8 and goes through W before the comparison,
// because the order holds its strings in Windows-1251.
struct Row {
    const char* title;
    int kind;
    int action;
    std::vector<std::pair<const char*, const char*>> values;
    const char* description;  // UTF-8
};

// The names the descriptions are built from. A securities key is the four characters of the board
// followed by the instrument code padded with blanks to twelve, sixteen characters in all, and the
// orders must give it in that very form to be found.
void Reference(FakeOrderServices& s)
{
    CTRowSet& sec = MakeTable(s.referenceSets, "securities", {{"etc_shortname"}, {"etc_boardname"}});
    AddRow(sec, "TQBRSBER        ", {{"etc_shortname", "SBER"}, {"etc_boardname", "T+"}});
    // The member's code is stored with trailing blanks while the orders below carry plain "C1", so
    // the account is found and shown as "C1 - Client One" only if the padding is ignored.
    CTRowSet& acc = MakeTable(s.referenceSets, "accounts", {{"memberid"}, {"membername"}});
    AddRow(acc, "1", {{"memberid", "C1   "}, {"membername", "Client One"}});
}

TEST(Describe, Table)
{
    // Price, Volume and Sum are set for every row, so the expected text also shows which of them a
    // kind picks: kind 0 prints 100 and 10, kind 1 prints the sum 5000 and neither of the others.
    const std::vector<std::pair<const char*, const char*>> base = {{"SecurityKey", "TQBRSBER        "},
                                                                   {"BuySell", "B"},
                                                                   {"Price", "100"},
                                                                   {"Volume", "10"},
                                                                   {"OrderNum", "123"},
                                                                   {"Sum", "5000"}};
    // The comparison is exact, blanks included: kind 0 has no name of its own, yet the blank
    // before the side stays, hence the two blanks after "№123:" in the change row. An instrument
    // not in the table is shown by its key. A report takes the trade's number from Reports up to
    // the first colon, so "77:B" gives 77 and not the base OrderNum 123. Kind 22 turns the price
    // into a rate, writes the side as a pair of letters, and shows the sum instead of the lots
    // when ValueEntryType is "V".
    const Row rows[] = {
        {"kind 0 buy", 0, 0, {}, " КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"kind 0 sell, unknown instrument",
         0,
         0,
         {{"BuySell", "S"}, {"SecurityKey", "TQBRXXXX"}},
         " ПРОДАТЬ TQBRXXXX Курс 100 Объем 10"},
        {"change", 0, 1, {}, "ИЗМЕНИТЬ №123:  КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"execution of a stop", 7, 2, {}, "ИСПОЛНИТЬ №123: Стоп КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"withdrawal of a stop", 7, 4, {}, "СНЯТЬ Стоп №123"},
        {"kind 3 portfolio", 3, 0, {}, " КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"linked", 8, 0, {}, "Связанная заявка  КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"by sum", 1, 0, {}, "Заявка по сумме КУПИТЬ SBER - T+ Сумма 5000"},
        {"non-competitive", 11, 0, {}, "Неконкурентная заявка КУПИТЬ SBER - T+ Сумма 5000"},
        {"index", 5, 0, {}, "инд. заявка КУПИТЬ индекс Сумма 5000"},
        {"negotiated", 16, 1, {}, "ИЗМЕНИТЬ №123: Адресная заявка КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"report", 18, 0, {{"Reports", "123:S:x"}}, "Отчет SBER - T+ Сделка № 123 КУПИТЬ Кол-во: 10 Цена: 100"},
        {"refusal",
         19,
         0,
         {{"Reports", "77:B"}, {"BuySell", "S"}},
         "Отказ от исполнения SBER - T+ Сделка № 77 ПОЛУЧИТЬ Кол-во: 10 Цена: 100"},
        {"REPO-M",
         21,
         0,
         {{"RepoOrderValue", "900"}},
         "Адресная заявка РЕПО-М КУПИТЬ SBER - T+ Сумма РЕПО 900 Объем 10"},
        {"REPO with CCP by lots", 22, 0, {}, "Заявка РЕПО с ЦК П/К SBER - T+ Ставка 100% Объем 10"},
        {"REPO with CCP by sum",
         22,
         0,
         {{"ValueEntryType", "V"}, {"BuySell", "S"}},
         "Заявка РЕПО с ЦК К/П SBER - T+ Ставка 100% Сумма 5000"},
        {"addressed REPO with CCP",
         23,
         0,
         {{"RepoOrderValue", "900"}},
         "Адресное РЕПО с ЦК КУПИТЬ SBER - T+ Сумма РЕПО 900 Объем 10"},
        {"basket REPO", 24, 0, {{"RepoOrderValue", "900"}}, "Адресное РЕПО с корзиной КУПИТЬ SBER - T+ Сумма РЕПО 900"},
        {"swap", 43, 0, {}, "СВОП-Адресная заявка КУПИТЬ SBER - T+ Курс 100 Объем 10"},
        {"transfer keeps its own", 25, 0, {}, "own"},
        {"FORTS keeps its own", 34, 0, {}, "own"},
    };
    for (const Row& r : rows) {
        FakeOrderServices services;
        Reference(services);
        COrderData o(services);
        o.SetKind(r.kind);
        o.SetAction(r.action);
        // The base goes in first and the row's own values second, so a repeated name ends with the
        // row's value: the sell row's "S" replaces "B".
        for (auto [n, v] : base)
            o.SetParam(n, std::string_view(v));
        for (auto [n, v] : r.values)
            o.SetParam(n, std::string_view(v));
        // A text set beforehand shows two things: kinds 25 and 34 leave it alone, and the other
        // rows replace it rather than add to it.
        o.SetDescription("own");
        o.DescribeOrder();
        EXPECT_EQ(o.GetDescription(), W(r.description)) << r.title;
    }
}

// DisplayList holds parameter names in the order they are shown, with an empty name between
// groups. DescribeOrder also fills the derived parameters, such as BuySell_Text from the code in
// BuySell.
TEST(Describe, DisplayListOfAStockOrder)
{
    FakeOrderServices services;
    Reference(services);
    COrderData o(services);
    o.SetKind(0);
    o.SetAction(1);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"Account", "C1"},
                                                                                  {"SecurityKey", "TQBRSBER        "},
                                                                                  {"BuySell", "S"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"ImmCancel", "W"},
                                                                                  {"MMaker", "M"}})
        o.SetParam(n, std::string_view(v));
    o.DescribeOrder();
    // OrderNum, FirmAccount, Volume, Price and BrokerRef were never set here and are listed all
    // the same: the list follows the kind, the action and some codes, not which values are
    // present.
    EXPECT_EQ(o.DisplayList(), (std::vector<std::string>{"OrderNum", "", "AccountName", "FirmAccount", "SecurityName",
                                                         "", "BuySell_Text", "Volume", "Price", "", "MarketLimit_Text",
                                                         "ImmCancel_Text", "MMaker_Text", "", "BrokerRef"}));
    EXPECT_EQ(o.GetParamValue("AccountName"), "C1 - Client One");
    EXPECT_EQ(o.FindItem("AccountName")->caption, W("Клиент"));
    EXPECT_EQ(o.GetParamValue("SecurityName"), "SBER - T+");
    EXPECT_EQ(o.GetParamValue("BuySell_Text"), W("Продать"));
    EXPECT_EQ(o.GetParamValue("MarketLimit_Text"), W("Лимитированная"));
    EXPECT_EQ(o.GetParamValue("ImmCancel_Text"), W("Снять остаток"));
    EXPECT_EQ(o.GetParamValue("MMaker_Text"), W("Да"));
    EXPECT_EQ(o.FindItem("OrderNum")->caption, W("№ заявки"));
    EXPECT_EQ(o.FindItem("Price")->caption, W("Цена"));

    // A market stop of three linked orders.
    o.SetKind(9);
    // The same object is described again, so the new list must replace the old one. With action 0
    // OrderNum drops out, and with MarketLimit "M" Price does; the account, instrument and side
    // set above still hold.
    o.SetAction(0);
    o.SetParam("MarketLimit", std::string_view("M"));
    // With "2" both linked groups are listed, the second under names that carry a 2, from
    // Link_BuySell2_Text to Link_StopPrice2.
    o.SetParam("Link_Ext2", std::string_view("2"));
    o.SetParam("StopCondition", std::string_view("G"));
    o.DescribeOrder();
    EXPECT_EQ(o.DisplayList(), (std::vector<std::string>{"AccountName",
                                                         "FirmAccount",
                                                         "SecurityName",
                                                         "",
                                                         "BuySell_Text",
                                                         "Volume",
                                                         "",
                                                         "MarketLimit_Text",
                                                         "ImmCancel_Text",
                                                         "MMaker_Text",
                                                         "",
                                                         "StopCondition_Text",
                                                         "StopPrice",
                                                         "StopDate",
                                                         "",
                                                         "Link_BuySell_Text",
                                                         "Link_Compare_Text",
                                                         "Link_Volume",
                                                         "Link_StopPrice",
                                                         "",
                                                         "Link_BuySell2_Text",
                                                         "Link_Compare2_Text",
                                                         "Link_Volume2",
                                                         "Link_StopPrice2",
                                                         "",
                                                         "BrokerRef"}));
    EXPECT_EQ(o.GetParamValue("StopCondition_Text"), ">=");
    // Link_Compare was never given a value, and its text is still "<=": an absent condition reads
    // as that one, while "G" reads as ">=".
    EXPECT_EQ(o.GetParamValue("Link_Compare_Text"), "<=");
}

}  // namespace
}  // namespace kestra::orders::test
