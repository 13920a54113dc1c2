// Orders that are split, and what no layout may cut, in the terminal as main
// puts it together against the trading-server double, logged in as a
// broker's staff member (whose clients are the answer's): an account
// group's order and an index basket, from the pocket and from an order file,
// are built member by member from the rows of the session's answer; one
// that names an instrument, a client or a trade account the answer lacks is
// refused naming it and nothing reaches the double; their prices are
// written with their instruments' decimals whatever the entry kept; a
// group's lots with digit groups are shared out as the number they are;
// and a client code too long for its field is refused, never cut.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orders/OrderData.h"
#include "terminal/shell/AppCommandRules.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms::split {
namespace {

const std::string kKdre = "TQBRKDRE        ";
const std::string kAlmz = "TQBRALMZ        ";
// The REPO-with-the-central-counterparty instrument the double is given.
const std::string kKdreRepo = "EQRPKDRE        ";

struct SplitOnDouble : OrdersOnDouble {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "BROKR"); }
    void EditMarket(testing::MarketData& market) override
    {
        std::string error;
        ASSERT_TRUE(
            testing::AddMarketData(kestra::test::SourceDir() / "testing/market/derivatives.market", &market, &error))
            << error;
        // A second client of the broker's, and a board of REPO with the
        // central counterparty with an instrument on it (three decimals).
        Reference(market, "accounts")
            .rows.push_back(cp1251::FromUtf8("MC0000200000^Второй клиент^L01-00000F01^1^^Д-002^20240102"));
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^KDRE^Кедр РЕПО^10^0.001^3^36000^67200^1^98.765"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^N^1"));
        Reference(market, "KestraBoards").rows.push_back("EQRP^0^0^0^0^0^0^1");
        // Each client's money, which shares a group's buy out, and each
        // client's position in the REPO instrument, which shares a group's
        // REPO order out; the client the answer lacks and the trade account
        // it lacks have them too.
        for (testing::TableDef& table : market.tables) {
            if (table.name != "MEMBERSPOSITIONS") continue;
            table.columns.clear();
            for (const char* line :
                 {"MEMBERID^Client^12^0^1^T", "CURRCODE^Code^12^0^1^T", "ETC_SECCODE^Security^12^0^1^T",
                  "PLANNEDPOSBUY^Buy^16^0^0^T", "T0_CURRENTPOS^Position^16^0^0^T", "ORDERSELL^Sell^16^0^0^T"})
                table.columns.push_back(testing::ParseColumnDef(line));
            table.rows = {"MC0000100000^SUR^EQTV^500000^0^0",       "MC0000200000^SUR^EQTV^1500000^0^0",
                          "MC0000900000^SUR^EQTV^500000^0^0",       "MC0000100000^L01-00000F00^KDRE^0^100^0",
                          "MC0000200000^L01-00000F01^KDRE^0^300^0", "MC0000900000^L01-00000F00^KDRE^0^100^0",
                          "MC0000100000^L09-00000F09^KDRE^0^100^0"};
        }
    }
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(ShowTheGroupOrdersTables());
        // The broker's account groups: its two clients; one client the
        // answer does not list; a client on a trade account it does not list.
        ListAccountGroup("PAIR", "MC0000100000@L01-00000F00,MC0000200000@L01-00000F01,");
        ListAccountGroup("GONECL", "MC0000900000@L01-00000F00,");
        ListAccountGroup("GONETA", "MC0000100000@L09-00000F09,");
    }

    // An order of the kind with the values, as a pocket text.
    std::string PocketText(int kind, std::initializer_list<std::pair<const char*, std::string>> values,
                           int decimals = -1)
    {
        orders::COrderData order(orders->Services());
        order.SetKind(kind);
        for (const auto& [name, value] : values)
            order.SetParam(name, value);
        if (decimals >= 0) order.SetDecimals(decimals);
        order.SetDescription("order of kind " + std::to_string(kind));
        std::string text;
        order.SaveToString(text);
        EXPECT_FALSE(text.empty()) << kind;
        return text;
    }
    // A group order of the kind for the group: a limit buy of `volume` lots
    // of KDRE (of its REPO instrument, at a rate of 7.5, for kind 4).
    std::string GroupText(int kind, const char* group, const std::string& volume, int decimals = -1,
                          const std::string& key = {})
    {
        return PocketText(kind,
                          {{"AccGroup", group},
                           {"BuySell", "B"},
                           {"MarketLimit", "L"},
                           {"ImmCancel", " "},
                           {"Price", kind == 4 ? std::string("7.5") : PriceText(Last("KDRE"))},
                           {"Volume", volume},
                           {"SecurityKey", key.empty() ? (kind == 4 ? kKdreRepo : kKdre) : key}},
                          decimals);
    }
    // A basket of KDRE and `second` at the prices given, three lots and one.
    std::string BasketText(const std::string& second, const std::string& kdrePrice, const std::string& secondPrice,
                           const char* tradeAccount = "L01-00000F00", const char* client = "MC0000100000",
                           int decimals = -1)
    {
        const std::string basket = kKdre + "\x01" + "10\x01" + "3\x01" + "0\x01" + "5\x01" + kdrePrice + "\x02" +
                                   second + "\x01" + "10\x01" + "1\x01" + "0\x01" + "5\x01" + secondPrice + "\x02";
        return PocketText(5,
                          {{"FirmAccount", tradeAccount},
                           {"Account", client},
                           {"BuySell", "B"},
                           {"MarketLimit", "L"},
                           {"Sum", "100000"},
                           {"SecurityKey", kKdre},
                           {"IdxTable", basket}},
                          decimals);
    }

    COrderFrame* OpenPocket()
    {
        if (!app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket)) return nullptr;
        return orders->Window().Window();
    }
    // Every entry of the pocket executed, answered yes: the boxes it showed.
    std::vector<std::string> ExecuteThePocket()
    {
        COrderFrame* window = OpenPocket();
        EXPECT_NE(window, nullptr);
        if (!window) return {};
        ui::SourceListView& grid = window->GetPocketView()->Grid();
        std::vector<int> rows;
        for (int r = 0; r < grid.RowCount(); ++r)
            rows.push_back(r);
        const std::size_t shown = boxes.calls.size();
        grid.SelectRows(rows);
        script.AnswerBox(ui::IDYES);  // "Совершить N выбранных операций из кармана заявок?"
        EXPECT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        std::vector<std::string> out;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            out.push_back(boxes.calls[i].text);
        return out;
    }
    // Whatever the terminal sent before its next command has reached the
    // double by then: the session sends its commands in turn.
    void NothingReachedTheDouble(std::size_t from)
    {
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(ReceivedCount(*group), from);
    }
    // The transactions the double read from `from` on, once it has `n`.
    std::vector<testing::Transaction> Received(std::size_t from, std::size_t n)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) >= from + n; }, kWaitMs));
        EXPECT_TRUE(NextCommandRead());
        return ParsedByDouble(*group, from);
    }
};

// From the pocket: each group order, group REPO order and basket that names
// an instrument, a client or a trade account the answer lacks is refused
// naming it, stays in the pocket, and nothing of it reaches the double.
TEST_F(SplitOnDouble, AGroupOrderOrABasketNamingARowTheAnswerLacksIsRefusedNamingIt)
{
    const std::string kdre = PriceText(Last("KDRE")), almz = PriceText(Last("ALMZ"));
    const std::pair<std::string, const char*> entries[] = {
        {GroupText(3, "PAIR", "8", -1, "TQBRGONE        "), "Инструмент GONE (TQBR) больше не доступен"},
        {GroupText(3, "GONECL", "8"), "Клиент MC0000900000 больше не доступен"},
        {GroupText(3, "GONETA", "8"), "Счет L09-00000F09 больше не доступен"},
        {GroupText(4, "PAIR", "8", -1, "EQRPGONE        "), "Инструмент GONE (EQRP) больше не доступен"},
        {GroupText(4, "GONECL", "8"), "Клиент MC0000900000 больше не доступен"},
        {GroupText(4, "GONETA", "8"), "Счет L09-00000F09 больше не доступен"},
        {BasketText("TQBRGONE        ", kdre, almz), "Инструмент GONE (TQBR) больше не доступен"},
        {BasketText(kAlmz, kdre, almz, "L01-00000F00", "MC0000900000"), "Клиент MC0000900000 больше не доступен"},
        {BasketText(kAlmz, kdre, almz, "L09-00000F09"), "Счет L09-00000F09 больше не доступен"},
    };
    // One box says that none went and why, each reason once.
    std::vector<std::string> why;
    for (const auto& [text, refusal] : entries) {
        orders->Sender().AppendToPocket(text);
        const std::string line = W("Заявка не отправлена: ") + W(refusal);
        if (std::find(why.begin(), why.end(), line) == why.end()) why.push_back(line);
    }
    const std::size_t from = ReceivedCount(*group);
    EXPECT_EQ(ExecuteThePocket(), std::vector<std::string>{PocketBox(0, static_cast<int>(std::size(entries)), why)});
    EXPECT_EQ(Store().GetPocketTexts().size(), std::size(entries)) << "what could not go stays in the pocket";
    NothingReachedTheDouble(from);
}

// From an order file: a group order, a group REPO order and a basket naming
// a client, a trade account or an instrument the answer lacks are refused by
// their line numbers, naming it; nothing enters the pocket or reaches the
// double.
TEST_F(SplitOnDouble, AGroupOrderOrABasketOfAnOrderFileNamingARowTheAnswerLacksIsRefused)
{
    const std::string kdre = PriceText(Last("KDRE")), almz = PriceText(Last("ALMZ"));
    const std::string portfolio =
        "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_PORTF;OPERATION=B;TYPE=L;QUANTITY=8;PRICE=" + kdre;
    const std::string repo = "CLASSCODE=EQRP;SECCODE=KDRE;ACTION=NEW_PORTF_CP;OPERATION=B;TYPE=L;QUANTITY=8;PRICE=7.5";
    const std::string client = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000";
    const auto basket = [&](const std::string& second, const std::string& account) {
        return "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_IDX;OPERATION=B;PRICE=0;QUANTITY=0;TYPE=L;IDXSUM=100000" +
               account + ";IDXTABLE=" + kKdre + "\x1B" + "A10\x1B" + "A3\x1B" + "A0\x1B" + "A5\x1B" + "A" + kdre +
               "\x1B" + "B" + second + "\x1B" + "A10\x1B" + "A1\x1B" + "A0\x1B" + "A5\x1B" + "A" + almz + "\x1B" + "B";
    };
    const std::pair<std::string, const char*> lines[] = {
        {portfolio + ";ACCGROUP=GONECL" + client, "Клиент MC0000900000 больше не доступен"},
        {portfolio + ";ACCGROUP=GONETA" + client, "Счет L09-00000F09 больше не доступен"},
        {repo + ";ACCGROUP=GONECL" + client, "Клиент MC0000900000 больше не доступен"},
        {repo + ";ACCGROUP=GONETA" + client, "Счет L09-00000F09 больше не доступен"},
        {"CLASSCODE=TQBR;SECCODE=GONE;ACTION=NEW_PORTF;OPERATION=B;TYPE=L;QUANTITY=8;PRICE=1;ACCGROUP=PAIR" + client,
         "Инструмент 'GONE' неизвестен (сектор рынка 'TQBR')"},
        {basket("TQBRGONE        ", client), "Инструмент GONE (TQBR) больше не доступен"},
        // The file's own reading names a basket's client and trade account the answer lacks.
        {basket(kAlmz, ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000900000"),
         "Клиент 'MC0000900000', Торговый счет 'L01-00000F00' не найдено"},
        {basket(kAlmz, ";ACCOUNT=L09-00000F09;CLIENT_CODE=MC0000100000"),
         "Клиент 'MC0000100000', Торговый счет 'L09-00000F09' не найдено"},
    };
    std::string bytes;
    std::vector<std::vector<std::string>> expected;
    for (const auto& [line, refusal] : lines) {
        bytes += line + "\r\n";
        expected.push_back({std::to_string(expected.size() + 1), W(refusal), line});
    }
    const std::size_t from = ReceivedCount(*group);
    const Imported imported = Import("split.txt", bytes);
    EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 0 заявок."));
    EXPECT_EQ(imported.refused, expected);
    EXPECT_EQ(Store().GetPocketTexts(), std::vector<std::string>{});
    NothingReachedTheDouble(from);
}

// Pocket entries that kept other decimals than their instruments have go
// out priced by the instruments' rows: a plain order and a basket that kept
// none, a group order and a group REPO order that kept four; and a group's
// lots written with digit groups in an order file are shared out as the
// thousand they are.
TEST_F(SplitOnDouble, SplitOrdersGoOutWithTheirInstrumentsDecimalsAndTheirLotsReadWhole)
{
    const std::int64_t kdreLast = Last("KDRE"), almzLast = Last("ALMZ");
    const std::string kdre = PriceText(kdreLast), almz = PriceText(almzLast);
    const std::string kdrePrice = PadLeft(std::to_string(kdreLast), 9, '0');
    orders->Sender().AppendToPocket(PocketText(0,
                                               {{"FirmAccount", "L01-00000F00"},
                                                {"Account", "MC0000100000"},
                                                {"BuySell", "B"},
                                                {"MarketLimit", "L"},
                                                {"Price", kdre},
                                                {"Volume", "2"},
                                                {"SecurityKey", kKdre}},
                                               0));
    orders->Sender().AppendToPocket(BasketText(kAlmz, kdre, almz, "L01-00000F00", "MC0000100000", 0));
    orders->Sender().AppendToPocket(GroupText(3, "PAIR", "8", 4));
    orders->Sender().AppendToPocket(GroupText(4, "PAIR", "8", 4));
    const std::size_t from = ReceivedCount(*group);
    EXPECT_EQ(ExecuteThePocket(), std::vector<std::string>{});
    const std::vector<testing::Transaction> read = Received(from, 7);
    ASSERT_EQ(read.size(), 7u);
    for (const testing::Transaction& t : read) {
        EXPECT_TRUE(t.ok) << t.text;
        EXPECT_EQ(MalformedNumberField(t), "") << t.text;
    }
    // The plain order, the basket's two constituents, the group's two members.
    EXPECT_EQ(read[0].Field("Price"), kdrePrice);
    EXPECT_EQ(read[1].Field("Price"), kdrePrice);
    EXPECT_EQ(read[2].Field("Price"), PadLeft(std::to_string(almzLast), 9, '0'));
    EXPECT_EQ(read[3].Field("Price"), kdrePrice);
    EXPECT_EQ(read[4].Field("Price"), kdrePrice);
    // The REPO members at 7.5 to the REPO instrument's three decimals.
    EXPECT_EQ(read[5].name, "CCP_REPO_ORDER");
    EXPECT_EQ(read[5].Field("Price"), "000007500");
    EXPECT_EQ(read[6].Field("Price"), "000007500");

    // 1 000 and 1'000 lots shared by money of 1500000 and 500000.
    const std::string line =
        "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_PORTF;ACCGROUP=PAIR;OPERATION=B;TYPE=L;PRICE=" + kdre +
        ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;QUANTITY=";
    const Imported imported = Import("thousand.txt", line + "1 000\r\n" + line + "1'000\r\n");
    EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 2 заявок."));
    ASSERT_TRUE(imported.refused.empty()) << cp1251::ToUtf8(imported.refused[0][1]);
    const std::size_t again = ReceivedCount(*group);
    EXPECT_EQ(ExecuteThePocket(), std::vector<std::string>{});
    const std::vector<testing::Transaction> shared = Received(again, 4);
    ASSERT_EQ(shared.size(), 4u);
    for (std::size_t i = 0; i < shared.size(); ++i) {
        SCOPED_TRACE(shared[i].text);
        EXPECT_EQ(shared[i].Trimmed("Client"), i % 2 == 0 ? "MC0000200000" : "MC0000100000");
        EXPECT_EQ(shared[i].Field("Volume"), i % 2 == 0 ? "0000000750" : "0000000250");
    }
}

// A group's REPO order entered by its sum ("V"), from an order file (which
// writes it with its sum alone) and from the pocket, is split by the lots its
// sum gives, floor(100000 / (10 x 98.765)) = 101, whatever lots or estimate
// it kept beside the sum: 75 and 25 by the clients' positions (300 and 100);
// one entered by its lots ("Q") that kept its form's estimate of the sum
// goes by its 8 lots, 6 and 2. Each member is a REPO order by quantity
// holding its client's values, byte for byte the plain REPO order of those
// values (which a pocket entry of them sends too): none carries the group's
// sum.
TEST_F(SplitOnDouble, AGroupRepoOrderEnteredByItsSumIsSplitByTheLotsItsSumGives)
{
    const Imported imported =
        Import("bysum.txt", "CLASSCODE=EQRP;SECCODE=KDRE;ACTION=NEW_PORTF_CP;ACCGROUP=PAIR;OPERATION=B;TYPE=L;"
                            "PRICE=7.5;ORDER_SUM=100000;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000\r\n");
    EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 1 заявок."));
    ASSERT_TRUE(imported.refused.empty()) << cp1251::ToUtf8(imported.refused[0][1]);
    const auto groupEntry = [&](const char* entry, const char* volume, const char* sum) {
        return PocketText(4, {{"AccGroup", "PAIR"},
                              {"BuySell", "B"},
                              {"MarketLimit", "L"},
                              {"ImmCancel", " "},
                              {"Price", "7.5"},
                              {"ValueEntryType", entry},
                              {"Volume", volume},
                              {"Sum", sum},
                              {"SecurityKey", kKdreRepo}});
    };
    const auto plain = [&](const char* tradeAccount, const char* client, const char* lots) {
        return PocketText(22, {{"FirmAccount", tradeAccount},
                               {"Account", client},
                               {"BuySell", "B"},
                               {"MarketLimit", "L"},
                               {"ImmCancel", " "},
                               {"Price", "7.5"},
                               {"ValueEntryType", "Q"},
                               {"Volume", lots},
                               {"SecurityKey", kKdreRepo}});
    };
    for (const std::string& text :
         {groupEntry("V", "8", "100000"), groupEntry("V", "~101", "100000"), groupEntry("Q", "8", "~7901.20"),
          plain("L01-00000F01", "MC0000200000", "75"), plain("L01-00000F00", "MC0000100000", "25")})
        orders->Sender().AppendToPocket(text);
    const std::size_t before = OrderCommands().size();
    EXPECT_EQ(ExecuteThePocket(), std::vector<std::string>{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderCommands().size() >= before + 10; }, kWaitMs));
    ASSERT_TRUE(NextCommandRead());
    const std::vector<std::string> texts = OrderCommands();
    ASSERT_EQ(texts.size(), before + 10);
    const std::string larger = KdreRepoOrderByQuantity("L01-00000F01", "MC0000200000", "75"),
                      smaller = KdreRepoOrderByQuantity("L01-00000F00", "MC0000100000", "25");
    const std::vector<std::string> expected = {
        larger,
        smaller,
        larger,
        smaller,
        larger,
        smaller,
        KdreRepoOrderByQuantity("L01-00000F01", "MC0000200000", "6"),
        KdreRepoOrderByQuantity("L01-00000F00", "MC0000100000", "2"),
        larger,
        smaller,
    };
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()), expected);
}

// A client code longer than its field is refused naming the field, never
// cut to another client's: a stop order's for a six-character client, a
// derivatives addressed deal's for a seven-character one. An auction
// order's sum with kopecks goes out on interface 23, which writes them.
TEST_F(SplitOnDouble, AClientCodeTooLongForItsFieldIsRefusedAndAnAuctionSumKeepsItsKopecks)
{
    const std::string kdre = PriceText(Last("KDRE"));
    orders->Sender().AppendToPocket(PocketText(7, {{"FirmAccount", "L01-00000F00"},
                                                   {"Account", "MC0001"},
                                                   {"BuySell", "B"},
                                                   {"MarketLimit", "L"},
                                                   {"Price", kdre},
                                                   {"Volume", "1"},
                                                   {"StopCondition", "L"},
                                                   {"StopPrice", kdre},
                                                   {"StopDate", "20991231"},
                                                   {"SecurityKey", kKdre}}));
    orders->Sender().AppendToPocket(PocketText(45, {{"FirmAccount", "L01-00000F00"},
                                                    {"Account", "MC00001"},
                                                    {"BuySell", "B"},
                                                    {"Price", "150"},
                                                    {"Volume", "1"},
                                                    {"MatchRef", "R1"},
                                                    {"Partner", "MC0000100000"},
                                                    {"SecurityKey", "FOBRKDRZ4       "}}));
    orders->Sender().AppendToPocket(PocketText(
        11,
        {{"FirmAccount", "L01-00000F00"}, {"Account", "MC0000100000"}, {"Sum", "1500.75"}, {"SecurityKey", kKdre}}));
    const std::size_t from = ReceivedCount(*group);
    EXPECT_EQ(ExecuteThePocket(),
              std::vector<std::string>{PocketBox(
                  1, 2,
                  {W("Заявка не отправлена: Значение \"MC0001\" не помещается в поле \"Клиент\" (5 знаков)"),
                   W("Заявка не отправлена: Значение \"MC00001\" не помещается в поле \"Клиент\" (5 знаков)")})});
    const std::vector<testing::Transaction> read = Received(from, 1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "AUCTION_MKT_ORDER");
    EXPECT_EQ(read[0].Field("Sum"), "0000000000150075");
    EXPECT_EQ(Store().GetPocketTexts().size(), 2u) << "what could not go stays in the pocket";
}

}  // namespace
}  // namespace kestra::orderforms::split
