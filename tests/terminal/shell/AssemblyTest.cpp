// The terminal as `main` puts it together (the default parts, the login flow,
// a private program folder, offscreen) against the trading-server double:
// what the server's login sends reaches the shell, a window layout comes back
// after a log-out and a log-in, and a late answer never pairs with another
// command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/core/Config.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/shell/AboutDlg.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/InstrumentSearch.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/tables/EventJournal.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/MenuClicks.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
namespace ui = kestra::ui;
using kestra::ui::test::WaitFor;

// A table window as the table-window subsystem will make it: a terminal
// document of kind "TBL" named after its table, in a terminal frame.
class LayoutTableDoc : public CDocumentBase {
public:
    explicit LayoutTableDoc(const std::string& table)
    {
        SetDocumentKey(kestra::TableDocumentKey(table));
        SetTitle(table);
    }
};

class Assembled : public AssembledShell {
protected:
    void EditParameters(std::vector<std::pair<std::string, std::string>>& parameters) override
    {
        for (auto& [name, value] : parameters) {
            if (name == "MicexMarket") value = "2";
            if (name == "MicexInterface") value = "18.1.0.0";
            if (name == "OrderNum") value = "42";
        }
        parameters.emplace_back("MicexDerivativesFirmID", "SPBFUT000");
    }
};

TEST_F(Assembled, LoginVariablesReachTheShell)
{
    const CommandContext context = app_->GetCommandContext();
    EXPECT_EQ(context.marketMode, 2);
    EXPECT_EQ(context.interfaceVersion, SVersion(18, 1, 0, 0));
    EXPECT_EQ(context.derivativesFirm, "SPBFUT000");
    const AboutFields about = MakeAboutFields(app_->DataStore()->Session(), app_->GetUserRoleName(), "1.0.0.0");
    EXPECT_EQ(about.memberName, W("Тестовый клиент"));
    EXPECT_EQ(about.userName, "DEMO");

    // The user's update check reads the login's offer instead of answering "none".
    boxes_.calls.clear();
    ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kCheckUpdate));
    ASSERT_EQ(boxes_.calls.size(), 1u) << Boxes();
    EXPECT_EQ(boxes_.calls[0].text, W("На сервере доступна новая версия программы."));
}

TEST_F(Assembled, InstrumentSearchFindsTheServersInstruments)
{
    std::vector<FoundInstrument> found;
    app_->GetMainFrame()->Panels().ReadReferenceSets(
        [&](const RowSetFinder& find) { found = SearchInstruments(find, W("КЕДР")); });
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].ref.rowSet, "securities");
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [](const FoundInstrument& f) { return f.ref.key.find("KDRE") != std::string::npos; }))
        << kestra::cp1251::ToUtf8(found[0].keyText) << " / " << found[0].ref.key;
}

TEST_F(Assembled, WindowLayoutComesBackAfterLogOutAndLogIn)
{
    std::string pending;
    ui::DocTemplate* tables = app_->AddDocTemplate(std::make_unique<ui::DocTemplate>(
        kDocTemplateResource, ui::DocTemplate::Factories{[&] { return std::make_unique<LayoutTableDoc>(pending); },
                                                         [] { return new CChildFrame; }, [] { return new ui::View; }}));
    std::vector<std::string> restored;
    app_->SetLayoutRestorer("TBL", [&](const std::string& name) {
        restored.push_back(name);
        pending = name;
        tables->OpenNew(*app_->GetMainFrame());
    });
    CMainFrame& frame = *app_->GetMainFrame();
    // A place on the screen: one beyond it would come back on it instead.
    frame.setGeometry(60, 70, 640, 480);
    ASSERT_TRUE(WaitFor([&] { return frame.geometry().topLeft() == QPoint(60, 70); }));
    const QRect placed = frame.geometry();
    pending = "SECURITIES";
    ASSERT_NE(tables->OpenNew(frame), nullptr);
    pending = "ALL_TRADES";
    ASSERT_NE(tables->OpenNew(frame), nullptr);

    app_->Logout();
    EXPECT_TRUE(tables->Documents().empty());
    frame.setGeometry(10, 10, 320, 240);

    // The user logs in again with the same switches.
    app_->CommandLine().m_bLogin = true;
    app_->GetMainFrame()->ExecuteCommand(ID_APP_START);
    ASSERT_TRUE(WaitFor([&] { return app_->IsLoggedIn(); }, 15s)) << Boxes();
    ASSERT_TRUE(WaitFor([&] { return restored.size() >= 2; }, 15s));
    // Bottom-most first, so the top window ends on top again.
    EXPECT_EQ(restored, (std::vector<std::string>{"SECURITIES", "ALL_TRADES"}));
    EXPECT_EQ(tables->Documents().size(), 2u);
    EXPECT_EQ(frame.geometry(), placed);
}

// The switch closes what "Закрыть все" closes: the windows of the tables'
// template (the program's own).
TEST_F(Assembled, ProfileSwitchClosesTheWindowsAndProfileAOpensItsOwn)
{
    ui::DocTemplate* tables = app_->GetTemplate(TemplateKind::Tables);
    ASSERT_NE(tables, nullptr);
    const auto openTable = [&](const std::string& name) {
        ui::Document* doc = tables->OpenNew(*app_->GetMainFrame());
        if (doc) doc->SetTitle(name);
        return doc;
    };
    std::vector<std::string> restored;
    app_->SetLayoutRestorer("TBL", [&](const std::string& name) {
        restored.push_back(name);
        openTable(name);
    });
    ASSERT_NE(openTable("SECURITIES"), nullptr);

    ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kProfileA));
    std::vector<std::string> open;
    for (ui::Document* d : tables->Documents())
        if (!d->IsClosing()) open.push_back(d->GetTitle());
    EXPECT_EQ(std::count(open.begin(), open.end(), "SECURITIES"), 0);
    EXPECT_FALSE(restored.empty());
    for (const char* table : {"SHORDERS", "DEALS_TIME", "MEMBERSPOSITIONS"}) {
        EXPECT_NE(std::find(restored.begin(), restored.end(), table), restored.end()) << table;
        EXPECT_NE(std::find(open.begin(), open.end(), table), open.end()) << table;
    }
}

TEST_F(Assembled, LateAnswerAfterAReconnectPairsWithItsOwnCommand)
{
    kestra::CNetNova& net = Net();
    // Sent before the connection breaks: it fails once, without an answer.
    server_->ScriptHold("c");
    auto lost = std::make_shared<AnswerLog>(kestra::netcmd::kMessage);
    lost->AddArg("BROKER");
    lost->AddArg("first");
    const auto received = [&](std::string_view text) {
        const auto texts = server_->CommandTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    net.Send(lost);
    ASSERT_TRUE(WaitFor([&] { return received("cBROKER first"); }));
    const auto logins = [&] {
        const auto texts = server_->CommandTexts();
        return std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("l"); });
    };
    const auto loginsBefore = logins();
    server_->DropConnections();
    ASSERT_TRUE(WaitFor([&] { return logins() > loginsBefore && net.IsActive(); }, 15s));
    ASSERT_TRUE(WaitFor([&] { return !lost->Answers().empty(); }));

    // Sent on the new connection, answered late, while the store starts afresh.
    server_->ScriptHold("c");
    auto late = std::make_shared<AnswerLog>(kestra::netcmd::kMessage);
    late->AddArg("BROKER");
    late->AddArg("second");
    net.Send(late);
    ASSERT_TRUE(WaitFor([&] { return received("cBROKER second"); }));
    CDataStorage& store = dynamic_cast<ShellDataStore&>(*app_->DataStore()).Store();
    store.RequestFullReset();
    store.WakeWorker();
    ASSERT_TRUE(WaitFor([&] { return net.PendingCount() >= 2 || !late->Answers().empty(); }));
    server_->ReleaseHeld();
    ASSERT_TRUE(WaitFor([&] { return !late->Answers().empty() && store.IsReferenceLoaded(); }, 15s))
        << late->Answers().size() << " " << store.IsReferenceLoaded() << " " << net.PendingCount();
    EXPECT_EQ(late->Answers(), (std::vector<std::string>{"OKK\n"}));
    EXPECT_EQ(lost->Answers(), (std::vector<std::string>{"<none>"}));
}

// The terminal, logged in, tells the trader of each outage of its session:
// every message line also comes up in a box ("LastMsgShow" 2), which he
// closes as it comes, so that each line he is told is seen in the order it
// was shown.
class AssembledOutages : public Assembled {
protected:
    void SetUp() override
    {
        boxes_.closeAsideAtOnce = true;
        beforeLogin_ = [] {
            std::filesystem::create_directories("Config");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nLastMsgShow=2\n");
        };
        Assembled::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForServerTime());
    }

    // The lines come up in boxes once the server's time is shown.
    bool WaitForServerTime()
    {
        return WaitFor(
            [&] { return !app_->GetMainFrame()->GetStatusPanes().Bar().PaneText(CMainFrame::kPaneTime).empty(); },
            kLoginWait);
    }
    CDataStorage& Store() { return dynamic_cast<ShellDataStore&>(*app_->DataStore()).Store(); }
    // A line about an outage: the server unavailable, the connection back
    // with a server, or broken by the trader.
    bool AboutAnOutage(const std::string& text) const
    {
        return text == kUnavailable || text == kBroken || text.starts_with(W("Соединение установлено с "));
    }
    // The journal's records about outages, oldest first, from the `from`-th on.
    std::vector<std::string> Journal(std::size_t from = 0)
    {
        std::vector<std::string> out;
        {
            CTRowSet& rows = Store().GetJournal().GetRows();
            std::lock_guard lock(rows.GetRowsLock());
            for (int i = 0; i < rows.GetCount(); ++i)
                if (AboutAnOutage(rows.GetRow(i)->GetText(1))) out.push_back(rows.GetRow(i)->GetText(1));
        }
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size())));
        return out;
    }
    // The lines about outages the trader was shown, in order, each without
    // its time, from the `from`-th on.
    std::vector<std::string> Told(std::size_t from = 0) const
    {
        std::vector<std::string> out;
        for (const auto& call : boxes_.calls) {
            std::size_t at = 0;
            for (std::size_t end; (end = call.text.find('\n', at)) != std::string::npos; at = end + 1) {
                // "%Y-%m-%d %H:%M:%S" and a blank before the text.
                const std::string text = end - at > 20 ? call.text.substr(at + 20, end - at - 20) : std::string();
                if (AboutAnOutage(text)) out.push_back(text);
            }
        }
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size())));
        return out;
    }
    std::string Connected() const { return W("Соединение установлено с 127.0.0.1:") + std::to_string(server_->Port()); }
    // The terminal has logged in on a connection after the `before`-th, read
    // the reference tables there and had a poll answered after them.
    bool ReadAndPolledAfter(int before) const
    {
        std::set<int> read;
        for (const auto& c : server_->Commands()) {
            if (c.connection <= before) continue;
            if (c.payload == "i") read.insert(c.connection);
            if (c.payload == "x" && c.answered && read.count(c.connection)) return true;
        }
        return false;
    }
    // The trader breaks the connection and sets it up again: whatever the
    // session told of an outage before comes before these lines.
    void BreakAndReconnect()
    {
        ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kDisconnect));
        ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kReconnect));
    }
    // Until the trader was told, after the broken connection, that the
    // server was unavailable and then that the connection is back, and the
    // journal has that line after the break's.
    bool WaitForTheReconnectAfterTheBreak(std::size_t told, std::size_t journal)
    {
        return WaitFor(
            [&] {
                const std::vector<std::string> lines = Told(told);
                const auto broken = std::find(lines.begin(), lines.end(), kBroken);
                const std::vector<std::string> records = Journal(journal);
                const auto journalled = std::find(records.begin(), records.end(), kBroken);
                return std::find(broken, lines.end(), kUnavailable) != lines.end() && lines.back() == Connected() &&
                       journalled != records.end() && records.back() == Connected();
            },
            30s);
    }

    const std::string kUnavailable = W("Сервер недоступен.");
    const std::string kBroken = W("Соединение разорвано");
};

// The server starts a new session of its own while the connection stays:
// the terminal logs in to it again and starts its tables afresh, and the
// trader is told once that the server was unavailable and once that the
// connection is back, in the journal too.
TEST_F(AssembledOutages, ASessionChangedUnderAKeptConnectionIsReported)
{
    const std::size_t told = Told().size(), journal = Journal().size();
    const std::string marker = Store().GetSessionMarker();
    ASSERT_FALSE(marker.empty());
    const int connections = server_->Connections();

    group_->RestartSessions();
    ASSERT_TRUE(WaitFor([&] { return ReadAndPolledAfter(connections); }, 30s)) << Store().GetSessionMarker();
    EXPECT_NE(Store().GetSessionMarker(), marker);
    BreakAndReconnect();
    ASSERT_TRUE(WaitForTheReconnectAfterTheBreak(told, journal));

    EXPECT_EQ(Told(told), (std::vector<std::string>{kUnavailable, Connected(), kBroken, kUnavailable, Connected()}));
    EXPECT_EQ(Journal(journal), (std::vector<std::string>{Connected(), kBroken, Connected()}));
}

// The server is started again with a new session and drops the connection:
// the terminal comes back to it, is told there of the new session, logs in
// to it again and starts its tables afresh there. The trader hears of the
// drop and of the return once; the second login, part of the same outage,
// tells nothing more.
TEST_F(AssembledOutages, ARestartWithADropIsReportedOnce)
{
    const std::size_t told = Told().size(), journal = Journal().size();
    const int connections = server_->Connections();

    group_->RestartSessions();
    server_->DropConnections();
    ASSERT_TRUE(WaitFor([&] { return ReadAndPolledAfter(connections + 1); }, 30s)) << Store().GetSessionMarker();
    BreakAndReconnect();
    ASSERT_TRUE(WaitForTheReconnectAfterTheBreak(told, journal));

    EXPECT_EQ(Told(told), (std::vector<std::string>{kUnavailable, Connected(), kBroken, kUnavailable, Connected()}));
    EXPECT_EQ(Journal(journal), (std::vector<std::string>{Connected(), kBroken, Connected()}));
}

// A poll answer naming another session reaches the data store only after
// the log-out (it was on its way when the trader logged out). After the next
// login, the trader's own reconnect and the first drop of the connection are
// each reported as any outage is.
TEST_F(AssembledOutages, AnOutageAfterALateChangeOfSessionAtALogOutIsReported)
{
    const std::vector<std::pair<const char*, std::function<void()>>> outages = {
        {"the reconnect command", [&] { ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kReconnect)); }},
        {"a drop of the connection", [&] { server_->DropConnections(); }},
    };
    for (const auto& [name, outage] : outages) {
        SCOPED_TRACE(name);
        // A poll of this login has named its session (after the outage of
        // the round before, the connected line comes before that answer).
        ASSERT_TRUE(WaitFor([&] { return !Store().GetSessionMarker().empty(); }, 30s));
        app_->Logout();
        // What the session's answer thread hands the store: the header of a
        // poll answer with no table open, naming a session of its own.
        ASSERT_FALSE(Store().GetSessionMarker().empty());
        CAutoBuffer late(64);
        late.Append(std::string_view("\x01S999999\n\x01\n1\n"));
        Store().ApplyTableUpdates(&late);

        app_->CommandLine().m_bLogin = true;
        app_->GetMainFrame()->ExecuteCommand(ID_APP_START);
        ASSERT_TRUE(WaitFor([&] { return app_->IsLoggedIn(); }, kLoginWait)) << Boxes();
        ASSERT_TRUE(WaitForReady());
        ASSERT_TRUE(WaitForServerTime());
        const std::size_t told = Told().size(), journal = Journal().size();

        outage();
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::vector<std::string> records = Journal(journal);
                return !Told(told).empty() && Told(told).back() == Connected() &&
                       std::find(records.begin(), records.end(), Connected()) != records.end();
            },
            30s))
            << Told(told).size();
        EXPECT_EQ(Told(told), (std::vector<std::string>{kUnavailable, Connected()}));
        EXPECT_EQ(Journal(journal), std::vector<std::string>{Connected()});
    }
}

// The user keeps order signing on: at the login the certificate choice
// comes up by itself, the choice is made, signing stays on, and an order
// leaves signed, numbered on from the login's order number.
class AssembledSigning : public Assembled {
protected:
    void SetUp() override
    {
        const auto store = home_ / "kestra/certificates";
        std::filesystem::create_directories(store);
        identity_ = kestra::test::MakeIdentity("DEMO signer");
        kestra::test::WriteCertificatePem(store / "demo.pem", identity_.certificate.get());
        kestra::test::WriteKeyPem(store / "demo.key", identity_.key.get());
        beforeLogin_ = [] {
            std::filesystem::create_directories("Config");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nSignTrans=1\n");
        };
        // The dialogs of the choice are answered as a user would: the first
        // certificate of the list, then OK.
        QObject::connect(&answerer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogs_.push_back(kestra::cp1251::FromUtf8(dialog->windowTitle().toStdString()));
                dialog->accept();
            }
        });
        answerer_.start(20);
        Assembled::SetUp();
    }

    PrivateConfigHome home_;
    kestra::test::TestIdentity identity_;
    std::vector<std::string> dialogs_;
};

TEST_F(AssembledSigning, OrderLeavesSignedWithSigningKeptOn)
{
    ASSERT_FALSE(dialogs_.empty()) << [&] {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "Config"))
            names += e.path().filename().string() + " ";
        return names + Boxes();
    }();
    EXPECT_EQ(dialogs_.front(), W("Выбор сертификата"));
    for (const auto& c : boxes_.calls)
        EXPECT_NE(c.text, W("Подписывание заявок отключено, поскольку не был выбран сертификат!"));

    const std::string sent = SendOrder("TQBR^KDRE^B^10^145.30");
    ASSERT_TRUE(sent.starts_with(std::string("os") + std::string(kestra::kSignedPrefix))) << sent;
    std::string content;
    ASSERT_TRUE(
        kestra::test::VerifySignedData(kestra::test::DecodeBase64(sent.substr(2 + kestra::kSignedPrefix.size())),
                                       identity_.certificate.get(), content));
    EXPECT_EQ(content, "000043NEW_ORDER               TQBR^KDRE^B^10^145.30");

    // Kept on through the log-out's save.
    app_->Logout();
    EXPECT_NE(kestra::test::ReadFile(dir_ / "Config/_DEMO_0.icf").find("SignTrans=1"), std::string::npos);
}

// The key goes while signing is on, and the next order's signing fails while
// the trader has a menu of the menu bar open. The signing shows no box of its
// own, then or once the menu is closed, held for later: what it said (the
// cause, then that signing is off) is the send's, for the one box of the
// action that sent it. From the failure until the trader has closed that box
// nothing goes; then orders go, unsigned.
TEST_F(AssembledSigning, ASigningFailureIsToldInTheActionsBoxAndHoldsOrdersUntilItIsClosed)
{
    ASSERT_FALSE(dialogs_.empty()) << Boxes();
    CMainFrame* frame = app_->GetMainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    std::filesystem::remove(home_ / "kestra/certificates/demo.key");
    QMenu* file = kestra::test::OpenBarMenu(*frame->menuBar(), "Файл", 5000);
    ASSERT_NE(file, nullptr);
    const std::size_t shown = boxes_.calls.size();
    const std::size_t aside = boxes_.asideCalls.size();
    const auto drain = [frame] {
        auto delivered = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            frame, [delivered] { *delivered = true; }, Qt::QueuedConnection);
        return WaitFor([delivered] { return *delivered; });
    };

    ShellOrderSender sender(*app_);
    const std::vector<std::vector<std::string>> order{{"S", "NEW_ORDER", "TQBR^KDRE^B^10^145.30", "KDRE"}};
    const std::uint64_t connection = sender.Connection();
    ASSERT_NE(connection, 0u);
    EXPECT_EQ(sender.SendOrderCommands(order, connection), kestra::orders::CommandsSent::SigningFailed);
    EXPECT_TRUE(sender.SendingHeld());
    const std::string told = sender.SigningTold();
    EXPECT_TRUE(told.starts_with(W("Невозможно подписать заявку.\nОшибка "))) << kestra::cp1251::ToUtf8(told);
    EXPECT_TRUE(told.ends_with(W(".\nОшибка при отправке подписанной заявки. Подпись заявок отключена")))
        << kestra::cp1251::ToUtf8(told);
    ASSERT_TRUE(drain());
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(drain());
    ASSERT_TRUE(drain());
    EXPECT_EQ(boxes_.calls.size(), shown) << "the signing showed a box of its own: " << Boxes();

    // Another order before the trader has read why: handed to nobody.
    EXPECT_EQ(sender.SendOrderCommands(order, connection), kestra::orders::CommandsSent::Held);

    // The action's box, at once, over the window the trader works in,
    // without the keyboard; closed, orders go again, unsigned.
    sender.ShowSigningFailure(told);
    ASSERT_EQ(boxes_.asideCalls.size(), aside + 1) << Boxes();
    EXPECT_EQ(boxes_.asideCalls[aside].text, told);
    ASSERT_FALSE(boxes_.OpenAsideOver().empty());
    EXPECT_EQ(boxes_.OpenAsideOver().back(), frame);
    EXPECT_TRUE(sender.SendingHeld());
    ASSERT_TRUE(boxes_.ClickAside(boxes_.OpenAside().size() - 1));
    EXPECT_FALSE(sender.SendingHeld());
    EXPECT_EQ(sender.SendOrderCommands(order, connection), kestra::orders::CommandsSent::Sent);
    // Nothing was handed for the held one: the double receives one order.
    const auto orders = [&] {
        std::vector<std::string> out;
        for (const std::string& t : server_->CommandTexts())
            if (t.starts_with("o")) out.push_back(t);
        return out;
    };
    ASSERT_TRUE(WaitFor([&] { return !orders().empty(); }, kLoginWait)) << "the order did not go";
    ASSERT_EQ(orders().size(), 1u) << "the held order went";
    EXPECT_TRUE(orders()[0].starts_with("osNEW_ORDER ")) << orders()[0];
}

// A signing that failed switches signing off for the rest of the run only
// (the box says so): the log-out writes the trader's own choice, and the
// next login asks for the certificate again and signs.
TEST_F(AssembledSigning, AfterASigningFailureTheNextLoginSignsAgain)
{
    ASSERT_FALSE(dialogs_.empty()) << Boxes();
    const std::filesystem::path key = home_ / "kestra/certificates/demo.key";
    const std::string keyBytes = kestra::test::ReadFile(key);
    std::filesystem::remove(key);
    ShellOrderSender sender(*app_);
    const std::vector<std::vector<std::string>> order{{"S", "NEW_ORDER", "TQBR^KDRE^B^10^145.30", "KDRE"}};
    ASSERT_EQ(sender.SendOrderCommands(order, sender.Connection()), kestra::orders::CommandsSent::SigningFailed);
    const std::size_t aside = boxes_.asideCalls.size();
    sender.ShowSigningFailure(sender.SigningTold());
    ASSERT_EQ(boxes_.asideCalls.size(), aside + 1) << Boxes();
    ASSERT_TRUE(boxes_.ClickAside(boxes_.OpenAside().size() - 1));
    CConfig* config = app_->Settings()->Configuration();
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(config->ReadMain(&SMainSettings::signTrans)) << "signing is off for the rest of the run";

    app_->Logout();
    const std::string saved = kestra::test::ReadFile(dir_ / "Config/_DEMO_0.icf");
    EXPECT_NE(saved.find("SignTrans=1\n"), std::string::npos) << saved;

    // The key back in its place; the next login.
    kestra::test::WriteFile(key, keyBytes);
    dialogs_.clear();
    app_->CommandLine().m_bLogin = true;
    app_->GetMainFrame()->ExecuteCommand(ID_APP_START);
    ASSERT_TRUE(WaitFor([&] { return app_->IsLoggedIn(); }, kLoginWait)) << Boxes();
    ASSERT_TRUE(WaitForReady());
    ASSERT_FALSE(dialogs_.empty()) << "no certificate was asked for";
    EXPECT_EQ(dialogs_.front(), W("Выбор сертификата"));
    config = app_->Settings()->Configuration();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->ReadMain(&SMainSettings::signTrans));
    const std::string sent = SendOrder("TQBR^KDRE^B^10^145.30");
    EXPECT_TRUE(sent.starts_with(std::string("os") + std::string(kestra::kSignedPrefix))) << sent;
}

}  // namespace
