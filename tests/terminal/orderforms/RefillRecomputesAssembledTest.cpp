// A stock order's form kept open in the terminal as main puts it together
// while the trading double is reconnected with a reference answer in which
// the instrument's lot has grown from 10 to 100: the refill keeps the
// quantity and the price typed and computes the rest again from them with
// the new lot (lot x price x quantity), on the form and in its confirmation.
// The same for a REPO order with the central counterparty, whose sum is
// estimated from the quantity typed and the instrument's base price.
#include <QLabel>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.Refilled(1); }, kWaitMs));
    }
    // The instruments again, the one of the board and code of `utf8` as it
    // gives it.
    std::vector<std::string> WithRow(const char* utf8) const
    {
        const std::string changed = FromUtf8(utf8);
        const auto boardAndCode = [](const std::string& row) {
            const std::size_t board = row.find('^'), name = row.find('^', board + 1);
            return row.substr(0, board) + row.substr(name, row.find('^', name + 1) - name);
        };
        std::vector<std::string> rows = securities;
        for (std::string& row : rows)
            if (boardAndCode(row) == boardAndCode(changed)) row = changed;
        return rows;
    }
    // The instruments again, Кедр-Энерго's lot 100.
    std::vector<std::string> WithTheLotGrown() const
    {
        return WithRow("TQBR^Акции^KDRE^Кедр-Энерго^100^0.01^2^36000^67200^1^145.30");
    }
    // The double reconnected with `rows` as its instruments, and the form's
    // refill done.
    void ReconnectWith(const std::vector<std::string>& rows)
    {
        const std::uint64_t load = Store().GetReferenceLoad();
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows("securities", rows); }));
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.Refilled(load + 1); }, kWaitMs))
            << "the form was never refilled";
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

    ReconnectWith(WithTheLotGrown());
    if (HasFatalFailure()) return;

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
    // The confirmation's sum is the text's price and lots at the lot they now
    // have, exactly, with the price's decimals.
    EXPECT_NE(std::find(confirmed.begin(), confirmed.end(), W("Сумма=144000,00")), confirmed.end());
    EXPECT_NE(std::find(confirmed.begin(), confirmed.end(), W("Всего (шт)=1000")), confirmed.end());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A REPO order with the central counterparty on an instrument of lot 10 and
// base price 300, whose lot grows to 100.
struct RepoLotGrows : LotGrows {
    void EditMarket(testing::MarketData& market) override
    {
        Reference(market, "securities")
            .rows.push_back(FromUtf8("EQRP^РЕПО с ЦК^SU26^OFZ26^10^0.01^2^36000^67200^1000^300"));
        Reference(market, "boards").rows.push_back(FromUtf8("EQRP^РЕПО с ЦК^N^1"));
        Reference(market, "KestraBoards").rows.push_back("EQRP^0^0^0^0^0^0^1");
        LotGrows::EditMarket(market);
    }
};

// The quantity typed: the sum is estimated from it as lot x base price x
// quantity, with a tilde and two decimals, before and after the lot grows.
TEST_F(RepoLotGrows, TheRefillEstimatesTheSumAgainFromTheQuantityTyped)
{
    auto* form = Open(22);
    ASSERT_NE(form, nullptr);
    const int ofz = IndexOf(*form, ids::kSecurity, "OFZ26 - РЕПО с ЦК");
    ASSERT_GE(ofz, 0);
    ui::testing::Choose(*form, ids::kSecurity, ofz);
    ui::testing::Type(*form, ids::kQuantity, "10");
    ASSERT_EQ(Label(*form, ids::repo::kLot), "10");
    ASSERT_EQ(Label(*form, ids::repo::kBasePrice), "300");
    ASSERT_EQ(Digits(form->Text(ids::kSum)), "~30000.00");

    ReconnectWith(WithRow("EQRP^РЕПО с ЦК^SU26^OFZ26^100^0.01^2^36000^67200^1000^300"));
    if (HasFatalFailure()) return;
    EXPECT_EQ(form->Text(ids::kSecurity), W("OFZ26 - РЕПО с ЦК"));
    EXPECT_EQ(Label(*form, ids::repo::kLot), "100");
    EXPECT_EQ(form->Text(ids::kQuantity), "10");
    EXPECT_EQ(Digits(form->Text(ids::kSum)), "~300000.00");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
