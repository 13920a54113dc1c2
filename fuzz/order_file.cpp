// An order file as the import dialog reads it: the file's lines (CR LF or
// LF ends, a last line without one), each imported as an order in either
// form the file may hold (";"-separated NAME=value pairs, or the older
// positional record), over a reference of stock, negotiated-deal, REPO and
// deposit boards; an imported order is exported as a line and that line is
// imported again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/Scratch.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderFileLines.h"
#include "tests/terminal/orders/OrderFixtures.h"

using namespace kestra::orders;
using namespace kestra::orders::test;

namespace {

FakeOrderServices& Services()
{
    static FakeOrderServices f;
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
            AddRow(sec, std::string(board) + "SBER        ",
                   {{"etc_shortname", "SBER"}, {"etc_boardname", board}, {"etc_lotsize", "10"}, {"etc_decimals", "2"}});
            AddRow(sec, std::string(board) + "SU26207RMFS9",
                   {{"etc_shortname", "OFZ"}, {"etc_boardname", board}, {"etc_lotsize", "1"}, {"etc_decimals", "4"}});
        }
        CTRowSet& acc = MakeTable(f.referenceSets, "accounts", {{"firmaccount"}, {"memberid"}, {"membername"}});
        AddRow(acc, "1", {{"firmaccount", "L01"}, {"memberid", "C1"}, {"membername", "One"}});
        AddRow(acc, "2", {{"firmaccount", "L02"}, {"memberid", "MC0002"}, {"membername", "Two"}});
        f.boards = std::make_unique<CDataBoards>();
        CTRow* repo = f.boards->GetRow(f.boards->AddRow("EQRP"));
        repo->SetTextByName("etc_secboard", "EQRP");
        repo->SetTextByName("repo", "1");
        return true;
    }();
    (void)filled;
    return f;
}

// The file the lines are read from, one per process.
const std::filesystem::path& FilePath()
{
    static const std::filesystem::path path = kestra::fuzz::ScratchFolder("orders") / "orders.txt";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeOrderServices& services = Services();
    services.journal.clear();
    services.warnings.clear();
    {
        std::FILE* file = std::fopen(FilePath().c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const auto lines = ReadOrderFileLines(FilePath());
    if (!lines) return 0;
    std::string error;
    for (const std::string& line : *lines) {
        COrderData order(services);
        if (!order.ImportLine(line, error)) continue;
        std::string exported;
        order.ExportLine(exported);
        order.DescribeOrder();
        COrderData again(services);
        again.ImportLine(exported, error);
    }
    return 0;
}
