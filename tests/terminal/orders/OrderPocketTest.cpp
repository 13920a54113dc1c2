// The pocket text of an order: its exact bytes, the round trip of every kind
// the pocket holds, the escapes that keep an index basket whole, and the
// texts that are refused.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orders::test {
namespace {

std::time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The kind-23 change of the pocket's example.
void Example(COrderData& o)
{
    o.SetKind(23);
    o.SetAction(1);
    o.SetDecimals(2);
    o.SetFaceValue(1000);
    o.SetPriceStepExponent(-2);
    o.SetLotSize(1);
    o.SetCreationTime(Local(2009, 3, 5, 9, 14, 7));
    o.SetDescription("X");
    o.ClearParams();
}

const std::string kHead = "CRCA 2     1000-2       12009 3 5 914 7";

// Pieces joined (literals first in a sum trip a false alarm of the compiler).
std::string Cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

TEST(PocketText, GoldenBytes)
{
    FakeOrderServices services;
    COrderData o(services);
    Example(o);
    std::string text;
    o.SaveToString(text);
    EXPECT_EQ(text, kHead + "X\x03");

    o.SetTextParam("Price", "100", W("Цена"));
    o.SetParam("Volume", std::string_view("5"));
    o.SaveToString(text);
    EXPECT_EQ(text, Cat({kHead, "X\x03", "Price\t0\t\t1\t\xD6\xE5\xED\xE0\t100\x03", "Volume\t0\t\t1\t\t5\x03"}));
}

// The face value field holds -99999999..999999999: a face value past the
// int's range is written at the field's limit, never wrapped around.
TEST(PocketText, AFaceValuePastTheFieldIsHeldAtItsLimit)
{
    struct Case {
        const char* face;
        const char* field;
    } const cases[] = {
        {"3000000000", "999999999"},          {"2147483648", "999999999"},  {"4294967296", "999999999"},
        {"999999999", "999999999"},           {"-3000000000", "-99999999"}, {"-2147483649", "-99999999"},
        {"9223372036854775807", "999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        FakeOrderServices services;
        COrderData o(services);
        Example(o);
        o.SetFaceValueText(c.face);
        std::string text;
        o.SaveToString(text);
        ASSERT_GE(text.size(), 15u);
        EXPECT_EQ(text.substr(6, 9), c.field);
        COrderData back(services);
        ASSERT_TRUE(back.LoadFromString(text));
        EXPECT_EQ(back.GetFaceValue(), AtoI64(c.field));
    }
}

TEST(PocketText, EveryCodedKindRoundTrips)
{
    FakeOrderServices services;
    services.switches.indexOrders = true;
    services.switches.portfolioOrders = true;
    int coded = 0;
    for (int kind = 0; kind <= kLastOrderKind; ++kind) {
        COrderData o(services);
        o.SetKind(kind);
        o.SetAction(kind % 5);
        o.SetDecimals(kind % 7);
        o.SetFaceValue(1000 + kind);
        o.SetPriceStepExponent(-(kind % 3));
        o.SetLotSize(10 * kind + 1);
        o.SetCreationTime(Local(2026, 12, 12, 17, 5, kind));
        o.SetDescription(W("Заявка ") + std::to_string(kind));
        o.SetTextParam("BrokerRef", "note", W("Примечание"));
        o.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
        std::string text;
        o.SaveToString(text);
        if (PocketKindCode(kind).empty()) {
            EXPECT_EQ(text, "") << kind;
            continue;
        }
        ++coded;
        COrderData back(services);
        ASSERT_TRUE(back.LoadFromString(text)) << kind;
        EXPECT_EQ(back.GetKind(), kind);
        EXPECT_EQ(back.GetAction(), kind % 5);
        EXPECT_EQ(back.GetDecimals(), kind % 7);
        EXPECT_EQ(back.GetFaceValue(), 1000 + kind);
        EXPECT_EQ(back.GetPriceStepExponent(), -(kind % 3));
        EXPECT_EQ(back.GetLotSize(), 10 * kind + 1);
        EXPECT_EQ(back.GetCreationTime(), Local(2026, 12, 12, 17, 5, kind));
        EXPECT_EQ(back.GetDescription(), o.GetDescription());
        ASSERT_EQ(back.Params().size(), 2u);
        EXPECT_EQ(back.FindItem("BrokerRef")->caption, W("Примечание"));
        EXPECT_EQ(back.GetParamValue("SecurityKey"), "TQBRSBER        ");
    }
    EXPECT_EQ(coded, 40);
}

TEST(PocketText, IndexBasketSurvivesThePocketSetting)
{
    FakeOrderServices services;
    services.switches.indexOrders = true;
    const std::string basket = "TQBRGAZP        \x01"
                               "10\x01"
                               "2\x01"
                               "1\x01"
                               "5\x01"
                               "150\x02"
                               "TQBRLKOH        \x01"
                               "5\x01"
                               "1\x01"
                               "0\x01"
                               "2\x01"
                               "99.5\x02";
    COrderData index(services);
    index.SetKind(5);
    index.SetParam("IdxTable", basket);
    index.SetParam("BrokerRef", std::string("a\tb\x1B"
                                            "c"));
    COrderData plain(services);
    Example(plain);
    std::string a, b;
    index.SaveToString(a);
    plain.SaveToString(b);
    // The escapes: ESC and the byte plus 0x40.
    EXPECT_NE(a.find("IdxTable\t0\t\t1\t\tTQBRGAZP        \x1B"
                     "A10\x1B"
                     "A2"),
              std::string::npos);
    EXPECT_NE(a.find("a\x1BIb\x1B[c"), std::string::npos);
    EXPECT_EQ(a.find('\x01'), std::string::npos);

    // The setting joins the texts with 0x01 and splits them there again.
    std::string setting = a + '\x01' + b;
    std::vector<std::string> pieces;
    while (!setting.empty())
        pieces.push_back(CutToken(setting, kPocketSeparator));
    ASSERT_EQ(pieces.size(), 2u);
    COrderData back(services);
    ASSERT_TRUE(back.LoadFromString(pieces[0]));
    EXPECT_EQ(back.GetKind(), 5);
    EXPECT_EQ(back.GetParamValue("IdxTable"), basket);
    EXPECT_EQ(back.GetParamValue("BrokerRef"), "a\tb\x1B"
                                               "c");
    COrderData second(services);
    ASSERT_TRUE(second.LoadFromString(pieces[1]));
    EXPECT_EQ(second.GetKind(), 23);
}

TEST(PocketText, RefusedTexts)
{
    FakeOrderServices services;
    struct Row {
        const char* title;
        std::string text;
        bool paramsKept;
    };
    const Row rows[] = {
        {"empty", "", true},
        {"shorter than the fixed head", kHead.substr(0, 38), true},
        {"unknown action letter", Cat({"X", kHead.substr(1), "X\x03"}), false},
        {"unknown kind code", Cat({"CQQQ", kHead.substr(4), "X\x03"}), false},
    };
    for (const Row& r : rows) {
        COrderData o(services);
        o.SetParam("Price", std::string_view("1"));
        EXPECT_FALSE(o.LoadFromString(r.text)) << r.title;
        EXPECT_EQ(o.HasParam("Price"), r.paramsKept) << r.title;
    }
}

TEST(PocketText, KindsAndRecords)
{
    FakeOrderServices services;
    // An index order while index orders are off comes back as the index
    // order it is, with its values; so does an account group's order
    // without its switch or right.
    COrderData o(services);
    ASSERT_TRUE(o.LoadFromString(Cat({"NIDX", kHead.substr(4), "d\x03", "IdxSum\t0\t\t1\t\t500\x03"})));
    EXPECT_EQ(o.GetKind(), 5);
    EXPECT_EQ(o.GetAction(), 0);
    EXPECT_EQ(o.GetDescription(), "d");
    EXPECT_EQ(o.GetParamValue("IdxSum"), "500");
    ASSERT_TRUE(o.LoadFromString(Cat({"NORG", kHead.substr(4), "\x03"})));
    EXPECT_EQ(o.GetKind(), 3);
    services.rights.insert("right_DU");
    ASSERT_TRUE(o.LoadFromString(Cat({"NORG", kHead.substr(4), "\x03"})));
    EXPECT_EQ(o.GetKind(), 3);
    // The later record of a name wins; a short record gives empty fields.
    ASSERT_TRUE(o.LoadFromString(Cat({kHead, "\x03", "A\t2\tT\t9\tC\t1\x03", "A\t0\t\t1\t\t2\x03", "B\t3\x03"})));
    EXPECT_EQ(o.GetParamValue("A"), "2");
    EXPECT_EQ(o.FindItem("A")->valueKind, 0);
    EXPECT_EQ(o.FindItem("B")->valueKind, 3);
    EXPECT_EQ(o.FindItem("B")->width, 0);
    EXPECT_EQ(o.GetParamValue("B"), "");
}

// A pocket entry of a kind the session does not offer is refused with a
// message and a journal line when it is sent, and nothing goes out: an index
// basket is never sent as a plain order of its first instrument, whether
// index orders are off or the answer that decides it is still to be read.
// Put into the pocket meanwhile, it stays the basket it is.
TEST(PocketText, AnEntryOfAKindSwitchedOffIsRefusedAsItStands)
{
    struct Case {
        const char* title;
        const char* code;
        bool answerRead;
        const char* refusal;  // UTF-8
    } cases[] = {
        {"an index basket, index orders off", "IDX", true, "Заявки вида \"индексная заявка ММВБ\" недоступны"},
        {"an index basket before the answer is read", "IDX", false, "списки обновляются, повторите попытку"},
        {"an account group's order", "ORG", true, "Заявки вида \"заявка портф. ММВБ\" недоступны"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        services.referenceReloading = !c.answerRead;
        AddRow(MakeTable(services.referenceSets, "securities", {{"etc_decimals"}}), "TQBRGAZP        ",
               {{"etc_decimals", "2"}});
        const std::string text =
            Cat({"N", c.code, kHead.substr(4), "d\x03", "BuySell\t0\t\t1\t\tB\x03", "MarketLimit\t0\t\t1\t\tL\x03",
                 "SecurityKey\t0\t\t1\t\tTQBRGAZP        \x03", "Price\t0\t\t1\t\t150\x03", "Volume\t0\t\t1\t\t3\x03",
                 "IdxTable\t0\t\t1\t\tTQBRGAZP        \x1B"
                 "A10\x1B"
                 "A3\x1B"
                 "A0\x1B"
                 "A5\x1B"
                 "A150\x1B"
                 "B\x03"});
        COrderData o(services);
        ASSERT_TRUE(o.LoadFromString(text));
        FakeSend send;
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
        EXPECT_TRUE(send.sent.empty());
        const std::string refused = W("Заявка не отправлена: ") + W(c.refusal);
        EXPECT_EQ(send.errors, std::vector<std::string>{refused});
        EXPECT_EQ(services.journal, (std::vector<std::pair<int, std::string>>{{1, refused}}));
        ASSERT_TRUE(PutToPocket(o, send));
        ASSERT_EQ(send.pocket.size(), 1u);
        EXPECT_EQ(send.pocket[0].substr(0, 4), Cat({"N", c.code}));
    }
}

TEST(PocketText, CopyIsNewAndKeepsTheAmountField)
{
    FakeOrderServices services;
    COrderData source(services);
    Example(source);
    source.SetAmountFieldId(1033);
    source.SetParam("Price", std::string_view("7"));
    COrderData copy(services);
    const std::time_t before = std::time(nullptr);
    copy.CopyFrom(source);
    EXPECT_GE(copy.GetCreationTime(), before);
    EXPECT_EQ(copy.GetAmountFieldId(), 1033);
    EXPECT_EQ(copy.GetKind(), 23);
    EXPECT_EQ(copy.GetParamValue("Price"), "7");
    copy.SetParam("Price", std::string_view("8"));
    EXPECT_EQ(source.GetParamValue("Price"), "7");
}

}  // namespace
}  // namespace kestra::orders::test
