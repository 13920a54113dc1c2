// The positions of an account group (a common account): a numbered copy
// window of "MEMBERSPOSITIONS" that shows only the rows of the group's
// members, the choice of the group when there are several, and keeping
// those windows and the group summary current when the groups change.
#pragma once
#include <string>
#include <string_view>

#include "platform/ui/Dialog.h"

class CDataStorage;
class CTRowSet;

namespace kestra::shell {
class CBrokerApp;
}

namespace kestra::tablewindows {

class CBrokerDoc;

enum : int {
    IDD_SELECT_GROUP_ACCOUNT = 416,
    IDC_GROUP_ACCOUNT_LIST = 1167,
};

class DlgSelectGroupAccount : public ui::Dialog {
    Q_OBJECT
public:
    // `groups`: the "AccountGroups" rows (their raw "group" texts are listed, sorted).
    explicit DlgSelectGroupAccount(const CTRowSet* groups, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    // Empty until OK was pressed on a chosen group.
    const std::string& GetGroupName() const { return groupName_; }

private:
    const CTRowSet* groups_;
    std::string groupName_;
};

// The open positions window of the group (exact name), or null.
CBrokerDoc* FindGroupPositionsDocument(shell::CBrokerApp& app, std::string_view group);
// Brings the group's window to the top, or opens a new one titled
// "Позиции по общему счету - <group>" filtered to the group's members.
CBrokerDoc* OpenGroupPositionsWindow(shell::CBrokerApp& app, CDataStorage& store, const std::string& group);
// The only group, or the one chosen in the dialog, opened; false when none was chosen.
bool ChooseGroupAndOpenPositions(shell::CBrokerApp& app, CDataStorage& store);
// After the group was added, changed or removed: its window filtered again
// and the group summary window recomputed.
void RefreshGroupPositionsWindows(shell::CBrokerApp& app, CDataStorage& store, std::string_view group);
// The same for every open group positions window (after the groups dialog).
void RefreshOpenGroupPositionsWindows(shell::CBrokerApp& app, CDataStorage& store);

}  // namespace kestra::tablewindows
