// The order window: the form pane takes the registered form of the order's
// kind (empty when none is registered), and command 33195 changes the kind
// in place, keeping the values only when told to.
#include <gtest/gtest.h>

#include "tests/common/PocketDataStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/RepoOrderForms.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SwapOrderForms.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

class NoPocket : public kestra::test::PocketDataStore {};

class NoSend : public orders::OrderSendServices {
public:
    bool IsLoggedIn() const override { return false; }
    bool DelayedOrders() const override { return false; }
    bool SubmitFlag() const override { return false; }
    bool AutoCloseOrder() const override { return autoClose; }
    bool autoClose = true;
    const orders::RiskCheck* Risk() const override { return nullptr; }
    orders::IOrderConfirmation& Confirmation() override { std::abort(); }
    orders::IRiskConfirmation& RiskConfirmation() override { std::abort(); }
    std::uint64_t Connection() const override { return 1; }
    orders::CommandsSent SendOrderCommands(std::vector<std::vector<std::string>>, std::uint64_t) override
    {
        return orders::CommandsSent::Sent;
    }
    bool SendingHeld() const override { return false; }
    std::string SigningTold() override { return {}; }
    void ShowSigningFailure(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    void ShowError(const std::string&) override {}
    void AppendToPocket(const std::string&) override {}
};

constexpr int kLimitForm = 236;

// An order window over fakes of the program's services, with the forms a
// test registers.
struct WindowParts : ::testing::Test {
    orders::test::FakeOrderServices services;
    NoPocket pocket;
    NoSend send;
    ui::testing::FakeFileDialogService files;
    ui::testing::FakeShellService shell;
    OrderFormRegistry forms;
    COrderFrame frame{forms, pocket, services, send, files, shell};
};

struct OrderWindowTest : WindowParts {
    OrderWindowTest()
    {
        forms.Register("CFormOrderOrder", [this](IOrderFormHost& host) {
            madeFor = host.Order();
            return std::make_unique<ui::Form>(kLimitForm);
        });
    }
    std::unique_ptr<orders::COrderData> Limit()
    {
        auto o = std::make_unique<orders::COrderData>(services);
        o->SetKind(0);
        o->SetAction(1);
        o->SetParam("Mine", std::string_view("x"));
        return o;
    }
    int ShownForm() const { return frame.GetFormView()->GetForm()->FormId(); }

    orders::COrderData* madeFor = nullptr;
};

TEST_F(OrderWindowTest, RegisteredFormShowsTheWindowsOrder)
{
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    EXPECT_EQ(ShownForm(), kLimitForm);
    EXPECT_EQ(madeFor, frame.Order());
    // A kind whose form is not there yet: the pane is empty, the order kept.
    auto other = Limit();
    other->SetKind(25);
    frame.ShowOrder(std::move(other), "CFormOrderTran");
    EXPECT_EQ(ShownForm(), 0);
    EXPECT_EQ(frame.Order()->GetKind(), 25);
}

TEST_F(OrderWindowTest, KindChangeRunsAfterTheFormAndKeepsValuesWhenTold)
{
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    frame.PostCommand(orders::kChangeKindCommand, 25 | 0x10000);
    EXPECT_EQ(frame.Order()->GetKind(), 0);  // not before the form's handler returns
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.Order()->GetKind(), 25);
    EXPECT_EQ(frame.Order()->GetAction(), 0);
    EXPECT_EQ(frame.Order()->GetParamValue("Mine"), "x");
    EXPECT_EQ(ShownForm(), 0);

    frame.OnChangeKind(0);  // keep flag clear: the values go
    EXPECT_EQ(frame.Order()->GetKind(), 0);
    EXPECT_FALSE(frame.Order()->HasParam("Mine"));
    EXPECT_EQ(ShownForm(), kLimitForm);

    frame.Order()->SetAction(1);
    frame.OnChangeKind(0 | 0x10000);  // the kind it has: nothing
    EXPECT_EQ(frame.Order()->GetAction(), 1);
}

TEST_F(OrderWindowTest, OpenedPocketRowLeavesThePocketForTheForm)
{
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    for (const char* account : {"A1", "A2"}) {
        orders::COrderData o(services);
        o.SetKind(0);
        o.SetParam("FirmAccount", std::string_view(account));
        o.SetParam("BuySell", std::string_view("S"));
        std::string text;
        o.SaveToString(text);
        ASSERT_FALSE(text.empty());
        pocket.texts.push_back(text);
    }
    frame.GetPocketView()->Reload();
    emit frame.GetPocketView()->Grid().RowActivated(1);
    ASSERT_EQ(pocket.texts.size(), 1u);
    EXPECT_EQ(frame.GetPocketView()->Grid().RowCount(), 1);
    EXPECT_EQ(frame.GetPocketView()->Grid().Text(0, 2), "A1");
    EXPECT_EQ(frame.Order()->GetParamValue("FirmAccount"), "A2");
    EXPECT_EQ(ShownForm(), kLimitForm);
}

// The order's own forms in a window of their own.
struct OrderWindowForms : WindowParts {
    OrderWindowForms()
    {
        RegisterStockOrderForm(forms);
        RegisterFastOrderForm(forms);
        RegisterRepoOrderForms(forms);
        RegisterSwapOrderForms(forms);
    }
};

// The order's own forms in the window: what is typed into one goes with the
// order to the form of the kind chosen next, and the replaced form, deleted
// later, writes nothing more into the order.
TEST_F(OrderWindowForms, TypedValuesFollowTheOrderToTheNextKindsForm)
{
    CTRowSet& securities = orders::test::MakeTable(services.serverTables, "SECURITIES", {{"ETC_BID"}, {"ETC_OFFER"}});
    orders::test::AddRow(securities, "TQBRSBER        ", {{"ETC_BID", "100"}, {"ETC_OFFER", "101"}});
    auto order = std::make_unique<orders::COrderData>(services);
    order->SetKind(0);
    order->SetParam("SecurityKey", std::string_view("TQBRSBER        "));
    frame.ShowOrder(std::move(order), "CFormOrderOrder");
    ui::Form* stock = frame.GetFormView()->GetForm();
    ASSERT_EQ(stock->FormId(), kStockOrderFormId);
    ui::testing::Type(*stock, ids::kQuantity, "7");

    frame.OnChangeKind(2 | 0x10000);
    auto* fast = dynamic_cast<OrderFormWidget*>(frame.GetFormView()->GetForm());
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->FormId(), kFastOrderFormId);
    EXPECT_EQ(frame.Order()->GetParamValue("Volume"), "7");
    EXPECT_EQ(fast->Text(ids::kQuantity), "7");
    ui::testing::Type(*fast, ids::kQuantity, "3");
    fast->Presenter().SaveToOrder();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.Order()->GetKind(), 2);
    EXPECT_EQ(frame.Order()->GetParamValue("Volume"), "3");
}

// Every form hands on what was typed in it to the next kind's form, those
// of REPO with the central counterparty (22) and of the swap (42) as the one
// of REPO with a basket (24): a change of kind keeps every value.
TEST_F(OrderWindowForms, AKindSwitchCarriesTheValuesTypedInEveryForm)
{
    struct Case {
        int kind;
        int control;
        const char* param;
    } const cases[] = {
        {22, ids::kComment, "BrokerRef"}, {24, ids::kComment, "BrokerRef"}, {42, ids::kQuantity, "Volume"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto order = std::make_unique<orders::COrderData>(services);
        order->SetKind(c.kind);
        order->SetParam(c.param, std::string_view("7"));
        frame.ShowOrder(std::move(order), orders::OrderFormClassForKind(c.kind, services));
        ui::Form* form = frame.GetFormView()->GetForm();
        ui::testing::Type(*form, c.control, "8");
        auto* edit = form->findChild<QLineEdit*>(QString::number(c.control));
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text().toStdString(), "8");
        frame.OnChangeKind(0 | 0x10000);
        EXPECT_EQ(frame.Order()->GetKind(), 0);
        EXPECT_EQ(frame.Order()->GetParamValue(c.param), "8");
    }
}

// The session's tariffs address is offered only when it is a web address:
// the server names it, and nothing but the browser may be started from it.
TEST_F(OrderWindowForms, OnlyAWebAddressBecomesTheTariffsLink)
{
    struct Case {
        const char* address;
        bool offered;
    };
    for (const Case& c : {Case{"http://broker.example/t", true}, Case{"HTTPS://broker.example/t", true},
                          Case{"file:///usr/bin/xterm", false}, Case{"/usr/bin/xterm", false}, Case{"", false}}) {
        SCOPED_TRACE(c.address);
        services.session["tariffs_link"] = c.address;
        auto order = std::make_unique<orders::COrderData>(services);
        frame.ShowOrder(std::move(order), "CFormOrderOrder");
        auto* form = dynamic_cast<OrderFormWidget*>(frame.GetFormView()->GetForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->IsVisible(ids::kTariffs), c.offered);
        shell.urls.clear();
        form->Presenter().OnCommand(ids::kTariffs);
        EXPECT_EQ(shell.urls.size(), c.offered ? 1u : 0u);
    }
}

// Counts the close events a window gets.
struct CloseCounter : QObject {
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close) ++closes;
        return false;
    }
};

// After a successful send the window closes when "AutoCloseOrder" is on and
// stays when it is off; a window hidden for the send closes either way.
TEST_F(OrderWindowTest, AfterASendTheWindowClosesAsAutoCloseOrderSays)
{
    CloseCounter counter;
    frame.installEventFilter(&counter);
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    frame.show();
    send.autoClose = false;
    frame.CloseAfterSend();
    EXPECT_EQ(counter.closes, 0);
    EXPECT_TRUE(frame.isVisible());
    send.autoClose = true;
    frame.CloseAfterSend();
    EXPECT_EQ(counter.closes, 1);

    frame.show();
    send.autoClose = false;
    frame.HideWindow();
    frame.CloseAfterSend();
    EXPECT_EQ(counter.closes, 2);
}

}  // namespace
}  // namespace kestra::orderforms
