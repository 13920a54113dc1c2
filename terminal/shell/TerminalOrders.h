// The order side of the running terminal as the program puts it together:
// the order model's services, the sending, the order window with the order
// forms registered in it, and the opener of the new-order commands, which
// the application's window openers take.
#pragma once
#include "terminal/shell/ShellIndexSettings.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/shell/ShellOrderWindow.h"

namespace kestra::shell {

class CBrokerApp;

class TerminalOrders {
public:
    explicit TerminalOrders(CBrokerApp& app);
    TerminalOrders(const TerminalOrders&) = delete;
    TerminalOrders& operator=(const TerminalOrders&) = delete;

    ShellOrderServices& Services() { return services_; }
    ShellOrderSender& Sender() { return sender_; }
    ShellOrderWindow& Window() { return window_; }
    // For WindowOpeners::orders.
    ShellOrderForms& Forms() { return forms_; }

private:
    ShellOrderServices services_;
    ShellOrderSender sender_;
    ShellOrderWindow window_;
    ShellOrderForms forms_;
    ShellIndexSettings indexSettings_;
};

}  // namespace kestra::shell
