/*
 * Keeps account groups as rows of a CTRowSet and turns their clients text into code and account
 * pairs and back. Cells are read and written through Text and SetText, which take the rows lock
 * themselves, one cell at a time. Create and Change test the name with Find before touching any
 * row, then fill the row's cells. CollectGroupMembers decides which listed pairs may be stored,
 * and its text is what SetClients expects.
 */
#include "terminal/tablewindows/AccountGroups.h"

#include <mutex>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {

// "A@1,B@2" gives {A,1} and {B,2}. Without an "@" the whole remainder, commas included, becomes
// one code with an empty account; a trailing comma adds no member.
std::vector<GroupMember> ParseGroupClients(std::string_view text)
{
    std::vector<GroupMember> out;
    while (!text.empty()) {
        const auto at = text.find('@');
        GroupMember m;
        m.code = std::string(text.substr(0, at));
        text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
        const auto comma = text.find(',');
        m.account = std::string(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        out.push_back(std::move(m));
    }
    return out;
}

std::string FormatGroupClients(const std::vector<GroupMember>& members)
{
    std::string out;
    for (const GroupMember& m : members) {
        // A written member leaves at least its "@", so a non-empty `out` means a separator is due.
        // An empty list gives empty text, as a new group has.
        if (!out.empty()) out += ',';
        out += m.code + '@' + m.account;
    }
    return out;
}

GroupMembers CollectGroupMembers(const std::vector<GroupMember>& listed)
{
    GroupMembers out;
    std::set<std::string, std::less<>> taken;
    std::vector<GroupMember> kept;
    for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
        // Only the code is compared, so the first account listed for a client wins and later ones
        // are reported by position.
        if (!taken.insert(listed[i].code).second) {
            out.conflicts.push_back(i);
            continue;
        }
        kept.push_back(listed[i]);
    }
    out.clients = FormatGroupClients(kept);
    return out;
}

std::string ConflictWarning(const std::vector<std::string>& itemTexts)
{
    std::string out = W("Не допускается добавление в общий счет более одного счета по каждому клиенту!\n\n"
                        "Следующие пары клиент-счет не будут выбраны:\n");
    for (const std::string& text : itemTexts)
        out += text + "\n";
    return out;
}

std::string DuplicateGroupMessage(std::string_view name)
{
    return W("Общий счет с именем '") + std::string(name) + W("' уже существует");
}

std::string AccountGroupsTable::Text(int row, std::string_view column) const
{
    std::lock_guard lock(set_.GetRowsLock());
    const int c = set_.GetHeader().FindColumn(column);
    const CTRow* r = set_.GetRow(row);
    return r && c >= 0 ? r->GetText(c) : std::string();
}

// A null row or an unknown column makes this a silent no-op, as it makes Text return an empty
// string.
void AccountGroupsTable::SetText(int row, std::string_view column, std::string_view text)
{
    std::lock_guard lock(set_.GetRowsLock());
    const int c = set_.GetHeader().FindColumn(column);
    if (CTRow* r = set_.GetRow(row); r && c >= 0) r->SetText(c, std::string(text));
}

int AccountGroupsTable::Count() const
{
    std::lock_guard lock(set_.GetRowsLock());
    return set_.GetCount();
}

int AccountGroupsTable::Find(std::string_view name) const
{
    for (int r = 0; r < Count(); ++r)
        if (Group(r) == name) return r;
    return -1;
}

AccountGroupsTable::Result AccountGroupsTable::Create(std::string_view name, std::string_view account)
{
    // Refused with row -1 and no message. The size is in bytes, which equals characters for the
    // Windows-1251 names the dialog passes.
    if (name.empty() || name.size() > kMaxGroupName) return {};
    if (Find(name) >= 0) return {-1, DuplicateGroupMessage(name)};
    int row = -1;
    {
        // The lock covers only the adding of the row and is released before SetText takes it
        // again.
        std::lock_guard lock(set_.GetRowsLock());
        row = set_.AddRow(name);
    }
    SetText(row, "group", name);
    SetText(row, "account", account);
    SetText(row, "clients", "");
    return {row, {}};
}

AccountGroupsTable::Result AccountGroupsTable::Change(int row, std::string_view name, std::string_view account)
{
    if (row < 0 || row >= Count() || name.empty() || name.size() > kMaxGroupName) return {};
    const int other = Find(name);
    // Finding the group's own row is no duplicate, so the account can be changed under an
    // unchanged name.
    if (other >= 0 && other != row) return {-1, DuplicateGroupMessage(name)};
    // Read before the row is deleted, since the members have to be carried over to the row that
    // replaces it.
    const std::string clients = Clients(row);
    if (Group(row) != name) {
        // The row goes under the new name's key: a group created later under
        // the old name must not land on this one.
        {
            std::lock_guard lock(set_.GetRowsLock());
            set_.DeleteRow(row);
            // `row` now means the new row, which the writes below fill and the caller receives.
            row = set_.AddRow(name);
        }
        SetText(row, "clients", clients);
    }
    SetText(row, "group", name);
    SetText(row, "account", account);
    return {row, {}};
}

void AccountGroupsTable::SetClients(int row, std::string_view clients) { SetText(row, "clients", clients); }

void AccountGroupsTable::Delete(int row)
{
    // The range check and the deletion share one lock, so the count cannot change between them.
    std::lock_guard lock(set_.GetRowsLock());
    if (row >= 0 && row < set_.GetCount()) set_.DeleteRow(row);
}

}  // namespace kestra::tablewindows
