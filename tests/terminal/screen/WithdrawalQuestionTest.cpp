// The withdrawal question over a selected column of 100,000 orders, as the
// running terminal shows it on the screen it has (the program's own box, not
// a script's): it names as many orders as fit and says how many more
// ("и ещё N"), and the whole box, its "Да" and "Нет" with it, is on the
// screen. Run on a screen of 1024x768 too (tests/terminal/screen/CMakeLists.txt).
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "platform/ui/GridView.h"
#include "platform/ui/ModalRunner.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"

namespace kestra::screen {
namespace {

constexpr int kOrders = 100000;

struct WithdrawalQuestion : ScreenTerminal {
    // The trader's orders, three in four of them active.
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::TableDef& table : market.tables) {
            if (table.name != "SHORDERS") continue;
            const int added = kOrders - static_cast<int>(table.rows.size());
            for (int i = 0; i < added; ++i) {
                const bool filled = i % 4 == 3;
                table.rows.push_back(std::to_string(3000000 + i) + "^100000^" + (filled ? "M" : "O") + "^B^TQBR^KDRE^" +
                                     std::to_string(14000 + i % 500) + "^1^" + (filled ? "0" : "1") +
                                     "^L01-00000F00^^1^^MC0000100000");
            }
        }
    }
};

TEST_F(WithdrawalQuestion, OverAColumnOf100000OrdersItNamesWhatFitsAndItsButtonsAreOnTheScreen)
{
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Grid("SHORDERS") && Grid("SHORDERS")->model()->rowCount() >= kOrders; }, kWaitMs));
    ui::GridView* grid = Grid("SHORDERS");
    Main().activateWindow();
    app->ActivateDocument(Doc("SHORDERS"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    grid->setFocus();
    grid->selectColumn(1);
    ASSERT_EQ(grid->SelectedKeys().size(), static_cast<std::size_t>(grid->model()->rowCount()));

    // The program's own boxes, not the fixture's script.
    ui::QtModalRunner qt;
    ui::ModalRunnerScope real(qt);
    QScreen* screen = Main().screen();
    ASSERT_NE(screen, nullptr);
    const QRect onScreen = screen->availableGeometry();
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || asked || !box->isVisible()) return;
        asked = true;
        SCOPED_TRACE("screen " + std::to_string(onScreen.width()) + "x" + std::to_string(onScreen.height()));
        const std::string text = box->text().toStdString();
        EXPECT_TRUE(text.starts_with("Возможно снять только ")) << text.substr(0, 200);
        const std::size_t more = text.rfind("\nи ещё ");
        ASSERT_NE(more, std::string::npos) << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        const int named = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(more), '\n'));
        EXPECT_GT(named, 5) << "it names what fits";
        // "Возможно снять только A из N ...": the A it withdraws are those named and those counted.
        const int withdrawn = std::stoi(text.substr(std::string("Возможно снять только ").size()));
        EXPECT_EQ(std::stoi(text.substr(more + std::string("\nи ещё ").size())) + named, withdrawn)
            << "and how many more";
        EXPECT_GT(withdrawn, kOrders / 2);
        EXPECT_TRUE(onScreen.contains(box->frameGeometry())) << "the box on the screen";
        int buttons = 0;
        for (QAbstractButton* button : box->buttons()) {
            const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(onScreen.contains(shown)) << button->text().toStdString() << " on the screen";
            ++buttons;
        }
        EXPECT_EQ(buttons, 2) << "Да and Нет";
        box->button(QMessageBox::No)->click();
    });
    poll.start(5);
    QTest::keyClick(grid, Qt::Key_F8);
    poll.stop();
    EXPECT_TRUE(asked) << "the question came up";
}

}  // namespace
}  // namespace kestra::screen
