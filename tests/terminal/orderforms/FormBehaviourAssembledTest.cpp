// The common behaviour of the order forms in the terminal as main puts it
// together, logged in to the trading-server double: the focus when the form
// opens, Enter sending through "ВВОД", the window closed after the send as
// "AutoCloseOrder" says, and Esc closing the window.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/Controls.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/Wheel.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {
namespace {

struct FormBehaviourAssembled : OrdersOnDouble {
    // The stock form of a new order (F2) on KDRE of the demo client's account.
    ui::Form* StockForm()
    {
        COrderFrame* window = NewOrderOnKdre();
        return window ? window->GetFormView()->GetForm() : nullptr;
    }
    void SetAutoClose(bool on)
    {
        auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
        ASSERT_NE(settings, nullptr);
        settings->Config().Main().autoCloseOrder = on;
    }
    // A limit buy of `lots` at the last price typed into the form, sent by
    // Enter in the quantity edit and confirmed.
    void BuyWithEnter(ui::Form& form, const char* lots)
    {
        ui::testing::Click(form, ids::kBuy);
        ui::testing::Type(form, ids::kPrice, PriceText(Last("KDRE")));
        ui::testing::Type(form, ids::kQuantity, lots);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        auto* quantity = form.Control<QLineEdit>(ids::kQuantity);
        ASSERT_NE(quantity, nullptr);
        quantity->setFocus();
        QTest::keyClick(quantity, Qt::Key_Return);
    }
};

TEST_F(FormBehaviourAssembled, TheNewOrderFormOpensWithTheFocusOnTheKindList)
{
    ui::Form* form = StockForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kStockOrderFormId);
    EXPECT_EQ(form->focusWidget(), form->Control(ids::kKind));
    EXPECT_TRUE(form->Control<QPushButton>(ids::kSend)->isDefault());
}

TEST_F(FormBehaviourAssembled, AfterASendTheWindowClosesOnlyWhileAutoCloseOrderIsOn)
{
    // Off: the window stays and the form shows the order again as a new entry.
    SetAutoClose(false);
    ui::Form* form = StockForm();
    ASSERT_NE(form, nullptr);
    std::size_t before = OwnOrders().size();
    BuyWithEnter(*form, "2");
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs)) << "Enter sent the order";
    EXPECT_NE(OwnOrders().back().find("^TQBR^KDRE^" + std::to_string(Last("KDRE")) + "^2^"), std::string::npos)
        << OwnOrders().back();
    QApplication::processEvents();
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->GetParentFrame()->isVisible());
    EXPECT_EQ(window->Order()->GetAction(), 0);

    // On (the setting's default): the window closes after the send.
    SetAutoClose(true);
    form = StockForm();
    ASSERT_NE(form, nullptr);
    before = OwnOrders().size();
    BuyWithEnter(*form, "3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() > before; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
}

TEST_F(FormBehaviourAssembled, EscInTheFormClosesTheOrderWindow)
{
    ui::Form* form = StockForm();
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, ids::kQuantity, "5");
    auto* quantity = form->Control<QLineEdit>(ids::kQuantity);
    quantity->setFocus();
    QTest::keyClick(quantity, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));
    EXPECT_TRUE(OrderCommands().empty());
}

// The linked order's panel ("связь >>>") closes when another window of the
// terminal is activated, though the trader never worked in it; the order
// window it belongs to keeps it.
struct LinkPanelAssembled : FormBehaviourAssembled {
    // The linked order is a stop order's kind.
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
};

TEST_F(LinkPanelAssembled, TheLinkPanelClosesWhenAnotherWindowIsActivated)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    window->OnChangeKind(8 | 0x10000);
    auto* form = dynamic_cast<StockOrderForm*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ui::testing::Click(*form, ids::kLink);
    QPointer<LinkPanelView> panel = form->OpenPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QMdiArea* area = app->GetMainFrame()->MdiArea();
    area->setActiveSubWindow(window->GetParentFrame());
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel) << "the order window's own activation closed the panel";

    app->ShowEventLog();
    ASSERT_NE(area->activeSubWindow(), window->GetParentFrame());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, kWaitMs)) << "the panel stayed open";
}

// The wheel turned over the instrument list while the trader works in
// another field scrolls past it: the form shows and the order holds the
// instrument he chose. In the list it steps to another, as a key would.
TEST_F(FormBehaviourAssembled, TheWheelChangesTheInstrumentOnlyInTheListTheTraderIsIn)
{
    ui::Form* form = StockForm();
    ASSERT_NE(form, nullptr);
    auto* instruments = form->Control<QComboBox>(ids::kSecurity);
    ASSERT_NE(instruments, nullptr);
    ASSERT_GT(instruments->count(), 1);
    orders::COrderData* order = orders->Window().Window()->Order();
    const std::string shown = instruments->currentText().toStdString();
    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(order->GetParamValue("SecurityKey"), "TQBRKDRE        ");
    auto* quantity = form->Control<QLineEdit>(ids::kQuantity);
    ASSERT_EQ(ui::test::KeyboardFocus(*quantity), quantity);

    // Towards an entry there is.
    const int notch = instruments->currentIndex() + 1 < instruments->count() ? -1 : 1;
    ui::test::TurnWheel(*instruments, notch);
    EXPECT_EQ(instruments->currentText().toStdString(), shown);
    EXPECT_EQ(order->GetParamValue("SecurityKey"), "TQBRKDRE        ");
    EXPECT_EQ(QApplication::focusWidget(), quantity) << "the wheel took the keyboard";

    ASSERT_NE(ui::test::KeyboardFocus(*instruments), nullptr);
    ui::test::TurnWheel(*instruments, notch);
    EXPECT_NE(instruments->currentText().toStdString(), shown);
    EXPECT_NE(order->GetParamValue("SecurityKey"), "TQBRKDRE        ");
}

// Ctrl+Alt+Shift+O takes the order as the stock form shows it, and the fast
// form, which has no such command, opens nothing.
TEST_F(FormBehaviourAssembled, TheTestOrderCommandTakesTheQuantityTypedInTheForm)
{
    ui::Form* form = StockForm();
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, ids::kQuantity, "4");
    ui::testing::Type(*form, ids::kComment, "LOAD");
    std::vector<std::string> params;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        auto* list = d.Control<QListWidget>(IDC_TEST_PARAMS);
        for (int i = 0; list && i < list->count(); ++i)
            params.push_back(list->item(i)->text().toStdString());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_NE(std::find(params.begin(), params.end(), "Quantity = 4"), params.end());
    EXPECT_NE(std::find(params.begin(), params.end(), "Remark = 'LOAD'"), params.end());

    orders->Window().Window()->OnChangeKind(2 | 0x10000);
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
    EXPECT_EQ(script.Dialogs().size(), 1u) << "no generator from the fast form";
}

// "Файл > Открыть карман заявок" opens the order window on its pocket when
// no order is being entered.
TEST_F(FormBehaviourAssembled, TheFileMenusPocketCommandOpensThePocket)
{
    orders::COrderData kept(orders->Services());
    kept.SetKind(0);
    for (auto [n, v] : {std::pair<const char*, const char*>{"FirmAccount", "L01-00000F00"},
                        {"SecurityKey", "TQBRKDRE        "},
                        {"BuySell", "B"},
                        {"Volume", "3"}})
        kept.SetParam(n, std::string_view(v));
    ASSERT_TRUE(orders::PutToPocket(kept, orders->Sender()));
    ASSERT_EQ(orders->Window().Window(), nullptr);

    const auto menu = ui::CommandIds(app->GetMainFrame()->GetMenuDef());
    ASSERT_NE(std::find(menu.begin(), menu.end(), shell::cmd::kOrderPocket), menu.end());
    ASSERT_TRUE(app->GetMainFrame()->UpdateCommand(shell::cmd::kOrderPocket).enabled);
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetParentFrame()->isVisible());
    EXPECT_EQ(window->GetPocketView()->Grid().RowCount(), 1);
    EXPECT_GE(window->GetPocketView()->width(), 10);
    EXPECT_EQ(window->Order(), nullptr) << "no order is being entered";

    // Asked again, the same window comes to the top.
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket));
    EXPECT_EQ(orders->Window().Window(), window);
}

// The server names its page of tariffs: the link under the form keeps its
// caption and opens the page in the browser.
struct TariffsOnDouble : FormBehaviourAssembled {
    static constexpr const char* kPage = "https://broker.example/tariffs";
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("tariffs_link", kPage);
    }
};

TEST_F(TariffsOnDouble, TheTariffsCaptionOpensTheServersPage)
{
    ui::Form* form = StockForm();
    ASSERT_NE(form, nullptr);
    auto* link = form->Control<QLabel>(ids::kTariffs);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->isVisible());
    EXPECT_EQ(link->text(), QString::fromUtf8("Тарифы за обслуживание"));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(shell.urls, std::vector<std::string>{kPage});
}

}  // namespace
}  // namespace kestra::orderforms
