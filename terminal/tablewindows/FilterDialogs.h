// The account and client filter (dialog 169, and dialog 448 for brokers,
// with search fields and contract columns) and the instrument filter
// (dialog 170). The dialogs edit their models; Apply hands the model to the
// filter's owner, which writes the marks, saves them and has them sent.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "terminal/tablewindows/AccountsFilterModel.h"
#include "terminal/tablewindows/BrokerFilterModel.h"
#include "terminal/tablewindows/SecuritiesFilterModel.h"

namespace kestra::tablewindows {

// What the filter dialogs share: pairs of an "available" and a "chosen" list
// with a button moving the selection each way, search edits under the lists
// of some, and OK, Apply and Cancel; Apply hands the edited model to the
// filter's owner at once, OK hands it over only when it changed. An owner
// that could not take it (the table was reloaded under the dialog) has told
// the user; the model stays changed and OK does not close the dialog.
class FilterPairsDialog : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kApply = 3;

    // False when the owner did not take the model.
    bool Apply();
    void OnOK() override;

protected:
    // The controls of one pair; a search id of 0: no search edit.
    struct ListPair {
        int available;
        int chosen;
        int choose;
        int giveUp;
        int search = 0;
        int chosenSearch = 0;
    };
    using ui::Dialog::Dialog;

    // Connects the move buttons, the lists' activations and the search edits
    // of `pairs`, and OK, Apply and Cancel.
    void ConnectPairs(std::vector<ListPair> pairs);
    // OK follows whether the filter may be confirmed, Apply the model's
    // change too, each move button its source list's rows.
    void UpdateButtons();
    ui::ListView* List(int id) const;
    // The text of the search edit under the list.
    std::string Search(int list) const;

    virtual void Move(int source) = 0;
    // A search edit's text changed.
    virtual void Refill(int list) = 0;
    // Whether the filter may be confirmed as it stands.
    virtual bool Confirmable() const = 0;
    virtual bool Changed() const = 0;
    // Gives the model to the owner and, when taken, marks it unchanged.
    virtual bool HandOver() = 0;

private:
    std::vector<ListPair> pairs_;
};

// A filter dialog of its model; Apply gives the model to the function,
// which tells whether the marks were written.
template <class M>
class ModelFilterDialog : public FilterPairsDialog {
public:
    using ApplyFn = std::function<bool(const M&)>;

    const M& Model() const { return model_; }

protected:
    ModelFilterDialog(int id, M model, ApplyFn apply, QWidget* parent)
        : FilterPairsDialog(id, parent), model_(std::move(model)), apply_(std::move(apply))
    {
    }
    bool Changed() const override { return model_.IsChanged(); }
    bool HandOver() override
    {
        const bool taken = !apply_ || apply_(model_);
        if (taken) model_.ClearChanged();
        UpdateButtons();
        return taken;
    }

    M model_;
    ApplyFn apply_;
};

class CDlgAccountsFilter : public ModelFilterDialog<AccountsFilterModel> {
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

    CDlgAccountsFilter(AccountsFilterModel model, ApplyFn apply, QWidget* parent = nullptr);

private:
    void Move(int source) override;
    void Refill();
    void Refill(int) override { Refill(); }
    bool Confirmable() const override { return model_.CanConfirm(); }
};

class CDlgAccountsFilterBroker : public ModelFilterDialog<BrokerFilterModel> {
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

    CDlgAccountsFilterBroker(BrokerFilterModel model, ApplyFn apply, QWidget* parent = nullptr);

    // A click on a client list's column header: the same column again turns
    // the order round, another one sorts ascending by it.
    void SortBy(int list, int column);

private:
    struct ClientSort {
        int column = 1;
        bool descending = false;
    };
    void Move(int source) override;
    void Refill(int list) override;
    bool Confirmable() const override;

    ClientSort availableSort_;
    ClientSort chosenSort_;
};

class CDlgSecuritiesFilter : public ModelFilterDialog<SecuritiesFilterModel> {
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

    CDlgSecuritiesFilter(SecuritiesFilterModel model, FilterMarket market, ApplyFn apply, QWidget* parent = nullptr);

private:
    void Move(int source) override;
    void Refill(int list) override;
    bool Confirmable() const override;
};

}  // namespace kestra::tablewindows
