// Orders whose stored date or flag the transaction's build refuses, taken
// from the pocket into their form in the terminal as main puts it together
// against the trading double: the form reads each value as the build does,
// never padding a date into another day or showing a flag as another choice.
// The control shows none and the form names the value; the trader's tab or
// click into a date picker changes nothing, and nothing reaches the double
// until he gives a value, which the form is told of and then sends, as the
// double reads it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/FormDates.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/orders/OrderPocket.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

struct StoredValues : OrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override { ListShortClient(market); }

    // The form's order kept in the pocket with `param` stored as `value`, as
    // a saved pocket edited by hand holds it, and taken back into the form:
    // the form it is shown in, or null.
    OrderFormWidget* BackFromThePocketWith(COrderFrame& frame, OrderFormWidget& form, const char* param,
                                           std::string_view value)
    {
        form.Presenter().SaveToOrder();
        orders::COrderData kept(*services);
        kept.CopyFrom(*frame.Order());
        kept.SetParam(param, value);
        return FromThePocket(frame, kept, orders->Sender());
    }
};

TEST_F(StoredValues, AStopOrdersShortDateIsNamedAndNothingGoesUntilTheTraderPicksOne)
{
    COrderFrame* frame = NewOrder();
    ASSERT_NE(frame, nullptr);
    frame->OnChangeKind(7 | 0x10000);
    auto* form = dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "Кедр-Энерго - Акции"));
    auto* clients = form->Control<QComboBox>(ids::kClient);
    ASSERT_NE(clients, nullptr);
    int shortClient = -1;
    for (int i = 0; i < clients->count() && shortClient < 0; ++i)
        if (clients->itemText(i).startsWith("MK005")) shortClient = i;
    ASSERT_GE(shortClient, 0);
    ui::testing::Choose(*form, ids::kClient, shortClient);
    const std::int64_t last = Last("KDRE");
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, ids::kQuantity, "4");
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ui::testing::Click(*form, ids::kStopGreater);
    ui::testing::Type(*form, ids::kStopPrice, PriceText(last + 20));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kPocket)->isEnabled());

    // The pocket keeps the order with a date written short.
    form = BackFromThePocketWith(*frame, *form, "StopDate", "2026123");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(frame->Order()->GetKind(), 7);
    auto* picker = form->Control<QDateEdit>(ids::kStopDate);
    ASSERT_NE(picker, nullptr);
    const std::string named = W("Недопустимое значение \"2026123\" в поле \"Действует по\"");
    const auto holdsItBack = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(form->Text(ids::kStopDate), "");
        EXPECT_EQ(picker->text(), "");
        EXPECT_EQ(ProblemSaid(*form), named);
        EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        ExpectNothingSent(*this, *form, "a send was asked for with a date nobody gave");
    };
    holdsItBack("loaded");
    ASSERT_TRUE(picker->isEnabled()) << "the trader cannot pick a date";

    // He tabs into the picker, then clicks into it: nothing changes.
    QFocusEvent tabbed(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(picker, &tabbed);
    holdsItBack("tabbed into");
    QTest::mouseClick(picker->findChild<QLineEdit*>(), Qt::LeftButton);
    holdsItBack("clicked into");

    // The up arrow picks today's date, which the form is told of: the order goes with it.
    const std::string before = TodayText();
    QTest::keyClick(picker, Qt::Key_Up);
    const std::string picked = form->Text(ids::kStopDate);
    EXPECT_TRUE(picked == before || picked == TodayText()) << picked;
    EXPECT_EQ(ProblemSaid(*form), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::size_t from = ReceivedCount(*group);
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > from; }, kWaitMs));
    const testing::Transaction t =
        ExpectReadOne(*group, {{"StopDate", picked.c_str()}, {"StopCondition", "G"}, {"BuySell", "B"}}, from);
    EXPECT_EQ(t.name, "STOP_ORDER");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A limit order whose stored side is neither "B" nor "S": neither side is
// checked, the form names the side as the build does, and nothing goes until
// the trader clicks one, never a buy in its place.
TEST_F(StoredValues, AnOrdersSideTheBuildRefusesIsNamedAndNothingGoesUntilTheTraderClicksOne)
{
    COrderFrame* frame = NewOrderOnKdre();
    ASSERT_NE(frame, nullptr);
    auto* form = dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    const std::int64_t last = Last("KDRE");
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, ids::kQuantity, "3");
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kPocket)->isEnabled());
    form = BackFromThePocketWith(*frame, *form, "BuySell", "X");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(frame->Order()->GetKind(), 0);
    EXPECT_FALSE(form->Checked(ids::kBuy));
    EXPECT_FALSE(form->Checked(ids::kSell));
    EXPECT_EQ(ProblemSaid(*form), W("Недопустимое значение \"X\" в поле \"Операция\""));
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::size_t before = ReceivedCount(*group);
    ExpectNothingSent(*this, *form, "a send was asked for with a side nobody gave");

    ui::testing::Click(*form, ids::kSell);
    EXPECT_EQ(ProblemSaid(*form), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
    ExpectReadOne(*group, {{"BuySell", "S"}, {"Volume", "0000000003"}}, before);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
