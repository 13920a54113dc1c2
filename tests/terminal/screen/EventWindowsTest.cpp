// Windows that an event opens in the terminal as main puts it together,
// against the trading double, while the trader is busy: they never take his
// keys. A notice that comes while he types in an order form brings its
// viewer and table window up behind the form, and what he types next stays
// in it. The first login's windows wait while a menu of the menu bar is
// open, and the command he chooses there reaches the window whose menu it
// was. Error lines that come while a question is open make one box of at
// most ten lines once it is answered.
#include "tests/common/MenuClicks.h"
#include "tests/terminal/screen/ScreenTerminal.h"
#include "tests/terminal/shell/PostedNotice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <set>

#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MessageSink.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MPCStatusBar.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::screen {
namespace {

constexpr unsigned kCloseWindow = 32818;  // "&Закрыть" of the "Файл" menu
const std::string kKdre = "TQBRKDRE        ";

// The trader's hands and eyes on the assembled terminal.
struct Trader : ScreenTerminal {
    ui::ChildFrame* FrameOf(std::string_view table)
    {
        ui::Document* doc = app->FindTableDocument(table);
        return doc ? doc->GetFrame() : nullptr;
    }
    QMdiSubWindow* Viewer()
    {
        for (QMdiSubWindow* w : Area().subWindowList())
            if (w->windowTitle().contains(QString::fromUtf8("Непрочитанные оповещения"))) return w;
        return nullptr;
    }
    // True when `window` lies under `over` in the client area.
    bool Behind(QMdiSubWindow* window, QMdiSubWindow* over)
    {
        const QList<QMdiSubWindow*> order = Area().subWindowList(QMdiArea::StackingOrder);
        return window && over && order.indexOf(window) >= 0 && order.indexOf(window) < order.indexOf(over);
    }
    // Every notice posted to a window so far has reached it: what is
    // queued after them is handled after them.
    void Delivered()
    {
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            &Main(), [done] { *done = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([done] { return *done; }, kWaitMs));
    }
    // Keys to whatever has the keyboard, as the trader's hands give them.
    static void Keys(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
            QTest::keyClick(focus, *c);
        }
    }
    // A menu of the menu bar, opened by a click on its title.
    QMenu* OpenBarMenu(const char* utf8Title) { return test::OpenBarMenu(*Main().menuBar(), utf8Title, kWaitMs); }
    // The item of a command chosen from an open menu by a click.
    static void Choose(QMenu& menu, unsigned command) { test::ChooseByClick(menu, command); }

    // A new order (F2) on KDRE, one lot, with the price field clicked into
    // and "51" typed there; null when the form did not come.
    ui::Form* TypingAPrice()
    {
        Main().activateWindow();
        if (!QTest::qWaitForWindowActive(&Main())) return nullptr;
        if (!Main().ExecuteCommand(shell::cmd::kNewOrder)) return nullptr;
        orderforms::COrderFrame* window = orders->Window().Window();
        ui::Form* form = window ? window->GetFormView()->GetForm() : nullptr;
        if (!form || !QTest::qWaitForWindowExposed(form)) return nullptr;
        orderWindow = window->GetParentFrame();
        auto* instruments = form->Control<QComboBox>(orderforms::ids::kSecurity);
        const int kdre = instruments ? instruments->findText(QString::fromUtf8("Кедр-Энерго - Акции")) : -1;
        if (kdre < 0) return nullptr;
        ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
        ui::testing::Type(*form, orderforms::ids::kQuantity, "1");
        price = Field(*form, orderforms::ids::kPrice);
        if (!price) return nullptr;
        QTest::mouseClick(price, Qt::LeftButton);
        if (QApplication::focusWidget() != price) return nullptr;
        Keys("51");
        return form;
    }
    static QLineEdit* Field(ui::Form& form, int id)
    {
        if (auto* edit = form.Control<QLineEdit>(id)) return edit;
        auto* combo = form.Control<QComboBox>(id);
        return combo ? combo->lineEdit() : nullptr;
    }

    ui::ChildFrame* orderWindow = nullptr;
    QLineEdit* price = nullptr;
};

// ---- a notice while the trader types in an order form

// The user's stored settings: notices bring up their viewer and their
// table's window, silently; one rule, "SECURITIES, price above 150" for
// KDRE's row (the price column's comparison form, as the rule editors write it).
std::string AlertSettings()
{
    CTHeader header;
    std::string value = "15000";
    header.AddColumn("ETC_LAST", "", 10, tables::kKindPrice, true, -1)->FormatValue(value, true, 2);
    const std::string rule =
        "SECURITIES*7 > \x03" + value + "\x03*" + W(" [Цена] > \"150\" ") + "*1*0*" + kKdre + "*1**1*0*";
    return "[SecSpectator]\r\nNotifications=" + rule +
           "\r\nShowWindowOnAlert=1\r\nShowTableWindow=1\r\nPlaySoundOnAlert=0\r\n";
}

// How a notice comes: posted as the alert engine posts it, or from the
// rule when the double moves KDRE's price across 150.
enum class NoticeFrom { Posted, Rule };

struct NoticeWhileTyping : Trader, ::testing::WithParamInterface<NoticeFrom> {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/_DEMO_0.icf", AlertSettings());
        // Not the user's first start, which would replace his settings.
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
    }
    shell::SpectatorAlerts& Alerts() { return Main().Panels().Alerts(); }
    // KDRE's last price as the terminal holds it.
    std::string Last()
    {
        auto* data = dynamic_cast<shell::ShellDataStore*>(app->DataStore());
        std::shared_ptr<CTableProcess> table = data ? data->Store().FindTable("SECURITIES") : nullptr;
        if (!table) return {};
        CTRowSet& rows = *table->GetRowSet();
        std::lock_guard lock(rows.GetRowsLock());
        const CTRow* row = rows.FindRow(kKdre);
        const int column = rows.GetHeader().FindColumn("ETC_LAST");
        return row && column >= 0 ? row->GetText(column) : std::string();
    }
    void MovePrice(std::int64_t last)
    {
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", last); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Last() == std::to_string(last); }, kWaitMs)) << Last();
    }
};

TEST_P(NoticeWhileTyping, ItsWindowsComeUpBehindTheFormWhichKeepsTheKeys)
{
    const char* table = GetParam() == NoticeFrom::Posted ? "SHORDERS" : "SECURITIES";
    if (GetParam() == NoticeFrom::Rule) {
        ASSERT_NO_FATAL_FAILURE(MovePrice(14530));
    }
    ASSERT_NE(TypingAPrice(), nullptr);
    ASSERT_EQ(Main().ActiveChild(), orderWindow);

    if (GetParam() == NoticeFrom::Posted) {
        test::PostAlertNotice(Main(), std::string(table) + "[10:00:00] ALMZ");
    } else {
        ASSERT_NO_FATAL_FAILURE(MovePrice(15100));
    }
    // The notice is handled: it is in the unread list, and with nothing
    // open its windows came at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Alerts().Unread().size() == 1; }, kWaitMs));
    ASSERT_NE(Viewer(), nullptr);
    ASSERT_NE(FrameOf(table), nullptr);

    script->Answer(orderforms::IDD_SUBMIT, ui::IDCANCEL);
    Keys(".00");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(price->text(), "51.00") << "the keys went elsewhere";
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& runs = script->Dialogs();
            return std::any_of(runs.begin(), runs.end(),
                               [](const auto& run) { return run.dialogId == orderforms::IDD_SUBMIT; });
        },
        kWaitMs))
        << "Enter did not send the form's order";
    EXPECT_EQ(Main().ActiveChild(), orderWindow);
    EXPECT_TRUE(Behind(Viewer(), orderWindow)) << "the viewer came over the form";
    EXPECT_TRUE(Behind(FrameOf(table), orderWindow)) << "the notice's table window came over the form";
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

INSTANTIATE_TEST_SUITE_P(PostedOrFromARule, NoticeWhileTyping, ::testing::Values(NoticeFrom::Posted, NoticeFrom::Rule),
                         [](const auto& info) { return info.param == NoticeFrom::Posted ? "Posted" : "FromARule"; });

// ---- the first login's windows while a menu is open

// What the trader does with the open "Файл" menu.
enum class MenuEnds { CloseChosen, Escape };

// A user's login with the windows of his saved layout, the double holding
// back its answer to the reference tables until the test lets it go.
struct FirstLoginUnderAMenu : Trader, ::testing::WithParamInterface<MenuEnds> {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/_DEMO_0.icf",
                        "[MF]\r\nDocs=TBL\x01SECURITIES;TBL\x01SHORDERS;TBL\x01STOPORDERS;TBL\x01!LOG!;\r\n");
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
        server->ScriptHold("i");
    }
    bool WaitForTheData() const override { return false; }
    bool Received(std::string_view prefix) const
    {
        for (const std::string& t : server->CommandTexts())
            if (t.starts_with(prefix)) return true;
        return false;
    }
    std::set<QMdiSubWindow*> Open()
    {
        const QList<QMdiSubWindow*> list = Area().subWindowList();
        return {list.begin(), list.end()};
    }
};

TEST_P(FirstLoginUnderAMenu, ItsWindowsWaitAndTheCommandReachesTheTradersWindow)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("i"); }, kWaitMs));
    // A window of the trader's own, opened while the data are on their way.
    ASSERT_NE(app->ShowTableWindow("DEALS_TIME"), nullptr);
    QPointer<ui::ChildFrame> traders = FrameOf("DEALS_TIME");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveChild() == traders; }, kWaitMs));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    const std::set<QMdiSubWindow*> before = Open();

    QMenu* file = OpenBarMenu("Файл");
    ASSERT_NE(file, nullptr);
    server->ReleaseHeld();
    // The store posts the data-ready notice before its first poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("x"); }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(Delivered());
    EXPECT_EQ(Open(), before) << "a window opened under the open menu";
    EXPECT_EQ(Main().ActiveChild(), traders);
    ASSERT_EQ(QApplication::activePopupWidget(), file);

    if (GetParam() == MenuEnds::CloseChosen) {
        Choose(*file, kCloseWindow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return traders.isNull(); }, kWaitMs))
            << "\"Закрыть\" did not close the window whose menu it was";
    } else {
        QTest::keyClick(file, Qt::Key_Escape);
    }
    for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
        EXPECT_TRUE(QTest::qWaitFor([&] { return FrameOf(table) != nullptr; }, kWaitMs))
            << table << " never came once the menu was done";
    if (GetParam() == MenuEnds::Escape) {
        // The trader's window stays his, the layout's come up behind it.
        EXPECT_EQ(Main().ActiveChild(), traders);
        for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
            EXPECT_TRUE(Behind(FrameOf(table), traders)) << table;
    }
}

INSTANTIATE_TEST_SUITE_P(ClosedOrEscaped, FirstLoginUnderAMenu,
                         ::testing::Values(MenuEnds::CloseChosen, MenuEnds::Escape),
                         [](const auto& info) { return info.param == MenuEnds::CloseChosen ? "Close" : "Escape"; });

// ---- error lines while a question is open

TEST_F(Trader, TwelveErrorLinesDuringAQuestionMakeOneBoxOfTheFirstTen)
{
    ASSERT_NE(TypingAPrice(), nullptr);
    auto line = [](int n) { return W("ОШИБКА! Отклонено сервером: строка ") + std::to_string(n); };
    const std::size_t boxes = script->Boxes().size();
    bool asked = false;
    script->OnDialog(orderforms::IDD_SUBMIT, [&](ui::Dialog& question) {
        asked = true;
        for (int n = 1; n <= 12; ++n)
            app->AddMessage(line(n));
        // Every line is taken: the last one shows in the status bar.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Main().GetStatusPanes().Bar().PaneText(1).find(line(12)) != std::string::npos; }, kWaitMs));
        EXPECT_EQ(script->Boxes().size(), boxes) << "a box came over the open question";
        ui::testing::Click(question, ui::IDCANCEL);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, kWaitMs)) << "the question never came";
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->Boxes().size() > boxes; }, kWaitMs)) << "no box came";
    const std::string text = script->Boxes()[boxes].text;
    for (int n = 1; n <= 10; ++n)
        EXPECT_NE(text.find(line(n) + "\n"), std::string::npos) << n;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);

    // The two lines beyond ten were taken while the box waited: no box
    // shows them later. The next line's box holds it alone.
    app->AddMessage(line(13));
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->Boxes().size() > boxes + 1; }, kWaitMs));
    const std::string next = script->Boxes()[boxes + 1].text;
    EXPECT_NE(next.find(line(13)), std::string::npos);
    EXPECT_EQ(std::count(next.begin(), next.end(), '\n'), 1) << next;
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

}  // namespace
}  // namespace kestra::screen
