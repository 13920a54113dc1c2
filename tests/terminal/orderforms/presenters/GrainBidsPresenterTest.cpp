// The grain bids window's presenter over a real grain order book: the
// condition it writes into the book, and its entry when the book goes.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/GrainBidsPresenter.h"
#include "terminal/tables/CTableData.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeView;
namespace b = ids::bids;

// Three offers: WHT3 sold at E1 and E2, BRL2 bought at E1. The row key joins the four values, so
// the first is "WHT3E1S4500", and no two rows here share one. The counts expected below (3 and 1)
// rest on these rows.
std::shared_ptr<CTableData> MakeBook()
{
    auto book = std::make_shared<CTableData>(kGrainBookTable);
    CTHeader& header = book->GetRowSet()->GetHeader();
    // The last argument is the column's position, and a condition names columns by it: 2 is the
    // side, 1 the elevator, 3 the price, 0 the instrument. The widths set the padding, so "E1"
    // becomes 12 characters and a price of 100 becomes "0000000100". Changing either breaks the
    // texts in ConditionText.
    header.AddColumn("ETC_SECCODE", 12, 0, 0);
    header.AddColumn("ETC_ELEVATOR", 12, 0, 1);
    header.AddColumn("ETC_BUYSELL", 1, 0, 2);
    header.AddColumn("ETC_PRICE", 10, 1, 3);
    const char* rows[][4] = {{"WHT3", "E1", "S", "4500"}, {"WHT3", "E2", "S", "4700"}, {"BRL2", "E1", "B", "90"}};
    for (auto& r : rows)
        AddRow(*book->GetRowSet(), std::string(r[0]) + r[1] + r[2] + r[3],
               {{"ETC_SECCODE", r[0]}, {"ETC_ELEVATOR", r[1]}, {"ETC_BUYSELL", r[2]}, {"ETC_PRICE", r[3]}});
    return book;
}

// Counts the rows whose mark is set, which is how a filter's result shows. The lock is held over
// the whole loop, so the count and the rows read belong to one state of the table.
int Shown(const CTableData& book)
{
    std::lock_guard lock(book.GetRowSet()->GetRowsLock());
    int shown = 0;
    for (int i = 0; i < book.GetRowSet()->GetCount(); ++i)
        shown += book.GetRowSet()->GetRow(i)->GetMark() ? 1 : 0;
    return shown;
}

// The form is bound to the view and the services, so both are declared before it and outlive it.
// It sits in a unique_ptr because one test closes it while the book lives on.
struct BidsFixture {
    test::AllBoardsServices services;
    FakeView view;
    std::shared_ptr<CTableData> book = MakeBook();
    std::unique_ptr<GrainBidsPresenter> form = std::make_unique<GrainBidsPresenter>(view, services);

    BidsFixture()
    {
        services.serverProcesses[kGrainBookTable] = book;
        CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_seccode"}});
        AddRow(securities, "ZRNOWHT3", {{"etc_shortname", W("Пшеница")}, {"etc_seccode", "WHT3"}}).SetMark(1);
        AddRow(securities, "ZRNOBRL2", {{"etc_shortname", W("Ячмень")}, {"etc_seccode", "BRL2"}}).SetMark(1);
        services.enumerations["ZernoElevator"].SetEntry("E1", W("Южный"));
        services.enumerations["ZernoElevator"].SetEntry("E2", W("Северный"));
    }
};

TEST(GrainBids, ConditionText)
{
    const auto book = MakeBook();
    const CTHeader& header = book->GetRowSet()->GetHeader();
    // Values in the columns' fixed-width forms: texts filled with blanks,
    // numbers with zeros.
    struct Case {
        GrainBidsChoice choice;
        std::string text;
    };
    // The first number of a choice is the direction, 2 for "S" and 1 for "B". The literals are
    // split after \x03 where a hexadecimal digit follows: joined, "\x03E1" would read as one
    // longer escape.
    const Case cases[] = {
        {{}, ""},
        {{2, "", "E1", ">=", "100", ""},
         "2 = \x03S\x03 & 1 = \x03"
         "E1          \x03 & 3 >= \x03"
         "0000000100\x03"},
        {{0, "", "", "<=", "", ""}, ""},  // an operator without a price
        {{1, "A", "", "", "", "WHT3"},
         "2 = \x03"
         "B\x03 & 0 = \x03WHT3        \x03"},  // no "ETC_TYPE" column
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrainBidsCondition(header, c.choice), c.text) << c.text;
}

// Entry 0 of each list stands for no restriction, so the untouched form gives an empty condition
// and all three rows stay marked.
TEST(GrainBids, EmptyChoiceRestrictsNothing)
{
    BidsFixture f;
    f.form->InitialUpdate();
    EXPECT_EQ(f.view.Items(b::kInstrument),
              (std::vector<std::string>{W("(все инструменты)"), W("Пшеница"), W("Ячмень")}));
    EXPECT_EQ(f.view.Items(b::kElevator), (std::vector<std::string>{W("(все)"), W("Южный"), W("Северный")}));
    EXPECT_EQ(f.view.Text(b::kDirection), W("(все)"));
    EXPECT_EQ(f.form->Condition(), "");
    EXPECT_EQ(Shown(*f.book), 3);
}

TEST(GrainBids, ApplyFiltersTheBookAndClosingLeavesIt)
{
    BidsFixture f;
    f.form->InitialUpdate();
    // Entry 0 is "all", so 1 is elevator E1 and direction 2 is "S". Only the WHT3 row at 4500
    // meets both.
    f.view.combos[b::kElevator].selection = 1;
    f.view.combos[b::kDirection].selection = 2;
    EXPECT_EQ(Shown(*f.book), 3) << "a choice alone changes nothing";
    f.form->OnCommand(b::kApply);
    EXPECT_EQ(Shown(*f.book), 1);
    f.form.reset();
    EXPECT_EQ(Shown(*f.book), 1) << "the book is not filtered again at once";
    f.book->RefilterRows(true);
    EXPECT_EQ(Shown(*f.book), 3);
}

TEST(GrainBids, ReleasedBookIsLetGoAndAReopenedOneFiltered)
{
    BidsFixture f;
    f.form->InitialUpdate();
    EXPECT_TRUE(f.form->HasEntry());
    f.services.serverProcesses.erase(kGrainBookTable);
    // The services' map and the fixture both own the book. Dropping just one of them would keep it
    // alive, and the entry would not be seen to go.
    f.book.reset();
    EXPECT_FALSE(f.form->HasEntry());
    // Entry 2 is BRL2, after "all" and WHT3. The choice survives the apply without a book and
    // later leaves one row of the reopened one.
    f.view.combos[b::kInstrument].selection = 2;
    f.form->OnCommand(b::kApply);  // nothing to filter
    auto reopened = MakeBook();
    f.services.serverProcesses[kGrainBookTable] = reopened;
    f.form->OnCommand(b::kApply);
    EXPECT_TRUE(f.form->HasEntry());
    EXPECT_EQ(Shown(*reopened), 1);
}

TEST(GrainBids, WithoutABookTheListsStayEmpty)
{
    BidsFixture f;
    // The book has to be gone before InitialUpdate, which fills the lists only when it finds one,
    // although the dictionaries are there.
    f.services.serverProcesses.clear();
    f.form->InitialUpdate();
    EXPECT_TRUE(f.view.Items(b::kInstrument).empty());
    EXPECT_TRUE(f.view.Items(b::kElevator).empty());
    f.form->OnCommand(b::kApply);
    EXPECT_FALSE(f.form->HasEntry());
}

}  // namespace
}  // namespace kestra::orderforms
