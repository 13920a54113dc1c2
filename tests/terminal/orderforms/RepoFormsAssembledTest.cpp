// The REPO and negotiated-deal forms in the terminal as main puts it
// together, logged in to the trading-server double as a firm's staff
// member: each deal is entered on its form, reaches the double as its
// transaction text and shows in the double's tables.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/RepoOrderForms.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/FromTheRow.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

namespace r = ids::repo;

struct RepoOnDouble : FirmOrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("FBCB^РЕПО с КСУ^GCOLLATERAL^GC Bonds^1^0.01^2^100000^184000^1000^1"));
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^SU26^OFZ26^1^0.01^2^100000^184000^1000^300"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("EQRP^РЕПО с ЦК^N^1"));
        Reference(market, "KestraBoards").rows.push_back("EQRP^0^0^0^0^0^0^1");
        Reference(market, "assetinfo").rows = {"GCSU0001^GC OFZ", "GCEQ0001^GC Shares"};
        market.dictionaries.push_back({"Firms", {"MC0000200000^Partner bank"}});
        market.dictionaries.push_back({"SettleCodes", {"B0^", "Y1^"}});
        testing::TableDef sent;
        sent.name = "SENDNEGDEALS";
        for (const char* column :
             {"ETC_ORDERNO^No^10^0^1^T", "ETC_ORDERTIME^Time^8^0^0^T", "ETC_BUYSELL^Side^1^0^0^T",
              "ETC_SECBOARD^Board^4^0^0^T", "ETC_SECCODE^Code^12^0^0^T", "ETC_CPFIRMID^Partner^12^0^0^T",
              "ETC_MATCHREF^Ref^10^0^0^T", "ETC_SETTLECODE^Settle^12^0^0^T", "ETC_REPORATE^Rate^9^0^0^T",
              "ETC_REPOVALUE^Value^16^0^0^T", "ETC_REPOTERM^Term^4^0^0^T", "ETC_ACCOUNT^Account^12^0^0^T",
              "ETC_LSECCODE^Asset^12^0^0^T"})
            sent.columns.push_back(testing::ParseColumnDef(column));
        market.tables.push_back(std::move(sent));
    }
};

TEST_F(RepoOnDouble, BasketRepoFromItsForm)
{
    OrderFormWidget* form = Open(24);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kRepoBasketFormId);
    const int gc = IndexOf(*form, ids::kSecurity, "GC Bonds");
    ASSERT_GE(gc, 0) << "the collateral instrument is listed";
    ui::testing::Choose(*form, ids::kSecurity, gc);
    ui::testing::Choose(*form, r::kBasket, IndexOf(*form, r::kBasket, "GC Shares"));
    ui::testing::Choose(*form, r::kPartner, IndexOf(*form, r::kPartner, "Partner bank (MC0000200000)"));
    ui::testing::Choose(*form, r::kSettleCode, IndexOf(*form, r::kSettleCode, "Y1"));
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, r::kRepoValue, "1500000.5");
    ui::testing::Type(*form, r::kRate, "7.255");
    EXPECT_EQ(form->Text(r::kRate), "7.25") << "the instrument's two decimals";
    ui::testing::Type(*form, r::kTerm, "12");
    // Two steps up the spin: fourteen days.
    auto* spin = form->Control<QSpinBox>(r::kTermSpin);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 12);
    spin->stepUp();
    spin->stepUp();
    EXPECT_EQ(form->Text(r::kTerm), "14");
    ui::testing::Type(*form, r::kMatchRef, "R1");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    // Account, side, instrument, partner, the firm's 20-character comment,
    // reference, settlement code, rate, amount, term, client, basket asset.
    const std::string golden = std::string("ooBKT_REPO_NEGDEAL ") + "L01-00000F00" + "S" + "FBCBGCOLLATERAL " +
                               "MC0000200000" + std::string(20, ' ') + "R1        " + "Y1          " +
                               std::string(12, ' ') + "000000725" + "0000000150000050" + "0014" + std::string(12, ' ') +
                               std::string(12, ' ') + "GCEQ0001    ";
    EXPECT_EQ(OrderTexts()[0], golden);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows("SENDNEGDEALS").empty(); }, kWaitMs));
    const std::string row = Rows("SENDNEGDEALS")[0];
    EXPECT_NE(row.find("^S^FBCB^GCOLLATERAL^MC0000200000^R1^Y1^725^150000050^14^L01-00000F00^GCEQ0001"),
              std::string::npos)
        << row;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // As the double read it, field by field.
    ExpectReadOne(*group, {{"BuySell", "S"},
                           {"Partner", "MC0000200000"},
                           {"Rate", "000000725"},
                           {"RepoValue", "0000000150000050"},
                           {"Term", "0014"},
                           {"LSecCode", "GCEQ0001"}});
}

// A new basket order comes with the first firm as its partner: the user
// need not pick one before "ВВОД" is enabled.
TEST_F(RepoOnDouble, ANewBasketRepoHasThePartnerChosen)
{
    OrderFormWidget* form = Open(24);
    ASSERT_NE(form, nullptr);
    auto* partner = form->Control<QComboBox>(r::kPartner);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->currentText(), QString::fromUtf8("Partner bank (MC0000200000)"));
    ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "GC Bonds"));
    ui::testing::Choose(*form, r::kBasket, IndexOf(*form, r::kBasket, "GC Shares"));
    ui::testing::Choose(*form, r::kSettleCode, IndexOf(*form, r::kSettleCode, "Y1"));
    ui::testing::Type(*form, r::kRepoValue, "1000");
    ui::testing::Type(*form, r::kRate, "7");
    ui::testing::Type(*form, r::kTerm, "7");
    EXPECT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
}

// The sum is typed, the lots estimated; the order goes out by its sum.
TEST_F(RepoOnDouble, CcpRepoFromItsForm)
{
    OrderFormWidget* form = Open(22);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kRepoCcpFormId);
    const int ofz = IndexOf(*form, ids::kSecurity, "OFZ26 - РЕПО с ЦК");
    ASSERT_GE(ofz, 0);
    ui::testing::Choose(*form, ids::kSecurity, ofz);
    EXPECT_EQ(form->Text(r::kBasePrice), "300");
    // The sum takes two decimals and no sign; the rate a sign and the instrument's two decimals.
    ui::testing::Type(*form, ids::kSum, "-1000.555");
    EXPECT_EQ(form->Text(ids::kSum), "1000.55");
    ui::testing::Type(*form, r::kRate, "-6.5x5");
    EXPECT_EQ(form->Text(r::kRate), "-6.55");
    ui::testing::Type(*form, ids::kSum, "1000");
    EXPECT_EQ(form->Text(ids::kQuantity), "~3");
    ui::testing::Type(*form, r::kRate, "6.5");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    // Account, side, limit, split, no condition, place, no market-maker
    // mark, instrument, rate, no lots, no client, comment, sum, client
    // code, no lots, basket asset.
    const std::string golden = std::string("ooCCP_REPO_ORDER ") + "L01-00000F00" + "B" + "L" + "S" + " " + "P" + " " +
                               "EQRPSU26        " + "000000650" + "0000000000" + std::string(12, ' ') +
                               std::string(8, ' ') + "0000000000100000" + std::string(12, ' ') + std::string(12, ' ') +
                               std::string(16, '0') + std::string(12, ' ') + std::string(12, ' ');
    EXPECT_EQ(OrderTexts()[0], golden);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows("SHORDERS").empty(); }, kWaitMs));
    const std::string row = Rows("SHORDERS").back();
    EXPECT_NE(row.find("^O^B^EQRP^SU26^"), std::string::npos) << row;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ExpectReadOne(*group, {{"BuySell", "B"}, {"Price", "000000650"}, {"Sum", "0000000000100000"}});
}

// A board of REPO with the central counterparty whose KPI instrument has
// linked (GCPI) instruments, as the instruments table groups them.
struct LinkedRepoOnDouble : RepoOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        RepoOnDouble::EditMarket(market);
        testing::ReferenceBlock& securities = Reference(market, "securities");
        securities.columns.push_back("etc_instrid");
        for (const char* row : {"FKRP^РЕПО с ЦК КСУ^KPI01^KPI Bonds^1^0.01^2^100000^184000^1000^100^FKPI",
                                "FKRP^РЕПО с ЦК КСУ^GC001^GC One^1^0.01^2^100000^184000^1000^100^GCPI",
                                "FKRP^РЕПО с ЦК КСУ^GC002^GC Two^1^0.01^2^100000^184000^1000^100^GCPI"})
            securities.rows.push_back(cp1251::FromUtf8(row));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("FKRP^РЕПО с ЦК КСУ^N^1"));
        Reference(market, "KestraBoards").rows.push_back("FKRP^0^0^0^0^0^0^1");
        for (testing::TableDef& table : market.tables)
            if (table.name == "SECURITIES")
                table.columns.push_back(testing::ParseColumnDef("ETC_INSTRID^Группа^4^0^0^T"));
    }
};

// A REPO order with the central counterparty from the pocket whose linked
// instrument the KPI instrument's list no longer has: the list chooses none
// (never its first entry), the form names the code, and nothing reaches the
// double until the trader chooses one; then the order carries that one.
TEST_F(LinkedRepoOnDouble, ALinkedInstrumentNotListedIsNoneUntilTheTraderChooses)
{
    app->ShowTableWindow("SECURITIES");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CTRowSet* rows = services->ServerTable("SECURITIES");
            if (!rows) return false;
            std::lock_guard lock(rows->GetRowsLock());
            return rows->FindRow("FKRPGC002       ") != nullptr;
        },
        kWaitMs));
    KeepTheOrderWindowAfterASend();
    ASSERT_NE(Open(22), nullptr);
    COrderFrame* window = this->window->Window();
    ASSERT_NE(window, nullptr);
    orders::COrderData order(*services);
    order.SetKind(22);
    for (auto [n, v] : {std::pair<const char*, const char*>{"SecurityKey", "FKRPKPI01       "},
                        {"FirmAccount", "L01-00000F00"},
                        {"BuySell", "B"},
                        {"MarketLimit", "L"},
                        {"Price", "6.5"},
                        {"ValueEntryType", "Q"},
                        {"Volume", "3"},
                        {"LSecCode", "GC009"}})
        order.SetParam(n, std::string_view(v));
    OrderFormWidget* form = FromThePocket(*window, order, orders->Sender());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kRepoCcpFormId);
    auto* linked = form->Control<QComboBox>(r::kBasket);
    ASSERT_EQ(linked->count(), 2);
    EXPECT_EQ(linked->currentIndex(), -1) << linked->currentText().toStdString();
    EXPECT_NE(ProblemSaid(*form).find(W("Актив корзины GC009 больше не доступен")), std::string::npos)
        << ProblemSaid(*form);
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::size_t before = ReceivedCount(*group);
    script.Answer(IDD_SUBMIT, ui::IDOK);
    TryToSend(*form);
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), before) << "the order went out on a linked instrument the trader never chose";

    ui::testing::Choose(*form, r::kBasket, linked->findText("GC Two"));
    EXPECT_EQ(ProblemSaid(*form), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
    ExpectReadOne(*group, {{"Code", "KPI01"}, {"LSecCode", "GC002"}}, before);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The trader's own REPO order with the central counterparty, a sale, as
// the orders table holds it: 3 lots at the rate 6.50 of a client of the
// demo account whose code fits the firm user's client code edit.
struct CcpRepoSaleOnDouble : RepoOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        RepoOnDouble::EditMarket(market);
        ListShortClient(market);
        for (auto& table : market.tables)
            if (table.name == "SHORDERS")
                table.rows.emplace_back("900004^103000^O^S^EQRP^SU26^650^3^3^L01-00000F00^^^3^MK005");
    }
};

// The terminal shows the sale's side as the boards with the central
// counterparty read ("К/П"); F2 and F4 on its line still make a sale: the
// form checks "Купить/Продать", and what reaches the double sells.
TEST_F(CcpRepoSaleOnDouble, F2AndF4OnASaleOfTheOrdersTableSell)
{
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CTRowSet* rows = services->ServerTable("SHORDERS");
            if (!rows) return false;
            std::lock_guard lock(rows->GetRowsLock());
            for (int i = 0; i < rows->GetCount(); ++i) {
                const CTRow* row = rows->GetRow(i);
                const std::string* number = row->GetTextByName("ETC_ORDERNO");
                const std::string* side = row->GetTextByName("ETC_BUYSELL");
                if (number && Trim(*number) == "900004") return side && *side == W("К/П");
            }
            return false;
        },
        kWaitMs))
        << "the orders table shows the sale as the central counterparty's boards read";
    KeepTheOrderWindowAfterASend();
    struct Way {
        Qt::Key key;
        int action;
        const char* transaction;
    };
    for (const Way& way : {Way{Qt::Key_F2, orders::kActionEnter, "CCP_REPO_ORDER"},
                           Way{Qt::Key_F4, orders::kActionChange, "CHANGE_CCP_REPO_ORDER"}}) {
        SCOPED_TRACE(way.transaction);
        OrderFormWidget* form = FormFromTheRow(*this, "SHORDERS", "900004", way.key, way.action);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->FormId(), kRepoCcpFormId);
        EXPECT_TRUE(form->Checked(ids::kSell));
        EXPECT_FALSE(form->Checked(ids::kBuy));
        EXPECT_EQ(ProblemSaid(*form), "");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        const testing::Transaction t =
            ExpectReadOne(*group, {{"BuySell", "S"}, {"Code", "SU26"}, {"Volume", "0000000003"}}, before);
        EXPECT_EQ(t.name, way.transaction);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

// A negotiated REPO board, whose orders an order file names by NEW_RPS with a rate.
struct NegotiatedRepoOnDouble : RepoOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        RepoOnDouble::EditMarket(market);
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("PSRP^РПС РЕПО^SU26^OFZ26^1^0.01^2^100000^184000^1000^300"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("PSRP^РПС РЕПО^N^1"));
        Reference(market, "KestraBoards").rows.push_back("PSRP^0^0^1^1^0^0^0");
    }
};

// An order file's REPO line whose BLOCK_SECURITIES is more than one
// character is refused by its line, naming the value and the field: "NO"
// and "NY" are never taken as "N", and nothing reaches the double.
TEST_F(NegotiatedRepoOnDouble, ABlockSecuritiesOfMoreThanOneCharacterRefusesItsLine)
{
    const std::string line = "CLASSCODE=PSRP;SECCODE=SU26;ACTION=NEW_RPS;OPERATION=B;PRICE=100;QUANTITY=1;"
                             "ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;PARTNER=MC0000200000;REPORATE=7;"
                             "REFUNDRATE=1;SETTLE_CODE=B0;RPS_MATCH_REF=R1;REPOVALUE=1000;REPOTERM=7;BLOCK_SECURITIES=";
    const std::size_t before = ReceivedCount(*group);
    const Imported imported = Import("block.txt", line + "NO\r\n" + line + "NY\r\n");
    ASSERT_EQ(imported.refused.size(), 2u) << imported.result.toStdString();
    EXPECT_EQ(imported.refused[0][1], W("Значение \"NO\" не помещается в поле \"Блокировать обеспечение\" (1 знаков)"));
    EXPECT_EQ(imported.refused[1][1], W("Значение \"NY\" не помещается в поле \"Блокировать обеспечение\" (1 знаков)"));
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), before);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
