// The terminal as main puts it together against the trading double. With
// order signing on, an order whose signing fails (a key that does not match
// its certificate) is not sent and not lost: the form stays open with what
// the trader typed, the pocket keeps its entry, and the double receives
// nothing of it. A change that goes as a withdrawal and a new order is built
// whole before the withdrawal goes: a new order that is refused withdraws
// nothing.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/SelectCertDlg.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"
#include "tests/terminal/orderforms/SigningOnDouble.h"
#include "tests/terminal/orderforms/TypedAtFocus.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace kestra::orderforms {
namespace {

const std::string kKdre = "TQBRKDRE        ";
// The demo client's own order on KDRE that the double starts with, open.
const std::string kOwnOrder = "900001";

// The key beside the certificate is another key.
struct KeyNotMatchingOnDouble : SigningOnDouble {
    void WriteKey(const std::filesystem::path& file) override
    {
        test::WriteKeyPem(file, test::MakeIdentity("Someone else").key.get());
    }
};

// F2 on KDRE, a buy of 7 at the last price typed, Enter, the order
// confirmed: the signing fails. Nothing went, so the window stays open with
// the order as typed; one box over it says at once that the order was not
// sent, the signer's cause and that signing is off. Enter again before the
// trader has closed it sends nothing and asks nothing; once he has, the
// order goes, unsigned.
TEST_F(KeyNotMatchingOnDouble, TheFormOfAnOrderWhoseSigningFailsStaysOpenWithWhatWasTyped)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kStockOrderFormId);
    const std::string price = PriceText(Last("KDRE"));
    ASSERT_TRUE(TypeAtFocus(*form, ids::kPrice, price));
    ASSERT_TRUE(TypeAtFocus(*form, ids::kQuantity, "7"));
    const std::size_t aside = boxes.asideCalls.size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(NextCommandRead());

    EXPECT_EQ(OrderCommands(), std::vector<std::string>{}) << "the double received the order";
    ASSERT_EQ(orders->Window().Window(), window) << "the window closed as after a send";
    EXPECT_TRUE(window->GetParentFrame()->isVisible());
    EXPECT_EQ(form->Text(ids::kPrice), price);
    EXPECT_EQ(form->Text(ids::kQuantity), "7");
    EXPECT_TRUE(form->Checked(ids::kBuy));
    const std::vector<std::string> journal = Journal();
    EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                           [](const std::string& line) {
                               return line.starts_with(
                                   W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: "));
                           }),
              journal.end());

    // One box, at once, standing over the order window.
    ASSERT_EQ(boxes.asideCalls.size(), aside + 1) << "not one box";
    const std::string box = boxes.asideCalls[aside].text;
    EXPECT_TRUE(
        box.starts_with(W("Заявка не отправлена: не удалось подписать заявку\nНевозможно подписать заявку.\nОшибка ")))
        << cp1251::ToUtf8(box);
    EXPECT_TRUE(box.ends_with(W("\nОшибка при отправке подписанной заявки. Подпись заявок отключена")))
        << cp1251::ToUtf8(box);
    EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 3) << cp1251::ToUtf8(box);
    const std::vector<ui::MessageBoxRequest> open = boxes.OpenAside();
    ASSERT_FALSE(open.empty());
    ASSERT_EQ(open.back().text, box) << "the box is not standing";
    EXPECT_EQ(boxes.OpenAsideOver().back(), window->window());
    EXPECT_FALSE(Settings().Config().Main().signTrans);

    // Enter again, the box unanswered: nothing is asked, nothing goes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderCommands(), std::vector<std::string>{}) << "the order went before the trader had read the box";
    EXPECT_EQ(boxes.asideCalls.size(), aside + 1) << "another box came";

    // Read and closed: the order goes, unsigned.
    ASSERT_TRUE(boxes.ClickAside(open.size() - 1));
    script.Answer(IDD_SUBMIT, ui::IDOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderCommands().size() == 1; }, kWaitMs)) << "the order did not go";
    EXPECT_EQ(OrderCommands()[0].find(kSignedPrefix), std::string::npos) << OrderCommands()[0];
}

// An entry of the pocket executed while the key does not match: its signing
// fails, nothing of it went, and it stays in the pocket.
TEST_F(KeyNotMatchingOnDouble, APocketEntryWhoseSigningFailsStaysInThePocket)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    Pocket pocket{*window};
    const std::unique_ptr<orders::COrderData> first = Buy("3");
    ASSERT_TRUE(orders::PutToPocket(*first, orders->Sender()));
    ASSERT_EQ(pocket.Grid().RowCount(), 1);
    const std::vector<std::string> entries = Store().GetPocketTexts();

    pocket.ExecuteAll(script);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderCommands(), std::vector<std::string>{}) << "the double received the order";
    EXPECT_EQ(Store().GetPocketTexts(), entries) << "what did not go left the pocket";
    EXPECT_EQ(pocket.Grid().RowCount(), 1);
    EXPECT_FALSE(Settings().Config().Main().signTrans);
}

// The user may only send orders to be confirmed.
struct SplitChangeOnDouble : OrdersOnDouble {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("only_confirmtrans", "1"); }
};

// A change of the own order from the pocket whose new order is refused (a
// price with a decimal too many, the order's instrument gone in a new
// session) withdraws nothing: the trader reads why, the double receives
// nothing, the own order stays open and the entry stays, the change it was.
TEST_F(SplitChangeOnDouble, ANewOrderRefusedWithdrawsNothing)
{
    struct Case {
        const char* title;
        bool instrumentGone;
        std::string price;
        std::string refused;
    };
    const std::string last = PriceText(Last("KDRE"));
    const Case cases[] = {
        {"a price with a decimal too many", false, last + "5",
         W("Заявка не отправлена: Недопустимое значение \"") + last + "5" + W("\" в поле \"Цена\"")},
        {"the order's instrument gone", true, last,
         W("Заявка не отправлена: Инструмент KDRE (TQBR) больше не доступен")},
    };
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    Pocket pocket{*window};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.instrumentGone) {
            ASSERT_TRUE(ServeWithoutInstrument("KDRE"));
            ReconnectAndRefill();
            if (HasFatalFailure()) return;
        }
        orders::COrderData change(orders->Services());
        orders::test::MakeDemoLimitBuy(change, kKdre, c.price, "4");
        change.SetAction(orders::kActionChange);
        change.SetParam("OrderNum", kOwnOrder);
        Store().ClearPocket();
        window->GetPocketView()->Reload();
        ASSERT_TRUE(orders::PutToPocket(change, orders->Sender()));
        const std::vector<std::string> entries = Store().GetPocketTexts();
        ASSERT_EQ(pocket.Grid().RowCount(), 1);
        Mark();
        const std::size_t shown = boxes.calls.size();

        pocket.ExecuteAll(script);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        ASSERT_EQ(boxes.calls.size(), shown + 1);
        EXPECT_EQ(boxes.calls.back().text, c.refused);
        EXPECT_EQ(Journal().back(), c.refused);
        ASSERT_TRUE(NextCommandRead());
        EXPECT_TRUE(Received("WD_ORDER_BY_NUMBER").empty()) << "the own order was withdrawn";
        EXPECT_TRUE(Received("ORDER").empty());
        EXPECT_EQ(Store().GetPocketTexts(), entries) << "the entry did not stay the change it was";
        // Its row: the key, the number, the time, the state (open) and the rest.
        const std::vector<std::string> own = OwnOrders();
        const auto row = std::find_if(own.begin(), own.end(), [](const std::string& r) {
            return r.find("^" + kOwnOrder + "^") != std::string::npos;
        });
        ASSERT_NE(row, own.end());
        EXPECT_NE(row->find("^" + kOwnOrder + "^100512^O^"), std::string::npos) << *row;
    }
}

}  // namespace
}  // namespace kestra::orderforms
