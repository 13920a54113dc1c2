// The negotiated-deal forms in the terminal as main puts it together,
// logged in to the trading-server double as a firm's staff member with the
// double's tables of negotiated deals and reports: an addressed REPO deal
// with the central counterparty and an addressed deal go out from their
// forms as their transaction texts and show in the double's table of sent
// deals; the report form lists the double's unexecuted deals and reports
// the execution of one of them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/DealReportForm.h"
#include "terminal/orderforms/NegotiatedDealForms.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTRowSet.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/orderforms/TypedAtFocus.h"

namespace kestra::orderforms {
namespace {

namespace d = ids::deal;
namespace rp = ids::report;

struct DealsOnDouble : FirmOrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        std::string error;
        ASSERT_TRUE(
            testing::AddMarketData(kestra::test::SourceDir() / "testing/market/reports.market", &market, &error))
            << error;
        // A board of addressed REPO with the central counterparty and one of negotiated deals.
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("PTRC^РЕПО с ЦК адресное^SU26^OFZ26^1^0.01^2^100000^184000^1000^100"));
        Reference(market, "securities")
            .rows.push_back(cp1251::FromUtf8("PSEQ^Переговорные сделки^SU26^OFZ26^10^0.01^2^100000^184000^1^100"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("PTRC^РЕПО с ЦК адресное^N^1"));
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("PSEQ^Переговорные сделки^N^1"));
        Reference(market, "KestraBoards").rows.push_back("PTRC^0^0^1^0^0^0^1");
        Reference(market, "KestraBoards").rows.push_back("PSEQ^0^0^1^0^0^0^0");
    }

    int TerminalRows(const char* table)
    {
        CTRowSet* rows = services->ServerTable(table);
        if (!rows) return 0;
        std::lock_guard lock(rows->GetRowsLock());
        return rows->GetCount();
    }
};

TEST_F(DealsOnDouble, AddressedCcpRepoFromItsForm)
{
    OrderFormWidget* form = Open(23);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kRepoMFormId);
    const int ofz = IndexOf(*form, ids::kSecurity, "OFZ26 - РЕПО с ЦК адресное");
    ASSERT_GE(ofz, 0);
    ui::testing::Choose(*form, ids::kSecurity, ofz);
    EXPECT_EQ(form->Text(deal::kPartner), cp1251::FromUtf8("Партнёр-банк (MC0000200000)"));
    EXPECT_FALSE(form->IsEnabled(d::kCompensation)) << "kind 21 only";
    ui::testing::Choose(*form, deal::kSettleCode, IndexOf(*form, deal::kSettleCode, "Y1"));
    // Lots and days are whole numbers.
    ui::testing::Type(*form, ids::kQuantity, "1O");
    EXPECT_EQ(form->Text(ids::kQuantity), "1");
    ui::testing::Type(*form, d::kTerm, "7.5");
    EXPECT_EQ(form->Text(d::kTerm), "75");
    ui::testing::Type(*form, ids::kQuantity, "10");
    ui::testing::Type(*form, d::kRepoValue, "1000000");
    ui::testing::Type(*form, d::kTerm, "7");
    ui::testing::Type(*form, d::kRate, "6.5");
    ui::testing::Type(*form, deal::kMatchRef, "M23");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    // Account, side, instrument, partner, lots, the firm's 20-character
    // comment, reference, settlement code, rate, REPO amount, term, client,
    // no discount.
    const std::string golden = std::string("ooCCP_REPO_NEGDEAL ") + "L01-00000F00" + "B" + "PTRCSU26        " +
                               "MC0000200000" + "0000000010" + std::string(20, ' ') + "M23       " + "Y1          " +
                               std::string(12, ' ') + "000000650" + "0000000100000000" + "0007" + std::string(12, ' ') +
                               std::string(12, ' ') + std::string(9, ' ');
    EXPECT_EQ(OrderTexts()[0], golden);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows("SENDNEGDEALS").empty(); }, kWaitMs));
    const std::string row = Rows("SENDNEGDEALS")[0];
    EXPECT_NE(row.find("^O^B^PTRC^SU26^MC0000200000^M23^Y1^^10^^650^100000000^7^^L01-00000F00"), std::string::npos)
        << row;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ExpectReadOne(*group, {{"BuySell", "B"},
                           {"Volume", "0000000010"},
                           {"Rate", "000000650"},
                           {"RepoValue", "0000000100000000"},
                           {"Term", "0007"}});
}

TEST_F(DealsOnDouble, AddressedDealFromItsForm)
{
    OrderFormWidget* form = Open(16);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kNegotiatedDealFormId);
    const int ofz = IndexOf(*form, ids::kSecurity, "OFZ26 - Переговорные сделки");
    ASSERT_GE(ofz, 0);
    ui::testing::Choose(*form, ids::kSecurity, ofz);
    EXPECT_EQ(form->Text(d::kLot), "10");
    EXPECT_FALSE(form->IsEnabled(d::kRate)) << "not a REPO board";
    ui::testing::Choose(*form, deal::kSettleCode, IndexOf(*form, deal::kSettleCode, "Y1"));
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, ids::kPrice, "101.5.0");
    EXPECT_EQ(form->Text(ids::kPrice), "101.50");
    ui::testing::Type(*form, ids::kPrice, "101.5");
    ui::testing::Type(*form, ids::kQuantity, "3");
    EXPECT_EQ(form->Text(ids::kSum), "3045");
    ui::testing::Type(*form, deal::kMatchRef, "N16");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    // Account, side, instrument, partner, price, lots, client, comment,
    // reference, short settlement code, compensation, settlement code, no sum.
    const std::string golden = std::string("ooNEGDEAL ") + "L01-00000F00" + "S" + "PSEQSU26        " + "MC0000200000" +
                               "000010150" + "0000000003" + std::string(12, ' ') + std::string(8, ' ') + "N16       " +
                               "Y1 " + std::string(12, ' ') + "000000000" + "Y1          " + std::string(36, ' ') +
                               std::string(16, ' ');
    EXPECT_EQ(OrderTexts()[0], golden);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows("SENDNEGDEALS").empty(); }, kWaitMs));
    const std::string row = Rows("SENDNEGDEALS")[0];
    EXPECT_NE(row.find("^O^S^PSEQ^SU26^MC0000200000^N16^Y1^10150^3^"), std::string::npos) << row;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ExpectReadOne(*group, {{"BuySell", "S"}, {"Price", "000010150"}, {"Volume", "0000000003"}, {"SettleCode2", "Y1"}});
}

// An addressed deal by sum typed with a decimal comma: the order keeps the
// sum, and the confirmation shows it, with blanks between the groups of
// three digits of its whole part only ("1 000,5", never "100 0,5"), and the
// double reads the sum typed.
TEST_F(DealsOnDouble, ADealBySumKeepsItsSumGroupedInItsWholePart)
{
    KeepTheOrderWindowAfterASend();
    OrderFormWidget* form = Open(17);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kNegotiatedDealFormId);
    ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "OFZ26 - Переговорные сделки"));
    ui::testing::Choose(*form, deal::kSettleCode, IndexOf(*form, deal::kSettleCode, "Y1"));
    ui::testing::Type(*form, ids::kSum, "1000,5");
    ui::testing::Type(*form, deal::kMatchRef, "N17");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    std::string shownSum;
    script.OnDialog(IDD_SUBMIT, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->Text(r, 0).starts_with(W("Сумма"))) shownSum = list->Text(r, 1);
        ui::testing::Click(d, ui::IDOK);
    });
    const std::size_t before = ReceivedCount(*group);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
    // Confirmed as the text carries it: in roubles and kopecks.
    EXPECT_EQ(shownSum, W("1 000,50"));
    EXPECT_EQ(window->Window()->Order()->GetParamValue("Sum"), W("1 000,5"));
    ExpectReadOne(*group, {{"Sum", "0000000000100050"}}, before);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(DealsOnDouble, ReportOnAnUnexecutedDeal)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalRows("RPTRADES") >= 4; }, kWaitMs))
        << "the firm's unexecuted deals come with the login";
    OrderFormWidget* form = Open(18);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kDealReportFormId);
    auto* grid = form->Control<QTableWidget>(rp::kGrid);
    ASSERT_NE(grid, nullptr);
    // The first partner's deals that wait for execution: not the one of status "N".
    ASSERT_EQ(grid->rowCount(), 2);
    // Numbers show as the table shows them, in groups of three digits.
    EXPECT_EQ(grid->item(0, 0)->text(), "700 001");
    EXPECT_EQ(grid->item(1, 0)->text(), "700 002");
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled()) << "no deal chosen";
    ui::testing::Click(*form, rp::kShowAll);
    EXPECT_EQ(grid->rowCount(), 3);
    ui::testing::Click(*form, rp::kShowAll);
    ASSERT_EQ(grid->rowCount(), 2);
    grid->selectRow(0);
    EXPECT_EQ(form->Text(rp::kTotalQuantity), "10");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    // One deal, no clearing type, the deal's number and side.
    EXPECT_EQ(OrderTexts()[0], std::string("ooREPORT ") + "01" + " " + "000000700001" + "B");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows("SENDREPORTS").empty(); }, kWaitMs));
    const std::string row = Rows("SENDREPORTS")[0];
    EXPECT_NE(row.find("^700001^20261211^TQOB^GRN02^10^10005.00^O^ ^L01-00000F00^MC0000200000^"), std::string::npos)
        << row;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].ok) << read[0].text;
    EXPECT_EQ(read[0].Field("Count"), "01");
    EXPECT_EQ(read[0].Field("Entry1"), "000000700001");
    EXPECT_EQ(read[0].Field("Flag1"), "B");
}

// A report whose trader leaves a filter at its first entry, " (все) " (every
// trade account, every instrument), while the values last used name one of
// its kind (an account of no deal, the deals' own account, an instrument of
// no deal): the order names none, which is no value last used either, and
// the report taken back from the pocket, and then switched to a stock order
// and back, shows " (все) " there again, its deal chosen, and goes out as it
// went.
TEST_F(DealsOnDouble, AReportOfEveryEntryComesBackFromThePocketAsTheTraderChoseIt)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalRows("RPTRADES") >= 4; }, kWaitMs));
    KeepTheOrderWindowAfterASend();
    struct Case {
        int filter;
        const char* param;
        const char* lastUsed;
    };
    const Case cases[] = {{rp::kAccount, "FirmAccount", "L01-00000F02"},
                          {rp::kAccount, "FirmAccount", "L01-00000F00"},
                          {rp::kSecurity, "SecurityKey", "TQBRKDRE        "}};
    const auto shown = [](OrderFormWidget& form, int id) {
        auto* combo = form.Control<QComboBox>(id);
        return combo ? cp1251::FromUtf8(combo->currentText().toStdString()) : std::string("(no list)");
    };
    // The first partner's first deal, bought: one entry of its number and side.
    const std::string report = std::string("ooREPORT ") + "01" + " " + "000000700001" + "B";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " last used " + c.lastUsed);
        services->SetLastUsedValue(c.param, c.lastUsed);
        OrderFormWidget* form = Open(18, true);
        ASSERT_NE(form, nullptr);
        ui::testing::Choose(*form, c.filter, 0);
        EXPECT_EQ(shown(*form, c.filter), W(" (все) "));
        auto* grid = form->Control<QTableWidget>(rp::kGrid);
        ASSERT_NE(grid, nullptr);
        ASSERT_GE(grid->rowCount(), 1);
        grid->selectRow(0);
        ASSERT_EQ(form->Text(rp::kTotalQuantity), "10");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        std::size_t sent = OrderTexts().size();
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(WaitForOrders(++sent));
        EXPECT_EQ(OrderTexts().back(), report);
        const orders::COrderData kept(*window->Window()->Order());
        EXPECT_EQ(kept.GetParamValue(c.param), "") << "the order names what the trader did not choose";
        EXPECT_EQ(services->LastUsedValue(c.param), c.lastUsed) << "the report chose none to remember";

        form = FromThePocket(*window->Window(), kept, orders->Sender());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->FormId(), kDealReportFormId);
        EXPECT_EQ(shown(*form, c.filter), W(" (все) "));
        EXPECT_EQ(ProblemSaid(*form), "");
        EXPECT_EQ(form->Text(rp::kTotalQuantity), "10") << "the deal it reports is chosen again";
        // Switched to an order of the stock market, whose defaults name an
        // account and an instrument, and back: " (все) " still.
        for (int kind : {0, 18}) {
            auto* kinds = form->Control<QComboBox>(ids::kKind);
            ASSERT_NE(kinds, nullptr);
            ASSERT_GE(kinds->findData(kind), 0) << kind;
            ui::testing::Choose(*form, ids::kKind, kinds->findData(kind));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    COrderFrame* frame = window->Window();
                    return frame && frame->Order()->GetKind() == kind && frame->GetFormView()->GetForm() &&
                           !ui::WorkWaiting();
                },
                kWaitMs))
                << kind;
            form = dynamic_cast<OrderFormWidget*>(window->Window()->GetFormView()->GetForm());
            ASSERT_NE(form, nullptr);
        }
        ASSERT_EQ(form->FormId(), kDealReportFormId);
        EXPECT_EQ(shown(*form, c.filter), W(" (все) "));
        EXPECT_EQ(ProblemSaid(*form), "");
        EXPECT_EQ(form->Text(rp::kTotalQuantity), "10");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(WaitForOrders(++sent));
        EXPECT_EQ(OrderTexts().back(), report);
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A refusal brought back with a compensation that is no amount ("12x5", as a
// pocket text or an import may hold it): the form names the field, "ВВОД"
// stays disabled and nothing goes; the amount typed in its place goes out.
TEST_F(DealsOnDouble, ARefusalsMalformedCompensationIsNamedBeforeItCanGo)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalRows("RPTRADES") >= 4; }, kWaitMs));
    auto order = std::make_unique<orders::COrderData>(*services);
    order->SetKind(19);
    order->SetParam("CompVal", std::string_view("12x5"));
    window->ShowOrder(std::move(order), orders::OrderFormClassForKind(19, *services));
    auto* form = dynamic_cast<OrderFormWidget*>(window->Window()->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kDealReportFormId);
    auto* grid = form->Control<QTableWidget>(rp::kGrid);
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->rowCount(), 1);
    grid->selectRow(0);
    EXPECT_EQ(form->Text(rp::kCompensation), "12x5") << "shown as it came";
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    EXPECT_EQ(form->Text(kProblemLineId), W("Недопустимое значение в поле \"Сумма\""));
    const std::size_t before = ReceivedCount(*group);
    ui::testing::Click(*form, ids::kSend);
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), before);

    ASSERT_TRUE(TypeAtFocus(*form, rp::kCompensation, "12.57"));
    EXPECT_EQ(form->Text(kProblemLineId), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, before);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].ok) << read[0].text;
    EXPECT_EQ(read[0].name, "CANCEL_TRADE");
    EXPECT_EQ(read[0].Field("CompVal"), "0000000000001257");
    EXPECT_EQ(MalformedNumberField(read[0]), "");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A refusal kept in the pocket with the way of its compensation, taken back
// into its form: "B" pays and "S" receives, and the refusal goes with the way
// it carries. One the build refuses checks neither way, is named, and nothing
// goes until the trader clicks one, which then goes.
TEST_F(DealsOnDouble, ARefusalFromThePocketGoesWithTheWayOfItsCompensation)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalRows("RPTRADES") >= 4; }, kWaitMs));
    KeepTheOrderWindowAfterASend();
    ASSERT_NE(Open(19), nullptr);
    COrderFrame* frame = window->Window();
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* stored;
        bool pay, receive;
        const char* named;  // UTF-8; empty: nothing named
        int click;          // the way the trader clicks; 0: none
        const char* sent;
    };
    const Case cases[] = {
        {"B", true, false, "", 0, "B"},
        {"S", false, true, "", 0, "S"},
        {"X", false, false, "Недопустимое значение \"X\" в поле \"Отступное\"", rp::kReceive, "S"},
        {"X", false, false, "Недопустимое значение \"X\" в поле \"Отступное\"", rp::kPay, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " then " + std::to_string(c.click));
        orders::COrderData order(*services);
        order.SetKind(19);
        order.SetParam("Partner", std::string_view("MC0000200000"));
        order.SetParam("Reports", std::string_view("700001:B"));
        order.SetParam("CompVal", std::string_view("50"));
        order.SetParam("CompBuySell", std::string_view(c.stored));
        OrderFormWidget* form = FromThePocket(*frame, order, orders->Sender());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->FormId(), kDealReportFormId);
        EXPECT_EQ(form->Checked(rp::kPay), c.pay);
        EXPECT_EQ(form->Checked(rp::kReceive), c.receive);
        EXPECT_EQ(ProblemSaid(*form), W(c.named));
        if (c.click) {
            EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
            ExpectNothingSent(*this, *form, "a send was asked for with a way of compensation nobody gave");
            ui::testing::Click(*form, c.click);
            EXPECT_EQ(ProblemSaid(*form), "");
        }
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        // One deal, the compensation of 50.00, its way, the deal's number and side.
        EXPECT_EQ(OrderTexts().back(),
                  std::string("ooCANCEL_TRADE ") + "01" + "0000000000005000" + c.sent + "000000700001" + "B");
        const testing::Transaction t = ExpectReadOne(*group, {{"CompBuySell", c.sent}}, before);
        EXPECT_EQ(t.name, "CANCEL_TRADE");
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

// While the user picks deals for a report, the tables of deals and reports
// change (here a report of another deal reaches the sent reports): the grid
// is rebuilt, the chosen deal stays chosen and the report can still be sent.
TEST_F(DealsOnDouble, AChosenDealStaysChosenWhileTheReportsChange)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalRows("RPTRADES") >= 4; }, kWaitMs));
    ASSERT_NE(app->ShowTableWindow("SENDREPORTS"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->ServerTable("SENDREPORTS") != nullptr; }, kWaitMs));
    OrderFormWidget* form = Open(18);
    ASSERT_NE(form, nullptr);
    auto* grid = form->Control<QTableWidget>(rp::kGrid);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    grid->selectRow(1);
    ASSERT_EQ(form->Text(rp::kTotalQuantity), "-5");
    const QTableWidgetItem* shown = grid->item(0, 0);

    const std::string answer =
        group->WithMarket([](testing::Market& m) { return m.PlaceOrder("DEMO", "oREPORT 01 000000700004B"); });
    ASSERT_EQ(answer.substr(0, 3), "OKK") << answer;
    // The grid is built again once the terminal has the new report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->item(0, 0) != shown; }, kWaitMs));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_FALSE(grid->item(0, 0)->isSelected());
    EXPECT_TRUE(grid->item(1, 0)->isSelected());
    EXPECT_EQ(form->Text(rp::kTotalQuantity), "-5");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    EXPECT_EQ(OrderTexts()[0], std::string("ooREPORT ") + "01" + " " + "000000700002" + "S");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
