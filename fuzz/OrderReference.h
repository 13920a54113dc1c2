// The reference the order targets read orders over: a firm's user with stock,
// negotiated-deal, REPO and deposit boards, two instruments on each and two
// accounts.
#pragma once
#include <memory>
#include <string>

#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::fuzz {

// Hands out one shared set of order services with its reference tables already filled. The object
// and its tables are built on the first call and live until the process ends, so later inputs
// don't pay for them again. Each call empties the journal and the warnings before returning the
// reference; anything else a caller changes stays changed for the next input.
inline orders::test::FakeOrderServices& OrderReference()
{
    using orders::test::AddRow;
    using orders::test::MakeTable;
    static orders::test::FakeOrderServices f;
    static const bool filled = [] {
        // A firm's user: negotiated deals are allowed.
        f.role = "FIRMA";
        CTRowSet& boards = MakeTable(f.referenceSets, "boards", {{"etc_boardid"}, {"etc_boardname"}, {"etc_marketid"}});
        AddRow(boards, "TQBR", {{"etc_boardid", "TQBR"}, {"etc_boardname", "Shares"}, {"etc_marketid", "MXSE"}});
        AddRow(boards, "PSEQ", {{"etc_boardid", "PSEQ"}, {"etc_boardname", "Negotiated"}, {"etc_marketid", "RPS"}});
        AddRow(boards, "EQRP", {{"etc_boardid", "EQRP"}, {"etc_boardname", "Repo"}, {"etc_marketid", "MXSE"}});
        AddRow(boards, "DEPZ", {{"etc_boardid", "DEPZ"}, {"etc_boardname", "Deposits"}, {"etc_marketid", "MXSE"}});
        CTRowSet& sec = MakeTable(f.referenceSets, "securities",
                                  {{"etc_shortname"}, {"etc_boardname"}, {"etc_lotsize"}, {"etc_decimals"}});
        for (const char* board : {"TQBR", "PSEQ", "EQRP", "DEPZ"}) {
            // The code is padded with blanks to 12 characters, so a key is 16 long: "TQBR" plus
            // "SBER" and eight blanks, the same length as "TQBRSU26207RMFS9".
            AddRow(sec, std::string(board) + "SBER        ",
                   {{"etc_shortname", "SBER"}, {"etc_boardname", board}, {"etc_lotsize", "10"}, {"etc_decimals", "2"}});
            AddRow(sec, std::string(board) + "SU26207RMFS9",
                   {{"etc_shortname", "OFZ"}, {"etc_boardname", board}, {"etc_lotsize", "1"}, {"etc_decimals", "4"}});
        }
        CTRowSet& acc = MakeTable(f.referenceSets, "accounts", {{"firmaccount"}, {"memberid"}, {"membername"}});
        AddRow(acc, "1", {{"firmaccount", "L01"}, {"memberid", "C1"}, {"membername", "One"}});
        AddRow(acc, "2", {{"firmaccount", "L02"}, {"memberid", "MC0002"}, {"membername", "Two"}});
        // A table apart from the "boards" reference set above: only EQRP gets a row here, so a
        // lookup of the other three finds none.
        f.boards = std::make_unique<CDataBoards>();
        CTRow* repo = f.boards->GetRow(f.boards->AddRow("EQRP"));
        repo->SetTextByName("etc_secboard", "EQRP");
        repo->SetTextByName("repo", "1");
        return true;
    }();
    (void)filled;
    // Outside the one-time fill, so that messages of one input don't pile up into the next.
    f.journal.clear();
    f.warnings.clear();
    return f;
}

}  // namespace kestra::fuzz
