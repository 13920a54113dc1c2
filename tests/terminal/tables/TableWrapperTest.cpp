/*
 * Checks how columns are found by name through references and wrappers, and how member positions
 * are totalled per account group. The first tests bind references to a row set and watch when a
 * name turns into an index. The GroupPositions tests fill one table with positions and another
 * with groups, then run the processor with a callback that builds the member-to-group map from the
 * group rows. The totals land in a third row set, which is read back as sorted text lines. Columns
 * have to be in place before rows are filled by column name.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/GroupPositions.h"
#include "terminal/tables/TableUpdateHook.h"
#include "terminal/tables/TableWrapper.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// A table with rows that records the updates it is given.
class RowsTable : public CTableProcess {
public:
    CTRowSet* GetRowSet() const override { return &rows; }
    // Copies the text into a string at once, so a recorded update outlives the buffer it came in.
    // A null buffer is passed to the base class but leaves no record.
    int ApplyUpdate(CAutoBuffer* buffer) override
    {
        CTableProcess::ApplyUpdate(buffer);
        if (buffer) updates.emplace_back(buffer->View());
        return 1;
    }
    // Mutable because GetRowSet is const and still hands out a pointer that callers write through.
    mutable CTRowSet rows;
    std::vector<std::string> updates;
};

TEST(TableColumnRef, ResolvesOnFirstUseAndLooksAgainWhileMissing)
{
    CTRowSet rows;
    rows.GetHeader().AddColumn("A", 4, kKindText, -1);
    TableColumnRef ref("B");
    EXPECT_EQ(ref.GetIndex(), -1);  // not bound yet
    ref.Bind(nullptr, &rows);
    // Binding succeeds without the column: "B" is not in the header yet, so the reference stays
    // unresolved, a write is dropped without an exception, and reads give an empty text and 0.
    EXPECT_FALSE(ref.Resolve());
    rows.AddRow("k");
    CTRow& row = *rows.GetRow(0);
    ref.SetValue(row, "ignored");
    EXPECT_EQ(ref.GetText(row), "");
    EXPECT_EQ(ref.GetInt(row), 0);

    // No new Bind is needed: the next GetIndex searches the header again and finds "B" at 1, after
    // "A" at 0.
    rows.GetHeader().AddColumn("B", 8, kKindInteger, -1);
    EXPECT_EQ(ref.GetIndex(), 1);
    // The text goes through the cleaning of the column's kind, so an integer "0042" is stored as
    // "42".
    ref.SetValue(row, "0042");
    EXPECT_EQ(ref.GetText(row), "42");
    EXPECT_EQ(ref.GetInt(row), 42);
    EXPECT_EQ(ref.GetDisplayText(row), "42");

    // Once found, the index is kept.
    rows.GetHeader().Clear();
    // "B" now sits at 0, but the reference still answers 1. Clearing and refilling a header does
    // not reset a resolved reference.
    rows.GetHeader().AddColumn("B", 8, kKindInteger, -1);
    EXPECT_EQ(ref.GetIndex(), 1);
}

TEST(VirtualTable, AddingAColumnThatExistsReusesIt)
{
    CTRowSet rows;
    rows.GetHeader().AddColumn("NETTO", "Old", 9, kKindAmount, false, -1);
    VirtualTable table(&rows);
    ComputedColumnRef existing("NETTO", "New");
    ComputedColumnRef fresh("EXTRA", "Extra");
    // The column already in the header wins: the caption "New" and the integer kind passed here
    // are dropped, and the reference just takes index 0.
    EXPECT_EQ(table.AddColumn(existing, kKindInteger), 0);
    EXPECT_EQ(existing.GetIndex(), 0);
    EXPECT_EQ(rows.GetHeader().GetColumnCount(), 1);
    EXPECT_EQ(rows.GetHeader().GetColumn(0)->GetCaption(), "Old");
    EXPECT_EQ(rows.GetHeader().GetColumn(0)->GetKind(), kKindAmount);

    // A missing column is appended. The caller gave its caption and kind; the width of 17, the
    // visibility and the key order of -1 come from AddColumn.
    EXPECT_EQ(table.AddColumn(fresh, kKindInteger), 1);
    const CTColumn& added = *rows.GetHeader().GetColumn(1);
    EXPECT_EQ(added.GetCaption(), "Extra");
    EXPECT_EQ(added.GetWidth(), 17);
    EXPECT_EQ(added.GetKind(), kKindInteger);
    EXPECT_TRUE(added.IsVisible());
    EXPECT_EQ(added.GetKeyOrder(), -1);
    EXPECT_EQ(fresh.GetWrapper(), &table);
}

TEST(TableWrapper, RowsAndTheOwnedTable)
{
    CTRowSet rows;
    TableWrapper over(&rows);
    EXPECT_THROW(over.GetRow(0), std::invalid_argument);
    // A wrapper over a bare row set has no table to hand the text to, so loading reports failure
    // instead of throwing.
    EXPECT_FALSE(over.LoadFromText("x\n"));
    EXPECT_THROW(TableWrapper(std::make_unique<CTableProcess>()), std::invalid_argument);

    auto table = std::make_unique<RowsTable>();
    // The pointer is taken before the move empties the unique_ptr. It stays usable while the
    // wrapper, which now owns the table, is alive.
    RowsTable* raw = table.get();
    TableWrapper owning(std::move(table));
    EXPECT_EQ(owning.GetRowSet(), &raw->rows);
    EXPECT_TRUE(owning.LoadFromText("SBER^1\n\x01\n5\n"));
    // Stops the test here if nothing was recorded, as the next line indexes the vector. The whole
    // text arrives as one update, control character included.
    ASSERT_EQ(raw->updates.size(), 1u);
    EXPECT_EQ(raw->updates[0], "SBER^1\n\x01\n5\n");
}

// "MEMBERSPOSITIONS" rows and the account groups, run through the group
// positions processor.
class GroupPositions : public ::testing::Test {
protected:
    RowsTable source;
    CTRowSet groupRows;
    CTRowSet target;

    void SetUp() override
    {
        CTHeader& h = groupRows.GetHeader();
        h.AddColumn("group", 20, kKindText, -1);
        h.AddColumn("account", 12, kKindText, -1);
        h.AddColumn("clients", 200, kKindText, -1);
    }
    void Columns(bool withCurrCode)
    {
        CTHeader& h = source.rows.GetHeader();
        for (const char* name : {"MEMBERID", "MEMBERNAME"})
            h.AddColumn(name, 12, kKindText, -1);
        if (withCurrCode) h.AddColumn("CURRCODE", 4, kKindText, -1);
        for (const char* name : {"ETC_SECCODE", "ETC_SECNAME"})
            h.AddColumn(name, 12, kKindText, -1);
        for (const char* name :
             {"OPENBAL", "CURRENTPOS", "PLANNEDPOSBUY", "PLANNEDPOSSELL", "ORDERBUY", "ORDERSELL", "NETTO"})
            h.AddColumn(name, 12, kKindInteger, -1);
    }
    // Adds a group whose name is both the row key and the "group" text. Clients are "member@code"
    // items separated by commas; blanks after a comma are allowed.
    void Group(const char* name, const char* clients)
    {
        const int i = groupRows.AddRow(name);
        groupRows.GetRow(i)->SetTextByName("group", name);
        groupRows.GetRow(i)->SetTextByName("clients", clients);
    }
    // open balance and current position; the other totals are 1 each.
    void Position(const char* member, const char* code, const char* security, int openBal, int current)
    {
        // Member, code and security together make the key, for example "M1SURSBER", so positions
        // that differ in one of them get rows of their own.
        const int i = source.rows.AddRow(std::string(member) + code + security);
        CTRow& row = *source.rows.GetRow(i);
        row.SetTextByName("MEMBERID", member);
        row.SetTextByName("CURRCODE", code);
        row.SetTextByName("ETC_SECCODE", security);
        row.SetTextByName("ETC_SECNAME", std::string("Name of ") + security);
        row.SetTextByName("OPENBAL", std::to_string(openBal));
        row.SetTextByName("CURRENTPOS", std::to_string(current));
        // With 1 in each row, a summed NETTO tells how many positions went into a total.
        for (const char* name : {"PLANNEDPOSBUY", "PLANNEDPOSSELL", "ORDERBUY", "ORDERSELL", "NETTO"})
            row.SetTextByName(name, "1");
    }
    // key: GROUPNAME ETC_SECCODE ETS_SECNAME OPENBAL CURRENTPOS NETTO (stored texts)
    std::vector<std::string> Run()
    {
        GroupMembersPositionsUpdateProcessor processor(&target, [this] { return BuildGroupClientsMap(groupRows); });
        processor.Process(source, {});
        // If the first run's totals were kept, an opening balance of 4000 would come out as 8000
        // here.
        processor.Process(source, {});  // recomputed from scratch every time
        std::vector<std::string> lines;
        target.ForEachSortedRow(0, [&](const CTRow& row) {
            std::string line = row.GetKey() + ":";
            // The result names its security name column ETS_SECNAME, while the source column is
            // ETC_SECNAME.
            for (const char* name : {"GROUPNAME", "ETC_SECCODE", "ETS_SECNAME", "OPENBAL", "CURRENTPOS", "NETTO"})
                line += " " + *row.GetTextByName(name);
            lines.push_back(line);
            return true;
        });
        return lines;
    }
};

TEST_F(GroupPositions, TotalsPerGroupAndInstrument)
{
    Columns(true);
    Group("G1", "M1@SUR, M2@SUR,M3@USD");
    Group("G2", "M1@SUR");
    Position("M1", "SUR", "SBER", 1500, 10);  // in G1 and G2
    Position("M2", "SUR", "SBER", 2500, -4);  // G1 again: summed with M1
    Position("M3", "USD", "GAZP", 7, 3);      // not SUR: no decimals
    Position("M3", "SUR", "GAZP", 100, 100);  // M3's money: in G1, the first group naming M3
    Position("M9", "SUR", "SBER", 100, 100);  // in no group
    // Keys are "group|security". For G1 and SBER, 1500 + 2500 gives 4000.00 and 10 - 4 gives 6.00.
    // GAZP adds 7 + 100 and 3 + 100 and stays without decimals, although its second position is in
    // SUR.
    EXPECT_EQ(Run(), (std::vector<std::string>{
                         "G1|GAZP: G1 GAZP Name of GAZP 107 103 2",
                         "G1|SBER: G1 SBER Name of SBER 4000.00 6.00 2.00",
                         "G2|SBER: G2 SBER Name of SBER 1500.00 10.00 1.00",
                     }));
    const CTHeader& header = target.GetHeader();
    ASSERT_EQ(header.GetColumnCount(), 10);
    EXPECT_EQ(header.GetColumn(0)->GetCaption(), W("Общий счет"));
    EXPECT_EQ(header.GetColumn(9)->GetCaption(), W("Нетто"));
    EXPECT_EQ(header.GetColumn(3)->GetKind(), kKindInteger);
}

TEST_F(GroupPositions, NothingWithoutGroupsOrWithoutCurrencyCodes)
{
    Columns(true);
    Position("M1", "SUR", "SBER", 1, 1);
    EXPECT_TRUE(Run().empty());

    RowsTable noCurrency;
    CTHeader& h = noCurrency.rows.GetHeader();
    h.AddColumn("MEMBERID", 12, kKindText, -1);
    h.AddColumn("ETC_SECCODE", 12, kKindText, -1);
    noCurrency.rows.AddRow("x");
    // M1 does belong to G1 below, so the empty result comes from the missing CURRCODE column and
    // not from a missing group.
    noCurrency.rows.GetRow(0)->SetText(0, "M1");
    Group("G1", "M1@SUR");
    GroupMembersPositionsUpdateProcessor processor(&target, [this] { return BuildGroupClientsMap(groupRows); });
    processor.Process(noCurrency, {});
    EXPECT_EQ(target.GetCount(), 0);
}

TEST(GroupClientsMap, NamesEachMemberAndCodeOnce)
{
    CTRowSet groups;
    groups.GetHeader().AddColumn("clients", 100, kKindText, -1);
    groups.AddRow("a");
    groups.GetRow(0)->SetText(0, "M1@C1");
    EXPECT_TRUE(BuildGroupClientsMap(groups).empty());  // no "group" column

    groups.GetHeader().AddColumn("group", 10, kKindText, -1);
    groups.GetRow(0)->SetText(1, "A");
    groups.AddRow("b");
    // "M1@C1" is named twice in the row, yet B is listed once under C1. Groups follow the order of
    // their rows, hence A before B.
    groups.GetRow(1)->SetText(0, "M1@C1,M1@C2,M1@C1");
    groups.GetRow(1)->SetText(1, "B");
    const GroupClientsMap map = BuildGroupClientsMap(groups);
    EXPECT_EQ(map.at("M1").at("C1"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(map.at("M1").at("C2"), (std::vector<std::string>{"B"}));
    // No client item names SUR. The map adds that code for the member itself, holding the first
    // group that names it, which is how M3's SUR position reaches G1 in the totals test.
    EXPECT_EQ(map.at("M1").at("SUR"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
