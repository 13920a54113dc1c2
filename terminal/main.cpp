// Entry point of the trading terminal.
#include <QApplication>

#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDialogs.h"

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    kestra::shell::CBrokerApp app(kestra::shell::DefaultParts());
    kestra::shell::CLoginFlow login(app);
    kestra::shell::SessionDialogs dialogs(app);
    kestra::shell::WindowOpeners openers;
    openers.dialogs = &dialogs;
    app.SetWindowOpeners(openers);
    if (!app.InitInstance(argc, argv))
        return 0;
    int code = QApplication::exec();
    return app.ExitInstance(code);
}
