// The stock-market form on screen: typed values reach the presenter's
// arithmetic, and "ВВОД" sends the order through the host.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/tables/CTableProcess.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;

// One object stands in for everything a form needs around it: the window it sits in, the way
// orders go out, the confirmations and the window's commands. A form asks it for the order and, on
// a send, for the services, which lead back to the same object. What would leave the terminal is
// kept in `sent` and `pocket` for the test to read.
class Host : public IOrderFormHost,
             public orders::OrderSendServices,
             public orders::IOrderConfirmation,
             public orders::IRiskConfirmation,
             public orders::IOrderWindowCommands {
public:
    // Not owned, and null until a test sets it. The order must be set before a form is made and
    // must outlive the form, which still writes to it as it ends.
    COrderData* order = nullptr;
    // One element is one command with its arguments, appended in the order sent and not cleared
    // between sends, so the size counts the commands since the host was made.
    std::vector<std::vector<std::string>> sent;
    std::vector<std::string> pocket;
    COrderData* Order() override { return order; }
    orders::OrderSendServices& SendServices() override { return *this; }
    orders::IOrderWindowCommands& WindowCommands() override { return *this; }
    // This and the two closes below do nothing, so a form stays usable after a send and a test can
    // read it or click again.
    void HideWindow() override {}
    void CloseAfterSend() override {}
    void Close() override {}
    std::string TariffsLink() const override { return {}; }
    bool OpenAddress(const std::string&) override { return false; }
    bool IsLoggedIn() const override { return true; }
    bool DelayedOrders() const override { return false; }
    bool SubmitFlag() const override { return false; }
    bool AutoCloseOrder() const override { return true; }
    const orders::RiskCheck* Risk() const override { return nullptr; }
    orders::IOrderConfirmation& Confirmation() override { return *this; }
    orders::IRiskConfirmation& RiskConfirmation() override { return *this; }
    std::uint64_t Connection() const override { return 1; }
    // Takes the arguments over by move and reports success whatever the commands are; the
    // connection number is not looked at.
    orders::CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands, std::uint64_t) override
    {
        for (std::vector<std::string>& args : commands)
            sent.push_back(std::move(args));
        return orders::CommandsSent::Sent;
    }
    bool SendingHeld() const override { return false; }
    std::string SigningTold() override { return {}; }
    void ShowSigningFailure(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    void ShowError(const std::string&) override {}
    void AppendToPocket(const std::string& text) override { pocket.push_back(text); }
    // Answers at once without a dialog, so a click on a send button runs through to
    // `SendOrderCommands` within the test.
    orders::ConfirmAnswer Confirm(COrderData&, const orders::TransactionBuild&, bool, bool) override
    {
        return orders::ConfirmAnswer::Ok;
    }
    bool ConfirmRisks(const std::string&, const std::string&, const orders::RiskAnswer&) override { return true; }
    void PostCommand(unsigned, unsigned) override {}
};

// The stock form as the window's registry makes it for the host's order,
// past its first update.
std::unique_ptr<ui::Form> MakeStockForm(Host& host)
{
    // The registry lives only for this call; the form made from it belongs to the caller.
    OrderFormRegistry table;
    RegisterStockOrderForm(table);
    std::unique_ptr<ui::Form> made = table.Create("CFormOrderOrder", host);
    // The cast holds because the name asked for is the one the stock form is registered under. A
    // form that was not made is returned as null for the caller to assert on.
    if (made) static_cast<StockOrderForm*>(made.get())->OnInitialUpdate();
    return made;
}

TEST(StockOrderFormView, TypedQuantityGivesTheSumAndSendGoesOut)
{
    orders::test::FakeOrderServices services;
    orders::test::ListSberForC1(services, "10");
    COrderData order(services);
    order.SetLotSize(10);
    // The key is sixteen characters, the board's four and then the code padded with spaces to
    // twelve. The values are set before the form is made, so that its first update finds them.
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SecurityKey", "TQBRSBER        "}, {"FirmAccount", "L01"}, {"Account", "C1"}})
        order.SetParam(n, std::string_view(v));
    Host host;
    host.order = &order;
    std::unique_ptr<ui::Form> made = MakeStockForm(host);
    ASSERT_NE(made, nullptr);
    auto* form = static_cast<StockOrderForm*>(made.get());
    // Nothing has been chosen by hand yet: index 0 here comes from the form's first update
    // matching the order's values to its lists, where -1 would mean no match.
    for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient})
        EXPECT_EQ(form->Control<QComboBox>(id)->currentIndex(), 0) << id;
    form->show();
    ui::testing::Type(*form, ids::kPrice, "12.5");
    ui::testing::Type(*form, ids::kQuantity, "8");
    // Price by lots by lot size: 12.5 x 8 x 10 = 1000. The pieces below leave the price out: 8 x
    // 10 = 80.
    EXPECT_EQ(form->Control<QLineEdit>(ids::kSum)->text(), "1000");
    EXPECT_EQ(form->Text(ids::kTotalPieces), W("= 80 (шт)"));
    // Fatal, since a click on a disabled button does nothing and the checks after it would fail
    // without telling why.
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ui::testing::Click(*form, ids::kSend);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(order.GetParamValue("Volume"), "8");
    EXPECT_EQ(order.GetParamValue("Price"), "12.5");
    // The form's end hands its values to the order.
    ui::testing::Type(*form, ids::kQuantity, "9");
    // The 9 was typed after the send, so it cannot have reached the order with the command. The
    // order is declared before the form and is still there to be read.
    made.reset();
    EXPECT_EQ(order.GetParamValue("Volume"), "9");
}

// A new order's stock form on screen.
struct StockFormShown : ::testing::Test {
    // The order of these members matters: the order uses the services, the host points to the
    // order and the form uses the host, so destruction in reverse takes the form away first.
    orders::test::FakeOrderServices services;
    COrderData order{services};
    Host host;
    std::unique_ptr<ui::Form> made;
    // The same form as `made`, typed; valid only as long as `made` holds it.
    StockOrderForm* form = nullptr;

    // A fatal failure here keeps the test's body from running, so the tests may use `form` without
    // checking it.
    void SetUp() override
    {
        host.order = &order;
        made = MakeStockForm(host);
        ASSERT_NE(made, nullptr);
        form = static_cast<StockOrderForm*>(made.get());
        form->show();
    }
};

// A button moved to an x left of another button of its row comes before
// it; moved back to the right, it follows it again, wider by its growth.
TEST_F(StockFormShown, MovedButtonsStandInTheOrderOfTheirX)
{
    form->Show(ids::kWithdraw, true);  // a new order's form hides it
    auto* send = form->Control<QPushButton>(ids::kSend);
    auto* withdraw = form->Control<QPushButton>(ids::kWithdraw);
    // Moving a button does not by itself give it new coordinates: the layout has to be worked out
    // again and the events it posts handled before `x()` can be compared.
    const auto settle = [&] {
        form->layout()->activate();
        QCoreApplication::processEvents();
    };
    settle();
    // The starting order is a precondition: if the buttons already stood the other way round, the
    // first move would prove nothing.
    ASSERT_LT(send->x(), withdraw->x());

    form->MoveButton(ids::kWithdraw, 40, 0);
    form->MoveButton(ids::kSend, 165, 0);
    settle();
    EXPECT_LT(withdraw->x(), send->x());

    // Read before the button grows, as the base for the last check: with a hint of 80 the minimum
    // width must come to at least 120.
    const int width = send->sizeHint().width();
    form->MoveButton(ids::kWithdraw, 165, 0);
    form->MoveButton(ids::kSend, 40, 20);
    settle();
    EXPECT_LT(send->x(), withdraw->x());
    EXPECT_GE(send->minimumWidth(), width + 40);
}

// The stop condition's two radios clear each other, as the form pairs them.
TEST_F(StockFormShown, TheStopConditionsRadiosClearEachOther)
{
    // A click works only on a radio that is shown and enabled, whatever the form of a new order
    // makes of these two.
    for (int id : {ids::kStopGreater, ids::kStopLess}) {
        form->Show(id, true);
        form->Enable(id, true);
    }
    // A known start with one on and one off. The clicks then go both ways, so a pairing that
    // clears only one of the two would be caught.
    form->SetChecked(ids::kStopGreater, true);
    form->SetChecked(ids::kStopLess, false);
    ui::testing::Click(*form, ids::kStopLess);
    EXPECT_TRUE(form->Checked(ids::kStopLess));
    EXPECT_FALSE(form->Checked(ids::kStopGreater));
    ui::testing::Click(*form, ids::kStopGreater);
    EXPECT_TRUE(form->Checked(ids::kStopGreater));
    EXPECT_FALSE(form->Checked(ids::kStopLess));
}

// A stock form over an order of kind 8 ("Связанная заявка"), one lot a piece.
struct LinkedOrderForm {
    // Declared in the order they depend on each other, so that the form, which hands its values to
    // the order as it ends, is destroyed before the order.
    orders::test::FakeOrderServices services;
    COrderData order{services};
    Host host;
    std::unique_ptr<StockOrderForm> form;
    // The kind is set and the order given to the host before the form is built, because until then
    // the host's `Order()` returns null. One lot a piece keeps lots and pieces the same number.
    LinkedOrderForm()
    {
        order.SetKind(8);
        order.SetLotSize(1);
        host.order = &order;
        form = std::make_unique<StockOrderForm>(host);
        form->OnInitialUpdate();
    }
};

// "связь >>>" opens the kind's panel beside the form; what is typed there
// enables the form's send and reaches the order.
TEST(StockOrderFormView, LinkButtonOpensThePanelOfTheKind)
{
    LinkedOrderForm linked;
    COrderData& order = linked.order;
    auto& form = linked.form;
    // No instrument, account or client was listed with the services here, so each list gets an
    // item by hand to have something selected.
    for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient}) {
        auto* combo = form->Control<QComboBox>(id);
        combo->addItem("SBER");
        combo->setCurrentIndex(0);
    }
    form->show();
    ui::testing::Type(*form, ids::kPrice, "100");
    ui::testing::Type(*form, ids::kQuantity, "5");
    ui::testing::Type(*form, ids::kStopPrice, "99");
    // The form's own fields are filled and sending is still off. Only the panel's two fields are
    // typed between this check and the one that finds the button enabled.
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());

    ui::testing::Click(*form, ids::kLink);
    // Good only until the link button is pressed again, which replaces the panel; the later lines
    // ask for it anew.
    LinkPanelView* panel = form->OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->FormId(), 242);
    EXPECT_EQ(panel->windowTitle(), QString::fromUtf8("Связанная заявка"));
    EXPECT_TRUE(panel->Checked(ids::link::kSell));  // kind 8 sells
    // `topRight()` is the last pixel inside the form: for a form 400 wide at x 100 it is 499, and
    // the panel stands at 505, one pixel higher than the form's top.
    QPoint corner = form->mapToGlobal(form->rect().topRight());
    EXPECT_EQ(panel->pos(), QPoint(corner.x() + 6, corner.y() - 1));
    ui::testing::Type(*panel, ids::link::kVolume, "5");
    ui::testing::Type(*panel, ids::link::kStopPrice, "95");
    EXPECT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());

    // Pressing again replaces the panel; a kind without a panel shows none.
    ui::testing::Click(*form, ids::kLink);
    ASSERT_NE(form->OpenPanel(), nullptr);
    // Nothing was typed in the new panel, so the 5 was carried over from the one it replaced.
    EXPECT_EQ(form->OpenPanel()->Text(ids::link::kVolume), "5");
    ui::testing::Click(*form->OpenPanel(), ids::link::kClose);
    // A deferred delete waits for an event loop, and the test runs none. Sending those events by
    // hand lets a closed panel really go before it is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->OpenPanel(), nullptr);
    ui::testing::Click(*form, ids::kLink);
    form.reset();  // with its panel open
    EXPECT_EQ(order.GetParamValue("Link_Volume"), "5");
    EXPECT_EQ(order.GetParamValue("Link_StopPrice"), "95");
}

// The panel is made for its kind: another kind chosen in the form closes it,
// what it held handed to the order first.
TEST(StockOrderFormView, AnotherKindChosenClosesTheLinkPanelKeepingItsValues)
{
    LinkedOrderForm linked;
    COrderData& order = linked.order;
    auto& form = linked.form;
    form->show();
    ui::testing::Click(*form, ids::kLink);
    ASSERT_NE(form->OpenPanel(), nullptr);
    ui::testing::Type(*form->OpenPanel(), ids::link::kVolume, "5");
    ui::testing::Type(*form->OpenPanel(), ids::link::kStopPrice, "95");

    // The order window fills the kinds; here the two that matter.
    auto* kinds = form->Control<QComboBox>(ids::kKind);
    {
        // Clearing and filling a list changes its current index, which the form would take for a
        // choice of kind. The block ends with these braces, so the choice made after them is
        // signalled.
        const QSignalBlocker quiet(kinds);
        kinds->clear();
        // The number beside the text is the order's kind: index 0 stands for 8 and index 1 for 10,
        // which is what the order must have after the choice below.
        kinds->addItem(QString::fromUtf8("Связанная заявка"), 8);
        kinds->addItem(QString::fromUtf8("Плавающий стоп"), 10);
        kinds->setCurrentIndex(0);
    }
    ui::testing::Choose(*form, ids::kKind, 1);
    EXPECT_EQ(order.GetKind(), 10);
    EXPECT_EQ(form->OpenPanel(), nullptr);
    // Opened again, the panel is the new kind's, with the stop price kept.
    ui::testing::Click(*form, ids::kLink);
    ASSERT_NE(form->OpenPanel(), nullptr);
    EXPECT_EQ(form->OpenPanel()->windowTitle(), QString::fromUtf8("Плавающий стоп"));
    EXPECT_EQ(form->OpenPanel()->Text(ids::link::kStopPrice), "95");
}

TEST(FastOrderFormView, BuysAtTheBestBidShownBesideTheButtonWithOneClick)
{
    orders::test::FakeOrderServices services;
    orders::test::ListSberForC1(services);
    CTRowSet& securities = orders::test::MakeTable(services.serverTables, "SECURITIES", {{"ETC_BID"}, {"ETC_OFFER"}});
    // The row has the same key as the order's `SecurityKey`, padding included; that ties the
    // prices shown on the form to this row.
    orders::test::AddRow(securities, "TQBRSBER        ", {{"ETC_BID", "100"}, {"ETC_OFFER", "101"}});
    COrderData order(services);
    order.SetKind(2);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SecurityKey", "TQBRSBER        "}, {"FirmAccount", "L01"}, {"Account", "C1"}})
        order.SetParam(n, std::string_view(v));
    Host host;
    host.order = &order;
    OrderFormRegistry table;
    RegisterFastOrderForm(table);
    std::unique_ptr<ui::Form> made = table.Create("CFormOrderFast", host);
    ASSERT_NE(made, nullptr);
    auto* form = static_cast<FastOrderForm*>(made.get());
    form->OnInitialUpdate();
    // The lists as the user chose them (the fake model lists nothing).
    auto choose = [&] {
        for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient}) {
            auto* combo = form->Control<QComboBox>(id);
            // Added only to an empty list, so that calling this a second time does not make the
            // lists grow.
            if (combo->count() == 0) combo->addItem("SBER");
            combo->setCurrentIndex(0);
        }
        // Setting an index that is already current signals nothing, so the buttons' state is
        // brought up to date by an explicit call.
        form->Presenter().UpdateControls();
    };
    choose();
    form->show();
    EXPECT_EQ(form->Text(ids::kBestBid), "100");
    EXPECT_EQ(form->Text(ids::kBestOffer), "101");
    ui::testing::Type(*form, ids::kQuantity, "2");
    // Each side's value is its own price by the quantity: 100 x 2 = 200 at the bid and 101 x 2 =
    // 202 at the offer.
    EXPECT_EQ(form->Text(ids::kBidValue), "200");
    EXPECT_EQ(form->Text(ids::kOfferValue), "202");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kBuyBest)->isEnabled());
    ui::testing::Click(*form, ids::kBuyBest);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(order.GetParamValue("Price"), "100");
    EXPECT_EQ(order.GetParamValue("BuySell"), "B");
    // Chosen again so that the second click does not depend on what the first send left in the
    // lists.
    choose();
    ui::testing::Click(*form, ids::kSellBest);
    ASSERT_EQ(host.sent.size(), 2u);
    // The same order is used for both sends, so its price and side are now those of the second:
    // 101 and "S" in place of 100 and "B".
    EXPECT_EQ(order.GetParamValue("Price"), "101");
    EXPECT_EQ(order.GetParamValue("BuySell"), "S");
}

// The form follows the instruments table: a change of its instrument's row
// posted by the table shows the new best price; the form's end unsubscribes.
TEST(FastOrderFormView, FollowsTheInstrumentsTable)
{
    orders::test::FakeOrderServices services;
    orders::test::ListSberForC1(services);
    CTRowSet& securities = orders::test::MakeTable(services.serverTables, "SECURITIES", {{"ETC_BID"}, {"ETC_OFFER"}});
    CTRow& row = orders::test::AddRow(securities, "TQBRSBER        ", {{"ETC_BID", "100"}, {"ETC_OFFER", "101"}});
    auto process = std::make_shared<CTableProcess>();
    // Must be in place before the form is made, which subscribes to it by the end of its first
    // update. The test keeps its own share so that it can count the subscribers after the form is
    // gone.
    services.serverProcesses["SECURITIES"] = process;
    COrderData order(services);
    order.SetKind(2);
    order.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
    Host host;
    host.order = &order;
    auto form = std::make_unique<FastOrderForm>(host);
    form->OnInitialUpdate();
    EXPECT_EQ(process->GetSubscriberCount(), 1);
    EXPECT_EQ(form->Text(ids::kBestOffer), "101");
    // Written with a digit group's space: the form and the order must both get it as 102.
    row.SetTextByName("ETC_OFFER", "1 02");
    // The row is marked before the views are notified, so that the notice finds it changed.
    row.SetChanged(true);
    process->NotifyViews(CTableProcess::kRowsChanged);
    // The notice is posted, not delivered on the spot; without this the form would still show 101.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form->Text(ids::kBestOffer), "102");
    EXPECT_EQ(order.GetParamValue("EtcOffer"), "102");
    form.reset();
    // A subscription left behind would have the table notify a form that no longer exists.
    EXPECT_EQ(process->GetSubscriberCount(), 0);
}

}  // namespace
}  // namespace kestra::orderforms
