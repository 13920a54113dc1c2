#include "terminal/shell/ShellTestOrders.h"

#include <memory>
#include <mutex>

#include "platform/ui/Frames.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::shell {

class ShellTestOrderHost::RunSender final : public orders::OrderSendServices {
public:
    RunSender(ShellTestOrderHost& host) : host_(host), send_(host.sender_) {}

    bool IsLoggedIn() const override { return send_.IsLoggedIn(); }
    bool DelayedOrders() const override { return send_.DelayedOrders(); }
    bool SubmitFlag() const override { return send_.SubmitFlag(); }
    bool AutoCloseOrder() const override { return send_.AutoCloseOrder(); }
    const orders::RiskCheck* Risk() const override { return send_.Risk(); }
    orders::IOrderConfirmation& Confirmation() override { return send_.Confirmation(); }
    orders::IRiskConfirmation& RiskConfirmation() override { return send_.RiskConfirmation(); }
    std::uint64_t Connection() const override { return send_.Connection(); }
    orders::CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands,
                                           std::uint64_t connection) override
    {
        return send_.SendOrderCommands(std::move(commands), connection);
    }
    bool SendingHeld() const override { return send_.SendingHeld(); }
    std::string SigningTold() override { return send_.SigningTold(); }
    // The run's window is where the trader started it and reads how it ended.
    void ShowSigningFailure(const std::string& text) override { ShowSigningNotice(host_.app_, text, host_.window_); }
    void ShowInformation(const std::string& text) override { send_.ShowInformation(text); }
    void ShowError(const std::string& text) override { send_.ShowError(text); }
    void AppendToPocket(const std::string& text) override { send_.AppendToPocket(text); }

private:
    ShellTestOrderHost& host_;
    orders::OrderSendServices& send_;
};

ShellTestOrderHost::ShellTestOrderHost(CBrokerApp& app, orders::OrderServices& services,
                                       orders::OrderSendServices& sender)
    : app_(app), services_(services), sender_(sender), runSender_(std::make_unique<RunSender>(*this))
{
}

// A run under way ends first: its box needs the run's sender.
ShellTestOrderHost::~ShellTestOrderHost() { run_.reset(); }

orders::LastPriceLookup ShellTestOrderHost::FetchLastPrice(const std::string& securityKey)
{
    orders::LastPriceLookup result;
    CTRowSet* securities = services_.ServerTable("SECURITIES");
    if (!securities) return result;
    result.tableOpen = true;
    std::lock_guard lock(securities->GetRowsLock());
    const auto& header = securities->GetHeader();
    const int board = header.FindColumn("ETC_SECBOARD");
    const int code = header.FindColumn("ETC_SECCODE");
    if (board < 0 || code < 0) return result;
    const int last = header.FindColumn("ETC_LAST");
    // Matched on the stored board and code: their columns display the board's
    // and the instrument's names. Keys pad the board to 4 and the code to 12
    // characters; the stored texts may come without the padding.
    for (int i = 0; i < securities->GetCount(); ++i) {
        const CTRow* row = securities->GetRow(i);
        if (!row) continue;
        const std::string& boardText = row->GetText(board);
        const std::string& codeText = row->GetText(code);
        if (boardText + codeText != securityKey && PadRight(boardText, 4) + PadRight(codeText, 12) != securityKey)
            continue;
        result.found = true;
        if (last >= 0) result.price = row->GetDisplayText(last);
        break;
    }
    return result;
}

void ShellTestOrderHost::RunBegins() { run_.emplace(*runSender_); }

bool ShellTestOrderHost::Send(orders::COrderData& order)
{
    if (!run_) RunBegins();
    run_->Send(order);
    // The run's orders are all alike: one this run no longer sends ends it.
    return run_->Goes(order);
}

bool ShellTestOrderHost::SendingHeld() const { return runSender_->SendingHeld(); }

void ShellTestOrderHost::RunEnds()
{
    if (!run_) return;
    const int sent = run_->Sent();
    const int notSent = run_->NotSent();
    run_->Tell(static_cast<std::size_t>(sent + notSent), orders::OrdersSentText(sent, notSent));
    run_.reset();
}

std::string ShellTestOrderHost::ServerName() const
{
    IDataStore* store = app_.DataStore();
    auto* session = store ? dynamic_cast<NetNovaSession*>(store->Session()) : nullptr;
    const std::string server = session ? session->Net().GetCurrentServer() : std::string();
    return server.empty() ? std::string("(unknown)") : server;
}

bool ShellTestOrderHost::AskYesNo(const std::string& text)
{
    // Orders go to a real server only on an explicit yes: Enter says no.
    return app_.Boxes().Show(text, "Orders generator", ui::MbIcon::Question, ui::MbButtons::YesNo, ui::IDNO) ==
           ui::IDYES;
}

std::time_t ShellTestOrderHost::Now() const { return std::time(nullptr); }

void RunTestOrders(CBrokerApp& app, orders::OrderServices& services, orders::OrderSendServices& sender,
                   const orders::COrderData& order)
{
    // The instrument table open and current, so that ticks find the last
    // price. The program opens it, not the trader: it comes up behind the
    // form he works in, which keeps the keys for when the generator closes.
    {
        ui::BehindTheTradersWindow behind(app.GetMainFrame() ? app.GetMainFrame()->MdiArea() : nullptr);
        app.ShowTableWindow("SECURITIES");
    }
    orders::COrderData copy(order);
    ShellTestOrderHost host(app, services, sender);
    orderforms::DlgTestOrders dlg(copy, host, static_cast<std::uint32_t>(std::time(nullptr)), app.GetMainFrame());
    host.SetWindow(&dlg);
    dlg.DoModal();
}

}  // namespace kestra::shell
