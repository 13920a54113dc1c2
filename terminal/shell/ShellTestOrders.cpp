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
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::shell {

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

void ShellTestOrderHost::RunBegins() { run_.emplace(sender_); }

bool ShellTestOrderHost::Send(orders::COrderData& order)
{
    if (!run_) RunBegins();
    run_->Send(order);
    // The run's orders are all alike: one this run no longer sends ends it.
    return run_->Goes(order);
}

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
    dlg.DoModal();
}

}  // namespace kestra::shell
