/*
 * Checks the pair of derivatives reference tables, instruments and accounts, and the index that
 * finds an instrument's row by its code. Rows go straight into the instrument row set, and Rebuild
 * then has to run before lookups by code are made. Reset empties the tables between two loads.
 */
#include <gtest/gtest.h>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DerivativesTables.h"

using namespace kestra::tables;

namespace {

// Fills only the board in column 0 and the code in column 2; the row set takes ownership of the
// row.
void AddInstrument(CTRowSet& rows, const char* board, const char* code)
{
    auto row = std::make_unique<CTRow>(&rows);
    row->SetText(0, board);
    row->SetText(2, code);
    rows.AddRow("", std::move(row));
}

}  // namespace

TEST(DerivativesTablesTest, ColumnsAndNames)
{
    DerivativesTables tables;
    const CTHeader& info = tables.GetSecInfo().GetRowSet()->GetHeader();
    EXPECT_EQ(tables.GetSecInfo().GetTableName(), "fo_secinfo");
    EXPECT_EQ(tables.GetAccounts().GetTableName(), "fo_accounts");
    ASSERT_EQ(info.GetColumnCount(), 13);
    EXPECT_EQ(info.GetColumnName(12), "etc_pricemax");
    EXPECT_EQ(info.GetColumn(7)->GetKind(), 4);
    EXPECT_EQ(info.GetColumn(7)->GetWidth(), 9);
    EXPECT_EQ(info.GetKeyColumnCount(), 2);
    EXPECT_EQ(tables.GetAccounts().GetRowSet()->GetHeader().GetKeyColumnCount(), 0);
    // The named constants must match the column positions: 12 is the last of the 13 columns.
    EXPECT_EQ(tables.GetSecInfo().GetColumn(DerivativesSecInfoTable::kPriceMax).GetIndex(), 12);
    EXPECT_EQ(tables.GetAccounts().GetColumn(DerivativesAccountsTable::kMemberName).GetIndex(), 3);
}

// Rebuild must also work on empty tables and leave no entry from the load before, or a lookup
// would return the index of a row that is gone.
TEST(DerivativesTablesTest, ReferenceLoadWithoutInstruments)
{
    DerivativesTables tables;
    AddInstrument(*tables.GetSecInfo().GetRowSet(), "SPBF", "RIZ4");
    tables.Rebuild();
    EXPECT_EQ(tables.FindSecurityIndex("RIZ4"), 0);

    // A later reference answer that has no "fo_secinfo" block.
    tables.Reset();
    tables.Rebuild();
    EXPECT_EQ(tables.GetSecInfo().GetRowSet()->GetCount(), 0);
    EXPECT_EQ(tables.GetAccounts().GetRowSet()->GetCount(), 0);
    EXPECT_EQ(tables.GetCodeIndex().GetCount(), 0);
    EXPECT_EQ(tables.FindSecurityIndex("RIZ4"), -1);
}

// Two boards list the same code. The index keeps an entry for each of the 3 rows, and the lookup
// gives the first match in load order: RIZ4 is at rows 1 and 2, so the answer is 1. An unknown
// code gives -1.
TEST(DerivativesTablesTest, CodeIndexAfterTheLoad)
{
    DerivativesTables tables;
    CTRowSet& rows = *tables.GetSecInfo().GetRowSet();
    AddInstrument(rows, "SPBF", "SiZ4");
    AddInstrument(rows, "SPBF", "RIZ4");
    AddInstrument(rows, "SPBO", "RIZ4");
    tables.Rebuild();
    EXPECT_EQ(tables.GetCodeIndex().GetCount(), 3);
    EXPECT_EQ(tables.FindSecurityIndex("RIZ4"), 1);
    EXPECT_EQ(tables.FindSecurityIndex("SiZ4"), 0);
    EXPECT_EQ(tables.FindSecurityIndex("LKZ4"), -1);
}
