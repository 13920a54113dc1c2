// The shell's own dialogs that talk to the server through the current
// session: the message to another user (command 12).
#pragma once
#include <functional>

#include "terminal/shell/WindowOpeners.h"

namespace kestra::ui {
class Dialog;
}

namespace kestra::shell {

class CBrokerApp;

class SessionDialogs : public IShellDialogs {
public:
    // Runs a dialog to its end: 1 for OK (tests answer it); null: modally.
    using Runner = std::function<int(ui::Dialog&)>;

    explicit SessionDialogs(CBrokerApp& app, Runner run = {});

    // Nothing opens while there is no session able to send.
    void ShowChatMessage() override;

private:
    CBrokerApp& app_;
    Runner run_;
};

}  // namespace kestra::shell
