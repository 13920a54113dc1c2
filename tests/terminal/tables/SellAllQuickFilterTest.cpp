/*
 * Runs BuildSellAllOrders and QuickFilter on small tables built in memory. Positions fills the row
 * set that the sell-all tests pass to BuildSellAllOrders together with Orders, which answers
 * security lookups from a fixed map and records the orders and journal records it is given. The
 * filter tests fill a table through FillOrdersTable, rebuild a QuickFilter against that table's
 * header and read the outcome back as row marks through Marks. Row order matters, because orders,
 * journal records and marks are checked by index.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/QuickFilter.h"
#include "terminal/tables/SellAllOrders.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// A positions table: MEMBERID, MEMBERNAME, CURRCODE, ETC_SECCODE, ETC_SECNAME, PLANNEDPOSSELL.
class Positions {
public:
    Positions()
    {
        // The order of these names fixes the column numbers 0 to 4, with the quantity following as
        // 5; the values array in Add has to keep the same order.
        for (const char* name : {"MEMBERID", "MEMBERNAME", "CURRCODE", "ETC_SECCODE", "ETC_SECNAME"})
            set.GetHeader().AddColumn(name, name, 12, kKindText, true, -1);
        set.GetHeader().AddColumn("PLANNEDPOSSELL", "qty", 12, kKindInteger, true, -1);
    }
    // Quantities are passed as text so that a test can give digits that a double could not hold.
    // Rows are marked by default, since an unmarked row yields no order.
    void Add(const std::string& member, const std::string& currency, const std::string& code, const std::string& qty,
             int mark = 1)
    {
        auto row = std::make_unique<CTRow>(&set);
        const std::string values[] = {member, "Client " + member, currency, code, "Name " + code, qty};
        for (int i = 0; i < 6; ++i)
            row->SetText(i, values[i]);
        row->SetMark(mark);
        // The key joins member, code and currency, so one client can hold the same security on two
        // trade accounts, as C1 does on L01 and L02, under two different keys.
        set.AddRow(member + code + currency, std::move(row));
    }
    CTRowSet set;
};

class Orders final : public SellAllServices {
public:
    // The securities come from fixed rows that no reload reads again.
    ReferenceReading HoldReferenceSets() override { return {}; }
    // An unknown code gives nullopt, which the caller answers with a journal record instead of an
    // order.
    std::optional<SSellAllSecurity> FindStockSecurity(std::string_view code) override
    {
        const auto it = securities.find(std::string(code));
        if (it == securities.end()) return std::nullopt;
        return it->second;
    }
    void AddJournalRecord(const std::string& text, int type) override { journal.push_back({text, type}); }
    void SendOrder(const SSellAllOrder& order) override { sent.push_back(order); }
    std::string Param(size_t order, const std::string& name) const
    {
        for (const auto& [key, value] : sent.at(order).parameters)
            if (key == name) return value;
        return "<none>";
    }
    // The second text of each entry is the lot size: 10 sells in tens, 0 can't be divided by, and
    // 1000 is larger than the position that the skipping test gives it.
    std::map<std::string, SSellAllSecurity> securities = {{"GAZP", {"TQBRGAZP", "10", "Gazprom", "T+"}},
                                                          {"ZERO", {"TQBRZERO", "0", "Zero", "T+"}},
                                                          {"BIG", {"TQBRBIG", "1000", "Big", "T+"}}};
    std::vector<std::pair<std::string, int>> journal;
    std::vector<SSellAllOrder> sent;
};

TEST(SellAllTest, SellsWholeLotsRoundedDown)
{
    Positions p;
    p.Add("C1", "L01", "GAZP", "257");
    Orders orders;
    EXPECT_EQ(BuildSellAllOrders(p.set, "", "", orders), 1);
    ASSERT_EQ(orders.sent.size(), 1u);
    EXPECT_EQ(orders.Param(0, "Volume"), "25");  // 257 / 10 lots, never 26
    EXPECT_EQ(orders.Param(0, "SecurityKey"), "TQBRGAZP");
    EXPECT_EQ(orders.Param(0, "Account"), "C1");
    EXPECT_EQ(orders.Param(0, "FirmAccount"), "L01");
    EXPECT_EQ(orders.Param(0, "BuySell"), "S");
    EXPECT_EQ(orders.Param(0, "MarketLimit"), "M");
    EXPECT_EQ(orders.Param(0, "ImmCancel"), " ");
    // The instrument's name comes from the security found by code, not from the row, whose own
    // name would read "Name GAZP"; the client's name does come from the row.
    EXPECT_EQ(orders.sent[0].description, W("ПРОДАТЬ ВСЕ [Gazprom - T+]. Клиент: [Client C1], Торг. счет: [L01]"));
}

// The lots are counted on the quantity as the row writes it: a position past
// what a double holds to the piece still sells every whole lot it has, and
// one a hair short of three lots sells two.
TEST(SellAllTest, CountsWholeLotsOnTheQuantityAsWritten)
{
    // Both quantities go wrong if read as a double. The first would become 90071992547409984 and
    // lose a lot, giving 9007199254740998; the second would round to 30 and sell three lots
    // instead of two.
    struct Case {
        const char *quantity, *lots;
    } const cases[] = {
        {"90071992547409990", "9007199254740999"},  // 90 071 992 547 409 990 / 10, whole
        {"29.99999999999999999", "2"},
    };
    for (const Case& c : cases) {
        // Adds the quantity to a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.quantity);
        Positions p;
        p.Add("C1", "L01", "GAZP", c.quantity);
        Orders orders;
        ASSERT_EQ(BuildSellAllOrders(p.set, "", "", orders), 1);
        EXPECT_EQ(orders.Param(0, "Volume"), c.lots);
    }
}

TEST(SellAllTest, SkipsRowsThatCannotOrNeedNotBeSold)
{
    Positions p;
    p.Add("C1", "L01", "ZERO", "100");    // lot size 0: skipped with a journal record
    // 999 / 1000 rounds down to 0 lots, so no order goes out, and no journal record either.
    p.Add("C2", "L01", "BIG", "999");     // less than one lot
    p.Add("C3", "L01", "GAZP", "0");      // nothing to sell
    p.Add("C4", "L01", "GAZP", "50", 0);  // not selected
    p.Add("C5", "SUR", "GAZP", "50");     // money
    p.Add("C6", "L01", "EQTV", "50");     // money
    p.Add("C7", "L01", "NONE", "50");     // unknown security
    p.Add("C8", "L01", "GAZP", "30");
    Orders orders;
    EXPECT_EQ(BuildSellAllOrders(p.set, "", "", orders), 1);
    ASSERT_EQ(orders.sent.size(), 1u);
    EXPECT_EQ(orders.Param(0, "Account"), "C8");
    // Of the seven skipped rows just two are journaled, ZERO and NONE, in row order; the others
    // are passed over silently. The ASSERT stops the test before the indexing below could run past
    // the end.
    ASSERT_EQ(orders.journal.size(), 2u);
    EXPECT_THAT(orders.journal[0].first, ::testing::HasSubstr("ZERO"));
    EXPECT_EQ(orders.journal[1].first,
              W("ОШИБКА! Инструмент Name NONE (NONE) - нет описания. Заявка на продажу не отправлена."));
    EXPECT_EQ(orders.journal[1].second, 1);
}

// The filter dialog's trade account and client: a security position's
// "CURRCODE" is its trade account.
TEST(SellAllTest, FiltersCompareExactly)
{
    Positions p;
    p.Add("C1", "L01", "GAZP", "10");
    p.Add("C2", "L01", "GAZP", "10");
    p.Add("C1", "L02", "GAZP", "10");
    Orders orders;
    // An empty account or client means no restriction. With both given, a row has to match both,
    // which leaves C1 on L02 alone.
    EXPECT_EQ(BuildSellAllOrders(p.set, "L02", "C1", orders), 1);
    EXPECT_EQ(orders.Param(0, "FirmAccount"), "L02");
    // The result counts the orders of this call, here C1 and C2, while orders.sent keeps growing
    // across calls and now holds three.
    EXPECT_EQ(BuildSellAllOrders(p.set, "L01", "", orders), 2);
    EXPECT_EQ(BuildSellAllOrders(p.set, "l01", "", orders), 0);
}

// An orders table with a status and an account column.
void FillOrdersTable(CTRowSet& set, const std::vector<std::pair<std::string, std::string>>& rows)
{
    set.GetHeader().AddColumn("ETC_ACCOUNT", "acc", 12, kKindText, true, -1);
    set.GetHeader().AddColumn("ETC_STATUS", "st", 1, kKindText, true, -1);
    // A running number serves as the key, so rows with the same account and status still get
    // different keys.
    int n = 0;
    for (const auto& [account, status] : rows) {
        auto row = std::make_unique<CTRow>(&set);
        row->SetText(0, account);
        row->SetText(1, status);
        set.AddRow(std::to_string(n++), std::move(row));
    }
}

// Applies the filter and returns the marks in row order, 1 for a row that passes and 0 for one
// that doesn't.
std::vector<int> Marks(CTRowSet& set, const RowFilter& filter)
{
    set.ApplyFilterMark(&filter, false);
    std::vector<int> marks;
    for (int i = 0; i < set.GetCount(); ++i)
        marks.push_back(set.GetRow(i)->GetMark());
    return marks;
}

TEST(QuickFilterTest, OnlyActiveOrdersKeepsTheActiveStatusesOfOwnOrdersTables)
{
    CTRowSet set;
    FillOrdersTable(set, {{"A", "O"}, {"A", "M"}, {"A", "U"}, {"A", "Q"}, {"A", "T"}, {"A", "C"}});
    QuickFilter filter;
    SQuickFilterSettings settings;
    settings.onlyActiveOrders = true;
    filter.Rebuild("SHORDERS", set.GetHeader(), settings);
    // O, U, Q and T count as active; M and C are filtered out.
    EXPECT_EQ(Marks(set, filter), (std::vector<int>{1, 0, 1, 1, 1, 0}));

    // Rebuild replaces the earlier terms: the same settings that gave a status term for SHORDERS
    // leave the filter empty for another table name.
    filter.Rebuild("SECURITIES", set.GetHeader(), settings);  // not an own-orders table
    EXPECT_TRUE(filter.IsEmpty());
    settings.onlyActiveOrders = false;
    filter.Rebuild("SHORDERS", set.GetHeader(), settings);
    EXPECT_TRUE(filter.IsEmpty());
}

TEST(QuickFilterTest, TheClientTermUsesTheFirstClientColumnOrMemberInFundPlusMode)
{
    CTRowSet set;
    FillOrdersTable(set, {{"A", "O"}, {"B", "O"}});
    QuickFilter filter;
    SQuickFilterSettings settings;
    settings.clientFilter = "B";
    filter.Rebuild("SHORDERS", set.GetHeader(), settings);
    EXPECT_EQ(Marks(set, filter), (std::vector<int>{0, 1}));

    // A term compares texts without regard to case or the padding of the cell.
    for (const char* typed : {"b", " B ", "B"}) {
        settings.clientFilter = typed;
        filter.Rebuild("SHORDERS", set.GetHeader(), settings);
        EXPECT_EQ(Marks(set, filter), (std::vector<int>{0, 1})) << typed;
    }
    settings.clientFilter = "Bb";
    filter.Rebuild("SHORDERS", set.GetHeader(), settings);
    EXPECT_EQ(Marks(set, filter), (std::vector<int>{0, 0})) << "equality, not a part of the text";
    settings.onlyActiveOrders = true;  // lower-case statuses are active too
    CTRowSet lower;
    FillOrdersTable(lower, {{"a", "o"}, {"A", "m"}});
    settings.clientFilter = "A";
    filter.Rebuild("SHORDERS", lower.GetHeader(), settings);
    // Both terms have to hold: the first row passes with account "a" and status "o", while the
    // second matches the client but fails on status "m".
    EXPECT_EQ(Marks(lower, filter), (std::vector<int>{1, 0}));
    // The status term has to be off again, or it would keep the filter non-empty and hide whether
    // the client term was left out.
    settings.onlyActiveOrders = false;
    settings.clientFilter = "B";

    settings.fundPlusMode = true;  // no MEMBERID column: no client term
    filter.Rebuild("SHORDERS", set.GetHeader(), settings);
    EXPECT_TRUE(filter.IsEmpty());

    // USERID stands first but isn't taken as a client column, so the normal mode finds CLIENTID at
    // 1 and fund plus mode finds MEMBERID at 2.
    CTHeader header;
    for (const char* name : {"USERID", "CLIENTID", "MEMBERID"})
        header.AddColumn(name, 4, 0, -1);
    EXPECT_EQ(ClientFilterColumn(header, false), 1);
    EXPECT_EQ(ClientFilterColumn(header, true), 2);
}

}  // namespace
