// The order forms in the terminal as main puts it together, sending to the
// trading-server double: a stop order and a stop order with a linked limit
// order from the stock-market form, and a buy at the best offer from the
// fast form.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/tablewindows/FilterDialogs.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"

namespace kestra::orderforms {
namespace {

struct OrderFormsAssembled : OrdersOnDouble {
    void EditMarket(testing::MarketData& market) override { ListShortClient(market); }
    // The stock-market form of a new order switched to `kind`, on KDRE of the
    // demo client's account; a stop order for a client whose code fits its
    // text's five characters.
    ui::Form* StockForm(int kind)
    {
        COrderFrame* window = NewOrder();
        if (!window) return nullptr;
        if (kind != 0) window->OnChangeKind(static_cast<unsigned>(kind) | 0x10000);
        orders::COrderData* order = window->Order();
        const bool stop = kind >= 7 && kind <= 10;
        order->SetParam("SecurityKey", std::string_view("TQBRKDRE        "));
        order->SetParam("FirmAccount", std::string_view("L01-00000F00"));
        order->SetParam("Account", std::string_view(stop ? "MK005" : "MC0000100000"));
        window->ReloadForm();
        ui::Form* form = window->GetFormView()->GetForm();
        for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient}) {
            auto* combo = form->Control<QComboBox>(id);
            if (combo->count() == 0)
                combo->addItem(id == ids::kSecurity      ? "KDRE"
                               : id == ids::kFirmAccount ? "L01-00000F00"
                               : stop                    ? "MK005"
                                                         : "MC0000100000");
            if (combo->currentIndex() < 0) combo->setCurrentIndex(0);
        }
        return form;
    }
    // Sends from the form, confirming in the confirmation dialog.
    void Send(ui::Form& form, int button)
    {
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(form, button);
    }
    // A sale of 5 lots at `last` with its stop 0.50 below, typed into the form.
    void TypeStopSale(ui::Form& form, std::int64_t last)
    {
        ui::testing::Type(form, ids::kPrice, PriceText(last));
        ui::testing::Type(form, ids::kQuantity, "5");
        ui::testing::Type(form, ids::kStopPrice, PriceText(last - 50));
    }
    // Sent from the form once it is confirmed; the order text the double got.
    std::string SendAndWait(ui::Form& form)
    {
        const std::size_t before = OwnStopOrders().size();
        Send(form, ids::kSend);
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
        if (!QTest::qWaitFor([&] { return OwnStopOrders().size() > before; }, kWaitMs)) return {};
        const std::vector<std::string> sent = OrderCommands();
        return sent.empty() ? std::string() : sent.back();
    }
};

TEST_F(OrderFormsAssembled, StockFormSendsAStopOrderToTheDoublesStopOrders)
{
    ui::Form* form = StockForm(7);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kStockOrderFormId);
    const std::int64_t last = Last("KDRE");
    const std::size_t before = OwnStopOrders().size();
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ui::testing::Type(*form, ids::kQuantity, "4");
    ui::testing::Click(*form, ids::kStopLess);
    ui::testing::Type(*form, ids::kStopPrice, PriceText(last - 50));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    Send(*form, ids::kSend);
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnStopOrders().size() > before; }, kWaitMs));
    const std::vector<std::string> sent = OrderCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back().find("STOP_ORDER "), std::string::npos) << sent.back();
    // Number, time, status, type, side, board, code, condition, stop price, price, lots.
    const std::string row = OwnStopOrders().back();
    EXPECT_NE(row.find("^O^STOP^S^TQBR^KDRE^L^" + std::to_string(last - 50) + "^" + std::to_string(last) + "^4^"),
              std::string::npos)
        << row;
}

TEST_F(OrderFormsAssembled, StockFormSendsALinkedOrderWithItsPanelsValues)
{
    ui::Form* form = StockForm(8);
    ASSERT_NE(form, nullptr);
    auto* stock = dynamic_cast<StockOrderForm*>(form);
    ASSERT_NE(stock, nullptr);
    const std::int64_t last = Last("KDRE");
    // A linked order sells, at a stop below the market; its side and stop
    // condition are not the user's to choose.
    EXPECT_TRUE(form->Control<QWidget>(ids::kSell)->property("checked").toBool());
    EXPECT_FALSE(form->Control<QWidget>(ids::kBuy)->isEnabled());
    EXPECT_FALSE(form->Control<QWidget>(ids::kStopGreater)->isEnabled());
    TypeStopSale(*form, last);
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ui::testing::Click(*form, ids::kLink);
    LinkPanelView* panel = stock->OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Checked(ids::link::kSell));
    ui::testing::Type(*panel, ids::link::kVolume, "5");
    ui::testing::Type(*panel, ids::link::kStopPrice, PriceText(last + 100));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::string text = SendAndWait(*form);
    ASSERT_NE(text.find("BIND_ORDER "), std::string::npos) << text;
    // The linked order: the opposite condition, its price, a sell and its lots.
    const std::string link = std::string("G") + "0000" + std::to_string(last + 100) + "S" + "0000000005";
    EXPECT_EQ(text.substr(text.size() - link.size()), link) << text;
    const std::string row = OwnStopOrders().back();
    EXPECT_NE(row.find("^O^BIND^S^TQBR^KDRE^L^" + std::to_string(last - 50) + "^" + std::to_string(last) + "^5^"),
              std::string::npos)
        << row;
}

// Typed on the keyboard in the middle of the link panel's quantity: the
// digits go where the caret is, and so does a Backspace.
TEST_F(OrderFormsAssembled, DigitsTypedInsideALinkPanelFieldGoWhereTheCaretIs)
{
    ui::Form* form = StockForm(8);
    ASSERT_NE(form, nullptr);
    auto* stock = dynamic_cast<StockOrderForm*>(form);
    ASSERT_NE(stock, nullptr);
    const std::int64_t last = Last("KDRE");
    TypeStopSale(*form, last);
    ui::testing::Click(*form, ids::kLink);
    LinkPanelView* panel = stock->OpenPanel();
    ASSERT_NE(panel, nullptr);
    ui::testing::Type(*panel, ids::link::kStopPrice, PriceText(last + 100));

    auto* volume = panel->Control<QLineEdit>(ids::link::kVolume);
    ASSERT_EQ(ui::test::KeyboardFocus(*volume), volume);
    volume->selectAll();
    ui::test::TypeText("15");
    ui::test::PressKey(Qt::Key_Home);
    ui::test::PressKey(Qt::Key_Right);
    ui::test::TypeText("00");
    EXPECT_EQ(volume->text().toStdString(), "1005");
    ui::test::PressKey(Qt::Key_Left);
    ui::test::PressKey(Qt::Key_Backspace);  // the "0" left of the caret
    EXPECT_EQ(volume->text().toStdString(), "105");
    EXPECT_EQ(volume->cursorPosition(), 1);
    ui::test::TypeText("2");
    EXPECT_EQ(volume->text().toStdString(), "1205");

    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::string text = SendAndWait(*form);
    const std::string link = "S0000001205";  // the linked order's side and lots
    ASSERT_GE(text.size(), link.size());
    EXPECT_EQ(text.substr(text.size() - link.size()), link) << text;
}

TEST_F(OrderFormsAssembled, FastFormBuysAtTheBestBidTheDoubleShows)
{
    auto* form = dynamic_cast<FastOrderForm*>(StockForm(2));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kFastOrderFormId);
    // The best bid as the instruments table shows it, beside "Купить по лучшей".
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->Text(ids::kBestBid).find_first_of("0123456789") != std::string::npos; }, kWaitMs));
    const std::string bid = form->Text(ids::kBestBid);
    const std::size_t before = OwnOrders().size();
    ui::testing::Type(*form, ids::kQuantity, "2");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kBuyBest)->isEnabled());
    Send(*form, ids::kBuyBest);
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs))
        << (OrderCommands().empty() ? "" : OrderCommands().back());
    const std::string row = OwnOrders().back();
    std::string hundredths;
    for (char c : bid)
        if (c >= '0' && c <= '9') hundredths += c;
    EXPECT_NE(row.find("^TQBR^KDRE^" + std::to_string(std::stoll(hundredths)) + "^2^"), std::string::npos)
        << row << " at " << bid;
}

TEST_F(OrderFormsAssembled, StockFormSendsALimitBuyOfTenLots)
{
    ui::Form* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kStockOrderFormId);
    const std::int64_t last = Last("KDRE");
    const std::size_t before = OwnOrders().size();
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ui::testing::Type(*form, ids::kQuantity, "10");
    Send(*form, ids::kSend);
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs));
    // Board, code, the price in hundredths, the quantity and its balance.
    EXPECT_NE(OwnOrders().back().find("^TQBR^KDRE^" + std::to_string(last) + "^10^10^"), std::string::npos)
        << OwnOrders().back();
}

// The generator takes the last price from the instruments table the program
// has open, and its orders reach the double.
TEST_F(OrderFormsAssembled, TestOrdersGoToTheDoubleAtTheLastPrice)
{
    ui::Form* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    const std::size_t before = OwnOrders().size();
    boxes.Script(ui::IDYES);
    const std::vector<std::string> status = GenerateTwoLimitBuys();
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls[0].text, "Send test orders to the server 127.0.0.1:" + std::to_string(server->Port()) + "?");
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[0].rfind("OrdersGen ", 0), 0u) << status[0];
    EXPECT_NE(status[0].find("buy limited (inpack"), std::string::npos) << status[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() >= before + 2; }, kWaitMs));
    for (std::size_t i = before; i < before + 2; ++i)
        EXPECT_NE(OwnOrders()[i].find("^TQBR^KDRE^"), std::string::npos) << OwnOrders()[i];
}

// Enter in a field of the generator starts nothing; its question, answered
// as Enter answers it (its default button), says no: nothing is sent.
TEST_F(OrderFormsAssembled, EnterInTheGeneratorStartsNoOrders)
{
    ui::Form* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    const std::size_t before = OwnOrders().size();
    const std::size_t asked = boxes.calls.size();
    bool running = true;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        auto& dlg = static_cast<DlgTestOrders&>(d);
        dlg.SetAutoStop(std::time(nullptr) + 3600);
        auto* period = d.Control<QLineEdit>(IDC_TEST_PERIOD);
        period->setFocus();
        QTest::keyClick(period, Qt::Key_Return);
        EXPECT_EQ(boxes.calls.size(), asked) << "Enter pressed \"Start\"";
        EXPECT_FALSE(dlg.TimerRunning());
        ui::testing::Click(d, IDC_TEST_START);
        ASSERT_EQ(boxes.calls.size(), asked + 1);
        EXPECT_EQ(boxes.calls.back().defaultButton, ui::IDNO);
        running = dlg.TimerRunning();
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    EXPECT_FALSE(running) << "the question's default started the orders";
    EXPECT_EQ(OwnOrders().size(), before);
}

// A changed instrument filter shows the open form again, on the values
// entered so far.
TEST_F(OrderFormsAssembled, InstrumentFilterReloadsTheOpenFormKeepingItsValues)
{
    ui::Form* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, ids::kQuantity, "7");
    script.OnDialog(tablewindows::CDlgSecuritiesFilter::kDialogId, [&](ui::Dialog& d) {
        auto* chosen = d.Control<ui::ListView>(tablewindows::CDlgSecuritiesFilter::kInstrumentsChosen);
        ASSERT_GT(chosen->RowCount(), 1);
        chosen->SelectRows({chosen->RowCount() - 1});
        ui::testing::Click(d, tablewindows::CDlgSecuritiesFilter::kGiveUpInstruments);
        ui::testing::Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kFilterSecurities));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::Form* again = window->GetFormView()->GetForm();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, form);
    EXPECT_EQ(window->Order()->GetParamValue("Volume"), "7");
    EXPECT_EQ(again->Control<QLineEdit>(ids::kQuantity)->text(), "7");
}

}  // namespace
}  // namespace kestra::orderforms
