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
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/testing/FakeServices.h"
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
#include "terminal/tables/EventJournal.h"
#include "testing/trading/TradingServer.h"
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
    frame.setGeometry(110, 120, 900, 600);
    ASSERT_TRUE(WaitFor([&] { return frame.geometry().topLeft() == QPoint(110, 120); }));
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

TEST_F(Assembled, ProfileSwitchClosesTheWindowsAndProfileAOpensItsOwn)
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
    pending = "SECURITIES";
    ASSERT_NE(tables->OpenNew(*app_->GetMainFrame()), nullptr);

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

// The trading server is killed and started again on its port, with a new
// server session: the terminal comes back to it and starts its tables
// afresh there, and the journal tells the trader once that the connection
// is back.
TEST_F(Assembled, ARestartedServerIsReportedConnectedOnce)
{
    CDataStorage& store = dynamic_cast<ShellDataStore&>(*app_->DataStore()).Store();
    const auto journal = [&] {
        std::vector<std::string> out;
        CTRowSet& rows = store.GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        for (int i = 0; i < rows.GetCount(); ++i)
            out.push_back(rows.GetRow(i)->GetText(1));
        return out;
    };
    ASSERT_TRUE(WaitFor([&] {
        const auto lines = journal();
        return std::find(lines.begin(), lines.end(), W("Соединение установлено.")) != lines.end();
    }));
    const std::string marker = store.GetSessionMarker();
    ASSERT_FALSE(marker.empty());
    const std::size_t linesBefore = journal().size();

    const std::uint16_t port = server_->Port();
    server_.reset();
    kestra::testing::MarketData market;
    std::string error;
    ASSERT_TRUE(
        kestra::testing::LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error))
        << error;
    kestra::testing::TradingGroupSettings users;
    users.name = "main";
    users.users["DEMO"].password = "DEMO";
    users.parameters = kestra::testing::DefaultSessionParameters();
    users.firstSessionId = 5000;
    group_ = std::make_shared<kestra::testing::TradingGroup>(std::move(users), std::move(market));
    server_ = std::make_unique<kestra::testing::TradingServer>(group_);
    ASSERT_TRUE(server_->Start(port));

    // Back on the restarted server, the reference data loaded again there and
    // polled after it: the terminal works in the server's new session.
    const auto settled = [&] {
        const auto texts = server_->CommandTexts();
        const auto reference = std::find(texts.begin(), texts.end(), "i");
        return reference != texts.end() && std::find(reference, texts.end(), "x") != texts.end() &&
               store.IsReferenceLoaded() && store.GetSessionMarker() == "S5000" && Net().IsActive();
    };
    ASSERT_TRUE(WaitFor(settled, 30s)) << store.GetSessionMarker();
    // Long enough for a second announcement to have come, were one on its way.
    QTest::qWait(1000);
    std::vector<std::string> added = journal();
    added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(linesBefore));
    const std::string connected = W("Соединение установлено с 127.0.0.1:") + std::to_string(port);
    EXPECT_EQ(added, std::vector<std::string>{connected});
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

}  // namespace
