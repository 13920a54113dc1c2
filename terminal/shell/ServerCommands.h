// What the shell's dialogs ask of the server session: commands that are
// sent and forgotten after their answer.
#pragma once
#include "terminal/core/NetCmd.h"
#include "terminal/core/PendingCommands.h"
#include <string>
#include <vector>

namespace kestra {

class IServerCommands {
public:
    virtual ~IServerCommands() = default;
    // Hands a command (a netcmd code) with its arguments (Windows-1251) to
    // the session.
    virtual void SendCommand(unsigned code, std::vector<std::string> args) = 0;
    // Hands the order commands (code 2, each with its four arguments) of one
    // order to the session together, for the connection `connection` only
    // (OrderConnection): all are signed and queued on it, or none goes
    // (Queued, or why not).
    virtual CPendingCommands::SendResult SendOrders(std::vector<std::vector<std::string>> orders,
                                                    std::uint64_t connection) = 0;
    // The connection orders go out on now; 0 while none is up.
    virtual std::uint64_t OrderConnection() const = 0;
};

}  // namespace kestra
