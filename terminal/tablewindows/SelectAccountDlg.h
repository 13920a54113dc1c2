// The extra-account window (dialog 165, "Выбор клиента"): modeless, one tab
// per market, narrowing every open server table to one client of those the
// account filter lets through, without changing the account filter itself.
// The window outlives reloads of the account tables and may outlive a login:
// it holds its clients by their rows' keys and asks its host for the tables
// and the settings at each use, never keeping them.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class CTRowSet;
class QTabBar;
class QComboBox;
class QRadioButton;

namespace kestra::tablewindows {

enum class AccountMarket { Stock, Rts, Forts };

class CDlgSelectAccount;

// What the window asks of its opener, at each use.
class ExtraAccountHost {
public:
    virtual ~ExtraAccountHost() = default;
    // The market's accounts reference table; null when there is none.
    virtual const CTRowSet* AccountsTable(AccountMarket market) const = 0;
    // The market's extra account in the current settings ("" without settings).
    virtual std::string StoredAccount(AccountMarket market) const = 0;
    virtual void StoreAccount(AccountMarket market, std::string value) = 0;
    // Every open table applies its filter again.
    virtual void Resync() = 0;
    // The window is closing: its placement is saved and the opener forgets it.
    virtual void Closing(CDlgSelectAccount& window) = 0;
    // A message to the user.
    virtual void Tell(const std::string& text) = 0;
};

class CDlgSelectAccount : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 165;
    static constexpr int kTabs = 1498;
    static constexpr int kClients = 1226;
    static constexpr int kClient = 1249;
    static constexpr int kAllClients = 1250;

    using Market = AccountMarket;
    // One combo entry: its text, the row it stands for (by key, and its
    // index when read) and the value the market stores for it.
    struct Item {
        std::string text;
        int row = -1;
        std::string key;
        std::string value;
    };
    // The entries of a market's tab: marked rows, one per client (stock:
    // "memberid", RTS: "extid"; FORTS: every marked row).
    static std::vector<Item> CollectItems(const CTRowSet& accounts, Market market);
    // The user's message for a client whose row is gone.
    static std::string ClientGoneText(const std::string& client);

    // The host must outlive the window.
    explicit CDlgSelectAccount(ExtraAccountHost& host, QWidget* parent = nullptr);

    // The tab's market (tabs stand for their market whatever precedes them).
    Market CurrentMarket() const;
    // The combo filled afresh from the tables and the stored accounts (a
    // profile switch).
    void Refresh();
    // Closing: "ExtraAccount" cleared (the other markets keep theirs), tables
    // re-filtered, the window destroyed.
    void CloseWindow();

    void OnCancel() override { CloseWindow(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void Taken();
    void Apply();
    void AllClients();
    void LeaveCombo();

    ExtraAccountHost& host_;
    std::vector<Market> markets_;
    std::vector<Item> items_;  // the combo's entries; item data is the position here
    QTabBar* tabs_ = nullptr;
    QComboBox* clients_ = nullptr;
    QRadioButton* client_ = nullptr;
    QRadioButton* all_ = nullptr;
    int selection_ = -1;
    int appliedSelection_ = -1;
    bool closing_ = false;
};

}  // namespace kestra::tablewindows
