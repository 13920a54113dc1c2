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

#include <string>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/FormDates.h"
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"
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
        return BackFromThePocketWith(frame, form, {{param, std::string(value)}});
    }
    // The same with several values stored so.
    OrderFormWidget* BackFromThePocketWith(COrderFrame& frame, OrderFormWidget& form,
                                           const std::vector<std::pair<const char*, std::string>>& values)
    {
        return FromThePocket(frame, KeptWith(frame, form, values), orders->Sender());
    }
    // The form's order as the pocket keeps it with the values stored so.
    orders::COrderData KeptWith(COrderFrame& frame, OrderFormWidget& form,
                                const std::vector<std::pair<const char*, std::string>>& values)
    {
        form.Presenter().SaveToOrder();
        orders::COrderData kept(*services);
        kept.CopyFrom(*frame.Order());
        for (const auto& [param, value] : values)
            kept.SetParam(param, value);
        return kept;
    }

    // A new order by execution on KDRE for the client of five characters
    // its text takes, as the trader fills it in: a buy of 4 lots at the
    // last price, stopped above it, and its linked sale of 5 lots below it.
    // The form it is shown in, or null.
    StockOrderForm* FillAnOrderByExecution(COrderFrame& frame)
    {
        frame.OnChangeKind(9 | 0x10000);
        auto* form = dynamic_cast<StockOrderForm*>(frame.GetFormView()->GetForm());
        if (!form) return nullptr;
        ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "Кедр-Энерго - Акции"));
        if (auto* clients = form->Control<QComboBox>(ids::kClient))
            for (int i = 0; i < clients->count(); ++i)
                if (clients->itemText(i).startsWith("MK005")) {
                    ui::testing::Choose(*form, ids::kClient, i);
                    break;
                }
        const std::int64_t last = Last("KDRE");
        ui::testing::Click(*form, ids::kBuy);
        ui::testing::Type(*form, ids::kQuantity, "4");
        ui::testing::Type(*form, ids::kPrice, PriceText(last));
        ui::testing::Click(*form, ids::kStopGreater);
        ui::testing::Type(*form, ids::kStopPrice, PriceText(last + 20));
        if (!form->OpenPanel()) ui::testing::Click(*form, ids::kLink);
        LinkPanelView* panel = form->OpenPanel();
        if (!panel) return nullptr;
        ui::testing::Click(*panel, ids::link::kSell2);
        ui::testing::Click(*panel, ids::link::kLess2);
        ui::testing::Type(*panel, ids::link::kVolume2, "5");
        ui::testing::Type(*panel, ids::link::kStopPrice2, PriceText(last - 30));
        return form;
    }
    // The third order's values of an order by execution, stored with
    // `third` as its "Link_Ext2" and a comparison the build refuses.
    std::vector<std::pair<const char*, std::string>> ThirdOrderWithAComparisonRefused(const char* third)
    {
        return {{"Link_Ext2", third},
                {"Link_BuySell2", "S"},
                {"Link_Volume2", "2"},
                {"Link_StopPrice2", PriceText(Last("KDRE") + 40)},
                {"Link_Compare2", "X"}};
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

// An order by execution kept in the pocket with a comparison of its third
// order the build refuses ("X"), taken back into its form. Without the third
// order it writes none of the third's fields: the form names nothing and the
// order goes as it is, its linked order's text alone. With the third order
// the kind gives both linked orders' sides and comparisons (the second's
// ">=", the third's "<="), and the order goes with those.
TEST_F(StoredValues, AnOrderByExecutionGoesWhateverComparisonItsThirdOrderHolds)
{
    struct Case {
        const char* third;  // the stored "Link_Ext2": "1" without the third order, "2" with it
        const char* name;
        std::vector<std::pair<const char*, const char*>> fields;
    };
    const Case cases[] = {
        {"1", "EXTD_ORDER", {{"LinkCondition", "L"}, {"LinkBuySell", "S"}, {"LinkVolume", "0000000005"}}},
        {"2",
         "COMB_ORDER",
         {{"LinkCondition", "G"},
          {"LinkBuySell", "S"},
          {"LinkVolume", "0000000005"},
          {"LinkCondition2", "L"},
          {"LinkBuySell2", "S"},
          {"LinkVolume2", "0000000002"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        COrderFrame* frame = NewOrder();
        ASSERT_NE(frame, nullptr);
        StockOrderForm* form = FillAnOrderByExecution(*frame);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Control<QPushButton>(ids::kPocket)->isEnabled()) << ProblemSaid(*form);
        OrderFormWidget* back = BackFromThePocketWith(*frame, *form, ThirdOrderWithAComparisonRefused(c.third));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(frame->Order()->GetKind(), 9);
        EXPECT_EQ(ProblemSaid(*back), "");
        ASSERT_TRUE(back->Control<QPushButton>(ids::kSend)->isEnabled());
        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*back, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        // Read whole by the layout of its name: nothing follows the last linked order.
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, before);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(read[0].ok) << read[0].text;
        EXPECT_EQ(read[0].name, c.name);
        EXPECT_EQ(read[0].Trimmed("BuySell"), "B");
        EXPECT_EQ(read[0].Trimmed("StopCondition"), "G");
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(read[0].Trimmed(field), value) << field << " in " << read[0].text;
        EXPECT_EQ(MalformedNumberField(read[0]), "") << read[0].text;
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

// The same order executed from the pocket ("Выполнить операции...") goes as
// the build reads it: without the third order, its linked order's text
// alone; with the third order, the comparisons its kind gives both linked
// orders (the second above the price, the third below it), whatever the
// pocket held of them.
TEST_F(StoredValues, ThePocketExecutesAnOrderByExecutionWithTheComparisonsItsKindGivesTheThirdOrder)
{
    struct Case {
        const char* third;
        const char* name;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    const Case cases[] = {
        {"1", "EXTD_ORDER", {{"BuySell", "B"}, {"LinkCondition", "L"}, {"LinkVolume", "0000000005"}}},
        {"2", "COMB_ORDER", {{"LinkCondition", "G"}, {"LinkCondition2", "L"}, {"LinkBuySell2", "S"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        COrderFrame* frame = NewOrder();
        ASSERT_NE(frame, nullptr);
        StockOrderForm* form = FillAnOrderByExecution(*frame);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Control<QPushButton>(ids::kPocket)->isEnabled()) << ProblemSaid(*form);
        ASSERT_TRUE(
            orders::PutToPocket(KeptWith(*frame, *form, ThirdOrderWithAComparisonRefused(c.third)), orders->Sender()));
        ASSERT_EQ(frame->GetPocketView()->Grid().RowCount(), 1);
        const std::size_t before = ReceivedCount(*group);
        ExecuteWholePocket(*frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, before);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(read[0].ok) << read[0].text;
        EXPECT_EQ(read[0].name, c.name);
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(read[0].Trimmed(field), value) << field << " in " << read[0].text;
        EXPECT_EQ(frame->GetPocketView()->Grid().RowCount(), 0);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kestra::orderforms
