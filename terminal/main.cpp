// Entry point of the trading terminal.
#include <QApplication>

#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    kestra::shell::CBrokerApp app(kestra::shell::DefaultParts());
    kestra::shell::CLoginFlow login(app);
    if (!app.InitInstance(argc, argv))
        return 0;
    int code = QApplication::exec();
    return app.ExitInstance(code);
}
