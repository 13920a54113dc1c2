// Entry point of the trading terminal.
#include <QApplication>

#include "platform/ui/Failures.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/metastockui/MetaStockInstall.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/CloseOnSignal.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDialogs.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tablewindows/TableWindows.h"

int main(int argc, char** argv)
{
    // Every event handler of the program runs under the window layer's
    // guard: an exception costs its event, not the program.
    kestra::ui::GuardedApplication qt(argc, argv);
    kestra::shell::BrokerAppParts parts = kestra::shell::DefaultParts();
    // The program ends where its main window closes, whatever other window
    // is still up.
    bool ended = false;
    parts.ended = [&ended] {
        ended = true;
        QCoreApplication::exit(0);
    };
    kestra::tablewindows::InstallTableWindows(parts);
    kestra::chartwindows::InstallChartWindows(parts);
    kestra::settings::InstallSettingsTemplate(parts);
    auto metaStockProgram = kestra::metastockui::InstallMetaStock(parts, kestra::metastock::MakeProgramKit());
    kestra::shell::CBrokerApp app(std::move(parts));
    kestra::settings::SettingsWindows settingsWindows(app);
    kestra::metastockui::MetaStockWindows metaStock(app, metaStockProgram);
    kestra::shell::LoginFlowServices loginServices;
    loginServices.netProfileEditor = &settingsWindows;
    loginServices.selectServer = [&settingsWindows] { settingsWindows.SelectServer(); };
    kestra::shell::CLoginFlow login(app, std::move(loginServices));
    kestra::shell::SessionDialogs dialogs(app);
    kestra::shell::WindowOpeners openers;
    openers.dialogs = &dialogs;
    openers.settings = &settingsWindows;
    kestra::shell::TerminalOrders orders(app);
    openers.orders = &orders.Forms();
    kestra::tablewindows::TableWindowOpener tables(app);
    tables.SetRowOrders({&orders.Services(), &orders.Sender(), &orders.Window()});
    openers.tables = &tables;
    kestra::chartwindows::ChartWindowOpener charts(app);
    charts.SetRowOrders(tables.RowOrders());
    charts.SetChartExports(&metaStock);
    openers.charts = &charts;
    app.SetWindowOpeners(openers);
    // A termination request (a log-out of the desktop, a shutdown) closes the
    // terminal as its main window's close does, from the first box of the
    // start on: the open dialogs and boxes are cancelled (again as long as
    // new ones come up), the session logged out and the settings saved on
    // the way out.
    kestra::shell::CloseOnSignal onSignal([&app] { app.RequestExit(); });
    if (!app.InitInstance(argc, argv)) return 0;
    const int code = ended ? 0 : QApplication::exec();
    return app.ExitInstance(code);
}
