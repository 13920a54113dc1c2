// The order window's form on the screen while its problem line comes and
// goes: a price with more decimals than the instrument chosen next takes,
// the line naming the field, and the price typed again. No row of the form
// moves meanwhile: what the trader reaches for stays where it was.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>
#include <functional>
#include <map>

#include "platform/ui/Form.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

struct OrderFormRows : ScreenTerminal {
    static int IndexOf(ui::Form& form, int id, const char* utf8)
    {
        auto* combo = form.Control<QComboBox>(id);
        return combo ? combo->findText(QString::fromUtf8(utf8)) : -1;
    }
    // Where each shown control of the form is, but the problem line: its
    // top and height by its number.
    static std::map<int, std::pair<int, int>> Places(ui::Form& form)
    {
        std::map<int, std::pair<int, int>> out;
        for (QWidget* w : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            bool numbered = false;
            const int id = w->objectName().toInt(&numbered);
            if (numbered && w->isVisible() && id != orderforms::kProblemLineId) out[id] = {w->y(), w->height()};
        }
        return out;
    }
    static std::string Problem(ui::Form& form)
    {
        auto* line = form.Control<QLabel>(orderforms::kProblemLineId);
        return line && line->isVisible() ? cp1251::FromUtf8(line->text().toStdString()) : std::string();
    }
};

TEST_F(OrderFormRows, StayWhereTheyAreWhenTheProblemLineComesAndGoes)
{
    Main().resize(1100, 800);
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::Form* form = window->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // The form fills its lists and the window fits it after the first update.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->height() >= form->sizeHint().height(); }, kWaitMs))
            << "the form keeps its height: " << form->height() << " < " << form->sizeHint().height();
        QCoreApplication::processEvents();
        ++forms;
        int numbered = 0;
        for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            bool isNumber = false;
            const int id = w->objectName().toInt(&isNumber);
            if (!isNumber || !w->isVisible()) continue;
            ++numbered;
            EXPECT_GE(w->height(), w->sizeHint().height()) << "control " << id;
            EXPECT_TRUE(form->rect().contains(w->geometry())) << "control " << id << " cut by the form's edge";
        }
        EXPECT_GE(numbered, 10);
        // What the window cannot show is scrolled to.
        auto* pane = qobject_cast<QScrollArea*>(window->Splitter().widget(0));
        ASSERT_NE(pane, nullptr) << "the form stands in a pane that scrolls";
        if (pane->viewport()->height() < form->height())
            EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
        else
            EXPECT_GE(pane->viewport()->height(), form->height());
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
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::Form* form = window->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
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

}  // namespace
}  // namespace kestra::screen
