// Account groups: the "AccountGroups" table (one row per group: "group",
// "account", "clients"), its "clients" text of code "@" account pairs joined
// by ",", and the rules the account-group dialog keeps: one account per client
// in a group, group names unique, a renamed group's row keyed by its new name
// so that a later group under the old name gets a row of its own.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTRowSet;

namespace kestra::tablewindows {

struct GroupMember {
    std::string code;
    std::string account;
    bool operator==(const GroupMember&) const = default;
};

std::vector<GroupMember> ParseGroupClients(std::string_view text);
std::string FormatGroupClients(const std::vector<GroupMember>& members);

// The members as listed: the "clients" text of the first item of each client
// and the positions of the items left out (a second account of a client).
struct GroupMembers {
    std::string clients;
    std::vector<int> conflicts;
};
GroupMembers CollectGroupMembers(const std::vector<GroupMember>& listed);
// The warning naming the items left out (Windows-1251).
std::string ConflictWarning(const std::vector<std::string>& itemTexts);
std::string DuplicateGroupMessage(std::string_view name);

inline constexpr int kMaxGroupName = 50;

class AccountGroupsTable {
public:
    explicit AccountGroupsTable(CTRowSet& set) : set_(set) {}

    // The row whose "group" is `name` exactly; -1 when none.
    int Find(std::string_view name) const;
    std::string Group(int row) const { return Text(row, "group"); }
    std::string Account(int row) const { return Text(row, "account"); }
    std::string Clients(int row) const { return Text(row, "clients"); }
    int Count() const;

    // The new row, or the message refusing the name (empty name or over
    // the length limit: nullopt row and empty message).
    struct Result {
        int row = -1;
        std::string error;
    };
    Result Create(std::string_view name, std::string_view account);
    // Renames and re-accounts a group; its row is keyed by the new name.
    Result Change(int row, std::string_view name, std::string_view account);
    void SetClients(int row, std::string_view clients);
    void Delete(int row);

private:
    std::string Text(int row, std::string_view column) const;
    void SetText(int row, std::string_view column, std::string_view text);

    CTRowSet& set_;
};

}  // namespace kestra::tablewindows
