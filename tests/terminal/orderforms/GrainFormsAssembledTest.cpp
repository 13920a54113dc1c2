// The grain-market form in the terminal as main puts it together, logged in
// to the trading-server double in grain mode ("Zerno" set in the session):
// the new-order command opens the grain form, and an order entered on it
// reaches the double's grain orders table.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/GrainOrderForm.h"
#include "terminal/orderforms/GrainWindows.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/GrainOrderPresenter.h"
#include "terminal/orderforms/presenters/GrainPurchasePresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tablewindows/RowOrders.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/GrainOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

namespace gn = ids::grain;

TEST_F(GrainOnDouble, NewOrderCommandOpensTheGrainFormAndTheOrderReachesTheDouble)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(32980));  // "&Новая заявка...\tF2"
    COrderFrame* frame = orders->Window().Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Order(), nullptr);
    EXPECT_EQ(frame->Order()->GetKind(), 31);
    auto* form = dynamic_cast<GrainOrderForm*>(frame->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kGrainOrderFormId);
    auto* elevators = form->Control<QComboBox>(gn::kElevator);
    ASSERT_EQ(elevators->count(), 2);
    EXPECT_EQ(elevators->currentText(), QString::fromUtf8("Южный элеватор"));
    EXPECT_EQ(form->Control<QLineEdit>(gn::kStation)->text(), QString::fromUtf8("Кавказская"));

    auto* instruments = form->Control<QComboBox>(ids::kSecurity);
    const int wheat = instruments->findText(QString::fromUtf8("Пшеница 3 кл."));
    ASSERT_GE(wheat, 0);
    ui::testing::Choose(*form, ids::kSecurity, wheat);
    EXPECT_EQ(form->Control<QLineEdit>(gn::kLot)->text(), QString::fromUtf8("60 тонн"));
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, gn::kLots, "2.5");
    EXPECT_EQ(form->Text(gn::kLots), "25") << "whole lots";
    ui::testing::Type(*form, gn::kPrice, "4500.125");
    EXPECT_EQ(form->Text(gn::kPrice), "4500.12") << "the instrument's two decimals";
    ui::testing::Type(*form, gn::kLots, "3");
    ui::testing::Type(*form, gn::kPrice, "4500");
    EXPECT_EQ(form->Control<QLineEdit>(gn::kSum)->text(), "810000");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !DoubleRows("ZORDERS").empty(); }, kWaitMs));

    const std::vector<std::string> sent = OrderTexts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::string("ozZERNO_ORDER ") + "L01-00000F00" + "B" + "  " + "0" + "F" + "ZRNOWHT3        " +
                           "000450000" + "0000000003" + "EL01        ");
    const std::string row = DoubleRows("ZORDERS");
    EXPECT_NE(row.find("^O^^B^WHT3^L01-00000F00^^EL01^4500.00^3^0^F^\n"), std::string::npos) << row;
    ExpectReadOne(*group, {{"BuySell", "B"}, {"Price", "000450000"}, {"Volume", "0000000003"}, {"Elevator", "EL01"}});
}

// The bids window of the open grain order book, or null.
GrainBidsForm* BidsForm(shell::CBrokerApp& app)
{
    ui::DocTemplate* t = app.GetTemplate(shell::TemplateKind::GrainBids);
    if (!t || t->Documents().empty()) return nullptr;
    ui::Document* doc = t->Documents().front();
    auto* view = doc->GetViews().empty() ? nullptr : dynamic_cast<ui::FormView*>(doc->GetViews().front());
    return view ? dynamic_cast<GrainBidsForm*>(view->GetForm()) : nullptr;
}

// The rows of the terminal's copy of a table that its filters let through.
int ShownRows(CDataStorage& store, std::string_view table)
{
    const auto data = store.FindTable(table);
    CTRowSet* rows = data ? data->GetRowSet() : nullptr;
    if (!rows) return -1;
    std::lock_guard lock(rows->GetRowsLock());
    int shown = 0;
    for (int i = 0; i < rows->GetCount(); ++i)
        shown += rows->GetRow(i)->GetMark() ? 1 : 0;
    return shown;
}

TEST_F(GrainOnDouble, BidsWindowFiltersTheGrainBookAndOutlivesItsWindow)
{
    ui::Document* bookWindow = app->ShowTableWindow("ZORDERBOOK");
    ASSERT_NE(bookWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ShownRows(Store(), "ZORDERBOOK") == 4; }, kWaitMs));
    GrainBidsForm* bids = BidsForm(*app);
    ASSERT_NE(bids, nullptr) << "the bids window comes with the book in grain mode";
    EXPECT_EQ(app->GetTemplate(shell::TemplateKind::GrainBids)->Documents().front()->GetTitle(),
              W("Настройка котировок"));
    auto* elevators = bids->Control<QComboBox>(ids::bids::kElevator);
    ASSERT_EQ(elevators->count(), 3);
    EXPECT_EQ(elevators->itemText(0), QString::fromUtf8("(все)"));
    EXPECT_EQ(bids->Presenter().Condition(), "");

    ui::testing::Choose(*bids, ids::bids::kElevator, 1);   // "Южный элеватор"
    ui::testing::Choose(*bids, ids::bids::kDirection, 2);  // "Продажа"
    EXPECT_EQ(ShownRows(Store(), "ZORDERBOOK"), 4) << "choices take effect on apply";
    ui::testing::Click(*bids, ids::bids::kApply);
    EXPECT_EQ(ShownRows(Store(), "ZORDERBOOK"), 1);

    // The book's window closes and the book is opened again: the bids
    // window, which stays, narrows the book it finds under the name.
    bookWindow->OnCloseDocument();
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->FindTableDocument("ZORDERBOOK") == nullptr; }, kWaitMs));
    ASSERT_NE(app->ShowTableWindow("ZORDERBOOK"), nullptr);
    ASSERT_EQ(BidsForm(*app), bids);
    ui::testing::Choose(*bids, ids::bids::kDirection, 0);  // "(все)"
    ui::testing::Click(*bids, ids::bids::kApply);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ShownRows(Store(), "ZORDERBOOK") == 2; }, kWaitMs));
    EXPECT_TRUE(bids->Presenter().HasEntry());
}

// The purchase-form window of the grain offers, or null.
GrainPurchaseForm* PurchaseForm(shell::CBrokerApp& app)
{
    ui::DocTemplate* t = app.GetTemplate(shell::TemplateKind::GrainPurchase);
    if (!t || t->Documents().empty()) return nullptr;
    ui::Document* doc = t->Documents().front();
    auto* view = doc->GetViews().empty() ? nullptr : dynamic_cast<ui::FormView*>(doc->GetViews().front());
    return view ? dynamic_cast<GrainPurchaseForm*>(view->GetForm()) : nullptr;
}

// The grain offers come with the purchase-form window, whose choice of
// account and instrument a purchase made from an offer then starts with.
TEST_F(GrainOnDouble, PurchaseFormWindowChoosesWhatAPurchaseFromAnOfferStartsWith)
{
    namespace p = ids::purchase;
    ASSERT_NE(app->ShowTableWindow("ZGENACTIVE"), nullptr);
    GrainPurchaseForm* purchase = PurchaseForm(*app);
    ASSERT_NE(purchase, nullptr) << "the purchase-form window comes with the offers in grain mode";
    EXPECT_EQ(app->GetTemplate(shell::TemplateKind::GrainPurchase)->Documents().front()->GetTitle(),
              W("Формирование заявок на покупку"));
    auto* accounts = purchase->Control<QComboBox>(p::kAccount);
    ASSERT_EQ(accounts->count(), 2);
    EXPECT_EQ(accounts->currentText(), QString::fromUtf8("(все счета)"));
    auto* stations = purchase->Control<QComboBox>(p::kStation);
    EXPECT_EQ(stations->currentText(), QString::fromUtf8("(не указана)"));
    EXPECT_TRUE(purchase->Control<QPushButton>(p::kApply)->isEnabled());

    ui::testing::Choose(*purchase, p::kAccount, accounts->findText("L01-00000F00"));
    const int barley = purchase->Control<QComboBox>(p::kInstrument)->findText(QString::fromUtf8("Ячмень 2 кл."));
    ASSERT_GE(barley, 0);
    ui::testing::Choose(*purchase, p::kInstrument, barley);
    ui::testing::Click(*purchase, p::kApply);

    ASSERT_TRUE(QTest::qWaitFor([this] { return ShownRows(Store(), "ZGENACTIVE") == 1; }, kWaitMs));
    tablewindows::CBrokerDoc* offers = Doc("ZGENACTIVE");
    ASSERT_NE(offers, nullptr);
    offers->ExecuteOrderCommand(tablewindows::ID_NEW_ORDER, 1, false);
    COrderFrame* frame = orders->Window().Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Order(), nullptr);
    EXPECT_EQ(frame->Order()->GetKind(), 31);
    EXPECT_EQ(frame->Order()->GetParamValue("BuySell"), "B");
    EXPECT_EQ(frame->Order()->GetParamValue("SecurityKey"), "ZRNOBRL2        ");
    EXPECT_EQ(frame->Order()->GetParamValue("FirmAccount"), "L01-00000F00");

    // A station is kept for the run, and the open order window lays its form out again.
    ui::testing::Choose(*purchase, p::kStation, stations->findText(QString::fromUtf8("Ртищево")));
    EXPECT_EQ(orders->Services().GrainPurchase().destinationStation, "EL02");
    ASSERT_NE(frame->GetFormView()->GetForm(), nullptr);
    EXPECT_EQ(frame->Order()->GetKind(), 31);
}

// The server's instruments, reordered by a reconnect or without one of
// them, under the open purchase-form window: "Применить" takes the
// instrument shown, found by its key, or says it is gone and changes nothing.
struct GrainReloads : GrainOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        GrainOnDouble::EditMarket(market);
        for (auto& r : market.references)
            if (r.name == "securities") securities = r.rows;
    }
    // The double sends these rows from now on; the terminal reconnects, and
    // its windows take the reloaded tables.
    void ServeAndReconnect(std::vector<std::string> rows)
    {
        const std::string first = rows.front().substr(0, rows.front().find('^'));
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows("securities", rows); }));
        ReconnectAndRefill();
        if (HasFatalFailure()) return;
        const CTRowSet* set = Store().GetReferenceSet("securities");
        ASSERT_NE(set, nullptr);
        std::lock_guard lock(set->GetRowsLock());
        ASSERT_EQ(set->GetCount(), static_cast<int>(rows.size()));
        ASSERT_TRUE(set->GetRow(0)->GetKey().starts_with(first)) << "the reconnect did not load the rows served";
    }
    std::vector<std::string> securities;
};

TEST_F(GrainReloads, PurchaseFormWindowAppliesTheInstrumentShownAcrossAReload)
{
    namespace p = ids::purchase;
    ASSERT_NE(app->ShowTableWindow("ZGENACTIVE"), nullptr);
    GrainPurchaseForm* purchase = PurchaseForm(*app);
    ASSERT_NE(purchase, nullptr);
    auto* instruments = purchase->Control<QComboBox>(p::kInstrument);
    ui::testing::Choose(*purchase, p::kInstrument, instruments->findText(QString::fromUtf8("Пшеница 3 кл.")));
    ui::testing::Click(*purchase, p::kApply);
    ASSERT_EQ(orders->Services().GrainPurchase().securityKey, "ZRNOWHT3        ");
    ui::testing::Choose(*purchase, p::kInstrument, instruments->findText(QString::fromUtf8("Ячмень 2 кл.")));

    // The grain instruments first, in the other order.
    std::vector<std::string> reordered(securities.rbegin(), securities.rend());
    ServeAndReconnect(reordered);
    ASSERT_EQ(instruments->currentText(), QString::fromUtf8("Ячмень 2 кл."));
    ui::testing::Click(*purchase, p::kApply);
    EXPECT_EQ(orders->Services().GrainPurchase().securityKey, "ZRNOBRL2        ");
    EXPECT_TRUE(boxes.calls.empty());

    // Wheat is chosen again, then leaves the server's list.
    ui::testing::Choose(*purchase, p::kInstrument, instruments->findText(QString::fromUtf8("Пшеница 3 кл.")));
    std::vector<std::string> withoutWheat;
    for (const std::string& row : reordered)
        if (row.find("^WHT3^") == std::string::npos) withoutWheat.push_back(row);
    ServeAndReconnect(withoutWheat);
    ui::testing::Click(*purchase, p::kApply);
    EXPECT_EQ(orders->Services().GrainPurchase().securityKey, "ZRNOBRL2        ") << "nothing is applied";
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Инструмент Пшеница 3 кл. больше не доступен"));
    EXPECT_EQ(instruments->findText(QString::fromUtf8("Пшеница 3 кл.")), -1) << "the list shows what the server sends";
    // None stands in the place of wheat, never the list's first entry ("all
    // instruments"): "Применить" waits for the trader's pick.
    EXPECT_EQ(instruments->currentIndex(), -1) << instruments->currentText().toStdString();
    EXPECT_FALSE(purchase->Control(p::kApply)->isEnabled());
    ui::testing::Click(*purchase, p::kApply);
    EXPECT_EQ(orders->Services().GrainPurchase().securityKey, "ZRNOBRL2        ") << "nothing is applied";
    // Every instrument, when the trader picks it.
    ui::testing::Choose(*purchase, p::kInstrument, instruments->findText(QString::fromUtf8("(все инструменты)")));
    ASSERT_TRUE(purchase->Control(p::kApply)->isEnabled());
    ui::testing::Click(*purchase, p::kApply);
    EXPECT_EQ(orders->Services().GrainPurchase().securityKey, "");
}

// The grain market after a new login whose dictionaries no longer have the
// northern elevator (EL02) nor a partner firm a pocket entry names.
struct GrainWithoutNorth : GrainOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        GrainOnDouble::EditMarket(market);
        for (testing::Dictionary& d : market.dictionaries)
            if (d.name == "ZernoElevator")
                std::erase_if(d.lines, [](const std::string& e) { return e.rfind("EL02^", 0) == 0; });
    }
};

// A grain order from the pocket whose elevator or partner firm the lists no
// longer have: the list chooses none (never its first entry), the form
// names the code, and nothing reaches the double until the trader chooses;
// then the order goes out with the trader's choice.
TEST_F(GrainWithoutNorth, AnOrderWhoseElevatorOrPartnerIsNotListedWaitsForTheTradersChoice)
{
    struct Case {
        const char* what;
        int kind;
        const char* partner;
        const char* elevator;
        int list;            // the list that shows none
        const char* named;   // what the form says
        const char* chosen;  // the entry the trader then chooses
        const char* field;   // where the double reads the choice
        const char* sent;
    };
    const Case cases[] = {
        {"elevator", 31, "", "EL02", gn::kElevator, "Элеватор EL02 больше не доступен", "Южный элеватор", "Elevator",
         "EL01"},
        {"partner", 32, "MC0009900000", "EL01", gn::kPartner, "Партнер MC0009900000 больше не доступен",
         "MC0002000000 - Агроторг", "Partner", "MC0002000000"},
    };
    KeepTheOrderWindowAfterASend();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(32980));  // "&Новая заявка...\tF2"
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orders::COrderData order(orders->Services());
        order.SetKind(c.kind);
        for (auto [n, v] : {std::pair<const char*, const char*>{"FirmAccount", "L01-00000F00"},
                            {"SecurityKey", "ZRNOWHT3        "},
                            {"BuySell", "B"},
                            {"Price", "4500"},
                            {"Volume", "2"},
                            {"PostBasis", "S"},
                            {"CarOrder", "B"},
                            {"PostCond", "F"},
                            {"AON", "0"},
                            {"Partner", c.partner},
                            {"Elevator", c.elevator}})
            order.SetParam(n, std::string_view(v));
        OrderFormWidget* form = FromThePocket(*window, order, orders->Sender());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(window->Order()->GetKind(), c.kind);
        auto* list = form->Control<QComboBox>(c.list);
        EXPECT_EQ(list->currentIndex(), -1) << list->currentText().toStdString();
        EXPECT_NE(ProblemSaid(*form).find(W(c.named)), std::string::npos) << ProblemSaid(*form);
        EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        // The kind list names the order's kind or none, never another.
        auto* kinds = form->Control<QComboBox>(ids::kKind);
        EXPECT_TRUE(kinds->currentIndex() < 0 || kinds->currentData().toInt() == c.kind)
            << kinds->currentText().toStdString();
        if (c.list == gn::kElevator) {
            EXPECT_EQ(form->Text(gn::kStation), "") << "no elevator, no station";
        }

        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        TryToSend(*form);
        // Whatever the terminal sent has reached the double by its next command.
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(ReceivedCount(*group), before) << "an order went out on a choice the trader never made";

        const int entry = list->findText(QString::fromUtf8(c.chosen));
        ASSERT_GE(entry, 0);
        ui::testing::Choose(*form, c.list, entry);
        EXPECT_EQ(ProblemSaid(*form), "");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        ExpectReadOne(*group, {{c.field, c.sent}, {"Code", "WHT3"}}, before);
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    }
}

}  // namespace
}  // namespace kestra::orderforms
