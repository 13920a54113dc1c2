// The risk plug-in in the program folder, as the terminal loads it, logged
// in to the trading-server double: the risk dialog of an order the trader
// confirmed decides which of its transactions go.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/tablewindows/BrokerView.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/orderforms/TypedAtFocus.h"

namespace kestra::orderforms {
namespace {

// The test plug-in built beside the order model's tests.
std::filesystem::path BuiltPlugin()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "orders" /
           "libtest_orders_calcrisks.so";
}

struct RiskCheckAssembled : OrdersOnDouble {
    void SeedProgramFolder() override { std::filesystem::copy_file(BuiltPlugin(), dir.path() / "CalcRisks.so"); }
    // A click into the quantity edit and Enter; the confirmation is
    // answered "OK" and the risk dialog with `risk`.
    void EnterConfirmedAnswering(ui::Form& form, int risk)
    {
        auto* quantity = form.Control<QLineEdit>(ids::kQuantity);
        ASSERT_NE(quantity, nullptr);
        QTest::mouseClick(quantity, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == quantity; }));
        script.Answer(IDD_SUBMIT, ui::IDOK);
        script.OnDialog(IDD_SUBMIT_RISKS, [risk](ui::Dialog& d) { ui::testing::Click(d, risk); });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
};

// F2 on KDRE, a price and a quantity typed, Enter, the order confirmed and
// "Отмена" in the risk dialog: nothing was sent, so the window stays open
// with the order as typed and the journal says it was not sent. Enter again
// and "Отправить" send the order still typed there.
TEST_F(RiskCheckAssembled, DecliningEveryTransactionKeepsTheWindowOpenWithTheOrderAsTyped)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kStockOrderFormId);
    const std::int64_t last = Last("KDRE");
    const std::string price = PriceText(last);
    ui::testing::Click(*form, ids::kBuy);
    ASSERT_TRUE(TypeAtFocus(*form, ids::kPrice, price));
    ASSERT_TRUE(TypeAtFocus(*form, ids::kQuantity, "7"));
    EnterConfirmedAnswering(*form, ui::IDCANCEL);
    ASSERT_EQ(script.Dialogs().size(), 2u) << "the confirmation and the risk dialog";

    EXPECT_TRUE(OrderCommands().empty());
    ASSERT_EQ(orders->Window().Window(), window);
    EXPECT_TRUE(window->GetParentFrame()->isVisible()) << "the window closed as after a send";
    EXPECT_EQ(form->Text(ids::kPrice), price);
    EXPECT_EQ(form->Text(ids::kQuantity), "7");
    EXPECT_TRUE(form->Checked(ids::kBuy));
    EXPECT_EQ(Journal().back(), W("Заявка не отправлена: отменена при проверке рисков"));

    const std::size_t before = OwnOrders().size();
    EnterConfirmedAnswering(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs));
    EXPECT_NE(OwnOrders().back().find("^TQBR^KDRE^" + std::to_string(last) + "^7^"), std::string::npos)
        << OwnOrders().back();
    EXPECT_EQ(OrderCommands().size(), 1u);
}

// The connection drops while the risk dialog is open, and the terminal
// reconnects on its own to the server, which holds the first poll answer of
// the new connection: the one that says which session it serves.
struct RiskDialogOverAReconnect : RiskCheckAssembled {
    // The keep-alive leaves the held session alone while the dialog is open.
    RiskDialogOverAReconnect() { sessionTimings.keepAlivePeriod = std::chrono::minutes(10); }
    // Whether the double holds a poll of a connection after `connection`.
    bool PollHeldAfter(int connection) const
    {
        for (const testing::ReceivedCommand& c : server->Commands())
            if (c.connection > connection && c.payload == "x" && !c.answered) return true;
        return false;
    }
    // The double cuts the connection; the terminal comes back and polls, and
    // the double holds that poll's answer.
    void DropAndComeBackUnanswered()
    {
        const std::vector<testing::ReceivedCommand> sent = server->Commands();
        const int dropped = sent.empty() ? 0 : sent.back().connection;
        server->SetHoldFirstPoll(true);
        server->DropConnections();
        ASSERT_TRUE(QTest::qWaitFor([&] { return PollHeldAfter(dropped); }, kWaitMs))
            << "the terminal never polled the server it came back to";
    }
    // The held answer goes: it names the session the terminal had.
    void AnswerTheSameSession()
    {
        server->SetHoldFirstPoll(false);
        server->ReleaseHeld();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Store().GetReferenceHold().Whole(); }, kWaitMs))
            << "the server's answer never named the session";
    }
    // "ВВОД", the confirmation answered "OK"; while the risk dialog is open
    // `meanwhile` runs, then "Отправить" is pressed. The boxes that came.
    std::vector<std::string> SendAnsweringAfter(ui::Form& form, std::function<void()> meanwhile)
    {
        const std::size_t shown = boxes.calls.size();
        script.Answer(IDD_SUBMIT, ui::IDOK);
        script.OnDialog(IDD_SUBMIT_RISKS, [meanwhile = std::move(meanwhile)](ui::Dialog& d) {
            meanwhile();
            ui::testing::Click(d, ui::IDOK);
        });
        ui::testing::Click(form, ids::kSend);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        std::vector<std::string> told;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return told;
    }
};

// F2 on KDRE, a price and a quantity, Enter, the order confirmed; the
// connection drops while the risk dialog is open, and the terminal is back
// before "Отправить" is pressed, but the server has not yet said which
// session it serves: the order built before goes nowhere, the send says the
// lists are being updated, and the window keeps the order as typed. When the
// server names the session the terminal had while the dialog is open, the
// order goes.
TEST_F(RiskDialogOverAReconnect, TheOrderGoesOnlyOnceTheServerNamesTheSessionItWasBuiltIn)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    const std::int64_t last = Last("KDRE");
    const std::string price = PriceText(last);
    ui::testing::Click(*form, ids::kBuy);
    ASSERT_TRUE(TypeAtFocus(*form, ids::kPrice, price));
    ASSERT_TRUE(TypeAtFocus(*form, ids::kQuantity, "7"));

    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");
    const std::size_t from = ReceivedCount(*group);
    EXPECT_EQ(SendAnsweringAfter(*form, [this] { DropAndComeBackUnanswered(); }), std::vector<std::string>{updating});
    if (HasFatalFailure()) return;
    const std::vector<std::string> journal = Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), updating), 1) << "the journal does not say it";
    ASSERT_EQ(orders->Window().Window(), window);
    ASSERT_TRUE(window->GetParentFrame()->isVisible()) << "the window closed as after a send";
    EXPECT_EQ(form->Text(ids::kPrice), price);
    EXPECT_EQ(form->Text(ids::kQuantity), "7");
    EXPECT_TRUE(form->Checked(ids::kBuy));
    AnswerTheSameSession();
    if (HasFatalFailure()) return;
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), from) << "the order built before the reconnect went out";

    // The server names the session while the dialog is open: the order goes.
    const std::size_t before = OwnOrders().size();
    EXPECT_EQ(SendAnsweringAfter(*form,
                                 [this] {
                                     DropAndComeBackUnanswered();
                                     if (!HasFatalFailure()) AnswerTheSameSession();
                                 }),
              std::vector<std::string>{});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs)) << "the order never came";
    EXPECT_NE(OwnOrders().back().find("^TQBR^KDRE^" + std::to_string(last) + "^7^"), std::string::npos)
        << OwnOrders().back();
    EXPECT_EQ(ReceivedCount(*group), from + 1);
}

// A user who may only send orders to be confirmed changes an order as its
// withdrawal and a new order.
struct SplitChangeRiskCheck : RiskCheckAssembled {
    void EditConfig(testing::TradingConfig& config) override
    {
        RiskCheckAssembled::EditConfig(config);
        config.group.SetParameter("only_confirmtrans", "1");
    }
    std::string orderNumber;
};

// F4 on the order, a new quantity typed, Enter: the order is withdrawn, and
// "Отмена" in the risk dialog declines the new one. The window then holds
// the new order as typed, an entry; Enter again and "Отправить" enter it
// alone: the old order is not withdrawn a second time.
TEST_F(SplitChangeRiskCheck, ANewOrderDeclinedAfterTheWithdrawalStaysAnEntryAsTyped)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    const std::string price = PriceText(Last("KDRE"));
    ui::testing::Click(*form, ids::kBuy);
    ASSERT_TRUE(TypeAtFocus(*form, ids::kPrice, price));
    ASSERT_TRUE(TypeAtFocus(*form, ids::kQuantity, "7"));
    EnterConfirmedAnswering(*form, ui::IDOK);

    app->ShowTableWindow("SHORDERS");
    int line = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (line = LineOfTheOrderOf("KDRE", orderNumber)) >= 0; }, kWaitMs))
        << "the order is not shown";
    const std::size_t from = ReceivedCount(*group);
    ui::GridView* grid = Doc("SHORDERS")->GetView()->GetGrid();
    QApplication::setActiveWindow(app->GetMainFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == app->GetMainFrame(); }, kWaitMs));
    app->ActivateDocument(Doc("SHORDERS"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->GetMainFrame()->ActiveChild() == Doc("SHORDERS")->GetFrame(); }, kWaitMs));
    grid->setCurrentIndex(grid->model()->index(line, 1));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            COrderFrame* w = orders->Window().Window();
            return w && w->Order() && w->Order()->GetAction() == orders::kActionChange;
        },
        kWaitMs))
        << "F4 opened no change";
    window = orders->Window().Window();
    form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TypeAtFocus(*form, ids::kQuantity, "5"));
    EnterConfirmedAnswering(*form, ui::IDCANCEL);

    EXPECT_EQ(JournalCount(W("Заявка №") + orderNumber +
                           W(" снята, новая заявка не отправлена: отменена при проверке рисков")),
              1)
        << "the withdrawal's answer may be journalled before or after the decline";
    ASSERT_EQ(orders->Window().Window(), window) << "the window closed as after a send";
    EXPECT_EQ(window->Order()->GetAction(), orders::kActionEnter);
    EXPECT_EQ(form->Text(ids::kAction), W("Ввод"));
    EXPECT_EQ(form->Text(ids::kQuantity), "5");
    EXPECT_EQ(form->Text(ids::kPrice), price);
    EXPECT_TRUE(form->Checked(ids::kBuy));

    EnterConfirmedAnswering(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) >= from + 2; }, kWaitMs));
    ASSERT_TRUE(NextCommandRead());
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, from);
    ASSERT_EQ(read.size(), 2u) << "the old order was withdrawn a second time";
    EXPECT_EQ(read[0].name, "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(Trim(read[0].Field("OrderNum")), std::string(12 - orderNumber.size(), '0') + orderNumber);
    EXPECT_EQ(read[1].name, "ORDER");
    EXPECT_EQ(read[1].aspect, 'c');
    EXPECT_EQ(std::stoi(read[1].Field("Volume")), 5);
}

}  // namespace
}  // namespace kestra::orderforms
