// The shell's own dialogs that talk to the server through the current
// session: the message to another user (command 12).
#pragma once
#include "terminal/shell/WindowOpeners.h"

namespace kestra::shell {

class CBrokerApp;

class SessionDialogs : public IShellDialogs {
public:
    explicit SessionDialogs(CBrokerApp& app);

    // Nothing opens while there is no session able to send.
    void ShowChatMessage(const std::string& addressee) override;

private:
    CBrokerApp& app_;
};

}  // namespace kestra::shell
