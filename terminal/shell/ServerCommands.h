// What the shell's dialogs ask of the server session: commands that are
// sent and forgotten after their answer.
#pragma once
#include "terminal/core/NetCmd.h"
#include <string>
#include <vector>

namespace kestra {

class IServerCommands {
public:
    virtual ~IServerCommands() = default;
    // Hands a command (a netcmd code) with its arguments (Windows-1251) to
    // the session.
    virtual void SendCommand(unsigned code, std::vector<std::string> args) = 0;
};

}  // namespace kestra
