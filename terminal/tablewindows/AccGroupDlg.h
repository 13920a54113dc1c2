// The account groups dialog (362): every button writes "AccountGroups" at
// once, so closing it undoes nothing.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Services.h"
#include "terminal/tablewindows/AccountGroups.h"

class CTRowSet;

namespace kestra::tablewindows {

class CDlgAccGroup : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 362;
    static constexpr int kGroups = 1167;
    static constexpr int kName = 1331;
    static constexpr int kAccount = 1329;
    static constexpr int kCreate = 1475;
    static constexpr int kChange = 1476;
    static constexpr int kDelete = 1479;
    static constexpr int kAvailable = 1168;
    static constexpr int kChosen = 1169;
    static constexpr int kAdd = 1478;
    static constexpr int kRemove = 1477;

    // `groups` and `accounts` belong to the data store; `boxes` shows the
    // refusals.
    CDlgAccGroup(CTRowSet& groups, const CTRowSet& accounts, ui::MessageBoxService& boxes, QWidget* parent = nullptr);

    void Create();
    void Change();
    void Delete();
    void Move(bool add);

private:
    struct Client {
        std::string code, account, text;
    };
    void FillGroups(int select);
    void LoadGroup();
    void UpdateButtons();
    void SaveMembers();
    int SelectedGroup() const;
    std::string NameText() const;
    // The name field read as its limit checks it: a longer name (a group's
    // own, shown whole) is named by the validation message, and nothing is
    // created or changed.
    std::optional<std::string> ReadName();
    // The combo's account ("" for "-- все --"); nullopt when none is current.
    std::optional<std::string> ComboAccount() const;
    ui::ListView* List(int id) const { return Control<ui::ListView>(id); }

    AccountGroupsTable table_;
    std::vector<Client> clients_;  // one per "accounts" row
    ui::MessageBoxService& boxes_;
};

}  // namespace kestra::tablewindows
