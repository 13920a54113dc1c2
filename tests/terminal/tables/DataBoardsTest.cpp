/*
 * Checks how a board code is turned into market flags, and how a board and security pair is turned
 * into a kind or a key. A small fixture fills three row sets, and the lookups reach them through
 * one struct of pointers. Board flags come first from the columns of a board's row and in some
 * cases from its name, so the cases pair the same flags with different names and the other way
 * round. Security lookups build on the board answer and then read the base price.
 */
#include <gtest/gtest.h>

#include "terminal/tables/DataBoards.h"
#include "terminal/tables/MergeServices.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// "boards", "KestraBoards" and "securities" as the reference load fills them.
struct Reference {
    CTRowSet boards, securities;
    CDataBoards kestra;
    // Holds the addresses of the sets declared beside it, so a copied Reference would still look
    // into the original's sets.
    BoardReference ref{&boards, &kestra, &securities};
    Reference()
    {
        boards.GetHeader().AddColumn("etc_boardid", 4, kKindText, 0);
        boards.SetKeyedMode(true);
        CTHeader& s = securities.GetHeader();
        s.AddColumn("etc_secboard", 4, kKindText, 0);
        s.AddColumn("etc_seccode", 12, kKindText, 1);
        s.AddColumn("baseprice", 1, kKindText, -1);
        securities.SetKeyedMode(true);
    }
    // flags: stock bond rps repo calc_price marg repo_cp
    void Board(const std::string& code, const std::string& flags, bool inKestra = true)
    {
        auto row = std::make_unique<CTRow>(&boards);
        row->SetText(0, code);
        boards.AddRow("", std::move(row));
        // Leaves the board known by code alone: its flags are dropped, which is how RFNX gets 0
        // despite a stock flag.
        if (!inKestra) return;
        auto k = std::make_unique<CTRow>(&kestra);
        k->SetText(0, code);
        // Column 0 is the code, so flag i lands in column i + 1: "0010001" sets column 3 (rps) and
        // column 7 (repo_cp).
        for (size_t i = 0; i < flags.size(); ++i)
            k->SetText(static_cast<int>(i) + 1, std::string(1, flags[i]));
        kestra.AddRow("", std::move(k));
    }
    void Security(const std::string& board, const std::string& code, const std::string& basePrice)
    {
        auto row = std::make_unique<CTRow>(&securities);
        row->SetText(0, board);
        row->SetText(1, code);
        row->SetText(2, basePrice);
        securities.AddRow(BoardCodeKey(board, code), std::move(row));
    }
};

}  // namespace

TEST(DataBoardsTest, MarketFlagsTable)
{
    Reference r;
    //         stock bond rps repo calc marg repo_cp
    r.Board("TQBR", "1000100");
    r.Board("TQOB", "0100000");
    r.Board("PSRP", "0010000");
    r.Board("EQRP", "0001000");
    r.Board("RPEU", "0001001");  // REPO with the central counterparty, rps '0'
    r.Board("RPSC", "0010001");  // RPS with the central counterparty
    r.Board("TRAN", "0000000");
    r.Board("DEPZ", "1000000");
    r.Board("EQCC", "1000000");
    r.Board("EQDP", "1000000");
    r.Board("NONE", "0000000");
    r.Board("RFND", "0000000");
    r.Board("RFNX", "1000000", false);  // in "boards" only
    r.Board("SCVC", "1001000");         // REPO wins over the name
    // The expected number is a bit per market. RPEU has repo and repo_cp, giving 64 in place of
    // the plain repo 4; RPSC has rps and repo_cp, giving 128 in place of 1. A name can outrank the
    // stock column (DEPZ gives 2, not 8) or stand in for missing flags (TRAN gives 256).
    struct Case {
        const char* board;
        int flags;
    } cases[] = {
        {"TQBR", 8},  {"TQOB", 8},  {"PSRP", 1}, {"EQRP", 4}, {"RPEU", 64}, {"RPSC", 128}, {"TRAN", 256}, {"DEPZ", 2},
        {"EQCC", 16}, {"EQDP", 32}, {"NONE", 0}, {"RFND", 0}, {"RFNX", 0},  {"SCVC", 4},   {"XXXX", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBoardMarketFlags(r.ref, c.board), c.flags) << c.board;
}

TEST(DataBoardsTest, NameFallbackAppliesToBoardsWithAMarketColumnSet)
{
    Reference r;
    // With all flags '0' the same name gives 0 in the table above; one set column is what lets the
    // name count.
    r.Board("RFND", "0000010");  // only "marg": a market column, yet no stock, bond, rps or repo
    r.Board("TADM", "0000100");
    EXPECT_EQ(GetBoardMarketFlags(r.ref, "RFND"), 8);
    EXPECT_EQ(GetBoardMarketFlags(r.ref, "TADM"), 8);
}

TEST(DataBoardsTest, PredicatesWithMissingColumnsAndNames)
{
    CDataBoards boards;
    auto row = std::make_unique<CTRow>(&boards);
    row->SetText(0, "EQ");
    row->SetText(3, "1");  // rps
    row->SetText(5, "1");  // calc_price
    boards.AddRow("", std::move(row));
    // The key is the code padded to the column width of 4, yet lookups accept it with or without
    // the padding.
    EXPECT_EQ(boards.GetKeyText(0), "EQ  ");
    EXPECT_TRUE(boards.IsRps("EQ"));
    EXPECT_TRUE(boards.IsRps("EQ  "));
    EXPECT_FALSE(boards.IsRepoCp("EQ"));  // an empty repo_cp counts as absent
    EXPECT_TRUE(boards.IsCalcPrice("EQ"));
    EXPECT_FALSE(boards.IsBond("EQ"));
    EXPECT_FALSE(boards.HasNoMarket("EQ"));
    // An unknown board answers true here but false to the other predicates, so a false IsRps alone
    // does not show that the board exists.
    EXPECT_TRUE(boards.HasNoMarket("ZZ"));
    EXPECT_FALSE(boards.IsRps("ZZ"));

    EXPECT_TRUE(CDataBoards::IsCollateralBoard("FBFX", "GCOLLATERAL"));
    EXPECT_FALSE(CDataBoards::IsCollateralBoard("TQBR", "GCOLLATERAL"));
    EXPECT_TRUE(CDataBoards::IsKpiBoard("FKXX", "FKPI"));
    // The code must begin with the matching letters; "FK" further inside it does not count.
    EXPECT_FALSE(CDataBoards::IsKpiBoard("XFKX", "FKPI"));
    EXPECT_TRUE(CDataBoards::IsMainOrAuction("AUCT"));
    EXPECT_TRUE(CDataBoards::IsDepositBoard("DPAO"));

    // The remembered row never outlives its rows.
    EXPECT_TRUE(boards.IsRps("EQ"));
    // The lookup just before makes EQ the remembered row; without it, clearing would not exercise
    // a stale one.
    boards.Clear();
    EXPECT_FALSE(boards.IsRps("EQ"));
}

TEST(DataBoardsTest, ClassifySecurityRowAndFindSecurity)
{
    Reference r;
    r.Board("TQBR", "1000100");
    r.Board("PSRP", "0010100");
    r.Security("TQBR", "SBER", "250.5");
    r.Security("TQBR", "GAZP", "0");
    r.Security("PSRP", "SBER", "1");
    r.Security("PSRP", "GAZP", "");

    CTRowSet trades;
    trades.GetHeader().AddColumn("ETC_SECBOARD", 4, kKindText, -1);
    trades.GetHeader().AddColumn("ETC_SECCODE", 12, kKindText, -1);
    // On TQBR a price of 250.5 gives 1, while "0" or a security not loaded gives 0. On the rps
    // board PSRP a price gives 4 and an empty one 3. TRAN was never added to the boards, so its 2
    // comes from the name.
    struct Case {
        const char* board;
        const char* code;
        int kind;
    } cases[] = {{"TQBR", "SBER", 1}, {"TQBR", "GAZP", 0}, {"PSRP", "SBER", 4},
                 {"PSRP", "GAZP", 3}, {"TRAN", "SBER", 2}, {"TQBR", "NONE", 0}};
    for (const Case& c : cases) {
        auto row = std::make_unique<CTRow>(&trades);
        row->SetText(0, c.board);
        row->SetText(1, c.code);
        EXPECT_EQ(ClassifySecurityRow(r.ref, row.get()), c.kind) << c.board << c.code;
    }
    EXPECT_EQ(ClassifySecurityRow(r.ref, nullptr), 0);
    // TRAN would give 2 by its name, but a row set without a security code column gives 0 before
    // that.
    CTRowSet noCode;
    noCode.GetHeader().AddColumn("ETC_SECBOARD", 4, kKindText, -1);
    CTRow bare(&noCode);
    bare.SetText(0, "TRAN");
    EXPECT_EQ(ClassifySecurityRow(r.ref, &bare), 0);

    // SBER is listed on two boards, and the market mask picks which one's key comes back; a mask
    // matching neither gives an empty key.
    EXPECT_EQ(FindSecurityKey(r.ref, "SBER", kMarketStockAndBond), BoardCodeKey("TQBR", "SBER"));
    EXPECT_EQ(FindSecurityKey(r.ref, "SBER", kMarketRps), BoardCodeKey("PSRP", "SBER"));
    EXPECT_EQ(FindSecurityKey(r.ref, "SBER", kMarketRepo), "");
    EXPECT_EQ(FindSecurityKey(r.ref, "LKOH", 0), "");
}
