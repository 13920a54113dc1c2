/*
 * Shows the groups and client lists and carries each user action straight into the groups table.
 * The constructor copies the accounts into clients_, and client list items then carry an index
 * into that vector as row data, while group items carry table row numbers. Selecting a group runs
 * LoadGroup, which refills the name, the combo and both client lists. Successful creates and
 * changes, and deletions, end in FillGroups, since row numbers may have moved. Moving clients ends
 * in SaveMembers, which writes the chosen list to the selected group and can call Move once more
 * to push conflicting clients back.
 */
#include "terminal/tablewindows/AccGroupDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/DialogWidgets.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

// The id is what Control<QPushButton>(id) finds the button by later, so no pointer to it is kept;
// the parent widget owns it.
QPushButton* Button(QWidget* parent, int id, std::string_view utf8)
{
    auto* b = new QPushButton(QUtf8(utf8), parent);
    ui::SetControlId(b, id);
    return b;
}

// `many` separates the group list, where one row is edited at a time, from the two client lists,
// whose selected rows move together.
ui::ListView* MakeList(QWidget* parent, int id, bool many)
{
    auto* list = new ui::ListView(parent);
    ui::SetControlId(list, id);
    list->SetColumns({{W("Счет"), 300}});
    list->SetMultiSelect(many);
    return list;
}

}  // namespace

// The order matters: the controls get their ids before the connections look them up, and clients_
// is complete before FillGroups loads the first group from it. The dialog keeps a reference to
// `groups`, which must outlive it, but reads `accounts` only here.
CDlgAccGroup::CDlgAccGroup(CTRowSet& groups, const CTRowSet& accounts, ui::MessageBoxService& boxes, QWidget* parent)
    : ui::Dialog(kDialogId, parent), table_(groups), boxes_(boxes)
{
    setWindowTitle(QUtf8("Общие счета"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGroupBox(QUtf8("Общие счета"), this);
    auto* grid = new QGridLayout(top);
    grid->addWidget(MakeList(top, kGroups, false), 0, 0, 4, 1);
    auto* name = new QLineEdit(top);
    ui::SetControlId(name, kName);
    name->setMaxLength(kMaxGroupName);
    auto* combo = new QComboBox(top);
    ui::SetControlId(combo, kAccount);
    grid->addWidget(new QLabel(QUtf8("&Общий счет:"), top), 0, 1);
    grid->addWidget(name, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QUtf8("&Торговый счет:"), top), 1, 1);
    grid->addWidget(combo, 1, 2, 1, 2);
    grid->addWidget(Button(top, kCreate, "&Создать"), 2, 2);
    grid->addWidget(Button(top, kChange, "&Изменить"), 2, 3);
    grid->addWidget(Button(top, kDelete, "&Удалить"), 3, 2);
    layout->addWidget(top);
    auto* lower = new QGroupBox(this);
    auto* pair = new QGridLayout(lower);
    pair->addWidget(new QLabel(QUtf8("&Доступные счета:"), lower), 0, 0);
    pair->addWidget(new QLabel(QUtf8("&Выбранные счета:"), lower), 0, 2);
    pair->addWidget(MakeList(lower, kAvailable, true), 1, 0);
    auto* moves = new QHBoxLayout;
    moves->addWidget(Button(lower, kRemove, "<"));
    moves->addWidget(Button(lower, kAdd, ">"));
    pair->addLayout(moves, 1, 1);
    pair->addWidget(MakeList(lower, kChosen, true), 1, 2);
    layout->addWidget(lower);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    // Enter closes the dialog, as its one closing button does; the toolkit
    // would otherwise make the first button ("Создать") the default.
    QPushButton* close = Button(this, ui::IDOK, "Закрыть");
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // The clients and the distinct trading accounts of "accounts".
    std::vector<ui::ComboItem> items{{W("-- все --"), -1}};
    {
        // Everything needed from the accounts is copied out under the lock, so the dialog later
        // works on clients_ without touching that table.
        std::lock_guard lock(accounts.GetRowsLock());
        const CTHeader& header = accounts.GetHeader();
        const int code = header.FindColumn("memberid");
        const int account = header.FindColumn("firmaccount");
        const int member = header.FindColumn("membername");
        // A missing row or column reads as empty text, so a row still yields a client and the
        // index in clients_ equals the row number.
        const auto cell = [](const CTRow* row, int c) { return row && c >= 0 ? row->GetText(c) : std::string(); };
        for (int r = 0; r < accounts.GetCount(); ++r) {
            const CTRow* row = accounts.GetRow(r);
            Client client{cell(row, code), cell(row, account), {}};
            client.text = client.code + "\t - " + client.account + "\t - " + cell(row, member);
            // The first row of an account supplies its combo entry: accounts L1, L2, L1 in rows 0
            // to 2 give L1 with data 0 and L2 with data 1.
            if (std::none_of(items.begin(), items.end(), [&](const auto& i) { return i.text == client.account; }))
                items.push_back({client.account, r});
            clients_.push_back(std::move(client));
        }
    }
    // Sorting begins after the first entry so that "-- все --" stays at index 0, where LoadGroup
    // expects it for a group with no account of its own.
    std::stable_sort(items.begin() + 1, items.end(), [](const auto& a, const auto& b) { return a.text < b.text; });
    ui::FillCombo(combo, items);

    // The signals are connected after the combo is filled, so filling it does not run
    // UpdateButtons.
    connect(List(kGroups), &QTreeWidget::itemSelectionChanged, this, [this] { LoadGroup(); });
    connect(name, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
    connect(List(kAvailable), &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(List(kChosen), &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Activating a row acts like the ">" button and obeys its enabled state. The activated row
    // number is unused, because Move takes the whole selection.
    connect(List(kAvailable), &ui::ListView::RowActivated, this, [this](int) {
        if (Control<QPushButton>(kAdd)->isEnabled()) Move(true);
    });
    connect(List(kChosen), &ui::ListView::RowActivated, this, [this](int) {
        if (Control<QPushButton>(kRemove)->isEnabled()) Move(false);
    });
    connect(Control<QPushButton>(kCreate), &QPushButton::clicked, this, [this] { Create(); });
    connect(Control<QPushButton>(kChange), &QPushButton::clicked, this, [this] { Change(); });
    connect(Control<QPushButton>(kDelete), &QPushButton::clicked, this, [this] { Delete(); });
    connect(Control<QPushButton>(kAdd), &QPushButton::clicked, this, [this] { Move(true); });
    connect(Control<QPushButton>(kRemove), &QPushButton::clicked, this, [this] { Move(false); });
    connect(Control<QPushButton>(ui::IDOK), &QPushButton::clicked, this, [this] { EndDialog(ui::IDOK); });
    // The 0 is a table row, not a list position: the group stored first is selected even when
    // sorting puts another one on top.
    FillGroups(table_.Count() > 0 ? 0 : -1);
    UpdateButtons();
}

// The list is sorted, so its current position is translated through the row data into the table
// row; -1 means no group is selected.
int CDlgAccGroup::SelectedGroup() const
{
    const int row = List(kGroups)->CurrentRow();
    return row < 0 ? -1 : static_cast<int>(List(kGroups)->RowData(row));
}

// Converts the field's Unicode text to Windows-1251, the encoding LoadGroup converts the table's
// names from.
std::string CDlgAccGroup::NameText() const { return cp1251::FromUtf8(Control<QLineEdit>(kName)->text().toStdString()); }

// The item data serves only for its sign: -1 marks "-- все --" and gives an empty account, while
// zero or more is an accounts row and gives the item's text.
std::optional<std::string> CDlgAccGroup::ComboAccount() const
{
    auto* combo = Control<QComboBox>(kAccount);
    if (combo->currentIndex() < 0) return std::nullopt;
    if (combo->currentData().toLongLong() < 0) return std::string();
    // The account whole, of which the combo shows what the screen does.
    return ui::ComboText(combo, combo->currentIndex());
}

void CDlgAccGroup::FillGroups(int selectRow)
{
    std::vector<std::pair<std::string, int>> rows;
    for (int r = 0; r < table_.Count(); ++r)
        rows.emplace_back(table_.Group(r), r);
    ui::ListView* list = List(kGroups);
    // Refilling and reselecting would otherwise fire itemSelectionChanged and load groups midway;
    // LoadGroup is called once at the end instead.
    const QSignalBlocker quiet(list);
    FillSorted(list, std::move(rows));
    // With "B" in table row 0 and "A" in row 1, a list sorted as A, B needs position 1 to select
    // row 0, hence the lookup by data.
    if (selectRow >= 0) list->SetCurrentRow(list->FindData(selectRow));
    LoadGroup();
}

// With no group selected there is no table row to read, so only the buttons are brought up to
// date.
void CDlgAccGroup::LoadGroup()
{
    const int group = SelectedGroup();
    if (group < 0) return UpdateButtons();
    ShowWhole(Control<QLineEdit>(kName), ui::FromCp1251(table_.Group(group)));
    const std::string account = table_.Account(group);
    auto* combo = Control<QComboBox>(kAccount);
    // An account no longer among the accounts is no choice: the group keeps
    // it until the trader chooses another, never the list's first entry.
    combo->setCurrentIndex(account.empty() ? 0 : ui::FindComboText(combo, account));
    const std::vector<GroupMember> members = ParseGroupClients(table_.Clients(group));
    std::vector<std::pair<std::string, int>> available, chosen;
    for (int r = 0; r < static_cast<int>(clients_.size()); ++r) {
        const Client& c = clients_[r];
        // An empty group account admits the clients of all accounts; otherwise clients of other
        // accounts appear in neither list.
        if (!account.empty() && c.account != account) continue;
        // Code and account must both match: with "C1@L1" stored, the client C1 of account L2 is
        // still listed as available.
        const bool member = std::find(members.begin(), members.end(), GroupMember{c.code, c.account}) != members.end();
        (member ? chosen : available).emplace_back(c.text, r);
    }
    FillSorted(List(kAvailable), std::move(available));
    FillSorted(List(kChosen), std::move(chosen));
    // The name and combo signals may already have run this, but against the previous group's
    // lists, so it has to run again once both are refilled.
    UpdateButtons();
}

// Create and Change need a non-empty name and a current combo entry. A group whose account has
// left the combo has none, which keeps both disabled until the trader chooses an account.
void CDlgAccGroup::UpdateButtons()
{
    const bool named = ComboAccount().has_value() && !NameText().empty();
    const bool selected = SelectedGroup() >= 0;
    Control<QPushButton>(kCreate)->setEnabled(named);
    Control<QPushButton>(kChange)->setEnabled(named && selected);
    Control<QPushButton>(kDelete)->setEnabled(selected);
    Control<QPushButton>(kAdd)->setEnabled(!List(kAvailable)->SelectedRows().empty());
    Control<QPushButton>(kRemove)->setEnabled(!List(kChosen)->SelectedRows().empty());
}

std::optional<std::string> CDlgAccGroup::ReadName() { return ui::TextWithin(*this, kName, kMaxGroupName); }

void CDlgAccGroup::Create()
{
    const auto account = ComboAccount();
    if (!account) return;
    const auto name = ReadName();
    if (!name) return;
    // A duplicate name comes back with a message and row -1. On any negative row the list and the
    // typed fields stay as they are.
    const auto result = table_.Create(*name, *account);
    if (!result.error.empty()) boxes_.Show(result.error, W("Ошибка"), ui::MbIcon::Warning);
    if (result.row < 0) return;
    FillGroups(result.row);
}

void CDlgAccGroup::Change()
{
    const int group = SelectedGroup();
    const auto account = ComboAccount();
    if (group < 0 || !account) return;
    const auto name = ReadName();
    if (!name) return;
    const auto result = table_.Change(group, *name, *account);
    if (!result.error.empty()) boxes_.Show(result.error, W("Ошибка"), ui::MbIcon::Warning);
    if (result.row < 0) return;
    // Renaming deletes the row and adds another, so the returned row is selected rather than
    // `group`, which may now be a different group.
    FillGroups(result.row);
}

void CDlgAccGroup::Delete()
{
    const int group = SelectedGroup();
    if (group < 0) return;
    table_.Delete(group);
    // Row numbers held by the list cannot be relied on after a deletion, so it is rebuilt and
    // starts again from table row 0, or from no selection when the table is empty.
    FillGroups(table_.Count() > 0 ? 0 : -1);
}

// Moves the selected clients to the other list, to the chosen one when `add` is true, and saves
// the result at once.
void CDlgAccGroup::Move(bool add)
{
    ui::ListView* source = List(add ? kAvailable : kChosen);
    ui::ListView* target = List(add ? kChosen : kAvailable);
    const std::vector<int> rows = source->SelectedRows();
    if (rows.empty()) return;
    std::vector<std::pair<std::string, int>> into;
    // The target is refilled as a whole to keep it sorted, so its present items are gathered
    // together with the arriving ones.
    for (int r = 0; r < target->RowCount(); ++r)
        into.emplace_back(target->Text(r, 0), static_cast<int>(target->RowData(r)));
    for (int r : rows)
        into.emplace_back(source->Text(r, 0), static_cast<int>(source->RowData(r)));
    // Removal runs from the last position back, relying on ascending SelectedRows: with rows 1 and
    // 3 selected, removing 1 first would turn 3 into 2.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        source->RemoveRow(*r);
    FillSorted(target, std::move(into));
    // Both lists must be final here, because SaveMembers reads the chosen one and may call
    // Move(false) on it.
    SaveMembers();
    UpdateButtons();
}

void CDlgAccGroup::SaveMembers()
{
    ui::ListView* chosen = List(kChosen);
    std::vector<GroupMember> listed;
    for (int r = 0; r < chosen->RowCount(); ++r) {
        const Client& c = clients_[chosen->RowData(r)];
        listed.push_back({c.code, c.account});
    }
    // For chosen items C1@L1, C1@L2 and C2@L1 this gives the text "C1@L1,C2@L1" and the conflict
    // position 1.
    const GroupMembers members = CollectGroupMembers(listed);
    const int group = SelectedGroup();
    // The stored text is replaced whole by what the chosen list holds, not merged with it.
    if (group >= 0) table_.SetClients(group, members.clients);
    if (members.conflicts.empty()) return;
    // The texts are taken before Move removes these items from the list, after which the positions
    // would point at others.
    std::vector<std::string> texts;
    for (int r : members.conflicts)
        texts.push_back(chosen->Text(r, 0));
    // Move takes its rows from the selection, so the conflicts are selected first. It calls
    // SaveMembers again, but no code repeats in the list by then, so the same text is written and
    // the recursion stops. The warning comes after the table and both lists agree.
    chosen->SelectRows(members.conflicts);
    Move(false);
    // The application's caption.
    boxes_.Show(ConflictWarning(texts), {}, ui::MbIcon::Warning);
}

}  // namespace kestra::tablewindows
