/*
 * Opens and refreshes windows that show a copy of the member positions table narrowed to one
 * account group. A group is picked directly or through the dialog, an open window for it is
 * reused, and otherwise a table copy is opened and given a filter text built from the positions
 * and the groups. The group name stored with that filter is how a window is found again, for reuse
 * as well as for refreshing. Refreshing also updates the separate summary table.
 */
#include "terminal/tablewindows/GroupPositionsWindows.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/WindowRules.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/GroupPositions.h"
#include "terminal/tablewindows/BrokerDoc.h"

namespace kestra::tablewindows {

namespace {

constexpr std::string_view kPositions = "MEMBERSPOSITIONS";

// The raw "group" texts of the account groups, in row order.
std::vector<std::string> GroupNames(const CTRowSet* groups)
{
    std::vector<std::string> names;
    if (!groups) return names;
    // Held while the header and the rows are read; the names are copied out, so callers may use
    // them without the lock. A missing set or a missing "group" column gives an empty result.
    std::lock_guard lock(groups->GetRowsLock());
    const int column = groups->GetHeader().FindColumn("group");
    if (column < 0) return names;
    groups->ForEachRow([&](const CTRow& row) { names.push_back(row.GetText(column)); });
    return names;
}

std::string FilterOf(CDataStorage& store, std::string_view group)
{
    const auto positions = store.FindTable(kPositions);
    const CTRowSet* groups = store.GetReferenceSet("AccountGroups");
    CTRowSet* rows = positions ? positions->GetRowSet() : nullptr;
    // When either row set is absent, this fixed text serves as the filter and nothing is locked or
    // built.
    if (!rows || !groups) return "0=\x03!\x03";
    // Building the filter reads both row sets, so both stay locked throughout. Taking them in one
    // scoped_lock avoids a deadlock with a thread that locks them in the other order.
    std::scoped_lock lock(rows->GetRowsLock(), groups->GetRowsLock());
    return BuildGroupPositionsFilter(*rows, *groups, group);
}

}  // namespace

// Keeps the pointer without copying the groups, so the set must still exist when OnInitDialog
// reads it. A null pointer leaves the list empty.
DlgSelectGroupAccount::DlgSelectGroupAccount(const CTRowSet* groups, QWidget* parent)
    : ui::Dialog(IDD_SELECT_GROUP_ACCOUNT, parent), groups_(groups)
{
    setWindowTitle(QString::fromUtf8("Выбор общего счета"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new ui::ListView(this);
    ui::SetControlId(list, IDC_GROUP_ACCOUNT_LIST);
    list->SetColumns({{W("Общий счет"), 200}});
    layout->addWidget(list);
    auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(list, &ui::ListView::RowActivated, this, [this] { OnOK(); });
    connect(list, &ui::ListView::itemSelectionChanged, this,
            [this, list, ok] { ok->setEnabled(!list->SelectedRows().empty()); });
}

bool DlgSelectGroupAccount::OnInitDialog()
{
    auto* list = Control<ui::ListView>(IDC_GROUP_ACCOUNT_LIST);
    std::vector<std::string> names = GroupNames(groups_);
    // The list sorts; duplicates stay.
    std::stable_sort(names.begin(), names.end());
    for (const std::string& name : names)
        list->AddRow({name});
    return ui::Dialog::OnInitDialog();
}

void DlgSelectGroupAccount::OnOK()
{
    auto* list = Control<ui::ListView>(IDC_GROUP_ACCOUNT_LIST);
    const std::vector<int> chosen = list->SelectedRows();
    // With no row selected the name is left as it was and the dialog still ends with IDOK, so the
    // caller has to test the name for being empty.
    if (!chosen.empty()) groupName_ = list->Text(chosen.front(), 0);
    EndDialog(ui::IDOK);
}

// Returns the first open window whose table is a positions copy with exactly this group name, or
// null. The "~" in the searched text keeps the original MEMBERSPOSITIONS table from matching.
CBrokerDoc* FindGroupPositionsDocument(shell::CBrokerApp& app, std::string_view group)
{
    // A plain copy of the positions has no group.
    if (group.empty()) return nullptr;
    ui::DocTemplate* t = app.GetTemplate(shell::TemplateKind::Tables);
    for (ui::Document* d : t ? t->Documents() : std::vector<ui::Document*>{}) {
        auto* doc = dynamic_cast<CBrokerDoc*>(d);
        // A closing document is skipped, so a new request does not bring up a window that is about
        // to vanish.
        if (!doc || d->IsClosing() || !doc->GetTable()) continue;
        if (doc->TableName().find("~MEMBERSPOSITIONS") != std::string::npos && doc->GetTable()->GetGroupName() == group)
            return doc;
    }
    return nullptr;
}

CBrokerDoc* OpenGroupPositionsWindow(shell::CBrokerApp& app, CDataStorage& store, const std::string& group)
{
    // An open window is only brought forward; its filter is not rebuilt here.
    if (CBrokerDoc* open = FindGroupPositionsDocument(app, group)) {
        app.ActivateDocument(open);
        return open;
    }
    auto* doc = dynamic_cast<CBrokerDoc*>(app.OpenTableCopyWindow(kPositions, W("Позиции по общему счету - ") + group));
    if (!doc || !doc->GetTable()) return nullptr;
    // Until this call the new copy carries no group name, and FindGroupPositionsDocument would not
    // recognise it.
    doc->GetTable()->SetGroupFilter(group, FilterOf(store, group));
    return doc;
}

// True means that a group was determined, not that a window came up, since the result of opening
// is not examined.
bool ChooseGroupAndOpenPositions(shell::CBrokerApp& app, CDataStorage& store)
{
    const CTRowSet* groups = store.GetReferenceSet("AccountGroups");
    const std::vector<std::string> names = GroupNames(groups);
    std::string group;
    // A single group needs no question. With none or several the dialog is shown, and cancelling
    // it leaves the name empty.
    if (names.size() == 1) {
        group = names.front();
    } else {
        DlgSelectGroupAccount dialog(groups, app.GetMainFrame());
        if (dialog.DoModal() == ui::IDOK) group = dialog.GetGroupName();
    }
    if (group.empty()) return false;
    OpenGroupPositionsWindow(app, store, group);
    return true;
}

void RefreshGroupPositionsWindows(shell::CBrokerApp& app, CDataStorage& store, std::string_view group)
{
    // An empty group finds no window, so such a call updates the summary alone.
    if (CBrokerDoc* doc = FindGroupPositionsDocument(app, group))
        doc->GetTable()->SetGroupFilter(std::string(group), FilterOf(store, group));
    auto* summary = dynamic_cast<CBrokerDoc*>(app.FindTableDocument(shell::kGroupPositionsTable));
    const auto positions = store.FindTable(kPositions);
    if (summary && summary->GetTable() && positions) summary->GetTable()->RunUpdateProcessor(*positions, {});
}

void RefreshOpenGroupPositionsWindows(shell::CBrokerApp& app, CDataStorage& store)
{
    // The names are collected first, so the documents are not being walked while filters are
    // replaced.
    std::vector<std::string> groups;
    ui::DocTemplate* t = app.GetTemplate(shell::TemplateKind::Tables);
    for (ui::Document* d : t ? t->Documents() : std::vector<ui::Document*>{}) {
        auto* doc = dynamic_cast<CBrokerDoc*>(d);
        if (doc && !d->IsClosing() && doc->GetTable() &&
            doc->TableName().find("~MEMBERSPOSITIONS") != std::string::npos)
            if (std::string group = doc->GetTable()->GetGroupName(); !group.empty()) groups.push_back(std::move(group));
    }
    for (const std::string& group : groups)
        RefreshGroupPositionsWindows(app, store, group);
    // With no group window open, this one call still brings the summary up to date; otherwise the
    // loop has already done so, once for each name.
    if (groups.empty()) RefreshGroupPositionsWindows(app, store, {});
}

}  // namespace kestra::tablewindows
