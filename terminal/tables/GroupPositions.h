// The computed table of member positions totalled by account group and
// instrument, recomputed from "MEMBERSPOSITIONS" after each of its merges.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/TableWrapper.h"
#include "terminal/tables/UpdateProcessor.h"

// Member id -> position code -> the names of the account groups naming that
// pair, in row order.
using GroupClientsMap =
    std::map<std::string, std::map<std::string, std::vector<std::string>, std::less<>>, std::less<>>;

// One "member@code" item of a group's "clients" text; an item without '@' is
// a member with an empty code.
struct GroupClientPair {
    std::string client;
    std::string code;
};
std::vector<GroupClientPair> SplitGroupClients(std::string_view clients);

// From the account-group rows: each row's "group" display text and its
// "clients" text. The first group naming a member also gets the member's
// money positions ("SUR"), so that they are counted once. Empty when the rows
// have no "group" column.
GroupClientsMap BuildGroupClientsMap(const CTRowSet& accountGroups);

// The filter of a group's positions window over "MEMBERSPOSITIONS": per
// member of the group (in ascending order) its money positions and its
// listed codes. Values are written in the fixed-width form the filter
// compares cells in (padded to the column's width); a group that is missing
// or names no member gives a filter no row passes.
std::string BuildGroupPositionsFilter(const CTRowSet& positions, const CTRowSet& accountGroups, std::string_view group);

// The server table of member positions, read by column name.
class MembersPositionsTable : public TableWrapper {
public:
    enum Field {
        kMemberId,
        kMemberName,
        kCurrCode,
        kSecCode,
        kSecName,
        kOpenBal,
        kCurrentPos,
        kPlannedPosBuy,
        kPlannedPosSell,
        kOrderBuy,
        kOrderSell,
        kNetto,
        kFieldCount
    };
    explicit MembersPositionsTable(CTRowSet* rows);
    TableColumnRef& Column(Field field) { return Use(m_columns[field]); }

private:
    std::array<TableColumnRef, kFieldCount> m_columns;
};

// The group positions table: one row per account group and instrument.
class GroupMembersPositionsTable : public VirtualTable {
public:
    enum Field {
        kGroupName,
        kSecCode,
        kSecName,
        kOpenBal,
        kCurrentPos,
        kPlannedPosBuy,
        kPlannedPosSell,
        kOrderBuy,
        kOrderSell,
        kNetto,
        kFieldCount
    };
    static constexpr int kTotalCount = 7;  // kOpenBal..kNetto
    // Adds the computed columns to the rows (an existing column is reused).
    explicit GroupMembersPositionsTable(CTRowSet* rows);
    TableColumnRef& Column(Field field) { return Use(m_columns[field]); }

private:
    std::vector<ComputedColumnRef> m_columns;
};

class GroupMembersPositionsUpdateProcessor : public UpdateProcessor {
public:
    using GroupsSource = std::function<GroupClientsMap()>;
    // target: the group table's rows; groups: the current account-group map
    // (the data store builds it from its account-group rows).
    GroupMembersPositionsUpdateProcessor(CTRowSet* target, GroupsSource groups);
    // Rebuilds every group row from the source's rows; the changed rows are not read.
    void Process(CTableProcess& source, const ChangedRows& changedRows) override;

private:
    CTRowSet* m_target;
    GroupMembersPositionsTable m_table;
    GroupsSource m_groups;
};
