/*
 * Drives the login flow of a real application object from the dialog to log-out, with recording
 * fakes for the settings store, data store, session, dialogs and message boxes. The fakes write
 * into one shared log, and the tests compare its entries to check which steps ran and in what
 * order. Posted messages are logged and not delivered, so a test plays a returning login command
 * by calling OnLogin() again. The last group of tests asks for the program's close at a chosen log
 * entry, store creation or message box and checks where the login stops.
 */
#include "terminal/shell/LoginFlow.h"

#include <QWidget>
#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginRules.h"
#include "tests/terminal/shell/LoginFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;
namespace ui = kestra::ui;

// Makes the closing of a document visible in the shared log, so that its place among the log-out
// steps can be checked. The entry comes before the base does the actual closing.
class RecordingDocument : public ui::Document {
public:
    explicit RecordingDocument(Log& log) : log_(log) {}
    void OnCloseDocument() override
    {
        log_.push_back("document closed");
        ui::Document::OnCloseDocument();
    }

private:
    Log& log_;
};

// Turns a posted message into a log entry. Only for a command does the wparam matter, as it holds
// the command's number: 32771 gives "post command 32771". A message without a name here falls back
// to its bare id.
std::string PostName(unsigned id, std::uintptr_t wparam)
{
    if (id == ui::WM_COMMAND) return "post command " + std::to_string(wparam);
    if (id == ui::WM_CLOSE) return "post close";
    if (id == CMainFrame::kMsgSessionStarted) return "post session started";
    return "post " + std::to_string(id);
}

// The defaults describe an ordinary login, so a test spells out only what matters to it. The
// change-password entries of tests using them therefore read "USER SECRET", and the settings file
// is number 0.
LoginDialogData Answer(std::string user = "USER", std::string password = "SECRET", int settings = 0,
                       std::string netProfile = "/profiles/main.netprof")
{
    return {std::move(user), std::move(password), settings, std::move(netProfile)};
}

// The message boxes of the login; while the one the test names is up, the
// program's close is asked for (as a termination signal asks it), and the
// box ends as cancelled.
class ClosingBoxes : public ui::testing::FakeMessageBoxService {
public:
    using FakeMessageBoxService::Show;
    // The base goes first, so the box is recorded and a scripted answer is used up as usual. Only
    // then is the close requested and the answer replaced by Cancel.
    ui::MessageBoxResult Show(const ui::MessageBoxRequest& request, QWidget* parent) override
    {
        ui::MessageBoxResult result = FakeMessageBoxService::Show(request, parent);
        if (closeAt && closeAt(request)) {
            // Cleared before the request so that the close is asked for once, even if a later box
            // has the same text.
            closeAt = {};
            if (CBrokerApp* app = CBrokerApp::Get()) app->RequestExit();
            result.button = ui::IDCANCEL;
        }
        return result;
    }
    std::function<bool(const ui::MessageBoxRequest&)> closeAt;
};

struct LoginFlowTest : ::testing::Test {
    // Builds the application and the flow on the fakes and runs InitInstance(), which already
    // creates a settings store and writes log entries of its own. Both the counter and the log are
    // reset at the end, so a test sees only what its login does.
    void SetUp() override
    {
        BrokerAppParts parts;
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.settingsStore = [this](const std::filesystem::path&) {
            auto s = std::make_unique<LoginSettings>(log, machine);
            // Refreshed whenever a store is made. After a login it points to the user's new store,
            // while a copy taken before the login would point to a deleted one.
            settings = s.get();
            ++storesMade;
            // Runs while the application is still waiting for the new store, which lets a test ask
            // for the close in the middle of the replacement.
            if (onStoreMade) onStoreMade();
            return s;
        };
        parts.dataStore = [this] {
            auto d = std::make_unique<LoginDataStore>(log);
            data = d.get();
            // The session lives inside the data store, so this pointer is valid only as long as
            // the store is.
            session = d->loginSession;
            return d;
        };
        parts.docTemplate = [this](const TemplateDesc&) {
            ui::DocTemplate::Factories f;
            // Every template uses the recording document, so whichever kind a test opens, its
            // closing lands in the log.
            f.document = [this] { return std::make_unique<RecordingDocument>(log); };
            f.view = [] { return new ui::View; };
            return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
        };
        parts.frame.makeSplash = [this](QWidget*) {
            log.push_back("splash");
            return std::make_unique<QWidget>();
        };
        app = std::make_unique<CBrokerApp>(std::move(parts));
        LoginFlowServices services;
        services.dialog = &dialog;
        services.changePassword = &changePassword;
        services.boxes = &boxes;
        // Written into the same log as the steps of the fakes, so tests can check that a post
        // comes after everything else.
        services.post = [this](unsigned id, std::uintptr_t wparam) { log.push_back(PostName(id, wparam)); };
        services.showMainWindow = false;
        flow = std::make_unique<CLoginFlow>(*app, std::move(services));
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        ASSERT_TRUE(app->InitInstance(1, argv));
        storesMade = 0;
        log.clear();
    }
    // The flow refers to the application and must be gone before the application shuts down.
    void TearDown() override
    {
        flow.reset();
        app->ExitInstance();
    }

    // Copies the first message queue into a vector so that it can be compared with a plain list of
    // lines.
    std::vector<std::string> MessageLines() const
    {
        const auto& lines = session->queues[0].lines;
        return {lines.begin(), lines.end()};
    }
    // Counts whole entries that match exactly; a prefix is not enough.
    int Count(std::string_view entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

    // Declared before the dialogs, application and flow that hold references to it, so it is
    // destroyed after them.
    Log log;
    std::map<std::string, std::string> machine;
    ClosingBoxes boxes;
    std::function<void()> onStoreMade;
    ScriptedLoginDialog dialog{log};
    ScriptedChangePassword changePassword{log};
    LoginSettings* settings = nullptr;
    LoginDataStore* data = nullptr;
    LoginSession* session = nullptr;
    int storesMade = 0;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<CLoginFlow> flow;
};

TEST(LoginRulesTest, ClientIdIsSevenCharactersAndFiveZeros)
{
    // Covers a name that is cut, one of exactly seven characters, a shorter one that is not padded
    // to seven, and the empty name, which leaves only the zeros.
    const std::pair<std::string, std::string> cases[] = {
        {"ABCDEFGHIJ", "ABCDEFG00000"}, {"ABCDEFG", "ABCDEFG00000"}, {"DEMO", "DEMO00000"}, {"", "00000"}};
    for (const auto& [user, id] : cases)
        EXPECT_EQ(LoginClientId(user), id) << user;
}

TEST_F(LoginFlowTest, SuccessStepsRunInOrder)
{
    dialog.script.push_back(Answer("USER12345", "PWD", 2, "/profiles/main.netprof"));
    flow->OnLogin();

    // The whole log is compared, so an added, missing or moved step fails the test. The session
    // start hook appears twice because it runs on the old store before the dialog and on the
    // user's store after the replacement. The old store is deleted before the new one is made. The
    // worker starts only after the user file is loaded, and auto reconnect is switched on only
    // near the end.
    EXPECT_EQ(log, (Log{"session start hook",
                        "enumerations cleared",
                        "dialog shown",
                        "settings deleted",
                        "settings made",
                        "startup flags read",
                        "session start hook",
                        "net profile /profiles/main.netprof",
                        "profile applied",
                        "server list",
                        "connect",
                        "system_info",
                        "update check",
                        "user file 2",
                        "worker started",
                        "cfg",
                        "main settings",
                        "wake worker",
                        "ready notice",
                        "history reset",
                        "splash",
                        "auto reconnect on",
                        "post session started"}));
    EXPECT_TRUE(app->IsLoggedIn());
    EXPECT_FALSE(app->IsRetryMode());
    EXPECT_EQ(MessageLines(), (std::vector<std::string>{"$ " + W("Инициализация...")}));
    // The new store is the user's.
    EXPECT_EQ(storesMade, 1);
    EXPECT_EQ(settings->accountType, "FUND+");
    EXPECT_EQ(settings->userName, "USER12345");
    EXPECT_EQ(settings->profileNumber, 2);
    // These three values are what the next login fills its dialog with; they are in the test's map
    // and so outlast the store.
    EXPECT_EQ(machine["Network/LastLogin"], "USER12345");
    EXPECT_EQ(machine["Startup/LastProfile"], "2");
    EXPECT_EQ(machine["Startup/LastNetProfile"], "/profiles/main.netprof");
    EXPECT_EQ(session->user, "USER12345");
    EXPECT_EQ(session->password, "PWD");
    // "USER12345" is cut to its first seven characters, "USER123", and five zeros follow.
    EXPECT_EQ(session->clientId, "USER12300000");
}

TEST_F(LoginFlowTest, DialogIsFilledFromTheLastLoginAndTheStore)
{
    machine["Network/LastLogin"] = "LASTUSER";
    machine["Startup/LastProfile"] = "3";
    machine["Startup/LastNetProfile"] = "/profiles/last.netprof";
    // The dialog is cancelled because only what it was filled with matters here.
    dialog.script.push_back(std::nullopt);
    flow->OnLogin();
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].user, "LASTUSER");
    // The password is not remembered between logins, so the field starts out empty.
    EXPECT_EQ(dialog.shown[0].password, "");
    EXPECT_EQ(dialog.shown[0].settingsIndex, 3);
    EXPECT_EQ(dialog.shown[0].netProfile, "/profiles/last.netprof");
    EXPECT_EQ(dialog.setups[0].profileNames, "A\tB\t");
    EXPECT_EQ(dialog.setups[0].version, "1.2.3.4");
}

TEST_F(LoginFlowTest, CancelledDialogForgetsTheUserAndClosesTheMainWindow)
{
    // Old credentials are put in first; otherwise the empty fields checked below would prove
    // nothing.
    session->SetUser("OLD", "OLDPWD", "OLD00000");
    dialog.script.push_back(std::nullopt);
    flow->OnLogin();
    EXPECT_EQ(session->user, "");
    EXPECT_EQ(session->password, "");
    EXPECT_EQ(session->clientId, "");
    EXPECT_EQ(log.back(), "post close");
    EXPECT_EQ(Count("connect"), 0);
    EXPECT_FALSE(app->IsLoggedIn());
}

TEST_F(LoginFlowTest, RetryQuestionTextAndNoShowsTheDialogAgainThroughThePostedCommand)
{
    session->results = {3};
    // Three groups of servers with an empty one in the middle. The question lists the addresses in
    // one run, one per line, and the empty group leaves no blank line.
    session->unreachable = {{"a.example:1911", "b.example:1912"}, {}, {"c.example:1913"}};
    dialog.script.push_back(Answer());
    boxes.Script(ui::IDNO);
    flow->OnLogin();

    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("refused 3\n\nСервера, с которыми не удалось установить соединение:\n"
                                     "a.example:1911\nb.example:1912\nc.example:1913\n"
                                     "Продолжить попытки подключения?"));
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
    EXPECT_EQ(boxes.calls[0].buttons, ui::MbButtons::YesNo);
    // No is the default, so confirming the box without choosing does not start another attempt.
    EXPECT_EQ(boxes.calls[0].defaultButton, ui::IDNO);
    EXPECT_FALSE(app->IsRetryMode());
    EXPECT_FALSE(app->IsLoggedIn());
    // After No the flow does not loop by itself; it posts the command and returns, and the dialog
    // comes up when that command arrives.
    EXPECT_EQ(log.back(), "post command 32771");
}

// Every server answered, and none gave a session: the question is built as
// always, the heading over the list of servers out of reach, which is empty.
TEST_F(LoginFlowTest, RetryQuestionKeepsItsHeadingWhenEveryServerAnswered)
{
    session->results = {1};
    session->unreachable = {{}, {}};
    dialog.script.push_back(Answer());
    boxes.Script(ui::IDNO);
    flow->OnLogin();

    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text,
              W("refused 1\n\nСервера, с которыми не удалось установить соединение:\nПродолжить попытки подключения?"));
}

TEST_F(LoginFlowTest, YesRetriesWithoutTheDialogTheStoreOrTheProfile)
{
    // The two refusals use up the two Yes answers and the third connect succeeds. One dialog
    // answer is enough: a second pass through the dialog would find the script empty and cancel
    // the login.
    session->results = {1, 1, 0};
    dialog.script.push_back(Answer());
    boxes.Script(ui::IDYES);
    boxes.Script(ui::IDYES);
    flow->OnLogin();

    EXPECT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(Count("dialog shown"), 1);
    EXPECT_EQ(Count("connect"), 3);
    EXPECT_EQ(storesMade, 1);
    EXPECT_EQ(Count("net profile /profiles/main.netprof"), 1);
    EXPECT_EQ(Count("server list"), 1);
    // A login reached by retrying sends no system information and shows no splash.
    EXPECT_EQ(Count("system_info"), 0);
    EXPECT_EQ(Count("splash"), 0);
    EXPECT_EQ(Count("post session started"), 1);
    EXPECT_TRUE(app->IsLoggedIn());
    EXPECT_FALSE(app->IsRetryMode());
}

TEST_F(LoginFlowTest, LimitRoleFailsWithTheCredentialsText)
{
    // The connect itself succeeds; the login is refused only because of the role that came with
    // it. The refusal has to come before the worker is started, which is checked below.
    session->results = {0};
    session->roles = {"LIMIT"};
    dialog.script.push_back(Answer());
    boxes.Script(ui::IDNO);
    flow->OnLogin();

    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text.rfind(W("Неверное имя пользователя или пароль.\n\n"), 0), 0u);
    EXPECT_FALSE(app->IsLoggedIn());
    EXPECT_EQ(Count("worker started"), 0);
    EXPECT_EQ(log.back(), "post command 32771");
}

TEST_F(LoginFlowTest, FailureWithoutMessageShowsTheDialogAgainAtOnce)
{
    // Result 9 has an empty error text, so there is nothing to ask. The dialog returns within the
    // same OnLogin() call, unlike the No answer, which goes through a posted command.
    session->results = {9, 0};
    dialog.script = {Answer(), Answer()};
    flow->OnLogin();
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(Count("dialog shown"), 2);
    EXPECT_TRUE(app->IsLoggedIn());
}

TEST_F(LoginFlowTest, UnreadableNetworkProfileSaysSoAndShowsTheDialogAgain)
{
    // The profile is read before the connect, so the bad file ends the first pass early. The
    // second entry cancels the dialog and ends the loop.
    dialog.script = {Answer("USER", "PWD", 0, "/profiles/bad.netprof"), std::nullopt};
    flow->OnLogin();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Ошибка при чтении файла сетевой настройки:\n") + "/profiles/bad.netprof");
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
    EXPECT_EQ(Count("dialog shown"), 2);
    EXPECT_EQ(Count("connect"), 0);
}

TEST_F(LoginFlowTest, LoginSwitchAcceptsTheDialogOnceWithTheCommandLineValues)
{
    // The switch works once: the flow turns m_bLogin off after using it. Otherwise a refused login
    // would be accepted again with the same values and the user would never get to correct them.
    CBrokerCommandLine& cmd = app->CommandLine();
    cmd.m_bLogin = true;
    cmd.m_strUser = "DEMO";
    cmd.m_strPassword = "DEMOPWD";
    cmd.m_strNetProfile = "demo";
    session->results = {1, 0};
    // The first answer is empty, so the values from the command line stay in place; the second is
    // for the pass in which the dialog is really shown.
    dialog.script = {Answer({}, {}, 0, {}), Answer()};
    boxes.Script(ui::IDNO);

    flow->OnLogin();
    // The third entry, after the session start hook and the clearing of the enumerations.
    EXPECT_EQ(log[2], "dialog accepted at once");
    EXPECT_EQ(dialog.shown[0].user, "DEMO");
    EXPECT_EQ(dialog.shown[0].password, "DEMOPWD");
    EXPECT_EQ(dialog.shown[0].netProfile, "demo");
    EXPECT_FALSE(cmd.m_bLogin);
    EXPECT_EQ(log.back(), "post command 32771");

    // The posted command comes back: this time the dialog is shown.
    flow->OnLogin();
    EXPECT_EQ(Count("dialog accepted at once"), 1);
    EXPECT_EQ(Count("dialog shown"), 1);
    EXPECT_TRUE(app->IsLoggedIn());
}

TEST_F(LoginFlowTest, CrashReportIsSentAfterTheFirstLoginOnly)
{
    app->CommandLine().m_strDumpFile = "broker_crash_4321.dmp";
    dialog.script = {Answer(), Answer()};
    // The first of three calls: log in, log out, log in again. Only the outer two take an answer
    // from the dialog script.
    flow->OnLogin();
    EXPECT_EQ(Count("crash report broker_crash_4321.dmp"), 1);
    // Checks the order: the report goes out after the system information and before the update
    // check.
    EXPECT_LT(std::find(log.begin(), log.end(), "system_info"),
              std::find(log.begin(), log.end(), "crash report broker_crash_4321.dmp"));
    EXPECT_LT(std::find(log.begin(), log.end(), "crash report broker_crash_4321.dmp"),
              std::find(log.begin(), log.end(), "update check"));

    // "&Начало..." while logged in logs out and posts the command again.
    flow->OnLogin();
    EXPECT_FALSE(app->IsLoggedIn());
    EXPECT_EQ(log.back(), "post command 32771");
    flow->OnLogin();
    EXPECT_TRUE(app->IsLoggedIn());
    EXPECT_EQ(Count("crash report broker_crash_4321.dmp"), 1);
    // The system information is sent on both logins, so the single crash report is not just a
    // result of the second login skipping these steps.
    EXPECT_EQ(Count("system_info"), 2);
}

TEST_F(LoginFlowTest, OnlyTheTerminalsOwnCrashReportIsSent)
{
    // A path that does not look like one of the terminal's own reports. The flow must name it in
    // the message window, send nothing and still complete the login.
    app->CommandLine().m_strDumpFile = "/etc/passwd";
    dialog.script.push_back(Answer());
    flow->OnLogin();
    EXPECT_TRUE(app->IsLoggedIn());
    // Compared by prefix so that a report under any file name would be noticed.
    for (const std::string& entry : log)
        EXPECT_EQ(entry.rfind("crash report", 0), std::string::npos) << entry;
    const auto lines = MessageLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("/etc/passwd"), std::string::npos);
    // The name is cleared even though nothing was sent, so a later login does not take it up
    // again.
    EXPECT_TRUE(app->CommandLine().m_strDumpFile.empty());
}

TEST_F(LoginFlowTest, ExpiredPasswordMustBeChangedBeforeTheSessionStarts)
{
    // The flag stays set after the cancelled change, so the second pass meets the same warning.
    // That is why two boxes and two change-password dialogs are expected, but only one password
    // change.
    session->passwordExpired = true;
    dialog.script = {Answer("USER", "OLDPWD"), Answer("USER", "OLDPWD")};
    changePassword.script = {std::nullopt, std::string("NEWPWD1")};
    flow->OnLogin();

    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].text, W("Внимание!!! Срок действия пароля истёк. Требуется смена пароля."));
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Warning);
    // Refused once: back to the dialog; then changed.
    EXPECT_EQ(Count("dialog shown"), 2);
    EXPECT_EQ(Count("change password dialog USER OLDPWD"), 2);
    EXPECT_EQ(Count("password change USER OLDPWD NEWPWD1"), 1);
    EXPECT_FALSE(session->passwordExpired);
    auto changed = std::find(log.begin(), log.end(), "password change USER OLDPWD NEWPWD1");
    // The change has to be sent before the worker starts.
    EXPECT_LT(changed, std::find(log.begin(), log.end(), "worker started"));
    EXPECT_TRUE(app->IsLoggedIn());
}

TEST_F(LoginFlowTest, ExpiredPasswordAfterARetryIsChangedFromTheTypedOne)
{
    session->passwordExpired = true;
    // The first connect is refused and Yes repeats it without the dialog. The old password for the
    // change must therefore come from the data typed in the first pass.
    session->results = {1, 0};
    dialog.script = {Answer("USER", "OLDPWD")};
    boxes.Script(ui::IDYES);
    changePassword.script = {std::string("NEWPWD1")};
    flow->OnLogin();

    EXPECT_EQ(Count("dialog shown"), 1);
    EXPECT_EQ(Count("change password dialog USER OLDPWD"), 1);
    EXPECT_EQ(Count("password change USER OLDPWD NEWPWD1"), 1);
    EXPECT_TRUE(app->IsLoggedIn());
}

TEST_F(LoginFlowTest, LogoutSavesOnlyWhenAllowedThenClosesSendsAndStops)
{
    struct Case {
        bool saveOnClose, saveAtLogout, saved;
    };
    // Saving needs both the store's permission and the application's own flag. The first case has
    // both, and each of the others lacks one.
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        dialog.script.push_back(Answer());
        flow->OnLogin();
        ASSERT_TRUE(app->IsLoggedIn());
        // A document must be open for its closing to show up in the log.
        app->GetTemplate(TemplateKind::Tables)->OpenNew(*app->GetMainFrame());
        // Set after the login, since the login replaces the store and a flag set earlier would be
        // lost with the old one.
        settings->saveOnClose = c.saveOnClose;
        app->SetSaveAtLogout(c.saveAtLogout);
        log.clear();
        session->queues[0].lines.clear();

        app->Logout();
        Log expected{"document closed", "logout command 1000", "worker stopped", "tables released"};
        // Saving comes before the documents are closed. The rest of the order is the same in every
        // case: documents, log-out command, worker, tables.
        if (c.saved) expected.insert(expected.begin(), "save main settings and user file");
        EXPECT_EQ(log, expected) << c.saveOnClose << c.saveAtLogout;
        EXPECT_FALSE(app->IsLoggedIn());
        EXPECT_EQ(MessageLines(), (std::vector<std::string>{"$ " + W("Соединение не установлено.")}));
    }
}

TEST_F(LoginFlowTest, DisconnectWritesItsMessageAndJournalLine)
{
    app->OnCmdMsg(ID_DISCONNECT);
    // Auto reconnect is switched off before the link is cut, so the session does not start
    // connecting again on its own.
    EXPECT_EQ(log, (Log{"auto reconnect off", "link disconnect", "drop"}));
    EXPECT_EQ(MessageLines(), (std::vector<std::string>{"$ " + W("Соединение разорвано")}));
    ASSERT_EQ(data->journal.size(), 1u);
    // The journal line has the same text as the message but without the leading "$ ".
    EXPECT_EQ(data->journal[0], std::make_pair(2, W("Соединение разорвано")));
}

TEST_F(LoginFlowTest, ReconnectForcesADropWithReconnectOnAndIsEnabledOnlyWhileLoggedIn)
{
    // The application is the only target in the chain, so the states below come from its own
    // handlers.
    kestra::ui::CommandTarget* chain[] = {app.get()};
    EXPECT_FALSE(kestra::ui::UpdateCommand(chain, ID_RECONNECT).enabled);
    EXPECT_TRUE(kestra::ui::UpdateCommand(chain, ID_DISCONNECT).enabled);
    EXPECT_TRUE(kestra::ui::UpdateCommand(chain, ID_SELECT_SERVER).enabled);
    EXPECT_TRUE(kestra::ui::UpdateCommand(chain, ID_APP_START).enabled);
    dialog.script.push_back(Answer());
    flow->OnLogin();
    EXPECT_TRUE(kestra::ui::UpdateCommand(chain, ID_RECONNECT).enabled);
    // Drops the entries of the login so that only those of the reconnect command are compared.
    log.clear();
    app->OnCmdMsg(ID_RECONNECT);
    // The opposite of a disconnect: auto reconnect is switched on before the forced drop, so the
    // session may connect again afterwards.
    EXPECT_EQ(log, (Log{"auto reconnect on", "drop forced"}));
}

// The program's close asked for while a box or dialog of the login is up
// (by a termination signal, the main window or a declined mandatory update):
// the login goes no further than that box. A login the server took and that
// has taken nothing of the user's settings yet ends with the log-out command
// only; one that has started its worker is left for the close's log-out,
// with no splash and no session start.
struct CloseCase {
    const char* box;
    // Runs before the login and sets up both the scripted answers and the point at which the close
    // is asked for.
    std::function<void(LoginFlowTest&)> arrange;
    // Entries that came, in this order, as the last ones of the log.
    Log tail;
    // True only where the close comes after the worker was started; the session is then left for
    // the close to log out.
    bool loggedIn = false;
};

// GoogleTest finds this function by its name and the parameter's type, and prints the case by its
// box in place of raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.box; }

struct LoginFlowClosing : LoginFlowTest, ::testing::WithParamInterface<CloseCase> {};

TEST_P(LoginFlowClosing, GoesNoFurtherThanTheBox)
{
    GetParam().arrange(*this);
    {
        // As the login command runs: the main window's close waits for it.
        ui::CommandRun command;
        flow->OnLogin();
    }
    // Makes sure the chosen point was really reached. If the awaited entry or box never came, the
    // remaining checks would be about an ordinary login.
    ASSERT_TRUE(app->IsExitRequested()) << GetParam().box;
    // The tail is taken by stepping back from the end, which is valid only if the log is at least
    // that long.
    ASSERT_GE(log.size(), GetParam().tail.size());
    EXPECT_EQ(Log(log.end() - static_cast<std::ptrdiff_t>(GetParam().tail.size()), log.end()), GetParam().tail)
        << ::testing::PrintToString(static_cast<const std::vector<std::string>&>(log));
    EXPECT_EQ(app->IsLoggedIn(), GetParam().loggedIn);
    // Steps that would start the session or bring the login back. None may appear, not even in the
    // case that ends logged in.
    for (const char* never : {"splash", "post session started", "auto reconnect on", "post command 32771"})
        EXPECT_EQ(Count(never), 0) << never;
    // Nothing more of the login starts once the close was asked for.
    log.clear();
    // An answer is ready, so a login that wrongly started would get past its dialog and leave
    // entries behind.
    dialog.script.push_back(Answer());
    flow->OnLogin();
    EXPECT_TRUE(log.empty());
}

// Asks for the close as soon as the fake writes the given entry, that is, while the call that
// wrote it is still running. The entry must match exactly, and it is captured by value because the
// hook outlives this call. The hook stays set, so a repeated entry would ask again.
void CloseAtEntry(LoginFlowTest& t, std::string entry)
{
    t.log.onEntry = [&t, entry](const std::string& e) {
        if (e == entry) t.app->RequestExit();
    };
}

// Needs only the beginning of the box's text, so a case can leave out the parts that vary, such as
// a file path or the list of servers.
void CloseAtBox(LoginFlowTest& t, std::string start)
{
    t.boxes.closeAt = [start](const ui::MessageBoxRequest& r) { return r.text.rfind(start, 0) == 0; };
}

// The cases follow the order of the login, from the dialog to the last settings step. Up to the
// connect a close leaves nothing to undo. Between the connect and the worker's start the log-out
// command is sent. After the worker's start the remaining steps run and the login stands.
const CloseCase kCloseCases[] = {
    {"login dialog",
     [](LoginFlowTest& t) {
         // The dialog is answered as accepted, yet the tail ends with it: the close counts for
         // more than the answer, and the settings store is not replaced.
         t.dialog.script.push_back(Answer());
         CloseAtEntry(t, "dialog shown");
     },
     {"enumerations cleared", "dialog shown"}},
    {"a settings file named as the store is replaced",
     [](LoginFlowTest& t) {
         t.dialog.script.push_back(Answer());
         // The replacement itself is completed, so the application is not left without a store,
         // but the startup flags are no longer read from the new one.
         t.onStoreMade = [&t] { t.app->RequestExit(); };
     },
     {"dialog shown", "settings deleted", "settings made"}},
    {"network profile unreadable",
     [](LoginFlowTest& t) {
         // The second answer would be taken if the dialog were shown again after the box; the tail
         // shows that it is not.
         t.dialog.script = {Answer("USER", "PWD", 0, "/profiles/bad.netprof"), Answer()};
         CloseAtBox(t, W("Ошибка при чтении файла сетевой настройки"));
     },
     {"session start hook", "net profile /profiles/bad.netprof"}},
    {"retry question",
     [](LoginFlowTest& t) {
         // The close ends the question as cancelled. No second connect follows, and the login
         // command is not posted as it would be after No.
         t.session->results = {3};
         t.dialog.script.push_back(Answer());
         CloseAtBox(t, "refused 3");
     },
     {"server list", "connect"}},
    {"update check",
     [](LoginFlowTest& t) {
         // The server has already taken the login here, so the log-out command has to follow. The
         // worker was not started, and no entry for stopping it is expected.
         t.dialog.script.push_back(Answer());
         CloseAtEntry(t, "update check");
     },
     {"connect", "system_info", "update check", "logout command 1000"}},
    {"expired password warning",
     [](LoginFlowTest& t) {
         // The close comes with the warning, so the change-password dialog behind it is not
         // opened.
         t.session->passwordExpired = true;
         t.dialog.script.push_back(Answer());
         CloseAtBox(t, W("Внимание!!! Срок действия пароля истёк."));
     },
     {"system_info", "update check", "logout command 1000"}},
    {"change-password dialog",
     [](LoginFlowTest& t) {
         t.session->passwordExpired = true;
         t.dialog.script.push_back(Answer());
         // A new password is supplied, but the tail has no password change: the close was asked
         // for while the dialog was up, and its answer is dropped.
         t.changePassword.script.push_back(std::string("NEWPWD1"));
         CloseAtEntry(t, "change password dialog USER SECRET");
     },
     {"update check", "change password dialog USER SECRET", "logout command 1000"}},
    {"user settings file",
     [](LoginFlowTest& t) {
         t.dialog.script.push_back(Answer());
         // The entry ends in 0 because the default answer chooses settings number 0. The worker
         // would be the next step and is not started.
         CloseAtEntry(t, "user file 0");
     },
     {"update check", "user file 0", "logout command 1000"}},
    {"main settings (the certificate choice)",
     [](LoginFlowTest& t) {
         t.dialog.script.push_back(Answer());
         // By now the worker is running, so the steps up to the history reset are still carried
         // out. The login ends before the splash and sends no log-out command itself.
         CloseAtEntry(t, "main settings");
     },
     {"user file 0", "worker started", "cfg", "main settings", "wake worker", "ready notice", "history reset"},
     true},
};

// GoogleTest allows no spaces or punctuation in these names, so only letters and digits are kept:
// "login dialog" becomes "logindialog". The names must still differ from each other after that.
INSTANTIATE_TEST_SUITE_P(AtEveryBox, LoginFlowClosing, ::testing::ValuesIn(kCloseCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.box))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

}  // namespace
