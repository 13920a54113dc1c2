// The shell's view of the server session over CNetNova: the session's lock
// and message lines as they are, the login flow's steps as the session's
// calls, and the sender the shell's dialogs hand their commands to.
#pragma once
#include <functional>
#include <mutex>
#include <string>

#include "terminal/core/NetNova.h"
#include "terminal/core/UpdateCheck.h"
#include "terminal/shell/ServerCommands.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

struct NetNovaSessionServices {
    // The update check with the login's parameters, at login or asked for
    // by the user; true when it told the user something.
    std::function<bool(const UpdateParameters&, bool atLogin)> updateCheck;
    const ScreenInfoSource* screens = nullptr;
};

class NetNovaSession : public ISession, public IServerCommands {
public:
    explicit NetNovaSession(CNetNova& net, NetNovaSessionServices services = {});

    CNetNova& Net() { return net_; }

    std::recursive_mutex& Lock() override { return net_.SessionLock(); }
    MessageLineQueue& Queue(int kind) override { return net_.Queue(static_cast<MessageQueueKind>(kind)); }
    std::string& LastMessage() override { return net_.LastMessage(); }
    const std::string& ServerTime() override { return net_.ServerTime(); }
    bool IsConnected() const override;
    bool IsLoggedIn() const override { return net_.IsActive(); }
    void SetAutoReconnect(bool on) override { net_.SetAutoReconnect(on); }
    std::string RoleCode() const override { return net_.GetInfo().role; }
    bool IsSubBroker() const override;
    UserRights Rights() const override;

    void SetUser(const std::string& user, const std::string& password, const std::string& clientId) override;
    void ApplyNetProfile(const SNetProfile& profile) override;
    void PrepareServerList() override;
    int ConnectServer() override { return net_.ConnectServer(-1, -1); }
    void SetConnectCancelled(bool cancelled) override { net_.SetConnectCancelled(cancelled); }
    std::string GetLoginErrorText(int result) const override { return net_.GetLoginErrorText(result); }
    void SendSystemInfo() override { net_.SendSystemInfo(services_.screens); }
    // The report named on the command line goes once: it is deleted after it was sent.
    bool SendCrashReport(const std::filesystem::path& file) override { return net_.SendCrashReport(file, true); }
    void CheckForUpdateAtLogin() override;
    bool IsPasswordExpired() const override;
    void ClearPasswordExpired() override;
    void SendPasswordChange(const std::string& user, const std::string& oldPassword,
                            const std::string& newPassword) override;
    void SendLogout(std::chrono::milliseconds wait) override;
    void DropSession(bool forced) override { net_.DropSession(forced); }
    void DisconnectLink() override { net_.GetLink().Disconnect(); }
    IServerCommands* Commands() override { return this; }
    std::vector<std::vector<std::string>> UnreachableServers() const override { return net_.GetUnreachableServers(); }
    std::string Variable(std::string_view name) const override { return net_.GetParameter(name); }
    std::string UserName() const override { return net_.GetUserName(); }
    std::int64_t BytesSent() const override;
    std::int64_t BytesReceived() const override;
    bool CheckForUpdate() override;

    // IServerCommands: sent without waiting; the answer is handled by the command itself.
    void SendCommand(unsigned code, std::vector<std::string> args) override;
    CPendingCommands::SendResult SendOrders(std::vector<std::vector<std::string>> orders,
                                            std::uint64_t connection) override;
    std::uint64_t OrderConnection() const override { return net_.LiveConnection(); }

private:
    // The update parameters of the login answer.
    UpdateParameters LoginUpdateParameters() const;

    CNetNova& net_;
    NetNovaSessionServices services_;
    mutable std::mutex rightsMutex_;  // guards changedSession_
    std::string changedSession_;      // the login whose expired password was changed
};

}  // namespace kestra::shell
