// The account and client filter (dialog 169, and dialog 448 for brokers,
// with search fields and contract columns) and the instrument filter
// (dialog 170). The dialogs edit their models; Apply hands the model to the
// filter's owner, which writes the marks, saves them and has them sent.
#pragma once
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "terminal/tablewindows/AccountsFilterModel.h"
#include "terminal/tablewindows/BrokerFilterModel.h"
#include "terminal/tablewindows/SecuritiesFilterModel.h"

namespace kestra::tablewindows {

class CDlgAccountsFilter : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 169;
    static constexpr int kAccountsAvailable = 1167;
    static constexpr int kAccountsChosen = 1168;
    static constexpr int kClientsAvailable = 1169;
    static constexpr int kClientsChosen = 1170;
    static constexpr int kChooseAccounts = 1251;
    static constexpr int kGiveUpAccounts = 1250;
    static constexpr int kChooseClients = 1253;
    static constexpr int kGiveUpClients = 1252;
    static constexpr int kApply = 3;

    using ApplyFn = std::function<void(const AccountsFilterModel&)>;
    CDlgAccountsFilter(AccountsFilterModel model, ApplyFn apply, QWidget* parent = nullptr);

    const AccountsFilterModel& Model() const { return model_; }
    void Apply();
    void OnOK() override;

private:
    void Move(int source);
    void Refill();
    void UpdateButtons();
    ui::ListView* List(int id) const;

    AccountsFilterModel model_;
    ApplyFn apply_;
};

class CDlgAccountsFilterBroker : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 448;
    static constexpr int kAccountsAvailable = 1672;
    static constexpr int kAccountsChosen = 1673;
    static constexpr int kAccountsSearch = 1674;
    static constexpr int kAccountsChosenSearch = 1675;
    static constexpr int kClientsAvailable = 1676;
    static constexpr int kClientsChosen = 1677;
    static constexpr int kClientsSearch = 1678;
    static constexpr int kClientsChosenSearch = 1679;
    static constexpr int kChooseAccounts = 1251;
    static constexpr int kGiveUpAccounts = 1250;
    static constexpr int kChooseClients = 1253;
    static constexpr int kGiveUpClients = 1252;
    static constexpr int kApply = 3;

    using ApplyFn = std::function<void(const BrokerFilterModel&)>;
    CDlgAccountsFilterBroker(BrokerFilterModel model, ApplyFn apply, QWidget* parent = nullptr);

    const BrokerFilterModel& Model() const { return model_; }
    void Apply();
    void OnOK() override;
    // A click on a client list's column header: the same column again turns
    // the order round, another one sorts ascending by it.
    void SortBy(int list, int column);

private:
    struct ClientSort {
        int column = 1;
        bool descending = false;
    };
    void Move(int source);
    void Refill(int list);
    void UpdateButtons();
    ui::ListView* List(int id) const;
    std::string Search(int list) const;

    BrokerFilterModel model_;
    ApplyFn apply_;
    ClientSort availableSort_;
    ClientSort chosenSort_;
};

class CDlgSecuritiesFilter : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 170;
    static constexpr int kBoardsAvailable = 1260;
    static constexpr int kBoardsChosen = 1261;
    static constexpr int kInstrumentsAvailable = 1167;
    static constexpr int kInstrumentsChosen = 1168;
    static constexpr int kBoardsSearch = 1331;
    static constexpr int kBoardsChosenSearch = 1332;
    static constexpr int kInstrumentsSearch = 1334;
    static constexpr int kInstrumentsChosenSearch = 1335;
    static constexpr int kChooseBoards = 1008;
    static constexpr int kGiveUpBoards = 1009;
    static constexpr int kChooseInstruments = 1262;
    static constexpr int kGiveUpInstruments = 1263;
    static constexpr int kApply = 3;

    using ApplyFn = std::function<void(const SecuritiesFilterModel&)>;
    CDlgSecuritiesFilter(SecuritiesFilterModel model, FilterMarket market, ApplyFn apply, QWidget* parent = nullptr);

    const SecuritiesFilterModel& Model() const { return model_; }
    void Apply();
    void OnOK() override;

private:
    void Move(int source);
    void Refill(int list);
    void UpdateButtons();
    ui::ListView* List(int id) const;
    std::string Search(int list) const;

    SecuritiesFilterModel model_;
    ApplyFn apply_;
};

}  // namespace kestra::tablewindows
