// The extra-account window (dialog 165, "Выбор клиента"): modeless, one tab
// per market, narrowing every open server table to one client of those the
// account filter lets through, without changing the account filter itself.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class CConfig;
class CTRowSet;
class QTabBar;
class QComboBox;
class QRadioButton;

namespace kestra::tablewindows {

class CDlgSelectAccount : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 165;
    static constexpr int kTabs = 1498;
    static constexpr int kClients = 1226;
    static constexpr int kClient = 1249;
    static constexpr int kAllClients = 1250;

    enum class Market { Stock, Rts, Forts };
    struct Tables {
        const CTRowSet* accounts = nullptr;       // "accounts"
        const CTRowSet* rtsAccounts = nullptr;    // "rts_accounts"
        const CTRowSet* fortsAccounts = nullptr;  // "forts_accounts"
    };
    // One combo entry: its text and the row of the tab's table it stands for.
    struct Item {
        std::string text;
        int row = -1;
    };
    // The entries of a market's tab: marked rows, one per client (stock:
    // "memberid", RTS: "extid"; FORTS: every marked row).
    static std::vector<Item> CollectItems(const CTRowSet& accounts, Market market);

    // `resync` applies every open table's filter again; `closed` is called
    // once the window has closed itself (the opener forgets it).
    CDlgSelectAccount(Tables tables, CConfig& config, std::function<void()> resync, std::function<void()> closed,
                      QWidget* parent = nullptr);

    // The tab's market (tabs stand for their market whatever precedes them).
    Market CurrentMarket() const;
    // Closing: "ExtraAccount" cleared (the other markets keep theirs), tables
    // re-filtered, the window destroyed.
    void CloseWindow();

    void OnCancel() override { CloseWindow(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const CTRowSet* TableOf(Market market) const;
    std::string Stored(Market market) const;
    void Store(Market market, std::string value);
    void Fill();
    void Taken();
    void Apply();
    void AllClients();
    void LeaveCombo();

    Tables tables_;
    CConfig& config_;
    std::function<void()> resync_;
    std::function<void()> closed_;
    std::vector<Market> markets_;
    QTabBar* tabs_ = nullptr;
    QComboBox* clients_ = nullptr;
    QRadioButton* client_ = nullptr;
    QRadioButton* all_ = nullptr;
    int selection_ = -1;
    int appliedSelection_ = -1;
    bool closing_ = false;
};

}  // namespace kestra::tablewindows
