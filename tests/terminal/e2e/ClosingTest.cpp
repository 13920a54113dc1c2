// The terminal program closed while each box and dialog of its start and
// its login is up, on an X server of the test's own: by a termination
// signal (a desktop log-out or a system shutdown) or an interrupt (Ctrl+C
// where it was started from), by the main window's close where the toolkit
// lets it through, or by declining a mandatory update. Every road ends the process, and the machine-wide settings file
// is written on the way out. A close asked for while the login connects to
// a server that never answers gives the connect up at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>

#include "tests/terminal/e2e/TerminalProcess.h"
#include "tests/terminal/e2e/XScreen.h"

namespace {

using namespace std::chrono_literals;
using kestra::test::TerminalProcess;
using kestra::test::Titled;
using kestra::test::XScreen;

constexpr auto kShowWait = 30s;
constexpr auto kClosedWait = 30s;

// A box without a caption of its own carries the program's title.
const std::string kAppTitle = "Ruzore";

// Keys as X names them.
constexpr std::uint32_t kTab = 0xff09;
constexpr std::uint32_t kBackTab = 0xfe20;  // Shift+Tab
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kSpace = 0x20;

// One step of the trader's on the way to the box the terminal is closed at:
// the window waited for, and what he does in it (nothing: it is the box).
struct Step {
    XScreen::Match window;
    enum class Act { None, Close, Return, Keys } act = Act::None;
    std::vector<std::uint32_t> keys{};  // Act::Keys: pressed in turn, at the focus
};

enum class Road { Signal, CloseMainWindow, Steps };

struct Case {
    const char* name = "";
    std::vector<std::pair<std::string, std::string>> parameters;  // session parameters of the login
    std::vector<std::string> args;                                // the command line
    std::function<void(const std::filesystem::path& folder)> seed;
    std::vector<Step> steps;
    Road road = Road::Signal;
    bool heldReference = false;    // the reference answer waits: the login's data never comes
    bool lockedUserFile = false;   // the user's settings file is locked by another program
    std::string crashReport;       // named as the last run's crash report
    bool userFileWritten = false;  // the login was made: its log-out wrote the user's file
    bool loginBegun = true;        // the login's user was taken (the dialog was accepted)
    // Locked by another program once the steps are done: the close's own
    // save of the user's settings fails, and says so.
    bool userFileLockedAtTheClose = false;
    // Road::Signal: the signal sent.
    int signal = SIGTERM;
    // The login's user, and more users of the double than its own, with their passwords.
    std::string user = "DEMO";
    std::vector<std::pair<std::string, std::string>> users;
    // The network profile "silent" names a server that takes connections
    // and never answers; the close is asked for once the login's first
    // connection to it is made, while the login waits for its answer.
    bool silentServer = false;
};

// A server that takes connections (the system completes them) and never
// answers: it does not even accept them.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return port_; }
    // Waits until a connection to it is made.
    bool WaitForAConnection(std::chrono::milliseconds limit) const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
    }
    // The connections made to it so far.
    int Connections() const
    {
        int count = 0;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            const int taken = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken < 0) break;
            ::close(taken);
            ++count;
        }
        return count;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kLogin{"/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};

XScreen::Match Box() { return Titled(kAppTitle, "dialog"); }

XScreen::Match MainWindow()
{
    return [](const XScreen::Window& w) { return w.kind == "normal" && w.title.starts_with(kAppTitle); };
}

XScreen::Match AnyDialog()
{
    return [](const XScreen::Window& w) { return w.kind == "dialog"; };
}

// A private key in a file protected by a passphrase (a throwaway key made for
// this test; its passphrase is never typed).
const std::string kProtectedKey = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
                                  "MIHsMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAjOCFWdm542bwICCAAw\n"
                                  "DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEEDNIhFgWUckOVq+BTlt5l6IEgZBB\n"
                                  "7YQIgyRTyzm9lApBbDJOQNnYArSCGFGvz1OjaJ2ZTmCcP9JRXjO86PzHrAAb7+qF\n"
                                  "xNankRXVSrkcaV//JGu97KXaNTP5xlfdBrK92j5KA1vr/1j6wDnzse4hht0Nw+s+\n"
                                  "U5wWC93bx9DyiONG+loYUAXVwItx2L9P5HFn+1qGso9FFfcWTpgUmo+QFC59Ph8=\n"
                                  "-----END ENCRYPTED PRIVATE KEY-----\n";

// A user's settings file, beside the machine-wide file of an earlier run
// (unless told that one is lost).
void WriteUserFile(const std::filesystem::path& folder, const std::string& text, bool machineFile = true)
{
    std::filesystem::create_directories(folder / "Config");
    kestra::test::WriteFile(folder / "Config/_DEMO_0.icf", text);
    if (machineFile) kestra::test::WriteFile(folder / "Config/main.icfm", "[Startup]\nFirst=0\n");
}

std::vector<Case> Cases()
{
    const std::pair<std::string, std::string> offer{"SetupLatestVersion", "99.0.0.0"};
    const std::pair<std::string, std::string> page{"SetupUrl", "http://127.0.0.1:9/update"};
    const std::pair<std::string, std::string> required{"ClientRequiredVersion", "98.0"};
    const std::pair<std::string, std::string> expired{"PwdExpired", "1"};
    const std::pair<std::string, std::string> unbrowsable{"SetupUrl", "update.exe"};
    std::vector<Case> cases;
    {
        Case c;
        c.name = "LoginDialog";
        c.args = {"/user", "DEMO", "/netprofile", "demo"};
        c.steps = {{AnyDialog()}};
        c.loginBegun = false;
        cases.push_back(c);
    }
    {
        // An interrupt (Ctrl+C in the terminal it was started from) is a close too.
        Case c;
        c.name = "LoginDialogInterrupted";
        c.args = {"/user", "DEMO", "/netprofile", "demo"};
        c.steps = {{AnyDialog()}};
        c.signal = SIGINT;
        c.loginBegun = false;
        cases.push_back(c);
    }
    {
        // The network profile's editor, opened by the "..." button beside the
        // profile (the keyboard's way: Tab to it from the password, where the
        // keys start when the user is given, Space).
        Case c;
        c.name = "NetworkProfileEditor";
        c.args = {"/user", "DEMO", "/netprofile", "demo"};
        c.steps = {{AnyDialog(), Step::Act::Keys, {kTab, kTab, kTab, kSpace}},
                   {Titled("Сетевой профиль: demo", "dialog")}};
        c.loginBegun = false;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "CrashNotice";
        c.args = kLogin;
        c.crashReport = "broker_crash_4242.dmp";
        c.loginBegun = false;
        c.steps = {{Titled("VOVADE - Критическая ошибка", "dialog")}};
        cases.push_back(c);
    }
    {
        // The machine-wide file is lost where a user has worked: a box names it at the start.
        Case c;
        c.name = "LostMachineFile";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) {
            WriteUserFile(folder, "[MainWindow]\nMarker=KEEPME\n", false);
        };
        c.steps = {{Box()}};
        c.loginBegun = false;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "UnreadableNetworkProfile";
        // A profile that names no server to log in to.
        c.args = {"/user", "DEMO", "/password", "DEMO", "/netprofile", "reserve", "/login"};
        c.seed = [](const std::filesystem::path& folder) {
            kestra::test::WriteFile(folder / "NetProfiles/reserve.netprof", "[Network]\nReserveServers=127.0.0.1:9\n");
        };
        c.steps = {{Box()}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "RetryQuestion";
        c.args = {"/user", "DEMO", "/password", "WRONG", "/netprofile", "demo", "/login"};
        c.steps = {{Box()}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "UpdateNotice";
        c.args = kLogin;
        c.parameters = {offer};
        c.steps = {{Box()}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "UpdateDialog";
        c.args = kLogin;
        c.parameters = {offer, page};
        c.steps = {{Titled("Обновление версии", "dialog")}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "MandatoryUpdateQuestion";
        c.args = kLogin;
        c.parameters = {offer, page, required};
        c.steps = {{Titled("Обновление версии", "dialog"), Step::Act::Close}, {Titled("Предупреждение", "dialog")}};
        cases.push_back(c);
    }
    {
        // "Отмена" (the dialog's close box), then "Да": the terminal closes.
        Case c;
        c.name = "MandatoryUpdateDeclined";
        c.args = kLogin;
        c.parameters = {offer, page, required};
        c.steps = {{Titled("Обновление версии", "dialog"), Step::Act::Close},
                   {Titled("Предупреждение", "dialog"), Step::Act::Return}};
        c.road = Road::Steps;
        cases.push_back(c);
    }
    {
        // "Загрузить" with an address no browser opens: the error box.
        Case c;
        c.name = "UpdateDownloadError";
        c.args = kLogin;
        c.parameters = {offer, unbrowsable};
        c.steps = {{Titled("Обновление версии", "dialog"), Step::Act::Return}, {Box()}};
        cases.push_back(c);
    }
    {
        // The same box of a mandatory update, after which the terminal closes by itself.
        Case c;
        c.name = "MandatoryUpdateDownloadError";
        c.args = kLogin;
        c.parameters = {offer, unbrowsable, required};
        c.steps = {{Titled("Обновление версии", "dialog"), Step::Act::Return}, {Box()}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "ExpiredPasswordWarning";
        c.args = kLogin;
        c.parameters = {expired};
        c.steps = {{Box()}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "ChangePasswordDialog";
        c.args = kLogin;
        c.parameters = {expired};
        c.steps = {{Box(), Step::Act::Return}, {Titled("Смена пароля", "dialog")}};
        cases.push_back(c);
    }
    {
        // A new password too short: the dialog's refusal box over it.
        Case c;
        c.name = "ChangePasswordRefusal";
        c.args = kLogin;
        c.parameters = {expired};
        c.steps = {{Box(), Step::Act::Return},
                   {Titled("Смена пароля", "dialog"), Step::Act::Keys, {'a', kBackTab, 'a', kReturn}},
                   {Box()}};
        cases.push_back(c);
    }
    {
        // A login name that would name another folder: the box saying its
        // settings are neither read nor written.
        Case c;
        c.name = "UserNameNotAFileName";
        c.user = "DE..MO";
        c.users = {{"DE..MO", "DEMO"}};
        c.args = {"/user", "DE..MO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        c.steps = {{Box()}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "UnreadableUserFile";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) { WriteUserFile(folder, "[MainWindow]\nMarker=KEEPME\n"); };
        c.lockedUserFile = true;
        c.steps = {{Box()}};
        cases.push_back(c);
    }
    {
        // The main settings ask for the signing certificate.
        Case c;
        c.name = "CertificateChoice";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) { WriteUserFile(folder, "[MainWindow]\nSignTrans=1\n"); };
        c.steps = {{AnyDialog()}};
        c.userFileWritten = true;
        cases.push_back(c);
    }
    {
        // The main settings sign orders with the key of a signing library:
        // the session's start asks for the key's place.
        Case c;
        c.name = "SigningKeySetup";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) {
            WriteUserFile(folder, "[MainWindow]\nSignTransWithMessagePro=1\n");
        };
        c.steps = {{Titled("Параметры ключа Message-PRO", "dialog")}};
        c.userFileWritten = true;
        cases.push_back(c);
    }
    {
        // The key's place left empty and taken: the signing library's error box.
        Case c;
        c.name = "SigningKeyError";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) {
            WriteUserFile(folder, "[MainWindow]\nSignTransWithMessagePro=1\n");
        };
        c.steps = {{Titled("Параметры ключа Message-PRO", "dialog"), Step::Act::Return}, {Box()}};
        c.userFileWritten = true;
        cases.push_back(c);
    }
    {
        // The key's place is a key file protected by a passphrase: taking it
        // asks for the passphrase.
        Case c;
        c.name = "KeyPassphrase";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) {
            kestra::test::WriteFile(folder / "key.pem", kProtectedKey);
            WriteUserFile(folder, "[MainWindow]\nSignTransWithMessagePro=1\nMessageProKeyContainer=" +
                                      (folder / "key.pem").string() + "\n");
        };
        c.steps = {{Titled("Параметры ключа Message-PRO", "dialog"), Step::Act::Return},
                   {Titled("Пароль секретного ключа", "dialog")}};
        c.userFileWritten = true;
        cases.push_back(c);
    }
    {
        // The key dialog closed: the question whether signing is to be turned off.
        Case c;
        c.name = "SigningKeyOffQuestion";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) {
            WriteUserFile(folder, "[MainWindow]\nSignTransWithMessagePro=1\n");
        };
        c.steps = {{Titled("Параметры ключа Message-PRO", "dialog"), Step::Act::Close}, {Box()}};
        c.userFileWritten = true;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "Splash";
        c.args = kLogin;
        c.heldReference = true;
        c.steps = {{[](const XScreen::Window& w) { return w.kind == "splash"; }}};
        c.userFileWritten = true;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "SettingsNotSavedAtTheClose";
        c.args = kLogin;
        c.seed = [](const std::filesystem::path& folder) { WriteUserFile(folder, "[MainWindow]\nMarker=KEEPME\n"); };
        c.heldReference = true;
        c.steps = {{[](const XScreen::Window& w) { return w.kind == "splash"; }}};
        c.userFileLockedAtTheClose = true;
        cases.push_back(c);
    }
    {
        // The main window's close button while the login dialog is up.
        Case c;
        c.name = "LoginDialogMainWindowClosed";
        c.args = {"/user", "DEMO", "/netprofile", "demo"};
        c.steps = {{AnyDialog()}};
        c.road = Road::CloseMainWindow;
        c.loginBegun = false;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "NetworkProfileEditorMainWindowClosed";
        c.args = {"/user", "DEMO", "/netprofile", "demo"};
        c.steps = {{AnyDialog(), Step::Act::Keys, {kTab, kTab, kTab, kSpace}},
                   {Titled("Сетевой профиль: demo", "dialog")}};
        c.road = Road::CloseMainWindow;
        c.loginBegun = false;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "RetryQuestionMainWindowClosed";
        c.args = {"/user", "DEMO", "/password", "WRONG", "/netprofile", "demo", "/login"};
        c.steps = {{Box()}};
        c.road = Road::CloseMainWindow;
        cases.push_back(c);
    }
    {
        // The login connects to a server that never answers.
        Case c;
        c.name = "ConnectToASilentServer";
        c.args = {"/user", "DEMO", "/password", "DEMO", "/netprofile", "silent", "/login"};
        c.silentServer = true;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "ConnectToASilentServerMainWindowClosed";
        c.args = {"/user", "DEMO", "/password", "DEMO", "/netprofile", "silent", "/login"};
        c.silentServer = true;
        c.road = Road::CloseMainWindow;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "SplashMainWindowClosed";
        c.args = kLogin;
        c.heldReference = true;
        c.steps = {{[](const XScreen::Window& w) { return w.kind == "splash"; }}};
        c.road = Road::CloseMainWindow;
        c.userFileWritten = true;
        cases.push_back(c);
    }
    return cases;
}

struct ClosingTerminal : kestra::test::TerminalOnDoubleBase, ::testing::WithParamInterface<Case> {
    void EditConfig(kestra::testing::TradingConfig& config) override
    {
        for (const auto& [name, value] : GetParam().parameters)
            config.group.SetParameter(name, value);
        for (const auto& [user, password] : GetParam().users)
            config.group.users[user].password = password;
    }
};

TEST_P(ClosingTerminal, EndsTheProcessAndWritesTheMachineFile)
{
    const Case& c = GetParam();
    XScreen screen(1280, 1024);
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start (package xvfb)";
    const std::filesystem::path machineFile = folder / "Config/main.icfm";
    if (c.seed) c.seed(folder.path());
    if (c.heldReference) server->ScriptHold("i");
    int locked = -1;
    if (c.lockedUserFile) {
        locked = ::open((folder / "Config/_DEMO_0.icf").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(locked, 0);
        ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    }
    const std::string userFileBefore = std::filesystem::exists(folder / "Config/_DEMO_0.icf")
                                           ? kestra::test::ReadFile(folder / "Config/_DEMO_0.icf")
                                           : std::string();
    SilentServer silent;
    if (c.silentServer) {
        ASSERT_NE(silent.Port(), 0);
        kestra::test::WriteFile(folder / "NetProfiles/silent.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(silent.Port()) + "\n");
    }
    std::map<std::string, std::string> environment{{"DISPLAY", screen.Display()}};
    if (!c.crashReport.empty()) environment["KESTRA_CRASH_REPORT"] = (folder / c.crashReport).string();
    TerminalProcess terminal(folder.path(), c.args, environment);
    ASSERT_TRUE(terminal.Started());

    for (const Step& step : c.steps) {
        const std::optional<XScreen::Window> shown = screen.WaitForWindow(step.window, kShowWait);
        ASSERT_TRUE(shown) << "the window did not come up\n" << TerminalLog();
        if (step.act == Step::Act::Close) screen.Close(shown->id);
        if (step.act == Step::Act::Return) screen.PressReturn(shown->id);
        if (step.act == Step::Act::Keys) screen.PressKeys(shown->id, step.keys);
    }
    // The login's first connection waits for an answer that never comes.
    if (c.silentServer) {
        ASSERT_TRUE(silent.WaitForAConnection(kShowWait)) << TerminalLog();
    }
    if (c.userFileLockedAtTheClose) {
        locked = ::open((folder / "Config/_DEMO_0.icf").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(locked, 0);
        ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    }
    const auto asked = std::chrono::steady_clock::now();
    if (c.road == Road::Signal) terminal.Signal(c.signal);
    if (c.road == Road::CloseMainWindow) {
        const std::optional<XScreen::Window> main = screen.WaitForWindow(MainWindow(), kShowWait);
        ASSERT_TRUE(main);
        screen.Close(main->id);
    }
    const std::optional<int> status = terminal.WaitForExit(kClosedWait);
    if (locked >= 0) ::close(locked);
    ASSERT_TRUE(status.has_value()) << "the terminal is still running\n" << TerminalLog();
    // Given up at once: the login tried the server no more.
    if (c.silentServer) {
        EXPECT_EQ(silent.Connections(), 1);
    }
    std::cout << c.name << ": ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()
              << " ms after the close was asked for\n";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << TerminalLog();

    ASSERT_TRUE(std::filesystem::exists(machineFile)) << "the machine-wide settings were not written";
    const std::string machine = kestra::test::ReadFile(machineFile);
    EXPECT_NE(machine.find("[Startup]"), std::string::npos) << machine;
    // Once the login has begun, it is the login's user the file remembers.
    if (c.loginBegun) {
        EXPECT_NE(machine.find("LastLogin=" + c.user), std::string::npos) << machine;
    }
    const std::filesystem::path userFile = folder / "Config/_DEMO_0.icf";
    if (c.userFileWritten) {
        EXPECT_TRUE(std::filesystem::exists(userFile)) << "the log-out saved no settings";
    } else if (userFileBefore.empty()) {
        EXPECT_FALSE(std::filesystem::exists(userFile)) << "a login given up wrote the user's settings";
    } else {
        EXPECT_EQ(kestra::test::ReadFile(userFile), userFileBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(AtEveryBox, ClosingTerminal, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
