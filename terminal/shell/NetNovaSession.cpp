/*
 * Passes the shell's session calls on to one CNetNova, which is held by reference and must outlive
 * this object. Outgoing requests are built as CNetCmd objects with positional arguments, and the
 * update checks take their parameters from the session's variables. The only session state kept
 * here is the id of the login whose expired password was changed.
 */
#include "terminal/shell/NetNovaSession.h"

namespace kestra::shell {

NetNovaSession::NetNovaSession(CNetNova& net, NetNovaSessionServices services)
    : net_(net), services_(std::move(services))
{
}

bool NetNovaSession::IsConnected() const { return net_.GetLink().IsConnected(); }

std::int64_t NetNovaSession::BytesSent() const { return net_.GetLink().GetContext().GetBytesSent(); }

std::int64_t NetNovaSession::BytesReceived() const { return net_.GetLink().GetContext().GetBytesReceived(); }

// An empty code and "0" both mean no sub-broker.
bool NetNovaSession::IsSubBroker() const { return !net_.GetInfo().subrk.empty() && net_.GetInfo().subrk != "0"; }

UserRights NetNovaSession::Rights() const { return net_.GetUserRights(); }

void NetNovaSession::SetUser(const std::string& user, const std::string& password, const std::string& clientId)
{
    net_.SetUser(user, password);
    net_.SetClientId(clientId);
}

void NetNovaSession::ApplyNetProfile(const SNetProfile& profile) { net_.ApplyNetProfile(profile); }

void NetNovaSession::PrepareServerList()
{
    // Reset before the load, so that a position in the earlier list is not carried into the new
    // one.
    net_.SetCurrentPosition({-1, -1});
    net_.LoadServerList();
}

void NetNovaSession::CheckForUpdateAtLogin()
{
    if (services_.updateCheck) services_.updateCheck(LoginUpdateParameters(), true);
}

bool NetNovaSession::CheckForUpdate()
{
    // False when no check is installed, as well as when the check had nothing to tell.
    return services_.updateCheck && services_.updateCheck(LoginUpdateParameters(), false);
}

UpdateParameters NetNovaSession::LoginUpdateParameters() const
{
    UpdateParameters p;
    const CVarStorage vars = net_.GetParameters();
    // Keeps a variable that is missing (nullopt) apart from one that is present but empty.
    const auto read = [&vars](std::string_view name) -> std::optional<std::string> {
        std::string value;
        if (!vars.GetVar(name, value)) return std::nullopt;
        return value;
    };
    p.latestVersion = read("SetupLatestVersion");
    p.requiredVersion = read("ClientRequiredVersion");
    p.setupUrl = read("SetupUrl");
    p.autoUpdateUrl = read("SetupAutoUpdateUrl");
    return p;
}

bool NetNovaSession::IsPasswordExpired() const
{
    // Flag and id come from one GetInfo result, so they belong to the same login. The flag stays
    // set after a change, so the id decides: once "A" is stored in changedSession_, login "A" no
    // longer counts as expired, while a later login "B" with the flag does. GetInfo is called
    // before the lock, so rightsMutex_ is not held during a call into CNetNova.
    const SSessionInfo info = net_.GetInfo();
    std::lock_guard lock(rightsMutex_);
    return info.passwordExpired && info.sessionId != changedSession_;
}

void NetNovaSession::ClearPasswordExpired()
{
    const std::string id = net_.GetSessionId();
    std::lock_guard lock(rightsMutex_);
    changedSession_ = id;
}

void NetNovaSession::SendPasswordChange(const std::string& user, const std::string& oldPassword,
                                        const std::string& newPassword)
{
    // The order of the arguments is the command's format: user, old password, new password.
    SendCommand(netcmd::kPassword, {user, oldPassword, newPassword});
}

void NetNovaSession::SendCommand(unsigned code, std::vector<std::string> args)
{
    auto cmd = std::make_shared<CNetCmd>(code);
    for (std::string& arg : args)
        cmd->AddArg(std::move(arg));
    net_.Send(cmd);
}

CPendingCommands::SendResult NetNovaSession::SendOrders(std::vector<std::vector<std::string>> orders,
                                                        std::uint64_t connection)
{
    std::vector<std::shared_ptr<CNetCmd>> commands;
    for (std::vector<std::string>& args : orders) {
        auto cmd = std::make_shared<CNetCmd>(netcmd::kOrder);
        for (std::string& arg : args)
            cmd->AddArg(std::move(arg));
        commands.push_back(std::move(cmd));
    }
    // One command for each order, handed over in a single call with the connection they are meant
    // for; OrderConnection supplies that number.
    return net_.SendTogether(commands, connection);
}

void NetNovaSession::SendLogout(std::chrono::milliseconds wait)
{
    // Needs the link still up, so it belongs before DisconnectLink.
    net_.SendAndWait(std::make_shared<CNetCmd>(netcmd::kLogout), wait);
}

}  // namespace kestra::shell
