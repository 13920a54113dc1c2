#include "terminal/shell/ShellOrderSend.h"

#include <QCoreApplication>
#include <QObject>

#include <memory>

#include "platform/Cp1251.h"
#include "platform/ui/TradersWindow.h"
#include "terminal/core/NetCmd.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ServerCommands.h"
#include "terminal/shell/ShellDataStore.h"

namespace kestra::shell {

namespace {

// The main settings, or none while no settings store of ours is installed.
const SMainSettings* MainOf(CBrokerApp& app)
{
    auto* store = dynamic_cast<ConfigSettingsStore*>(app.Settings());
    return store ? &store->Config().Main() : nullptr;
}

}  // namespace

// The notice is answered when the trader closes the box; should its window
// go first, taking the box with it unread, the box comes again over the
// window he is in then.
void ShowSigningNotice(CBrokerApp& app, const std::string& text, QWidget* over)
{
    SigningNotice* notice = app.SigningNotices();
    if (!over) over = ui::TradersWindow();
    auto answered = std::make_shared<bool>(false);
    ui::MessageBoxRequest request;
    request.text = text;
    request.caption = W("Заявка");
    request.icon = ui::MbIcon::Error;
    app.Boxes().ShowAside(request, over, [notice, answered] {
        *answered = true;
        if (notice) notice->Answered();
    });
    // The main window goes with the program: nothing to come again over.
    QWidget* main = app.GetMainFrame();
    if (!over || !notice || !main || over == main) return;
    // Both tied to the main window, so that nothing of it runs once this
    // program's windows are gone.
    QObject::connect(over, &QObject::destroyed, main, [&app, main, notice, answered, text] {
        if (*answered) return;
        *answered = true;
        // Once that window is gone whole, from the program's loop.
        QMetaObject::invokeMethod(
            main,
            [&app, notice, text] {
                if (!app.IsExitRequested() && notice->Pending()) ShowSigningNotice(app, text);
            },
            Qt::QueuedConnection);
    });
}

bool ShellOrderSender::IsLoggedIn() const
{
    ISession* session = SessionOf(app_);
    return session && session->IsLoggedIn();
}

bool ShellOrderSender::DelayedOrders() const
{
    const SMainSettings* main = MainOf(app_);
    return main && main->delayedOrders;
}

bool ShellOrderSender::SubmitFlag() const
{
    // Without the main settings orders are confirmed, as by default.
    const SMainSettings* main = MainOf(app_);
    return !main || main->submitFlag;
}

bool ShellOrderSender::AutoCloseOrder() const
{
    // Without the main settings the window closes, as by default.
    const SMainSettings* main = MainOf(app_);
    return !main || main->autoCloseOrder;
}

const orders::RiskCheck* ShellOrderSender::Risk() const
{
    auto* store = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    CalcRisksFn* entry = store ? store->Config().GetCalcRisks() : nullptr;
    if (!entry) return nullptr;
    risk_.emplace(reinterpret_cast<void*>(entry));
    return &*risk_;
}

std::uint64_t ShellOrderSender::Connection() const
{
    ISession* session = SessionOf(app_);
    IServerCommands* server = session ? session->Commands() : nullptr;
    return server ? server->OrderConnection() : 0;
}

orders::CommandsSent ShellOrderSender::SendOrderCommands(std::vector<std::vector<std::string>> commands,
                                                         std::uint64_t connection)
{
    SigningNotice* notice = app_.SigningNotices();
    // The last gate before the wire: asked again here, for a notice that
    // came while this send's dialogs were open.
    if (notice && notice->Pending()) return orders::CommandsSent::Held;
    ISession* session = SessionOf(app_);
    IServerCommands* server = session ? session->Commands() : nullptr;
    if (!server) return orders::CommandsSent::NotConnected;
    if (notice) notice->Forget();
    switch (server->SendOrders(std::move(commands), connection)) {
    case CPendingCommands::SendResult::Queued: return orders::CommandsSent::Sent;
    case CPendingCommands::SendResult::SigningFailed:
        // From now until the trader has closed the box that tells it.
        if (notice) notice->Failed();
        return orders::CommandsSent::SigningFailed;
    case CPendingCommands::SendResult::NotConnected:
    case CPendingCommands::SendResult::AlreadyPending: break;
    }
    return orders::CommandsSent::NotConnected;
}

bool ShellOrderSender::SendingHeld() const
{
    const SigningNotice* notice = app_.SigningNotices();
    return notice && notice->Pending();
}

std::string ShellOrderSender::SigningTold()
{
    const SigningNotice* notice = app_.SigningNotices();
    return notice ? notice->Told() : std::string();
}

void ShellOrderSender::ShowSigningFailure(const std::string& text) { ShowSigningNotice(app_, text); }

void ShellOrderSender::ShowInformation(const std::string& text)
{
    app_.Boxes().Show(text, W("Заявка"), ui::MbIcon::Information);
}

void ShellOrderSender::ShowError(const std::string& text) { app_.Boxes().Show(text, W("Заявка"), ui::MbIcon::Error); }

void ShellOrderSender::AppendToPocket(const std::string& text)
{
    // The pocket the settings store keeps under "Portfolio".
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    kestra::IConfigDataStore* pocket = settings ? settings->Config().Services().data : nullptr;
    if (pocket) pocket->AddPocketText(text);
    if (pocketListener_) pocketListener_();
}

orders::ConfirmAnswer ShellOrderSender::Confirm(orders::COrderData& order, const orders::TransactionBuild& built,
                                                bool buy, bool validated)
{
    orderforms::SubmitSettings settings;
    if (const SMainSettings* main = MainOf(app_)) {
        settings.submitFlag = main->submitFlag;
        settings.submitTimeout = main->submitTimeout;
        settings.replaceCpBs = main->replaceCpBs;
    }
    return orderforms::RunSubmitDialog(order, built, buy, validated, settings);
}

bool ShellOrderSender::ConfirmRisks(const std::string&, const std::string&, const orders::RiskAnswer& answer)
{
    // A plug-in that failed is asked about through the same dialog, its
    // error on a line of its own.
    return orderforms::RunSubmitRisksDialog(answer);
}

}  // namespace kestra::shell
