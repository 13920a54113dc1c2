// The filter dialogs' models over small account, board and instrument tables.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/AccountsFilterModel.h"
#include "terminal/tablewindows/SecuritiesFilterModel.h"

namespace kestra::tablewindows {
namespace {

// Rows of text columns; a row's mark is the last value ("1" marked).
void Fill(CTRowSet& set, const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows)
{
    // Columns are added in the order given, so a value's place in its row is also its column
    // number.
    for (const std::string& c : columns)
        set.GetHeader().AddColumn(c, 0, 0, -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The first value serves as the row's key as well as its text in column 0; the reload
        // tests rely on it to find rows again.
        set.AddRow(rows[r][0]);
        // Row r is looked up by its position, so the set must be empty when Fill is called.
        CTRow* row = set.GetRow(static_cast<int>(r));
        // Each row needs at least as many values as there are columns, or the read runs past its
        // end.
        for (std::size_t c = 0; c < columns.size(); ++c)
            row->SetText(static_cast<int>(c), rows[r][c]);
        row->SetMark(rows[r].back() == "1" ? 1 : 0);
    }
}

TEST(AccountsFilterModel, AccountsGroupTheirClientsAndChoosingStartsThemUnchosen)
{
    CTRowSet set;
    Fill(set, {"memberid", "membername", "firmaccount", "mark"},
         {{"C1", "One", "A1", "1"}, {"C2", "Two", "A2", "0"}, {"C3", "Three", "A1", "0"}, {"C4", "Four", "A3", "0"}});
    AccountsFilterModel model;
    model.Load(set, FilterMarket::Stock);
    // Four clients make three accounts, because C1 and C3 share A1; accounts are numbered in order
    // of first appearance.
    ASSERT_EQ(model.AccountCount(), 3);
    EXPECT_EQ(model.AccountText(0), "A1");
    EXPECT_EQ(model.RowsOf(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(model.ClientText(1), "C2 - A2 - Two");
    // One marked client is enough to make its account chosen: C1 brings in A1, while C3 of the
    // same account stays unchosen.
    EXPECT_TRUE(model.IsAccountChosen(0));
    EXPECT_FALSE(model.IsClientChosen(2));

    // The number is an account's, not a row's: 1 is A2, whose only client is C2 in row 1.
    model.ChooseAccounts({1});
    EXPECT_FALSE(model.IsClientChosen(1));
    // C1 was the last chosen client. Chosen accounts alone, A1 and A2 here, do not allow
    // confirming.
    model.GiveUpClients({0});
    EXPECT_FALSE(model.CanConfirm()) << "no client chosen";
    model.ChooseClients({1, 3});  // row 3's account is not chosen
    EXPECT_TRUE(model.CanConfirm());
    EXPECT_FALSE(model.IsClientChosen(3));

    // C2 is passed as the extra client and is among the clients being marked, so it is reported as
    // kept. The marks in the table are replaced: C1 loses its own and C2 gains one.
    EXPECT_TRUE(model.ApplyMarks(set, "C2").extraKept);
    EXPECT_EQ(set.GetRow(0)->GetMark(), 0);
    EXPECT_EQ(set.GetRow(1)->GetMark(), 1);
    EXPECT_FALSE(model.ApplyMarks(set, "").extraKept);
}

// The table is reloaded from the server while the dialog is open (a
// reconnect): the rows the user chose are found again by their keys.
TEST(AccountsFilterModel, AReloadedTableMarksTheChosenClientsByKeyOrNothing)
{
    const std::vector<std::string> columns{"memberid", "membername", "firmaccount", "mark"};
    CTRowSet before;
    Fill(before, columns, {{"C1", "One", "A1", "1"}, {"C2", "Two", "A1", "1"}, {"C3", "Three", "A1", "1"}});
    AccountsFilterModel model;
    model.Load(before, FilterMarket::Stock);
    model.GiveUpClients({0, 2});  // C2 of [C1, C2, C3] stays chosen

    // Each case is a table as it might come back, with marks that differ from the user's choice.
    // In "another order" C2 moves from row 1 to row 0 and arrives unmarked; going by the key gives
    // {1, 0, 0}, while going by the old position would mark C3.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        bool applied;
        std::vector<int> marks;  // afterwards, by row
        std::vector<std::string> gone;
    } cases[] = {
        {"another order",
         {{"C2", "Two", "A1", "0"}, {"C3", "Three", "A1", "1"}, {"C1", "One", "A1", "1"}},
         true,
         {1, 0, 0},
         {}},
        {"more rows",
         {{"C0", "Zero", "A1", "1"}, {"C1", "One", "A1", "1"}, {"C2", "Two", "A1", "0"}, {"C3", "Three", "A1", "1"}},
         true,
         {0, 0, 1, 0},
         {}},
        {"the chosen row gone",
         {{"C3", "Three", "A1", "1"}, {"C1", "One", "A1", "0"}},
         false,
         {1, 0},
         {"C2 - A1 - Two"}},
    };
    // The same model is applied to one table after another, so applying must leave its stored
    // choice as it was.
    for (const Case& c : cases) {
        CTRowSet reloaded;
        Fill(reloaded, columns, c.rows);
        const FilterMarks marks = model.ApplyMarks(reloaded, "C2");
        EXPECT_EQ(marks.Applied(), c.applied) << c.name;
        // The extra client C2 is also the only chosen one, so it is kept exactly when the marks
        // are applied.
        EXPECT_EQ(marks.extraKept, c.applied) << c.name;
        EXPECT_EQ(marks.gone, c.gone) << c.name;
        // For the refused case the expected marks {1, 0} are those the table was filled with: a
        // missing client stops the whole change, not just its own row.
        for (std::size_t r = 0; r < c.marks.size(); ++r)
            EXPECT_EQ(reloaded.GetRow(static_cast<int>(r))->GetMark(), c.marks[r]) << c.name << " row " << r;
    }
}

TEST(FilterRowsGoneText, NamesWhatIsMissingAndThatNothingWasApplied)
{
    // The labels are joined by a comma and a space in the order passed, and the advice follows on
    // a new line.
    EXPECT_EQ(FilterRowsGoneText({"C2 - A1 - Two", "C3 - A1 - Three"}),
              W("Список обновился с сервера, пока было открыто окно, и в нём больше нет: C2 - A1 - Two, "
                "C3 - A1 - Three.\nФильтр не применён: закройте окно и откройте его снова."));
}

TEST(SecuritiesFilterModel, InstrumentsFollowTheirBoardsAndApplyMarksBoardsWithInstruments)
{
    CTRowSet boards, instruments;
    Fill(boards, {"etc_boardid", "etc_boardname", "mark"}, {{"TQBR", "Shares", "1"}, {"TQOB", "Bonds", "1"}});
    Fill(instruments, {"key", "etc_secboard", "etc_seccode", "etc_shortname", "mark"},
         {{"K1", "TQBR", "AAA", "Alpha", "1"},
          {"K2", "TQBR", "BBB", "Beta", "0"},
          {"K3", "TQOB", "CCC", "Gamma", "1"},
          {"K4", "NONE", "DDD", "Delta", "1"}});
    SecuritiesFilterModel model;
    model.Load(boards, instruments, FilterMarket::Stock);
    // Rows 0 and 2 are marked and their boards are known. K4 is marked too, but no row of the
    // boards table has its board NONE.
    EXPECT_EQ(model.ListItems(true, true, {}), (std::vector<int>{0, 2})) << "an unknown board hides its instrument";
    // With the second argument false the list holds unmarked instruments; the search text "et" is
    // found inside "Beta", row 1.
    EXPECT_EQ(model.ListItems(true, false, "et"), (std::vector<int>{1}));

    // Giving up TQOB takes Gamma out of the list although nobody unmarked Gamma itself.
    model.MarkBoards({1}, false);
    EXPECT_EQ(model.ListItems(true, true, {}), (std::vector<int>{0}));
    // Alpha was the last instrument listed as chosen; the board TQBR is still marked, but that is
    // not enough to confirm.
    model.MarkInstruments({0}, false);
    EXPECT_FALSE(model.CanConfirm());
    model.MarkInstruments({1}, true);
    // Applying writes both tables. An instrument ends marked only if it is chosen and its board is
    // too, so K4, which was never listed, also loses the mark it came with.
    EXPECT_TRUE(model.ApplyMarks(boards, instruments).Applied());
    EXPECT_EQ(boards.GetRow(0)->GetMark(), 1);
    EXPECT_EQ(boards.GetRow(1)->GetMark(), 0);
    EXPECT_EQ(instruments.GetRow(1)->GetMark(), 1);
    EXPECT_EQ(instruments.GetRow(2)->GetMark(), 0) << "its board is given up";
    EXPECT_EQ(instruments.GetRow(3)->GetMark(), 0);
}

TEST(SecuritiesFilterModel, AReloadedTableMarksTheChosenInstrumentsByKeyOrNothing)
{
    CTRowSet boards, instruments;
    Fill(boards, {"etc_boardid", "etc_boardname", "mark"}, {{"TQBR", "Shares", "1"}});
    Fill(
        instruments, {"key", "etc_secboard", "etc_seccode", "etc_shortname", "mark"},
        {{"K1", "TQBR", "AAA", "Alpha", "1"}, {"K2", "TQBR", "BBB", "Beta", "1"}, {"K3", "TQBR", "CCC", "Gamma", "1"}});
    SecuritiesFilterModel model;
    model.Load(boards, instruments, FilterMarket::Stock);
    model.MarkInstruments({0, 2}, false);  // Beta stays chosen

    CTRowSet reordered;
    Fill(
        reordered, {"key", "etc_secboard", "etc_seccode", "etc_shortname", "mark"},
        {{"K3", "TQBR", "CCC", "Gamma", "1"}, {"K2", "TQBR", "BBB", "Beta", "0"}, {"K1", "TQBR", "AAA", "Alpha", "1"}});
    // Each reloaded mark is the opposite of the choice: Beta arrives unmarked between two marked
    // rows, so applying has to set one mark and clear two.
    EXPECT_TRUE(model.ApplyMarks(boards, reordered).Applied());
    const int marks[] = {0, 1, 0};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(reordered.GetRow(r)->GetMark(), marks[r]) << r;

    CTRowSet fewer;
    Fill(fewer, {"key", "etc_secboard", "etc_seccode", "etc_shortname", "mark"}, {{"K1", "TQBR", "AAA", "Alpha", "1"}});
    // K2 is absent from this table, so the call is refused and names the instrument by its label.
    // K1 was given up by the user, yet keeps its mark because a refusal writes nothing.
    const FilterMarks refused = model.ApplyMarks(boards, fewer);
    EXPECT_EQ(refused.gone, std::vector<std::string>{"Beta"});
    EXPECT_EQ(fewer.GetRow(0)->GetMark(), 1) << "nothing is changed";
}

TEST(SecuritiesFilterModel, BoardAndInstrumentLabels)
{
    // For this market the leading words of the contract's name are dropped and the first remaining
    // letter is made a capital; the next check shows that a bare "на " is dropped as well. The
    // stock market keeps the name whole.
    EXPECT_EQ(BoardLabel(W("Фьючерсный контракт на золото"), FilterMarket::Forts), W("Золото"));
    EXPECT_EQ(BoardLabel(W("на нефть"), FilterMarket::Forts), W("Нефть"));
    EXPECT_EQ(BoardLabel(W("Фьючерсный контракт на золото"), FilterMarket::Stock), W("Фьючерсный контракт на золото"));
    CTRowSet boards, instruments;
    Fill(boards, {"etc_boardid", "etc_boardname", "mark"}, {{"RTS", "Main", "1"}});
    Fill(instruments, {"key", "etc_secboard", "etc_seccode", "etc_shortname", "mark"},
         {{"K1", "RTS", "AB", "Short", "1"}});
    SecuritiesFilterModel model;
    model.Load(boards, instruments, FilterMarket::Rts);
    // Here the label starts with the code, filled out with spaces so that the dash is the ninth
    // character: "AB" is followed by six spaces. The stock market's label above was the short name
    // alone.
    EXPECT_EQ(model.Instruments()[0].label, "AB      - Short");
}

}  // namespace
}  // namespace kestra::tablewindows
