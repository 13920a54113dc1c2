// The account-group portfolio forms in the terminal as main puts it together,
// logged in to the trading-server double as a firm's staff member: an order
// entered once for a group of two clients reaches the double as one order
// per client, its lots shared by the clients' free money.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "terminal/orderforms/GroupOrderForms.h"
#include "terminal/orderforms/RepoOrderForms.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

namespace g = ids::grp;

struct GroupOnDouble : FirmOrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        // A board of REPO with the central counterparty and an instrument on it.
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^KDRE^Кедр РЕПО^10^0.001^3^100000^184000^1^98.765"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^N^1"));
        Reference(market, "KestraBoards").rows.push_back("EQRP^0^0^0^0^0^0^1");
        // The second client of the group's, on its own trade account.
        Reference(market, "accounts")
            .rows.push_back(cp1251::FromUtf8("MC0000200000^Второй клиент^L01-00000F01^1^^Д-002^20240102"));
        // Each client's planned money, which shares the group's lots out,
        // and each client's position in KDRE on its own trade account,
        // which shares a group's REPO order out (100 and 300).
        for (testing::TableDef& table : market.tables) {
            if (table.name != "MEMBERSPOSITIONS") continue;
            table.columns.clear();
            for (const char* line :
                 {"MEMBERID^Client^12^0^1^T", "CURRCODE^Code^12^0^1^T", "ETC_SECCODE^Security^12^0^1^T",
                  "CURRENTPOS^Position^16^0^0^T", "PLANNEDPOSBUY^Buy^16^0^0^T", "PLANNEDPOSSELL^Sell^16^0^0^T",
                  "T0_CURRENTPOS^Position T0^16^0^0^T", "ORDERSELL^Sell orders^16^0^0^T"})
                table.columns.push_back(testing::ParseColumnDef(line));
            table.rows = {"MC0000100000^SUR^EQTV^0^500000^0^0^0", "MC0000200000^SUR^EQTV^0^1500000^0^0^0",
                          "MC0000100000^L01-00000F00^KDRE^0^0^0^100^0", "MC0000200000^L01-00000F01^KDRE^0^0^0^300^0"};
        }
    }
    void SetUp() override
    {
        FirmOrderFormsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(ShowTheGroupOrdersTables());
        ListAccountGroup("PAIR", "MC0000100000@L01-00000F00,MC0000200000@L01-00000F01,");
    }
    GroupOrderForm* Open(int kind) { return FirmOrderFormsOnDouble::Open<GroupOrderForm>(kind, true); }
};

TEST_F(GroupOnDouble, AGroupOrderOfTwoClientsIsSentAsTwoOrders)
{
    GroupOrderForm* form = Open(3);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kGroupOrderFormId);
    EXPECT_EQ(form->Text(g::kPortfolio), "PAIR");
    EXPECT_EQ(form->Text(g::kStrategy), W("Нет стратегии"));
    const int kdre = IndexOf(*form, ids::kSecurity, "Кедр-Энерго - Акции");
    ASSERT_GE(kdre, 0);
    ui::testing::Choose(*form, ids::kSecurity, kdre);
    EXPECT_EQ(form->Text(g::kLot), "10");
    const std::string price = PriceText(Last("KDRE"));
    // Lots are whole and the price takes the instrument's two decimals.
    ui::testing::Type(*form, ids::kQuantity, "8.5");
    EXPECT_EQ(form->Text(ids::kQuantity), "85");
    ui::testing::Type(*form, ids::kPrice, "1.239");
    EXPECT_EQ(form->Text(ids::kPrice), "1.23");
    ui::testing::Type(*form, ids::kPrice, price);
    ui::testing::Type(*form, ids::kQuantity, "8");
    EXPECT_FALSE(form->Text(ids::kSum).empty());
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::size_t before = OrderCommands().size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderCommands().size() >= before + 2; }, kWaitMs));
    const std::vector<std::string> sent = OrderCommands();
    ASSERT_EQ(sent.size(), before + 2);
    // The client with three times the money takes six of the eight lots.
    const std::string first = sent[before], second = sent[before + 1];
    EXPECT_NE(first.find("MC0000200000"), std::string::npos) << first;
    EXPECT_NE(first.find("0000000006"), std::string::npos) << first;
    EXPECT_NE(second.find("MC0000100000"), std::string::npos) << second;
    EXPECT_NE(second.find("0000000002"), std::string::npos) << second;
    // As the double read them: one order per client at the price typed.
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    ASSERT_EQ(read.size(), 2u);
    const std::string d9 = std::string(9 - std::to_string(Last("KDRE")).size(), '0') + std::to_string(Last("KDRE"));
    for (const testing::Transaction& t : read) {
        EXPECT_TRUE(t.ok) << t.text;
        EXPECT_EQ(t.name, "ORDER");
        EXPECT_EQ(t.Field("BuySell"), "B");
        EXPECT_EQ(t.Field("Price"), d9);
        EXPECT_EQ(MalformedNumberField(t), "");
    }
    EXPECT_EQ(read[0].Field("Volume"), "0000000006");
    EXPECT_EQ(read[1].Field("Volume"), "0000000002");
}

TEST_F(GroupOnDouble, TheRepoFormEstimatesTheOtherSide)
{
    GroupOrderForm* form = Open(4);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kGroupRepoFormId);
    const int repo = IndexOf(*form, ids::kSecurity, "Кедр РЕПО - РЕПО с ЦК");
    ASSERT_GE(repo, 0);
    ui::testing::Choose(*form, ids::kSecurity, repo);
    EXPECT_EQ(form->Text(g::kBasePrice), "98.765");
    ui::testing::Type(*form, ids::kQuantity, "3");
    EXPECT_EQ(form->Text(ids::kSum), "~2962.95");
    ui::testing::Type(*form, ids::kPrice, "7.5");
    EXPECT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
}

// A group's REPO order typed by its lots, and one typed by its sum, go out
// from the form as one REPO order by quantity per client, larger position
// first: the lots the group's are shared into by the clients' positions
// (300 and 100), a sum's lots being those the form estimates, floor(sum /
// (lot x base price)). Each is the plain order of its client's values:
// nothing carries the form's estimate of the other side, the group's sum or
// the way it was typed.
TEST_F(GroupOnDouble, TheRepoFormSendsEachClientARepoOrderByQuantity)
{
    struct Case {
        const char* title;
        int typed;
        const char* value;
        int estimated;
        const char* estimate;
        const char* larger;
        const char* smaller;
    } cases[] = {
        {"8 lots", ids::kQuantity, "8", ids::kSum, "~7901.20", "6", "2"},
        {"a sum of 100000, 101 lots of 987.65", ids::kSum, "100000", ids::kQuantity, "~101", "75", "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GroupOrderForm* form = Open(4);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->FormId(), kGroupRepoFormId);
        EXPECT_EQ(form->Text(g::kPortfolio), "PAIR");
        EXPECT_EQ(form->Text(g::kStrategy), W("Нет стратегии"));
        ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "Кедр РЕПО - РЕПО с ЦК"));
        ui::testing::Type(*form, ids::kPrice, "7.5");
        ui::testing::Type(*form, c.typed, c.value);
        EXPECT_EQ(form->Text(c.estimated), c.estimate);
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        const std::size_t before = OrderCommands().size(), boxesBefore = boxes.calls.size();
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        const bool sent = QTest::qWaitFor([&] { return OrderCommands().size() >= before + 2; }, kWaitMs);
        for (std::size_t i = boxesBefore; i < boxes.calls.size(); ++i)
            ADD_FAILURE() << cp1251::ToUtf8(boxes.calls[i].text);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(NextCommandRead());
        const std::vector<std::string> texts = OrderCommands();
        ASSERT_EQ(texts.size(), before + 2);
        EXPECT_EQ(texts[before], KdreRepoOrderByQuantity("L01-00000F01", "MC0000200000", c.larger));
        EXPECT_EQ(texts[before + 1], KdreRepoOrderByQuantity("L01-00000F00", "MC0000100000", c.smaller));
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A group's REPO order typed by its lots, its kind then changed to the
// plain REPO order with the central counterparty: the plain order goes by
// the lots typed; the group form's estimate of the sum, kept with the
// order's values, is no value of it.
TEST_F(GroupOnDouble, AGroupRepoOrderMadeAPlainOneGoesByTheLotsTyped)
{
    GroupOrderForm* group4 = Open(4);
    ASSERT_NE(group4, nullptr);
    ui::testing::Choose(*group4, ids::kSecurity, IndexOf(*group4, ids::kSecurity, "Кедр РЕПО - РЕПО с ЦК"));
    ui::testing::Type(*group4, ids::kPrice, "7.5");
    ui::testing::Type(*group4, ids::kQuantity, "8");
    EXPECT_EQ(group4->Text(ids::kSum), "~7901.20");
    auto* kinds = group4->Control<QComboBox>(ids::kKind);
    ASSERT_NE(kinds, nullptr);
    const int plain = kinds->findData(22);
    ASSERT_GE(plain, 0);
    ui::testing::Choose(*group4, ids::kKind, plain);
    const auto shown = [&]() -> OrderFormWidget* {
        COrderFrame* w = window->Window();
        return w && w->GetFormView() ? dynamic_cast<OrderFormWidget*>(w->GetFormView()->GetForm()) : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && shown()->FormId() == kRepoCcpFormId; }, kWaitMs));
    OrderFormWidget* form = shown();
    EXPECT_EQ(form->Text(ids::kQuantity), "8");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled()) << ProblemSaid(*form);
    const std::size_t before = ReceivedCount(*group), boxesBefore = boxes.calls.size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    const bool sent = QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs);
    for (std::size_t i = boxesBefore; i < boxes.calls.size(); ++i)
        ADD_FAILURE() << cp1251::ToUtf8(boxes.calls[i].text);
    ASSERT_TRUE(sent);
    const testing::Transaction t = ExpectReadOne(
        *group, {{"Code", "KDRE"}, {"Price", "000007500"}, {"Volume", "0000000008"}, {"Volume2", "0000000000000008"}},
        before);
    EXPECT_EQ(t.Field("Sum"), std::string(16, ' ')) << t.text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The portfolio an order names is the group it is shared out over: a group
// after the first, chosen and put into the pocket, comes back from it and is
// sent over its own client alone; a group the trader's groups no longer have
// is chosen in no other's place, and nothing goes out until one is chosen.
TEST_F(GroupOnDouble, ThePortfolioComesBackFromThePocketByItsNameAndOneNotListedIsNone)
{
    ASSERT_NO_FATAL_FAILURE(ListAccountGroup("SOLO", "MC0000100000@L01-00000F00,"));
    KeepTheOrderWindowAfterASend();
    GroupOrderForm* opened = Open(3);
    ASSERT_NE(opened, nullptr);
    COrderFrame* window = this->window->Window();
    ASSERT_NE(window, nullptr);
    auto* portfolios = opened->Control<QComboBox>(g::kPortfolio);
    ASSERT_EQ(portfolios->count(), 2);
    ASSERT_EQ(portfolios->itemText(0), "PAIR");
    ui::testing::Choose(*opened, g::kPortfolio, 1);
    const int kdre = IndexOf(*opened, ids::kSecurity, "Кедр-Энерго - Акции");
    ASSERT_GE(kdre, 0);
    ui::testing::Choose(*opened, ids::kSecurity, kdre);
    ui::testing::Type(*opened, ids::kPrice, PriceText(Last("KDRE")));
    ui::testing::Type(*opened, ids::kQuantity, "8");
    ASSERT_TRUE(opened->Control<QPushButton>(ids::kPocket)->isEnabled());
    ui::testing::Click(*opened, ids::kPocket);

    OrderFormWidget* form = BackFromThePocket(*window);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Text(g::kPortfolio), "SOLO");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    std::size_t before = ReceivedCount(*group);
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
    // The group's own client, with all eight lots (the pair would have sent
    // the other client's six first).
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, before);
    ASSERT_GE(read.size(), 1u);
    EXPECT_EQ(read[0].Trimmed("Client"), "MC0000100000") << read[0].text;
    EXPECT_EQ(read[0].Field("Volume"), "0000000008") << read[0].text;

    // A group no longer there.
    orders::COrderData gone(*services);
    gone.SetKind(3);
    for (auto [n, v] : {std::pair<const char*, const char*>{"SecurityKey", "TQBRKDRE        "},
                        {"BuySell", "B"},
                        {"MarketLimit", "L"},
                        {"Price", "145.30"},
                        {"Volume", "8"},
                        {"AccGroup", "GONE"}})
        gone.SetParam(n, std::string_view(v));
    form = FromThePocket(*window, gone, orders->Sender());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Control<QComboBox>(g::kPortfolio)->currentIndex(), -1) << form->Text(g::kPortfolio);
    EXPECT_NE(ProblemSaid(*form).find(W("Портфель GONE больше не доступен")), std::string::npos) << ProblemSaid(*form);
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    before = ReceivedCount(*group);
    TryToSend(*form);
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), before) << "the order was shared out over a group the trader never chose";
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
