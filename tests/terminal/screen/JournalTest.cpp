// The event journal brought up by its new records ("Открывать журнал при
// появлении в нем новых сообщений", on by default) while the trader works
// in an order window: the journal comes in front of the other windows, the
// order window stays on top of it with the keyboard, and its buttons stay
// on the screen.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridView.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"

namespace kestra::screen {
namespace {

constexpr unsigned kFastKind = 2;  // "быстрая ММВБ"

struct JournalOverOrders : ScreenTerminal {
    void SetUp() override
    {
        ScreenTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().resize(1100, 800);
        ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
        securities = app->FindTableDocument("SECURITIES")->GetFrame();
    }

    ui::ChildFrame* Journal()
    {
        for (ui::ChildFrame* f : Main().Children())
            if (auto* doc = dynamic_cast<shell::ITableDocument*>(f->GetActiveDocument()); doc && doc->IsEventJournal())
                return f;
        return nullptr;
    }
    int JournalRows()
    {
        ui::ChildFrame* journal = Journal();
        auto* doc = journal ? dynamic_cast<tablewindows::CBrokerDoc*>(journal->GetActiveDocument()) : nullptr;
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        return grid && grid->model() ? grid->model()->rowCount() : -1;
    }
    // The fast form of a new order, KDRE chosen in its instrument list,
    // one lot typed.
    ui::Form* FastForm()
    {
        if (!Main().ExecuteCommand(shell::cmd::kNewOrder)) return nullptr;
        orderforms::COrderFrame* window = orders->Window().Window();
        if (!window) return nullptr;
        window->OnChangeKind(kFastKind | 0x10000);
        ui::Form* form = window->GetFormView()->GetForm();
        auto* instruments = form->Control<QComboBox>(orderforms::ids::kSecurity);
        const int kdre = instruments ? instruments->findText(QString::fromUtf8("Кедр-Энерго - Акции")) : -1;
        if (kdre < 0) return nullptr;
        ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
        ui::testing::Type(*form, orderforms::ids::kQuantity, "1");
        orderWindow = window->GetParentFrame();
        return form;
    }
    // Stacking order of the area's windows, bottom first.
    int Level(QMdiSubWindow* w) { return static_cast<int>(Area().subWindowList(QMdiArea::StackingOrder).indexOf(w)); }

    ui::ChildFrame* securities = nullptr;
    ui::ChildFrame* orderWindow = nullptr;
};

// The journal open behind the other windows, or closed by the trader.
class JournalBroughtUp : public JournalOverOrders, public ::testing::WithParamInterface<bool> {};

TEST_P(JournalBroughtUp, AfterAFastOrderTheOrderWindowStaysOnTopWithItsButtons)
{
    const bool journalOpen = GetParam();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Journal() != nullptr; }, kWaitMs));
    ui::Form* form = FastForm();
    ASSERT_NE(form, nullptr);
    auto* buyAtMarket = form->Control<QPushButton>(orderforms::ids::kBuyMarket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return buyAtMarket->isEnabled(); }, kWaitMs));
    // The journal where the drive had it: under the order window, over its buttons.
    if (journalOpen) {
        Journal()->setGeometry(orderWindow->geometry());
        Journal()->stackUnder(securities);
    } else {
        Journal()->close();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Journal() == nullptr; }, kWaitMs));
    }
    Main().activateWindow();
    Area().setActiveSubWindow(orderWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    const int rows = journalOpen ? JournalRows() : 0;

    script->Answer(orderforms::IDD_SUBMIT, ui::IDOK);
    QTest::mouseClick(buyAtMarket, Qt::LeftButton);
    // The order's records come into the journal, which comes up for them:
    // the thread that records them posts the command that brings it up after
    // the notice of its rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Journal() && JournalRows() > rows; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Level(Journal()) > Level(securities); }, kWaitMs))
        << "the journal comes in front of the other windows";

    ui::ChildFrame* journal = Journal();
    EXPECT_GT(Level(orderWindow), Level(journal)) << "but not over the order window";
    EXPECT_EQ(Area().currentSubWindow(), orderWindow);
    EXPECT_TRUE(orderWindow->isAncestorOf(QApplication::focusWidget())) << "which keeps the keyboard";
    QPoint mismatch;
    EXPECT_TRUE(ScreenShows(*buyAtMarket, &mismatch))
        << "\"Купить по рынку\" is covered at " << mismatch.x() << "," << mismatch.y();
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

// The journal minimised with its caption button and closed so, then opened
// again from "Сообщения" -> "Журнал событий": it comes minimised, and the
// next record brings it up where it was, at the size the trader gave it.
TEST_F(JournalOverOrders, ReopenedMinimisedItComesUpAtItsSizeForTheNextRecord)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return Journal() != nullptr; }, kWaitMs));
    const QRect normal(180, 120, 520, 310);
    Journal()->setGeometry(normal);
    QCoreApplication::processEvents();
    auto* frame = dynamic_cast<CDiaMDIChild*>(Journal());
    ASSERT_NE(frame, nullptr);
    WinRect button;
    ASSERT_TRUE(frame->GetCaptionButtonRect(kMinButton, button));
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(button.left + 4, button.top + 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->IsFrameMinimized(); }, kWaitMs));
    frame->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Journal() == nullptr; }, kWaitMs));

    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kEventLog));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Journal() && Journal()->IsFrameMinimized(); }, kWaitMs))
        << "the journal opens as it was closed";
    app->Storage()->GetJournal().AddJournalRecord(tables::EventJournal::kOtherEvent, W("Запись для журнала"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Journal() && !Journal()->IsFrameMinimized(); }, kWaitMs))
        << "the record did not bring the journal up";
    EXPECT_EQ(Journal()->geometry(), normal);
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

INSTANTIATE_TEST_SUITE_P(OpenOrClosed, JournalBroughtUp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Open" : "Closed"; });

}  // namespace
}  // namespace kestra::screen
