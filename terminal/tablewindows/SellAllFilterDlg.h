// The sell-all filter (dialog 383): one client and, optionally, one of its
// trading accounts among the accounts chosen in the account filter. The
// dialog only chooses; the positions window builds the orders.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class CTRowSet;

namespace kestra::tablewindows {

class CDlgSellAllFilter : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 383;
    static constexpr int kClients = 1511;
    static constexpr int kAccounts = 1226;

    enum class Mode { Clients, Accounts };
    // The distinct non-empty "memberid" (Clients) or the "firmaccount" of
    // `client`'s rows (Accounts) of the marked rows, in table order.
    static std::vector<std::string> CollectValues(const CTRowSet& accounts, Mode mode, const std::string& client);

    explicit CDlgSellAllFilter(const CTRowSet& accounts, QWidget* parent = nullptr);

    // Empty: every client, every account.
    const std::string& Client() const { return client_; }
    const std::string& Account() const { return account_; }

private:
    void ClientChosen();

    const CTRowSet& accounts_;
    std::string account_;
    std::string client_;
};

}  // namespace kestra::tablewindows
