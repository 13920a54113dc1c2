// The order window in the terminal as main puts it together, logged in to
// the trading-server double: the new-order command, the window's layout key,
// the pocket filled from an order file and sent to the double, the pocket
// across a log-out and log-in, and the pocket's menu and keys.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <memory>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/ImportOrdersDlg.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/OrderDoc.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

using OrderWindowAssembled = OrdersOnDouble;

TEST_F(OrderWindowAssembled, NewOrderCommandOpensTheWindowWhosePlacementIsKeptUnderItsKey)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    auto* doc = dynamic_cast<shell::COrderDoc*>(window->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetKey(), "ORDERS\x01ORDERS");
    EXPECT_TRUE(doc->IsProfileIndependent());
    EXPECT_EQ(doc->GetTitle(), W("Операции"));
    ASSERT_NE(window->Order(), nullptr);
    EXPECT_EQ(window->Order()->GetKind(), 0);

    // Moved and sized by the user, closed, and opened again at once: in the
    // same place (which lies inside the main window).
    ui::ChildFrame* frame = window->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    app->GetMainFrame()->resize(1200, 900);
    frame->setGeometry(40, 30, 820, 460);
    const QRect placed = frame->geometry();
    frame->close();
    COrderFrame* again = NewOrder();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, window);
    EXPECT_EQ(again->GetParentFrame()->geometry(), placed);
}

TEST_F(OrderWindowAssembled, ImportedFileLandsInThePocketWhichSendsToTheDoubleAndOutlivesARelogin)
{
    const std::int64_t last = Last("KDRE");
    const std::string price = PriceText(last);
    // The demo client's trading account, as the double's reference lists it.
    const std::string client = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000";
    const std::string order =
        "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L;PRICE=" + price + client + ";OPERATION=";
    const std::string unknown = "CLASSCODE=TQBR;SECCODE=NONE;ACTION=NEW_ORDER;PRICE=1;QUANTITY=1;OPERATION=B" + client;
    const Imported imported =
        Import("orders.txt", order + "B;QUANTITY=1\r\n" + order + "S;QUANTITY=2\r\n" + unknown + "\r\n" + order +
                                 "B;QUANTITY=12345678901\r\n" + order + "B;QUANTITY=3\r\n");
    EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 3 заявок."));
    ASSERT_EQ(imported.refused, (std::vector<std::vector<std::string>>{
                                    {"3", W("Инструмент 'NONE' неизвестен (сектор рынка 'TQBR')"), unknown},
                                    {"4", W("Значение \"12345678901\" не помещается в поле \"Количество\" (10 знаков)"),
                                     order + "B;QUANTITY=12345678901"}}));

    // No order window was open: one opens on a new order, the imports in its pocket.
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_GE(window->GetPocketView()->width(), 10);

    const std::size_t before = OwnOrders().size();
    grid.SelectRows({0, 1});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Совершить 2 выбранных операций из кармана заявок?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() >= before + 2; }, kWaitMs));
    const std::vector<std::string> rows = OwnOrders();
    ASSERT_EQ(rows.size(), before + 2);
    // Board, code, the price in hundredths, the quantity and its balance.
    const std::string at = "^TQBR^KDRE^" + std::to_string(last) + "^";
    for (const char* lots : {"1^", "2^"})
        EXPECT_TRUE(std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end(),
                                [&](const std::string& r) { return r.find(at + lots) != std::string::npos; }))
            << lots;
    // The one not executed stays, in the pocket and in the list.
    ASSERT_EQ(Store().GetPocketTexts().size(), 1u);
    ASSERT_EQ(grid.RowCount(), 1);
    EXPECT_NE(grid.Text(0, 1).find(W("Объем 3")), std::string::npos) << grid.Text(0, 1);

    // Logged out and in again: the pocket is read back with the settings.
    Relogin();
    ASSERT_EQ(Store().GetPocketTexts().size(), 1u);
    window = orders->Window().Window();
    if (!window) window = NewOrder();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetPocketView()->Grid().RowCount(), 1);
    EXPECT_NE(window->GetPocketView()->Grid().Text(0, 1).find(W("Объем 3")), std::string::npos);
}

// Logged in as a firm's staff member, for whom an older positional record
// names any client.
struct FirmOrderWindowAssembled : OrderWindowAssembled {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "FIRMA"); }
};

// Each line of an order file makes an order of its own: a positional record
// (which names no action) after a withdrawal's line is a new order, and goes
// out as one from the pocket, not as a withdrawal left from the line before.
TEST_F(FirmOrderWindowAssembled, EachImportedLineMakesAnOrderOfItsOwn)
{
    const std::int64_t last = Last("KDRE");
    const Imported imported = Import("lines.txt", "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=KILL_ORDER;ORDER_KEY=123\r\n" +
                                                      W("Кедр-Энерго;Акции;L01-00000F00;B;LS P;") + PriceText(last) +
                                                      ";2;0;0;MC0000100000;MC000\r\n");
    EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 2 заявок."));
    EXPECT_TRUE(imported.refused.empty());
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Text(0, 0).rfind(W("Снятие - "), 0), 0u) << grid.Text(0, 0);
    EXPECT_EQ(grid.Text(1, 0).rfind(W("Ввод - "), 0), 0u) << grid.Text(1, 0);

    const std::size_t before = OwnOrders().size();
    grid.SelectRows({1});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs));
    EXPECT_NE(OwnOrders().back().find("^TQBR^KDRE^" + std::to_string(last) + "^2^"), std::string::npos)
        << OwnOrders().back();
    const std::vector<std::string> sent = OrderTexts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("WD_ORDER_BY_NUMBER"), std::string::npos) << sent[0];
}

// The counterparty relabelling and the extra account the order lists offer
// are the user's main settings.
TEST_F(OrderWindowAssembled, OrderServicesFollowTheMainSettings)
{
    auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
    ASSERT_NE(settings, nullptr);
    for (bool relabel : {false, true}) {
        settings->Config().Main().replaceCpBs = relabel;
        settings->Config().Main().extraAccount = relabel ? "L01-00000F01" : "";
        EXPECT_EQ(orders->Services().ReplaceCounterpartyBuySell(), relabel);
        EXPECT_EQ(orders->Services().ExtraAccount(), relabel ? "L01-00000F01" : "");
    }
}

// An order of the demo client for the pocket.
std::unique_ptr<orders::COrderData> PocketOrder(orders::OrderServices& services, const char* volume)
{
    auto o = std::make_unique<orders::COrderData>(services);
    o->SetKind(0);
    for (auto [n, v] : {std::pair<const char*, const char*>{"FirmAccount", "L01-00000F00"},
                        {"Account", "MC0000100000"},
                        {"BuySell", "B"},
                        {"MarketLimit", "L"},
                        {"SecurityKey", "TQBRKDRE        "},
                        {"Price", "145.30"},
                        {"Volume", volume}})
        o->SetParam(n, std::string_view(v));
    return o;
}

// The order window, over a main window with room for it widened, with two
// entries of the demo client (1 and 2 lots) in its pocket; null when not.
COrderFrame* WindowWithTwoInThePocket(OrderWindowAssembled& t)
{
    t.app->GetMainFrame()->resize(1600, 1000);
    COrderFrame* window = t.NewOrder();
    for (const char* volume : {"1", "2"})
        if (!window || !orders::PutToPocket(*PocketOrder(t.orders->Services(), volume), t.orders->Sender()))
            return nullptr;
    return window;
}

TEST_F(OrderWindowAssembled, PocketMenuKeysAndACollapsedPaneWidened)
{
    COrderFrame* window = WindowWithTwoInThePocket(*this);
    ASSERT_NE(window, nullptr);
    COrderPortfolioView& pocket = *window->GetPocketView();
    ui::SourceListView& grid = pocket.Grid();
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_TRUE(grid.Text(1, 1).ends_with(W("Объем 2"))) << grid.Text(1, 1);

    // A pocket pane closed by the user opens 450 pixels wide with the next entry.
    window->Splitter().setSizes({window->Splitter().width(), 0});
    ASSERT_LT(pocket.width(), 10);
    const int frameWidth = window->GetParentFrame()->width();
    const int paneWidth = pocket.width();
    ASSERT_TRUE(orders::PutToPocket(*PocketOrder(orders->Services(), "3"), orders->Sender()));
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(window->GetParentFrame()->width(), frameWidth + 450 - paneWidth);
    EXPECT_EQ(pocket.width(), 450);

    // Without a selection the pocket's commands are grey; the import is the application's.
    script.AnswerMenu(0);
    pocket.TrackMenu(QPoint(10, 10));
    ASSERT_EQ(script.Menus().size(), 1u);
    const auto& items = script.Menus()[0];
    std::vector<std::pair<unsigned, bool>> shown;
    for (const auto& item : items)
        if (item.id) shown.emplace_back(item.id, item.enabled);
    EXPECT_EQ(
        shown,
        (std::vector<std::pair<unsigned, bool>>{
            {ID_POCKET_SAVE, false}, {ID_POCKET_IMPORT, true}, {ID_POCKET_EXECUTE, false}, {ID_POCKET_DELETE, false}}));
    EXPECT_EQ(items[0].text, W("Сохранить в файл..."));
    EXPECT_EQ(items[1].text, W("Загрузить из файла..."));
    // Delete without a selection does nothing.
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_TRUE(script.Boxes().empty());

    // With two selected, the menu's delete asks and removes them.
    grid.SelectRows({0, 2});
    script.AnswerMenu(ID_POCKET_DELETE);
    script.AnswerBox(ui::IDYES);
    pocket.TrackMenu(QPoint(10, 10));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Удалить 2 выбранных операций из кармана заявок?"));
    ASSERT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(grid.Text(0, 1).ends_with(W("Объем 2"))) << grid.Text(0, 1);
    EXPECT_EQ(Store().GetPocketTexts().size(), 1u);

    // Enter on a row takes its entry back into the form, out of the pocket.
    grid.SetCurrentRow(0);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_TRUE(Store().GetPocketTexts().empty());
    ASSERT_NE(window->Order(), nullptr);
    EXPECT_EQ(window->Order()->GetParamValue("Volume"), "2");

    // Esc in the list closes the window.
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !orders->Window().Window(); }, kWaitMs));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
}

// The keyboard comes to the pocket from the form by Tab: that chooses no
// entry, so Enter takes nothing back into the form; an entry the trader
// then chooses with a key is the one Enter takes.
TEST_F(OrderWindowAssembled, ThePocketTakingTheKeyboardChoosesNoEntry)
{
    COrderFrame* window = WindowWithTwoInThePocket(*this);
    ASSERT_NE(window, nullptr);
    COrderPortfolioView& pocket = *window->GetPocketView();
    ui::SourceListView& grid = pocket.Grid();
    ASSERT_EQ(grid.RowCount(), 2);
    const orders::COrderData* before = window->Order();

    // Tab from the form's first control until the pocket's list has the keys.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->GetMainFrame()->IsTimerRunning(shell::CMainFrame::kTimerTables); }, kWaitMs));
    app->GetMainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->GetMainFrame()));
    window->GetFormView()->setFocus(Qt::OtherFocusReason);
    for (int tabs = 0; tabs < 100 && QApplication::focusWidget() != &grid; ++tabs) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "no widget has the keys after " << tabs << " tabs";
        QTest::keyClick(at, Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    EXPECT_EQ(grid.CurrentRow(), -1) << "the pocket took an entry for current by itself";
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.RowCount(), 2) << "Enter took an entry the trader never chose";
    EXPECT_EQ(Store().GetPocketTexts().size(), 2u);
    EXPECT_EQ(window->Order(), before);

    // The trader's key chooses the first entry; Enter takes it.
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(grid.CurrentRow(), 0);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.RowCount(), 1);
    ASSERT_NE(window->Order(), nullptr);
    EXPECT_EQ(window->Order()->GetParamValue("Volume"), "1");
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
}

// An order file whose numbers are none of their fields, or too long for
// them: each such line is refused at import with its number and the field
// named as the form names it. The same too long a quantity in a pocket text
// is refused when it is executed, naming the field in the terminal's words,
// and stays in the pocket.
TEST_F(OrderWindowAssembled, ImportRefusesAMalformedNumberByItsLineAndField)
{
    const std::string price = PriceText(Last("KDRE"));
    const std::string head = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L;OPERATION=B;"
                             "ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;PRICE=";
    // KDRE's prices have two decimals.
    const std::string thirdDecimal = head + price + "5;QUANTITY=1O", letterO = head + price + ";QUANTITY=1O";
    const std::string tooLong = head + price + ";QUANTITY=12345678901";
    const Imported imported = Import("malformed.txt", head + price + ";QUANTITY=1\r\n" + thirdDecimal + "\r\n" +
                                                          letterO + "\r\n" + tooLong + "\r\n");
    EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 1 заявок."));
    ASSERT_EQ(imported.refused,
              (std::vector<std::vector<std::string>>{
                  {"2", W("Недопустимое значение \"" + price + "5\" в поле \"Цена\""), thirdDecimal},
                  {"3", W("Недопустимое значение \"1O\" в поле \"Количество\""), letterO},
                  {"4", W("Значение \"12345678901\" не помещается в поле \"Количество\" (10 знаков)"), tooLong}}));

    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 1);
    // The imported order, its quantity made too long in its pocket text.
    orders::COrderData order(orders->Services());
    std::string error;
    {
        const tables::ReferenceReading reading = orders->Services().HoldReferenceSets(true);
        ASSERT_TRUE(order.ImportLine(head + price + ";QUANTITY=1", error)) << error;
    }
    order.SetParam("Volume", std::string_view("12345678901"));
    std::string text;
    order.SaveToString(text);
    orders->Sender().AppendToPocket(text);
    ASSERT_EQ(grid.RowCount(), 2);
    const std::size_t before = ReceivedCount(*group);
    grid.SelectRows({1});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls.back().text,
              W("Заявка не отправлена: Значение \"12345678901\" не помещается в поле \"Количество\" (10 знаков)"));
    EXPECT_EQ(grid.RowCount(), 2) << "what could not go stays in the pocket";
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), before);
}

// "Сохранить в файл..." of the pocket menu writes the chosen entries as an
// order file, CR LF after each line, in place of a file already there; the
// file reads back into the pocket.
TEST_F(OrderWindowAssembled, PocketSavedToAFileReadsBack)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    for (const char* volume : {"4", "6"})
        ASSERT_TRUE(orders::PutToPocket(*PocketOrder(orders->Services(), volume), orders->Sender()));
    COrderPortfolioView& pocket = *window->GetPocketView();
    const std::filesystem::path folder = dir / std::filesystem::u8path("Заявки");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "saved.txt";
    kestra::test::WriteFile(file, "old\n");
    files.Script(platform::PathText(file));
    pocket.Grid().SelectRows({0, 1});
    script.AnswerMenu(ID_POCKET_SAVE);
    script.AnswerBox(ui::IDYES);
    script.AnswerBox(ui::IDOK);
    pocket.TrackMenu(QPoint(10, 10));
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[1].text, W("Успешно экспортировано 2 операций."));
    const std::string written = kestra::test::ReadFile(file);
    ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 2) << written;
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    EXPECT_EQ(written.find("old"), std::string::npos);

    // The saved file imported again: two more entries of the same quantities.
    files.Script(platform::PathText(file));
    script.OnDialog(IDD_IMPORT_ORDERS, [&](ui::Dialog& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.Control<QPushButton>(ui::IDOK)->isEnabled(); }, kWaitMs));
        EXPECT_EQ(d.Control<QLabel>(IDC_IMPORT_RESULT)->text(), QString::fromUtf8("Импортировано 2 заявок."));
        ui::testing::Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kImportOrders));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(pocket.Grid().RowCount(), 4);
    EXPECT_TRUE(pocket.Grid().Text(2, 1).ends_with(W("Объем 4"))) << pocket.Grid().Text(2, 1);
    EXPECT_TRUE(pocket.Grid().Text(3, 1).ends_with(W("Объем 6"))) << pocket.Grid().Text(3, 1);
}

}  // namespace
}  // namespace kestra::orderforms
