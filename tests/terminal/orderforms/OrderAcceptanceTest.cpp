// The stock-market forms as a trader uses them in the terminal as main puts
// it together: values typed into the real edits, malformed ones among them,
// "ВВОД" or a best-price button pressed, and what the trading-server double
// read from the text it received, field by field. A value that is no number
// of its field never reaches the double.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/FormDates.h"
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

// Hundredths as a price field of nine digits with two decimals (D 9.2).
std::string D9(std::int64_t hundredths)
{
    std::string digits = std::to_string(hundredths);
    return std::string(9 - digits.size(), '0') + digits;
}

std::string N10(int n)
{
    std::string digits = std::to_string(n);
    return std::string(10 - digits.size(), '0') + digits;
}

struct OrderAcceptance : OrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override { ListShortClient(market); }
    // The order window on a new order (F2), switched to `kind`, on KDRE as
    // chosen in the form's own instrument list; a stop order for the client
    // whose code fits its text's five characters, as chosen in the client list.
    OrderFormWidget* StockForm(int kind)
    {
        COrderFrame* frame = NewOrder();
        if (!frame) return nullptr;
        if (kind != 0) frame->OnChangeKind(static_cast<unsigned>(kind) | 0x10000);
        auto* form = dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm());
        if (!form) return nullptr;
        const int kdre = IndexOf(*form, ids::kSecurity, "Кедр-Энерго - Акции");
        EXPECT_GE(kdre, 0) << "the instrument is listed";
        ui::testing::Choose(*form, ids::kSecurity, kdre);
        if (kind >= 7 && kind <= 10) {
            auto* clients = form->Control<QComboBox>(ids::kClient);
            int shortClient = -1;
            for (int i = 0; clients && i < clients->count() && shortClient < 0; ++i)
                if (clients->itemText(i).startsWith("MK005")) shortClient = i;
            EXPECT_GE(shortClient, 0) << "the client is listed";
            ui::testing::Choose(*form, ids::kClient, shortClient);
        }
        return form;
    }
    // Types a text as a user would and tells what the edit holds then.
    static std::string Typed(ui::Form& form, int id, const char* text)
    {
        ui::testing::Type(form, id, text);
        return form.Control<QLineEdit>(id)->text().toStdString();
    }
    void Send(ui::Form& form, int button)
    {
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(form, button);
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    }
    // Presses the button and gives the one transaction the double read then
    // (an empty one when none arrived).
    testing::Transaction SendAndRead(ui::Form& form, int button)
    {
        const std::size_t from = ReceivedCount(*group);
        Send(form, button);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > from; }, kWaitMs));
        const std::vector<testing::Transaction> got = ParsedByDouble(*group, from);
        EXPECT_EQ(got.size(), 1u);
        if (got.empty()) return {};
        EXPECT_TRUE(got[0].ok) << got[0].text;
        return got[0];
    }
    void ExpectNoMalformedNumber()
    {
        for (const testing::Transaction& t : ParsedByDouble(*group))
            EXPECT_EQ(MalformedNumberField(t), "") << t.name << " " << t.text;
    }
};

TEST_F(OrderAcceptance, StockFormLimitOrderGoesOutAsTyped)
{
    OrderFormWidget* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    const std::int64_t last = Last("KDRE");
    // Typing what no lot count is: the letter O, a fraction, a sign.
    EXPECT_EQ(Typed(*form, ids::kQuantity, "1O"), "1");
    EXPECT_EQ(Typed(*form, ids::kQuantity, "1.5"), "15");
    EXPECT_EQ(Typed(*form, ids::kQuantity, "-7"), "7");
    // KDRE has two decimals: a third is refused, and so are a sign and letters.
    EXPECT_EQ(Typed(*form, ids::kPrice, "145.305"), "145.30");
    EXPECT_EQ(Typed(*form, ids::kPrice, "+145"), "145");
    EXPECT_EQ(Typed(*form, ids::kPrice, "14x5"), "145");
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, ids::kQuantity, "12");
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const testing::Transaction t = SendAndRead(*form, ids::kSend);
    EXPECT_EQ(t.name, "ORDER");
    EXPECT_EQ(t.Field("BuySell"), "S");
    EXPECT_EQ(t.Field("MarketLimit"), "L");
    EXPECT_EQ(t.Field("Board"), "TQBR");
    EXPECT_EQ(t.Trimmed("Code"), "KDRE");
    EXPECT_EQ(t.Field("Price"), D9(last));
    EXPECT_EQ(t.Field("Volume"), N10(12));
    ExpectNoMalformedNumber();
}

// A price that came from elsewhere (a table row, the pocket) and is no
// number of its field: the form names it and "ВВОД" stays disabled, so
// nothing reaches the double.
TEST_F(OrderAcceptance, AMalformedValueFromTheOrderIsNamedAndNeverSent)
{
    // An order whose values came from a table row, the last of them no price.
    OrderFormWidget* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    COrderFrame* frame = window->Window();
    auto order = std::make_unique<orders::COrderData>(*services);
    order->CopyFrom(*frame->Order());
    order->SetParam("Volume", std::string_view("3"));
    order->SetParam("Price", std::string_view("145.3x"));
    window->ShowOrder(std::move(order), "CFormOrderOrder");
    form = dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Text(ids::kPrice), "145.3x") << "shown as it came";
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ASSERT_NE(form->Control<QLabel>(kProblemLineId), nullptr);
    EXPECT_EQ(form->Text(kProblemLineId), W("Недопустимое значение в поле \"Цена\""));
    const std::size_t from = ReceivedCount(*group);
    ui::testing::Click(*form, ids::kSend);
    // The pocket refuses it too when it is executed from there, and keeps it.
    frame->Order()->SetParam("Price", std::string_view("+145.3"));
    COrderPortfolioView* pocket = frame->GetPocketView();
    const int rows = pocket->Grid().RowCount();
    ASSERT_TRUE(orders::PutToPocket(*frame->Order(), orders->Sender()));
    ASSERT_EQ(pocket->Grid().RowCount(), rows + 1);
    pocket->Grid().SelectRows({rows});
    boxes.Script(ui::IDYES);
    pocket->OnCommand(ID_POCKET_EXECUTE);
    EXPECT_EQ(pocket->Grid().RowCount(), rows + 1) << "what could not go stays in the pocket";
    // Typing a price there puts a number in its place: then it goes.
    ui::testing::Type(*form, ids::kPrice, PriceText(Last("KDRE")));
    EXPECT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    EXPECT_EQ(form->Text(kProblemLineId), "");
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), from);
}

// A price typed with a decimal comma is shown by the confirmation as its
// text carries it, with the instrument's decimals, «285,50», never with a
// digit group among its decimals; the order goes with it.
TEST_F(OrderAcceptance, TheConfirmationShowsAPriceAsTyped)
{
    OrderFormWidget* form = StockForm(0);
    ASSERT_NE(form, nullptr);
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, ids::kQuantity, "10");
    ui::testing::Type(*form, ids::kPrice, "285,5");
    ASSERT_EQ(form->Text(ids::kPrice), "285,5");
    std::string price = "(no line)";
    script.OnDialog(IDD_SUBMIT, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->Text(r, 0) == W("Цена")) price = list->Text(r, 1);
        ui::testing::Click(d, ui::IDOK);
    });
    const std::size_t from = ReceivedCount(*group);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(price, "285,50");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > from; }, kWaitMs));
    ExpectReadOne(*group, {{"Price", "000028550"}, {"Volume", "0000000010"}}, from);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(OrderAcceptance, StopOrderIsValidUntilTodayUnlessTheDateSaysOtherwise)
{
    OrderFormWidget* form = StockForm(7);
    ASSERT_NE(form, nullptr);
    const std::int64_t last = Last("KDRE");
    EXPECT_EQ(form->Text(ids::kStopDate), TodayText());
    EXPECT_EQ(Typed(*form, ids::kStopPrice, "14O"), "14");
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, ids::kQuantity, "4");
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ui::testing::Click(*form, ids::kStopGreater);
    ui::testing::Type(*form, ids::kStopPrice, PriceText(last + 20));
    const testing::Transaction t = SendAndRead(*form, ids::kSend);
    EXPECT_EQ(t.name, "STOP_ORDER");
    EXPECT_EQ(t.Field("BuySell"), "B");
    EXPECT_EQ(t.Field("Price"), D9(last));
    EXPECT_EQ(t.Field("Volume"), N10(4));
    EXPECT_EQ(t.Field("StopCondition"), "G");
    EXPECT_EQ(t.Field("StopPrice"), D9(last + 20));
    EXPECT_EQ(t.Field("StopDate"), TodayText());
    ExpectNoMalformedNumber();
}

TEST_F(OrderAcceptance, LinkedOrderCarriesItsPanelsValues)
{
    auto* form = dynamic_cast<StockOrderForm*>(StockForm(8));
    ASSERT_NE(form, nullptr);
    const std::int64_t last = Last("KDRE");
    ui::testing::Type(*form, ids::kPrice, PriceText(last));
    ui::testing::Type(*form, ids::kQuantity, "5");
    ui::testing::Type(*form, ids::kStopPrice, PriceText(last - 50));
    ui::testing::Click(*form, ids::kLink);
    LinkPanelView* panel = form->OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Typed(*panel, ids::link::kVolume, "2.5"), "25");
    EXPECT_EQ(Typed(*panel, ids::link::kStopPrice, "1.234"), "1.23");
    ui::testing::Type(*panel, ids::link::kVolume, "5");
    ui::testing::Type(*panel, ids::link::kStopPrice, PriceText(last + 100));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const testing::Transaction t = SendAndRead(*form, ids::kSend);
    EXPECT_EQ(t.name, "BIND_ORDER");
    EXPECT_EQ(t.Field("BuySell"), "S");
    EXPECT_EQ(t.Field("StopCondition"), "L");
    EXPECT_EQ(t.Field("StopPrice"), D9(last - 50));
    EXPECT_EQ(t.Field("StopDate"), TodayText());
    EXPECT_EQ(t.Field("LinkCondition"), "G");
    EXPECT_EQ(t.Field("LinkPrice"), D9(last + 100));
    EXPECT_EQ(t.Field("LinkBuySell"), "S");
    EXPECT_EQ(t.Field("LinkVolume"), N10(5));
    ExpectNoMalformedNumber();
}

// A linked order brought back from the pocket whose text also carries a
// malformed value of the third order only the execution-conditions kind has:
// the linked-order panel neither shows nor sends it, so it holds nothing up.
TEST_F(OrderAcceptance, ALinkedOrderIsNotHeldUpByAnotherKindsLinkValue)
{
    OrderFormWidget* form = StockForm(8);
    ASSERT_NE(form, nullptr);
    COrderFrame* frame = window->Window();
    const std::int64_t last = Last("KDRE");
    auto order = std::make_unique<orders::COrderData>(*services);
    order->CopyFrom(*frame->Order());
    for (auto [name, value] : {std::pair<const char*, std::string>{"Price", PriceText(last)},
                               {"Volume", "5"},
                               {"StopPrice", PriceText(last - 50)},
                               {"Link_Volume", "5"},
                               {"Link_StopPrice", PriceText(last + 100)},
                               {"Link_Volume2", "1O"},
                               {"Link_StopPrice2", "12.5x"}})
        order->SetParam(name, std::string_view(value));
    window->ShowOrder(std::move(order), "CFormOrderOrder");
    form = dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(frame->Order()->GetKind(), 8);
    EXPECT_EQ(form->Text(kProblemLineId), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const testing::Transaction t = SendAndRead(*form, ids::kSend);
    EXPECT_EQ(t.name, "BIND_ORDER");
    EXPECT_EQ(t.Field("LinkPrice"), D9(last + 100));
    EXPECT_EQ(t.Field("LinkVolume"), N10(5));
    ExpectNoMalformedNumber();
}

TEST_F(OrderAcceptance, FastFormTradesAtThePricesShownBesideItsButtons)
{
    auto* form = dynamic_cast<FastOrderForm*>(StockForm(2));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->Text(ids::kBestOffer).find_first_of("0123456789") != std::string::npos; }, kWaitMs));
    EXPECT_EQ(Typed(*form, ids::kQuantity, "2O"), "2");
    EXPECT_EQ(Typed(*form, ids::kQuantity, "0.5"), "5");
    ui::testing::Type(*form, ids::kQuantity, "2");
    // The prices as the form shows them beside the buttons, as hundredths.
    auto hundredths = [](std::string text) {
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c;
        return std::stoll(digits);
    };
    const std::int64_t bid = hundredths(form->Text(ids::kBestBid)), offer = hundredths(form->Text(ids::kBestOffer));
    const testing::Transaction buy = SendAndRead(*form, ids::kBuyBest);
    EXPECT_EQ(buy.Field("BuySell"), "B");
    EXPECT_EQ(buy.Field("Price"), D9(bid));
    EXPECT_EQ(buy.Field("Volume"), N10(2));
    const testing::Transaction sell = SendAndRead(*form, ids::kSellBest);
    EXPECT_EQ(sell.Field("BuySell"), "S");
    EXPECT_EQ(sell.Field("Price"), D9(offer));
    ExpectNoMalformedNumber();
}

}  // namespace
}  // namespace kestra::orderforms
