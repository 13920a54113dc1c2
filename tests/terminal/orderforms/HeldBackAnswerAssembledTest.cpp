// The terminal as main puts it together against the trading double, whose
// server begins a new session without an instrument and holds the new
// session's reference answer back after the reconnect, or, after a drop the
// terminal reconnects from on its own, holds the first poll answer that
// would say the session is new. Until the answer is read no order that
// needs a reference row goes out, whatever sends it: the form's "ВВОД", the
// pocket's plain entries and basket, an own order moved in its book or
// changed by F4, an imported line, the orders generator; each says that the
// lists are being updated and keeps what it had. A withdrawal by number from
// the orders table needs no row and goes at once. Once the answer is read,
// the instrument that left is named and the rest goes out, as the double
// receives it.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>

#include <chrono>
#include <utility>

#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BidsDrag.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/orders/DemoOrders.h"

namespace kestra::orderforms {
namespace {

const std::string kVlzv = "TQBRVLZV        ";
const std::string kKdre = "TQBRKDRE        ";
const std::string kBook = "BIDS" + kVlzv;

struct AnswerHeldBack : OrderFormsOnDouble {
    std::size_t ReferenceRequests() const
    {
        const std::vector<std::string> texts = server->CommandTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), "i"));
    }
    // The demo client's limit buy of one lot of the instrument at its last
    // price, a plain order as the pocket keeps it.
    orders::COrderData Buy(const std::string& key, const std::string& code)
    {
        orders::COrderData o(*services);
        orders::test::MakeDemoLimitBuy(o, key, PriceText(Last(code)), "1");
        return o;
    }
    // VLZV's last price, which the double keeps in tenths: its one decimal.
    std::string VlzvPrice()
    {
        const std::int64_t last = Last("VLZV");
        return std::to_string(last / 10) + "." + std::to_string(last % 10);
    }
    // The demo client's limit buy of one lot of VLZV at its last price.
    orders::COrderData VlzvBuy()
    {
        orders::COrderData o = Buy(kVlzv, "VLZV");
        o.SetParam("Price", VlzvPrice());
        return o;
    }
    // The order window's form on a new order, whole (it may be sent): one
    // lot of VLZV at its last price.
    void OpenOnAVlzvBuy(OrderFormWidget*& form, COrderFrame*& frame)
    {
        form = Open(0, true);
        ASSERT_NE(form, nullptr);
        frame = window->Window();
        ASSERT_NE(frame, nullptr);
        ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "Волжский завод - Акции"));
        ui::testing::Type(*form, ids::kPrice, VlzvPrice());
        ui::testing::Type(*form, ids::kQuantity, "1");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled()) << ProblemSaid(*form);
    }
    // A basket of one lot of KDRE and one of VLZV at their last prices.
    orders::COrderData Basket()
    {
        orders::COrderData o = Buy(kKdre, "KDRE");
        o.SetKind(5);
        o.SetParam("Sum", std::string_view("100000"));
        o.SetParam("IdxTable", kKdre + "\x01" + "10\x01" + "1\x01" + "0\x01" + "5\x01" + PriceText(Last("KDRE")) +
                                   "\x02" + kVlzv + "\x01" + "10\x01" + "1\x01" + "0\x01" + "5\x01" + VlzvPrice() +
                                   "\x02");
        return o;
    }
    // Whatever the terminal sent has reached the double by its next command:
    // from the command `from` on, only the withdrawal of the own KDRE order
    // (its number) and the plain KDRE order.
    void OnlyTheWithdrawalAndTheKdreOrderWent(std::size_t from, const std::string& kdreNumber)
    {
        ASSERT_TRUE(NextCommandRead());
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, from);
        ASSERT_EQ(read.size(), 2u) << "only the withdrawal and the plain KDRE order go out";
        EXPECT_EQ(read[0].name, "WD_ORDER_BY_NUMBER");
        EXPECT_EQ(Trim(read[0].Field("OrderNum")), std::string(12 - kdreNumber.size(), '0') + kdreNumber);
        EXPECT_EQ(read[1].name, "ORDER");
        EXPECT_EQ(read[1].Trimmed("Code"), "KDRE");
    }
    // The trader takes the own order of its book's level to drag it.
    void TakeTheOwnOrder()
    {
        tablewindows::CBrokerView* view = Doc(kBook)->GetView();
        ui::GridView* grid = view->GetGrid();
        {
            CTableData* t = Doc(kBook)->GetTable();
            std::lock_guard lock(t->GetRowsLock());
            for (int r = 0; r < t->GetView().GetCount() && ownLevel < 0; ++r) {
                const std::string* own = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(r))->GetTextByName("OWN_BIDS");
                if (own && Trim(*own) == "1") ownLevel = r;
            }
        }
        ASSERT_GE(ownLevel, 0) << "the own order shows in no level of the book";
        grid->clearSelection();
        grid->selectionModel()->setCurrentIndex(grid->model()->index(ownLevel, 0), QItemSelectionModel::NoUpdate);
        grid->selectionModel()->select(grid->model()->index(ownLevel, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_TRUE(view->CollectOwnOrdersUnderFocus());
        ASSERT_EQ(view->BookDrag()->OnBeginDrag({ownLevel + 1, 0}), ui::DROPEFFECT_MOVE);
    }
    // It drops the order taken one level lower: the boxes that told why it was not moved.
    std::vector<std::string> DropTheOwnOrder()
    {
        tablewindows::CBrokerView* view = Doc(kBook)->GetView();
        ui::GridView* grid = view->GetGrid();
        const std::size_t shown = boxes.calls.size();
        const int target = ownLevel == 0 ? 2 : 1;
        EXPECT_TRUE(view->OwnOrdersDrop(grid->visualRect(grid->model()->index(target - 1, 1)).center()));
        std::vector<std::string> told;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return told;
    }
    // "Снять выделенные заявки" of the orders table's menu on the KDRE
    // order, its question answered yes: the boxes that told why it was not withdrawn.
    std::vector<std::string> WithdrawTheKdreOrder()
    {
        ui::GridView* grid = Doc("SHORDERS")->GetView()->GetGrid();
        const int line = LineOfTheOrderOf("KDRE", kdreNumber);
        EXPECT_GE(line, 0);
        grid->scrollTo(grid->model()->index(line, 1));
        const QPoint at = grid->visualRect(grid->model()->index(line, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(grid->currentIndex().row(), line);
        const std::size_t menus = script.Menus().size(), shown = boxes.calls.size();
        script.AnswerMenu(tablewindows::ID_WITHDRAW_SELECTED);
        boxes.Script(ui::IDYES);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &menu);
        EXPECT_EQ(script.Menus().size(), menus + 1) << "the window's menu came up";
        std::vector<std::string> told;
        for (std::size_t i = shown + 1; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return told;
    }
    // The orders generator on the form's order, its question answered yes:
    // what its status said, and the boxes shown after its question.
    std::pair<std::vector<std::string>, std::vector<std::string>> GenerateOrders()
    {
        const std::size_t shown = boxes.calls.size();
        boxes.Script(ui::IDYES);
        std::vector<std::string> status = GenerateTwoLimitBuys();
        std::vector<std::string> told;
        for (std::size_t i = shown + 1; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return {status, told};
    }
    int ownLevel = -1;
    std::string kdreNumber;
    std::size_t OrdersReceived() const { return OrderTexts().size(); }
};

TEST_F(AnswerHeldBack, NothingGoesOutUntilTheNewSessionsAnswerIsReadThenTheGoneInstrumentIsNamed)
{
    KeepTheOrderWindowAfterASend();
    // An own order of VLZV at a level of its book, to be moved.
    app->ShowTableWindow(kBook);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model(kBook) && Model(kBook)->rowCount() >= 5; }, kWaitMs));
    std::string level;
    {
        CTableData* t = Doc(kBook)->GetTable();
        std::lock_guard lock(t->GetRowsLock());
        level = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(2))->GetDisplayTextByName("Price");
        std::erase(level, ' ');
    }
    ASSERT_EQ(orders::test::SendDemoVlzvBuy(*services, orders->Sender(), level, "1"), orders::SendResult::Sent);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!GridShowsTable(kBook)) return false;
            CTableData* t = Doc(kBook)->GetTable();
            std::lock_guard lock(t->GetRowsLock());
            for (int r = 0; r < t->GetView().GetCount(); ++r)
                if (const std::string* own =
                        t->GetRowSet()->GetRow(t->GetView().GetRowIndex(r))->GetTextByName("OWN_BIDS");
                    own && Trim(*own) == "1")
                    return true;
            return false;
        },
        kWaitMs))
        << "the own order never showed in its book";
    // The form on a VLZV order, whole; the pocket with a plain KDRE order
    // and a basket of KDRE and VLZV.
    OrderFormWidget* form = nullptr;
    COrderFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnAVlzvBuy(form, frame));
    ASSERT_TRUE(orders::PutToPocket(Buy(kKdre, "KDRE"), orders->Sender()));
    ASSERT_TRUE(orders::PutToPocket(VlzvBuy(), orders->Sender()));
    ASSERT_TRUE(orders::PutToPocket(Basket(), orders->Sender()));
    ASSERT_EQ(frame->GetPocketView()->Grid().RowCount(), 3);

    TakeTheOwnOrder();
    if (HasFatalFailure()) return;
    // An own order of KDRE in the orders table, to be withdrawn.
    orders::COrderData kdre = Buy(kKdre, "KDRE");
    ASSERT_EQ(orders::SendOrder(kdre, orders->Sender(), false), orders::SendResult::Sent);
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineOfTheOrderOf("KDRE", kdreNumber) >= 0; }, kWaitMs))
        << "the KDRE order is not shown";
    AwaitGrid("SHORDERS");
    if (HasFatalFailure()) return;

    // The server's new session lists no VLZV, and its answer is held back.
    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    const std::size_t asked = ReferenceRequests();
    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    server->ScriptHold("i");
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReferenceRequests() > asked; }, kWaitMs))
        << "the reconnect asked for no reference answer";
    const std::size_t before = OrdersReceived();
    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");

    // The form: "ВВОД" and its confirmation's OK.
    std::size_t shown = boxes.calls.size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u) << "the send was asked for before the lists came";
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, updating);
    EXPECT_EQ(window->Window(), frame) << "the window is kept";
    EXPECT_EQ(form->Text(ids::kQuantity), "1");
    // The pocket: every entry stays, and one box says so: the first is
    // refused, and the others, which need the lists too, wait with it.
    EXPECT_EQ(ExecuteWholePocket(*frame), std::vector<std::string>{PocketBox(0, 3, {updating})});
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 3);
    // The own order dropped on another level of its book; then taken again
    // (the book shows it until the answer is read).
    EXPECT_EQ(DropTheOwnOrder(), std::vector<std::string>{updating});
    Doc(kBook)->GetView()->BookDrag()->OnDragCancel();
    ownLevel = -1;
    TakeTheOwnOrder();
    if (HasFatalFailure()) return;
    // An imported line of KDRE.
    const Imported imported =
        Import("kdre.txt", "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + PriceText(Last("KDRE")) +
                               ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L\r\n");
    ASSERT_EQ(imported.refused.size(), 1u);
    EXPECT_EQ(imported.refused[0][1], W("списки обновляются, повторите попытку"));
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 3);
    // The orders generator on the form's VLZV order: its first order is
    // refused, and the run stops there.
    const auto [status, generated] = GenerateOrders();
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status[0].rfind("Stopped at ", 0), 0u) << status[0];
    EXPECT_EQ(status[1].rfind("OrdersGen ", 0), 0u) << status[1];
    EXPECT_EQ(generated, std::vector<std::string>{updating});
    // A withdrawal by number from the orders table names no row: it goes at once.
    EXPECT_EQ(WithdrawTheKdreOrder(), std::vector<std::string>{});
    // The double reads what the terminal sent meanwhile once it lets the
    // answer go: the orders it received from here on are judged at the end.

    // The answer is read.
    const std::uint64_t load = Store().GetReferenceLoad();
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() > load; }, kWaitMs));
    AwaitGrid(kBook);
    if (HasFatalFailure()) return;

    // The form names the instrument that left and sends nothing.
    EXPECT_NE(ProblemSaid(*form).find(W("больше не доступен")), std::string::npos) << ProblemSaid(*form);
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    TryToSend(*form);
    EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u);
    // The pocket: the plain KDRE order goes out; the plain VLZV order and
    // the basket are refused naming VLZV and stay.
    const std::string gone = W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен");
    EXPECT_EQ(ExecuteWholePocket(*frame), std::vector<std::string>{PocketBox(1, 2, {gone})});
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrdersReceived() > before; }, kWaitMs));
    // The own order is not moved: its instrument left.
    EXPECT_EQ(DropTheOwnOrder(), std::vector<std::string>{gone});
    Doc(kBook)->GetView()->BookDrag()->OnDragCancel();
    // The line imports now.
    const Imported again = Import(
        "kdre2.txt", "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + PriceText(Last("KDRE")) +
                         ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L\r\n");
    EXPECT_TRUE(again.refused.empty()) << again.refused[0][1];
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 3);

    OnlyTheWithdrawalAndTheKdreOrderWent(before, kdreNumber);
}

// The connection drops, and the server comes back restarted, without VLZV;
// the terminal reconnects on its own and takes the server to have kept its
// session, but the server holds the first poll answer of the new
// connection back, the one that would say the session is new.
struct FirstPollHeldBack : AnswerHeldBack {
    // The keep-alive leaves the held session alone while the trader works in it.
    FirstPollHeldBack() { sessionTimings.keepAlivePeriod = std::chrono::minutes(10); }
    // Whether the double holds a poll of a connection after `connection`.
    bool PollHeldAfter(int connection) const
    {
        for (const testing::ReceivedCommand& c : server->Commands())
            if (c.connection > connection && c.payload == "x" && !c.answered) return true;
        return false;
    }
    // F4 on the line of the orders table's window that shows the order
    // `number`, as the trader presses it: the change form it opened, or null.
    OrderFormWidget* ChangeTheOrder(const std::string& code, std::string& number)
    {
        app->ShowTableWindow("SHORDERS");
        EXPECT_TRUE(QTest::qWaitFor([&] { return LineOfTheOrderOf(code, number) >= 0; }, kWaitMs));
        const int line = LineOfTheOrderOf(code, number);
        if (line < 0) return nullptr;
        shell::CMainFrame* main = app->GetMainFrame();
        QApplication::setActiveWindow(main);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kWaitMs));
        app->ActivateDocument(Doc("SHORDERS"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return main->ActiveChild() == Doc("SHORDERS")->GetFrame(); }, kWaitMs));
        ui::GridView* grid = Doc("SHORDERS")->GetView()->GetGrid();
        grid->setCurrentIndex(grid->model()->index(line, 1));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F4);
        OrderFormWidget* form = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                COrderFrame* frame = window->Window();
                form = frame && frame->GetFormView() ? dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm())
                                                     : nullptr;
                return form && frame->Order()->GetAction() == orders::kActionChange;
            },
            kWaitMs))
            << "F4 opened no change";
        return form && window->Window()->Order()->GetAction() == orders::kActionChange ? form : nullptr;
    }
    // "ВВОД" on the form, its confirmation answered OK should it come: the
    // boxes that told why nothing went, and whether the confirmation came.
    std::pair<std::vector<std::string>, bool> Enter(OrderFormWidget& form)
    {
        const std::size_t shown = boxes.calls.size();
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(form, ids::kSend);
        const bool confirmed = script.DropUnused(IDD_SUBMIT) == 0;
        std::vector<std::string> told;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return {told, confirmed};
    }
    std::string KdreLine()
    {
        return "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + PriceText(Last("KDRE")) +
               ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L\r\n";
    }
    std::string VlzvLine()
    {
        return "CLASSCODE=TQBR;SECCODE=VLZV;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + VlzvPrice() +
               ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L\r\n";
    }
};

// From the reconnect until that answer is read no order that needs a
// reference row goes out, whatever sends it: the form's "ВВОД", the pocket,
// an imported line and a change of an own order by F4 each say that the
// lists are being updated and keep what they had. Once the answer is read
// the session is known to be new: the terminal logs in to it afresh, reads
// its reference answer and names the instrument that left; the rest goes
// out, as the double receives it.
TEST_F(FirstPollHeldBack, NothingGoesOutUntilTheServerSaysWhichSessionItIsThenTheGoneInstrumentIsNamed)
{
    KeepTheOrderWindowAfterASend();
    // An own order of VLZV, to be changed by F4, and one of KDRE, to be withdrawn.
    ASSERT_EQ(orders::test::SendDemoVlzvBuy(*services, orders->Sender(), VlzvPrice(), "1"), orders::SendResult::Sent);
    orders::COrderData kdre = Buy(kKdre, "KDRE");
    ASSERT_EQ(orders::SendOrder(kdre, orders->Sender(), false), orders::SendResult::Sent);
    std::string vlzvNumber;
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LineOfTheOrderOf("VLZV", vlzvNumber) >= 0 && LineOfTheOrderOf("KDRE", kdreNumber) >= 0; },
        kWaitMs))
        << "the own orders are not shown";
    AwaitGrid("SHORDERS");
    if (HasFatalFailure()) return;
    // The form on a new VLZV order; the pocket with a plain VLZV and a plain KDRE order.
    OrderFormWidget* form = nullptr;
    COrderFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnAVlzvBuy(form, frame));
    ASSERT_TRUE(orders::PutToPocket(VlzvBuy(), orders->Sender()));
    ASSERT_TRUE(orders::PutToPocket(Buy(kKdre, "KDRE"), orders->Sender()));
    ASSERT_EQ(frame->GetPocketView()->Grid().RowCount(), 2);
    DrainReferenceNotice();
    if (HasFatalFailure()) return;

    // The server goes down and comes back restarted, without VLZV; it holds
    // the first poll answer of the connection the terminal comes back on.
    const std::size_t asked = ReferenceRequests();
    const std::vector<testing::ReceivedCommand> sent = server->Commands();
    const int dropped = sent.empty() ? 0 : sent.back().connection;
    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    server->SetHoldFirstPoll(true);
    server->DropConnections();
    group->RestartSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PollHeldAfter(dropped); }, kWaitMs))
        << "the terminal never polled the server it came back to";
    ASSERT_EQ(ReferenceRequests(), asked) << "the reconnect took the server for one that began afresh";
    const std::size_t from = ReceivedCount(*group), orderTexts = OrdersReceived();
    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");

    // The form's "ВВОД".
    const auto [formTold, formConfirmed] = Enter(*form);
    EXPECT_FALSE(formConfirmed) << "the send was asked for before the server said which session it serves";
    EXPECT_EQ(formTold, std::vector<std::string>{updating});
    EXPECT_EQ(window->Window(), frame) << "the window is kept";
    EXPECT_EQ(form->Text(ids::kQuantity), "1");
    // The pocket: both entries stay, and one box says so.
    EXPECT_EQ(ExecuteWholePocket(*frame), std::vector<std::string>{PocketBox(0, 2, {updating})});
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 2);
    // An imported line of KDRE.
    const Imported imported = Import("kdre.txt", KdreLine());
    ASSERT_EQ(imported.refused.size(), 1u);
    EXPECT_EQ(imported.refused[0][1], W("списки обновляются, повторите попытку"));
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 2);
    // F4 on the own VLZV order, a new price, "ВВОД".
    OrderFormWidget* change = ChangeTheOrder("VLZV", vlzvNumber);
    ASSERT_NE(change, nullptr);
    ui::testing::Type(*change, ids::kPrice, VlzvPrice());
    const auto [changeTold, changeConfirmed] = Enter(*change);
    EXPECT_FALSE(changeConfirmed);
    EXPECT_EQ(changeTold, std::vector<std::string>{updating});
    EXPECT_EQ(OrdersReceived(), orderTexts) << "an order reached the double";
    // A withdrawal by number from the orders table names no row: it goes at
    // once, and the busy server reads it once it answers again.
    EXPECT_EQ(WithdrawTheKdreOrder(), std::vector<std::string>{});

    // The answer comes: it names a new session.
    const std::uint64_t load = Store().GetReferenceLoad();
    server->SetHoldFirstPoll(false);
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() > load; }, kWaitMs))
        << "the new session's answer was never read";
    EXPECT_GT(ReferenceRequests(), asked);

    // The change names the instrument that left and sends nothing.
    EXPECT_NE(ProblemSaid(*change).find(W("больше не доступен")), std::string::npos) << ProblemSaid(*change);
    EXPECT_FALSE(change->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    TryToSend(*change);
    EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u);
    // The pocket: VLZV is refused naming it and stays; KDRE goes out.
    const std::string gone = W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен");
    EXPECT_EQ(ExecuteWholePocket(*frame), std::vector<std::string>{PocketBox(1, 1, {gone})});
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 1);
    // An imported VLZV line names the instrument the server does not list.
    const Imported again = Import("vlzv.txt", VlzvLine());
    ASSERT_EQ(again.refused.size(), 1u);
    EXPECT_NE(again.refused[0][1].find("VLZV"), std::string::npos) << again.refused[0][1];
    EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 1);

    OnlyTheWithdrawalAndTheKdreOrderWent(from, kdreNumber);
}

}  // namespace
}  // namespace kestra::orderforms
