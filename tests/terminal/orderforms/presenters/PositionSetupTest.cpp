// The position set-up form's rules: the opening and its change computed as
// exact decimals, the row a choice names, and the command's argument.
#include <gtest/gtest.h>

#include "terminal/orderforms/presenters/PositionSetup.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orderforms {
namespace {

// Both functions take and give texts. The result has two decimals in each case here, however many
// the inputs carry: an opening of 1000.5 over 1000 is a change of 0.50, and 800 over 1000 is
// -200.00.
TEST(PositionSetup, OpeningAndChangeFollowEachOther)
{
    struct Case {
        const char* current;
        const char* opening;
        const char* change;
    };
    // Typing the opening shows the change, and typing the change shows the opening.
    const Case fromOpening[] = {
        {"1000", "1000.5", "0.50"}, {"1000", "800", "-200.00"}, {"123456789.12", "123456790.12", "1.00"},
        {"", "5,25", "5.25"},       {"0.10", "0.30", "0.20"},
    };
    // An empty current opening counts as zero and a comma is taken as the decimal mark, so 5,25
    // over nothing is a change of 5.25.
    for (const Case& c : fromOpening)
        EXPECT_EQ(ChangeFromOpening(c.current, c.opening), c.change) << c.current << " " << c.opening;
    // An empty change counts as zero and still gives the opening with two decimals. Adding 0.01 to
    // 999999999999.99 has to carry through all its digits into a thirteenth before the point.
    const Case fromChange[] = {
        {"1000", "800.00", "-200"},
        {"123456789.12", "123456790.12", "1.00"},
        {"999999999999.99", "1000000000000.00", "0.01"},
        {"1000", "1000.00", ""},
    };
    for (const Case& c : fromChange)
        EXPECT_EQ(OpeningFromChange(c.current, c.change), c.opening) << c.current << " " << c.change;
    // Blanks inside the number go as well as those at its ends.
    EXPECT_EQ(WithoutBlanks(" 1 000 000.50 "), "1000000.50");
}

TEST(PositionSetup, CommandArgument)
{
    struct Case {
        PositionChoice choice;
        const char* opening;
        const char* credit;
        const char* golden;
    };
    // The argument is the letter c, then the choice's three texts, the opening and the credit
    // joined by ^. The flag leaves the layout as it is, and an empty field keeps its separator:
    // with no credit the text ends in ^.
    const Case cases[] = {
        {{"MC001", "SUR", "EQTV", false}, "123456790.12", "500", "cMC001^SUR^EQTV^123456790.12^500"},
        {{"MC001", "L01-00000F00", "SBER", true}, "-10", "", "cMC001^L01-00000F00^SBER^-10^"},
        {{"MC001", "", "", true}, "1", "2", "cMC001^^^1^2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionSetupArgument(c.choice, c.opening, c.credit), c.golden);
}

TEST(PositionSetup, FindsTheRowOfTheChoice)
{
    CTRowSet rows;
    for (const char* name : {"MEMBERID", "CURRCODE", "ETC_SECCODE", "OPENBAL"})
        rows.GetHeader().AddColumn(name, 12, kestra::tables::kKindText, -1);
    auto add = [&](const char* member, const char* currency, const char* security) {
        // The three texts make up the row's key and are also set in their own columns. OPENBAL
        // stays unset, as finding a row does not need it.
        CTRow& row = *rows.GetRow(rows.AddRow(std::string(member) + currency + security));
        row.SetTextByName("MEMBERID", member);
        row.SetTextByName("CURRCODE", currency);
        row.SetTextByName("ETC_SECCODE", security);
        return &row;
    };
    // The pointers are compared after further rows are added, so a row has to keep its address
    // while the set grows.
    const CTRow* roubles = add("MC001", "SUR", "EQTV");
    const CTRow* dollars = add("MC001", "SUR", "EUSD");
    const CTRow* shares = add("MC001", "L01", "SBER");
    // The first two rows share member and currency, so the security alone tells them apart.
    EXPECT_EQ(FindPositionRow(&rows, {"MC001", "SUR", "EQTV", false}), roubles);
    EXPECT_EQ(FindPositionRow(&rows, {"MC001", "SUR", "EUSD", false}), dollars);
    EXPECT_EQ(FindPositionRow(&rows, {"MC001", "L01", "SBER", true}), shares);
    EXPECT_EQ(FindPositionRow(&rows, {"MC001", "", "SBER", true}), nullptr);  // no account chosen
    EXPECT_EQ(FindPositionRow(&rows, {"MC001", "L01", "", true}), nullptr);   // no instrument chosen
    EXPECT_EQ(FindPositionRow(&rows, {"", "SUR", "EQTV", false}), nullptr);
    EXPECT_EQ(FindPositionRow(&rows, {"mc001", "SUR", "EQTV", false}), nullptr);  // exact
    // With no row set the answer is null, the same as when no row fits.
    EXPECT_EQ(FindPositionRow(nullptr, {"MC001", "SUR", "EQTV", false}), nullptr);
}

}  // namespace
}  // namespace kestra::orderforms
