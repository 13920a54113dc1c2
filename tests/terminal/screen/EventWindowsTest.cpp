// Windows and boxes that an event opens in the terminal as main puts it
// together, against the trading double, while the trader is busy: they
// never take his keys. A notice that comes while he types in an order form
// brings its viewer and table window up behind the form, and what he types
// next stays in it; with no window of his open, what he types in the search
// box stays there. A box of message lines stands over the main window and
// what he types goes on into his form until he clicks it. The first login's
// windows wait while a menu of the menu bar is open, the command he chooses
// there reaches the window whose menu it was, and they come up behind the
// window he opened meanwhile, which keeps his keys. When his form closes,
// the window he worked in before it has his keys again. Error lines that
// come while a question is open make one box of at most ten lines once it
// is answered.
#include "tests/common/MenuClicks.h"
#include "tests/terminal/screen/ScreenTerminal.h"
#include "tests/terminal/shell/PostedNotice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MPCStatusBar.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/SecurityActionToolbar.h"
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
        if (!QTest::qWaitForWindowActive(&Main(), kWaitMs)) return nullptr;
        if (!Main().ExecuteCommand(shell::cmd::kNewOrder)) return nullptr;
        orderforms::COrderFrame* window = orders->Window().Window();
        ui::Form* form = window ? window->GetFormView()->GetForm() : nullptr;
        if (!form || !QTest::qWaitForWindowExposed(form, kWaitMs)) return nullptr;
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

    // A box of the toolkit's on the screen; null while none is.
    static QMessageBox* ShownBox()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }
    // The boxes the login's lines brought are read and closed.
    static void CloseShownBoxes()
    {
        while (QMessageBox* box = ShownBox()) {
            QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isVisible(); }, kWaitMs));
        }
    }
    // What the trader's hands did once a box came.
    struct OnceTheBoxCame {
        bool came = false;
        bool modal = false;
        QString text;               // the box's
        bool keysInTheBox = false;  // the keys he typed went to the box
        QPointer<QWidget> keysIn;   // where they went
        QString typedInto;          // the text of that field after them
        QRect place;                // where the box stood (screen coordinates)
    };
    // Once a box is up he types on, then reads it and clicks its button;
    // done in whatever loop runs while it is up (a modal box runs one of
    // its own, out of which this function cannot look).
    OnceTheBoxCame TypeOnOnceTheBoxComes(const char* keys)
    {
        OnceTheBoxCame seen;
        QTimer hands;
        hands.setInterval(20);
        QObject::connect(&hands, &QTimer::timeout, [&] {
            QMessageBox* box = ShownBox();
            if (seen.came || !box) return;
            seen.came = true;
            // The window system has shown it and done what its showing
            // asks (a modal box asks for the keyboard): the keys go, as a
            // keyboard's would, where it has left them.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box, kWaitMs));
            QGuiApplication::sync();
            QGuiApplication::sync();
            seen.modal = box->isModal() || QApplication::activeModalWidget() == box;
            seen.text = box->text();
            seen.place = box->frameGeometry();
            seen.keysIn = QApplication::focusWidget();
            seen.keysInTheBox = seen.keysIn && (seen.keysIn == box || box->isAncestorOf(seen.keysIn));
            Keys(keys);
            if (auto* field = qobject_cast<QLineEdit*>(seen.keysIn.data())) seen.typedInto = field->text();
            QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
        });
        hands.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.came; }, kWaitMs)) << "no box came";
        hands.stop();
        return seen;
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

// ---- notices while the trader types in the search box, no window open

struct NoticeWhileSearching : Trader {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/_DEMO_0.icf", AlertSettings());
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
    }
};

TEST_F(NoticeWhileSearching, ItsWindowsComeWithoutTakingTheKeysFromTheSearchBox)
{
    app->CloseAllChildWindows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownWindows(Area()).empty(); }, kWaitMs));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    QComboBox* box = Main().Panels().SearchBox().Box();
    QLineEdit* search = box->lineEdit();
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search, Qt::LeftButton);
    // The box's field, or the box for it.
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing == box || typing == search) << (typing ? typing->metaObject()->className() : "nothing");

    // One key, then a notice and its windows, and so on.
    Keys("x");
    shell::SpectatorAlerts& alerts = Main().Panels().Alerts();
    int second = 0;
    for (const char* key : {"y", "z", "w"}) {
        const std::size_t unread = alerts.Unread().size();
        test::PostAlertNotice(Main(), "SHORDERS[10:00:0" + std::to_string(++second) + "] ALMZ");
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.Unread().size() == unread + 1; }, kWaitMs));
        ASSERT_NO_FATAL_FAILURE(Delivered());
        ASSERT_NE(Viewer(), nullptr) << "the notice's viewer came";
        ASSERT_NE(FrameOf("SHORDERS"), nullptr) << "the notice's table window came";
        Keys(key);
    }
    EXPECT_EQ(search->text(), "xyzw") << "the keys went elsewhere";
    EXPECT_EQ(QApplication::focusWidget(), typing);
    EXPECT_EQ(Main().ActiveChild(), nullptr) << "a window of the notice's became active";
}

// ---- a box of message lines while the trader types in an order form

// When the box comes: while he types a price into the form, or right after
// the menu command that opened the form, which the box waited for.
enum class BoxComes { WhileTyping, AfterAMenuCommand };

// Every message line comes up in a box ("LastMsgShow" 2).
struct BoxWhileTyping : Trader, ::testing::WithParamInterface<BoxComes> {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\r\nLastMsgShow=2\r\n");
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
    }
    // The login's line, "Соединение установлено.", has shown, in a box of
    // its own or in the status bar: the boxes shown so far are closed.
    void BoxesOfTheLoginClosed()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return LoginLineShown(); }, kWaitMs));
        ASSERT_NO_FATAL_FAILURE(Delivered());
        ASSERT_NO_FATAL_FAILURE(CloseShownBoxes());
    }
};

TEST_P(BoxWhileTyping, ItStandsOverTheMainWindowAndTheKeysGoOnIntoTheForm)
{
    ASSERT_NO_FATAL_FAILURE(BoxesOfTheLoginClosed());
    const std::string line = W("Сервер недоступен.");
    QLineEdit* field = nullptr;  // where he types, when he has clicked into one
    const char* keys = nullptr;
    if (GetParam() == BoxComes::WhileTyping) {
        ASSERT_NE(TypingAPrice(), nullptr);
        // The boxes from here on are the toolkit's, as the trader sees them.
        script.reset();
        app->AddMessage(line);
        field = price;
        keys = ".00";
    } else {
        ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
        QMenu* actions = OpenBarMenu("Действия");
        ASSERT_NE(actions, nullptr);
        script.reset();
        app->AddMessage(line);
        ASSERT_NO_FATAL_FAILURE(Delivered());
        EXPECT_EQ(ShownBox(), nullptr) << "the box came over the open menu";
        Choose(*actions, shell::cmd::kNewOrder);
        orderforms::COrderFrame* window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        orderWindow = window->GetParentFrame();
        keys = "7";
    }

    const OnceTheBoxCame seen = TypeOnOnceTheBoxComes(keys);
    ASSERT_TRUE(seen.came);
    EXPECT_NE(seen.text.toStdString().find(cp1251::ToUtf8(line)), std::string::npos) << seen.text.toStdString();
    EXPECT_FALSE(seen.modal) << "the box is modal";
    EXPECT_FALSE(seen.keysInTheBox) << "the box took the keys";
    ASSERT_FALSE(seen.keysIn.isNull()) << "what had the keys is gone";
    EXPECT_TRUE(orderWindow->isAncestorOf(seen.keysIn))
        << "the keys went to " << seen.keysIn->metaObject()->className();
    if (field) {
        EXPECT_EQ(seen.keysIn.data(), field);
        EXPECT_EQ(field->text(), "51.00") << "what he typed did not reach the price";
    } else if (auto* typed = qobject_cast<QLineEdit*>(seen.keysIn.data())) {
        EXPECT_TRUE(typed->text().endsWith(QString::fromUtf8(keys))) << typed->text().toStdString();
    }
    // It stands over the main window and hides none of the fields of the
    // window he works in.
    EXPECT_TRUE(Main().frameGeometry().intersects(seen.place)) << "the box stands away from the main window";
    int fields = 0;
    for (QWidget* field : orderWindow->findChildren<QWidget*>()) {
        if (!field->isVisible() || (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field))) continue;
        ++fields;
        EXPECT_FALSE(seen.place.intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())))
            << "the box hides the field " << field->objectName().toStdString();
    }
    EXPECT_GT(fields, 2);
    // Closed by his click, it leaves his keys where they were.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownBox() == nullptr; }, kWaitMs));
    EXPECT_EQ(Main().ActiveChild(), orderWindow);
    EXPECT_EQ(QApplication::focusWidget(), seen.keysIn.data());
}

INSTANTIATE_TEST_SUITE_P(TypingOrAfterAMenu, BoxWhileTyping,
                         ::testing::Values(BoxComes::WhileTyping, BoxComes::AfterAMenuCommand), [](const auto& info) {
                             return info.param == BoxComes::WhileTyping ? "WhileTyping" : "AfterAMenuCommand";
                         });

// ---- a box with no spot clear of every field

// The main window small (682 x 512, as on a screen of 1024 x 768) and the
// order form maximised in it, the trader typing a price: a box of a long
// message line, wrapped over several lines, has no spot over the main window
// clear of every field of the form. It stands clear of the price he types,
// and hides no more of the form's fields than it would at any corner of the
// main window clear of that price.
struct BoxOverAFullForm : BoxWhileTyping {};

TEST_F(BoxOverAFullForm, ItHidesTheLeastOfTheFields)
{
    ASSERT_NO_FATAL_FAILURE(BoxesOfTheLoginClosed());
    Main().showNormal();
    Main().setGeometry(40, 40, 682, 512);
    ASSERT_NE(TypingAPrice(), nullptr);
    orderWindow->showMaximized();
    QTest::mouseClick(price, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), price);
    ASSERT_NO_FATAL_FAILURE(Delivered());
    std::vector<QRect> fields;
    for (QWidget* field : orderWindow->findChildren<QWidget*>()) {
        const bool typedIn =
            qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) || qobject_cast<QAbstractButton*>(field);
        if (!typedIn || !field->isVisible()) continue;
        const QRect shown = QRect(field->mapToGlobal(QPoint(0, 0)), field->size()) &
                            orderWindow->widget()->rect().translated(orderWindow->widget()->mapToGlobal(QPoint(0, 0)));
        if (!shown.isEmpty()) fields.push_back(shown);
    }
    ASSERT_GT(fields.size(), 5u);
    // The points of the fields a box at `r` covers, each point once.
    const auto hidden = [&](const QRect& r) {
        long long points = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (std::any_of(fields.begin(), fields.end(), [&](const QRect& f) { return f.contains(x, y); }))
                    ++points;
        return points;
    };

    script.reset();
    app->AddMessage(W("Сервер недоступен: соединение с сервером потеряно, терминал пытается установить его снова, "
                      "заявки не отправляются, таблицы не обновляются до тех пор, пока соединение не будет "
                      "восстановлено."));
    const OnceTheBoxCame seen = TypeOnOnceTheBoxComes("0");
    ASSERT_TRUE(seen.came);
    EXPECT_EQ(seen.keysIn.data(), price) << "the box took the keys";
    const QRect box = seen.place;
    // Where else it could stand over the main window, clear of his price:
    // its corners. It hides no more of the fields than any of them.
    const QRect main = Main().frameGeometry();
    const QRect priceShown(price->mapToGlobal(QPoint(0, 0)), price->size());
    EXPECT_FALSE(box.intersects(priceShown)) << "the box hides the price";
    int compared = 0;
    for (const QPoint corner : {main.topLeft(), QPoint(main.right() + 1 - box.width(), main.top()),
                                QPoint(main.left(), main.bottom() + 1 - box.height()),
                                QPoint(main.right() + 1 - box.width(), main.bottom() + 1 - box.height())}) {
        const QRect there(corner, box.size());
        if (there.intersects(priceShown)) continue;
        ++compared;
        EXPECT_LE(hidden(box), hidden(there))
            << "the box at " << box.x() << "," << box.y() << " hides more than at " << corner.x() << "," << corner.y();
    }
    EXPECT_GT(compared, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownBox() == nullptr; }, kWaitMs));
}

// ---- the order form closes after a notice's windows came up behind it

// How the form goes: Esc, or the send that closes it.
enum class FormGoes { Escape, Sent };

struct FormClosesAfterANotice : NoticeWhileSearching, ::testing::WithParamInterface<FormGoes> {};

TEST_P(FormClosesAfterANotice, TheWindowHeWorkedInBeforeHasTheKeysAgain)
{
    // The windows he works in, opened one after another: the instruments'
    // window last, where he presses F2. Whatever the login opened came first.
    ASSERT_NE(app->ShowTableWindow("STOPORDERS"), nullptr);
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ui::ChildFrame* securities = FrameOf("SECURITIES");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveChild() == securities; }, kWaitMs));
    ASSERT_NE(TypingAPrice(), nullptr);
    ASSERT_EQ(Main().ActiveChild(), orderWindow);

    test::PostAlertNotice(Main(), "SHORDERS[10:00:00] ALMZ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer() && FrameOf("SHORDERS"); }, kWaitMs));
    ASSERT_EQ(Main().ActiveChild(), orderWindow);

    QPointer<ui::ChildFrame> form(orderWindow);
    if (GetParam() == FormGoes::Escape) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        script->Answer(orderforms::IDD_SUBMIT, ui::IDOK);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, kWaitMs)) << "the form did not close";
    ASSERT_NO_FATAL_FAILURE(Delivered());
    const ui::ChildFrame* active = Main().ActiveChild();
    EXPECT_EQ(active, securities) << "active: " << (active ? active->windowTitle().toStdString() : "none");
    EXPECT_TRUE(securities->isAncestorOf(QApplication::focusWidget())) << "the instruments' window has not the keys";
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

INSTANTIATE_TEST_SUITE_P(EscapedOrSent, FormClosesAfterANotice, ::testing::Values(FormGoes::Escape, FormGoes::Sent),
                         [](const auto& info) { return info.param == FormGoes::Escape ? "Escape" : "Sent"; });

// ---- the first login's windows while a menu is open

// What the trader does with the open "Файл" menu.
enum class MenuEnds { CloseChosen, Escape };

// A user's first login in a program folder as the build ships it, whose
// Config/default.icf gives the first login its windows, the double holding
// back its answer to the reference tables until the test lets it go.
struct FirstLoginWhileHeWorks : Trader {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        std::filesystem::copy_file(test::BinaryDir() / "terminal/Config/default.icf", "Config/default.icf");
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
    // The first login's windows came.
    void TheLayoutCame()
    {
        for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
            ASSERT_TRUE(QTest::qWaitFor([&] { return FrameOf(table) != nullptr; }, kWaitMs)) << table << " never came";
        ASSERT_TRUE(QTest::qWaitFor([&] { return Journal() != nullptr; }, kWaitMs)) << "the journal never came";
    }
    QMdiSubWindow* Journal()
    {
        for (ui::ChildFrame* f : Main().Children())
            if (auto* doc = dynamic_cast<shell::ITableDocument*>(f->GetActiveDocument()); doc && doc->IsEventJournal())
                return f;
        return nullptr;
    }
};

struct FirstLoginUnderAMenu : FirstLoginWhileHeWorks, ::testing::WithParamInterface<MenuEnds> {};

TEST_P(FirstLoginUnderAMenu, ItsWindowsWaitAndTheCommandReachesTheTradersWindow)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("i"); }, kWaitMs));
    // A window of the trader's own, opened while the data are on their way.
    ASSERT_NE(app->ShowTableWindow("DEALS_TIME"), nullptr);
    QPointer<ui::ChildFrame> traders = FrameOf("DEALS_TIME");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveChild() == traders; }, kWaitMs));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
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
    ASSERT_NO_FATAL_FAILURE(TheLayoutCame());
    if (GetParam() == MenuEnds::Escape) {
        // The trader's window stays his, the layout's come up behind it.
        ASSERT_FALSE(traders.isNull()) << "the first login's windows closed the trader's";
        EXPECT_EQ(Main().ActiveChild(), traders);
        for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
            EXPECT_TRUE(Behind(FrameOf(table), traders)) << table;
        EXPECT_TRUE(Behind(Journal(), traders)) << "the journal";
    }
}

INSTANTIATE_TEST_SUITE_P(ClosedOrEscaped, FirstLoginUnderAMenu,
                         ::testing::Values(MenuEnds::CloseChosen, MenuEnds::Escape),
                         [](const auto& info) { return info.param == MenuEnds::CloseChosen ? "Close" : "Escape"; });

// The trader opens the settings window while the first login's data are on
// their way and types in one of its fields: the first login's windows come
// up behind it, and what he types goes on into that field.
TEST_F(FirstLoginWhileHeWorks, ItsWindowsComeUpBehindTheWindowHeTypesIn)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("i"); }, kWaitMs));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kSettings));
    QPointer<ui::ChildFrame> traders = Main().ActiveChild();
    auto* window = qobject_cast<settings::CConfigFrame*>(traders.data());
    ASSERT_NE(window, nullptr) << "the settings window did not come";
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : window->Panes()->Page()->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
            field = edit;
            break;
        }
    ASSERT_NE(field, nullptr) << "the page has no field to type in";
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    ASSERT_EQ(QApplication::focusWidget(), field);
    Keys("12");

    server->ReleaseHeld();
    ASSERT_NO_FATAL_FAILURE(TheLayoutCame());
    ASSERT_NO_FATAL_FAILURE(Delivered());
    Keys("34");
    ASSERT_FALSE(traders.isNull()) << "the first login's windows closed the trader's";
    EXPECT_EQ(Main().ActiveChild(), traders);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), "1234");
    for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
        EXPECT_TRUE(Behind(FrameOf(table), traders)) << table;
    EXPECT_TRUE(Behind(Journal(), traders)) << "the journal";
}

// ---- error lines while a question is open

TEST_F(Trader, TwelveErrorLinesDuringAQuestionMakeOneBoxOfTheFirstTen)
{
    ASSERT_NE(TypingAPrice(), nullptr);
    auto line = [](int n) { return W("ОШИБКА! Отклонено сервером: строка ") + std::to_string(n); };
    auto shownText = [] { return cp1251::FromUtf8(ShownBox()->text().toStdString()); };
    bool asked = false;
    script->OnDialog(orderforms::IDD_SUBMIT, [&](ui::Dialog& question) {
        asked = true;
        for (int n = 1; n <= 12; ++n)
            app->AddMessage(line(n));
        // Every line is taken: the last one shows in the status bar.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Main().GetStatusPanes().Bar().PaneText(1).find(line(12)) != std::string::npos; }, kWaitMs));
        EXPECT_EQ(ShownBox(), nullptr) << "a box came over the open question";
        ui::testing::Click(question, ui::IDCANCEL);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, kWaitMs)) << "the question never came";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownBox() != nullptr; }, kWaitMs)) << "no box came";
    const std::string text = shownText();
    for (int n = 1; n <= 10; ++n)
        EXPECT_NE(text.find(line(n) + "\n"), std::string::npos) << n;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);

    // The two lines beyond ten were taken while the box waited: no box
    // shows them later. The next line's box, once he has closed this one,
    // holds it alone.
    QTest::mouseClick(ShownBox()->defaultButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownBox() == nullptr; }, kWaitMs));
    app->AddMessage(line(13));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownBox() != nullptr; }, kWaitMs));
    const std::string next = shownText();
    EXPECT_NE(next.find(line(13)), std::string::npos);
    EXPECT_EQ(std::count(next.begin(), next.end(), '\n'), 1) << next;
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

}  // namespace
}  // namespace kestra::screen
