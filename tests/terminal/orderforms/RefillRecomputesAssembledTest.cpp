// A stock order's form kept open in the terminal as main puts it together
// while the trading double is reconnected with a reference answer in which
// the instrument's lot has grown from 10 to 100: the refill keeps the
// quantity and the price typed and computes the rest again from them with
// the new lot (lot x price x quantity), on the form and in its confirmation.
#include <QLabel>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MainFrame.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"

namespace kestra::orderforms {
namespace {

using kestra::cp1251::FromUtf8;

// A number as the form shows it, without its digit groups.
std::string Digits(std::string text)
{
    std::erase(text, ' ');
    return text;
}

struct LotGrows : OrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override { securities = Reference(market, "securities").rows; }
    void SetUp() override
    {
        OrderFormsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        // The login's own reference notice is handled, and its refill done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->GetMainFrame()->ReferenceNotices() >= 1 && !ui::WorkWaiting(); },
                                    kWaitMs));
    }
    // The instruments again, Кедр-Энерго's lot 100.
    std::vector<std::string> WithTheLotGrown() const
    {
        std::vector<std::string> rows = securities;
        for (std::string& row : rows)
            if (row.starts_with("TQBR^") && row.find("^KDRE^") != std::string::npos)
                row = FromUtf8("TQBR^Акции^KDRE^Кедр-Энерго^100^0.01^2^36000^67200^1^145.30");
        return rows;
    }
    std::string Label(OrderFormWidget& form, int id)
    {
        auto* label = form.Control<QLabel>(id);
        return label ? FromUtf8(label->text().toStdString()) : std::string();
    }
    std::vector<std::string> securities;
};

TEST_F(LotGrows, TheRefillComputesTheSumAndPiecesAgainFromTheQuantityAndPriceTyped)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, ids::kQuantity, "10");
    ui::testing::Type(*form, ids::kPrice, "144.00");
    ASSERT_EQ(Label(*form, ids::kLotSize), W("Размер лота: 10"));
    ASSERT_EQ(Digits(form->Text(ids::kSum)), "14400");

    const unsigned refills = window->Refills();
    ASSERT_TRUE(
        group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows("securities", WithTheLotGrown()); }));
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Refills() > refills; }, kWaitMs)) << "the form was never refilled";

    EXPECT_EQ(Label(*form, ids::kLotSize), W("Размер лота: 100"));
    EXPECT_EQ(form->Text(ids::kQuantity), "10");
    EXPECT_EQ(form->Text(ids::kPrice), "144.00");
    EXPECT_EQ(Digits(form->Text(ids::kSum)), "144000");
    EXPECT_EQ(Label(*form, ids::kTotalPieces), W("= 1 000 (шт)"));

    // The confirmation shows the same.
    std::vector<std::string> confirmed;
    script.OnDialog(IDD_SUBMIT, [&](ui::Dialog& d) {
        auto* params = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        for (int i = 0; params && i < params->RowCount(); ++i)
            confirmed.push_back(params->Text(i, 0) + "=" + Digits(params->Text(i, 1)));
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_NE(std::find(confirmed.begin(), confirmed.end(), W("Сумма=144000")), confirmed.end());
    EXPECT_NE(std::find(confirmed.begin(), confirmed.end(), W("Всего (шт)=1000")), confirmed.end());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
