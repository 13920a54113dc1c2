// What the shell's dialogs ask of the server session: commands that are
// sent and forgotten after their answer.
#pragma once
#include <string>
#include <vector>

namespace kestra {

inline constexpr int kCommandChangePassword = 3;  // user name, old password, new password
inline constexpr int kCommandUserMessage = 12;    // addressee, message

class IServerCommands {
public:
    virtual ~IServerCommands() = default;
    // Hands a command with its arguments (Windows-1251) to the session.
    virtual void SendCommand(int code, std::vector<std::string> args) = 0;
};

}  // namespace kestra
