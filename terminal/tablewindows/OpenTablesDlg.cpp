/*
 * Builds the dialog that lists table groups and the tables of the selected groups, and opens the
 * chosen entries through OpenTablesActions. A change of the group selection runs FillTables, which
 * has the model build the entries, sorts them and refills the list; UpdateOpen then enables the
 * Open button when something is selected. Rows of both lists carry an index into groups_ or
 * entries_, so list and vector must change together. OnOK checks the chosen names against the
 * current rows of "tables" before it closes or opens anything, and calls the actions with the rows
 * lock released.
 */
#include "terminal/tablewindows/OpenTablesDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

}  // namespace

std::string OpenTablesGoneText(const std::vector<std::string>& gone)
{
    std::string names;
    for (const std::string& name : gone)
        names += (names.empty() ? "" : ", ") + name;
    return W("Сервер больше не предлагает таблицы: ") + names + W(". Ничего не открыто; выберите таблицы снова.");
}

CDlgOpenTables::CDlgOpenTables(const CEnumData* tablesDef, const CTRowSet* tables, bool groupEntries,
                               OpenTablesActions& actions, QWidget* parent)
    : ui::Dialog(kDialogId, parent), tables_(tables), groupEntries_(groupEntries), actions_(actions)
{
    if (tablesDef) tablesDef_ = *tablesDef;
    setWindowTitle(QUtf8("Открыть таблицы"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QUtf8("Группы:"), this), 0, 0);
    grid->addWidget(new QLabel(QUtf8("Таблицы:"), this), 0, 1);
    auto* groups = new ui::ListView(this);
    ui::SetControlId(groups, kGroups);
    groups->SetColumns({{"", 200}});
    groups->setHeaderHidden(true);
    groups->SetMultiSelect(true);
    auto* list = new ui::ListView(this);
    ui::SetControlId(list, kTables);
    list->SetColumns({{"", 360}});
    list->setHeaderHidden(true);
    list->SetMultiSelect(true);
    grid->addWidget(groups, 1, 0);
    grid->addWidget(list, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    auto* closeOthers = new QCheckBox(QUtf8("Закрыть остальные таблицы"), this);
    ui::SetControlId(closeOthers, kCloseOthers);
    grid->addWidget(closeOthers, 2, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    auto* open = new QPushButton(QUtf8("Открыть"), this);
    ui::SetControlId(open, ui::IDOK);
    open->setDefault(true);
    auto* cancel = new QPushButton(QUtf8("Отмена"), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    bottom->addWidget(open);
    bottom->addStretch(1);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, 3, 0, 1, 2);
    resize(640, 480);

    connect(open, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(groups, &QTreeWidget::itemSelectionChanged, this, [this] { FillTables(); });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOpen(); });
    connect(list, &ui::ListView::RowActivated, this, [this](int) {
        // Activating a row bypasses the button, so its enabled state is checked here.
        if (Control<QPushButton>(ui::IDOK)->isEnabled()) OnOK();
    });

    groups_ = OpenTableGroups(tablesDef_ ? &*tablesDef_ : nullptr);
    for (size_t i = 0; i < groups_.size(); ++i)
        groups->AddRow({groups_[i]}, static_cast<std::int64_t>(i));
    if (!groups_.empty()) groups->SelectRows({0});
    // Called directly too: with no groups there is no selection change to run it, and the Open
    // button must still start disabled.
    FillTables();
}

void CDlgOpenTables::FillTables()
{
    ui::ListView* groups = Control<ui::ListView>(kGroups);
    ui::ListView* list = Control<ui::ListView>(kTables);
    std::vector<std::string> selected;
    for (int row : groups->SelectedRows())
        selected.push_back(groups_[static_cast<size_t>(groups->RowData(row))]);
    std::vector<OpenTableEntry> entries;
    // The lock covers building the entries, which hold their own texts; sorting and filling the
    // list need no access to the rows.
    if (tables_) {
        std::lock_guard lock(tables_->GetRowsLock());
        entries = BuildOpenTableEntries(tablesDef_ ? &*tablesDef_ : nullptr, selected, *tables_, groupEntries_);
    }
    // The list keeps its entries sorted.
    std::stable_sort(entries.begin(), entries.end(), [](const OpenTableEntry& a, const OpenTableEntry& b) {
        return cp1251::CompareNoCase(a.text, b.text) < 0;
    });
    // Row data indexes entries_, so the old rows go before the vector is replaced.
    list->Clear();
    entries_ = std::move(entries);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        list->AddRow({entries_[i].text}, static_cast<std::int64_t>(i));
    UpdateOpen();
}

void CDlgOpenTables::UpdateOpen()
{
    Control<QPushButton>(ui::IDOK)->setEnabled(!Control<ui::ListView>(kTables)->SelectedRows().empty());
}

void CDlgOpenTables::OnOK()
{
    const bool closeOthers = Control<QCheckBox>(kCloseOthers)->isChecked();
    ui::ListView* list = Control<ui::ListView>(kTables);
    std::vector<OpenTableEntry> chosen;
    for (int row : list->SelectedRows())
        if (const auto at = static_cast<std::size_t>(list->RowData(row)); at < entries_.size())
            chosen.push_back(entries_[at]);
    // Nothing selected: this goes straight to the base OnOK with no window closed, even if the box
    // to close the others is ticked.
    if (chosen.empty()) {
        ui::Dialog::OnOK();
        return;
    }
    // The names first: closing windows or opening tables may change "tables".
    // A table the server no longer lists is not opened.
    std::vector<std::string> names, gone;
    {
        // Optional because tables_ may be null; then no name counts as listed and each entry that
        // opens by name is reported as gone.
        std::optional<std::lock_guard<CTRowSet::RowsMutex>> lock;
        if (tables_) lock.emplace(tables_->GetRowsLock());
        // Without the name column the first one is read, as BuildOpenTableEntries does.
        const int nameColumn = tables_ ? std::max(tables_->GetHeader().FindColumn("mtes_Name"), 0) : 0;
        const auto listed = [&](const std::string& name) {
            for (int r = 0; tables_ && r < tables_->GetCount(); ++r)
                if (Trim(tables_->GetRow(r)->GetText(nameColumn)) == name) return true;
            return false;
        };
        for (const OpenTableEntry& entry : chosen) {
            // The two group entries belong to no row of "tables", so there is no name to look up.
            const bool byName = entry.Kind() == kOpenTable || entry.Kind() == kOpenNewWindow;
            if (byName && !listed(entry.table)) gone.push_back(entry.text);
            names.push_back(entry.table);
        }
    }
    // One missing table stops the whole choice: of three chosen with one gone, none opens and no
    // window closes. The list is built again from the current rows and the dialog stays open.
    if (!gone.empty()) {
        actions_.Tell(OpenTablesGoneText(gone));
        FillTables();
        return;
    }
    if (closeOthers) actions_.CloseTableWindows();
    for (size_t i = 0; i < chosen.size(); ++i) {
        switch (chosen[i].Kind()) {
        case kOpenTable:
            if (!names[i].empty()) actions_.ShowTable(names[i]);
            break;
        case kOpenNewWindow:
            if (!names[i].empty()) actions_.OpenCopyWithInstrumentChoice(names[i]);
            break;
        // A return here keeps what earlier turns of the loop opened; later entries wait for
        // another OK.
        case kOpenGroupPositions:
            // No group chosen: the rest is not opened and the dialog stays.
            if (!actions_.ChooseGroupAndOpenPositions()) return;
            break;
        case kOpenGroupSums: actions_.ShowGroupSums(); break;
        }
    }
    ui::Dialog::OnOK();
}

}  // namespace kestra::tablewindows
