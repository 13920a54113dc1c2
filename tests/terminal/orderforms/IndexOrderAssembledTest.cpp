// The index order form in the terminal as main puts it together, logged in
// to the trading-server double: the basket is made from the issue volumes of
// the settings, priced from the open instruments table, sent as one order
// per constituent, and kept whole through the pocket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "terminal/orderforms/IndexOrderForm.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/orderforms/TypedAtFocus.h"

namespace kestra::orderforms {
namespace {

namespace x = ids::idx;

struct IndexOnDouble : OrdersOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        // The instruments table with the price step and the valuation the basket is priced from.
        for (testing::TableDef& table : market.tables)
            if (table.name == "SECURITIES") {
                table.columns.push_back(testing::ParseColumnDef(cp1251::FromUtf8("ETC_MINSTEP^Шаг^10^3^0^T")));
                table.columns.push_back(testing::ParseColumnDef(cp1251::FromUtf8("ETC_WAPRICE^Оценка^10^3^0^T")));
            }
    }
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
        ASSERT_NE(settings, nullptr);
        settings->Config().Main().mapEmission = {{"ALMZ", "3000"}, {"KDRE", "1000"}, {"VLZV", "200"}};
        app->ShowTableWindow("SECURITIES");
        app->ShowTableWindow("MEMBERSPOSITIONS");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto s = Store().FindTable("SECURITIES"), p = Store().FindTable("MEMBERSPOSITIONS");
                return s && p && s->GetRowSet()->GetCount() > 0 && p->GetRowSet()->GetCount() > 0;
            },
            kWaitMs));
    }
    IndexOrderForm* Open(std::unique_ptr<orders::COrderData> order)
    {
        const std::string formClass = orders::OrderFormClassForKind(5, orders->Services());
        EXPECT_EQ(formClass, "CFormOrderIdx");
        orders->Window().ShowOrder(std::move(order), formClass);
        COrderFrame* frame = orders->Window().Window();
        return frame && frame->GetFormView() ? dynamic_cast<IndexOrderForm*>(frame->GetFormView()->GetForm()) : nullptr;
    }
    IndexOrderForm* OpenNew()
    {
        auto order = std::make_unique<orders::COrderData>(orders->Services());
        order->SetKind(5);
        order->FillFromTableRow(nullptr, false);
        return Open(std::move(order));
    }
    static std::string Cell(IndexOrderForm& form, int row, int column)
    {
        QTableWidgetItem* item = form.Grid()->item(row, column);
        return item ? cp1251::FromUtf8(item->text().toStdString()) : std::string();
    }
};

TEST_F(IndexOnDouble, ABasketOfThreeIsSentAsThreeOrders)
{
    IndexOrderForm* form = OpenNew();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kIndexOrderFormId);
    // The issue volumes of the settings make the basket, in the map's order, and a totals row.
    ASSERT_EQ(form->Grid()->rowCount(), 4);
    EXPECT_EQ(Cell(*form, 0, idx::kName), W("Алмазный край"));
    EXPECT_EQ(Cell(*form, 1, idx::kName), W("Кедр-Энерго"));
    EXPECT_EQ(Cell(*form, 2, idx::kName), W("Волжский завод"));
    EXPECT_EQ(Cell(*form, 3, idx::kName), W("Итого"));
    EXPECT_EQ(Cell(*form, 1, idx::kLot), "10");
    // The amount is whole money: no fraction, no sign.
    ui::testing::Type(*form, x::kAmount, "-1000.5");
    EXPECT_EQ(form->Text(x::kAmount), "10005");
    ui::testing::Type(*form, x::kAmount, "1000000");
    // The weights of the rows as shown, each to six places, add up to one within their rounding.
    EXPECT_NEAR(std::stod(Cell(*form, 3, idx::kIndexWeight)), 1.0, 2e-6);
    // Each constituent: its corrected price and its lots, which the double must receive.
    std::vector<std::string> expected;
    const char* codes[] = {"ALMZ", "KDRE", "VLZV"};
    for (int r = 0; r < 3; ++r) {
        std::string price = Cell(*form, r, idx::kCorrectedPrice);
        ASSERT_FALSE(price.empty()) << r;
        std::erase(price, '.');
        const int lots = std::stoi(Cell(*form, r, idx::kLots)) + std::stoi(Cell(*form, r, idx::kCorrection));
        ASSERT_GT(lots, 0) << r;
        expected.push_back(std::string("^TQBR^") + codes[r] + "^" + std::to_string(std::stoll(price)) + "^" +
                           std::to_string(lots) + "^");
    }
    const std::size_t before = OwnOrders().size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnOrders().size() >= before + 3; }, kWaitMs));
    const std::vector<std::string> rows = OwnOrders();
    ASSERT_EQ(rows.size(), before + 3);
    for (const std::string& e : expected)
        EXPECT_TRUE(std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end(),
                                [&](const std::string& r) { return r.find(e) != std::string::npos; }))
            << e;
    // Three orders as the double read them, each on its constituent, none
    // with a number field that is no number.
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const testing::Transaction& t = read[i];
        EXPECT_TRUE(t.ok) << t.text;
        EXPECT_EQ(t.Trimmed("Code"), codes[i]) << "the orders arrive in the basket's order";
        EXPECT_EQ(t.Field("BuySell"), "B");
        EXPECT_EQ(MalformedNumberField(t), "");
    }
    // Each answered in the journal under the order's description, numbered in turn.
    std::vector<std::string> answered;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answered.clear();
            for (const std::string& line : Journal())
                if (line.rfind(W("Отправлено: "), 0) == 0) answered.push_back(line);
            return answered.size() >= 3;
        },
        kWaitMs));
    const std::string description = W("Отправлено: инд. заявка КУПИТЬ индекс Сумма 1000000");
    EXPECT_EQ(answered,
              (std::vector<std::string>{description + W(" (№1)"), description + W(" (№2)"), description + W(" (№3)")}));
}

// The basket is kept open across a reconnect whose instruments list puts a
// new instrument first and the rest in reverse order: each row still stands
// for its own instrument, and the orders sent are of the instruments the
// basket shows.
// The keyboard coming to the basket by Tab picks no constituent: a key
// typed then changes no row the trader did not choose.
TEST_F(IndexOnDouble, TheBasketTakingTheKeyboardChoosesNoConstituent)
{
    IndexOrderForm* form = OpenNew();
    ASSERT_NE(form, nullptr);
    QTableWidget* grid = form->Grid();
    ASSERT_EQ(grid->rowCount(), 4);
    const auto cells = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                out.push_back(Cell(*form, r, c));
        return out;
    };
    const std::vector<std::string> before = cells();
    QFocusEvent tabbed(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(grid, &tabbed);
    EXPECT_FALSE(grid->currentIndex().isValid()) << "row " << grid->currentIndex().row();
    EXPECT_TRUE(grid->selectedItems().isEmpty());
    QTest::keyClick(grid, Qt::Key_7);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(cells(), before) << "a typed key changed a constituent";
}

TEST_F(IndexOnDouble, TheBasketKeepsItsInstrumentsAcrossAReconnectThatReordersThem)
{
    IndexOrderForm* form = OpenNew();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Grid()->rowCount(), 4);
    std::vector<std::string> rows;
    ASSERT_TRUE(group->WithMarket([&](testing::Market& m) {
        const testing::ReferenceBlock* securities = m.Data().FindReference("securities");
        if (!securities) return false;
        rows.assign(securities->rows.rbegin(), securities->rows.rend());
        rows.insert(rows.begin(), cp1251::FromUtf8("TQBR^Акции^NEWS^Новинка^1^0.01^2^36000^67200^1^100"));
        return m.ReplaceReferenceRows("securities", rows);
    }));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    {
        const CTRowSet* set = orders->Services().ReferenceSet("securities");
        std::lock_guard lock(set->GetRowsLock());
        ASSERT_GT(set->GetCount(), 0);
        ASSERT_EQ(set->GetRow(0)->GetKey(), "TQBRNEWS        ") << "the reconnect did not load the new list";
    }
    EXPECT_EQ(Cell(*form, 0, idx::kName), W("Алмазный край"));
    EXPECT_EQ(Cell(*form, 1, idx::kName), W("Кедр-Энерго"));
    EXPECT_EQ(Cell(*form, 2, idx::kName), W("Волжский завод"));
    ui::testing::Type(*form, x::kAmount, "1000000");
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) >= 3; }, kWaitMs));
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    std::vector<std::string> codes;
    for (const testing::Transaction& t : read)
        codes.push_back(t.Trimmed("Board") + " " + t.Trimmed("Code"));
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"TQBR ALMZ", "TQBR KDRE", "TQBR VLZV"}));
}

// As a trader makes it: F2, the kind "ММВБ-инд. заявка", an amount and
// Enter. A basket that makes no order (no instrument in it, or not one lot
// for any) is not sent: the form says why and holds "ВВОД" off, so Enter
// opens no confirmation and the window stays open. Put into the pocket and
// sent from there, it is refused with the same words, in a message and in
// the journal, and stays in the pocket. Nothing reaches the double.
TEST_F(IndexOnDouble, ABasketThatMakesNoOrderIsRefusedAndSaysWhy)
{
    auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
    ASSERT_NE(settings, nullptr);
    const auto volumes = settings->Config().Main().mapEmission;
    struct Case {
        const char* where;
        bool instruments;
        const char* amount;
        const char* why;
    } cases[] = {
        {"no instrument", false, "1000", "В индексной заявке нет ни одного инструмента"},
        {"no lot", true, "1", "По всем инструментам индексной заявки количество лотов равно нулю"},
    };
    for (const Case& c : cases) {
        settings->Config().Main().mapEmission = c.instruments ? volumes : decltype(volumes){};
        COrderFrame* window = NewOrder();
        ASSERT_NE(window, nullptr) << c.where;
        auto* first = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
        ASSERT_NE(first, nullptr) << c.where;
        auto* kinds = first->Control<QComboBox>(ids::kKind);
        ASSERT_NE(kinds, nullptr) << c.where;
        const int kind = kinds->findText(QString::fromUtf8("ММВБ-инд. заявка"));
        ASSERT_GE(kind, 0) << c.where;
        ui::testing::Choose(*first, ids::kKind, kind);
        IndexOrderForm* form = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                COrderFrame* shown = orders->Window().Window();
                form = shown ? dynamic_cast<IndexOrderForm*>(shown->GetFormView()->GetForm()) : nullptr;
                return form != nullptr;
            },
            kWaitMs))
            << c.where;
        EXPECT_EQ(form->Grid()->rowCount(), c.instruments ? 4 : 1) << c.where;
        ui::testing::Type(*form, x::kAmount, c.amount);
        EXPECT_EQ(form->Text(kProblemLineId), W(c.why)) << c.where;
        EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled()) << c.where;
        script.Answer(IDD_SUBMIT, ui::IDOK);
        // Enter where the amount was typed.
        ASSERT_EQ(form->focusWidget(), form->Control(x::kAmount)) << c.where;
        QTest::keyClick(form->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u) << c.where << ": a confirmation opened";
        ASSERT_EQ(orders->Window().Window(), window) << c.where << ": the order window closed";

        COrderPortfolioView* pocket = window->GetPocketView();
        const int rows = pocket->Grid().RowCount();
        ui::testing::Click(*form, ids::kPocket);
        ASSERT_EQ(pocket->Grid().RowCount(), rows + 1) << c.where;
        pocket->Grid().SelectRows({rows});
        const std::size_t shown = boxes.calls.size();
        script.AnswerBox(ui::IDYES);  // "Совершить 1 выбранных операций из кармана заявок?"
        pocket->OnCommand(ID_POCKET_EXECUTE);
        const std::string refused = W("Заявка не отправлена: ") + W(c.why);
        ASSERT_EQ(boxes.calls.size(), shown + 1) << c.where;
        EXPECT_EQ(boxes.calls.back().text, refused) << c.where;
        EXPECT_EQ(Journal().back(), refused) << c.where;
        EXPECT_EQ(pocket->Grid().RowCount(), rows + 1) << c.where << ": what could not go stays in the pocket";
        window->GetParentFrame()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs)) << c.where;
    }
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), 0u);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A basket put into the pocket, then a reconnect whose server no longer
// lists one of its instruments (VLZV, priced to one decimal, after KDRE's
// two): "Выполнить операции..." refuses the order naming the instrument, in
// a message and in the journal, sends none of it and keeps it in the pocket.
TEST_F(IndexOnDouble, APocketBasketWhoseInstrumentTheServerNoLongerListsIsRefusedNamingIt)
{
    IndexOrderForm* form = OpenNew();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Grid()->rowCount(), 4);
    ASSERT_EQ(Cell(*form, 2, idx::kName), W("Волжский завод"));
    ASSERT_TRUE(TypeAtFocus(*form, x::kAmount, "1000000"));
    for (int r = 0; r < 3; ++r)
        ASSERT_GT(std::stoi(Cell(*form, r, idx::kLots)) + std::stoi(Cell(*form, r, idx::kCorrection)), 0) << r;
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    COrderPortfolioView& pocket = *window->GetPocketView();
    ui::testing::Click(*form, ids::kPocket);
    ASSERT_EQ(pocket.Grid().RowCount(), 1);

    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    {
        const CTRowSet* set = orders->Services().ReferenceSet("securities");
        std::lock_guard lock(set->GetRowsLock());
        ASSERT_NE(set->FindRow("TQBRKDRE        "), nullptr);
        ASSERT_EQ(set->FindRow("TQBRVLZV        "), nullptr) << "the reconnect did not load the new list";
    }

    pocket.Grid().SelectRows({0});
    const std::size_t shown = boxes.calls.size();
    script.AnswerMenu(ID_POCKET_EXECUTE);
    script.AnswerBox(ui::IDYES);  // "Совершить 1 выбранных операций из кармана заявок?"
    pocket.TrackMenu(QPoint(10, 10));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    const std::string refused = W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен");
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, refused);
    EXPECT_EQ(Journal().back(), refused);
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), 0u);
    EXPECT_TRUE(OrderCommands().empty());
    EXPECT_EQ(pocket.Grid().RowCount(), 1) << "what could not go stays in the pocket";
    EXPECT_EQ(Store().GetPocketTexts().size(), 1u);
}

TEST_F(IndexOnDouble, TheBasketSurvivesThePocket)
{
    IndexOrderForm* form = OpenNew();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Grid()->rowCount(), 4);
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, x::kAmount, "500000");
    const std::string lots = Cell(*form, 1, idx::kLots);
    ui::testing::Click(*form, ids::kPocket);
    ASSERT_EQ(Store().GetPocketTexts().size(), 1u);
    const std::string text = Store().GetPocketTexts().front();
    // The pocket texts are joined by 0x01 in the settings: the basket's own separators are escaped.
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    auto reloaded = std::make_unique<orders::COrderData>(orders->Services());
    ASSERT_TRUE(reloaded->LoadFromString(text));
    EXPECT_EQ(reloaded->GetKind(), 5);
    IndexOrderForm* again = Open(std::move(reloaded));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Grid()->rowCount(), 4);
    EXPECT_EQ(Cell(*again, 1, idx::kName), W("Кедр-Энерго"));
    EXPECT_EQ(Cell(*again, 1, idx::kLots), lots);
    EXPECT_TRUE(again->Checked(ids::kSell)) << "a sell basket reopens as a sale";
    EXPECT_EQ(again->Text(x::kAmount), "500000");
}

}  // namespace
}  // namespace kestra::orderforms
