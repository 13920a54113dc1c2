// The account groups behind the group positions: the member -> code ->
// groups map of the summary table, and the filter of a group's positions
// window, matched by the table filter against "MEMBERSPOSITIONS" rows whose
// cells it compares in their fixed-width form.
#include <gtest/gtest.h>

#include <memory>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/GroupPositions.h"
#include "terminal/tables/TableFilter.h"
#include "terminal/tables/ValueKinds.h"

namespace {

using kestra::tables::kKindText;
using Groups = std::vector<std::string>;

std::unique_ptr<CTRowSet> GroupRows(std::vector<std::pair<const char*, const char*>> groups)
{
    auto owned = std::make_unique<CTRowSet>();
    CTRowSet& rows = *owned;
    rows.GetHeader().AddColumn("group", 20, kKindText, -1);
    rows.GetHeader().AddColumn("clients", 200, kKindText, -1);
    for (const auto& [name, clients] : groups) {
        CTRow& row = *rows.GetRow(rows.AddRow(name));
        row.SetTextByName("group", name);
        row.SetTextByName("clients", clients);
    }
    return owned;
}

TEST(GroupClientsMap, FirstGroupOfAMemberHoldsItsMoney)
{
    const auto groupRows = GroupRows({{"G1", "A@USD,B@L01"}, {"G2", "A@EUR,C"}, {"G3", "A@USD"}});
    const GroupClientsMap map = BuildGroupClientsMap(*groupRows);
    EXPECT_EQ(map.at("A").at("USD"), (Groups{"G1", "G3"}));
    EXPECT_EQ(map.at("A").at("SUR"), (Groups{"G1"}));  // not G2 nor G3: met first in G1
    EXPECT_EQ(map.at("A").at("EUR"), (Groups{"G2"}));
    EXPECT_EQ(map.at("B").at("SUR"), (Groups{"G1"}));
    EXPECT_EQ(map.at("B").at("L01"), (Groups{"G1"}));
    EXPECT_EQ(map.at("C").at(""), (Groups{"G2"}));  // without '@': no code
    EXPECT_EQ(map.at("C").at("SUR"), (Groups{"G2"}));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("A").size(), 3u);
}

struct GroupFilter : ::testing::Test {
    GroupFilter()
    {
        CTHeader& h = positions.GetHeader();
        h.AddColumn("ETC_SECCODE", 12, kKindText, -1);
        h.AddColumn("MEMBERID", 5, kKindText, -1);
        h.AddColumn("CURRCODE", 12, kKindText, -1);
    }
    void Position(const char* member, const char* currency)
    {
        CTRow& row = *positions.GetRow(positions.AddRow(std::string(member) + "|" + currency));
        row.SetTextByName("MEMBERID", member);
        row.SetTextByName("CURRCODE", currency);
        row.SetTextByName("ETC_SECCODE", "SBER");
    }
    // The keys of the rows the group's filter lets through.
    std::vector<std::string> Shown(const CTRowSet& groups, std::string_view group)
    {
        const auto filter = TableFilter::Parse(BuildGroupPositionsFilter(positions, groups, group));
        std::vector<std::string> keys;
        if (!filter) return {"(no filter)"};
        positions.ForEachRow([&](const CTRow& row) {
            if (filter->Match(row, positions.GetHeader())) keys.push_back(row.GetKey());
        });
        return keys;
    }
    CTRowSet positions;
};

TEST_F(GroupFilter, TextOfAGroup)
{
    const auto groupRows = GroupRows({{"G", "B@L01,A@USD,A@EUR"}, {"Empty", ""}});
    const std::string sur = "SUR" + std::string(9, ' ');
    const std::string golden = "(1=\x03"
                               "A    \x03&(2=\x03" +
                               sur +
                               "\x03|2=\x03USD         \x03|2=\x03"
                               "EUR         \x03))|"
                               "(1=\x03"
                               "B    \x03&(2=\x03" +
                               sur + "\x03|2=\x03L01         \x03))";
    EXPECT_EQ(BuildGroupPositionsFilter(positions, *groupRows, "G"), golden);
    EXPECT_EQ(BuildGroupPositionsFilter(positions, *groupRows, "Empty"), "1=\x03!\x03");
    EXPECT_EQ(BuildGroupPositionsFilter(positions, *groupRows, "Missing"), "1=\x03!\x03");
    EXPECT_EQ(BuildGroupPositionsFilter(positions, *groupRows, "g"), "1=\x03!\x03");  // exact name
}

TEST_F(GroupFilter, WindowShowsOnlyItsGroupsClients)
{
    Position("A", "SUR");
    Position("A", "USD");
    Position("A", "CHF");  // a code the group does not list for A
    Position("B", "SUR");
    Position("B", "L01");
    Position("C", "SUR");  // in the other group only
    Position("ABCDEF", "SUR");
    const auto groupRows = GroupRows({{"G", "A@USD,B@L01"}, {"H", "C@USD,A@USD"}, {"Long", "ABCDEF@X"}});
    EXPECT_EQ(Shown(*groupRows, "G"), (std::vector<std::string>{"A|SUR", "A|USD", "B|SUR", "B|L01"}));
    // A member of two groups shows its money in both windows.
    EXPECT_EQ(Shown(*groupRows, "H"), (std::vector<std::string>{"A|SUR", "A|USD", "C|SUR"}));
    EXPECT_EQ(Shown(*groupRows, "Long"), (std::vector<std::string>{"ABCDEF|SUR"}));  // longer names stay whole
    EXPECT_TRUE(Shown(*groupRows, "Missing").empty());
}

}  // namespace
