/*
 * Drives a CBrokerApp through start, running and exit, mostly with fakes in place of its outer
 * parts. The fixture supplies part factories, and the fakes they make write to one shared log, so
 * a test can compare the order of creation and deletion. Pointers kept when the fakes are made let
 * a test set session state that the application then reads. Work that the application posts to
 * itself becomes visible only after the event queue has been pumped.
 */
#include "terminal/shell/BrokerApp.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/CrashHandler.h"
#include "terminal/shell/DefaultParts.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;

void PumpApp()
{
    // Handling one posted event can post another, so several rounds run; the fixed count ends the
    // loop even if work keeps reposting itself.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Tests hand this over as a plain pointer and declare it after the application, so it is destroyed
// first; they call ExitInstance before either goes.
class CountingLogin : public ILoginFlow {
public:
    void OnLogin() override { ++logins; }
    void Logout() override { ++logouts; }
    void Reconnect() override {}
    void Disconnect() override {}
    void SelectServer() override {}
    int logins = 0, logouts = 0;
};

struct AppFixture : ::testing::Test {
    // The lambdas capture the fixture, so the parts and an application built from them must not
    // outlive it. Sets from repeated calls share the same log, boxes and pointers.
    BrokerAppParts Parts()
    {
        BrokerAppParts parts;
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.settingsStore = [this](const std::filesystem::path&) {
            auto s = std::make_unique<FakeSettingsStore>(&log);
            // The raw pointer is taken before ownership leaves. It dangles once the application
            // deletes the store in ExitInstance, and a later start overwrites it.
            settings = s.get();
            return s;
        };
        parts.dataStore = [this] {
            auto d = std::make_unique<FakeDataStore>(&log);
            data = d.get();
            return d;
        };
        parts.docTemplate = [this](const TemplateDesc& desc) {
            log.push_back(std::string("template ") + std::string(desc.document));
            return MakeStandInTemplate(desc.document);
        };
        parts.lazyTemplate = [this](std::string_view view) {
            log.push_back("lazy " + std::string(view));
            return MakeStandInTemplate(view);
        };
        return parts;
    }
    bool Start(CBrokerApp& app)
    {
        // The argument sits in a writable string, not a literal, because the command line parser
        // may overwrite argument memory, as it does to blank a password.
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        return app.InitInstance(1, argv);
    }

    std::vector<std::string> log;
    kestra::ui::testing::FakeMessageBoxService boxes;
    FakeSettingsStore* settings = nullptr;
    FakeDataStore* data = nullptr;
};

// While the program lives, a paste a plain edit of its windows cannot hold
// whole is refused, never cut to the edit's limit; once it is gone the
// toolkit's own paste is back.
TEST_F(AppFixture, APasteAPlainEditCannotHoldIsRefusedWhileTheProgramLives)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    // Four characters against a limit of three: the paste cannot fit whole.
    edit->setMaxLength(3);
    QApplication::clipboard()->setText("1234");
    {
        // The application is constructed but not started, so the refusal must come with
        // construction and end with destruction.
        CBrokerApp app(Parts());
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text().toStdString(), "");
    }
    // The edit is still empty here, so the \"123\" comes from this paste alone: the toolkit cuts
    // \"1234\" to three characters.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text().toStdString(), "123");
}

TEST_F(AppFixture, SevenTemplatesInOrderAndOneStartCommandWaiting)
{
    CBrokerApp app(Parts());
    CountingLogin login;
    app.SetLoginFlow(&login);
    ASSERT_TRUE(Start(app));
    EXPECT_EQ(log,
              (std::vector<std::string>{"settings made", "startup flags read", "data made", "template CBrokerDoc",
                                        "template CChartDoc", "template CNewsDoc", "template CConfigDoc",
                                        "template COrderDoc", "template CZernoBidsDoc", "template CZernoFormBuyDoc"}));
    EXPECT_EQ(settings->accountType, "FUND+");
    ASSERT_EQ(app.Templates().size(), 7u);
    // The seven templates share one resource id, so it cannot tell them apart. Lookup by kind must
    // return the very object at the same index of the startup table.
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(app.Templates()[i]->ResourceId(), 129u);
        EXPECT_EQ(app.Templates()[i].get(), app.GetTemplate(StartupTemplates()[i].kind));
    }
    EXPECT_EQ(app.GetMainWnd(), app.GetMainFrame());
    EXPECT_NE(app.GetUiContext(), nullptr);

    // The start command waits in the main window's queue, once.
    EXPECT_EQ(login.logins, 0);
    PumpApp();
    EXPECT_EQ(login.logins, 1);
    // A second pump shows that the command does not post itself again: the count goes 0, 1, 1.
    PumpApp();
    EXPECT_EQ(login.logins, 1);
    app.ExitInstance();
}

TEST_F(AppFixture, ShutdownDeletesTheDataStoreBeforeTheSettingsStore)
{
    CBrokerApp app(Parts());
    ASSERT_TRUE(Start(app));
    // Drops the entries of the start, so the comparison below sees only what the shutdown writes.
    log.clear();
    EXPECT_EQ(app.ExitInstance(3), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"data deleted", "settings deleted"}));
    // Asked through the application, because the fixture's own pointers dangle by now.
    EXPECT_EQ(app.DataStore(), nullptr);
    EXPECT_EQ(app.Settings(), nullptr);
}

TEST_F(AppFixture, LazyTemplatesAreMadeOnFirstUse)
{
    CBrokerApp app(Parts());
    ASSERT_TRUE(Start(app));
    log.clear();
    kestra::ui::DocTemplate* t = app.GetLazyTemplate("CFormMembersPositions");
    ASSERT_NE(t, nullptr);
    // The second request returns the kept template without calling the factory: three requests
    // leave two log entries.
    EXPECT_EQ(app.GetLazyTemplate("CFormMembersPositions"), t);
    EXPECT_NE(app.GetLazyTemplate("CFormPositionsUpload"), t);
    EXPECT_EQ(log, (std::vector<std::string>{"lazy CFormMembersPositions", "lazy CFormPositionsUpload"}));
    // Lazy templates join the same list: seven from the start plus two make nine.
    EXPECT_EQ(app.Templates().size(), 9u);
    app.ExitInstance();
}

TEST_F(AppFixture, RoleNameOnlyWhileTheSessionIsLoggedIn)
{
    CBrokerApp app(Parts());
    ASSERT_TRUE(Start(app));
    data->session->role = "BROKR";
    data->session->subBroker = true;
    // Role and sub-broker flag are already set, so the empty name can only come from the session
    // not being logged in.
    EXPECT_EQ(app.GetUserRoleName(), "");
    data->session->loggedIn = true;
    EXPECT_EQ(app.GetUserRoleName(), W("Субброкер"));
    // Rights are indexed by the enum value. Only Alerts is set, so the News check would catch a
    // lookup that ignores the index.
    data->session->rights[static_cast<std::size_t>(UserRight::Alerts)] = 1;
    EXPECT_TRUE(HasRight(app.GetUserRights(), UserRight::Alerts));
    EXPECT_FALSE(HasRight(app.GetUserRights(), UserRight::News));
    app.ExitInstance();
    // The session went with the data store, so these calls must cope without one; the fixture's
    // data pointer must not be used here.
    EXPECT_EQ(app.GetUserRoleName(), "");
    EXPECT_EQ(app.GetUserRights(), nullptr);
}

// The report's path comes from the file system (the program folder); the
// notice names it as text, so a Cyrillic folder reads as it is named.
TEST_F(AppFixture, NextStartTellsOfTheCrashReport)
{
    for (const std::string folder : {"/opt/ruzore", "/opt/Терминал"}) {
        SCOPED_TRACE(folder);
        // Cleared each round, so that the count of one below means one notice per start.
        boxes.calls.clear();
        setenv(kestra::crash::kReportVariable, (folder + "/broker_crash_77.dmp").c_str(), 1);
        CBrokerApp app(Parts());
        ASSERT_TRUE(Start(app));
        // The start uses up the variable, so a later start does not tell of the same report again.
        EXPECT_EQ(std::getenv(kestra::crash::kReportVariable), nullptr);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].caption, W("VOVADE - Критическая ошибка"));
        // W turns the UTF-8 path into Windows-1251. ASCII is the same in both, so only the
        // Cyrillic folder puts the conversion to the test.
        EXPECT_EQ(boxes.calls[0].text, kestra::crash::NoticeText(W(folder + "/broker_crash_77.dmp")));
        EXPECT_EQ(boxes.calls[0].icon, kestra::ui::MbIcon::Error);
        app.ExitInstance();
    }
}

TEST_F(AppFixture, ClosingTheMainWindowLogsOutOnlyWhileLoggedIn)
{
    CBrokerApp app(Parts());
    CountingLogin login;
    app.SetLoginFlow(&login);
    ASSERT_TRUE(Start(app));
    app.GetMainFrame()->close();
    EXPECT_EQ(login.logouts, 0);
    app.SetLoggedIn(true);
    // The frame is still there after the first close, so the same window can be closed again, now
    // with the login flag set.
    app.GetMainFrame()->close();
    EXPECT_EQ(login.logouts, 1);
    EXPECT_FALSE(app.IsLoggedIn());
    app.ExitInstance();
}

// Closing by any road is one end: asked for while a command runs (the
// login, its box ended), the main window closes once the command is done,
// logging out, and the program is told it ends; nothing of the login starts
// after it.
TEST_F(AppFixture, AnEndAskedForDuringACommandClosesTheMainWindowWhenItIsDone)
{
    BrokerAppParts parts = Parts();
    // Declared before the application, so the counter outlives the callback that refers to it.
    int ended = 0;
    parts.ended = [&ended] { ++ended; };
    CBrokerApp app(std::move(parts));
    CountingLogin login;
    app.SetLoginFlow(&login);
    ASSERT_TRUE(Start(app));
    app.SetLoggedIn(true);
    {
        // A command counts as running for as long as this object lives; the inner braces set its
        // end.
        kestra::ui::CommandRun command;
        app.RequestExit();
        // Without this pump the checks below would prove little, since the close might merely be
        // waiting in the queue.
        PumpApp();
        EXPECT_TRUE(app.IsExitRequested());
        EXPECT_FALSE(app.GetMainFrame()->IsClosing()) << "the command is still on its way";
        EXPECT_EQ(ended, 0);
    }
    // The close is carried out from the queue after the command's scope has ended, so it needs
    // another pump.
    PumpApp();
    EXPECT_TRUE(app.GetMainFrame()->IsClosing());
    EXPECT_EQ(login.logouts, 1);
    EXPECT_EQ(ended, 1);
    // Asked for again (a signal repeated): nothing more.
    app.RequestExit();
    PumpApp();
    EXPECT_EQ(ended, 1);
    app.ExitInstance();
}

// A close posted to the main window, and the window's own close, take the
// same road: the program ends.
TEST_F(AppFixture, APostedCloseAndTheWindowsCloseEndTheProgram)
{
    for (const bool posted : {true, false}) {
        BrokerAppParts parts = Parts();
        int ended = 0;
        parts.ended = [&ended] { ++ended; };
        CBrokerApp app(std::move(parts));
        ASSERT_TRUE(Start(app));
        if (posted) {
            kestra::platform::Message close;
            close.id = kestra::ui::WM_CLOSE;
            app.GetMainFrame()->Target()->Post(std::move(close));
            // A posted message waits for the queue, whereas the direct close below has its effect
            // before it returns and needs no pump.
            PumpApp();
        } else {
            app.GetMainFrame()->close();
        }
        EXPECT_TRUE(app.IsExitRequested()) << posted;
        EXPECT_EQ(ended, 1) << posted;
        app.ExitInstance();
    }
}

TEST_F(AppFixture, MessagesReachTheFrameWhileItExists)
{
    CBrokerApp app(Parts());
    app.AddMessage("before");  // no frame yet: nothing happens
    ASSERT_TRUE(Start(app));
    app.AddMessage("hello");
    // The text lands in the session's first queue with \"$ \" in front; looking at the last line
    // leaves earlier ones out of account.
    EXPECT_EQ(data->session->queues[0].lines.back(), "$ hello");
    app.ExitInstance();
}

TEST_F(AppFixture, DefaultPartsStartInTheProgramFolder)
{
    kestra::test::TempDir dir;
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    auto before = std::filesystem::current_path();
    // Must come before the parts are made and the program starts, as the program folder is
    // expected to be this one.
    std::filesystem::current_path(dir.path());
    BrokerAppParts parts = DefaultParts();
    parts.installCrashHandler = false;
    parts.showMainWindow = false;
    parts.messageBoxes = &boxes;
    CBrokerApp app(std::move(parts));
    std::string a0 = "ruzore", a1 = "/user", a2 = "IVANOV";
    char* argv[] = {a0.data(), a1.data(), a2.data()};
    ASSERT_TRUE(app.InitInstance(3, argv));
    EXPECT_EQ(app.CommandLine().m_strUser, "IVANOV");
    EXPECT_EQ(app.Templates().size(), 7u);
    EXPECT_EQ(app.Templates()[0]->CreateDocument()->GetTitle(), "CBrokerDoc");
    EXPECT_EQ(app.ProgramFolder(), dir.path());
    app.GetMainFrame()->close();
    // The check for the file has to wait for this call, which deletes the settings store.
    app.ExitInstance();
    // The settings store wrote its machine-wide file when it went.
    EXPECT_TRUE(std::filesystem::exists(dir / "Config/main.icfm"));
    // Leaves the scratch folder before dir goes out of scope.
    std::filesystem::current_path(before);
}

}  // namespace
