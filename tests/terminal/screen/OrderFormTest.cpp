// The order window's form on the screen while its problem line comes and
// goes: a price with more decimals than the instrument chosen next takes,
// the line naming the field, and the price typed again. No row of the form
// moves meanwhile: what the trader reaches for stays where it was.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "platform/ui/Form.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "testing/trading/DerivativesMarket.h"

namespace kestra::screen {
namespace {

struct OrderFormRows : ScreenTerminal {
    static int IndexOf(ui::Form& form, int id, const char* utf8)
    {
        auto* combo = form.Control<QComboBox>(id);
        return combo ? combo->findText(QString::fromUtf8(utf8)) : -1;
    }
    // Where each shown control of the form is in the form, but the problem
    // line: its top and height by its number.
    static std::map<int, std::pair<int, int>> Places(ui::Form& form)
    {
        std::map<int, std::pair<int, int>> out;
        for (auto [id, w] : orderforms::NumberedControls<QWidget>(form))
            if (w->isVisible() && id != orderforms::kProblemLineId)
                out[id] = {w->mapTo(&form, QPoint()).y(), w->height()};
        return out;
    }
    // The form of a new order (F2), on the screen; null when none came.
    ui::Form* NewOrderForm()
    {
        if (!Main().ExecuteCommand(shell::cmd::kNewOrder)) return nullptr;
        orderforms::COrderFrame* window = orders->Window().Window();
        ui::Form* form = window ? window->GetFormView()->GetForm() : nullptr;
        return form && QTest::qWaitForWindowExposed(form, kWaitMs) ? form : nullptr;
    }
    static std::string Problem(ui::Form& form)
    {
        auto* line = form.Control<QLabel>(orderforms::kProblemLineId);
        return line && line->isVisible() ? cp1251::FromUtf8(line->text().toStdString()) : std::string();
    }
    // The pane the form's rows scroll in.
    static QScrollArea* Pane(ui::Form& form)
    {
        if (auto* own = form.findChild<QScrollArea*>()) return own;
        for (QWidget* w = form.parentWidget(); w; w = w->parentWidget())
            if (auto* pane = qobject_cast<QScrollArea*>(w)) return pane;
        return nullptr;
    }
    // Shown whole where the trader sees it: not cut by the pane it scrolls
    // in, inside the order window and inside the main window's client area.
    ::testing::AssertionResult Seen(QWidget& control, QWidget& window)
    {
        if (!control.isVisible()) return ::testing::AssertionFailure() << "hidden";
        if (control.visibleRegion().boundingRect() != control.rect())
            return ::testing::AssertionFailure()
                   << "cut or out of sight: shows " << Text(control.visibleRegion().boundingRect()) << " of "
                   << Text(control.rect());
        const QRect inWindow(control.mapTo(&window, QPoint()), control.size());
        if (!window.rect().contains(inWindow))
            return ::testing::AssertionFailure() << Text(inWindow) << " beyond the window " << Text(window.rect());
        const QRect inArea(control.mapTo(Area().viewport(), QPoint()), control.size());
        if (!Area().viewport()->rect().contains(inArea))
            return ::testing::AssertionFailure() << Text(inArea) << " beyond the main window's client area";
        return ::testing::AssertionSuccess();
    }
    static std::string Text(const QRect& r)
    {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
               std::to_string(r.y());
    }
};

TEST_F(OrderFormRows, StayWhereTheyAreWhenTheProblemLineComesAndGoes)
{
    Main().resize(1100, 800);
    ui::Form* form = NewOrderForm();
    ASSERT_NE(form, nullptr);
    // SVTL has three decimals, KDRE two.
    const int svtl = IndexOf(*form, orderforms::ids::kSecurity, "Светлый путь - Акции");
    const int kdre = IndexOf(*form, orderforms::ids::kSecurity, "Кедр-Энерго - Акции");
    ASSERT_TRUE(svtl >= 0 && kdre >= 0);
    ui::testing::Choose(*form, orderforms::ids::kSecurity, svtl);
    ui::testing::Type(*form, orderforms::ids::kQuantity, "1");
    ui::testing::Type(*form, orderforms::ids::kPrice, "12.345");
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), "");
    const auto before = Places(*form);
    ASSERT_GE(before.size(), 20u) << "the form's numbered controls";

    ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), W("Недопустимое значение в поле \"Цена\""));
    EXPECT_FALSE(form->Control<QPushButton>(orderforms::ids::kSend)->isEnabled());
    EXPECT_EQ(Places(*form), before) << "with the line";

    ui::testing::Type(*form, orderforms::ids::kPrice, "12.34");
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), "");
    EXPECT_EQ(Places(*form), before) << "without it again";
}

// The main window as it first opens on a 1600x900 screen; the trader opens
// the order pocket first (Файл -> "Открыть карман заявок"), then each order
// form of the "Действия" menu in that same window: every control of each form
// keeps the height it asks for, and what does not fit in the window is
// scrolled to, never squeezed.
struct OrderFormsAfterThePocket : OrderFormRows {
    QSize MainWindowSize() const override { return {1066, 600}; }
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
};

TEST_F(OrderFormsAfterThePocket, EveryFormKeepsEachControlsHeight)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return Main().height() == MainWindowSize().height(); }, kWaitMs));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kOrderPocket));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    // The empty pane left of the pocket is the placeholder's 150 pixels wide.
    EXPECT_LE(window->Splitter().sizes().value(0), 150 + window->Splitter().handleWidth());

    // The order forms of the "Действия" menu.
    const unsigned kinds[] = {shell::cmd::kNewOrder, 33063, 33242, shell::cmd::kNewStopOrder, 32981, 32982, 32975};
    int forms = 0;
    for (unsigned command : kinds) {
        SCOPED_TRACE("command " + std::to_string(command));
        if (!Main().ExecuteCommand(command)) continue;
        window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        ui::Form* form = window->GetFormView()->GetForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kWaitMs));
        // The rows scroll in the form's pane, the buttons below it.
        QScrollArea* pane = Pane(*form);
        ASSERT_NE(pane, nullptr) << "the form's rows stand in a pane that scrolls";
        QWidget* rows = pane->widget();
        ASSERT_NE(rows, nullptr);
        // The form fills its lists and the window fits it after the first update.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows->height() >= rows->sizeHint().height(); }, kWaitMs))
            << "the rows keep their height: " << rows->height() << " < " << rows->sizeHint().height();
        QCoreApplication::processEvents();
        ++forms;
        int numbered = 0;
        for (auto [id, w] : orderforms::NumberedControls<QWidget>(*form)) {
            if (!w->isVisible()) continue;
            ++numbered;
            EXPECT_GE(w->height(), w->sizeHint().height()) << "control " << id;
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << "control " << id << " cut by an edge";
        }
        EXPECT_GE(numbered, 10);
        // What the window cannot show is scrolled to; "ВВОД" is always in view.
        if (pane->viewport()->height() < rows->height())
            EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
        else
            EXPECT_GE(pane->viewport()->height(), rows->height());
        if (auto* send = form->Control<QPushButton>(orderforms::ids::kSend)) {
            EXPECT_TRUE(Seen(*send, *window)) << "\"ВВОД\"";
        }
        EXPECT_LE(window->GetParentFrame()->geometry().bottom(), Area().viewport()->height())
            << "the window stays inside the main window";
    }
    EXPECT_GE(forms, 5);
}

// The main window as it first opens on a 1600x900 screen: a form whose
// instrument, client and account all left the lists at a reconnect names
// the three, and every line of it can be read in the order window.
struct OrderFormInTheShippedWindow : OrderFormRows {
    QSize MainWindowSize() const override { return {1066, 600}; }
    void SetUp() override
    {
        ScreenTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().resize(MainWindowSize());
        ASSERT_TRUE(QTest::qWaitFor([this] { return Main().height() == MainWindowSize().height(); }, kWaitMs))
            << Main().height();
    }
    // The reference rows served, without those for which `gone` holds.
    void Drop(const char* block, const std::function<bool(const std::string&)>& gone)
    {
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) {
            std::vector<std::string> rows = m.Data().FindReference(block)->rows;
            std::erase_if(rows, gone);
            return m.ReplaceReferenceRows(block, rows);
        })) << block;
    }
};

TEST_F(OrderFormInTheShippedWindow, EveryLineNamingAGoneChoiceCanBeRead)
{
    ui::Form* form = NewOrderForm();
    ASSERT_NE(form, nullptr);
    orderforms::COrderFrame* window = orders->Window().Window();
    const int svtl = IndexOf(*form, orderforms::ids::kSecurity, "Светлый путь - Акции");
    ASSERT_GE(svtl, 0);
    ui::testing::Choose(*form, orderforms::ids::kSecurity, svtl);
    for (int list : {orderforms::ids::kClient, orderforms::ids::kFirmAccount})
        if (form->Control<QComboBox>(list)->currentIndex() < 0) ui::testing::Choose(*form, list, 0);
    const std::string client =
        cp1251::FromUtf8(form->Control<QComboBox>(orderforms::ids::kClient)->currentText().toStdString());
    const std::string account =
        cp1251::FromUtf8(form->Control<QComboBox>(orderforms::ids::kFirmAccount)->currentText().toStdString());
    ASSERT_FALSE(client.empty());
    ASSERT_FALSE(account.empty());

    // The instrument and the only client with its account leave; another
    // client comes.
    Drop("securities", [](const std::string& row) { return row.find("^SVTL^") != std::string::npos; });
    ASSERT_TRUE(group->WithMarket([](testing::Market& m) {
        return m.ReplaceReferenceRows("accounts", {cp1251::FromUtf8("MN0000900000^Новый клиент^L01-00000F09^1^^^")});
    }));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kReconnect));
    const std::vector<std::string> named = {W("Инструмент Светлый путь - Акции больше не доступен"),
                                            W("Клиент ") + client + W(" больше не доступен"),
                                            W("Счет ") + account + W(" больше не доступен")};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::string problem = Problem(*form);
            return std::all_of(named.begin(), named.end(),
                               [&](const std::string& line) { return problem.find(line) != std::string::npos; });
        },
        kWaitMs))
        << Problem(*form);

    // The line has the height its words need at its width, and all of it
    // lies inside the order window where the window is seen.
    auto* line = form->Control<QLabel>(orderforms::kProblemLineId);
    ASSERT_NE(line, nullptr);
    // What the wait found is checked line by line below.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            return line->height() >= line->heightForWidth(line->width()) &&
                   line->visibleRegion().boundingRect() == line->rect();
        },
        kWaitMs));
    const auto where = [&] {
        const QWidget* sub = window->parentWidget();
        return "line " + std::to_string(line->width()) + "x" + std::to_string(line->height()) + " needs " +
               std::to_string(line->heightForWidth(line->width())) + "; form " + std::to_string(form->height()) +
               " needs " + std::to_string(form->minimumSizeHint().height()) + "; window " +
               std::to_string(window->height()) + (sub ? "; frame " + std::to_string(sub->height()) : "") + "; area " +
               std::to_string(Area().viewport()->height());
    };
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the lines are cut: " << where();
    EXPECT_EQ(line->visibleRegion().boundingRect(), line->rect()) << "part of the lines is out of sight";
    const QRect inWindow(line->mapTo(window, QPoint()), line->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << "the lines lie beyond the window";
    const QRect onScreen(line->mapTo(&Main(), QPoint()), line->size());
    const QRect area(Area().viewport()->mapTo(&Main(), QPoint()), Area().viewport()->size());
    EXPECT_TRUE(area.contains(onScreen)) << "the lines lie outside the main window's client area";
    // The screen shows them as the line draws itself.
    EXPECT_TRUE(ScreenShows(*line));
}

// The stock form in the shipped window is higher than its pane: the trader
// tabs down through it and back up. The pane shows each control the focus
// comes to whole, and moves no further than that takes.
TEST_F(OrderFormInTheShippedWindow, ThePaneFollowsTheFocusNoFurtherThanItMust)
{
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    ui::Form* form = NewOrderForm();
    ASSERT_NE(form, nullptr);
    QScrollArea* pane = Pane(*form);
    ASSERT_NE(pane, nullptr);
    QWidget* rows = pane->widget();
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->verticalScrollBar()->maximum() > 0; }, kWaitMs))
        << "the form fits its pane: nothing to follow";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget()); }, kWaitMs));
    // The control of the rows the focus is in, where the pane shows it.
    const auto focused = [&]() -> QWidget* {
        QWidget* w = QApplication::focusWidget();
        while (w && w->parentWidget() != rows)
            w = w->parentWidget();
        return w;
    };
    const auto step = [&](Qt::Key key, int& moved) {
        const int before = pane->verticalScrollBar()->value();
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        QWidget* control = focused();
        if (!control) return;  // below the rows: the buttons
        const QRect shown(control->mapTo(pane->viewport(), QPoint()), control->size());
        const std::string name = control->objectName().toStdString();
        EXPECT_TRUE(pane->viewport()->rect().contains(shown))
            << "control " << name << " at " << Text(shown) << " in a pane of " << Text(pane->viewport()->rect());
        const int now = pane->verticalScrollBar()->value();
        if (now == before) return;
        ++moved;
        // At the pane's edge, or the form's own edge in view.
        if (now > before)
            EXPECT_TRUE(shown.bottom() == pane->viewport()->rect().bottom() ||
                        now == pane->verticalScrollBar()->maximum())
                << "down further than " << name << ": " << Text(shown);
        else
            EXPECT_TRUE(shown.top() == 0 || now == 0) << "up further than " << name << ": " << Text(shown);
    };
    int down = 0, up = 0;
    for (int i = 0; i < 80 && focused() != form->Control<QWidget>(orderforms::ids::kComment); ++i)
        step(Qt::Key_Tab, down);
    ASSERT_EQ(focused(), form->Control<QWidget>(orderforms::ids::kComment));
    EXPECT_GT(down, 0);
    for (int i = 0; i < 80 && focused() != form->Control<QWidget>(orderforms::ids::kKind); ++i)
        step(Qt::Key_Backtab, up);
    ASSERT_EQ(focused(), form->Control<QWidget>(orderforms::ids::kKind));
    EXPECT_GT(up, 0);
    EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
}

// The main window as it first opens on a 1600x900 screen, with the stock
// market, FORTS and the RTS served. Each family of order forms is opened in
// its turn, as the trader does (F2 or the stop-order command, then the kind
// list), an instrument chosen; then the trading double is reconnected
// without that instrument. Fresh and after the reconnect, "ВВОД" and the
// problem line are on screen, the form shows from its top left, and the
// kind, client and instrument lists stay where they were. Esc after a click
// on the pane's background closes the window, whose next opening restores
// its place from the layout.
struct OrderFormFamiliesInTheShippedWindow : OrderFormInTheShippedWindow {
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
    void EditMarket(testing::MarketData& market) override
    {
        std::string error;
        for (const char* file : {"derivatives.market", "rts.market"})
            ASSERT_TRUE(testing::AddMarketData(test::SourceDir() / "testing/market" / file, &market, &error)) << error;
        for (const char* name : {"rts_securities", "rts_accounts", "rts_paycond"})
            if (!market.FindReference(name)) market.references.push_back({name, {}, {}});
        for (auto& block : market.references) {
            if (block.name == "rts_securities")
                block.rows = {"RTSQ^RTS^GAZP^Gazprom^1^0.01^2^100000^184000^100^123^USD^DCC^USD",
                              "RTSQ^RTS^LKOH^Lukoil^1^0.01^2^100000^184000^100^124^USD^DCC^USD"};
            if (block.name == "rts_accounts") block.rows = {"C01^M1^First^S01^USD^DCC"};
            if (block.name == "rts_paycond") block.rows = {"1^USD"};
        }
    }

    struct Family {
        const char* name;
        unsigned command;        // opens the stock form of its kind
        int kind;                // then chosen in the kind list; -1: the command's own
        const char* block;       // the reference set of its instruments
        const char* code;        // the instrument chosen, then gone
        const char* shownFrom;   // how the instrument's entry begins (UTF-8)
        std::vector<int> sends;  // the buttons that send
    };

    // The form's lists the trader reaches for, where the window shows them.
    static std::map<int, QRect> Lists(ui::Form& form, orderforms::COrderFrame& window)
    {
        std::map<int, QRect> out;
        for (int id : {orderforms::ids::kKind, orderforms::ids::kClient, orderforms::ids::kSecurity})
            if (auto* list = form.Control<QComboBox>(id); list && list->isVisible())
                out[id] = QRect(list->mapTo(&window, QPoint()), list->size());
        return out;
    }
    // A list chosen in as by the mouse: it takes the focus first.
    static void ChooseAsTrader(ui::Form& form, int id, int index)
    {
        if (auto* list = form.Control<QComboBox>(id)) list->setFocus(Qt::MouseFocusReason);
        ui::testing::Choose(form, id, index);
    }
    // The pane shows the whole width its rows ask for: they are neither
    // squeezed nor scrolled sideways.
    static ::testing::AssertionResult Whole(QScrollArea& pane)
    {
        const QWidget* rows = pane.widget();
        if (!rows) return ::testing::AssertionFailure() << "no rows";
        if (rows->width() < rows->sizeHint().width())
            return ::testing::AssertionFailure()
                   << "rows " << rows->width() << " wide where they ask for " << rows->sizeHint().width();
        if (pane.horizontalScrollBar()->maximum() > 0)
            return ::testing::AssertionFailure()
                   << "rows " << rows->width() << " wide in a pane of " << pane.viewport()->width();
        return ::testing::AssertionSuccess();
    }
    // A point of the form's pane where no control is: its background.
    static std::optional<QPoint> Background(ui::Form& form, QWidget& window)
    {
        QScrollArea* pane = Pane(form);
        if (!pane) return std::nullopt;
        QWidget* viewport = pane->viewport();
        for (int y = 2; y < viewport->height(); y += 3)
            for (int x = 2; x < viewport->width(); x += 3) {
                const QPoint at = viewport->mapTo(&window, QPoint(x, y));
                QWidget* under = window.childAt(at);
                if (!under || (under != viewport && !viewport->isAncestorOf(under))) continue;
                bool control = false;
                for (QWidget* w = under; w != viewport && !control; w = w->parentWidget())
                    w->objectName().toInt(&control);
                if (!control) return at;
            }
        return std::nullopt;
    }
};

TEST_F(OrderFormFamiliesInTheShippedWindow, KeepSendAndTheProblemLineInSightAndCloseByEsc)
{
    namespace ids = orderforms::ids;
    const std::vector<int> send = {ids::kSend};
    const Family families[] = {
        {"stock", shell::cmd::kNewOrder, -1, "securities", "SVTL", "Светлый путь - Акции", send},
        {"stop", shell::cmd::kNewStopOrder, -1, "securities", "GRAN", "Гранит - Акции", send},
        // The fast form sends from its four buttons, each beside its best price.
        {"fast",
         shell::cmd::kNewOrder,
         2,
         "securities",
         "HLEB",
         "Хлебный дом - Акции",
         {ids::kBuyBest, ids::kBuyMarket, ids::kSellBest, ids::kSellMarket}},
        {"FORTS", shell::cmd::kNewOrder, 34, "forts_securities", "GRZ4", "GRZ4", send},
        {"RTS", shell::cmd::kNewOrder, 13, "rts_securities", "LKOH", "LKOH", send},
        {"index", shell::cmd::kNewOrder, 5, "securities", "CHAI", "Чайная фабрика", send},
    };
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    // The trader opens the pocket first (Файл -> "Открыть карман заявок"),
    // then the forms in that window.
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kOrderPocket));
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        ASSERT_TRUE(Main().ExecuteCommand(family.command));
        QPointer<orderforms::COrderFrame> window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        ui::Form* form = window->GetFormView()->GetForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kWaitMs));
        if (family.kind >= 0) {
            auto* kinds = form->Control<QComboBox>(orderforms::ids::kKind);
            ASSERT_NE(kinds, nullptr);
            ASSERT_GE(kinds->findData(family.kind), 0) << "the kind list offers no kind " << family.kind;
            ChooseAsTrader(*form, orderforms::ids::kKind, kinds->findData(family.kind));
            ASSERT_TRUE(QTest::qWaitFor([&] { return window && window->GetFormView()->GetForm() != form; }, kWaitMs));
            form = window->GetFormView()->GetForm();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kWaitMs));
        }
        std::vector<QPushButton*> sends;
        for (int id : family.sends) {
            sends.push_back(form->Control<QPushButton>(id));
            ASSERT_NE(sends.back(), nullptr) << "button " << id;
        }
        const auto sendsSeen = [&] {
            return std::all_of(sends.begin(), sends.end(), [&](QPushButton* b) { return Seen(*b, *window); });
        };
        const auto listsSeen = [&] {
            const auto lists = Lists(*form, *window);
            return std::all_of(lists.begin(), lists.end(),
                               [&](const auto& list) { return Seen(*form->Control<QWidget>(list.first), *window); });
        };
        QScrollArea* pane = Pane(*form);
        ASSERT_NE(pane, nullptr);
        // The window fits the form once the form has filled itself.
        static_cast<void>(QTest::qWaitFor([&] { return sendsSeen() && listsSeen() && Whole(*pane); }, kWaitMs));
        for (QPushButton* b : sends)
            EXPECT_TRUE(Seen(*b, *window)) << b->text().toStdString() << " as the form opens";
        // From its top left, wherever its first focus is, and no wider than
        // its pane.
        EXPECT_EQ(pane->horizontalScrollBar()->value(), 0) << "the form opens scrolled sideways";
        EXPECT_EQ(pane->verticalScrollBar()->value(), 0) << "the form opens scrolled down";
        EXPECT_TRUE(Whole(*pane)) << "the form is wider than its pane";
        const auto fresh = Lists(*form, *window);
        EXPECT_TRUE(fresh.count(orderforms::ids::kKind) && fresh.count(orderforms::ids::kSecurity));
        for (const auto& [id, place] : fresh)
            EXPECT_TRUE(Seen(*form->Control<QWidget>(id), *window)) << "list " << id << " as the form opens";

        // The instrument chosen, and a client and account where none is.
        auto* instruments = form->Control<QComboBox>(orderforms::ids::kSecurity);
        ASSERT_NE(instruments, nullptr);
        int at = -1;
        for (int i = 0; i < instruments->count() && at < 0; ++i)
            if (instruments->itemText(i).startsWith(QString::fromUtf8(family.shownFrom))) at = i;
        ASSERT_GE(at, 0) << family.shownFrom;
        ChooseAsTrader(*form, orderforms::ids::kSecurity, at);
        const QString picked = instruments->currentText();
        const std::string instrument = cp1251::FromUtf8(picked.toStdString());
        for (int list : {orderforms::ids::kClient, orderforms::ids::kFirmAccount})
            if (auto* c = form->Control<QComboBox>(list);
                c && c->isVisible() && c->count() > 0 && c->currentIndex() < 0)
                ChooseAsTrader(*form, list, 0);
        QCoreApplication::processEvents();
        const auto chosen = Lists(*form, *window);
        for (const auto& [id, place] : chosen)
            EXPECT_TRUE(Seen(*form->Control<QWidget>(id), *window)) << "list " << id << " once chosen in";

        // The instrument leaves at a reconnect: the form names it.
        const std::string code = std::string("^") + family.code + "^";
        Drop(family.block, [&](const std::string& row) { return row.find(code) != std::string::npos; });
        ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kReconnect));
        // The index form's instrument list only picks what goes into the
        // basket: an entry of it that left is no choice of the order's, and
        // the problem line says what keeps the basket from going out.
        const bool picker = family.kind == 5;
        const std::string gone = W("Инструмент ") + instrument + W(" больше не доступен");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (picker) return instruments->findText(picked) < 0 && !Problem(*form).empty();
                return Problem(*form).find(gone) != std::string::npos;
            },
            kWaitMs))
            << Problem(*form);
        auto* line = form->Control<QLabel>(orderforms::kProblemLineId);
        ASSERT_NE(line, nullptr);
        static_cast<void>(QTest::qWaitFor(
            [&] { return Seen(*line, *window) && sendsSeen() && Lists(*form, *window) == chosen; }, kWaitMs));
        EXPECT_TRUE(Seen(*line, *window)) << "the problem line";
        for (QPushButton* b : sends)
            EXPECT_TRUE(Seen(*b, *window)) << b->text().toStdString() << " with the problem line";
        EXPECT_EQ(Lists(*form, *window), chosen) << "the reconnect moved the lists";
        EXPECT_TRUE(Whole(*pane)) << "the form is wider than its pane";
        for (const auto& [id, place] : chosen)
            EXPECT_TRUE(Seen(*form->Control<QWidget>(id), *window)) << "list " << id << " after the reconnect";
        EXPECT_TRUE(ScreenShows(*line));
        for (QPushButton* b : sends)
            EXPECT_TRUE(ScreenShows(*b));

        // A click on the pane's background, then Esc: the window closes.
        const std::optional<QPoint> background = Background(*form, *window);
        ASSERT_TRUE(background.has_value()) << "no background in the form's pane";
        QTest::mouseClick(window->childAt(*background), Qt::LeftButton, {},
                          window->childAt(*background)->mapFrom(window.data(), *background));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, kWaitMs))
            << "Esc left the window open; the focus was on " << focus->metaObject()->className();
        if (window && window->GetParentFrame()) window->GetParentFrame()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));
    }
}

// The order window restored from the layout for its pocket: the pane left
// of the pocket is the placeholder's 150 pixels, as in a fresh window.
TEST_F(OrderFormInTheShippedWindow, RestoredForThePocketShowsThePlaceholdersWidth)
{
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    QPointer<orderforms::COrderFrame> window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    ASSERT_GT(window->Splitter().sizes().value(0), 150);
    const QRect placed = window->GetParentFrame()->geometry();
    window->GetParentFrame()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));

    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kOrderPocket));
    window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->GetParentFrame()->geometry(), placed) << "the layout placed the window";
    EXPECT_EQ(window->Splitter().sizes().value(0), 150);
}
}  // namespace
}  // namespace kestra::screen
