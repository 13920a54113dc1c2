// The login and log-out flow behind command 32771: the login dialog, a new
// settings store for the user, the network profile, connect and login with
// the retry question, the steps after a successful login, log-out, and the
// reconnect, disconnect and server-choice commands.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Services.h"
#include "terminal/shell/LoginDlg.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

class CBrokerApp;

// The login dialog's fields.
struct LoginDialogData {
    std::string user;
    std::string password;
    int settingsIndex = 0;
    std::string netProfile;  // in: a path or a bare name; out: the chosen file
};

// Runs the login dialog: modally, or accepted at once (shown normally when
// a field is missing). True when it ended with OK.
class ILoginDialogRunner {
public:
    virtual ~ILoginDialogRunner() = default;
    virtual bool Run(const LoginDialogSetup& setup, LoginDialogData& data, bool acceptAtOnce) = 0;
};

// The real dialog.
class LoginDialogRunner : public ILoginDialogRunner {
public:
    bool Run(const LoginDialogSetup& setup, LoginDialogData& data, bool acceptAtOnce) override;
};

// The change-password dialog, user and old password pre-filled: the new
// password when it ended with OK.
class IChangePasswordDialog {
public:
    virtual ~IChangePasswordDialog() = default;
    virtual std::optional<std::string> Ask(const std::string& user, const std::string& oldPassword) = 0;
};

// The real one.
class ChangePasswordDialog : public IChangePasswordDialog {
public:
    explicit ChangePasswordDialog(ui::MessageBoxService& boxes) : boxes_(boxes) {}
    std::optional<std::string> Ask(const std::string& user, const std::string& oldPassword) override;

private:
    ui::MessageBoxService& boxes_;
};

// Null members fall back to the real dialogs, the main frame's boxes,
// queue and clearing; other null hooks do nothing.
struct LoginFlowServices {
    ILoginDialogRunner* dialog = nullptr;
    IChangePasswordDialog* changePassword = nullptr;
    INetProfileEditor* netProfileEditor = nullptr;
    ui::MessageBoxService* boxes = nullptr;
    std::function<void(unsigned id, std::uintptr_t wparam)> post;
    std::function<void()> selectServer;  // the server-choice dialog (command 33119)
    // Log-out: the frame's message lists and alert panel emptied, its search
    // panel cleared (null: the main frame's own).
    std::function<void()> clearFrame;
    bool showMainWindow = true;
    std::chrono::milliseconds logoutWait{1000};
};

class CLoginFlow : public ILoginFlow {
public:
    // Registers itself with the application.
    explicit CLoginFlow(CBrokerApp& app, LoginFlowServices services = {});
    ~CLoginFlow() override;

    void OnLogin() override;
    void Logout() override;
    void Reconnect() override;
    void Disconnect() override;
    void SelectServer() override;

private:
    void LoginLoop();
    // After a successful connect: false sends the loop back to the dialog.
    bool FinishLogin(ISession& session, const LoginDialogData& data, bool retry);
    // The connect (after the server list is read afresh, when asked); the
    // connect's result.
    int ConnectAside(ISession& session, bool readServerList);
    // The program's end was asked for: the login goes no further.
    bool Ending() const;
    // The login the server took ends before its session started; true.
    bool GiveUp(ISession& session);
    ISession* Session();
    ui::MessageBoxService& Boxes();
    void Post(unsigned id, std::uintptr_t wparam = 0);

    CBrokerApp& app_;
    LoginFlowServices services_;
    LoginDialogRunner ownDialog_;
    // A connect of the login runs aside (ConnectAside).
    bool connecting_ = false;
};

}  // namespace kestra::shell
