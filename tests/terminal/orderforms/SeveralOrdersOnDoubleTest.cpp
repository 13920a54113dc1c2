// One action of the trader that sends several orders, in the terminal as
// main puts it together against the trading double: the pocket's
// "Выполнить операции...", the orders generator and a table window's orders
// (withdrawals, price changes, the sale of every position) go on only while
// the means of sending hold. A signing that fails, or the connection lost,
// stops them at that order: nothing goes unsigned after a failed signing,
// nothing goes on a connection that came up since, the entries that did not
// go stay in the pocket, and one box says how many went and how many
// stayed. An entry refused for itself stops only itself. The generator
// opens only on what its form would send. A failed signing is told at once,
// in one box over the window the action ran in, with the count, the cause
// and that signing is now off; until the trader has closed it nothing goes.
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/FromTheRow.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace kestra::orderforms {
namespace {

const std::string kKdreKey = "TQBRKDRE        ";
const std::string kVlzvKey = "TQBRVLZV        ";
// The demo client's own order on KDRE that the double starts with, open.
const std::string kOpenOrder = "900001";

const std::string kUnavailable = W("Невозможно подать заявку.\nСервер недоступен.");
const std::string kNotSigned = W("Заявка не отправлена: не удалось подписать заявку");
const std::string kSigningOff = W("Ошибка при отправке подписанной заявки. Подпись заявок отключена");

// What the terminal and the double say of the orders of one action.
struct SeveralOnDouble : OrdersOnDouble {
    // The demo client's limit buy of the instrument at its last price, of
    // `lots`, as the pocket keeps it.
    orders::COrderData Buy(const std::string& key, const std::string& code, const std::string& lots)
    {
        orders::COrderData o(orders->Services());
        orders::test::MakeDemoLimitBuy(o, key, PriceText(Last(code)), lots);
        o.SetDescription(W("КУПИТЬ ") + code + " " + lots);
        return o;
    }
    // The order window with the orders in its pocket, in turn.
    COrderFrame* Pocket(const std::vector<orders::COrderData>& entries)
    {
        COrderFrame* window = NewOrder();
        if (!window) return nullptr;
        for (const orders::COrderData& entry : entries)
            EXPECT_TRUE(orders::PutToPocket(entry, orders->Sender()));
        EXPECT_EQ(window->GetPocketView()->Grid().RowCount(), static_cast<int>(entries.size()));
        return window;
    }
    // Every entry of the pocket executed, its question answered yes: the
    // boxes shown after it that wait for an answer (not those shown aside).
    std::vector<std::string> ExecuteAll(COrderFrame& window)
    {
        const std::size_t aside = boxes.asideCalls.size();
        std::vector<std::string> told = ExecuteWholePocket(window);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        return NotAside(std::move(told), aside);
    }
    // `told` without the boxes shown aside since there were `aside` of them.
    std::vector<std::string> NotAside(std::vector<std::string> told, std::size_t aside)
    {
        for (std::size_t i = aside; i < boxes.asideCalls.size(); ++i)
            if (auto at = std::find(told.begin(), told.end(), boxes.asideCalls[i].text); at != told.end())
                told.erase(at);
        return told;
    }
    // The boxes shown from the `shown`-th on that waited for an answer, the
    // boxes shown aside since there were `aside` of them left out.
    std::vector<std::string> WaitedFor(std::size_t shown, std::size_t aside)
    {
        std::vector<std::string> told;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return NotAside(std::move(told), aside);
    }
    CNetNova& Net() { return dynamic_cast<shell::NetNovaSession&>(*app->DataStore()->Session()).Net(); }
    // The session is up on a connection after `lost`, and the server has
    // named its session there: orders may go on it.
    bool BackAfter(std::uint64_t lost)
    {
        const std::uint64_t live = Net().LiveConnection();
        return live != 0 && live != lost && app->HoldReferenceSets(true).Whole();
    }
    // The journal's lines that begin with the text.
    std::size_t JournalLines(const std::string& start)
    {
        const std::vector<std::string> journal = Journal();
        return static_cast<std::size_t>(
            std::count_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.starts_with(start); }));
    }
    // The one box of a run of the generator, or of a table window's orders:
    // how many went and how many did not, then why.
    static std::string OrdersBox(int sent, int notSent, const std::string& why)
    {
        return W("Отправлено заявок: ") + std::to_string(sent) + W(", не отправлено: ") + std::to_string(notSent) +
               ".\n" + why;
    }
};

// Logged in with "SignTrans" on and the trader's certificate chosen at the
// login, the key beside it another key's, which does not match it.
struct SeveralWithAnUnmatchedKey : SeveralOnDouble {
    void SeedProgramFolder() override
    {
        const std::filesystem::path store = home / "kestra/certificates";
        std::filesystem::create_directories(store);
        test::WriteCertificatePem(store / "trader.pem", trader.certificate.get());
        test::WriteKeyPem(store / "trader.key", test::MakeIdentity("Someone else").key.get());
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nSignTrans=1\n");
        ChooseTheCertificateAtTheLogin();
    }
    void SetUp() override
    {
        SeveralOnDouble::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(script.Problems(), std::vector<std::string>{});
        ASSERT_TRUE(Signing()) << "signing is not on after the login";
    }
    bool Signing() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main().signTrans; }
    // The one box of an action a signing stopped, shown aside since there
    // were `aside` boxes so, and standing: its text (empty when not exactly
    // one came). Nothing is held back for later: the work the program
    // posted meanwhile is done first.
    std::string TheOneBox(std::size_t aside)
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return !ui::WorkWaiting(); }, kWaitMs));
        EXPECT_EQ(boxes.asideCalls.size(), aside + 1) << "not one box";
        if (boxes.asideCalls.size() != aside + 1) return {};
        const std::vector<ui::MessageBoxRequest> open = boxes.OpenAside();
        EXPECT_TRUE(std::any_of(open.begin(), open.end(), [&](const ui::MessageBoxRequest& r) {
            return r.text == boxes.asideCalls[aside].text;
        })) << "the box is not standing";
        return boxes.asideCalls[aside].text;
    }
    // The trader closes the box with the text.
    void Close(const std::string& text)
    {
        const std::vector<ui::MessageBoxRequest> open = boxes.OpenAside();
        for (std::size_t i = 0; i < open.size(); ++i)
            if (open[i].text == text) {
                EXPECT_TRUE(boxes.ClickAside(i));
                return;
            }
        ADD_FAILURE() << "no such box stands: " << cp1251::ToUtf8(text);
    }
    // A failed signing's box: `first` (the count; none for one order),
    // then that the order was not sent, the signer's cause, and that
    // signing is now off, each once.
    static void ExpectTheSigningFailure(const std::string& text, const std::string& first)
    {
        const std::string head =
            (first.empty() ? "" : first + "\n") + kNotSigned + "\n" + W("Невозможно подписать заявку.\nОшибка ");
        EXPECT_TRUE(text.starts_with(head)) << cp1251::ToUtf8(text);
        EXPECT_TRUE(text.ends_with("\n" + kSigningOff)) << cp1251::ToUtf8(text);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), first.empty() ? 3 : 4) << cp1251::ToUtf8(text);
    }
    // After a failed signing: nothing reached the double (`what` would have),
    // the journal has the failure's one line, and the action's one box, the
    // first shown aside since there were `aside`, says so; the trader closes it.
    void NothingWentForTheFailedSigning(const char* what, std::size_t aside, const std::string& first)
    {
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(OrderTexts(), std::vector<std::string>{}) << "the double received " << what;
        EXPECT_EQ(JournalLines(W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: ")), 1u);
        const std::string box = TheOneBox(aside);
        ExpectTheSigningFailure(box, first);
        Close(box);
        EXPECT_FALSE(Signing()) << "signing is switched off for the trader's next action";
    }

    shell::PrivateConfigHome home;
    test::TestIdentity trader = test::MakeIdentity("Trader");
};

// The orders the double received are all plain, unsigned ones.
bool AllUnsigned(const std::vector<std::string>& texts)
{
    return std::all_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find(kSignedPrefix) == std::string::npos && t.find(kMessageProPrefix) == std::string::npos &&
               t.find("ORDER") != std::string::npos;
    });
}

// A pocket of three executed with signing on and a key that does not match
// its certificate: the first entry's signing fails, which switches signing
// off; the other two are not sent unsigned, nor at all. All three stay, and
// one box over the order window says at once that none went, the signer's
// cause and that signing is off. Executed again before the trader has
// closed it, the pocket sends nothing and says nothing more; once he has,
// the entries go, unsigned.
TEST_F(SeveralWithAnUnmatchedKey, APocketOfThreeSendsNoneUnsignedKeepsAllAndSaysSoInOneBox)
{
    COrderFrame* window = Pocket({Buy(kKdreKey, "KDRE", "3"), Buy(kKdreKey, "KDRE", "1"), Buy(kKdreKey, "KDRE", "2")});
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> entries = Store().GetPocketTexts();
    const std::size_t aside = boxes.asideCalls.size();

    EXPECT_EQ(ExecuteAll(*window), std::vector<std::string>{}) << "a box waited for an answer";
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts(), std::vector<std::string>{}) << "the double received an order";
    EXPECT_EQ(Store().GetPocketTexts(), entries) << "what did not go left the pocket";
    EXPECT_EQ(window->GetPocketView()->Grid().RowCount(), 3);
    EXPECT_EQ(JournalLines(W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: ")), 1u);
    EXPECT_EQ(JournalLines(W("Отправлено")), 0u);
    const std::string box = TheOneBox(aside);
    ExpectTheSigningFailure(box, W("Выполнено операций: 0, осталось в кармане: 3."));
    ASSERT_FALSE(boxes.OpenAsideOver().empty());
    EXPECT_EQ(boxes.OpenAsideOver().back(), window->window()) << "the box stands over another window";
    EXPECT_FALSE(Signing()) << "signing is switched off for the trader's next action";

    EXPECT_EQ(ExecuteAll(*window), std::vector<std::string>{});
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts(), std::vector<std::string>{}) << "an entry went before the trader had read the box";
    EXPECT_EQ(Store().GetPocketTexts(), entries);
    EXPECT_EQ(boxes.asideCalls.size(), aside + 1) << "another box came";

    Close(box);
    EXPECT_EQ(ExecuteAll(*window), std::vector<std::string>{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderTexts().size() >= 3; }, kWaitMs)) << "the entries did not go";
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts().size(), 3u);
    EXPECT_TRUE(AllUnsigned(OrderTexts()));
    EXPECT_EQ(Store().GetPocketTexts(), std::vector<std::string>{});
}

// The orders generator, two orders a tick, with signing on and a key that
// does not match: the first order's signing fails, and the run stops there;
// the second is not sent unsigned. One box over the generator's window says
// at once why and that signing is now off. "Start" again in that window
// sends nothing while the box stands, and its status tells no order; once
// the trader has closed the box, the run's orders go, unsigned.
TEST_F(SeveralWithAnUnmatchedKey, TheOrdersGeneratorStopsAtAFailedSigningAndSendsNothingUnsigned)
{
    ASSERT_NE(NewOrderOnKdre(), nullptr);
    const std::size_t asked = boxes.calls.size(), aside = boxes.asideCalls.size();
    boxes.Script(ui::IDYES);  // the start's question
    std::vector<std::string> status;
    std::string box;
    bool overTheGenerator = false, runningWhileHeld = true;
    std::vector<std::string> whileStanding, afterIt, statusWhileHeld;
    std::size_t boxesWhileStanding = 0;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        DlgTestOrders& dlg = StartTwoLimitBuys(d);
        dlg.OnTick();
        status.assign(dlg.Generator().Status().begin(), dlg.Generator().Status().end());
        box = TheOneBox(aside);
        const std::vector<QWidget*> over = boxes.OpenAsideOver();
        overTheGenerator = !over.empty() && over.back() == &d;

        ui::testing::Click(d, IDC_TEST_START);
        dlg.OnTick();
        dlg.OnTick();
        runningWhileHeld = dlg.Generator().Running();
        statusWhileHeld.assign(dlg.Generator().Status().begin(),
                               dlg.Generator().Status().begin() +
                                   static_cast<std::ptrdiff_t>(dlg.Generator().Status().size() - status.size()));
        EXPECT_TRUE(NextCommandRead());
        whileStanding = OrderTexts();
        boxesWhileStanding = boxes.asideCalls.size() - aside;

        Close(box);
        if (dlg.Generator().Running()) ui::testing::Click(d, IDC_TEST_START);
        ui::testing::Click(d, IDC_TEST_START);
        dlg.OnTick();
        EXPECT_TRUE(QTest::qWaitFor([&] { return OrderTexts().size() >= 2; }, kWaitMs)) << "the run sent nothing";
        EXPECT_TRUE(NextCommandRead());
        afterIt = OrderTexts();
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    ASSERT_EQ(script.Problems(), std::vector<std::string>{});

    ASSERT_GE(status.size(), 3u);
    EXPECT_TRUE(status[0].starts_with("Stopped at ")) << status[0];
    EXPECT_TRUE(status[1].starts_with("OrdersGen ")) << status[1];
    ExpectTheSigningFailure(box, "");
    EXPECT_TRUE(overTheGenerator) << "the box does not stand over the generator's window";
    EXPECT_EQ(WaitedFor(asked + 1, aside), std::vector<std::string>{}) << "a box waited for an answer";
    EXPECT_EQ(JournalLines(W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: ")), 1u);

    EXPECT_EQ(whileStanding, std::vector<std::string>{}) << "orders went before the trader had read the box";
    EXPECT_FALSE(runningWhileHeld);
    // The held run: started and stopped, no order told as sent.
    ASSERT_EQ(statusWhileHeld.size(), 2u);
    EXPECT_TRUE(statusWhileHeld[0].starts_with("Stopped at ")) << statusWhileHeld[0];
    EXPECT_TRUE(statusWhileHeld[1].starts_with("Started at ")) << statusWhileHeld[1];
    EXPECT_EQ(boxesWhileStanding, 1u) << "another box came";

    EXPECT_EQ(afterIt.size(), 2u);
    EXPECT_TRUE(AllUnsigned(afterIt));
    EXPECT_FALSE(Signing());
}

// The generator's window closed while the box about its failed signing
// stands unanswered: the box goes with that window, and comes again at once
// over the window the trader is in then, the one he started the generator
// from. Until he has answered it there, nothing goes; then the form's order
// goes, unsigned.
TEST_F(SeveralWithAnUnmatchedKey, ABoxWhoseWindowClosesUnreadComesAgainOverTheTradersWindow)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    const std::size_t aside = boxes.asideCalls.size();
    boxes.Script(ui::IDYES);  // the start's question
    std::string box;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        DlgTestOrders& dlg = StartTwoLimitBuys(d);
        dlg.OnTick();
        box = TheOneBox(aside);
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    ASSERT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_FALSE(box.empty());
    ExpectTheSigningFailure(box, "");

    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.asideCalls.size() >= aside + 2; }, kWaitMs))
        << "the box did not come again";
    EXPECT_EQ(boxes.asideCalls.size(), aside + 2) << "more than once";
    EXPECT_EQ(boxes.asideCalls.back().text, box);
    const std::vector<ui::MessageBoxRequest> open = boxes.OpenAside();
    const std::vector<QWidget*> over = boxes.OpenAsideOver();
    ASSERT_EQ(std::count_if(open.begin(), open.end(), [&](const ui::MessageBoxRequest& r) { return r.text == box; }), 1)
        << "the box does not stand once";
    ASSERT_FALSE(over.empty());
    EXPECT_EQ(over.back(), window->window()) << "the box stands over another window than the trader's";

    auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, ids::kQuantity, "1");
    ui::testing::Type(*form, ids::kPrice, PriceText(Last("KDRE")));
    ExpectNothingSent(*this, *form, "the order went before the trader had read the box");
    EXPECT_EQ(OrderTexts(), std::vector<std::string>{});

    Close(box);
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderTexts().size() >= 1; }, kWaitMs)) << "the order did not go";
    EXPECT_TRUE(AllUnsigned(OrderTexts()));
    EXPECT_FALSE(Signing());
}

// The demo client has a second open order on KDRE.
struct SeveralWithAnUnmatchedKeyAndTwoOpenOrders : SeveralWithAnUnmatchedKey {
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::TableDef& table : market.tables)
            if (table.name == "SHORDERS")
                table.rows.push_back("900005^100600^O^B^TQBR^KDRE^14400^3^3^L01-00000F00^^3^^MC0000100000");
    }
    // The line of the orders table's window that shows the order of the number; -1 while none does.
    int LineOfOrderNumber(const std::string& number)
    {
        tablewindows::CBrokerDoc* doc = Doc("SHORDERS");
        if (!doc || !Model("SHORDERS")) return -1;
        CTableData* t = doc->GetTable();
        std::lock_guard lock(t->GetRowsLock());
        for (int i = 0; i < t->GetView().GetCount(); ++i) {
            const std::string* shown =
                t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i))->GetTextByName("ETC_ORDERNO");
            if (shown && Trim(*shown) == number) return Model("SHORDERS")->rowCount() > i ? i : -1;
        }
        return -1;
    }
};

// Both open orders of the orders table selected and withdrawn ("Снять
// заявки"), with signing on and a key that does not match: the first
// withdrawal's signing fails, and the second does not go unsigned, nor at
// all; one box says that neither went and why.
TEST_F(SeveralWithAnUnmatchedKeyAndTwoOpenOrders, WithdrawingTwoSelectedOrdersStopsAtTheFailedSigning)
{
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineOfOrderNumber(kOpenOrder) >= 0 && LineOfOrderNumber("900005") >= 0; },
                                kWaitMs))
        << "the open orders are not shown";
    AwaitGrid("SHORDERS");
    if (HasFatalFailure()) return;
    tablewindows::CBrokerView* view = Doc("SHORDERS")->GetView();
    ui::GridView* grid = view->GetGrid();
    grid->clearSelection();
    for (const std::string& number : {kOpenOrder, std::string("900005")})
        grid->selectionModel()->select(grid->model()->index(LineOfOrderNumber(number), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::size_t shown = boxes.calls.size(), aside = boxes.asideCalls.size();
    boxes.Script(ui::IDYES);  // the question naming both orders
    EXPECT_TRUE(view->OnCmdMsg(tablewindows::ID_WITHDRAW_SELECTED));
    EXPECT_EQ(WaitedFor(shown + 1, aside), std::vector<std::string>{}) << "a box waited for an answer";
    NothingWentForTheFailedSigning("a withdrawal", aside, orders::OrdersSentText(0, 2));
}

// Both open orders moved to another price as one action, as the order
// book's commands move the own orders of a level, with signing on and a key
// that does not match: the first change's signing fails, and the second
// does not go unsigned, nor at all; one box says that neither went and why.
TEST_F(SeveralWithAnUnmatchedKeyAndTwoOpenOrders, MovingTwoOrdersToAnotherPriceStopsAtTheFailedSigning)
{
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineOfOrderNumber(kOpenOrder) >= 0 && LineOfOrderNumber("900005") >= 0; },
                                kWaitMs))
        << "the open orders are not shown";
    tablewindows::CBrokerDoc* doc = Doc("SHORDERS");
    std::vector<std::string> keys;
    {
        CTableData* t = doc->GetTable();
        std::lock_guard lock(t->GetRowsLock());
        for (int i = 0; i < t->GetRowSet()->GetCount(); ++i) {
            const CTRow* row = t->GetRowSet()->GetRow(i);
            const std::string* number = row->GetTextByName("ETC_ORDERNO");
            if (number && (Trim(*number) == kOpenOrder || Trim(*number) == "900005")) keys.push_back(row->GetKey());
        }
    }
    ASSERT_EQ(keys.size(), 2u);
    const std::size_t shown = boxes.calls.size(), aside = boxes.asideCalls.size();
    doc->RunOrderPriceChanges(doc->PrepareOrderPriceChanges("SHORDERS", keys, "144.50"), "144.50", true);
    EXPECT_EQ(WaitedFor(shown, aside), std::vector<std::string>{}) << "a box waited for an answer";
    NothingWentForTheFailedSigning("a change", aside, orders::OrdersSentText(0, 2));
}

// The demo client may sell every position, and holds KDRE and VLZV it may
// sell; the bonds it may not.
struct SeveralWithAnUnmatchedKeyAndTwoPositions : SeveralWithAnUnmatchedKey {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("right_DU", "1"); }
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::TableDef& table : market.tables) {
            if (table.name != "MEMBERSPOSITIONS") continue;
            for (const char* column : {"CURRCODE^Торг. счет^12^0^0^T", "PLANNEDPOSSELL^Можно продать^10^1^0^T"})
                table.columns.push_back(testing::ParseColumnDef(cp1251::FromUtf8(column)));
            table.rows = {"TQBR^KDRE^L01-00000F00^150000^MC0000100000^L01-00000F00^150000",
                          "TQBR^VLZV^L01-00000F00^120000^MC0000100000^L01-00000F00^120000",
                          "TQOB^GRN02^L01-00000F00^40^MC0000100000^L01-00000F00^0"};
        }
    }
};

// Every position sold as one action, with signing on and a key that does
// not match: the first sale's signing fails, and the second does not go
// unsigned, nor at all; one box says that neither went and why.
TEST_F(SeveralWithAnUnmatchedKeyAndTwoPositions, SellingEveryPositionStopsAtTheFailedSigning)
{
    app->ShowTableWindow("MEMBERSPOSITIONS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model("MEMBERSPOSITIONS") && Model("MEMBERSPOSITIONS")->rowCount() >= 3; },
                                kWaitMs))
        << "the positions are not shown";
    AwaitGrid("MEMBERSPOSITIONS");
    if (HasFatalFailure()) return;
    const std::size_t shown = boxes.calls.size(), aside = boxes.asideCalls.size();
    boxes.Script(ui::IDYES);  // "Вы уверены, что хотите ПРОДАТЬ все ЦБ по рыночной стоимости?"
    EXPECT_TRUE(Doc("MEMBERSPOSITIONS")->GetView()->OnCmdMsg(tablewindows::ID_SELL_ALL));
    EXPECT_EQ(WaitedFor(shown + 1, aside), std::vector<std::string>{}) << "a box waited for an answer";
    NothingWentForTheFailedSigning("a sale", aside, orders::OrdersSentText(0, 2));
}

// With "Сразу снимать заявку при вызове диалога изменения" on.
struct SeveralWithAnUnmatchedKeyKillingOnEdit : SeveralWithAnUnmatchedKeyAndTwoOpenOrders {
    void SeedProgramFolder() override
    {
        SeveralWithAnUnmatchedKeyAndTwoOpenOrders::SeedProgramFolder();
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nSignTrans=1\nKillOrderOnEdit=1\n");
    }
};

// F4 on the own open order withdraws it first; the withdrawal's signing
// fails, so it does not go and the old order stands: the form opens for the
// change of that order, never for a new entry beside it, and the double
// receives nothing.
TEST_F(SeveralWithAnUnmatchedKeyKillingOnEdit, AChangeWhoseWithdrawalIsNotSignedOpensAsTheChange)
{
    const std::size_t aside = boxes.asideCalls.size();
    OrderFormWidget* form = FormFromTheRow(*this, "SHORDERS", kOpenOrder, Qt::Key_F4, orders::kActionChange);
    ASSERT_NE(form, nullptr);
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Trim(window->Order()->GetParamValue("OrderNum")), kOpenOrder);
    NothingWentForTheFailedSigning("a withdrawal", aside, "");
}

// Without signing, the withdrawal goes: the double receives it, the
// journal's line of its answer names it as the withdrawal of the order by
// its number (never with the empty words of a row's order), and the form
// opens for the new entry.
struct SeveralKillingOnEdit : SeveralOnDouble {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nKillOrderOnEdit=1\n");
    }
};

TEST_F(SeveralKillingOnEdit, AChangeWhoseWithdrawalWentOpensAsANewEntry)
{
    Mark();
    OrderFormWidget* form = FormFromTheRow(*this, "SHORDERS", kOpenOrder, Qt::Key_F4, orders::kActionEnter);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("WD_ORDER_BY_NUMBER").size() == 1; }, kWaitMs))
        << "the double never received the withdrawal";
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(Received("ORDER").size(), 0u);
    ASSERT_EQ(orders->Window().Window()->Order()->GetKind(), 0);
    // Whatever the double made of it, the answer's line names what went.
    const auto named = [&] {
        const std::vector<std::string> journal = Journal();
        return std::count_if(journal.begin(), journal.end(),
                             [](const std::string& l) { return l.ends_with(W(": СНЯТЬ  №") + kOpenOrder); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return named() == 1; }, kWaitMs))
        << "no line of the journal names the withdrawal";
}

// A pocket of three: the withdrawal of the own KDRE order by its number,
// then two buys. The double cuts the connection as it reads the first; the
// terminal sees the connection go while the second is being built. The
// first went; the second and third stay in the pocket, untried, and one box
// says so: nothing goes on the connection the terminal comes back on.
TEST_F(SeveralOnDouble, APocketWhoseConnectionDropsAfterTheFirstSendsTheFirstAndKeepsTwo)
{
    orders::COrderData withdrawal = Buy(kKdreKey, "KDRE", "1");
    withdrawal.SetAction(orders::kActionWithdraw);
    withdrawal.SetParam("OrderNum", kOpenOrder);
    withdrawal.SetDescription(W("СНЯТЬ  №") + kOpenOrder);
    COrderFrame* window = Pocket({withdrawal, Buy(kKdreKey, "KDRE", "1"), Buy(kKdreKey, "KDRE", "2")});
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> entries = Store().GetPocketTexts();
    const std::size_t orderTexts = OrderTexts().size();
    const std::uint64_t began = Net().LiveConnection();
    ASSERT_NE(began, 0u);

    // The buys' build looks their instrument up; the withdrawal by number
    // needs no row. The instruments' rows are held until the double has
    // read the withdrawal, cut the connection, and the terminal has seen it
    // go: the second entry waits for them meanwhile.
    server->ScriptDrop("o");
    CTRowSet* securities = Store().GetReferenceSet("securities");
    ASSERT_NE(securities, nullptr);
    CNetNova& net = Net();
    std::atomic<bool> held{false}, seen{false};
    std::thread rows([&] {
        std::lock_guard lock(securities->GetRowsLock());
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        const auto gone = [&] { return OrderTexts().size() > orderTexts && net.LiveConnection() != began; };
        while (!gone() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = gone();
    });
    while (!held)
        std::this_thread::yield();
    const std::vector<std::string> told = ExecuteAll(*window);
    rows.join();
    ASSERT_TRUE(seen) << "the double never read the withdrawal, or the terminal never saw the connection go";

    EXPECT_EQ(told, std::vector<std::string>{PocketBox(1, 2, {kUnavailable})});
    const std::vector<std::string> left = Store().GetPocketTexts();
    EXPECT_EQ(left, std::vector<std::string>(entries.begin() + 1, entries.end()));
    EXPECT_EQ(window->GetPocketView()->Grid().RowCount(), 2);
    // Back on a new connection, with the server's session named there:
    // nothing more of the pocket reaches the double.
    ASSERT_TRUE(QTest::qWaitFor([&] { return BackAfter(began); }, kWaitMs)) << "the terminal never came back";
    ASSERT_TRUE(NextCommandRead());
    const std::vector<std::string> sent = OrderTexts();
    ASSERT_EQ(sent.size(), orderTexts + 1);
    EXPECT_NE(sent.back().find("WD_ORDER_BY_NUMBER"), std::string::npos) << sent.back();
}

// A pocket of three whose second names an instrument the session's answer
// no longer lists: the first and the third go, the second stays, and one
// box says how many went, how many stayed and why.
TEST_F(SeveralOnDouble, APocketOfThreeWhoseSecondNamesAnInstrumentThatLeftSendsTheOtherTwo)
{
    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    COrderFrame* window = Pocket({Buy(kKdreKey, "KDRE", "1"), Buy(kVlzvKey, "VLZV", "1"), Buy(kKdreKey, "KDRE", "2")});
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> entries = Store().GetPocketTexts();
    Mark();

    EXPECT_EQ(ExecuteAll(*window), std::vector<std::string>{PocketBox(
                                       2, 1, {W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен")})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("ORDER").size() >= 2; }, kWaitMs));
    ASSERT_TRUE(NextCommandRead());
    const std::vector<testing::Transaction> read = Received("ORDER");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Trimmed("Code"), "KDRE");
    EXPECT_EQ(std::stoi(read[0].Field("Volume")), 1);
    EXPECT_EQ(read[1].Trimmed("Code"), "KDRE");
    EXPECT_EQ(std::stoi(read[1].Field("Volume")), 2);
    EXPECT_EQ(Store().GetPocketTexts(), std::vector<std::string>{entries[1]});
}

// The orders generator, two orders a tick: its first tick's orders go; the
// connection drops, and the terminal comes back on another one, where the
// server names its session again. The run began on the connection that
// was lost: its next order does not go, the run stops, and one box says
// how many went and why the rest did not.
TEST_F(SeveralOnDouble, TheOrdersGeneratorStopsWhenItsConnectionIsLost)
{
    ASSERT_NE(NewOrderOnKdre(), nullptr);
    const std::size_t asked = boxes.calls.size();
    boxes.Script(ui::IDYES);  // the start's question
    const std::size_t before = OrderTexts().size();
    std::size_t afterFirstTick = 0, afterSecondTick = 0;
    bool running = true;
    std::vector<std::string> status;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        DlgTestOrders& dlg = StartTwoLimitBuys(d);
        dlg.OnTick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderTexts().size() >= before + 2; }, kWaitMs));
        afterFirstTick = OrderTexts().size();
        const std::uint64_t began = Net().LiveConnection();
        server->DropConnections();
        ASSERT_TRUE(QTest::qWaitFor([&] { return BackAfter(began); }, kWaitMs)) << "the terminal never came back";
        dlg.OnTick();
        ASSERT_TRUE(NextCommandRead());
        afterSecondTick = OrderTexts().size();
        running = dlg.Generator().Running();
        status.assign(dlg.Generator().Status().begin(), dlg.Generator().Status().end());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    ASSERT_EQ(script.Problems(), std::vector<std::string>{});

    EXPECT_EQ(afterFirstTick, before + 2);
    EXPECT_EQ(afterSecondTick, afterFirstTick) << "an order went on the connection the terminal came back on";
    EXPECT_FALSE(running);
    ASSERT_FALSE(status.empty());
    EXPECT_TRUE(status[0].starts_with("Stopped at ")) << status[0];
    // After the start's question, one box.
    std::vector<std::string> told;
    for (std::size_t i = asked + 1; i < boxes.calls.size(); ++i)
        told.push_back(boxes.calls[i].text);
    EXPECT_EQ(told, std::vector<std::string>{OrdersBox(2, 1, kUnavailable)});
}

// The user may only send orders to be confirmed: a change goes as a
// withdrawal of the old order and a new one.
struct SeveralWhereOnlyConfirmationsGo : SeveralOnDouble {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("only_confirmtrans", "1"); }
};

// A change of the own KDRE order from the pocket: the double receives the
// withdrawal, then the new order, and the journal's lines of their answers
// say what went: the withdrawal of the order by its number, then the change.
TEST_F(SeveralWhereOnlyConfirmationsGo, TheJournalSaysTheWithdrawalOfAChangeIsAWithdrawal)
{
    orders::COrderData change = Buy(kKdreKey, "KDRE", "4");
    change.SetAction(orders::kActionChange);
    change.SetParam("OrderNum", kOpenOrder);
    COrderFrame* window = Pocket({change});
    ASSERT_NE(window, nullptr);
    // The change as the pocket describes it.
    orders::COrderData entry(orders->Services());
    ASSERT_TRUE(entry.LoadFromString(Store().GetPocketTexts().at(0)));
    ASSERT_TRUE(entry.GetDescription().starts_with(W("ИЗМЕНИТЬ №") + kOpenOrder + ": ")) << entry.GetDescription();
    Mark();
    EXPECT_EQ(ExecuteAll(*window), std::vector<std::string>{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return JournalLines(W("Отправлено: ") + entry.GetDescription()) == 1; }, kWaitMs))
        << "the new order's answer never came";
    // Each answer's line names its own transaction, whatever the server
    // made of it: the withdrawal first, then the change's new order.
    const std::vector<std::string> journal = Journal();
    std::vector<std::size_t> withdrawalLines, changeLines;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        if (journal[i].ends_with(W(": СНЯТЬ  №") + kOpenOrder)) withdrawalLines.push_back(i);
        if (journal[i].find(entry.GetDescription()) != std::string::npos) changeLines.push_back(i);
    }
    ASSERT_EQ(withdrawalLines.size(), 1u);
    ASSERT_EQ(changeLines.size(), 1u) << "a line of the withdrawal named the change";
    EXPECT_LT(withdrawalLines[0], changeLines[0]);
    ASSERT_EQ(Received("WD_ORDER_BY_NUMBER").size(), 1u);
    EXPECT_EQ(Received("ORDER").size(), 1u);
}

// A firm's staff member.
struct SeveralForAFirm : SeveralOnDouble {
    void EditConfig(testing::TradingConfig& config) override { AsFirmUser(config); }
};

// The demo client's order taken back into the form from the pocket: its
// code is longer than the client code edit takes, and the form names it and
// sends nothing. The orders generator's command does not open the
// generator on it either: the trader reads why, and nothing reaches the
// double. Once he gives a code the edit takes, the generator opens.
TEST_F(SeveralForAFirm, TheOrdersGeneratorOpensOnlyOnWhatItsFormWouldSend)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    OrderFormWidget* form = FromThePocket(*window, Buy(kKdreKey, "KDRE", "1"), orders->Sender());
    ASSERT_NE(form, nullptr);
    const std::string untaken = W("Значение \"MC0000100000\" не помещается в поле \"Клиент\" (5 знаков)");
    ASSERT_EQ(ProblemSaid(*form), untaken);
    const std::size_t before = OrderTexts().size(), shown = boxes.calls.size();
    int opened = 0;
    const auto generator = [&](ui::Dialog& d) {
        ++opened;
        auto& dlg = static_cast<DlgTestOrders&>(d);
        dlg.SetAutoStop(std::time(nullptr) + 3600);
        boxes.Script(ui::IDYES);  // the start's question
        ui::testing::Click(d, IDC_TEST_START);
        dlg.OnTick();
        ui::testing::Click(d, ui::IDCANCEL);
    };
    script.OnDialog(IDD_TEST_ORDERS, generator);
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    EXPECT_EQ(script.DropUnused(IDD_TEST_ORDERS), 1u) << "the generator opened on a client the form did not take";
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, W("Заявка не отправлена: ") + untaken);
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts().size(), before) << "the double received an order";

    ui::testing::Type(*form, ids::kClientCode, "MC001");
    ASSERT_EQ(ProblemSaid(*form), "");
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        ++opened;
        ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
