// An account group's order in the terminal as main puts it together, logged
// in to the trading-server double as a firm's staff member: each client's
// share of the group's lots is the quotient of the positions as written,
// rounded down, so a share that divides exactly goes out whole. Positions 70
// and 30 share 90 lots as 63 and 27, 29 and 71 share 100 lots as 29 and 71,
// 3 and 8 share 55 lots as 15 and 40: from the form, from the pocket and
// from an order file, a plain group order and a group's REPO order, by its
// lots and by the sum that buys them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <string>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "terminal/orderforms/GroupOrderForms.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/OrderData.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms::shares {
namespace {

namespace g = ids::grp;

// A group of two clients, each on its own trade account, whose money (which
// shares a buy) and position in the REPO instrument (which shares a group's
// REPO order) are the same number; the lots typed, the sum that buys them at
// 10 x 98.765 a lot, and what each client is due, larger position first.
struct Pair {
    const char* group;
    const char* clients;
    const char* lots;
    const char* sum;
    std::vector<std::string> due;  // "client lots"
};

const Pair kPairs[] = {
    {"R73",
     "MC0000300000@L01-00000F02,MC0000400000@L01-00000F03,",
     "90",
     "88888.50",
     {"MC0000300000 63", "MC0000400000 27"}},
    {"R29",
     "MC0000500000@L01-00000F04,MC0000600000@L01-00000F05,",
     "100",
     "98765",
     {"MC0000600000 71", "MC0000500000 29"}},
    {"R38",
     "MC0000700000@L01-00000F06,MC0000800000@L01-00000F07,",
     "55",
     "54320.75",
     {"MC0000800000 40", "MC0000700000 15"}},
};

// Each client of the groups: its trade account, and its money and its
// position, which are the same number.
struct Holding {
    const char* client;
    const char* account;
    const char* amount;
};
const Holding kHoldings[] = {
    {"MC0000300000", "L01-00000F02", "70"}, {"MC0000400000", "L01-00000F03", "30"},
    {"MC0000500000", "L01-00000F04", "29"}, {"MC0000600000", "L01-00000F05", "71"},
    {"MC0000700000", "L01-00000F06", "3"},  {"MC0000800000", "L01-00000F07", "8"},
};

// What each client is due from three orders of the pair in turn.
std::vector<std::string> DueThrice(const Pair& p)
{
    std::vector<std::string> due;
    for (int i = 0; i < 3; ++i)
        due.insert(due.end(), p.due.begin(), p.due.end());
    return due;
}

const std::string kKdre = "TQBRKDRE        ";
const std::string kKdreRepo = "EQRPKDRE        ";

struct GroupSharesOnDouble : FirmOrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        // A board of REPO with the central counterparty and an instrument on
        // it: lot 10, base price 98.765, three decimals.
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^KDRE^Кедр РЕПО^10^0.001^3^100000^184000^1^98.765"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^N^1"));
        Reference(market, "KestraBoards").rows.push_back("EQRP^0^0^0^0^0^0^1");
        for (const Holding& h : kHoldings)
            Reference(market, "accounts")
                .rows.push_back(std::string(h.client) + cp1251::FromUtf8("^Клиент группы^") + h.account + "^1^^^");
        for (testing::TableDef& table : market.tables) {
            if (table.name != "MEMBERSPOSITIONS") continue;
            table.columns.clear();
            for (const char* line :
                 {"MEMBERID^Client^12^0^1^T", "CURRCODE^Code^12^0^1^T", "ETC_SECCODE^Security^12^0^1^T",
                  "PLANNEDPOSBUY^Buy^16^0^0^T", "T0_CURRENTPOS^Position T0^16^0^0^T", "ORDERSELL^Sell orders^16^0^0^T"})
                table.columns.push_back(testing::ParseColumnDef(line));
            table.rows.clear();
            for (const Holding& h : kHoldings) {
                const std::string client = h.client, amount = h.amount;
                table.rows.push_back(client + "^SUR^EQTV^" + amount + "^0^0");
                table.rows.push_back(client + "^" + h.account + "^KDRE^0^" + amount + "^0");
            }
        }
    }
    void SetUp() override
    {
        FirmOrderFormsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(ShowTheGroupOrdersTables());
        for (const Pair& p : kPairs)
            ASSERT_NO_FATAL_FAILURE(ListAccountGroup(p.group, p.clients));
    }

    // What the double read from `from` on, once it has `n` transactions:
    // each one's client and lots ("client lots"), well formed (and of the
    // name, when one is given).
    std::vector<std::string> Shares(std::size_t from, std::size_t n, const char* name)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) >= from + n; }, kWaitMs));
        EXPECT_TRUE(NextCommandRead());
        std::vector<std::string> shares;
        for (const testing::Transaction& t : ParsedByDouble(*group, from)) {
            EXPECT_TRUE(t.ok) << t.text;
            if (*name) {
                EXPECT_EQ(t.name, name) << t.text;
            }
            EXPECT_EQ(MalformedNumberField(t), "") << t.text;
            shares.push_back(t.Trimmed("Client") + " " + std::to_string(AtoI64(t.Field("Volume"))));
        }
        return shares;
    }
    // A group REPO order's members as the double received them: each the
    // plain REPO order by quantity of its client's values.
    std::vector<std::string> RepoTexts(std::size_t from)
    {
        const std::vector<std::string> all = OrderCommands();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    static std::vector<std::string> RepoMembers(const Pair& p)
    {
        std::vector<std::string> texts;
        for (const std::string& due : p.due) {
            const std::string client = due.substr(0, due.find(' ')), lots = due.substr(due.find(' ') + 1);
            const std::string clients = p.clients;
            const std::size_t at = clients.find(client + "@") + client.size() + 1;
            texts.push_back(KdreRepoOrderByQuantity(clients.substr(at, 12), client, lots));
        }
        return texts;
    }

    // The group form of the kind, on the pair's group and the instrument,
    // typed into `typed`, sent and confirmed.
    void SendFromTheForm(int kind, const Pair& p, int typed, const std::string& value)
    {
        auto* form = Open<GroupOrderForm>(kind, true);
        ASSERT_NE(form, nullptr);
        const int group = form->Control<QComboBox>(g::kPortfolio)->findText(QString::fromLatin1(p.group));
        ASSERT_GE(group, 0) << p.group;
        ui::testing::Choose(*form, g::kPortfolio, group);
        const int security =
            IndexOf(*form, ids::kSecurity, kind == 4 ? "Кедр РЕПО - РЕПО с ЦК" : "Кедр-Энерго - Акции");
        ASSERT_GE(security, 0);
        ui::testing::Choose(*form, ids::kSecurity, security);
        ui::testing::Type(*form, ids::kPrice, kind == 4 ? std::string("7.5") : PriceText(Last("KDRE")));
        ui::testing::Type(*form, typed, value);
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled()) << ProblemSaid(*form);
        const std::size_t boxesBefore = boxes.calls.size();
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        for (std::size_t i = boxesBefore; i < boxes.calls.size(); ++i)
            ADD_FAILURE() << cp1251::ToUtf8(boxes.calls[i].text);
    }

    // A group order of the kind as a pocket text: a limit buy of KDRE (of
    // its REPO instrument at a rate of 7.5, for kind 4) for the group.
    std::string PocketText(int kind, const Pair& p, std::initializer_list<std::pair<const char*, std::string>> amount)
    {
        orders::COrderData order(orders->Services());
        order.SetKind(kind);
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, std::string>>{
                 {"AccGroup", p.group},
                 {"BuySell", "B"},
                 {"MarketLimit", "L"},
                 {"ImmCancel", " "},
                 {"Price", kind == 4 ? std::string("7.5") : PriceText(Last("KDRE"))},
                 {"SecurityKey", kind == 4 ? kKdreRepo : kKdre}})
            order.SetParam(name, value);
        for (const auto& [name, value] : amount)
            order.SetParam(name, value);
        order.SetDescription("group order");
        std::string text;
        order.SaveToString(text);
        EXPECT_FALSE(text.empty());
        return text;
    }
    // Every entry of the pocket executed, answered yes: nothing stayed.
    void ExecuteThePocket()
    {
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket));
        COrderFrame* window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ExecuteWholePocket(*window), std::vector<std::string>{});
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        EXPECT_EQ(Store().GetPocketTexts(), std::vector<std::string>{});
    }
};

// From the group form: a group order by its lots, a group's REPO order by
// its lots and by its sum.
TEST_F(GroupSharesOnDouble, TheFormSendsEachClientItsExactShare)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.group);
        std::size_t from = ReceivedCount(*group);
        ASSERT_NO_FATAL_FAILURE(SendFromTheForm(3, p, ids::kQuantity, p.lots));
        EXPECT_EQ(Shares(from, 2, "ORDER"), p.due);
        for (const auto& [typed, value] : {std::pair{ids::kQuantity, p.lots}, std::pair{ids::kSum, p.sum}}) {
            SCOPED_TRACE(value);
            from = ReceivedCount(*group);
            const std::size_t texts = OrderCommands().size();
            ASSERT_NO_FATAL_FAILURE(SendFromTheForm(4, p, typed, value));
            EXPECT_EQ(Shares(from, 2, "CCP_REPO_ORDER"), p.due);
            EXPECT_EQ(RepoTexts(texts), RepoMembers(p));
        }
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// From the pocket: the same orders kept there.
TEST_F(GroupSharesOnDouble, ThePocketSendsEachClientItsExactShare)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.group);
        orders->Sender().AppendToPocket(PocketText(3, p, {{"Volume", p.lots}}));
        orders->Sender().AppendToPocket(PocketText(4, p, {{"ValueEntryType", "Q"}, {"Volume", p.lots}}));
        orders->Sender().AppendToPocket(PocketText(4, p, {{"ValueEntryType", "V"}, {"Sum", p.sum}}));
        const std::size_t from = ReceivedCount(*group), texts = OrderCommands().size();
        ASSERT_NO_FATAL_FAILURE(ExecuteThePocket());
        EXPECT_EQ(Shares(from, 6, ""), DueThrice(p));
        const std::vector<std::string> sent = RepoTexts(texts), members = RepoMembers(p);
        ASSERT_EQ(sent.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.begin() + 4), members) << "by lots";
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 4, sent.end()), members) << "by sum";
    }
}

// From an order file: a group order by QUANTITY, a group's REPO order by
// QUANTITY and by ORDER_SUM, imported into the pocket and executed.
TEST_F(GroupSharesOnDouble, AnOrderFileSendsEachClientItsExactShare)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.group);
        const std::string tail =
            std::string(";ACCGROUP=") + p.group + ";OPERATION=B;TYPE=L;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;";
        const std::string lines =
            "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_PORTF;PRICE=" + PriceText(Last("KDRE")) + ";QUANTITY=" + p.lots +
            tail + "\r\n" + "CLASSCODE=EQRP;SECCODE=KDRE;ACTION=NEW_PORTF_CP;PRICE=7.5;QUANTITY=" + p.lots + tail +
            "\r\n" + "CLASSCODE=EQRP;SECCODE=KDRE;ACTION=NEW_PORTF_CP;PRICE=7.5;ORDER_SUM=" + p.sum + tail + "\r\n";
        const Imported imported = Import(std::string(p.group) + ".txt", lines);
        EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 3 заявок."));
        ASSERT_TRUE(imported.refused.empty()) << cp1251::ToUtf8(imported.refused[0][1]);
        const std::size_t from = ReceivedCount(*group), texts = OrderCommands().size();
        ASSERT_NO_FATAL_FAILURE(ExecuteThePocket());
        EXPECT_EQ(Shares(from, 6, ""), DueThrice(p));
        const std::vector<std::string> sent = RepoTexts(texts), members = RepoMembers(p);
        ASSERT_EQ(sent.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.begin() + 4), members) << "by QUANTITY";
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 4, sent.end()), members) << "by ORDER_SUM";
    }
}

}  // namespace
}  // namespace kestra::orderforms::shares
