// The derivatives-market and FORTS forms in the assembled terminal: the
// order window and its forms as main puts them together, logged in to the
// trading-server double serving the derivatives market and FORTS; orders
// sent from the forms show in the double's orders tables.
#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/DerivativesOrderForms.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/FortsOrderForms.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTRowSet.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::orderforms {
namespace {

namespace f = ids::forts;

// What an edit of a form holds.
std::string EditText(ui::Form& form, int id) { return form.Control<QLineEdit>(id)->text().toStdString(); }
// What the form's problem line says (it is made when it first has something to say).
std::string ProblemLine(ui::Form& form)
{
    // Control is not used here because the label may not exist yet. A missing label and a hidden
    // one both read as an empty string, so expecting "" holds before the first problem and after
    // the last one is cleared. isVisible is also false while the form's window is not on screen.
    auto* line = form.findChild<QLabel*>(QString::number(kProblemLineId));
    return line && line->isVisible() ? line->text().toStdString() : std::string();
}

// Fixture of the tests below. EditMarket adds the derivatives data to the market it is given,
// SetUp takes the order services and the order window from the assembled terminal, and Open and
// Form drive that window. The pointers are borrowed from orders and must not be deleted here.
struct DerivativesForms : tablewindows::AssembledTerminal {
    void EditMarket(testing::MarketData& market) override
    {
        // AddMarketData gives its reason for a failure in error, which the assertion prints. A
        // failed assertion leaves only this function, so the account row below it is then not
        // added.
        std::string error;
        ASSERT_TRUE(
            testing::AddMarketData(kestra::test::SourceDir() / "testing/market/derivatives.market", &market, &error))
            << error;
        // A client whose code fits the five characters an addressed deal's text gives it.
        Reference(market, "fo_accounts")
            .rows.push_back(cp1251::FromUtf8("MK005^L01-00000F00^MK005^Клиент с кратким кодом"));
    }
    void SetUp() override
    {
        // The base set-up comes first because app and orders are used right after it. A fatal
        // failure inside it returns only from the base function, so HasFatalFailure has to be
        // asked before anything is dereferenced.
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        // The login's data-ready notice came (set-up waited for it) after the
        // derivatives market's accounts were read.
        ASSERT_GT(app->DataStore()->RowCount("forts_accounts"), 0);
        // As main puts them together.
        services = &orders->Services();
        window = &orders->Window();
    }

    // Opens the order window on an order of the kind, as a new-order command does.
    ui::Form* Open(int kind, std::initializer_list<std::pair<const char*, const char*>> params = {}, int action = 0)
    {
        // The kind is set before the order is handed over, and the same number picks the form
        // class. Without an action argument the order gets action 0; the confirmation tests pass
        // kActionConfirm.
        auto order = std::make_unique<orders::COrderData>(*services);
        order->SetKind(kind);
        order->SetAction(action);
        for (auto [n, v] : params)
            order->SetParam(n, std::string_view(v));
        // Ownership of the order goes to the window here, so order is null afterwards. The form
        // class is therefore worked out from kind and not from the order, since the two arguments
        // may be evaluated in either order.
        window->ShowOrder(std::move(order), orders::OrderFormClassForKind(kind, *services));
        return Form();
    }
    ui::Form* Form() const
    {
        // Asks the window each time instead of keeping a pointer, because showing another order or
        // reloading can put a different form in place. Gives null while there is no order window,
        // which the callers check before they use the form.
        COrderFrame* frame = window->Window();
        return frame ? frame->GetFormView()->GetForm() : nullptr;
    }

    // Holds the answers to the dialogs a test expects. An answer or a handler is put in before the
    // click that opens the dialog, and an empty Problems() at the end means the dialogs went as
    // scripted.
    ui::testing::DialogScript script;
    shell::ShellOrderServices* services = nullptr;
    shell::ShellOrderWindow* window = nullptr;
};

// Follows one buy order through three views: the command text the server received, the row in its
// FUTORDER table, and the fields it parsed. A wrong field position shows in the first, a wrong
// meaning in the other two.
TEST_F(DerivativesForms, AFortsLimitOrderFromItsFormReachesTheFortsOrders)
{
    // "Новая заявка ФОРТС..." of the main menu.
    ASSERT_TRUE(app->OnCmdMsg(33014));
    ui::Form* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kFortsOrderFormId);
    auto* instruments = form->Control<QComboBox>(ids::kSecurity);
    ASSERT_EQ(instruments->count(), 2) << "the multi-leg instrument is not listed";
    EXPECT_EQ(instruments->itemText(0).toStdString(), "KDZ4 - Фьючерсы ФОРТС - KDRE-12.24");
    EXPECT_EQ(form->Control<QComboBox>(ids::kFirmAccount)->currentText().toStdString(), "D01");
    ui::testing::Click(*form, ids::kBuy);
    // Contracts are whole, prices take five decimals and no sign.
    ui::testing::Type(*form, f::kQuantity, "1.5");
    // The edit drops the point and keeps the digits around it, so "1.5" becomes 15 and not 1 or 2.
    EXPECT_EQ(EditText(*form, f::kQuantity), "15");
    ui::testing::Type(*form, f::kPrice, "-95000.123456");
    // The minus sign and the sixth decimal are dropped, not rounded: rounding .123456 to five
    // places would end in 6.
    EXPECT_EQ(EditText(*form, f::kPrice), "95000.12345");
    ui::testing::Type(*form, f::kQuantity, "3");
    ui::testing::Type(*form, f::kPrice, "95000");
    // The deposit is compared with its leading blanks, so the padding counts as well as the
    // amount. It is read through the Qt property "text", which needs no knowledge of the control's
    // class.
    EXPECT_EQ(form->Control<QWidget>(f::kDeposit)->property("text").toString().toStdString(), "         4561.50");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // The click returns before the order has been through the server, so the table is polled for
    // up to kWaitMs. The command text is looked at only after the row is there.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !DoubleRows("FUTORDER").empty(); }, kWaitMs));
    const std::vector<std::string> sent = OrderTexts();
    ASSERT_EQ(sent.size(), 1u);
    // The command has fixed positions. KDZ4 is filled with 21 blanks to 25 characters, numbers
    // take ten digits with leading zeros (direction 1 for buy, volume 3), and the price 95000 is
    // filled with 12 blanks to 17. One blank too few would shift every later field.
    EXPECT_EQ(sent[0], "ofORDER KDZ4" + std::string(21, ' ') + "D01" + "0000000001" + "0000000001" + "0000000003" +
                           "95000" + std::string(12, ' ') + std::string(20, ' ') + "00000000");
    const std::string row = DoubleRows("FUTORDER");
    // In the table the same order has the side as the letter B, and the price and quantity without
    // padding.
    EXPECT_NE(row.find("^O^KDZ4^D01^B^95000^3^1^^\n"), std::string::npos) << row;
    // What the double read, field by field.
    ExpectReadOne(*group, {{"ISIN", "KDZ4"},
                           {"Direction", "0000000001"},
                           {"Volume", "0000000003"},
                           {"Price", "95000"},
                           {"StopDate", "00000000"}});
}

// After a reconnect whose reference answer the server holds back, the FORTS
// order's "ВВОД" is refused while the lists are being updated, its window
// kept: its instrument and account are rows of an answer still to come. The
// "withdraw all" names no row and goes at once, so that the trader can
// cancel whatever the state of the lists; the double reads it once it
// answers again, and nothing else.
TEST_F(DerivativesForms, AfterAReconnectTheWithdrawAllGoesAtOnceWhileAnOrderWaitsForTheLists)
{
    // The form is filled in completely before the reconnect and its send button is checked. The
    // refusal further down can then come only from the state of the lists, not from a missing
    // value.
    ASSERT_TRUE(app->OnCmdMsg(33014));
    ui::Form* form = Form();
    ASSERT_NE(form, nullptr);
    ui::testing::Click(*form, ids::kBuy);
    ui::testing::Type(*form, f::kQuantity, "3");
    ui::testing::Type(*form, f::kPrice, "95000");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());

    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    // Counts the "i" commands the server has logged, the same text ScriptHold is given below. The
    // log keeps earlier requests, so only a rise above the count taken before the reconnect proves
    // a new one.
    const auto asked = [this] {
        const std::vector<std::string> texts = server->CommandTexts();
        return std::count(texts.begin(), texts.end(), "i");
    };
    const auto before = asked();
    // The hold has to be in place before the reconnect is ordered. Otherwise the answer could
    // arrive at once and the lists would be up to date when the order is tried.
    server->ScriptHold("i");
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() > before; }, kWaitMs)) << "the reconnect asked for no answer";

    const std::size_t shown = boxes.calls.size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    // The OK queued above is still unused, which proves that the confirmation never opened. Taking
    // it out also keeps it from answering the confirmation of the "withdraw all" below, which gets
    // an answer of its own.
    EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u) << "the order was confirmed before the lists came";
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, W("Заявка не отправлена: списки обновляются, повторите попытку"));
    EXPECT_EQ(Form(), form) << "the window is kept";

    auto order = std::make_unique<orders::COrderData>(*services);
    order->SetKind(40);
    window->ShowOrder(std::move(order), orders::OrderFormClassForKind(40, *services));
    form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kFortsCancelAllFormId);
    ui::testing::Click(*form, f::kBuyOrders);
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // The only message box so far is the refusal of the order; the "withdraw all" must not add
    // one.
    EXPECT_EQ(boxes.calls.size(), shown + 1) << boxes.calls.back().text;

    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !OrderTexts().empty(); }, kWaitMs));
    // One further command is awaited after the "withdraw all" has been read. An order sent by
    // mistake behind it would have been given time to arrive, so the comparison below can claim
    // that exactly one order text came.
    const std::size_t now = server->CommandTexts().size();
    ASSERT_TRUE(server->WaitForCommands(now + 1, std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(OrderTexts(), std::vector<std::string>{"ofFUT_DEL_USER_ORDERS         10"});
}

// An option exercise has no side. Switched in place to an order or a stop
// order it still has none: "ВВОД" waits for the trader to choose one, the
// problem line says so, and the order goes out on the side chosen.
TEST_F(DerivativesForms, AnExerciseSwitchedToAnOrderWaitsForASide)
{
    struct Case {
        int kind;
        std::vector<std::pair<int, const char*>> typed;
        int side;
        const char* direction;
    };
    // The stop order also needs a stop price before it is complete, hence its second typed value.
    // The two rows choose opposite sides, so a side fixed in the form would fail one of them: buy
    // goes out as direction 1, sell as 2.
    const Case cases[] = {
        {34, {{f::kPrice, "95000"}}, ids::kBuy, "0000000001"},
        {36, {{f::kPrice, "95000"}, {f::kStopPrice, "94000"}}, ids::kSell, "0000000002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ui::Form* form = Open(35, {{"ISIN", "KDZ4"}});
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->FormId(), kFortsOrderFormId);
        ui::testing::Type(*form, f::kQuantity, "2");
        auto* kinds = form->Control<QComboBox>(ids::kKind);
        ASSERT_NE(kinds, nullptr);
        // The list of kinds keeps the kind number as item data, so the entry is found by number
        // and not by its place. findData gives -1 when the form does not offer the kind.
        const int index = kinds->findData(c.kind);
        ASSERT_GE(index, 0);
        ui::testing::Choose(*form, ids::kKind, index);
        // The same form object has to serve the new kind. The quantity typed before the switch is
        // not typed again, and the volume of 2 checked at the end of the round shows that it was
        // kept.
        ASSERT_EQ(Form(), form) << "the form serves the kind in place";
        for (auto [id, text] : c.typed)
            ui::testing::Type(*form, id, text);
        EXPECT_FALSE(form->Control<QAbstractButton>(ids::kBuy)->isChecked());
        EXPECT_FALSE(form->Control<QAbstractButton>(ids::kSell)->isChecked());
        EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled()) << "no side chosen";
        EXPECT_FALSE(form->Control<QPushButton>(ids::kPocket)->isEnabled()) << "no side chosen";
        EXPECT_EQ(ProblemLine(*form), "Не выбрано направление заявки: \"Купить\" или \"Продать\"");
        ui::testing::Click(*form, c.side);
        EXPECT_EQ(ProblemLine(*form), "");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        // The server's group still holds the transactions of the round before. Counting them first
        // lets ExpectReadOne look only at what this round sent.
        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        ExpectReadOne(*group, {{"ISIN", "KDZ4"}, {"Direction", c.direction}, {"Volume", "0000000002"}}, before);
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The confirmation of a position limit: its long captions keep every value
// in the one column of values.
TEST_F(DerivativesForms, APositionLimitIsConfirmedCaptionBesideValue)
{
    ui::Form* form = Open(46, {{"SecurityKey", "FOBRKDRZ4       "}, {"Account", "MC0000100000"}});
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kDerivativesPositionLimitFormId);
    ui::testing::Type(*form, ids::fo::kLimitBuy, "10");
    ui::testing::Type(*form, ids::fo::kLimitSell, "5");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    // These are filled by the handler below while the confirmation is open and are checked after
    // the click on send returns. They are captured by reference, so they must outlive that click.
    std::vector<std::pair<std::string, std::string>> lines;
    std::set<int> valuesAt;
    int widestCaption = 0;
    // The handler takes the place of a scripted answer, so it has to press OK itself once it has
    // read the list. Without that click the limit would not be confirmed.
    script.OnDialog(IDD_SUBMIT, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
        for (int r = 0; r < list->RowCount(); ++r) {
            lines.emplace_back(cp1251::ToUtf8(list->Text(r, 0)), cp1251::ToUtf8(list->Text(r, 1)));
            // A row without a value still goes into lines, but has nothing whose position could be
            // compared. It is left out of both the value positions and the widest caption.
            if (list->Text(r, 1).empty()) continue;
            // The set keeps each left edge once, so a single element means that all values start
            // at the same x. The caption is measured in the list's own font, to be compared with
            // that x in pixels.
            valuesAt.insert(list->visualRect(list->model()->index(r, 1)).x());
            widestCaption = std::max(widestCaption,
                                     list->fontMetrics().horizontalAdvance(QString::fromStdString(lines.back().first)));
        }
        ui::testing::Click(d, ui::IDOK);
    });
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    for (const auto& line :
         {std::pair<std::string, std::string>{"Ограничение на покупку", "10"}, {"Ограничение на продажу", "5"}})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line.first;
    // This has to be a fatal check: with an empty set the dereference of begin() below would be
    // undefined. The value column must then start to the right of the widest caption, or that
    // caption would be cut.
    ASSERT_EQ(valuesAt.size(), 1u) << "every value starts in one column";
    EXPECT_GT(*valuesAt.begin(), widestCaption);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OrderTexts().empty(); }, kWaitMs));
    EXPECT_EQ(OrderTexts().back().substr(0, 22), "odSET_POSLIMIT_TRDACC ");
}

// The sell counterpart on the derivatives market. Unlike FORTS, the price here travels as a whole
// number without its decimal point, which the table row and the parsed fields both show.
TEST_F(DerivativesForms, ADerivativesLimitOrderFromItsFormReachesTheDerivativesOrders)
{
    // "Срочный рынок - Заявка..." of the main menu.
    ASSERT_TRUE(app->OnCmdMsg(33209));
    ui::Form* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kDerivativesOrderFormId);
    auto* instruments = form->Control<QComboBox>(ids::kSecurity);
    ASSERT_GE(instruments->count(), 1);
    EXPECT_EQ(instruments->currentText().toStdString(), "Фьючерс Кедр-Энерго 12.24");
    EXPECT_EQ(form->Control<QComboBox>(ids::kFirmAccount)->currentText().toStdString(), "L01-00000F00");
    EXPECT_EQ(form->Control<QWidget>(ids::fo::kLotSize)->property("text").toString().toStdString(), "10");
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, ids::kQuantity, "2,5");
    // The comma is dropped like the point in the FORTS form: "2,5" leaves 25.
    EXPECT_EQ(EditText(*form, ids::kQuantity), "25");
    ui::testing::Type(*form, ids::kPrice, "150.2x5");
    EXPECT_EQ(EditText(*form, ids::kPrice), "150.25");
    ui::testing::Type(*form, ids::kPrice, "150.25");
    ui::testing::Type(*form, ids::kQuantity, "2");
    // The sum is price times lot size times quantity: 150.25 * 10 * 2 = 3005. Type replaces the
    // old text, so the quantity is 2 here and not 252.
    EXPECT_EQ(form->Control<QWidget>(ids::kSum)->property("text").toString().toStdString(), "3005");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !DoubleRows("FO_SHORDERS").empty(); }, kWaitMs));
    const std::vector<std::string> sent = OrderTexts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 8), "odORDER ");
    const std::string row = DoubleRows("FO_SHORDERS");
    // The price 150.25 stands in the table as 15025, in hundredths. In the command it is the same
    // number filled with zeros to nine digits, 000015025.
    EXPECT_NE(row.find("^O^S^FOBR^KDRZ4^15025^2^L01-00000F00^"), std::string::npos) << row;
    ExpectReadOne(*group, {{"BuySell", "S"}, {"Price", "000015025"}, {"Volume", "0000000002"}});
}

// The order carries the side that was received, S, while the form shows the opposite one, buy. The
// turn must happen exactly once: a reload or a trip through the pocket that turned it again would
// show sell.
TEST_F(DerivativesForms, AFortsConfirmationKeepsItsSideAcrossAReloadAndThePocket)
{
    ui::Form* form = Open(37,
                          {{"ISIN", "KDZ4"},
                           {"ClientCode", "D01"},
                           {"BuySell", "S"},
                           {"Volume", "2"},
                           {"Price", "95000"},
                           {"Partner", "F0002"},
                           {"OrderNum", "501"}},
                          orders::kActionConfirm);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kFortsAddressFormId);
    // Goes through Form() on each call, because the reload and the pocket can replace the form
    // that was opened first.
    auto side = [this] { return static_cast<OrderFormWidget*>(Form())->Checked(ids::kBuy); };
    EXPECT_TRUE(side()) << "the firm takes the other side";
    window->Window()->ReloadForm();
    EXPECT_TRUE(side());
    // The order keeps S although the form shows buy. If the shown side were written back into it,
    // the next load would turn it once more.
    EXPECT_EQ(window->CurrentOrder()->GetParamValue("BuySell"), "S");

    ASSERT_TRUE(Form()->Control<QPushButton>(ids::kPocket)->isEnabled());
    ui::testing::Click(*Form(), ids::kPocket);
    COrderPortfolioView* pocket = window->Window()->GetPocketView();
    ASSERT_EQ(pocket->Grid().RowCount(), 1);
    // Activating the row brings the order back from the pocket into the window. The action has to
    // come back with it, since the turned side belongs to a confirmation.
    emit pocket->Grid().RowActivated(0);
    ASSERT_NE(window->CurrentOrder(), nullptr);
    EXPECT_EQ(window->CurrentOrder()->GetAction(), orders::kActionConfirm);
    EXPECT_TRUE(side());
    EXPECT_EQ(window->CurrentOrder()->GetParamValue("BuySell"), "S");
}

// Executed from the pocket without its form, the confirmation goes out with
// the side the form showed, as a send from the form does.
TEST_F(DerivativesForms, AFortsConfirmationExecutedFromThePocketTakesTheShownSide)
{
    // Both received sides are tried, because a direction fixed to buy would pass with S alone. S
    // has to go out as 0000000001 and B as 0000000002.
    for (const char* received : {"S", "B"}) {
        ui::Form* form = Open(37,
                              {{"ISIN", "KDZ4"},
                               {"ClientCode", "D01"},
                               {"BuySell", received},
                               {"Volume", "2"},
                               {"Price", "95000"},
                               {"Partner", "F0002"},
                               {"OrderNum", "501"}},
                              orders::kActionConfirm);
        ASSERT_NE(form, nullptr);
        const bool shownBuy = static_cast<OrderFormWidget*>(form)->Checked(ids::kBuy);
        EXPECT_EQ(shownBuy, std::string(received) == "S");
        COrderPortfolioView* pocket = window->Window()->GetPocketView();
        // The pocket may still hold the order of the first round. The count before the click is
        // therefore also the index of the row the click adds, and that row is selected below.
        const int rows = pocket->Grid().RowCount();
        ui::testing::Click(*form, ids::kPocket);
        ASSERT_EQ(pocket->Grid().RowCount(), rows + 1);
        const std::size_t from = ReceivedCount(*group);
        pocket->Grid().SelectRows({rows});
        // The answer to the message box is queued before the command is run, as the execution asks
        // for a confirmation on the way.
        boxes.Script(ui::IDYES);
        pocket->OnCommand(ID_POCKET_EXECUTE);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > from; }, kWaitMs));
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, from);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].name, "ORDER");
        EXPECT_EQ(read[0].Field("Direction"), shownBuy ? "0000000001" : "0000000002") << received;
        EXPECT_EQ(read[0].Trimmed("Partner"), "F0002");
    }
}

// Every form of the two markets is reached through the order window of the
// running terminal and sends its transaction to the double.
TEST_F(DerivativesForms, EachFormOpensInTheOrderWindowAndSendsItsTransaction)
{
    // The limit forms show the double's current values.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // A table may not be there yet, so each pointer is checked before its rows are
            // counted. Kinds 47 and 48 type nothing in the table below; their expected commands
            // rest on the values these tables supply.
            CTRowSet* limits = services->ServerTable("FO_PORTFLIMITS");
            CTRowSet* cash = services->ServerTable("FO_DMCASH");
            return limits && cash && limits->GetCount() > 0 && cash->GetCount() > 0;
        },
        kWaitMs));
    struct Case {
        int kind;
        int formId;
        std::vector<std::pair<const char*, const char*>> params;
        std::vector<std::pair<int, const char*>> typed;
        std::vector<int> clicked;
        const char* sent;  // the start of the command text
    };
    // Each row gives just enough input to make its form ready to send. Kinds 34 and 37 are absent
    // because the tests above send them. Kind 45 uses the account MK005 added in EditMarket, whose
    // code fits the five characters.
    const std::vector<Case> cases{
        {35,
         kFortsOrderFormId,
         {{"ISIN", "KDZ4"}},
         {{f::kQuantity, "2"}},
         {},
         "ofOPT_CHANGE_EXPIRATION 12-000000001D01KDZ4"},
        {36,
         kFortsOrderFormId,
         {{"ISIN", "KDZ4"}},
         {{f::kQuantity, "1"}, {f::kPrice, "95000"}, {f::kStopPrice, "94000"}},
         {},
         "ogSTOP_ORDER KDZ4"},
        {38,
         kFortsMultiLegFormId,
         {},
         {{f::kQuantity, "1"}, {f::kPrice, "100"}, {f::kRate, "7.5"}},
         {},
         "ofMULTILEG_ORDER KDRP"},
        {39, kFortsMoneyLimitFormId, {}, {{f::kAmountMoney, "1000"}}, {}, "ofCHANGE_CLIENT_MONEY 0000000012D011000 "},
        {40, kFortsCancelAllFormId, {}, {}, {f::kBuyOrders}, "ofFUT_DEL_USER_ORDERS         10"},
        {45,
         kDerivativesAddressFormId,
         {{"SecurityKey", "FOBRKDRZ4       "}, {"Account", "MK005"}},
         {{ids::kQuantity, "1"}, {ids::kPrice, "150"}, {ids::fo::kMatchRef, "R1"}},
         {},
         "odNEGDEAL L01-00000F00B"},
        {46,
         kDerivativesPositionLimitFormId,
         {{"SecurityKey", "FOBRKDRZ4       "}, {"Account", "MC0000100000"}},
         {{ids::fo::kLimitBuy, "10"}, {ids::fo::kLimitSell, "5"}},
         {},
         "odSET_POSLIMIT_TRDACC "},
        {47,
         kDerivativesMoneyLimitFormId,
         {{"Account", "MC0000100000"}},
         {},
         {},
         "odSET_CBPLIMIT_TRDACC L01-00000F000000000025000050YNYY"},
        {48, kDerivativesDMCashFormId, {}, {}, {}, "odSET_DMCASHREQUESTED SPBFUT00001 SUR 0000000005000025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto order = std::make_unique<orders::COrderData>(*services);
        order->SetKind(c.kind);
        for (auto [n, v] : c.params)
            order->SetParam(n, std::string_view(v));
        window->ShowOrder(std::move(order), orders::OrderFormClassForKind(c.kind, *services));
        ui::Form* form = Form();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->FormId(), c.formId);
        for (auto [id, text] : c.typed)
            ui::testing::Type(*form, id, text);
        for (int id : c.clicked)
            ui::testing::Click(*form, id);
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        // The server's log grows through the loop, so the wait is for one text more than before.
        // The newest text, at the back, is then the one this round sent.
        const std::size_t before = OrderTexts().size();
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderTexts().size() > before; }, kWaitMs));
        const std::string sent = OrderTexts().back();
        // Only the start of the command is compared, to the length of the expected text. A new row
        // therefore needs a prefix long enough to tell its transaction and the fields that matter.
        EXPECT_EQ(sent.substr(0, std::string_view(c.sent).size()), c.sent) << sent;
    }
}

// A firm's staff member, who chooses the partner of an addressed order (a
// client's partner is its own firm).
struct FirmDerivativesForms : DerivativesForms {
    void EditConfig(testing::TradingConfig& config) override { AsFirmUser(config); }
};

// An addressed order from the pocket whose partner firm the firm list no
// longer has: the list chooses none (never its first firm), the form names
// the code, and nothing reaches the double until the trader chooses a firm;
// then the deal goes to that firm.
TEST_F(FirmDerivativesForms, AnAddressedOrderWhosePartnerIsNotListedGoesToNoFirmUntilOneIsChosen)
{
    KeepTheOrderWindowAfterASend();
    ASSERT_NE(Open(45), nullptr);
    // This local hides the fixture's member of the same name, hence this->window. Open(45) above
    // is there to bring the order window up, so that the pocket has a frame to load into.
    COrderFrame* window = this->window->Window();
    ASSERT_NE(window, nullptr);
    orders::COrderData order(*services);
    order.SetKind(45);
    for (auto [n, v] : {std::pair<const char*, const char*>{"SecurityKey", "FOBRKDRZ4       "},
                        {"Account", "MC0000100000"},
                        {"FirmAccount", "L01-00000F00"},
                        {"BuySell", "B"},
                        {"Volume", "1"},
                        {"Price", "150"},
                        {"MatchRef", "R1"},
                        {"Partner", "GONE00000"}})
        order.SetParam(n, std::string_view(v));
    OrderFormWidget* form = FromThePocket(*window, order, orders->Sender());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), kDerivativesAddressFormId);
    auto* partners = form->Control<QComboBox>(ids::fo::kPartner);
    EXPECT_EQ(partners->currentIndex(), -1) << partners->currentText().toStdString();
    EXPECT_NE(ProblemSaid(*form).find(W("Партнер GONE00000 больше не доступен")), std::string::npos)
        << ProblemSaid(*form);
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());

    const std::size_t before = ReceivedCount(*group);
    // This OK is meant to stay unused by the refused attempt. It answers the confirmation of the
    // real send at the end, where an empty Problems() is expected.
    script.Answer(IDD_SUBMIT, ui::IDOK);
    TryToSend(*form);
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), before) << "the deal went to a firm the trader never chose";

    // The entry is found by its full text, and -1 would mean the firm is not in the list. The code
    // in brackets, MC0000100000, is what has to arrive as the partner.
    const int firm = partners->findText(QString::fromUtf8("Демонстрационный клиент (MC0000100000)"));
    ASSERT_GE(firm, 0);
    ui::testing::Choose(*form, ids::fo::kPartner, firm);
    // The order's client code is longer than the edit holds: the trader gives one.
    EXPECT_EQ(ProblemSaid(*form), W("Значение \"MC0000100000\" не помещается в поле \"Клиент\" (5 знаков)"));
    // Choosing the partner settles only the first problem. The client code of 12 characters still
    // does not fit an edit of five, so sending stays off until a code such as MC001 is typed.
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ui::testing::Type(*form, ids::kClientCode, "MC001");
    EXPECT_EQ(ProblemSaid(*form), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
    ExpectReadOne(*group, {{"Partner", "MC0000100000"}}, before);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
