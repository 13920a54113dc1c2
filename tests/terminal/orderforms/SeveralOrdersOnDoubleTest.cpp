// One action of the trader that sends several orders, in the terminal as
// main puts it together against the trading double: the pocket's
// "Выполнить операции...", the orders generator and a table window's orders
// (withdrawals, price changes, the sale of every position) go on only while
// the means of sending hold. A signing that fails, or the connection lost,
// stops them at that order: nothing goes unsigned after a failed signing,
// nothing goes on a connection that came up since, the entries that did not
// go stay in the pocket, and one box says how many went and how many
// stayed. An entry refused for itself stops only itself. The generator
// opens only on what its form would send.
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
    // The signing's own boxes, shown aside one at a time, each closed as the
    // trader reads it: their texts, the cause and what became of the order,
    // and any that stands once the work the program posted meanwhile is done.
    std::vector<std::string> ReadTheSigningsBoxes()
    {
        std::vector<std::string> read;
        for (int box = 0; box < 2; ++box) {
            if (!QTest::qWaitFor([&] { return !boxes.OpenAside().empty(); }, kWaitMs)) break;
            read.push_back(boxes.OpenAside().front().text);
            EXPECT_TRUE(boxes.ClickAside(0));
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return !ui::WorkWaiting(); }, kWaitMs));
        while (!boxes.OpenAside().empty()) {
            read.push_back(boxes.OpenAside().front().text);
            EXPECT_TRUE(boxes.ClickAside(0));
        }
        return read;
    }
    // After a failed signing: nothing reached the double (`what` would have),
    // the journal has the failure's one line, and the signing's two boxes
    // are read.
    void NothingWentForTheFailedSigning(const char* what)
    {
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(OrderTexts(), std::vector<std::string>{}) << "the double received " << what;
        EXPECT_EQ(JournalLines(W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: ")), 1u);
        EXPECT_EQ(ReadTheSigningsBoxes().size(), 2u);
    }

    shell::PrivateConfigHome home;
    test::TestIdentity trader = test::MakeIdentity("Trader");
};

// A pocket of three executed with signing on and a key that does not match
// its certificate: the first entry's signing fails, which switches signing
// off; the other two are not sent unsigned, nor at all. All three stay, one
// box says that none went and why, and the signing tells its failure once.
TEST_F(SeveralWithAnUnmatchedKey, APocketOfThreeSendsNoneUnsignedKeepsAllAndSaysSoOnce)
{
    COrderFrame* window = Pocket({Buy(kKdreKey, "KDRE", "3"), Buy(kKdreKey, "KDRE", "1"), Buy(kVlzvKey, "VLZV", "2")});
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> entries = Store().GetPocketTexts();

    EXPECT_EQ(ExecuteAll(*window), std::vector<std::string>{PocketBox(0, 3, {kNotSigned})});
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts(), std::vector<std::string>{}) << "the double received an order";
    EXPECT_EQ(Store().GetPocketTexts(), entries) << "what did not go left the pocket";
    EXPECT_EQ(window->GetPocketView()->Grid().RowCount(), 3);
    EXPECT_EQ(JournalLines(W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: ")), 1u);
    EXPECT_EQ(JournalLines(W("Отправлено")), 0u);

    const std::vector<std::string> signing = ReadTheSigningsBoxes();
    ASSERT_EQ(signing.size(), 2u);
    EXPECT_TRUE(signing[0].starts_with(W("Невозможно подписать заявку.\nОшибка "))) << cp1251::ToUtf8(signing[0]);
    EXPECT_EQ(signing[1], W("Ошибка при отправке подписанной заявки. Подпись заявок отключена"));
    EXPECT_FALSE(Signing()) << "signing is switched off for the trader's next action";
}

// The orders generator, two orders a tick, with signing on and a key that
// does not match: the first order's signing fails, and the run stops there;
// the second is not sent unsigned.
TEST_F(SeveralWithAnUnmatchedKey, TheOrdersGeneratorStopsAtAFailedSigningAndSendsNothingUnsigned)
{
    ASSERT_NE(NewOrderOnKdre(), nullptr);
    boxes.Script(ui::IDYES);  // the start's question
    const std::vector<std::string> status = GenerateTwoLimitBuys();
    ASSERT_GE(status.size(), 3u);
    EXPECT_TRUE(status[0].starts_with("Stopped at ")) << status[0];
    EXPECT_TRUE(status[1].starts_with("OrdersGen ")) << status[1];
    NothingWentForTheFailedSigning("an order");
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
    EXPECT_EQ(WaitedFor(shown + 1, aside), std::vector<std::string>{OrdersBox(0, 2, kNotSigned)});
    NothingWentForTheFailedSigning("a withdrawal");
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
    EXPECT_EQ(WaitedFor(shown, aside), std::vector<std::string>{OrdersBox(0, 2, kNotSigned)});
    NothingWentForTheFailedSigning("a change");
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
    EXPECT_EQ(WaitedFor(shown + 1, aside), std::vector<std::string>{OrdersBox(0, 2, kNotSigned)});
    NothingWentForTheFailedSigning("a sale");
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
    OrderFormWidget* form = FormFromTheRow(*this, "SHORDERS", kOpenOrder, Qt::Key_F4, orders::kActionChange);
    ASSERT_NE(form, nullptr);
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Trim(window->Order()->GetParamValue("OrderNum")), kOpenOrder);
    NothingWentForTheFailedSigning("a withdrawal");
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
