// The open-table dialog (dialog 332, "Открыть таблицы"): the server's table
// groups, the tables of the selected groups, and opening the chosen ones.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tablewindows/OpenTablesModel.h"

namespace kestra::tablewindows {

// What the dialog's entries open.
class OpenTablesActions {
public:
    virtual ~OpenTablesActions() = default;
    // Closes every open table window.
    virtual void CloseTableWindows() = 0;
    // Activates or opens the table's window (the history tables ask their interval).
    virtual void ShowTable(const std::string& name) = 0;
    // A new numbered copy window of the table, which then offers its instrument choice.
    virtual void OpenCopyWithInstrumentChoice(const std::string& name) = 0;
    // A group's positions window; false when no group was chosen.
    virtual bool ChooseGroupAndOpenPositions() = 0;
    // The window of positions summed per account group.
    virtual void ShowGroupSums() = 0;
    // A message to the user.
    virtual void Tell(const std::string& text) = 0;
};

// The user's message for chosen tables the reloaded "tables" no longer lists.
std::string OpenTablesGoneText(const std::vector<std::string>& gone);

class CDlgOpenTables : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 332;
    static constexpr int kGroups = 1167;
    static constexpr int kTables = 1168;
    static constexpr int kCloseOthers = 1353;

    // `tablesDef` may be null (no dictionary: both lists stay empty); the
    // dialog keeps a copy of it, as the login's dictionaries may go while it
    // is open. The rows of `tables` are read under its rows lock.
    CDlgOpenTables(const CEnumData* tablesDef, const CTRowSet* tables, bool groupEntries, OpenTablesActions& actions,
                   QWidget* parent = nullptr);

    void OnOK() override;

private:
    void FillTables();
    void UpdateOpen();

    std::optional<CEnumData> tablesDef_;
    const CTRowSet* tables_;
    std::vector<OpenTableEntry> entries_;  // the table list's; item data is the position here
    bool groupEntries_;
    OpenTablesActions& actions_;
    std::vector<std::string> groups_;
};

}  // namespace kestra::tablewindows
