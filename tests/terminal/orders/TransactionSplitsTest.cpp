// An order that is split (an account group's order, an index basket) is
// built member by member through the one build of any order: each member
// made afresh from what the split computed for it and the split order's
// values its layout writes, its instrument, client and trade account looked
// up in the session's answer, each price written with its instrument row's
// decimals, each number read once, whole, by the reader that checks it;
// and no value is cut to fit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/Transactions.h"
#include "tests/terminal/orders/CompleteOrders.h"

namespace kestra::orders::test {
namespace {

using SplitChange = std::function<void(COrderData&, FakeOrderServices&)>;

// The account group G1's one client and its trade account, as the groups'
// table writes them, with the money and the position it shares a buy and a
// sale of SBER by.
SplitChange Client(const char* client, const char* tradeAccount)
{
    return [=](COrderData&, FakeOrderServices& s) {
        s.referenceSets.at("AccountGroups")
            ->GetRow(0)
            ->SetTextByName("clients", std::string(client) + "@" + tradeAccount);
        CTRowSet& positions = *s.serverTables.at("MEMBERSPOSITIONS");
        AddRow(positions, "9",
               {{"MEMBERID", client}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "100000"}});
        AddRow(positions, "10",
               {{"MEMBERID", client}, {"CURRCODE", tradeAccount}, {"ETC_SECCODE", "SBER"}, {"T0_CURRENTPOS", "1000"}});
    };
}

SplitChange ParamOf(const char* name, std::string value)
{
    return [name, value](COrderData& o, FakeOrderServices&) { o.SetParam(name, value); };
}

SplitChange Values(std::vector<std::pair<const char*, std::string>> values, SplitChange more = {})
{
    return [values, more](COrderData& o, FakeOrderServices& s) {
        if (more) more(o, s);
        for (const auto& [name, value] : values)
            o.SetParam(name, value);
    };
}

// The complete order's instrument at another base price.
SplitChange BasePrice(const char* price)
{
    return [price](COrderData&, FakeOrderServices& s) {
        s.referenceSets.at("securities")->FindRow(kCompleteKey)->SetTextByName("baseprice", price);
    };
}

// The complete basket with `key` for its second constituent.
SplitChange SecondConstituent(const std::string& key)
{
    return [key](COrderData& o, FakeOrderServices&) {
        o.SetParam("IdxTable", kCompleteKey + "\x01" + "10\x01" + "3\x01" + "1\x01" + "5\x01" + "250.5\x02" + key +
                                   "\x01" + "10\x01" + "2\x01" + "0\x01" + "5\x01" + "150\x02");
    };
}

struct Built {
    TransactionBuild build;
    std::vector<std::pair<int, std::string>> journal;
};

Built BuildComplete(int kind, const SplitChange& change = {})
{
    FakeOrderServices services;
    COrderData order(services);
    order.SetKind(kind);
    Complete(order, services);
    if (change) change(order, services);
    Built b{order.BuildTransaction(), {}};
    b.journal = services.journal;
    return b;
}

struct GoneMember {
    const char* title;
    int kind;
    SplitChange change;
    const char* refusal;  // UTF-8
};

class SplitMembers : public ::testing::TestWithParam<GoneMember> {};

// Each order a split makes names its instrument, client and trade account
// by rows of the session's answer: one the answer lacks refuses the whole
// order naming it, and nothing of it is built.
TEST_P(SplitMembers, NameRowsOfTheAnswerOrTheOrderIsRefused)
{
    const GoneMember& g = GetParam();
    SCOPED_TRACE(g.title);
    ASSERT_TRUE(BuildComplete(g.kind).build.ok) << "the order as its form gives it goes out";
    const Built b = BuildComplete(g.kind, g.change);
    EXPECT_FALSE(b.build.ok);
    EXPECT_TRUE(b.build.rowGone);
    EXPECT_FALSE(b.build.malformed);
    EXPECT_TRUE(b.build.text.empty());
    EXPECT_EQ(b.build.error, W(g.refusal));
    EXPECT_TRUE(b.journal.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitMembers,
    ::testing::Values(
        GoneMember{"a group order's instrument", 3, ParamOf("SecurityKey", "TQBRXB01        "),
                   "Инструмент XB01 (TQBR) больше не доступен"},
        GoneMember{"a group order's client", 3, Client("C9", "L01"), "Клиент C9 больше не доступен"},
        GoneMember{"a group order's trade account", 3, Client("C1", "L09"), "Счет L09 больше не доступен"},
        GoneMember{"a group order's portfolio", 3, ParamOf("AccGroup", "G9"), "Портфель G9 больше не доступен"},
        GoneMember{"a group REPO order's instrument", 4, ParamOf("SecurityKey", "TQBRXB01        "),
                   "Инструмент XB01 (TQBR) больше не доступен"},
        GoneMember{"a group REPO order's client", 4, Client("C9", "L01"), "Клиент C9 больше не доступен"},
        GoneMember{"a group REPO order's trade account", 4, Client("C1", "L09"), "Счет L09 больше не доступен"},
        GoneMember{"a basket's constituent", 5, SecondConstituent("TQBRXB01        "),
                   "Инструмент XB01 (TQBR) больше не доступен"},
        GoneMember{"a basket's client", 5, ParamOf("Account", "C9"), "Клиент C9 больше не доступен"},
        GoneMember{"a basket's trade account", 5, ParamOf("FirmAccount", "L09"), "Счет L09 больше не доступен"}),
    [](const ::testing::TestParamInfo<GoneMember>& info) { return "Case" + std::to_string(info.index); });

// Where the price of each kind's (first) order sits in its text.
std::size_t PriceAt(int kind) { return kind == 4 ? 12 + 6 + 16 : 12 + 5 + 16; }

// A pocket entry whose stored decimals are fewer or more than its
// instrument's goes out with the instrument's: 285.5 is 285.50 whether the
// entry kept 0 or 4, as a plain order, each member of a group order and
// each constituent of a basket.
TEST(SplitOrders, ThePriceIsWrittenWithTheInstrumentRowsDecimals)
{
    for (int kind : {0, 3, 4, 5})
        for (int stored : {0, 4}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", stored decimals " + std::to_string(stored));
            const Built b = BuildComplete(kind, [stored](COrderData& o, FakeOrderServices&) {
                o.SetParam("Price", std::string_view("285.5"));
                o.SetParam("IdxTable", kCompleteKey + "\x01" + "10\x01" + "3\x01" + "0\x01" + "5\x01" + "285.5\x02");
                // As the pocket keeps them with its entry.
                o.SetDecimals(stored);
            });
            ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
            for (const std::string& transaction : b.build.Split())
                EXPECT_EQ(transaction.substr(PriceAt(kind), 9), "000028550") << transaction;
        }
}

// The lots of the member orders of the group G1 (one client, C1).
std::string MemberLots(const Built& b, int kind)
{
    const std::vector<std::string> t = b.build.Split();
    if (t.size() != 1) return "no member order: " + cp1251::ToUtf8(b.build.error);
    return t[0].substr(PriceAt(kind) + 9, 10);
}

// A group order's numbers are read once, by the reader that checks them:
// lots and a price with digit groups ("1 000", "1'000") are the thousand
// they check as, and the split shares out a thousand, never the 1 of their
// text's first digits.
TEST(SplitOrders, AGroupOrdersNumbersAreTheOnesItsFieldsTake)
{
    struct Case {
        int kind;
        const char* param;
        std::string value;
        const char* freeShare;  // the share of free money given with it
        const char* lots;
    } cases[] = {
        {3, "Volume", "1000", "", "0000001000"},
        {3, "Volume", "1 000", "", "0000001000"},
        {3, "Volume", "1'000", "", "0000001000"},
        {4, "Volume", "1 000", "", "0000001000"},
        {4, "Volume", "1'000", "", "0000001000"},
        // 100000 of free money, half of it at 1000 a lot.
        {3, "Price", "1000", "50", "0000000050"},
        {3, "Price", "1 000", "50", "0000000050"},
        {3, "Price", "1'000", "50", "0000000050"},
        {3, "Price", "1000", "5 0", "0000000050"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " + c.value + " of kind " + std::to_string(c.kind));
        const Built b = BuildComplete(c.kind, [&c](COrderData& o, FakeOrderServices&) {
            o.SetParam("VolumePFree", std::string_view(c.freeShare));
            o.SetParam(c.param, c.value);
        });
        ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
        EXPECT_EQ(MemberLots(b, c.kind), c.lots);
        if (std::string(c.param) == "Price") {
            EXPECT_EQ(b.build.Split()[0].substr(PriceAt(c.kind), 9), "000100000");
        }
    }
}

// An auction order's sum is written D 16.2 from interface 18: kopecks go out
// there, and below it, where the sum is written whole, they are refused.
TEST(SplitOrders, AnAuctionOrdersSumIsCheckedByTheRowItsLayoutWrites)
{
    Built b = BuildComplete(11, ParamOf("Sum", "1500.75"));
    ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
    EXPECT_EQ(b.build.text.substr(12 + 16 + 12 + 8, 16), "0000000000150075");
    b = BuildComplete(11, [](COrderData& o, FakeOrderServices& s) {
        s.session["MicexInterface"] = "17.0";
        o.SetParam("Sum", std::string_view("1500.75"));
    });
    EXPECT_FALSE(b.build.ok);
    EXPECT_EQ(b.build.error, W("Недопустимое значение \"1500.75\" в поле \"Сумма\""));
}

// A client code longer than the part of its field the layout gives it is
// refused naming the field: cut, it would name another client. With the
// trim flag the code stands whole at the field's start and only its copy
// after the "/" is cut; a code after a sub-broker's prefix stands whole too.
TEST(SplitOrders, NoClientCodeIsCutToFit)
{
    const SplitChange firm = [](COrderData&, FakeOrderServices& s) { s.role = "FIRMA"; };
    const auto client = [firm](const char* code, std::function<void(FakeOrderServices&)> session = {}) {
        return [=](COrderData& o, FakeOrderServices& s) {
            firm(o, s);
            if (session) session(s);
            o.SetParam("Account", std::string_view(code));
        };
    };
    const auto subBroker = [](const char* code) {
        return [code](FakeOrderServices& s) {
            s.session["SubType"] = "1";
            s.session["Subrk"] = code;
        };
    };
    struct Case {
        const char* title;
        int kind;
        SplitChange change;
        const char* refusal;  // UTF-8; empty: built
        std::size_t at = 0;   // where the client field is
        const char* field = "";
    } cases[] = {
        {"a stop order's six-character client", 7, client("MC0001"),
         "Значение \"MC0001\" не помещается в поле \"Клиент\" (5 знаков)", 0, ""},
        {"a linked order's twelve-character client", 8, client("MC0000100000"),
         "Значение \"MC0000100000\" не помещается в поле \"Клиент\" (5 знаков)", 0, ""},
        {"a derivatives deal's seven-character client", 45, client("MC00001"),
         "Значение \"MC00001\" не помещается в поле \"Клиент\" (5 знаков)", 0, ""},
        {"a negotiated deal's six-character client", 6, client("MC0001"),
         "Значение \"MC0001\" не помещается в поле \"Клиент\" (5 знаков)", 0, ""},
        {"a stop order's six-character sub-broker", 7, client("C1", subBroker("SUBRK1")),
         "Значение \"SUBRK1\" не помещается в поле \"Клиент\" (5 знаков)", 0, ""},
        {"a sub-broker's client cut after the prefix", 0, client("MC0000100000", subBroker("SB001")),
         "Значение \"MC0000100000\" не помещается в поле \"Клиент\" (6 знаков)", 0, ""},
        {"a stop order's five-character client", 7, client("MC001"), "", 12 + 5 + 16 + 9 + 10, "MC001/MC001 "},
        {"a plain order's twelve-character client", 0, client("MC0000100000"), "", 12 + 5 + 16 + 9 + 10,
         "MC0000100000"},
        {"a sub-broker's client that fits", 0, client("MC01", subBroker("SB001")), "", 12 + 5 + 16 + 9 + 10,
         "SB001/MC01  "},
        {"a derivatives deal's five-character client", 45, client("MC001"), "", 12 + 1 + 16 + 9 + 10, "MC001/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Built b = BuildComplete(c.kind, c.change);
        if (*c.refusal) {
            EXPECT_FALSE(b.build.ok);
            EXPECT_TRUE(b.build.malformed);
            EXPECT_TRUE(b.build.text.empty());
            EXPECT_EQ(b.build.error, W(c.refusal));
            continue;
        }
        ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
        EXPECT_EQ(b.build.text.substr(c.at, std::string(c.field).size()), c.field);
    }
}

// The complete order of REPO with the central counterparty for the client
// C1 on L01 (the only member of the group G1), as layout 3k writes it:
// account, side, limit, split, fill or kill, place, market-maker mark,
// instrument, the rate 100 to two decimals, lots, client code field,
// comment, sum, blanks, client, lots again, blanks, basket asset. By
// quantity (`sum` empty) the sum is blanks; by sum the lots are zeros.
std::string CompleteRepoOrder(const std::string& lots, const std::string& sum = {})
{
    const auto pad = [](const std::string& digits, std::size_t width) {
        return std::string(width - digits.size(), '0') + digits;
    };
    return std::string("L01         ") + "B" + "L" + "S" + "N" + "P" + "M" + kCompleteKey + "000010000" +
           (sum.empty() ? pad(lots, 10) : std::string(10, '0')) + "C1/C1       " + "note    " +
           (sum.empty() ? std::string(16, ' ') : pad(sum, 16)) + std::string(12, ' ') + "C1          " +
           (sum.empty() ? pad(lots, 16) : std::string(16, '0')) + std::string(12, ' ') + "GC1         ";
}

// A group's REPO order (kind 4) is split into REPO orders by quantity, each
// made afresh: the lots the split computed for its client, its client and
// trade account, and the group's values its layout writes; never the
// group's sum, the way it was entered or its form's estimate of the other
// side. A group entered by its sum is shared out by the lots the sum buys
// at the base price, floor(sum / (lot x base price)), as its form
// estimates them. Each member is the plain REPO order of its values.
TEST(SplitOrders, AGroupRepoOrderIsSplitIntoRepoOrdersByQuantity)
{
    struct Case {
        const char* title;
        SplitChange change;
        const char* lots;
    } cases[] = {
        {"by lots, with its form's estimate of the sum", Values({{"ValueEntryType", "Q"}, {"Sum", "~500.00"}}), "5"},
        {"by sum, with its form's estimate of the lots",
         Values({{"ValueEntryType", "V"}, {"Sum", "1000"}, {"Volume", "~10"}}), "10"},
        {"by sum, with lots of its own beside", Values({{"ValueEntryType", "V"}, {"Sum", "1000"}, {"Volume", "8"}}),
         "10"},
        {"by sum as its form marks it",
         [](COrderData& o, FakeOrderServices&) {
             o.SetParam("Sum", std::string_view("1000"));
             o.SetParam("Volume", std::string_view("~10"));
             o.SetAmountFieldId(1033);
         },
         "10"},
        {"by lots as its form marks it, whatever its entry says",
         [](COrderData& o, FakeOrderServices&) {
             o.SetParam("ValueEntryType", std::string_view("V"));
             o.SetParam("Sum", std::string_view("~500.00"));
             o.SetAmountFieldId(1031);
         },
         "5"},
        // 987.65 at a base price of 98.765 is ten lots exactly, 987.64 nine.
        {"by sum, ten lots exactly", Values({{"ValueEntryType", "V"}, {"Sum", "987.65"}}, BasePrice("98.765")), "10"},
        {"by sum, a kopeck short of ten lots",
         Values({{"ValueEntryType", "V"}, {"Sum", "987.64"}}, BasePrice("98.765")), "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Built b = BuildComplete(4, [&c](COrderData& o, FakeOrderServices& s) {
            o.SetParam("VolumePFree", std::string_view(""));
            c.change(o, s);
        });
        ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
        EXPECT_EQ(b.build.name, "CCP_REPO_ORDER");
        const std::vector<std::string> members = b.build.Split();
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0], CompleteRepoOrder(c.lots));
        const Built plain = BuildComplete(22, Values({{"Volume", c.lots}}));
        ASSERT_TRUE(plain.build.ok) << cp1251::ToUtf8(plain.build.error);
        EXPECT_EQ(members[0], plain.build.text) << "the plain order of the member's values";
    }
}

// The account group G1 of two clients, C1 on L01 and K2 on L03, each with
// the money a buy is shared by, the position in SBER a group's REPO order is
// shared by and the valuation a share of the portfolio is taken of.
struct Holdings {
    const char* money;
    const char* position;
    const char* valuation;
};
SplitChange TwoClients(Holdings c1, Holdings k2)
{
    return [=](COrderData&, FakeOrderServices& s) {
        s.referenceSets.at("AccountGroups")->GetRow(0)->SetTextByName("clients", "C1@L01,K2@L03,");
        CTRowSet& positions = *s.serverTables.at("MEMBERSPOSITIONS");
        positions.Clear();
        CTRowSet& portfolio = *s.serverTables.at("PORTFOL");
        portfolio.Clear();
        for (const auto& [client, account, h] : {std::tuple{"C1", "L01", c1}, std::tuple{"K2", "L03", k2}}) {
            AddRow(positions, std::string(client) + "SUR",
                   {{"MEMBERID", client}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", h.money}});
            AddRow(
                positions, std::string(client) + account,
                {{"MEMBERID", client}, {"CURRCODE", account}, {"ETC_SECCODE", "SBER"}, {"T0_CURRENTPOS", h.position}});
            AddRow(portfolio, client, {{"MEMBERID", client}, {"VALUATION", h.valuation}});
        }
    };
}

// Each member order's client and lots, "C1 63", in the order they go.
std::vector<std::string> MemberShares(const Built& b, int kind)
{
    std::vector<std::string> shares;
    for (const std::string& t : b.build.Split()) {
        const std::size_t lots = PriceAt(kind) + 9;
        shares.push_back(TrimRight(t.substr(lots + 10, 12)).substr(0, 2) + " " +
                         std::to_string(AtoI64(t.substr(lots, 10))));
    }
    return shares;
}

// Every count the split rounds down is the quotient of the decimal values
// as written, so a share that divides exactly loses no lot: a client's
// share of the lots by positions (70 and 30 of 90 lots are 63 and 27, 29
// and 71 of 100 are 29 and 71, 3 and 8 of 55 are 15 and 40), of its free
// money at the price, of its valuation, the lots a sum buys, and what a
// strategy allows. Binary floating point gives one lot less in each.
TEST(SplitOrders, AShareThatDividesExactlyLosesNoLot)
{
    struct Case {
        const char* title;
        int kind;
        SplitChange change;
        std::vector<std::string> shares;
        const char* warning = "";  // UTF-8
    } cases[] = {
        {"positions 70 and 30, 90 lots",
         3,
         Values({{"VolumePFree", ""}, {"Volume", "90"}}, TwoClients({"70000", "", ""}, {"30000", "", ""})),
         {"C1 63", "K2 27"}},
        {"positions 29 and 71, 100 lots",
         3,
         Values({{"VolumePFree", ""}, {"Volume", "100"}}, TwoClients({"29", "", ""}, {"71", "", ""})),
         {"K2 71", "C1 29"}},
        {"positions 3 and 8, 55 lots",
         3,
         Values({{"VolumePFree", ""}, {"Volume", "55"}}, TwoClients({"3", "", ""}, {"8", "", ""})),
         {"K2 40", "C1 15"}},
        {"a group REPO order's positions 70 and 30, 90 lots",
         4,
         Values({{"VolumePFree", ""}, {"Volume", "90"}}, TwoClients({"", "70", ""}, {"", "30", ""})),
         {"C1 63", "K2 27"}},
        {"a group REPO order's positions 29 and 71, 100 lots",
         4,
         Values({{"VolumePFree", ""}, {"Volume", "100"}}, TwoClients({"", "29", ""}, {"", "71", ""})),
         {"K2 71", "C1 29"}},
        // 9000 at a base price of 100 buys 90 lots.
        {"a group REPO order's sum of 90 lots",
         4,
         Values({{"VolumePFree", ""}, {"ValueEntryType", "V"}, {"Sum", "9000"}, {"Volume", "~90"}},
                TwoClients({"", "70", ""}, {"", "30", ""})),
         {"C1 63", "K2 27"}},
        // 30 % of 13000 at 3 is 1300 lots.
        {"a share of free money",
         3,
         Values({{"VolumePFree", "30"}, {"Price", "3"}}, TwoClients({"13000", "", ""}, {"0", "", ""})),
         {"C1 1300"}},
        // 29 % of a valuation of 3000 at 1 is 870 lots; of 50000 at the base price of 100, 145.
        {"a share of the portfolio",
         3,
         Values({{"VolumePFree", ""}, {"VolumePPortf", "29"}, {"Price", "1"}},
                TwoClients({"1", "", "3000"}, {"0", "", "0"})),
         {"C1 870"}},
        {"a group REPO order's share of the portfolio",
         4,
         Values({{"VolumePFree", ""}, {"VolumePPortf", "29"}}, TwoClients({"", "1", "50000"}, {"", "0", "0"})),
         {"C1 145"}},
        // A limit of 1 % of 11000 at a last price of 1.1 allows 100 lots.
        {"a strategy's limit",
         3,
         [](COrderData& o, FakeOrderServices& s) {
             TwoClients({"1", "", "11000"}, {"0", "", "0"})(o, s);
             AddRow(MakeTable(s.referenceSets, "strategies", {{"limit"}}), "S1", {{"limit", "1"}});
             s.serverTables.at("SECURITIES")->FindRow(kCompleteKey)->SetTextByName("ETC_LAST", "1.1");
             o.SetParam("Strategy", std::string_view("S1"));
             o.SetParam("VolumePFree", std::string_view(""));
             o.SetParam("Volume", std::string_view("150"));
         },
         {"C1 100"},
         "ВНИМАНИЕ: Превышение ограничения стратегии для клиента 'C1'. Отправлена заявка на 100 лотов (вместо 150 "
         "лотов)!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Built b = BuildComplete(c.kind, c.change);
        ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
        EXPECT_EQ(MemberShares(b, c.kind), c.shares);
        EXPECT_EQ(b.build.warning, W(c.warning));
    }
}

// A group order whose lots, or whose sum, give no client a whole lot is
// refused saying so: positions 300 and 100 share 1 lot as 0.75 and 0.25;
// a sum of 50 buys no lot at the base price of 100.
TEST(SplitOrders, AGroupOrderWhoseSharesReachNoLotSaysSo)
{
    const SplitChange pair = TwoClients({"300", "300", ""}, {"100", "100", ""});
    for (const auto& [kind, values] :
         {std::pair{3, Values({{"VolumePFree", ""}, {"Volume", "1"}}, pair)},
          std::pair{4, Values({{"VolumePFree", ""}, {"Volume", "1"}}, pair)},
          std::pair{4, Values({{"VolumePFree", ""}, {"ValueEntryType", "V"}, {"Sum", "50"}}, pair)}}) {
        SCOPED_TRACE(kind);
        const Built b = BuildComplete(kind, values);
        EXPECT_FALSE(b.build.ok);
        EXPECT_FALSE(b.build.malformed);
        EXPECT_TRUE(b.build.text.empty());
        EXPECT_EQ(b.build.error, W("Доля каждого клиента портфеля меньше одного лота"));
    }
}

// A group's REPO order entered by its sum, with neither a sum nor a share
// of money, is refused naming the sum.
TEST(SplitOrders, AGroupRepoOrderEnteredByItsSumNeedsItsSum)
{
    for (const char* sum : {"", "0"}) {
        const Built b = BuildComplete(4, Values({{"ValueEntryType", "V"}, {"Sum", sum}, {"VolumePFree", ""}}));
        EXPECT_FALSE(b.build.ok);
        EXPECT_TRUE(b.build.malformed);
        EXPECT_EQ(b.build.error,
                  *sum ? W("Недопустимое значение \"0\" в поле \"Сумма\"") : W("Не заполнено поле \"Сумма\""));
    }
}

// A REPO order with the central counterparty goes by the side it was
// entered by; the other side, its form's estimate (which a change of kind
// from the group's form keeps with the order's values), is no value of it.
TEST(SplitOrders, ARepoOrderGoesByTheSideItWasEnteredBy)
{
    Built b = BuildComplete(22, Values({{"ValueEntryType", "Q"}, {"Sum", "~2962.95"}}));
    ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
    EXPECT_EQ(b.build.text, CompleteRepoOrder("5"));
    b = BuildComplete(22, Values({{"ValueEntryType", "V"}, {"Sum", "5000"}, {"Volume", "~50"}}));
    ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
    EXPECT_EQ(b.build.text, CompleteRepoOrder("", "500000"));
}

// A member holds nothing of the split order its own layout does not write:
// an account group's order and a basket that kept a change's old lots (a
// value no entry writes) go out as their members' plain orders.
TEST(SplitOrders, AMemberHoldsNoValueItsLayoutDoesNotWrite)
{
    for (int kind : {3, 4, 5}) {
        SCOPED_TRACE(kind);
        const Built plain = BuildComplete(kind);
        ASSERT_TRUE(plain.build.ok) << cp1251::ToUtf8(plain.build.error);
        const Built b = BuildComplete(kind, ParamOf("OldVolume", "~5"));
        ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
        EXPECT_EQ(b.build.text, plain.build.text);
    }
}

// REPO with the central counterparty at a rate of "-0" goes out at zero,
// without a sign.
TEST(SplitOrders, ANegativeZeroIsWrittenAsZero)
{
    const Built b = BuildComplete(22, ParamOf("Price", "-0"));
    ASSERT_TRUE(b.build.ok) << cp1251::ToUtf8(b.build.error);
    EXPECT_EQ(b.build.text.substr(12 + 6 + 16, 9), "000000000");
}

}  // namespace
}  // namespace kestra::orders::test
