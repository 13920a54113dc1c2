// Order file lines: the export line's exact bytes, its reading back, the
// reasons a line is refused, and the older positional records of a file
// with CR LF line ends.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderFileLines.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

// Board and code as one key of sixteen characters, the code padded to twelve. Import must build it
// from "TQBR" and "SBER", and export must split it again, so the blanks count in each comparison.
const std::string kSber = "TQBRSBER        ";

// Changes the first occurrence only and works on its own copy of the text. When the searched part
// is absent the text comes back as it was, so a caller's pattern has to match the line exactly for
// the row to test anything.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The reference data shared by most of the tests below. A line is accepted only if its board,
// instrument, account and the like are found here, and the refusal rows count on what is absent:
// no GAZP, no board XXXX, no account L09.
void FileLinesReference(FakeOrderServices& s)
{
    // PSEQ is the one row whose market is "RPS". The refusal tests use it in both directions:
    // NEW_ORDER on PSEQ and NEW_RPS on TQBR are each answered with a wrong CLASSCODE.
    CTRowSet& boards = MakeTable(s.referenceSets, "boards", {{"etc_boardid"}, {"etc_boardname"}, {"etc_marketid"}});
    AddRow(boards, "TQBR", {{"etc_boardid", "TQBR"}, {"etc_boardname", "T+ Shares"}, {"etc_marketid", "MXSE"}});
    AddRow(boards, "PSEQ", {{"etc_boardid", "PSEQ"}, {"etc_boardname", "Negotiated"}, {"etc_marketid", "RPS"}});
    AddRow(boards, "TRAN", {{"etc_boardid", "TRAN"}, {"etc_boardname", "Transfers"}, {"etc_marketid", "MXSE"}});
    // One short name stands on several boards, so an instrument can be told only by board and code
    // together.
    CTRowSet& sec = MakeTable(s.referenceSets, "securities", {{"etc_shortname"}, {"etc_boardname"}});
    AddRow(sec, kSber, {{"etc_shortname", "SBER"}, {"etc_boardname", "T+ Shares"}});
    AddRow(sec, "PSEQSBER        ", {{"etc_shortname", "SBER"}, {"etc_boardname", "Negotiated"}});
    AddRow(sec, "TRANSBER        ", {{"etc_shortname", "SBER"}, {"etc_boardname", "Transfers"}});
    // Client C1 has two firm accounts, L01 and L02, between which the transfer line moves
    // securities. A client and an account must be found together: C1 with L09 is refused. BR001
    // serves the client code rule of the positional records.
    CTRowSet& acc = MakeTable(s.referenceSets, "accounts", {{"firmaccount"}, {"memberid"}, {"membername"}});
    AddRow(acc, "1", {{"firmaccount", "L01"}, {"memberid", "C1"}, {"membername", "One"}});
    AddRow(acc, "2", {{"firmaccount", "L01"}, {"memberid", "BR001"}, {"membername", "Broker"}});
    AddRow(acc, "3", {{"firmaccount", "L02"}, {"memberid", "C1"}, {"membername", "One"}});
    // The code here is "567", while a line gives ACCOUNT=12567: two leading characters come before
    // the code looked up. "12999" is therefore an unknown account, and "12", with nothing left
    // after them, counts as no account.
    CTRowSet& forts = MakeTable(s.referenceSets, "forts_accounts", {{"code"}});
    AddRow(forts, "567", {});
    s.enumerations["SettleCodes"].SetEntry("T0", "T0");
    s.enumerations["Firms"].SetEntry("MC0002", "Partner");
    AddRow(MakeTable(s.referenceSets, "assetinfo", {{"etc_seccode"}}), "GC1", {{"etc_seccode", "GC1"}});
    // REPO boards: negotiated REPO, REPO with the central counterparty and
    // negotiated REPO with it.
    s.boards = std::make_unique<CDataBoards>();
    // PSRP serves the trip of kind 21, EQRC the kinds entered by sum, 22 and 4, and PSRC kind 23.
    // In the "boards" table all three have the market "MXSE", so their nature is told by these
    // flags and not by the market as for PSEQ.
    const std::pair<const char*, std::map<std::string, std::string>> flags[] = {
        {"PSRP", {{"rps", "1"}, {"repo", "1"}, {"repo_cp", "0"}}},
        {"EQRC", {{"rps", "0"}, {"repo", "0"}, {"repo_cp", "1"}}},
        {"PSRC", {{"rps", "1"}, {"repo", "0"}, {"repo_cp", "1"}}}};
    for (const auto& [board, cells] : flags) {
        // The dictionary keys its rows by their board column.
        auto row = std::make_unique<CTRow>(s.boards.get());
        row->SetText(0, board);
        for (const auto& [column, value] : cells)
            row->SetText(s.boards->GetHeader().FindColumn(column), value);
        // The row is handed over here, so its board and flags have to be set before this call.
        s.boards->AddRow("", std::move(row));
        // A board needs its rows in the plain tables as well, since the line's CLASSCODE and
        // SECCODE are looked up there. The instrument key is again four characters plus twelve.
        AddRow(boards, board, {{"etc_boardid", board}, {"etc_boardname", board}, {"etc_marketid", "MXSE"}});
        AddRow(sec, std::string(board) + "SBER        ", {{"etc_shortname", "SBER"}, {"etc_boardname", board}});
    }
}

// Pins the order of the pairs and each byte of the line, then checks that a refused order adds
// nothing to the caller's text. No reference data is filled in: writing this order needs none.
TEST(ExportLine, GoldenLineAndRefusals)
{
    FakeOrderServices services;
    COrderData o(services);
    o.SetKind(0);
    // An empty BrokerRef is still written, as "COMMENT=", while the blank ImmCancel leaves no pair
    // in the line at all.
    for (auto [n, v] : std::initializer_list<std::pair<const char*, std::string>>{{"SecurityKey", kSber},
                                                                                  {"BuySell", "B"},
                                                                                  {"Price", "100"},
                                                                                  {"Volume", "5"},
                                                                                  {"FirmAccount", "L01"},
                                                                                  {"Account", "C1"},
                                                                                  {"BrokerRef", ""},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"ImmCancel", " "}})
        o.SetParam(n, v);
    // The text starts with "x" because ExportLine adds to what it is given; the expected line
    // keeps that first character.
    std::string text = "x";
    ASSERT_TRUE(o.ExportLine(text));
    // SECCODE keeps its padding to twelve characters, and there is no semicolon after the last
    // pair.
    EXPECT_EQ(text, "xCLASSCODE=TQBR;SECCODE=SBER        ;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;QUANTITY=5;"
                    "ACCOUNT=L01;CLIENT_CODE=C1;COMMENT=;TYPE=L");

    struct Row {
        const char* title;
        int kind;
        int action;
        const char* key;
    };
    // Two rows fail by their action, one by its kind, and the last by its key: "TQB" is shorter
    // than the four characters of a board.
    const Row refused[] = {{"withdrawal", 0, 4, "TQBRSBER"},
                           {"change", 0, 1, "TQBRSBER"},
                           {"FORTS order", 34, 0, "TQBRSBER"},
                           {"short key", 0, 0, "TQB"}};
    // The order that was just exported is used again, so its price, side and accounts are still in
    // place and cannot be the reason for the refusal.
    for (const Row& r : refused) {
        o.SetKind(r.kind);
        o.SetAction(r.action);
        o.SetParam("SecurityKey", std::string_view(r.key));
        std::string out = "x";
        EXPECT_FALSE(o.ExportLine(out)) << r.title;
        // A refusal leaves the caller's text as it was, with no half-written line after it.
        EXPECT_EQ(out, "x") << r.title;
    }
}

// The values serve twice: they are set on the order to be written and then expected of the order
// read back. A name must therefore not stand twice in one list with different values, since the
// later one would win and the check of the earlier one would fail.
struct Trip {
    const char* title;
    int kind;
    std::vector<std::pair<const char*, std::string>> values;
};

// Writes an order of each listed kind as a line, reads the line into a second order and compares
// kind, action and values. A parameter added to an order's line needs both its writing and its
// reading, or its trip fails here.
TEST(ExportLine, ReadsBackAsTheSameOrder)
{
    // The values an ordinary order has. Each is unlike a plain default, such as "W" for ImmCancel
    // and "M" for MMaker, so a pair lost on the way shows up.
    const std::vector<std::pair<const char*, std::string>> base = {
        {"SecurityKey", kSber}, {"BuySell", "S"},      {"Price", "101.5"},   {"Volume", "7"},    {"FirmAccount", "L01"},
        {"Account", "C1"},      {"BrokerRef", "note"}, {"MarketLimit", "L"}, {"ImmCancel", "W"}, {"MMaker", "M"}};
    const std::vector<std::pair<const char*, std::string>> stop = {
        {"StopCondition", "G"}, {"StopPrice", "99.5"}, {"StopDate", "20261231"}};
    // The first list is taken by value, so base and the other shared lists stay unchanged for the
    // next trip.
    auto join = [](std::vector<std::pair<const char*, std::string>> all,
                   const std::vector<std::pair<const char*, std::string>>& more) {
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The stop's three values go in between the base and the trip's own when the flag is set;
    // kinds 7 to 10 ask for them.
    auto with = [&](const std::vector<std::pair<const char*, std::string>>& more, bool stops = false) {
        return join(stops ? join(base, stop) : base, more);
    };
    // A REPO with the central counterparty entered by its sum, on its own or
    // for a portfolio.
    const std::vector<std::pair<const char*, std::string>> repoBySum = {{"SecurityKey", "EQRCSBER        "},
                                                                        {"BuySell", "B"},
                                                                        {"Price", "7.5"},
                                                                        {"Sum", "10000"},
                                                                        {"ValueEntryType", "V"},
                                                                        {"FirmAccount", "L01"},
                                                                        {"Account", "C1"},
                                                                        {"BrokerRef", "r"},
                                                                        {"MarketLimit", "L"},
                                                                        {"ImmCancel", " "},
                                                                        {"MMaker", " "}};
    // Empty values are part of the check: an empty VolumePPortf must come back empty and not as
    // "0". Inside IdxTable the byte 1 parts the fields of a component and the byte 2 ends it. The
    // literals are broken after each such byte because a hexadecimal escape takes all the hex
    // digits that follow, so "\x01" written together with "10" would be another character. Kind 4
    // stands twice, once by lots and once by its sum on a REPO board.
    const Trip trips[] = {
        {"limit order", 0, with({{"Hidden", "2"}, {"ActivationType", "T"}, {"ActivationTime", "101500"}})},
        {"portfolio", 3, with({{"AccGroup", "G1"}, {"StrategyFix", "1"}, {"VolumePFree", "10"}, {"VolumePPortf", ""}})},
        {"REPO portfolio", 4,
         with({{"AccGroup", "G1"}, {"StrategyFix", "0"}, {"VolumePFree", ""}, {"VolumePPortf", "5"}})},
        {"index basket", 5,
         with({{"Sum", "1000"},
               {"IdxPriceCorr", "2"},
               {"IdxTable", "TQBRGAZP        \x01"
                            "10\x01"
                            "3\x02"
                            "TQBRLKOH        \x01"
                            "5\x01"
                            "1\x02"},
               {"IdxAllMoney", "1"},
               {"IdxAutoUpdate", "0"},
               {"IdxAutoCorr", "1"},
               {"IdxAutoCorrAlg", "2"}})},
        {"stop", 7, with({}, true)},
        {"linked", 8,
         with({{"Link_BuySell", "B"}, {"Link_Volume", "3"}, {"Link_Compare", "L"}, {"Link_StopPrice", "90"}}, true)},
        {"three orders", 9,
         with({{"Link_BuySell", "B"},
               {"Link_Volume", "3"},
               {"Link_Compare", "L"},
               {"Link_StopPrice", "90"},
               {"Link_Ext2", "2"},
               {"Link_BuySell2", "S"},
               {"Link_Compare2", "G"},
               {"Link_Volume2", "2"},
               {"Link_StopPrice2", "120"}},
              true)},
        {"floating stop", 10,
         with({{"PriceStep", "0.5"}, {"StopPriceStep", "0.1"}, {"Link_Compare", "G"}, {"Link_StopPrice", "95"}}, true)},
        {"negotiated",
         16,
         {{"SecurityKey", "PSEQSBER        "},
          {"BuySell", "B"},
          {"Price", "100"},
          {"Volume", "5"},
          {"FirmAccount", "L01"},
          {"Account", "C1"},
          {"BrokerRef", "r"},
          {"Partner", "MC0002"},
          {"Compensation", "1"},
          {"SettleCode", "T0"},
          {"MatchRef", "M1"},
          {"Repo", "1"},
          {"Rate", "7.5"}}},
        {"by sum", 1, with({{"Sum", "1500.5"}})},
        {"non-competitive by sum", 11, with({{"Sum", "900"}})},
        {"to all",
         15,
         {{"SecurityKey", "PSEQSBER        "},
          {"BuySell", "S"},
          {"Price", "100"},
          {"Volume", "5"},
          {"FirmAccount", "L01"},
          {"Account", "C1"},
          {"BrokerRef", "r"},
          {"SettleCode", "T0"},
          {"MatchRef", "M1"},
          {"Repo", "0"}}},
        {"negotiated by sum",
         17,
         {{"SecurityKey", "PSEQSBER        "},
          {"BuySell", "B"},
          {"Price", ""},
          {"Volume", "5"},
          {"Sum", "700"},
          {"FirmAccount", "L01"},
          {"Account", "C1"},
          {"BrokerRef", "r"},
          {"Partner", "MC0002"},
          {"Compensation", "1"},
          {"SettleCode", "T0"},
          {"MatchRef", "M1"},
          {"Repo", "0"}}},
        {"negotiated REPO",
         21,
         {{"SecurityKey", "PSRPSBER        "},
          {"BuySell", "B"},
          {"Price", "100"},
          {"Volume", "5"},
          {"FirmAccount", "L01"},
          {"Account", "C1"},
          {"BrokerRef", "r"},
          {"Partner", "MC0002"},
          {"Compensation", "1"},
          {"Rate", "7.5"},
          {"RepoOrderValue", "5000"},
          {"Term", "7"},
          {"Discount", "1"},
          {"DiscountMin", "0.5"},
          {"DiscountMax", "2"},
          {"BlockSecurities", "Y"},
          {"SettleCode", "T0"},
          {"MatchRef", "M1"},
          {"Repo", "1"}}},
        {"REPO with CCP by sum", 22, join(repoBySum, {{"LSecCode", "GC1"}})},
        {"REPO portfolio by its sum", 4,
         join(repoBySum, {{"AccGroup", "G1"}, {"StrategyFix", "0"}, {"VolumePFree", ""}, {"VolumePPortf", ""}})},
        {"addressed REPO with CCP",
         23,
         {{"SecurityKey", "PSRCSBER        "},
          {"BuySell", "S"},
          {"Price", "1"},
          {"Volume", "5"},
          {"FirmAccount", "L01"},
          {"Account", "C1"},
          {"BrokerRef", "r"},
          {"Partner", "MC0002"},
          {"Rate", "7"},
          {"RepoOrderValue", "5000"},
          {"Term", "1"},
          {"Discount", ""},
          {"DiscountMin", ""},
          {"DiscountMax", ""},
          {"BlockSecurities", "N"},
          {"SettleCode", "T0"},
          {"MatchRef", "M1"},
          {"Repo", "1"}}},
        {"basket REPO",
         24,
         {{"SecurityKey", "TQBRSBER        "},
          {"BuySell", "B"},
          {"Price", "1"},
          {"Volume", "5"},
          {"FirmAccount", "L01"},
          {"Account", "C1"},
          {"BrokerRef", "r"},
          {"Partner", "MC0002"},
          {"Rate", "7"},
          {"RepoOrderValue", "5000"},
          {"Term", "1"},
          {"SettleCode", "T0"},
          {"MatchRef", "M1"},
          {"LSecCode", "GC1"},
          {"Repo", "1"}}},
        {"transfer",
         25,
         {{"SecurityKey", "TRANSBER        "},
          {"FirmAccount", "L01"},
          {"CPAccount", "L02"},
          {"Volume", "4"},
          {"TransferType", "F"},
          {"BrokerRef", "move"}}},
        {"FORTS money limit",
         39,
         {{"FutClientCode", "567"}, {"FutAmountMn", "10.5"}, {"FutAmountPl", "20"}, {"FutKfl", "1"}}},
    };
    // Services and both orders are made anew for each trip, so a value can reach the second order
    // only through the line.
    for (const Trip& t : trips) {
        FakeOrderServices services;
        FileLinesReference(services);
        services.role = "FIRMA";
        COrderData o(services);
        o.SetKind(t.kind);
        for (const auto& [n, v] : t.values)
            o.SetParam(n, v);
        std::string line;
        // The line starts empty, since ExportLine adds to its argument. ASSERT ends the test here
        // because there is nothing to read back without a line.
        ASSERT_TRUE(o.ExportLine(line)) << t.title;
        COrderData back(services);
        std::string error;
        // On failure the message shows the trip, the reason given and the line itself, which is
        // enough to find the pair at fault.
        ASSERT_TRUE(back.ImportLine(line, error)) << t.title << ": " << error << "\n" << line;
        EXPECT_EQ(error, "") << t.title;
        EXPECT_EQ(back.GetKind(), t.kind) << t.title;
        // No trip sets an action, so the line has to be read as a new order, action 0.
        EXPECT_EQ(back.GetAction(), 0) << t.title;
        for (const auto& [n, v] : t.values) {
            // The FORTS client code is left out of the comparison; the two amounts and the
            // coefficient of kind 39 are still compared.
            if (t.kind == 39 && std::string_view(n) == "FutClientCode") continue;
            EXPECT_EQ(back.GetParamValue(n), v) << t.title << " " << n;
        }
        // The mark is searched for within the text, because the rest of the description differs
        // from kind to kind. Kind 39 is left out of this check.
        if (t.kind != 39) {
            EXPECT_NE(back.GetDescription().find(W(" (импорт)")), std::string::npos) << t.title;
        }
    }
}

// What the reader forgives in a line typed by hand or written by another program, and how the
// pairs present decide the kind. One object takes the three lines in turn, each read replacing the
// kind or action of the one before.
TEST(ImportLine, ReadsNamesAndValuesLoosely)
{
    FakeOrderServices services;
    FileLinesReference(services);
    COrderData o(services);
    std::string error;
    // Names and the words in values are taken in either case, and blanks around both are dropped.
    // A decimal comma becomes a point, so "12,5" is held as "12.5", and a pair with an unknown
    // name is passed over without a refusal.
    ASSERT_TRUE(o.ImportLine(" classcode = TQBR ; seccode=SBER;action=new_order;operation=b;price=12,5;quantity=3;"
                             "account=L01;client_code=C1;type=L;execution_condition=fill_or_kill;unknown=1",
                             error))
        << error;
    EXPECT_EQ(o.GetKind(), 0);
    EXPECT_EQ(o.GetParamValue("Price"), "12.5");
    EXPECT_EQ(o.GetParamValue("BuySell"), "B");
    // The line says "SBER" without padding; the reader pads it to twelve characters behind the
    // board, which gives the table's key.
    EXPECT_EQ(o.GetParamValue("SecurityKey"), kSber);
    // The words fill_or_kill become the one-letter code the order holds.
    EXPECT_EQ(o.GetParamValue("ImmCancel"), "N");
    EXPECT_EQ(o.GetDescription(), W(" КУПИТЬ SBER - T+ Shares Курс 12.5 Объем 3 (импорт)"));

    // A negotiated line without a partner is an order to all.
    ASSERT_TRUE(o.ImportLine("CLASSCODE=PSEQ;SECCODE=SBER;ACTION=NEW_RPS;OPERATION=S;PRICE=1;QUANTITY=1;ACCOUNT=L01;"
                             "CLIENT_CODE=C1;SETTLE_CODE=T0;MATCHREF=M;REFUNDRATE=0",
                             error))
        << error;
    // The missing PARTNER is what makes this kind 15; lines that name a partner are read as kind
    // 16.
    EXPECT_EQ(o.GetKind(), 15);
    // A withdrawal needs only the order's number.
    ASSERT_TRUE(o.ImportLine("CLASSCODE=TQBR;ACTION=KILL_ORDER;ORDER_KEY=123", error)) << error;
    // Here KILL_ORDER sets action 4 and ORDER_KEY becomes OrderNum. Neither an instrument nor an
    // account is asked for.
    EXPECT_EQ(o.GetAction(), 4);
    EXPECT_EQ(o.GetParamValue("OrderNum"), "123");
}

// Each row pins one refusal and its exact words. Many rows extend the one before by the pair it
// lacked, so the table also fixes the order in which pairs are asked for: with neither side nor
// price given, OPERATION is the one named. A change in that order changes which message the user
// sees.
TEST(ImportLine, OneRowPerRefusal)
{
    // Complete but for TYPE, so on its own it gives "TYPE?", and with ";TYPE=L" added it can carry
    // one more fault.
    const std::string order = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;"
                              "ACCOUNT=L01;CLIENT_CODE=C1";
    // Each pair a plain stop needs is present, but the date "1" is no date. Alone it is refused
    // for that value; with another STOP_ORDER_KIND it is refused for the first pair that kind
    // lacks, which shows that missing pairs are reported before bad values.
    const std::string stop = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_STOP;OPERATION=B;PRICE=1;QUANTITY=1;"
                             "ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L;STOPPRICE_CONDITION=>=;STOP_PRICE=1;EXPIRY_DATE=1";
    // Stops short of TYPE and the stop's own pairs, so the rows can add them one at a time.
    const std::string newStop = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_STOP;OPERATION=B;PRICE=1;QUANTITY=1;"
                                "ACCOUNT=L01;CLIENT_CODE=C1";
    // Has a partner but none of the pairs that follow it, so REFUNDRATE is the first one asked
    // for.
    const std::string rps = "CLASSCODE=PSEQ;SECCODE=SBER;ACTION=NEW_RPS;OPERATION=B;PRICE=1;QUANTITY=1;"
                            "ACCOUNT=L01;CLIENT_CODE=C1;PARTNER=P";
    struct Row {
        std::string line;
        const char* error;  // UTF-8
    };
    // CLASS_CODE and CLASSCODE are different names: the first opens a FORTS line, the second the
    // other lines. A pair is split at its first "=", so "STOPPRICE_CONDITION==" has the value "="
    // and ">=" can be a value too. Widths count characters, the point included: "12345678.5" has
    // ten and the price holds nine. The two bytes of the last row are the UTF-8 form of a Cyrillic
    // letter, but ImportLine takes bytes as Windows-1251, where 0x98 stands for nothing.
    const Row rows[] = {
        {"CLASS_CODE=XX", "Неизвестный CLASS_CODE."},
        {"CLASS_CODE=SPBFUT;ACCOUNT=12", "ACCOUNT?"},
        {"CLASS_CODE=SPBFUT;ACCOUNT=12999", "Неизвестный ACCOUNT."},
        {"CLASS_CODE=SPBFUT;ACCOUNT=12567", "VOLUMEMN?"},
        {"CLASS_CODE=SPBFUT;ACCOUNT=12567;VOLUMEMN=1", "VOLUMEPL?"},
        {"CLASS_CODE=SPBFUT;ACCOUNT=12567;VOLUMEMN=1;VOLUMEPL=1", "KFL?"},
        {"CLASSCODE=TRAN", "SECCODE?"},
        {"CLASSCODE=TRAN;SECCODE=GAZP", "Инструмент 'GAZP' неизвестен (сектор рынка 'TRAN')"},
        {"CLASSCODE=TRAN;SECCODE=SBER", "ACCOUNT?"},
        {"CLASSCODE=TRAN;SECCODE=SBER;ACCOUNT=L01", "CPACCOUNT?"},
        {"CLASSCODE=TRAN;SECCODE=SBER;ACCOUNT=L01;CPACCOUNT=L02", "QUANTITY?"},
        {"SECCODE=SBER", "Неизвестный CLASSCODE."},
        {"CLASSCODE=XXXX", "Неизвестный CLASSCODE."},
        {"CLASSCODE=TQBR", "ACTION?"},
        {"CLASSCODE=PSEQ;ACTION=NEW_ORDER", "Неверный CLASSCODE."},
        {"CLASSCODE=TQBR;ACTION=NEW_RPS", "Неверный CLASSCODE."},
        {"CLASSCODE=TQBR;ACTION=BUY", "Неизвестный ACTION."},
        {"CLASSCODE=TQBR;ACTION=KILL_ORDER", "ORDER_KEY?"},
        {"CLASSCODE=TQBR;ACTION=NEW_REPORT", "NEG_TRADE_NUMBER?"},
        {"CLASSCODE=TQBR;ACTION=NEW_REPORT;NEG_TRADE_NUMBER=5", "NEG_TRADE_OPERATION?"},
        {"CLASSCODE=TQBR;ACTION=NEW_REPORT;NEG_TRADE_NUMBER=5;NEG_TRADE_OPERATION=B",
         "Не найдена заявка № 5 в сделках для исполнения (таблица должна быть открыта)"},
        {"CLASSCODE=TQBR;ACTION=NEW_ORDER", "OPERATION?"},
        {"CLASSCODE=TQBR;ACTION=NEW_ORDER;OPERATION=B", "PRICE?"},
        {"CLASSCODE=TQBR;ACTION=NEW_ORDER;OPERATION=B;PRICE=1", "QUANTITY?"},
        {"CLASSCODE=TQBR;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1", "SECCODE?"},
        {"CLASSCODE=TQBR;SECCODE=GAZP;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1",
         "Инструмент 'GAZP' неизвестен (сектор рынка 'TQBR')"},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1", "ACCOUNT?"},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;ACCOUNT=L01", "CLIENT_CODE?"},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;ACCOUNT=L09;CLIENT_CODE=C1",
         "Клиент 'C1', Торговый счет 'L09' не найдено"},
        {rps, "REFUNDRATE?"},
        {rps + ";REFUNDRATE=1", "SETTLE_CODE?"},
        {rps + ";REFUNDRATE=1;SETTLE_CODE=T0", "RPS_MATCH_REF?"},
        {order, "TYPE?"},
        {newStop + ";TYPE=L;STOP_ORDER_KIND=ODD", "Неизвестный STOP_TYPE"},
        {newStop + ";TYPE=L", "STOPPRICE_CONDITION?"},
        {newStop + ";TYPE=L;STOPPRICE_CONDITION==", "STOPPRICE_CONDITION - Должно быть >= или <="},
        {newStop + ";TYPE=L;STOPPRICE_CONDITION=<=", "STOP_PRICE?"},
        {stop + ";STOP_ORDER_KIND=FLOAT", "PRICE_STEP?"},
        {newStop + ";TYPE=L;STOPPRICE_CONDITION=<=;STOP_PRICE=1", "EXPIRY_DATE?"},
        {stop + ";STOP_ORDER_KIND=LINKED", "LINK_OPERATION?"},
        {stop + ";STOP_ORDER_KIND=LINKED;LINK_OPERATION=S", "LINK_CONDITION?"},
        {stop + ";STOP_ORDER_KIND=LINKED;LINK_OPERATION=S;LINK_CONDITION=>", "LINK_CONDITION - Должно быть >= или <="},
        {stop + ";STOP_ORDER_KIND=LINKED;LINK_OPERATION=S;LINK_CONDITION=>=", "LINK_VOLUME?"},
        {stop + ";STOP_ORDER_KIND=LINKED;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1", "LINK_STOP_PRICE?"},
        {stop + ";STOP_ORDER_KIND=FLOAT;PRICE_STEP=1;LINK_CONDITION=>=;LINK_STOP_PRICE=1", "STOP_PRICE_STEP?"},
        {stop + ";STOP_ORDER_KIND=EXT;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1;LINK_STOP_PRICE=1",
         "LINK_EXT_COUNT?"},
        {stop + ";STOP_ORDER_KIND=EXT;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1;LINK_STOP_PRICE=1;"
                "LINK_EXT_COUNT=3",
         "LINK_EXT_COUNT должен быть = 1 или 2"},
        {stop + ";STOP_ORDER_KIND=EXT;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1;LINK_STOP_PRICE=1;"
                "LINK_EXT_COUNT=2",
         "LINK_OPERATION2?"},
        {stop + ";STOP_ORDER_KIND=EXT;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1;LINK_STOP_PRICE=1;"
                "LINK_EXT_COUNT=2;LINK_OPERATION2=B",
         "LINK_CONDITION2?"},
        {stop + ";STOP_ORDER_KIND=EXT;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1;LINK_STOP_PRICE=1;"
                "LINK_EXT_COUNT=2;LINK_OPERATION2=B;LINK_CONDITION2=>=",
         "LINK_VOLUME2?"},
        {stop + ";STOP_ORDER_KIND=EXT;LINK_OPERATION=S;LINK_CONDITION=>=;LINK_VOLUME=1;LINK_STOP_PRICE=1;"
                "LINK_EXT_COUNT=2;LINK_OPERATION2=B;LINK_CONDITION2=>=;LINK_VOLUME2=1",
         "LINK_STOP_PRICE2?"},
        {order + ";TYPE=L;COMMENT=a\x01"
                 "b",
         "Строка содержит недопустимые управляющие символы"},
        // Values the order's transaction could not carry as given.
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=S;PRICE=+12.5;QUANTITY=1;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=L",
         "Недопустимое значение \"+12.5\" в поле \"Цена\""},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1.5;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=L",
         "Недопустимое значение \"1.5\" в поле \"Количество\""},
        {stop, "Недопустимое значение \"1\" в поле \"Действует по\""},
        // A third decimal of a two-decimal instrument, named before the
        // quantity that is no number either.
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=285.555;QUANTITY=1O;ACCOUNT=L01;"
         "CLIENT_CODE=C1;TYPE=L",
         "Недопустимое значение \"285.555\" в поле \"Цена\""},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=285.55;QUANTITY=1O;ACCOUNT=L01;"
         "CLIENT_CODE=C1;TYPE=L",
         "Недопустимое значение \"1O\" в поле \"Количество\""},
        // A line that names one field twice with different values.
        {order + ";TYPE=L;OPERATION=S", "Поле OPERATION указано дважды с разными значениями"},
        {order + ";TYPE=L;quantity=7", "Поле QUANTITY указано дважды с разными значениями"},
        // A value too wide for its field, refused as the line is read.
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=99999999999;ACCOUNT=L01;"
         "CLIENT_CODE=C1;TYPE=L",
         "Значение \"99999999999\" не помещается в поле \"Количество\" (10 знаков)"},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=12345678.5;QUANTITY=1;ACCOUNT=L01;"
         "CLIENT_CODE=C1;TYPE=L",
         "Значение \"12345678.5\" не помещается в поле \"Цена\" (9 знаков)"},
        // Nothing where the form asks for a value.
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=L",
         "Не заполнено поле \"Количество\""},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=;QUANTITY=1;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=L",
         "Не заполнено поле \"Цена\""},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_MARKET;OPERATION=B;PRICE=0;QUANTITY=0;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=L",
         "Не заполнено поле \"Сумма\""},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=X",
         "Недопустимое значение \"X\" в поле \"Тип\""},
        {"CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;ACCOUNT=L01;CLIENT_CODE=C1;"
         "TYPE=L;ACTIVATION_TYPE=T;ACTIVATION_TIME=25:61:00",
         "Недопустимое значение \"25:61:00\" в поле \"Время активации\""},
        // A byte Windows-1251 does not define.
        {order + ";TYPE=L;COMMENT=\xD0\x98", "Строка содержит символ, которого нет в кодировке Windows-1251"},
    };
    // Each line meets a new order and new tables. EXPECT lets the remaining rows run after a
    // failure, and the line itself is printed to tell them apart.
    for (const Row& r : rows) {
        FakeOrderServices services;
        FileLinesReference(services);
        COrderData o(services);
        std::string error;
        EXPECT_FALSE(o.ImportLine(r.line, error)) << r.line;
        // The whole message is compared, so a changed word, field name or quotation mark in a
        // refusal has to be changed here as well.
        EXPECT_EQ(error, W(r.error)) << r.line;
    }
}

// A line whose number carries a sign where the form's edit takes none, or
// whose side is neither "B" nor "S", is refused as it is read, saying which
// field or that no side was chosen: nothing of it reaches the pocket. So is
// an index line whose basket names an instrument the whole answer lacks.
TEST(ImportLine, WhatNoFormWouldTakeIsRefused)
{
    // Added at the end of the lines below: pairs are found by name, so their place in the line
    // does not matter.
    const std::string client = ";ACCOUNT=L01;CLIENT_CODE=C1";
    // Unlike the stem of the same name in the test above, this one has its TYPE and lacks side,
    // price and quantity, which each row adds.
    const std::string order = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;TYPE=L" + client;
    // The date is a good one here and STOP_PRICE is left for the rows to give, so the stop price
    // can be the only fault.
    const std::string stop = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_STOP;OPERATION=B;PRICE=284.5;QUANTITY=3;TYPE=L;"
                             "STOPPRICE_CONDITION=>=;EXPIRY_DATE=20261231" +
                             client;
    // Lacks LINK_VOLUME and LINK_STOP_PRICE; each row gives one of them a negative value and the
    // other a good one.
    const std::string linked = stop + ";STOP_ORDER_KIND=LINKED;STOP_PRICE=281;LINK_OPERATION=S;LINK_CONDITION=<=";
    // Has neither QUANTITY nor ORDER_SUM: a row gives one or the other, as this order may be
    // entered by lots or by its sum.
    const std::string ccp = "CLASSCODE=EQRC;SECCODE=SBER;ACTION=NEW_ORDER;TYPE=L;OPERATION=B;PRICE=7" + client;
    const std::string rps = "CLASSCODE=PSEQ;SECCODE=SBER;ACTION=NEW_RPS;OPERATION=B;PRICE=1;PARTNER=P;REFUNDRATE=0;"
                            "SETTLE_CODE=T0;MATCHREF=M" +
                            client;
    // A basket of SBER and another instrument, as a file line carries it:
    // the fields of a component joined by ESC "A", each component ended by ESC "B".
    const auto basket = [](const std::string& second, const char* lots, const char* price) {
        // The lots and price given go into the first component, SBER; the parameter "second" sets
        // only the key of the other one, whose numbers are fixed and good. The literals break
        // after each ESC because "A" and "B" are hex digits and would otherwise become part of the
        // escape. In the order itself these pairs stand as the bytes 1 and 2.
        return "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_IDX;OPERATION=B;PRICE=0;QUANTITY=0;TYPE=L;IDXSUM=1000;"
               "ACCOUNT=L01;CLIENT_CODE=C1;IDXTABLE=TQBRSBER        \x1B"
               "A10\x1B"
               "A" +
               std::string(lots) +
               "\x1B"
               "A0\x1B"
               "A5\x1B"
               "A" +
               price +
               "\x1B"
               "B" +
               second +
               "\x1B"
               "A10\x1B"
               "A1\x1B"
               "A0\x1B"
               "A5\x1B"
               "A100\x1B"
               "B";
    };
    // An empty side has its own message, apart from the one for a wrong letter, and it is the same
    // for a line of named pairs and for a positional record.
    const char* noSide = "Не выбрано направление заявки: \"Купить\" или \"Продать\"";
    struct Row {
        const char* field;  // the field and the kind of the line
        std::string line;
        const char* error;  // UTF-8
    };
    // A row differs from an acceptable line in one value, and the message must name the field by
    // its caption on that form: the same LINK_OPERATION or LINK_VOLUME is captioned by the kind of
    // stop it belongs to. A basket's price and lots are checked per component, and an unlisted
    // component is named by code and board, "ZZZZ (TQBR)". The last four rows show that positional
    // records pass the same checks.
    const Row rows[] = {
        {"QUANTITY, kind 0", order + ";OPERATION=B;PRICE=284.5;QUANTITY=-3",
         "Недопустимое значение \"-3\" в поле \"Количество\""},
        {"PRICE, kind 0", order + ";OPERATION=B;PRICE=-284.50;QUANTITY=3",
         "Недопустимое значение \"-284.50\" в поле \"Цена\""},
        {"HIDDEN, kind 0", order + ";OPERATION=B;PRICE=284.5;QUANTITY=3;HIDDEN=-1",
         "Недопустимое значение \"-1\" в поле \"Скрытое кол-во\""},
        {"OPERATION X, kind 0", order + ";OPERATION=X;PRICE=284.5;QUANTITY=3",
         "Недопустимое значение \"X\" в поле \"Операция\""},
        {"OPERATION empty, kind 0", order + ";OPERATION=;PRICE=284.5;QUANTITY=3", noSide},
        {"ORDER_SUM, kind 1", order + ";OPERATION=B;PRICE=0;QUANTITY=0;ORDER_SUM=-1",
         "Недопустимое значение \"-1\" в поле \"Сумма\""},
        {"STOP_PRICE, kind 7", stop + ";STOP_PRICE=-281", "Недопустимое значение \"-281\" в поле \"Стоп-цена\""},
        {"LINK_VOLUME, kind 8", linked + ";LINK_VOLUME=-3;LINK_STOP_PRICE=290",
         "Недопустимое значение \"-3\" в поле \"Связанная заявка: Количество\""},
        {"LINK_STOP_PRICE, kind 8", linked + ";LINK_VOLUME=3;LINK_STOP_PRICE=-1",
         "Недопустимое значение \"-1\" в поле \"Связанная заявка: Стоп-цена\""},
        {"LINK_OPERATION X, kind 9",
         stop + ";STOP_ORDER_KIND=EXT;STOP_PRICE=281;LINK_OPERATION=X;LINK_CONDITION=<=;LINK_VOLUME=1;"
                "LINK_STOP_PRICE=290;LINK_EXT_COUNT=1",
         "Недопустимое значение \"X\" в поле \"Заявка 2 - Операция\""},
        {"PRICE_STEP, kind 10",
         stop + ";STOP_ORDER_KIND=FLOAT;STOP_PRICE=281;PRICE_STEP=-1;LINK_CONDITION=<=;LINK_STOP_PRICE=290;"
                "STOP_PRICE_STEP=1",
         "Недопустимое значение \"-1\" в поле \"Шаг\""},
        {"QUANTITY, kind 22", ccp + ";QUANTITY=-3", "Недопустимое значение \"-3\" в поле \"Количество\""},
        {"ORDER_SUM, kind 22", ccp + ";ORDER_SUM=-1", "Недопустимое значение \"-1\" в поле \"Сумма\""},
        {"OPERATION X, kind 22",
         "CLASSCODE=EQRC;SECCODE=SBER;ACTION=NEW_ORDER;TYPE=L;OPERATION=X;PRICE=7;QUANTITY=3" + client,
         "Недопустимое значение \"X\" в поле \"Операция\""},
        {"QUANTITY, kind 16", rps + ";QUANTITY=-3", "Недопустимое значение \"-3\" в поле \"Количество\""},
        {"a component's price, kind 5", basket("TQBRLKOH        ", "3", "-284.50"),
         "Недопустимое значение \"-284.50\" в поле \"Цена\""},
        {"a component's lots, kind 5", basket("TQBRLKOH        ", "-3", "284.50"),
         "Недопустимое значение \"-3\" в поле \"Лотов\""},
        {"IDXSUM, kind 5", Replaced(basket("TQBRLKOH        ", "3", "284.50"), "IDXSUM=1000", "IDXSUM=-1000"),
         "Недопустимое значение \"-1000\" в поле \"Сумма\""},
        {"a component not listed, kind 5", basket("TQBRZZZZ        ", "3", "284.50"),
         "Инструмент ZZZZ (TQBR) больше не доступен"},
        {"direction X, positional record", "SBER;T+ Shares;L01;X;LS P;284.5;3;0;0;C1;C1",
         "Недопустимое значение \"X\" в поле \"Операция\""},
        {"no direction, positional record", "SBER;T+ Shares;L01;;LS P;284.5;3;0;0;C1;C1", noSide},
        {"volume, positional record", "SBER;T+ Shares;L01;B;LS P;284.5;-3;0;0;C1;C1",
         "Недопустимое значение \"-3\" в поле \"Количество\""},
        {"price, positional record", "SBER;T+ Shares;L01;B;LS P;-284.50;3;0;0;C1;C1",
         "Недопустимое значение \"-284.50\" в поле \"Цена\""},
    };
    for (const Row& r : rows) {
        FakeOrderServices services;
        FileLinesReference(services);
        // The shared tables lack LKOH, so it is added for the baskets' second component. ZZZZ
        // stays out, which is what its row is refused for.
        AddRow(*services.referenceSets.at("securities"), "TQBRLKOH        ",
               {{"etc_shortname", "LKOH"}, {"etc_boardname", "T+ Shares"}});
        // With the role and the index switch set, the rows are refused for the value they carry
        // and not for want of a right.
        services.role = "FIRMA";
        services.switches.indexOrders = true;
        COrderData o(services);
        std::string error;
        EXPECT_FALSE(o.ImportLine(r.line, error)) << r.field;
        EXPECT_EQ(error, W(r.error)) << r.field;
    }
}

// Takes records through the whole path: bytes written to a file, lines read from it, each line
// imported. A positional record has no names, so each field is known by its place alone.
TEST(ImportLine, PositionalRecordsOfAFileWithCrLf)
{
    kestra::test::TempDir dir;
    const auto file = dir.path() / "orders.txt";
    // The fields are short name, board name, firm account, side, a type of four characters, price
    // and quantity; further on come the expiry, the client code and the client's reference. In the
    // type "LSWP" the characters are checked one by one: M or L, then S, then W, N or blank, then
    // P or blank. The last record is of the negotiated form, with the partner's code where the
    // others have their type. An empty expiry is taken like 0, as the second record shows.
    const std::string lines[] = {
        "SBER ;T+ Shares;L01;b;LSWP;1 00;5;0;0;C1;C1   ref one",
        "SBER;t+ shares;L01;S;LS P;100;5;0;;C1;C1",
        "SBER;T+ Shares;L01;S;LSXP;100;5;0;0;C1;C1",
        "SBER;T+ Shares;L01;S;QS P;100;5;0;0;C1;C1",
        "SBER;T+ Shares;L01;S;LXWP;100;5;0;0;C1;C1",
        "SBER;T+ Shares;L01;S;LSWQ;100;5;0;0;C1;C1",
        "SBER;T+ Shares;L01;S;LSWP;100;5;0;7;C1;C1",
        "SBER;Nowhere;L01;S;LSWP;100;5;0;0;C1;C1",
        "GAZP;T+ Shares;L01;S;LSWP;100;5;0;0;C1;C1",
        "SBER;T+ Shares;L01;S;LSWP;100;5;0;0;C2;C2",
        "SBER;T+ Shares;L01;S;LSWP;+100;5;0;0;C1;C1",
        "SBER;T+ Shares;L01;S;LSWP;100;1O;0;0;C1;C1",
        "SBER;Negotiated;L01;B;MC0002;100;5;C1/ref;M1;T0 ;1 5",
    };
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\r\n";
    // The bytes go in as they are, with CR LF written out above, so the reader has to take both
    // characters off.
    kestra::test::WriteFile(file, bytes);
    const auto read = ReadOrderFileLines(file);
    ASSERT_TRUE(read);
    // The loop below uses one index for the lines and the expected errors, so the test ends here
    // if the counts differ.
    ASSERT_EQ(read->size(), std::size(lines));

    struct Expect {
        const char* error;  // UTF-8; empty: accepted
    };
    // Runs parallel to the lines above: a record added there needs its entry here at the same
    // place.
    const Expect expected[] = {
        {""},
        {""},
        {"Символ 2 поля тип 'X' содержит недопустимое значение (W/N/ )"},
        {"Символ 0 поля тип 'Q' содержит недопустимое значение (M/L)"},
        {"Символ 1 поля тип 'X' содержит недопустимое значение (S)"},
        {"Символ 3 поля тип 'Q' содержит недопустимое значение (P/ )"},
        {"Срок истечения '7' должен быть равен нулю"},
        {"Сектор рынка 'Nowhere' неизвестен"},
        {"Инструмент 'GAZP' неизвестен"},
        {"Неправильный код клиента или поручение"},
        {"Недопустимое значение \"+100\" в поле \"Цена\""},
        {"Недопустимое значение \"1O\" в поле \"Количество\""},
        {"Нет полномочий в режиме РПС"},
    };
    FakeOrderServices services;
    FileLinesReference(services);
    // The client code of a record is compared with the tail of the login, "C1". That is why the
    // record with C2 is refused although its other fields are good.
    services.login = "TRADER1C1";
    for (std::size_t i = 0; i < read->size(); ++i) {
        COrderData o(services);
        std::string error;
        const bool ok = o.ImportLine((*read)[i], error);
        // An accepted record is the one with no expected message, so the result and the text must
        // agree: success leaves the error empty.
        EXPECT_EQ(ok, std::string(expected[i].error).empty()) << i;
        EXPECT_EQ(error, W(expected[i].error)) << i;
    }
    COrderData o(services);
    std::string error;
    // The first record is read once more to look at its values; it is the one with a small side
    // letter, a blank inside the price and a comment after the client code.
    ASSERT_TRUE(o.ImportLine((*read)[0], error));
    EXPECT_EQ(o.GetKind(), 0);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), kSber);
    // A positional record's firm account is held padded to twelve characters, whereas Account two
    // fields on comes back without padding.
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L01         ");
    EXPECT_EQ(o.GetParamValue("BuySell"), "B");
    EXPECT_EQ(o.GetParamValue("MarketLimit"), "L");
    EXPECT_EQ(o.GetParamValue("ImmCancel"), "W");
    // The record says "1 00": blanks inside a number are dropped, as for groups of digits.
    EXPECT_EQ(o.GetParamValue("Price"), "100");
    EXPECT_EQ(o.GetParamValue("Account"), "C1");
    // The last field, "C1   ref one", is the client code, blanks, and then the comment, which
    // keeps its own inner blank.
    EXPECT_EQ(o.GetParamValue("BrokerRef"), "ref one");
    EXPECT_EQ(o.GetDescription(), W(" КУПИТЬ SBER - T+ Shares Курс 100 Объем 5 (импорт)"));

    // The negotiated record for a firm.
    services.role = "FIRMA";
    // This is the record refused in the loop for want of rights. The order was made before the
    // role changed, and it is accepted now, so the role is looked up in the services at each
    // import and not kept by the order.
    ASSERT_TRUE(o.ImportLine(read->back(), error)) << error;
    EXPECT_EQ(o.GetKind(), 16);
    // The partner's code is padded to twelve characters like the firm account above.
    EXPECT_EQ(o.GetParamValue("Partner"), "MC0002      ");
    EXPECT_EQ(o.GetParamValue("Account"), "C1");
    // In the negotiated record a slash divides the client code from the comment: "C1/ref" gives
    // "C1" and "ref".
    EXPECT_EQ(o.GetParamValue("BrokerRef"), "ref");
    EXPECT_EQ(o.GetParamValue("MatchRef"), "M1");
    EXPECT_EQ(o.GetParamValue("SettleCode"), "T0");
    // "1 5" loses its blank as the price did and is held as 15.
    EXPECT_EQ(o.GetParamValue("Compensation"), "15");

    // Writing puts CR LF after every line.
    ASSERT_TRUE(WriteOrderFileLines(file, {"a=1", "b=2"}));
    // Writing replaces the file: nothing of the records read above is left in it.
    EXPECT_EQ(kestra::test::ReadFile(file), "a=1\r\nb=2\r\n");
}

// An order file is Windows-1251; one written in UTF-8, with its byte order
// mark or without, is read converted, and a character Windows-1251 lacks
// refuses its line.
TEST(OrderFile, AUtf8FileIsReadInWindows1251)
{
    kestra::test::TempDir dir;
    const auto file = dir.path() / "orders.txt";
    // "Ив1", a Chinese character Windows-1251 lacks, a line of ASCII.
    const std::string utf8 = "COMMENT=\xD0\x98\xD0\xB2"
                             "1\r\nCOMMENT=\xE4\xB8\xAD\r\nCOMMENT=x\r\n";
    // The character without a place in Windows-1251 becomes the single byte 0x98, which that
    // encoding leaves undefined. Reading the file therefore still succeeds, and the line can be
    // refused later, when it is imported.
    const std::vector<std::string> converted = {"COMMENT=" + W("Ив1"), "COMMENT=\x98", "COMMENT=x"};
    // Both forms must give the same three lines, so the byte order mark is taken off and does not
    // end up in the first name. The printed size tells the runs apart, the second being three
    // bytes longer.
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8}) {
        kestra::test::WriteFile(file, bytes);
        EXPECT_EQ(ReadOrderFileLines(file), converted) << bytes.size();
    }
    // Windows-1251 text, and bytes that are no UTF-8, stay as they are.
    for (const std::string& bytes : {W("COMMENT=Ив1"), std::string("COMMENT=\xD0\xFF")}) {
        kestra::test::WriteFile(file, bytes);
        // In UTF-8 the byte 0xFF can never follow 0xD0, so that text counts as Windows-1251 and is
        // not touched. Neither file ends in a line end, and the last line is returned all the
        // same.
        EXPECT_EQ(ReadOrderFileLines(file), std::vector<std::string>{bytes});
    }

    FakeOrderServices services;
    FileLinesReference(services);
    // Ends in a semicolon so that a line read from the file can follow as its COMMENT pair.
    const std::string order = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;"
                              "ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L;";
    COrderData o(services);
    std::string error;
    ASSERT_TRUE(o.ImportLine(order + converted[0], error)) << error;
    EXPECT_EQ(o.GetParamValue("BrokerRef"), W("Ив1"));
    // The byte 0x98 left by the conversion is what is found here: one bad character costs its own
    // line, while the other lines of the file stay usable.
    EXPECT_FALSE(o.ImportLine(order + converted[1], error));
    EXPECT_EQ(error, W("Строка содержит символ, которого нет в кодировке Windows-1251"));
}

// A line that repeats a pair with the same value says one thing: it is taken.
// A value of a file longer than the field it is fitted to is refused
// naming the field, never cut to its first characters (which may be
// another instrument's code, another account, another side or type).
TEST(ImportLine, AValueLongerThanItsFieldIsRefusedNeverCut)
{
    // Each value would be a good one if cut. "SBER        X" has 13 characters, and its first
    // twelve are exactly SBER's padded code; "L01         X" would become account L01, "BS" a buy,
    // and "LS PX" the valid type "LS P". The number in the message is the width of the field.
    const std::pair<std::string, const char*> lines[] = {
        {"CLASSCODE=TQBR;SECCODE=SBER        X;ACTION=NEW_ORDER;OPERATION=B;PRICE=1;QUANTITY=1;ACCOUNT=L01;"
         "CLIENT_CODE=C1;TYPE=L",
         "Значение \"SBER        X\" не помещается в поле \"Инструмент\" (12 знаков)"},
        {"SBER;T+ Shares;L01         X;B;LS P;100;5;0;0;C1;C1",
         "Значение \"L01         X\" не помещается в поле \"Торговый счет\" (12 знаков)"},
        {"SBER;T+ Shares;L01;BS;LS P;100;5;0;0;C1;C1", "Значение \"BS\" не помещается в поле \"Операция\" (1 знаков)"},
        {"SBER;T+ Shares;L01;B;LS PX;100;5;0;0;C1;C1", "Значение \"LS PX\" не помещается в поле \"Тип\" (4 знаков)"},
    };
    FakeOrderServices services;
    FileLinesReference(services);
    // The login's tail matches the client code C1 of the positional records, so that rule is met
    // and the width is what they are refused for.
    services.login = "TRADER1C1";
    for (const auto& [line, refusal] : lines) {
        COrderData o(services);
        std::string error;
        EXPECT_FALSE(o.ImportLine(line, error)) << line;
        EXPECT_EQ(error, W(refusal)) << line;
    }
}

// A REPO line's BLOCK_SECURITIES is one character, or its line is refused
// naming it, as the other one-character fields are: "NO" and "NY" are never
// read as their first character.
TEST(ImportLine, BlockSecuritiesOfMoreThanOneCharacterIsRefused)
{
    // Complete without BLOCK_SECURITIES, as the first row shows, so whatever refusal follows comes
    // from the added pair.
    const std::string repo = "CLASSCODE=PSRP;SECCODE=SBER;ACTION=NEW_RPS;OPERATION=B;PRICE=1;QUANTITY=1;ACCOUNT=L01;"
                             "CLIENT_CODE=C1;PARTNER=MC0002;REPORATE=5;REFUNDRATE=1;SETTLE_CODE=T0;RPS_MATCH_REF=1;"
                             "REPOVALUE=1000;REPOTERM=7";
    // The pair may be missing, and the order then holds an empty value rather than "N".
    struct Row {
        const char* pair;     // the line's BLOCK_SECURITIES pair, or none
        const char* taken;    // what the order then holds
        const char* refusal;  // UTF-8; empty: the line is read
    } rows[] = {
        {"", "", ""},
        {";BLOCK_SECURITIES=Y", "Y", ""},
        {";BLOCK_SECURITIES=N", "N", ""},
        {";BLOCK_SECURITIES=NO", "", "Значение \"NO\" не помещается в поле \"Блокировать обеспечение\" (1 знаков)"},
        {";BLOCK_SECURITIES=NY", "", "Значение \"NY\" не помещается в поле \"Блокировать обеспечение\" (1 знаков)"},
        {";BLOCK_SECURITIES=YES", "", "Значение \"YES\" не помещается в поле \"Блокировать обеспечение\" (1 знаков)"},
    };
    FakeOrderServices services;
    FileLinesReference(services);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pair);
        COrderData o(services);
        std::string error;
        const bool read = o.ImportLine(repo + r.pair, error);
        EXPECT_EQ(error, W(r.refusal));
        // An empty refusal means the line has to be read, so one column gives both the message and
        // the result expected.
        EXPECT_EQ(read, *r.refusal == 0);
        // The order's values are looked at only after a successful read; a refused line promises
        // nothing about them.
        if (read) {
            EXPECT_EQ(o.GetKind(), 21);
            EXPECT_EQ(o.GetParamValue("BlockSecurities"), r.taken);
        }
    }
}

// A line of an order file ends at CR LF, at LF, or at a CR alone: a file
// written with CR line ends is read as its lines, not as one.
TEST(OrderFile, LinesEndAtCrLfAtLfOrAtACrAlone)
{
    kestra::test::TempDir dir;
    const auto file = dir.path() / "orders.txt";
    // All three line ends are mixed in one file. The two CRs after "d=4" make an empty line, which
    // is kept, so line numbers stay true. The CR at the very end closes "e=5" and does not begin
    // another line.
    kestra::test::WriteFile(file, "a=1\rb=2\r\nc=3\nd=4\r\re=5\r");
    EXPECT_EQ(ReadOrderFileLines(file), (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4", "", "e=5"}));
    // A CR LF whose CR ends one block of the file and whose LF begins the next is one line end.
    for (std::size_t length : {65535u, 65534u, 65536u}) {
        // With blocks of 65536 bytes, a line of 65535 puts the CR last in the first block and the
        // LF first in the next. At 65534 the pair just fits the first block, and at 65536 it falls
        // wholly into the second. Were the LF counted by itself in any of them, an empty line
        // would stand before "b=2".
        const std::string line(length, 'a');
        kestra::test::WriteFile(file, line + "\r\nb=2\r\n");
        EXPECT_EQ(ReadOrderFileLines(file), (std::vector<std::string>{line, "b=2"})) << length;
    }
}

// An order file's line is tried as it is read, as it would be built: an
// account group's market order that could not be shared out now, for want
// of a last price, is read all the same, and the journal says nothing of an
// order not sent, for none was.
TEST(ImportLine, ATrialOfTheLineTellsTheJournalNothing)
{
    FakeOrderServices services;
    FileLinesReference(services);
    // Account group orders are behind a switch, which this line needs on to be tried at all.
    services.switches.portfolioOrders = true;
    // The server's tables exist but have no rows, so there is no last price by which a market
    // order could be shared out among the group.
    for (const char* table : {"MEMBERSPOSITIONS", "PORTFOL", "SECURITIES"})
        MakeTable(services.serverTables, table, {{"MEMBERID"}});
    // The group has one client, written as member and firm account joined by "@", both of which
    // are in the accounts table.
    AddRow(MakeTable(services.referenceSets, "AccountGroups", {{"group"}, {"account"}, {"clients"}}), "G1",
           {{"group", "G1"}, {"clients", "C1@L01"}});
    COrderData o(services);
    std::string error;
    // PRICE and QUANTITY are there but empty. For this market order of a group that is accepted,
    // with VOLUMEPFREE given, while an ordinary order with an empty quantity is refused.
    EXPECT_TRUE(o.ImportLine("CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_PORTF;ACCGROUP=G1;OPERATION=B;PRICE=;QUANTITY=;"
                             "VOLUMEPFREE=50;ACCOUNT=L01;CLIENT_CODE=C1;TYPE=M",
                             error))
        << error;
    EXPECT_EQ(o.GetKind(), 3);
    // A successful read is not enough: the trial must also leave no entry behind, or the user
    // would be told of an order that failed to go out.
    EXPECT_TRUE(services.journal.empty());
}

TEST(ImportLine, APairRepeatedWithItsValueIsTaken)
{
    FakeOrderServices services;
    FileLinesReference(services);
    COrderData o(services);
    std::string error;
    // The second OPERATION differs in case and has blanks around its value. The two are compared
    // after the name and value are tidied, so "S" and " S " are the same and there is no conflict.
    ASSERT_TRUE(o.ImportLine("CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=S;PRICE=1;QUANTITY=1;"
                             "ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L;operation= S ",
                             error))
        << error;
    EXPECT_EQ(o.GetParamValue("BuySell"), "S");
}

// Who may enter a record for whom: the verdict depends on the user's role, on the sub-broker
// setting, and on both the client field and the reference that ends the record.
TEST(ImportLine, ClientCodeRuleOfThePositionalRecord)
{
    // A plain client must give its own code in both fields: C1 with C2 fails. With the sub-broker
    // setting on, the client field must be the sub-broker's code "SUB" and the reference C1, so
    // the pair C1 and C1 fails there. A broker's BR001 passes as a listed member and C9 does not.
    // The rows for FIRMA and ADMIN pass with codes found nowhere, and the one for SUBRK fails even
    // with C1 twice.
    struct Row {
        const char* role;
        bool subBroker;
        const char* client;
        const char* reference;
        bool accepted;
    };
    // The login "TRADER1C1" has the tail "C1"; "BR001" is a member of "accounts".
    const Row rows[] = {
        {"CLIEN", false, "C1", "C1", true},    {"CLIEN", false, "C2", "C2", false},
        {"CLIEN", false, "C1", "C2", false},   {"CLIEN", true, "SUB", "C1", true},
        {"CLIEN", true, "C1", "C1", false},    {"BROKR", false, "BR001", "BR001", true},
        {"BROKR", false, "C9", "C9", false},   {"BROKR", true, "C1", "BR001", true},
        {"BROKR", true, "C2", "BR001", false}, {"FIRMA", false, "X", "Y", true},
        {"ADMIN", true, "X", "Y", true},       {"SUBRK", false, "C1", "C1", false},
    };
    for (const Row& r : rows) {
        FakeOrderServices services;
        FileLinesReference(services);
        services.login = "TRADER1C1";
        services.role = r.role;
        // SubType is what turns the sub-broker rules on; the code in Subrk is set for every row,
        // so its presence alone must not change the result.
        services.session["SubType"] = r.subBroker ? "1" : "0";
        services.session["Subrk"] = "SUB";
        COrderData o(services);
        std::string error;
        // Everything before the last two fields is the same good record each time, so the verdict
        // rests on those two and the session.
        const std::string line = std::string("SBER;T+ Shares;L01;B;LS P;100;5;0;0;") + r.client + ";" + r.reference;
        // Only the verdict is compared here; the wording of the refusal is pinned in the test of
        // the positional records.
        EXPECT_EQ(o.ImportLine(line, error), r.accepted) << r.role << " " << r.subBroker << " " << r.client;
    }
}

}  // namespace
}  // namespace kestra::orders::test
