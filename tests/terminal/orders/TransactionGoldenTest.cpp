// The transaction texts, byte for byte: one row per kind and action, the
// expected text written field by field from the layouts.
#include <gtest/gtest.h>

#include <functional>

// GCC 12 warns falsely about overlapping copies in long string concatenations.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "platform/Cp1251.h"
#include "terminal/orders/Transactions.h"
#include "tests/terminal/orders/CompleteOrders.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

// A run of n blanks, the filling of text fields and of fields that stay empty. The cast turns a
// negative n into an enormous size, on which std::string throws std::length_error, so a miscounted
// width stops the run instead of quietly shortening an expected text.
std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// A run of n zeros, for a numeric field written as zero. Zero and empty are different texts:
// kOrder0 has Z(10) where the row with Hidden "40" has "0000000040", but B(16) where kind 1 writes
// its sum. Exchanging the two fillings keeps the length and still breaks the comparison.
std::string Z(int n) { return std::string(static_cast<std::size_t>(n), '0'); }
// Left-justifies s in a field of n columns: Lf("RIH7", 25) is the four characters and 21 blanks. A
// string of exactly n characters comes back unchanged. It does not cut: a longer one asks B() for
// a negative count, which throws.
std::string Lf(const std::string& s, int n) { return s + B(n - static_cast<int>(s.size())); }

// The instrument key set by Base(), 16 columns wide. The trailing blanks belong to the value: the
// basket entries and the rows of the securities table carry keys padded the same way. The kind 46
// row expects just its last twelve columns, "SBER" and eight blanks.
const std::string kGoldenKey = "TQBRSBER        ";
// FirmAccount "L01" in its 12 columns. Constants at namespace scope are initialised from top to
// bottom within a file, so this one and kGoldenKey must stay above kOrder0, kStopHead and the
// others joined from them; below, they would be read before they are constructed.
const std::string kFirm = "L01         ";
// The ISIN of Forts() in 25 columns. FORTS withdrawals of kinds 34, 36, 37 and 38 consist of the
// ten-digit order number and this field.
const std::string kIsin = Lf("RIH7", 25);
// Closes a transaction inside a text that holds several. The kind 5 row expects it after the last
// component too, so two orders give two separators, not one between them. The same byte inside an
// ordinary value makes the build fail, as the BrokerRef row of the failures shows.
const char kSep = '\x01';

// The kind-0 order of the base parameters on interface 23, mode 0.
const std::string kOrder0 = kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "C1/C1       " + B(8) + " " +
                            Z(10) + B(16) + " " + B(6);
// The common start of kinds 7, 9 and 10. It differs from kOrder0 in the client field: the part
// before the slash is padded to five columns here, "C1   /C1    ", while the plain order writes
// "C1/C1       ". Both are 12 columns wide, so a mix-up shows in the bytes and not in the length.
const std::string kStopHead = kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "C1   /C1    " + B(8);
// A linked order sells whatever side the order holds.
const std::string kSellStopHead = kFirm + "SLS P" + kGoldenKey + "000010000" + "0000000005" + "C1   /C1    " + B(8);
// What follows the stop condition: StopPrice "95" at two decimals in nine digits, a blank,
// StopDate "20261231", then 100 blanks. In the rows of kinds 8, 9 and 10 the linked orders begin
// straight after those blanks.
const std::string kStopPart = "000009500 20261231" + B(100);
// The FORTS order of Forts(), 103 columns: ISIN 25, the last three characters of the client code
// 3, FortsType 10, side 10, quantity 10, price 17, BrokerRef 20, date 8. The side is a number, 1
// for the "B" of Base() and 2 for "S". The price stays the text "125000", left-justified and not
// scaled. The date is eight zeros when StopDate is not set, so substr(0, 95) cuts it off for the
// row that has one.
const std::string kForts34 =
    kIsin + "567" + "0000000001" + "0000000001" + "0000000003" + Lf("125000", 17) + Lf("note", 20) + "00000000";
// The end of the option exercise text. The client code comes before the ISIN here, the reverse of
// kForts34. With two digits of operation and ten for the number in front it makes 2 + 10 + 3 + 25
// + 10 = 50 columns.
const std::string kForts35Tail = "567" + kIsin + "0000000003";

using Setup = std::function<void(COrderData&, FakeOrderServices&)>;

// One golden row: what to put into the order, and the three results the build must give. The setup
// runs after Base() and after the kind and action are set, so it has the last word on the
// parameters, and through its second argument it can also change the session.
struct Case {
    // Shown by SCOPED_TRACE when a check fails. The test itself is named by the row's position, so
    // the title is what identifies the row.
    const char* title;
    int kind;
    // As the rows use it: 0 enters, 1 changes, 2 executes a stop order, 3 confirms and 4
    // withdraws. A change puts the number of the old order, and for some kinds more fields, before
    // the full text; a withdrawal is little more than the number.
    int action;
    // Left empty as {} when the parameters of Base() are enough. The test checks for that, because
    // calling an empty std::function throws.
    Setup setup;
    // Expected transaction name. Kind and action do not settle it alone: kind 15 with action 0
    // gives QUOTE, or REPO_QUOTE when Repo is "1", and kind 40 goes from FUT_DEL_USER_ORDERS to
    // OPT_DEL_USER_ORDERS with the market flag.
    std::string name;
    // Compared exactly, letter case included. It does not follow the market alone: the FORTS order
    // of kind 34 has "FORTS", while the FORTS stop order of kind 36 has "g".
    std::string aspect;
    // The complete text, with trailing blanks. Fields have no separators between them, so one
    // column too many or too few shifts what comes after it.
    std::string text;
};

// The parameters shared by the tests that fill an order from these tables. They alone are enough
// to build several kinds, such as 0, 2, 12, 42 and 44; the other kinds add their own through a
// Setup that runs later and may replace these.
void Base(COrderData& o)
{
    // Where they end up: Price "100" becomes "000010000" at two decimals, Volume "5" becomes
    // "0000000005", and OrderNum "77" has twelve digits in the stock texts but ten in the FORTS
    // and RTS ones. Changing a value here changes the expected texts of nearly the whole table.
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "L01"},
                                                                                  {"BuySell", "B"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"ImmCancel", " "},
                                                                                  {"Price", "100"},
                                                                                  {"Volume", "5"},
                                                                                  {"Account", "C1"},
                                                                                  {"MMaker", " "},
                                                                                  {"OrderNum", "77"},
                                                                                  {"OldVolume", "5"}})
        o.SetParam(n, std::string_view(v));
    // Kept out of the list above because it is a std::string constant and the list holds character
    // pointers. Using the constant keeps the order and the expected texts on the same padded key.
    o.SetParam("SecurityKey", kGoldenKey);
}

// Adds the FORTS parameters and replaces two from Base(): Volume "5" becomes "3" and Price "100"
// becomes "125000". The side stays "B" from Base(), which is why kForts34 has "0000000001" in the
// side field. The unnamed services argument is there to fit Setup.
void Forts(COrderData& o, FakeOrderServices&)
{
    // The client code is seven characters on purpose of the check: the text takes its last three,
    // "1234567" giving "567". A code of three characters would not show from which end it is cut.
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"ISIN", "RIH7"},
                                                                                  {"ClientCode", "1234567"},
                                                                                  {"FortsType", "1"},
                                                                                  {"Volume", "3"},
                                                                                  {"Price", "125000"},
                                                                                  {"BrokerRef", "note"}})
        o.SetParam(n, std::string_view(v));
}

// The stop part for kinds 7, 8 and 10, and the base on which Linked() builds kind 9. It needs
// Base() first, since side, price, volume and key come from there.
void Stop(COrderData& o, FakeOrderServices&)
{
    // Sent as it stands by kind 7. Kind 8 puts the opposite letter, "L", into its linked half, and
    // kind 10 takes the letter from the order's side: its row sets "L" here and still expects "G".
    o.SetParam("StopCondition", std::string_view("G"));
    o.SetParam("StopPrice", std::string_view("95"));
    o.SetParam("StopDate", std::string_view("20261231"));
    // The linked half, read by kinds 8 and 10 as "000011000" and "0000000005". The kind 7 rows
    // hold these values too, and their expected text ends with kStopPart, so they also show that
    // linked values stay out of a plain stop order.
    o.SetParam("Link_StopPrice", std::string_view("110"));
    o.SetParam("Link_Volume", std::string_view("5"));
}

// Fills the second and third orders of kind 9. Link_Ext2 is not set here; the golden rows add it
// through With(), "1" for two orders (EXTD_ORDER) and "2" for three (COMB_ORDER).
void Linked(COrderData& o, FakeOrderServices& s)
{
    // Has to run before the list below. Stop() sets Link_StopPrice "110" and Link_Volume "5",
    // which the list replaces with "90" and "3"; called afterwards it would bring the old values
    // back and the text would have "000011000" for "000009000".
    Stop(o, s);
    // With two orders the values are sent as held: "L", 90, "S", 3 give "L000009000S0000000003".
    // With three, the conditions "L" and "G" come out as "G" and "L", and the side "B" of the
    // third comes out as "S". The values are chosen to differ from that result, so copying them
    // would fail the row.
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"Link_Compare", "L"},
                                                                                  {"Link_StopPrice", "90"},
                                                                                  {"Link_BuySell", "S"},
                                                                                  {"Link_Volume", "3"},
                                                                                  {"Link_Compare2", "G"},
                                                                                  {"Link_StopPrice2", "120"},
                                                                                  {"Link_BuySell2", "B"},
                                                                                  {"Link_Volume2", "2"}})
        o.SetParam(n, std::string_view(v));
}

// The parameters of kinds 13 and 14. The price still comes from Base(): "100" is written with five
// decimals in 16 digits, "0000000010000000". FirmId "F1" is filled with zeros on its left,
// "00000000F1", although it is not a number.
void Rts(COrderData& o, FakeOrderServices&)
{
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"Type", "B"},
                                                                                  {"IssueId", "123"},
                                                                                  {"IssueName", "ISS"},
                                                                                  {"FirmId", "F1"},
                                                                                  {"FirmName", "FIRM"},
                                                                                  {"Qty", "5"},
                                                                                  {"ChangeCatalyst", " "},
                                                                                  {"TypeCatalyst", " "},
                                                                                  {"SettlPair", "S1"},
                                                                                  {"OrderType", "1"}})
        o.SetParam(n, std::string_view(v));
}

// What an addressed deal needs on top of Base(): the partner, the reference and the settlement
// code. Repo() builds on it, and so do the rows that need a session of their own and therefore
// call it from a lambda.
void Deal(COrderData& o, FakeOrderServices&)
{
    o.SetParam("Partner", std::string_view("MC0002"));
    o.SetParam("MatchRef", std::string_view("M1"));
    // Appears twice in kDeal16, in 3 columns after the reference and again in 12 columns. The
    // layout of mode 2 on interface 24 keeps just the field of 12.
    o.SetParam("SettleCode", std::string_view("T0"));
}

// A deal with the two REPO terms: Rate "7.5" gives "000000750", two decimals in nine digits, and
// Term "7" gives "0007". Kinds 21, 23 and 24 start from it.
void Repo(COrderData& o, FakeOrderServices& s)
{
    Deal(o, s);
    o.SetParam("Rate", std::string_view("7.5"));
    o.SetParam("Term", std::string_view("7"));
}

// The RTS order of Rts(); its catalyst mark "001" (kind 13) or "000" sits at kRtsCatalystAt.
const std::string kRts13 = "B" + std::string("0000000123") + "ISS    " + "00000000F1" + "FIRM   " + "0000000010000000" +
                           "0000000000000005" + " " + B(31) + Z(10) + Lf("S1", 7) + "001" + "001" + "  " + "001" +
                           "000" + Z(16) + Z(26);
// The widths of the kRts13 fields before the mark, in order; they add up to 124. The kind 14 row
// keeps 124 characters, puts "000" there and goes on from 127, so a width changed in kRts13 has to
// be changed here as well or the row cuts in the wrong place.
const std::size_t kRtsCatalystAt = 1 + 10 + 7 + 10 + 7 + 16 + 16 + 1 + 31 + 10 + 7 + 3 + 3 + 2;
// The addressed deal of Deal() in mode 0 on interface 23; the REPO variant replaces what follows kDeal16Head.
const std::size_t kDeal16Head = 12 + 1 + 16 + 12 + 9 + 10 + 12 + 8 + 10 + 3 + 12 + 9;
// The first ten widths end with the reference and settlement code, then come 12 blanks and nine
// zeros: 114 columns, the value of kDeal16Head. The remaining 64 are the settlement code again, 36
// blanks and a sum of 16. A REPO deal replaces those 64 with the rate and nine blanks, 18 columns.
const std::string kDeal16 = kFirm + "B" + kGoldenKey + "MC0002      " + "000010000" + "0000000005" + "C1/C1       " +
                            B(8) + Lf("M1", 10) + "T0 " + B(12) + Z(9) + Lf("T0", 12) + B(36) + B(16);
// Unlike kDeal16 it has no price: the quantity follows the partner directly. The first nine of the
// 27 blanks after the term "0007" are the discount, as the signed row with Discount "-1" shows by
// writing "-00000100" there.
const std::string kRepo21 = kFirm + "B" + kGoldenKey + "MC0002      " + "0000000005" + "C1/C1       " + B(8) +
                            Lf("M1", 10) + "T0 " + B(12) + Z(9) + "000000750" + B(16) + "0007" + B(27) + "N" +
                            Lf("T0", 12);
// Entered by quantity: the 5 stands in the ten-digit field and again in the later one of 16, and
// the sum is blank. Entered by sum, both quantities become zeros and the sum is filled, "5000"
// giving "0000000000500000". The nine digits after the key hold the rate, taken from Price.
const std::string kCcp22 = kFirm + "BLS P " + kGoldenKey + "000010000" + "0000000005" + "C1/C1       " + B(8) + B(16) +
                           B(12) + "C1          " + "0000000000000005" + B(12) + "GC1         ";
// Close to kRepo21 but with the settlement code in 12 columns only, the client code "C1" after the
// term and the discount as the last nine columns. That position lets the interface 19 row get its
// text by cutting nine characters from the end.
const std::string kCcp23 = kFirm + "B" + kGoldenKey + "MC0002      " + "0000000005" + "C1/C1       " + B(8) +
                           Lf("M1", 10) + Lf("T0", 12) + B(12) + "000000750" + B(16) + "0007" + B(12) + "C1          " +
                           B(9);

// Builds a Setup from a list of values, on top of another one if given. The strings are held as
// std::string because the Setup is kept in a table and called much later, when its test runs. A
// value may be empty: {"BuySell", ""} takes away the side that Base() set.
Setup With(std::vector<std::pair<const char*, std::string>> values, Setup more = {})
{
    // Captured by value: both arguments are gone by the time the returned function is called, so
    // references to them would dangle.
    return [values, more](COrderData& o, FakeOrderServices& s) {
        // First the shared setup, then the values, so the row's own values win. With({{"Volume",
        // "1.5"}}, Forts) ends with "1.5"; in the other order the "3" of Forts() would replace it.
        // The check is needed since the default argument is an empty function, which throws when
        // called.
        if (more) more(o, s);
        // Values are set in the order written, so for a name given twice the later one stays.
        for (const auto& [n, v] : values)
            o.SetParam(n, v);
    };
}

// Turns index orders on without listing the instruments. The failure row with a control byte needs
// the switch so that the kind is not refused as unavailable before its component is looked at.
void IndexOn(COrderData&, FakeOrderServices& s) { s.switches.indexOrders = true; }

// The instruments of the index basket below, each quoted to two decimals,
// with index orders on.
void ListTheBasket(COrderData&, FakeOrderServices& s)
{
    // Off, a kind 5 order is refused as unavailable, whatever its basket holds; TransactionKindOff
    // checks that.
    s.switches.indexOrders = true;
    // The table keeps one column, the number of decimals by which a component's price is scaled.
    // The returned reference is to the row set held in referenceSets, so the rows added below are
    // the ones the order finds.
    CTRowSet& securities = MakeTable(s.referenceSets, "securities", {{"etc_decimals"}});
    // The keys need the padding to 16 columns that the basket entries have. Two decimals turn the
    // component prices "150" and "99.5" into "000015000" and "000009950".
    for (const std::string& key : {kGoldenKey, std::string("TQBRGAZP        "), std::string("TQBRLKOH        ")})
        AddRow(securities, key, {{"etc_decimals", "2"}});
}

// The golden table. A test is identified by the position of its row, so a row inserted in the
// middle renumbers the tests after it. Where a row changes a single thing, its text is cut or
// joined from the shared constants: on interface 17 it is kOrder0 without its last 23 characters,
// the sum of 16, the activation mark and the time of 6.
const std::vector<Case>& Cases()
{
    // Built at the first call and kept until the program ends, so the reference each test takes to
    // its row stays valid, and the constants above are ready however the call is reached after
    // start-up.
    static const std::vector<Case>
        cases =
            {
                // ---- kind 0 and its variants
                {"kind 0 limit buy", 0, 0, {}, "ORDER", "order", kOrder0},
                {"kind 0 comma price, blanks in volume", 0, 0, With({{"Price", "12,5"}, {"Volume", "1 000"}}), "ORDER",
                 "order",
                 kFirm + "BLS P" + kGoldenKey + "000001250" + "0000001000" + "C1/C1       " + B(8) + " " + Z(10) + B(16) +
                     " " + B(6)},
                {"kind 0 market sell, FO account, broker tag, market maker, activation", 0, 0,
                 [](COrderData& o, FakeOrderServices& s) {
                     // The tag goes in front of the order's own remark within the same eight
                     // columns: "TG", a blank and what still fits of "ABCDEFG", which is "ABCDE".
                     s.session["BrokerTag"] = "TG";
                     // The row expects a blank in the fifth place of the letters before the key,
                     // "SMS  ", where kOrder0 has "P".
                     o.SetAccountMode(COrderData::kFo);
                     // MMaker "Y" is written as "M", Hidden "40" as "0000000040", and "10:30:00"
                     // loses its colons and gets the mark in front, "T103000". The price stays in
                     // the text as "000010000" although MarketLimit is "M". Unlike Base(), these
                     // values are set through a lambda because the row changes the session as
                     // well.
                     for (auto [n, v] :
                          std::initializer_list<std::pair<const char*, const char*>>{{"BuySell", "S"},
                                                                                     {"MarketLimit", "M"},
                                                                                     {"BrokerRef", "ABCDEFG"},
                                                                                     {"MMaker", "Y"},
                                                                                     {"ActivationTime", "10:30:00"},
                                                                                     {"Hidden", "40"}})
                         o.SetParam(n, std::string_view(v));
                 },
                 "ORDER", "order",
                 kFirm + "SMS  " + kGoldenKey + "000010000" + "0000000005" + "C1/C1       " + "TG ABCDE" + "M" +
                     "0000000040" + B(16) + "T103000"},
                {"kind 0 in the closing auction sends no activation time, whatever it holds", 0, 0,
                 With({{"ActivationType", "C"}, {"ActivationTime", "184000"}}), "ORDER", "order",
                 kOrder0.substr(0, kOrder0.size() - 7) + "C" + B(6)},
                {"kind 0 volume written with a zero fraction is the whole number", 0, 0, With({{"Volume", "5.00"}}),
                 "ORDER", "order", kOrder0},
                {"kind 0 on interface 17: no sum and activation part", 0, 0,
                 [](COrderData&, FakeOrderServices& s) { s.session["MicexInterface"] = "17.9"; }, "ORDER", "order",
                 kOrder0.substr(0, kOrder0.size() - 23)},
                {"kind 0 in mode 2 on 15.0.9.9: no hidden quantity, no activation", 0, 0,
                 [](COrderData&, FakeOrderServices& s) {
                     // The default is mode 0. Mode and interface choose the layout together, so
                     // the row sets both.
                     s.session["MicexMarket"] = "2";
                     // Here the text ends at the one-character mark after the remark. Against
                     // kOrder0 it lacks the hidden quantity of 10, the sum of 16 and the
                     // activation of 7, 33 characters in total; the interface 17 row in mode 0
                     // loses 23 and keeps the hidden quantity.
                     s.session["MicexInterface"] = "15.0.9.9";
                 },
                 "ORDER", "order", kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "C1/C1       " + B(8) + " "},
                {"kind 0 with sub-broker prefix", 0, 0,
                 [](COrderData&, FakeOrderServices& s) {
                     // Set together with the code below; the row expects the sub-broker in the
                     // client field with both in place.
                     s.session["SubType"] = "1";
                     // Takes the place of the part before the slash, "SB1/C1" for "C1/C1". The
                     // field stays 12 columns wide, so the padding after it shrinks by one.
                     s.session["Subrk"] = "SB1";
                 },
                 "ORDER", "order",
                 kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "SB1/C1      " + B(8) + " " + Z(10) + B(16) +
                     " " + B(6)},
                {"kind 0 validated entry", 0, 0, [](COrderData& o, FakeOrderServices&) { o.SetValidatedMark(true); },
                 "ORDER", "order", "000000000077" + kOrder0},
                {"kind 0 withdrawal", 0, 4, {}, "WD_ORDER_BY_NUMBER", "order", "000000000077"},
                {"kind 0 change",
                 0,
                 1,
                 {},
                 "CHANGE_ORDER",
                 "order",
                 "000000000077" + std::string("0000000005") + kOrder0},
                {"kind 0 change of a validated order", 0, 1,
                 [](COrderData& o, FakeOrderServices&) { o.SetValidatedMark(true); }, "CHANGE_ORDER", "order",
                 "000000000077" + std::string("0000000005") + "000000000077" + kOrder0},
                {"kind 1 by sum", 1, 0, With({{"Sum", "1500,5"}}), "ORDER", "order",
                 kFirm + "BMS P" + kGoldenKey + B(9) + Z(10) + "C1/C1       " + B(8) + " " + Z(10) + "0000000000150050" +
                     " " + B(6)},
                {"kind 1 change", 1, 1, With({{"Sum", "1500,5"}}), "CHANGE_ORDER", "order",
                 "000000000077" + std::string("0000000005") + kFirm + "BMS P" + kGoldenKey + B(9) + Z(10) + "C1/C1       " +
                     B(8) + " " + Z(10) + "0000000000150050" + " " + B(6)},
                {"kind 2 fast order ignores the fill condition", 2, 0, With({{"ImmCancel", "N"}}), "ORDER", "order",
                 kOrder0},
                {"kind 6 negotiated deal", 6, 0, With({{"CpFirmId", "MC0001"}}), "NEGDEAL", "order",
                 kFirm + "BP" + kGoldenKey + "000010000" + "0000000005" + "C1   /" + B(14) + B(10) + "MC0001      "},
                {"kind 6 withdrawal", 6, 4, {}, "WD_NEGDEALS", "order", "000000000077" + B(12)},
                {"kind 6 change", 6, 1, With({{"CpFirmId", "MC0001"}}), "CHANGE_NEGDEAL", "order",
                 "000000000077" + B(12) + kFirm + "BP" + kGoldenKey + "000010000" + "0000000005" + "C1   /" + B(14) + B(10) +
                     "MC0001      "},
                // ---- stop, linked, by-execution and floating stop orders
                {"kind 7 stop order", 7, 0, Stop, "STOP_ORDER", "stop", kStopHead + "G" + kStopPart},
                {"kind 7 execution", 7, 2, Stop, "EXEC_STOP_ORDER", "stop", "000000000077"},
                {"kind 7 withdrawal", 7, 4, Stop, "WD_STOP_ORDER", "stop", "000000000077"},
                {"kind 7 change", 7, 1, Stop, "CHANGE_STOP_ORDER", "stop",
                 "000000000077" + kStopHead + "G" + kStopPart},
                {"kind 8 linked order takes the opposite condition", 8, 0, Stop, "BIND_ORDER", "stop",
                 kSellStopHead + "G" + kStopPart + "L" + "000011000" + "S" + "0000000005"},
                {"kind 8 withdrawal", 8, 4, Stop, "WD_BIND_ORDER", "stop", "000000000077"},
                {"kind 9 with two orders", 9, 0, With({{"Link_Ext2", "1"}}, Linked), "EXTD_ORDER", "stop",
                 kStopHead + "G" + kStopPart + "L000009000S0000000003"},
                // With a third order both linked orders sell, the second
                // above the price and the third below it, whatever the
                // order holds of their sides and conditions.
                {"kind 9 with three orders", 9, 0, With({{"Link_Ext2", "2"}}, Linked), "COMB_ORDER", "stop",
                 kStopHead + "G" + kStopPart + "G000009000S0000000003" + "L000012000S0000000002"},
                {"kind 9 withdrawal of two orders", 9, 4, With({{"Link_Ext2", "1"}}, Linked), "WD_EXTD_ORDER", "stop",
                 "000000000077"},
                {"kind 9 change of three orders", 9, 1, With({{"Link_Ext2", "2"}}, Linked), "CHANGE_COMB_ORDER", "stop",
                 "000000000077" + kStopHead + "G" + kStopPart + "G000009000S0000000003" + "L000012000S0000000002"},
                // A trailing stop's condition follows its side (a purchase ">="),
                // whatever condition the order holds.
                {"kind 10 floating stop", 10, 0,
                 With({{"StopCondition", "L"}, {"PriceStep", "1"}, {"StopPriceStep", "0,5"}}, Stop), "STEP_ORDER",
                 "stop",
                 kStopHead + "G" + kStopPart + "L" + "000011000" + "S" + "0000000005" + "000000100" + "000000050"},
                {"kind 10 withdrawal", 10, 4, Stop, "WD_STEP_ORDER", "stop", "000000000077"},
                // ---- auction and deposit orders
                {"kind 11 auction market order", 11, 0, With({{"Sum", "2000"}}), "AUCTION_MKT_ORDER", "order",
                 kFirm + kGoldenKey + "C1/C1       " + B(8) + "0000000000200000" + B(12)},
                {"kind 11 change", 11, 1, With({{"Sum", "2000"}}), "CHANGE_AUCTION_MKT_ORDER", "order",
                 "000000000077" + B(12) + kFirm + kGoldenKey + "C1/C1       " + B(8) + "0000000000200000" + B(12)},
                {"kind 11 withdrawal", 11, 4, {}, "WD_ORDER_BY_NUMBER", "order", "000000000077"},
                {"kind 12 deposit",
                 12,
                 0,
                 {},
                 "ORDER",
                 "order",
                 kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "DEPOSIT     " + B(8)},
                {"kind 12 change",
                 12,
                 1,
                 {},
                 "CHANGE_ORDER",
                 "order",
                 "000000000077" + std::string("0000000005") + kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" +
                     "DEPOSIT     " + B(8)},
                {"kind 12 withdrawal", 12, 4, {}, "WD_ORDER_BY_NUMBER", "order", "000000000077"},
                // ---- negotiated deals and reports
                {"kind 15 quote", 15, 0, With({{"SettleCode", "T0"}}), "QUOTE", "order",
                 "B" + kGoldenKey + "000010000" + "0000000005" + "T0 " + "N" + B(12)},
                {"kind 15 REPO quote", 15, 0, With({{"SettleCode", "T0"}, {"Repo", "1"}, {"Rate", "7.5"}}),
                 "REPO_QUOTE", "order",
                 "B" + kGoldenKey + "000010000" + "0000000005" + "T0 " + "N" + "000000750" + B(9) + B(12)},
                {"kind 15 change", 15, 1, With({{"SettleCode", "T0"}}), "CHANGE_QUOTE", "order",
                 "000000000077" + B(44) + "B" + kGoldenKey + "000010000" + "0000000005" + "T0 " + "N" + B(12)},
                {"kind 15 withdrawal", 15, 4, {}, "WQ_QUOTE", "order", "000000000077"},
                {"kind 16 addressed deal", 16, 0,
                 With({{"Partner", "MC0002"}, {"MatchRef", "M1"}, {"SettleCode", "T0"}}), "NEGDEAL", "order",
                 kFirm + "B" + kGoldenKey + "MC0002      " + "000010000" + "0000000005" + "C1/C1       " + B(8) +
                     Lf("M1", 10) + "T0 " + B(12) + Z(9) + Lf("T0", 12) + B(36) + B(16)},
                {"kind 18 report", 18, 0, With({{"Reports", "101:B,102:S"}, {"ClearingType", "S"}}), "REPORT", "order",
                 "02S" + std::string("000000000101B") + "000000000102S"},
                {"kind 18 report below interface 15 with three entries", 18, 0,
                 [](COrderData& o, FakeOrderServices& s) {
                     // Below 15.0 the report has another name, REPORT_4, and a fixed form: a sum,
                     // a ten-digit number and a side come first, then the count and four slots.
                     s.session["MicexInterface"] = "14.9";
                     // Three entries for four slots: the count is "03" and the unused slot is
                     // written as "000000000000B". Entries have 13 columns, twelve digits of the
                     // number and the side. A fifth one has no slot, and the failure table has a
                     // row for that.
                     o.SetParam("Reports", std::string_view("101:B,102:S,103:B"));
                 },
                 "REPORT_4", "order",
                 Z(16) + Z(10) + "B" + "03" + "000000000101B" + "000000000102S" + "000000000103B" + "000000000000B"},
                {"kind 18 withdrawal", 18, 4, {}, "WD_REPORT", "order", "000000000077"},
                {"kind 19 trade cancellation", 19, 0, With({{"Reports", "101:B"}, {"CompBuySell", "S"}}),
                 "CANCEL_TRADE", "order", "01" + Z(16) + "S" + "000000000101B"},
                // ---- the derivatives market
                {"kind 44 derivatives order",
                 44,
                 0,
                 {},
                 "ORDER",
                 "derivatives",
                 kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "C1/C1       " + B(8) + " "},
                {"kind 44 withdrawal", 44, 4, {}, "WD_ORDER_BY_NUMBER", "derivatives", "000000000077"},
                {"kind 45 derivatives addressed deal", 45, 0, With({{"MatchRef", "M1"}, {"Partner", "FIRM2"}}),
                 "NEGDEAL", "derivatives",
                 kFirm + "B" + kGoldenKey + "000010000" + "0000000005" + "C1   /" + B(14) + B(12) + Lf("M1", 10) +
                     Lf("FIRM2", 12)},
                {"kind 48 requested margin", 48, 0, With({{"Curr", "RUB"}, {"Amount", "150000"}}),
                 "SET_DMCASHREQUESTED", "derivatives", kFirm + "RUB " + "0000000000150000"},
                // ---- limits: optional fields left out when empty
                {"kind 26 limit without amount", 26, 0,
                 With({{"Currency", "SUR"},
                       {"Tag", "EQTV"},
                       {"BankAccID", "BA1"},
                       {"Limit2Set", "Y"},
                       {"AllowBreach", "N"}}),
                 "SET_LIMIT2", "order", "SUR EQTV" + Lf("BA1", 12) + "Y" + "N"},
                {"kind 26 limit with amount", 26, 0,
                 With({{"Currency", "SUR"},
                       {"Tag", "EQTV"},
                       {"BankAccID", "BA1"},
                       {"Limit2Set", "Y"},
                       {"Limit2", "5000"},
                       {"AllowBreach", "N"}}),
                 "SET_LIMIT2", "order", "SUR EQTV" + Lf("BA1", 12) + "Y" + "00000000000005000" + "N"},
                // ---- FORTS
                {"kind 34 FORTS order", 34, 0, Forts, "ORDER", "FORTS", kForts34},
                {"kind 34 FORTS order valid until a date", 34, 0, With({{"StopDate", "20261231"}}, Forts), "ORDER",
                 "FORTS", kForts34.substr(0, 95) + "20261231"},
                {"kind 34 withdrawal", 34, 4, Forts, "WD_ORDER_BY_NUMBER", "FORTS", "0000000077" + kIsin},
                {"kind 34 change", 34, 1, Forts, "CHANGE_ORDER", "FORTS", "0000000077" + kForts34},
                {"kind 35 option exercise", 35, 0, Forts, "OPT_CHANGE_EXPIRATION", "FORTS",
                 "12-000000001" + kForts35Tail},
                {"kind 35 change", 35, 1, Forts, "OPT_CHANGE_EXPIRATION", "FORTS",
                 "12" + std::string("0000000077") + kForts35Tail},
                {"kind 35 withdrawal", 35, 4, Forts, "OPT_CHANGE_EXPIRATION", "FORTS",
                 "11" + std::string("0000000077") + kForts35Tail},
                {"kind 36 FORTS stop order", 36, 0,
                 With({{"BuySell", "S"}, {"StopCondition", "L"}, {"StopPrice", "124000"}, {"StopDate", "20261231"}},
                      Forts),
                 "STOP_ORDER", "g",
                 kIsin + "567" + "0000000001" + "0000000002" + "0000000003" + Lf("125000", 17) + Lf("note", 20) + "L" +
                     Lf("124000", 17) + "20261231"},
                {"kind 36 withdrawal", 36, 4, Forts, "WD_STOP_ORDER", "g", "0000000077" + kIsin},
                {"kind 36 change", 36, 1,
                 With({{"BuySell", "S"}, {"StopCondition", "L"}, {"StopPrice", "124000"}, {"StopDate", "20261231"}},
                      Forts),
                 "CHANGE_STOP_ORDER", "g",
                 "0000000077" + kIsin + "567" + "0000000001" + "0000000002" + "0000000003" + Lf("125000", 17) +
                     Lf("note", 20) + "L" + Lf("124000", 17) + "20261231"},
                {"kind 37 FORTS addressed order", 37, 0, With({{"Partner", "FIRM1"}}, Forts), "ORDER", "FORTS",
                 kForts34 + Lf("FIRM1", 20)},
                {"kind 37 confirmation", 37, 3, With({{"Partner", "FIRM1"}}, Forts), "ORDER", "FORTS",
                 kForts34 + Lf("FIRM1", 20)},
                {"kind 37 withdrawal", 37, 4, Forts, "WD_ORDER_BY_NUMBER", "FORTS", "0000000077" + kIsin},
                {"kind 38 FORTS REPO order", 38, 0,
                 With({{"Partner", "FIRM1"}, {"Rate", "7.5"}, {"MultiLegMode", "1"}}, Forts), "MULTILEG_ORDER", "FORTS",
                 kForts34 + Lf("FIRM1", 20) + Lf("7.5", 17) + Lf("1", 10)},
                {"kind 38 change", 38, 1, With({{"Partner", "FIRM1"}, {"Rate", "7.5"}, {"MultiLegMode", "1"}}, Forts),
                 "CHANGE_MULTILEG_ORDER", "FORTS",
                 "0000000077" + kForts34 + Lf("FIRM1", 20) + Lf("7.5", 17) + Lf("1", 10)},
                {"kind 38 withdrawal", 38, 4, Forts, "WD_ORDER_BY_NUMBER", "FORTS", "0000000077" + kIsin},
                {"kind 39 client money limits", 39, 0,
                 With({{"FutMoneyOper", "12"}, {"FutAmountMn", "1000"}, {"FutKfl", "1.5"}}, Forts),
                 "CHANGE_CLIENT_MONEY", "FORTS",
                 "0000000012" + std::string("567") + Lf("1000", 17) + B(17) + Lf("1.5", 17)},
                {"kind 40 withdraw all futures orders", 40, 0,
                 With({{"FutDelOrdersFlags", "10"}, {"IsOptMarket", "0"}}), "FUT_DEL_USER_ORDERS", "FORTS",
                 B(8) + "10"},
                {"kind 40 without a market flag: options", 40, 0, With({{"FutDelOrdersFlags", "01"}}),
                 "OPT_DEL_USER_ORDERS", "FORTS", B(8) + "01"},
                {"kind 40 with market flag 1", 40, 0, With({{"FutDelOrdersFlags", "11"}, {"IsOptMarket", "1"}}),
                 "OPT_DEL_USER_ORDERS", "FORTS", B(8) + "11"},
                // ---- RTS
        {"kind 13 RTS order", 13, 0, Rts, "ORDER", "RTS", kRts13},
        {"kind 14 RTS stop order", 14, 0, Rts, "ORDER", "RTS", kRts13.substr(0, kRtsCatalystAt) + "000" +
                                                                   kRts13.substr(kRtsCatalystAt + 3)},
        {"kind 13 withdrawal", 13, 4, Rts, "WD_ORDER_BY_NUMBER", "RTS", "0000000077"},
        {"kind 13 change", 13, 1, Rts, "CHANGE_ORDER", "RTS", "0000000077" + kRts13},
        // ---- addressed deals
        {"kind 16 change", 16, 1, Deal, "CHANGE_NEGDEAL", "order", "000000000077" + B(12) + kDeal16},
        {"kind 16 confirmation", 16, 3, Deal, "NEGDEAL", "order", kDeal16},
        {"kind 16 withdrawal", 16, 4, Deal, "WD_NEGDEAL", "order", "000000000077"},
        {"kind 16 REPO deal", 16, 0, With({{"Repo", "1"}, {"Rate", "7.5"}}, Deal), "REPO_NEGDEAL", "order",
         kDeal16.substr(0, kDeal16Head) + "000000750" + B(9)},
        {"kind 16 REPO change", 16, 1, With({{"Repo", "1"}, {"Rate", "7.5"}}, Deal), "CHANGE_REPO_NEGDEAL", "order",
         "000000000077" + B(12) + kDeal16.substr(0, kDeal16Head) + "000000750" + B(9)},
        {"kind 16 in mode 2 on interface 24", 16, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // The lambda stands in for With(), so it has to call Deal() itself; without it the
             // partner, reference and settlement code would be missing.
             Deal(o, s);
             // Mode 2 with interface 24 drops the three-column settlement code and the 21 columns
             // after it. The reference is followed directly by the 12-column code, 24 blanks and
             // the base price, which is blank for this kind.
             s.session["MicexMarket"] = "2";
             s.session["MicexInterface"] = "24.0";
         },
         "NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + "000010000" + "0000000005" + "C1/C1       " + B(8) + Lf("M1", 10) +
             Lf("T0", 12) + B(24) + B(9)},
        {"kind 43 swap deal in mode 2 on interface 24 with a base price", 43, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // The same deal as in the row above, so the two texts differ in the last nine columns
             // alone.
             Deal(o, s);
             // The blanks around the number are there for the check: " 99.5 " has to give the same
             // digits as "99.5", which at two decimals are "000009950".
             o.SetParam("BasePrice", std::string_view(" 99.5 "));
             s.session["MicexMarket"] = "2";
             s.session["MicexInterface"] = "24.0";
         },
         "NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + "000010000" + "0000000005" + "C1/C1       " + B(8) + Lf("M1", 10) +
             Lf("T0", 12) + B(24) + "000009950"},
        {"kind 43 confirmation in mode 0", 43, 3, Deal, "NEGDEAL", "order", kDeal16},
        // An addressed deal by sum names neither price nor lots, whatever the order holds.
        {"kind 17 by sum", 17, 0, With({{"Sum", "1000"}}, Deal), "NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + B(9) + Z(10) + "C1/C1       " + B(8) + Lf("M1", 10) + "T0 " + B(12) +
             Z(9) + Lf("T0", 12) + B(36) + "0000000000100000"},
        {"kind 17 withdrawal", 17, 4, {}, "WD_NEGDEAL", "order", "000000000077"},
        {"kind 15 REPO change", 15, 1, With({{"SettleCode", "T0"}, {"Repo", "1"}, {"Rate", "7.5"}}), "CHANGE_REPO_QUOTE",
         "order", "000000000077" + B(44) + "B" + kGoldenKey + "000010000" + "0000000005" + "T0 " + "N" + "000000750" + B(9) + B(12)},
        {"kind 18 confirmation", 18, 3, With({{"Reports", "101:B"}, {"ClearingType", "S"}}), "REPORT", "order",
         "01S" + std::string("000000000101B")},
        {"kind 18 complex report without a clearing type", 18, 0, With({{"Reports", "101:B"}, {"ComplexReport", "Y"}}),
         "COMPLEX_REPORT", "order", "01" + std::string(" ") + "000000000101B"},
        {"kind 19 confirmation", 19, 3, With({{"Reports", "101:S"}, {"CompBuySell", "B"}, {"CompVal", "10.5"}}),
         "CANCEL_TRADE", "order", "01" + std::string("0000000000001050") + "B" + "000000000101S"},
        // ---- REPO
        {"kind 21 REPO deal", 21, 0, Repo, "EXT_REPO_NEGDEAL", "order", kRepo21},
        {"kind 21 REPO deal of a firm without a client", 21, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // Before the two changes below, because they narrow the order that Base() and Repo()
             // have filled.
             Repo(o, s);
             // The role and the empty account belong together in this row: a firm's own deal
             // without a client is built, with 20 blanks in place of the client field of 12 and
             // the remark of 8.
             s.role = "FIRMA";
             // Base() has put "C1" here, so it has to be emptied explicitly; not naming the
             // parameter would leave the client in the text.
             o.SetParam("Account", std::string_view(""));
         },
         "EXT_REPO_NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + "0000000005" + B(20) + Lf("M1", 10) + "T0 " + B(12) + Z(9) + "000000750" +
             B(16) + "0007" + B(27) + "N" + Lf("T0", 12)},
        {"kind 21 change", 21, 1, Repo, "CHANGE_EXT_REPO_NEGDEAL", "order", "000000000077" + B(12) + kRepo21},
        {"kind 21 confirmation", 21, 3, Repo, "EXT_REPO_NEGDEAL", "order", kRepo21},
        {"kind 21 withdrawal", 21, 4, Repo, "WD_NEGDEAL", "order", "000000000077"},
        {"kind 22 REPO with the central counterparty by quantity", 22, 0, With({{"LSecCode", "GC1"}}),
         "CCP_REPO_ORDER", "order", kCcp22},
        {"kind 22 by sum", 22, 0, With({{"LSecCode", "GC1"}, {"ValueEntryType", "V"}, {"Sum", "5000"}}),
         "CCP_REPO_ORDER", "order",
         kFirm + "BLS P " + kGoldenKey + "000010000" + Z(10) + "C1/C1       " + B(8) + "0000000000500000" + B(12) +
             "C1          " + Z(16) + B(12) + "GC1         "},
        {"kind 22 change", 22, 1, With({{"LSecCode", "GC1"}}), "CHANGE_CCP_REPO_ORDER", "order",
         "000000000077" + std::string("0000000005") + kCcp22},
        {"kind 22 withdrawal", 22, 4, {}, "WD_ORDER_BY_NUMBER", "order", "000000000077"},
        {"kind 23 addressed REPO with the central counterparty", 23, 0, Repo, "CCP_REPO_NEGDEAL", "order", kCcp23},
        {"kind 23 change", 23, 1, Repo, "CHANGE_CCP_REPO_NEGDEAL", "order", "000000000077" + B(12) + kCcp23},
        {"kind 23 on interface 19 has no discount", 23, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // Same order as the kind 23 row on the default interface, so that the interface alone
             // accounts for the difference.
             Repo(o, s);
             // The discount is the last field, so its absence shortens the text by nine characters
             // and moves nothing before it.
             s.session["MicexInterface"] = "19.0";
         },
         "CCP_REPO_NEGDEAL", "order", kCcp23.substr(0, kCcp23.size() - 9)},
        {"kind 24 REPO with a basket", 24, 0, With({{"RepoOrderValue", "1000"}, {"LSecCode", "B1"}}, Repo),
         "BKT_REPO_NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + "C1/C1       " + B(8) + Lf("M1", 10) + Lf("T0", 12) + B(12) + "000000750" +
             "0000000000100000" + "0007" + B(12) + "C1          " + "B1          "},
        {"kind 24 of a firm's staff with a client code: the long comment", 24, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // Supplies the deal and its terms; the account "C1" of Base() is kept, which is the
             // difference from the next row.
             Repo(o, s);
             // With this role the remark may use the 20 columns that otherwise hold the client
             // field of 12 and the short remark of 8. The following fields keep their places.
             s.role = "FIRMA";
             // Written with two decimals in 16 digits, "0000000000100000". Kind 24 carries this
             // value and has no quantity field.
             o.SetParam("RepoOrderValue", std::string_view("1000"));
             o.SetParam("LSecCode", std::string_view("B1"));
             // 19 characters, so the expected field ends with one blank. In eight columns it would
             // be cut, which makes the length of the value essential to the row. The client is not
             // lost: "C1" is still expected in its own field after the term.
             o.SetParam("BrokerRef", std::string_view("BASKET-COMMENT-20CH"));
         },
         "BKT_REPO_NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + "BASKET-COMMENT-20CH " + Lf("M1", 10) + Lf("T0", 12) + B(12) +
             "000000750" + "0000000000100000" + "0007" + B(12) + "C1          " + "B1          "},
        {"kind 24 of a firm's staff without a client code: the long comment too", 24, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // Again the full REPO deal first; the lines below then take the client away and add
             // what the basket needs.
             Repo(o, s);
             s.role = "FIRMA";
             // Without an account the later client field is 12 blanks instead of "C1". The long
             // remark stays, so it depends on the role and not on the account.
             o.SetParam("Account", std::string_view(""));
             o.SetParam("RepoOrderValue", std::string_view("1000"));
             o.SetParam("LSecCode", std::string_view("B1"));
             // The same 19 characters as above, so a difference between the two rows can come from
             // the account only.
             o.SetParam("BrokerRef", std::string_view("BASKET-COMMENT-20CH"));
         },
         "BKT_REPO_NEGDEAL", "order",
         kFirm + "B" + kGoldenKey + "MC0002      " + "BASKET-COMMENT-20CH " + Lf("M1", 10) + Lf("T0", 12) + B(12) +
             "000000750" + "0000000000100000" + "0007" + B(12) + B(12) + "B1          "},
        {"kind 24 withdrawal", 24, 4, Repo, "WD_NEGDEAL", "order", "000000000077"},
        // ---- transfers and limits
        {"kind 25 money transfer", 25, 0, With({{"CPAccount", "L02"}, {"TransferType", "F"}}), "COMPLEX_TRANSFER",
         "transfer", kFirm + "S" + kGoldenKey + "TRADER100000" + "0000000005" + B(20) + "L02         " + B(20) + B(24) + "F"},
        {"kind 25 money transfer on interface 19", 25, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // The receiving account, in 12 columns. TransferType is not set in this row, and the
             // text ends with a blank where the others have "F".
             o.SetParam("CPAccount", std::string_view("L02"));
             // On interface 19 the two fields of 20 columns, before and after the receiving
             // account, do not exist. The text is 40 characters shorter than on the default
             // interface.
             s.session["MicexInterface"] = "19.0";
         },
         "COMPLEX_TRANSFER", "transfer",
         kFirm + "S" + kGoldenKey + "TRADER100000" + "0000000005" + "L02         " + B(24) + " "},
        {"kind 25 money transfer with a login shorter than seven characters", 25, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // The account and the type are those of the first kind 25 row, so the login is what
             // the two texts differ in.
             o.SetParam("CPAccount", std::string_view("L02"));
             o.SetParam("TransferType", std::string_view("F"));
             // Expected as "DEMO00000   ": the login, five zeros and blanks up to 12 columns. The
             // number of zeros is fixed, so a short login is followed by blanks and is not filled
             // with zeros to the full width.
             s.login = "DEMO";
         },
         "COMPLEX_TRANSFER", "transfer",
         kFirm + "S" + kGoldenKey + "DEMO00000   " + "0000000005" + B(20) + "L02         " + B(20) + B(24) + "F"},
        {"kind 27 uncovered buys", 27, 0, With({{"BankAccID", "BA1"}, {"FullCoveredBuy", "Y"}}),
         "SET_BANKACC_FULLCOVERED", "order", Lf("BA1", 12) + "Y"},
        {"kind 28 uncovered sell limit", 28, 0,
         With({{"TrdAccID", "L01"}, {"Seccode", "SBER"}, {"Limit2Set", "Y"}, {"Limit2", "100"}, {"AllowBreach", "N"}}),
         "SET_HOLD_FCLIMIT2", "order", kFirm + Lf("SBER", 12) + "Y" + "0000000000000100" + "N"},
        {"kind 29 uncovered sells", 29, 0, With({{"TrdAccID", "L01"}, {"FullCoveredSell", "N"}}),
         "SET_TRDACC_FULLCOVERED", "order", kFirm + "N"},
        {"kind 30 risk parameters", 30, 0, With({{"TrdAccID", "L01"}, {"Asset", "SBER"}, {"Kuser", "1.5"}}),
         "SET_RM_PRICERANGE_FIRM", "order", kFirm + Lf("SBER", 12) + "0000000000000150"},
        {"kind 30 without the coefficient", 30, 0, With({{"TrdAccID", "L01"}, {"Asset", "SBER"}}),
         "SET_RM_PRICERANGE_FIRM", "order", kFirm + Lf("SBER", 12)},
        {"kind 41 transfer on interface 23", 41, 0, With({{"Qty", "10"}, {"PartnerAccount", "L02"}}), "TRANSFER",
         "transfer", kFirm + kGoldenKey + "TRADER100000" + "0000000010" + "L02         "},
        {"kind 41 transfer of an amount with decimals, as the form holds it", 41, 0,
         With({{"Qty", "1500.5"}, {"PartnerAccount", "L02"}}), "TRANSFER", "transfer",
         kFirm + kGoldenKey + "TRADER100000" + "00001500.5" + "L02         "},
        {"kind 41 transfer on interface 24", 41, 0,
         [](COrderData& o, FakeOrderServices& s) {
             // On 24 the text names the partner where interface 23 has the login field, and it
             // adds two remarks and two client codes.
             s.session["MicexInterface"] = "24.0";
             // The values are all different so that swapped fields show up: the order is partner,
             // quantity, "r1", receiving account, "r2", "K1", "K2", with 20 columns for the
             // remarks and 12 for the codes.
             for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{
                      {"Qty", "10"}, {"PartnerAccount", "L02"}, {"Partner", "MC0009"}, {"Remark", "r1"},
                      {"CpRemark", "r2"}, {"ClientCode", "K1"}, {"CpClientCode", "K2"}})
                 o.SetParam(n, std::string_view(v));
         },
         "TRANSFER", "transfer",
         kFirm + kGoldenKey + "MC0009      " + "0000000010" + Lf("r1", 20) + "L02         " + Lf("r2", 20) + Lf("K1", 12) +
             Lf("K2", 12)},
        // ---- grain
        {"kind 31 grain order", 31, 0, With({{"Elevator", "EL1"}, {"BrokerRef", "ref"}, {"PostCond", "E"}}), "ZERNO_ORDER", "Z",
         kFirm + "B" + B(2) + "0E" + kGoldenKey + "000010000" + "0000000005" + Lf("EL1", 12) + "ref"},
        {"kind 32 addressed grain order", 32, 0,
         With({{"PostBasis", "S"},
               {"CarOrder", "B"},
               {"AON", "1"},
               {"PostCond", "F"},
               {"Partner", "MC0002"},
               {"Elevator", "EL1"}}),
         "ZERNO_A_ORDER", "Z",
         kFirm + "B" + "SB" + "1F" + kGoldenKey + "MC0002      " + "000010000" + "0000000005" + Lf("EL1", 12)},
        {"kind 33 change", 33, 1,
         With({{"PostBasis", "D"}, {"CarOrder", "S"}, {"PostCond", "E"}, {"Elevator", "EL1"}}),
         "CHANGE_ZERNO_NA_ORDER", "Z",
         "000000000077" + std::string("0000000005") + kFirm + "B" + "DS" + "0E" + kGoldenKey + "000010000" + "0000000005" +
             Lf("EL1", 12)},
        {"kind 33 withdrawal", 33, 4, {}, "WD_ORDER_BY_NUMBER", "Z", "000000000077"},
        // ---- swaps and derivatives
        {"kind 42 swap order", 42, 0, {}, "ORDER", "order",
         kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" + "C1/C1       " + B(8) + " "},
        {"kind 42 change", 42, 1, {}, "CHANGE_ORDER", "order",
         "000000000077" + std::string("0000000005") + kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" +
             "C1/C1       " + B(8) + " "},
        {"kind 44 change", 44, 1, {}, "CHANGE_ORDER", "derivatives",
         "000000000077" + std::string("0000000005") + kFirm + "BLS P" + kGoldenKey + "000010000" + "0000000005" +
             "C1/C1       " + B(8) + " "},
        {"kind 45 change", 45, 1, With({{"MatchRef", "M1"}, {"Partner", "FIRM2"}}), "CHANGE_NEGDEAL", "derivatives",
         "000000000077" + B(12) + kFirm + "B" + kGoldenKey + "000010000" + "0000000005" + "C1   /" + B(14) + B(12) +
             Lf("M1", 10) + Lf("FIRM2", 12)},
        {"kind 45 withdrawal", 45, 4, {}, "WD_NEGDEALS", "derivatives", "000000000077"},
        {"kind 46 position limits", 46, 0,
         With({{"Firm", "FRM"}, {"LimitBuy", "100"}, {"LimitSell", "50"}, {"Control", "Y"}, {"ForceReduce", "N"}}),
         "SET_POSLIMIT_TRDACC", "derivatives",
         Lf("FRM", 12) + kFirm + "SBER        " + "000000000100" + "000000000050" + "YN"},
        {"kind 47 money limits", 47, 0,
         With({{"Amount", "150000"}, {"Control", "Y"}, {"ControlVM", "N"}, {"ControlForceReduce", "N"},
               {"ControlAbsValue", "Y"}}),
         "SET_CBPLIMIT_TRDACC", "derivatives", kFirm + "0000000000150000" + "YNNY"},
        // ---- the index basket: components of no volume are left out
                {"kind 5 index basket", 5, 0,
                 With({{"IdxTable", kGoldenKey + "\x01"
                                           "10\x01"
                                           "3\x01"
                                           "-3\x01"
                                           "5\x01"
                                           "250.5\x02"
                                           "TQBRGAZP        \x01"
                                           "10\x01"
                                           "2\x01"
                                           "1\x01"
                                           "5\x01"
                                           "150\x02"
                                           "TQBRLKOH        \x01"
                                           "5\x01"
                                           "1\x01"
                                           "0\x01"
                                           "2\x01"
                                           "99.5\x02"}},
                      ListTheBasket),
                 "ORDER", "order",
                 kFirm + "BLS P" + "TQBRGAZP        " + "000015000" + "0000000003" + "C1/C1       " + B(8) + " " +
                     Z(10) + B(16) + " " + B(6) + kSep + kFirm + "BLS P" + "TQBRLKOH        " + "000009950" +
                     "0000000001" + "C1/C1       " + B(8) + " " + Z(10) + B(16) + " " + B(6) + kSep},
            };
    // Returns the one table by reference; callers compare against it and must not expect a copy of
    // their own.
    return cases;
}

// Takes the number of a row, not the row itself. The body looks it up in Cases(), and the range
// below follows the size of the table.
class TransactionGolden : public ::testing::TestWithParam<std::size_t> {};

// Builds the order of one row and compares name, aspect and text. The row's setup must come after
// Base(), and BuildTransaction() after the setup, since both the parameters and the session are
// still being changed there.
TEST_P(TransactionGolden, TextNameAndAspect)
{
    // A reference is enough, as the table outlives the tests.
    const Case& c = Cases()[GetParam()];
    // Made anew for the test, so a session or switch changed by one row does not reach the next.
    // It is declared before the order, which is built on it, and is therefore destroyed after it.
    FakeOrderServices services;
    // Fills the reference data before the order exists. The prices of the golden texts depend on
    // the listed decimals: "100" gives "000010000" because the instrument has two.
    ListOrderRows(services);
    COrderData order(services);
    Base(order);
    order.SetKind(c.kind);
    order.SetAction(c.action);
    // Rows change the services here, after the order was constructed, and expect the new mode or
    // interface in the text. The order must therefore look at the session while it builds and not
    // keep what it saw in its constructor.
    if (c.setup) c.setup(order, services);
    const TransactionBuild built = order.BuildTransaction();
    // Adds the title to the messages of the checks that follow it; a failure above this line would
    // show the row number alone.
    SCOPED_TRACE(c.title);
    // Stops the test here, because name and text say nothing useful after a failed build; the
    // error is printed instead.
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.name, c.name);
    EXPECT_EQ(built.aspect, c.aspect);
    EXPECT_EQ(built.text, c.text);
    // Building must leave the order as it was. Several kinds share a transaction name, ORDER for
    // one, so a build that switched the kind on the way could still give the right text; these two
    // checks would catch it.
    EXPECT_EQ(order.GetKind(), c.kind);
    EXPECT_EQ(order.GetAction(), c.action);
}

// Range() leaves out its end, so the numbers run from 0 to size() - 1. A row added to Cases()
// becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(AllKinds, TransactionGolden, ::testing::Range<std::size_t>(0, Cases().size()));

// Calls FortsTransactionText() directly and checks lengths, with few parameters set. It is a plain
// test and not one of the AllKinds rows, and Base() is not used, so prices and quantities stay
// empty while the fields must still keep their widths.
TEST(TransactionGolden, FortsTextsHaveTheirLengthsWhateverTheValues)
{
    FakeOrderServices services;
    ListOrderRows(services);
    COrderData order(services);
    // Five characters more than the field holds. The text has to contain 25 of them, so a long
    // ISIN is cut and does not push the later fields along.
    order.SetParam("ISIN", std::string(30, 'X'));
    // One character for a field of three: expected as two blanks and the 7, aligned to the right.
    // Together with "567" from "1234567" in the golden rows this covers both a short and a long
    // code.
    order.SetParam("ClientCode", std::string_view("7"));
    // Needed even though the text is not compared in full: the failure table shows that a FORTS
    // order without a side is not built.
    order.SetParam("BuySell", std::string_view("B"));
    // The sums of the field widths. Kind 36 is 103 without the date of 8, plus condition 1, stop
    // price 17 and date 8, giving 121. Kind 37 adds a partner of 20 to 103, and kind 38 adds a
    // rate of 17 and a mode of 10 to that, giving 150. Kind 39 is 10 + 3 + 17 + 17 + 17 = 64.
    const std::pair<int, std::size_t> lengths[] = {{34, 103}, {35, 50}, {36, 121}, {37, 123},
                                                   {38, 150}, {39, 64}, {40, 10}};
    for (auto [kind, length] : lengths) {
        // Declared inside the loop, so a kind that wrote nothing would show length 0 and not the
        // text of the kind before it.
        std::string text, name;
        FortsTransactionText(order, kind, text, name);
        EXPECT_EQ(text.size(), length) << kind;
        // Kind 35 writes the client code before the ISIN, and the layouts of kinds 39 and 40 have
        // no ISIN, so the search for the ISIN followed by the code makes sense for the remaining
        // four.
        if (kind != 35 && kind != 39 && kind != 40) {
            EXPECT_NE(text.find(std::string(25, 'X') + "  7"), std::string::npos) << kind;
        }
    }
    // Non-empty marks, so that the checks below can tell an output left alone from one that was
    // cleared.
    std::string text = "kept", name = "kept";
    // Kind 33 is a grain order and not a FORTS kind: the function returns false and leaves the
    // text as it found it.
    EXPECT_FALSE(FortsTransactionText(order, 33, text, name));
    EXPECT_EQ(text, "kept");
    // Kind 37 returns false for this order too, but by then the name has been replaced with
    // "ORDER". A caller has to go by the result and cannot take a changed name as a sign of
    // success.
    EXPECT_FALSE(FortsTransactionText(order, 37, text, name));
    EXPECT_EQ(name, "ORDER");
}

// ---- failures: nothing is sent, and the reason is given

struct Failure {
    // Streamed into the messages of the checks, since the test is named by its number.
    const char* title;
    int kind;
    int action;
    // May be empty: the first three rows fail because of their kind and action and need no
    // parameters beyond Base().
    Setup setup;
};

// Takes the whole row as its parameter, unlike TransactionGolden, because these tables are written
// inside the instantiation and have no function to look them up in.
class TransactionFailure : public ::testing::TestWithParam<Failure> {};

// Prepares the order exactly as the golden test does and expects the opposite result. It asks for
// some reason, not a particular one; the suites further down compare the wording.
TEST_P(TransactionFailure, BuildsNothing)
{
    const Failure& f = GetParam();
    FakeOrderServices services;
    ListOrderRows(services);
    COrderData order(services);
    Base(order);
    order.SetKind(f.kind);
    order.SetAction(f.action);
    if (f.setup) f.setup(order, services);
    const TransactionBuild built = order.BuildTransaction();
    EXPECT_FALSE(built.ok) << f.title;
    // The reason is what the user gets to see, so a failure without one counts as an error of the
    // build.
    EXPECT_FALSE(built.error.empty()) << f.title;
    // Fields written before the failing one must not be left behind, or a caller that missed the
    // flag could send half a transaction.
    EXPECT_TRUE(built.text.empty()) << f.title;
    // The list of single transactions is empty as well, so code that goes through Split() without
    // looking at ok finds nothing to send.
    EXPECT_TRUE(built.Split().empty()) << f.title;
}

// The size rows go just past a limit. Price "1234567890.5" is 123456789050 at two decimals, twelve
// digits for a field of nine; the volume has eleven digits for ten; the FORTS price has 19
// characters for 17. None may be cut to fit, since a cut number is a different order.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionFailure,
    ::testing::Values(
        Failure{"withdrawal of a fast order has no name", 2, 4, {}},
        Failure{"change of a limit has no name", 46, 1, {}}, Failure{"kind 20 builds nothing", 20, 0, {}},
        Failure{"FORTS quantity longer than its field", 34, 0, With({{"Volume", "123456789012"}}, Forts)},
        Failure{"FORTS price longer than its field", 34, 0, With({{"Price", "1234567890.12345678"}}, Forts)},
        // An order without a side is neither a purchase nor a sale.
        Failure{"FORTS order without a side", 34, 0, With({{"BuySell", ""}}, Forts)},
        Failure{"FORTS stop order change without a side", 36, 1, With({{"BuySell", ""}}, Forts)},
        Failure{"FORTS addressed order without a side", 37, 0, With({{"BuySell", ""}, {"Partner", "FIRM1"}}, Forts)},
        Failure{"FORTS multi-leg order without a side", 38, 0, With({{"BuySell", " "}}, Forts)},
        Failure{"a value holding the transaction separator", 0, 0,
                With({{"BrokerRef", "ab\x01"
                                    "cd"}})},
        Failure{"a basket component holding a control byte", 5, 0,
                With({{"IdxTable", "TQBRSBER\x03\x01"
                                   "1\x01"
                                   "1\x01"
                                   "0\x01"
                                   "1\x01"
                                   "100\x02"}},
                     IndexOn)},
        Failure{"a price whose integer part does not fit", 0, 0, With({{"Price", "1234567890.5"}})},
        Failure{"a price with more decimals than the instrument", 0, 0, With({{"Price", "100.125"}})},
        Failure{"a volume of eleven digits", 0, 0, With({{"Volume", "12345678901"}})},
        Failure{"a report below 15.0 with five entries", 18, 0,
                [](COrderData& o, FakeOrderServices& s) {
                    // Any interface below 15.0 gives the layout with four slots; the golden row
                    // for it uses 14.9.
                    s.session["MicexInterface"] = "14.0";
                    // One entry more than there are slots. The build has to fail as a whole, not
                    // send the first four.
                    o.SetParam("Reports", std::string_view("1:A,2:A,3:A,4:A,5:A"));
                }}),
    [](const ::testing::TestParamInfo<Failure>& info) { return "Case" + std::to_string(info.index); });

// A value that is no number of its field never reaches a text, wherever it
// came from (a form, an order file, the pocket, a table row).
struct Malformed {
    // Goes into the trace; like the failures, these tests are named by number.
    const char* title;
    // There is no action in this table, so the order keeps the one it is constructed with.
    int kind;
    // Required here, unlike in the other tables: the test calls it without checking, and an empty
    // function would throw.
    Setup setup;
    const char* field;  // its caption on the form (UTF-8)
};

// Narrower than TransactionFailure: besides failing, the build has to mark the input as malformed
// and name the field.
class TransactionMalformed : public ::testing::TestWithParam<Malformed> {};

// Shows that a bad number is reported by the caption a user knows from the form, not by the
// parameter name. The order is filled as in the other suites, with the bad value set last over a
// good one from Base() or the kind's own setup.
TEST_P(TransactionMalformed, FailsNamingTheField)
{
    const Malformed& m = GetParam();
    FakeOrderServices services;
    ListOrderRows(services);
    COrderData order(services);
    Base(order);
    order.SetKind(m.kind);
    m.setup(order, services);
    const TransactionBuild built = order.BuildTransaction();
    SCOPED_TRACE(m.title);
    EXPECT_FALSE(built.ok);
    // Kept apart from ok, because a build can also fail for an order whose values are well formed,
    // for example when the kind has no withdrawal.
    EXPECT_TRUE(built.malformed);
    EXPECT_TRUE(built.text.empty());
    // The quotes are part of what is searched. Without them the caption of a price on a stock
    // order would also be found inside the longer caption of a FORTS contract price, and the wrong
    // field would pass.
    EXPECT_NE(built.error.find("\"" + W(m.field) + "\""), std::string::npos) << built.error;
}

// The captions depend on the kind: Volume has one on a stock order, another on a grain order and a
// third on a FORTS order, and Qty differs between RTS orders and transfers. A stop date has to be
// eight digits of year, month and day that exist, so "311225" and month 13 in "20261301" both
// fail. The tests are named "Case" and a number because the titles contain blanks, which test
// names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionMalformed,
    ::testing::Values(
        Malformed{"a price with a plus sign", 0, With({{"Price", "+12.5"}}), "Цена"},
        Malformed{"a price with a letter after it", 0, With({{"Price", "12.5x"}}), "Цена"},
        Malformed{"a price with a sign inside", 0, With({{"Price", "12.-5"}}), "Цена"},
        Malformed{"a price that is only a sign", 0, With({{"Price", "-"}}), "Цена"},
        Malformed{"a price without digits", 0, With({{"Price", "abc"}}), "Цена"},
        Malformed{"a price with two separators", 0, With({{"Price", "1.2.5"}}), "Цена"},
        Malformed{"a price with more decimals than the instrument", 0, With({{"Price", "285.555"}}), "Цена"},
        Malformed{"a volume with the letter O for a zero", 0, With({{"Volume", "1O"}}), "Количество"},
        Malformed{"a fraction of a lot", 0, With({{"Volume", "1.5"}}), "Количество"},
        Malformed{"a volume with a plus sign", 0, With({{"Volume", "+5"}}), "Количество"},
        Malformed{"a hidden quantity with a letter", 0, With({{"Hidden", "4x"}}), "Скрытое кол-во"},
        Malformed{"an activation time with a letter", 0, With({{"ActivationTime", "10:3x"}}), "Время активации"},
        Malformed{"a stop price with a letter", 7, With({{"StopPrice", "9x"}}, Stop), "Стоп-цена"},
        Malformed{"a stop date that is no date", 7, With({{"StopDate", "311225"}}, Stop), "Действует по"},
        Malformed{"a stop date of a month that does not exist", 7, With({{"StopDate", "20261301"}}, Stop),
                  "Действует по"},
        Malformed{"a linked volume in lots and a half", 8, With({{"Link_Volume", "2.5"}}, Stop),
                  "Связанная заявка: Количество"},
        Malformed{"an RTS quantity with a letter", 13, With({{"Qty", "5x"}}, Rts), "Кол-во"},
        Malformed{"a REPO term with a letter", 21, With({{"Term", "7d"}}, Repo), "Срок"},
        Malformed{"a sum with a letter", 1, With({{"Sum", "1500,5o"}}), "Сумма"},
        Malformed{"a money limit in hundredths with a letter", 47, With({{"Amount", "1O00"}}), "Ограничение СЛОП"},
        Malformed{"a position limit with a fraction", 46, With({{"LimitBuy", "10.5"}}), "Ограничение на покупку"},
        Malformed{"a FORTS quantity in contracts and a half", 34, With({{"Volume", "1.5"}}, Forts),
                  "Кол-во контрактов"},
        Malformed{"a FORTS price with a letter", 34, With({{"Price", "12,5x"}}, Forts), "Цена контракта"},
        Malformed{"a FORTS price with more than five decimals", 34, With({{"Price", "1.123456"}}, Forts),
                  "Цена контракта"},
        Malformed{"a FORTS date written with points", 34, With({{"StopDate", "31.12.99"}}, Forts), "Действует по"},
        Malformed{"a FORTS money limit with a letter", 39,
                  With({{"FutMoneyOper", "12"}, {"FutAmountMn", "1O00.5"}}, Forts), "Лимит денежных средств"},
        Malformed{"a grain volume with a letter", 31, With({{"Volume", "5t"}}), "Лотов"},
        Malformed{"a transfer amount with a letter", 41, With({{"Qty", "15x"}}), "Сумма"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return "Case" + std::to_string(info.index); });

// ---- signs and sides: what no form would take never leaves

// A number with a sign where the form's edit takes none, and an order whose
// side is neither "B" nor "S", are refused whatever the order came from (an
// order file, a pocket text, a table row): the text names the field, or says
// that no side was chosen.
struct Untaken {
    // Often quotes the refused value, which makes the row easy to find from the trace.
    const char* title;
    int kind;
    // Checked before the call, so a row may leave it empty.
    Setup setup;
    const char* refusal;  // UTF-8
};

// Stricter than TransactionMalformed: the whole message is compared, including the value exactly
// as it was entered.
class TransactionUntaken : public ::testing::TestWithParam<Untaken> {};

// Each order differs from a usable one by a sign or by its side, so the refusal can be traced to
// that one value. The message is compared in full, because the answer to a missing side differs
// from the answer to a wrong one.
TEST_P(TransactionUntaken, IsRefusedSayingWhy)
{
    const Untaken& u = GetParam();
    FakeOrderServices services;
    ListOrderRows(services);
    // Kinds 3, 4 and 5 are refused as unavailable while their switches are off. That message would
    // come instead of the one about the value, and their rows would fail for the wrong reason.
    services.switches.indexOrders = services.switches.portfolioOrders = true;
    COrderData order(services);
    Base(order);
    order.SetKind(u.kind);
    if (u.setup) u.setup(order, services);
    const TransactionBuild built = order.BuildTransaction();
    SCOPED_TRACE(u.title);
    EXPECT_FALSE(built.ok);
    EXPECT_TRUE(built.malformed) << "an order file holding it would be imported";
    EXPECT_TRUE(built.text.empty());
    // Equality, not a search: for " -3" the message has to repeat the blank in front, so a value
    // tidied up before it is reported would not match.
    EXPECT_EQ(built.error, W(u.refusal));
}

// A basket of one component, SBER (listed, two decimals): its lots and its price.
Setup Basket(const char* lots, const char* price)
{
    // Holds the two pointers and not copies of the strings. The function runs long after this
    // call, so the arguments must be string literals or live as long.
    return [lots, price](COrderData& o, FakeOrderServices& s) {
        // Goes first for the decimals and the switch: without them the basket would be refused
        // before its lots or its price are read.
        ListTheBasket(o, s);
        // Six parts closed by \x01, the last one by \x02. The volume sent is the third part plus
        // the fourth: in the golden basket 2 and 1 give 3 lots, and 3 and -3 give none, so that
        // component is left out. The fourth is 0 here, so lots alone decide. "\x01" and "10\x01"
        // are separate literals because a hexadecimal escape takes in the digits that follow it.
        o.SetParam("IdxTable", kGoldenKey + "\x01" + "10\x01" + lots + "\x01" + "0\x01" + "5\x01" + price + "\x02");
    };
}

// The answer for a side that is empty or blank. A side that holds some other letter, such as "X",
// is answered with the message about an invalid value, which quotes it.
constexpr const char* kNoSide = "Не выбрано направление заявки: \"Купить\" или \"Продать\"";

// The kind 9 rows do not set Link_Ext2 and still expect the side and the lots of the third order
// to be checked. The linked orders have captions of their own, so the message tells which of them
// is wrong. For the index basket the sign is looked for in the components as well as in the
// order's own sum and side.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionUntaken,
    ::testing::Values(
        // The stock order: lots, price, hidden lots, sum, side.
        Untaken{"kind 0 lots -3", 0, With({{"Volume", "-3"}}), "Недопустимое значение \"-3\" в поле \"Количество\""},
        Untaken{"kind 0 lots -3 after a blank", 0, With({{"Volume", " -3"}}),
                "Недопустимое значение \" -3\" в поле \"Количество\""},
        Untaken{"kind 0 price -284.50", 0, With({{"Price", "-284.50"}}),
                "Недопустимое значение \"-284.50\" в поле \"Цена\""},
        Untaken{"kind 0 hidden lots -1", 0, With({{"Hidden", "-1"}}),
                "Недопустимое значение \"-1\" в поле \"Скрытое кол-во\""},
        Untaken{"kind 0 hidden lots -1 where the layout has none", 0,
                [](COrderData& o, FakeOrderServices& s) {
                    // The market is changed and the interface is not, which selects a layout
                    // without a hidden quantity.
                    s.session["MicexMarket"] = "2";
                    // Refused although it would not appear in the text: the value is checked
                    // because the order holds it, not because the layout has a place for it.
                    o.SetParam("Hidden", std::string_view("-1"));
                },
                "Недопустимое значение \"-1\" в поле \"Скрытое кол-во\""},
        Untaken{"kind 0 side X", 0, With({{"BuySell", "X"}}), "Недопустимое значение \"X\" в поле \"Операция\""},
        Untaken{"kind 0 no side", 0, With({{"BuySell", ""}}), kNoSide},
        Untaken{"kind 0 a blank side", 0, With({{"BuySell", " "}}), kNoSide},
        Untaken{"kind 1 sum -1", 1, With({{"Sum", "-1"}}), "Недопустимое значение \"-1\" в поле \"Сумма\""},
        Untaken{"kind 2 no side", 2, With({{"BuySell", ""}}), kNoSide},
        Untaken{"kind 11 sum -5", 11, With({{"Sum", "-5"}}), "Недопустимое значение \"-5\" в поле \"Сумма\""},
        Untaken{"kind 12 rate -1", 12, With({{"Price", "-1"}}), "Недопустимое значение \"-1\" в поле \"Ставка, %\""},
        // The stop, linked and step orders.
        Untaken{"kind 7 stop price -281", 7, With({{"StopPrice", "-281"}}, Stop),
                "Недопустимое значение \"-281\" в поле \"Стоп-цена\""},
        Untaken{"kind 7 side X", 7, With({{"BuySell", "X"}}, Stop), "Недопустимое значение \"X\" в поле \"Операция\""},
        Untaken{"kind 8 linked lots -3", 8, With({{"Link_Volume", "-3"}}, Stop),
                "Недопустимое значение \"-3\" в поле \"Связанная заявка: Количество\""},
        Untaken{"kind 8 linked stop price -1", 8, With({{"Link_StopPrice", "-1"}}, Stop),
                "Недопустимое значение \"-1\" в поле \"Связанная заявка: Стоп-цена\""},
        Untaken{"kind 9 second order's side X", 9, With({{"Link_BuySell", "X"}}, Linked),
                "Недопустимое значение \"X\" в поле \"Заявка 2 - Операция\""},
        Untaken{"kind 9 third order without a side", 9, With({{"Link_BuySell2", ""}}, Linked), kNoSide},
        Untaken{"kind 9 third order's lots -2", 9, With({{"Link_Volume2", "-2"}}, Linked),
                "Недопустимое значение \"-2\" в поле \"Заявки по исполнении: Заявка 3 - Рыночная: Количество\""},
        Untaken{"kind 10 price step -1", 10, With({{"PriceStep", "-1"}}, Stop),
                "Недопустимое значение \"-1\" в поле \"Шаг\""},
        Untaken{"kind 10 stop price step -1", 10, With({{"PriceStep", "1"}, {"StopPriceStep", "-1"}}, Stop),
                "Недопустимое значение \"-1\" в поле \"Плавающий стоп: Шаг\""},
        // Negotiated deals and REPO: their quantities, sums and terms take no sign.
        Untaken{"kind 16 lots -3", 16, With({{"Volume", "-3"}}, Deal),
                "Недопустимое значение \"-3\" в поле \"Количество\""},
        Untaken{"kind 16 side X", 16, With({{"BuySell", "X"}}, Deal),
                "Недопустимое значение \"X\" в поле \"Операция\""},
        Untaken{"kind 21 REPO value -1", 21, With({{"RepoOrderValue", "-1"}}, Repo),
                "Недопустимое значение \"-1\" в поле \"Сумма РЕПО\""},
        Untaken{"kind 21 term -7", 21, With({{"Term", "-7"}}, Repo), "Недопустимое значение \"-7\" в поле \"Срок\""},
        Untaken{"kind 21 no side", 21, With({{"BuySell", ""}}, Repo), kNoSide},
        Untaken{"kind 22 lots -3", 22, With({{"LSecCode", "GC1"}, {"Volume", "-3"}}),
                "Недопустимое значение \"-3\" в поле \"Количество\""},
        Untaken{"kind 22 sum -5000", 22, With({{"LSecCode", "GC1"}, {"ValueEntryType", "V"}, {"Sum", "-5000"}}),
                "Недопустимое значение \"-5000\" в поле \"Сумма\""},
        Untaken{"kind 22 side X", 22, With({{"LSecCode", "GC1"}, {"BuySell", "X"}}),
                "Недопустимое значение \"X\" в поле \"Операция\""},
        Untaken{"kind 23 REPO value -1", 23, With({{"RepoOrderValue", "-1"}}, Repo),
                "Недопустимое значение \"-1\" в поле \"Сумма РЕПО\""},
        Untaken{"kind 43 rate -1", 43,
                [](COrderData& o, FakeOrderServices& s) {
                    // The deal must be complete, so that the base price is the one thing left to
                    // refuse.
                    Deal(o, s);
                    // Mode 2 on interface 24 is the layout that ends with the base price, as in
                    // the golden row of this kind.
                    s.session["MicexMarket"] = "2";
                    s.session["MicexInterface"] = "24.0";
                    // The base price takes no sign, while Price of the same kind does: the signed
                    // rows expect "-1.25" to be sent. The two fields must not share one rule.
                    o.SetParam("BasePrice", std::string_view("-1"));
                },
                "Недопустимое значение \"-1\" в поле \"Курс\""},
        Untaken{"kind 31 grain lots -3", 31, With({{"Volume", "-3"}}), "Недопустимое значение \"-3\" в поле \"Лотов\""},
        Untaken{"kind 45 lots -3", 45, With({{"Volume", "-3"}}), "Недопустимое значение \"-3\" в поле \"Количество\""},
        // The index basket and the account group's order.
        Untaken{"kind 5 a component's price -284.50", 5, Basket("3", "-284.50"),
                "Недопустимое значение \"-284.50\" в поле \"Цена\""},
        Untaken{"kind 5 a component's lots -3", 5, Basket("-3", "250.5"),
                "Недопустимое значение \"-3\" в поле \"Лотов\""},
        Untaken{"kind 5 sum -1000", 5, With({{"Sum", "-1000"}}, Basket("3", "250.5")),
                "Недопустимое значение \"-1000\" в поле \"Сумма\""},
        Untaken{"kind 5 side X", 5, With({{"BuySell", "X"}}, Basket("3", "250.5")),
                "Недопустимое значение \"X\" в поле \"Операция\""},
        Untaken{"kind 3 lots -3", 3, With({{"Volume", "-3"}}), "Недопустимое значение \"-3\" в поле \"Количество\""},
        Untaken{"kind 3 no side", 3, With({{"BuySell", ""}}), kNoSide},
        Untaken{"kind 4 no side", 4, With({{"BuySell", ""}}), kNoSide}),
    [](const ::testing::TestParamInfo<Untaken>& info) { return "Case" + std::to_string(info.index); });

// Where the form's edit takes a sign (a REPO rate and its discounts, the rate
// of REPO with the central counterparty, a swap's price), the number keeps
// it, written as the notation writes a negative number: the sign taken
// after blanks and apostrophes, in the field's first place.
struct Signed {
    const char* title;
    int kind;
    // Runs after Base() like the others and puts the negative number in place of a positive or
    // missing one.
    Setup setup;
    // Compared whole. Where a golden constant exists it is reused with one field replaced, so the
    // row also states that the rest of the text does not move.
    std::string text;
};

// The counterpart of TransactionUntaken: the same kind of value in fields where it is allowed.
class TransactionSigned : public ::testing::TestWithParam<Signed> {};

// Compares the text alone; names and aspects of these kinds are covered by the golden rows, and
// the sign has no part in them.
TEST_P(TransactionSigned, KeepsTheSign)
{
    const Signed& c = GetParam();
    FakeOrderServices services;
    ListOrderRows(services);
    COrderData order(services);
    Base(order);
    order.SetKind(c.kind);
    if (c.setup) c.setup(order, services);
    const TransactionBuild built = order.BuildTransaction();
    SCOPED_TRACE(c.title);
    // Fatal, so that a refused sign is reported by its error and not as a long difference between
    // two texts.
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.text, c.text);
}

// Returns text with the first occurrence of one field exchanged for another. Both should have the
// same width, as "000000750" and "-00000750" do, or the later fields shift. The first occurrence
// must be the intended one: in kRepo21 nine zeros stand before the rate, and the search still
// lands on the rate, since "750" has to follow exactly six zeros.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // Reports a field that is not there. The non-fatal form is needed because the fatal one
    // returns without a value, which a function returning a string cannot do.
    EXPECT_NE(at, std::string::npos) << from;
    // Guarded because replace() throws std::out_of_range at npos; after the report above the text
    // is returned as it came.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The sign uses up one of the nine places: -7.5 at two decimals is 750 and gives "-00000750", and
// -0.5 gives "-00000050". A blank before the sign changes nothing in the result. The discount row
// shows the same in a field that is blank when not set: nine of the 27 blanks are used and 18
// remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionSigned,
    ::testing::Values(
        Signed{"kind 21 rate -7.5", 21, With({{"Rate", "-7.5"}}, Repo), Replaced(kRepo21, "000000750", "-00000750")},
        Signed{"kind 21 rate -7.5 after blanks", 21, With({{"Rate", " -7.5"}}, Repo),
               Replaced(kRepo21, "000000750", "-00000750")},
        Signed{"kind 21 discount -1", 21, With({{"Discount", "-1"}}, Repo),
               Replaced(kRepo21, "0007" + B(27), "0007" + std::string("-00000100") + B(18))},
        Signed{"kind 22 rate -0.5", 22, With({{"LSecCode", "GC1"}, {"Price", "-0.5"}}),
               Replaced(kCcp22, "000010000", "-00000050")},
        Signed{"kind 23 rate -7.5", 23, With({{"Rate", "-7.5"}}, Repo), Replaced(kCcp23, "000000750", "-00000750")},
        Signed{"kind 42 swap price -0.12", 42, With({{"Price", "-0.12"}}),
               kFirm + "BLS P" + kGoldenKey + "-00000012" + "0000000005" + "C1/C1       " + B(8) + " "},
        Signed{"kind 43 swap price -1.25", 43,
               [](COrderData& o, FakeOrderServices& s) {
                   // Partner, reference and settlement code first; the price is set after it and
                   // replaces the "100" of Base().
                   Deal(o, s);
                   // Expected as "-00000125" in the price field; the base price at the end stays
                   // blank, since it is not set here.
                   o.SetParam("Price", std::string_view("-1.25"));
                   s.session["MicexMarket"] = "2";
                   s.session["MicexInterface"] = "24.0";
               },
               kFirm + "B" + kGoldenKey + "MC0002      " + "-00000125" + "0000000005" + "C1/C1       " + B(8) +
                   Lf("M1", 10) + Lf("T0", 12) + B(24) + B(9)}),
    [](const ::testing::TestParamInfo<Signed>& info) { return "Case" + std::to_string(info.index); });

// An index basket or an account group's order of a kind the session does not
// offer is refused as it stands: it is never built as a plain order of its
// first instrument. Index orders go with the instruments of a whole answer:
// until it is read, the lists are being updated.
TEST(TransactionKindOff, IsRefusedNeverBuiltAsAnotherKind)
{
    // Local to the test and separate from the golden Case outside, whose name it hides within this
    // body.
    struct Case {
        const char* title;
        int kind;
        // False stands for a reference answer still on its way. It is turned round below, where
        // the services have a flag for reloading.
        bool answerRead;
        const char* refusal;  // UTF-8
    } cases[] = {
        {"an index basket, index orders off", 5, true, "Заявки вида \"индексная заявка ММВБ\" недоступны"},
        {"an index basket before the answer is read", 5, false, "списки обновляются, повторите попытку"},
        {"an account group's order, portfolio orders off", 3, true, "Заявки вида \"заявка портф. ММВБ\" недоступны"},
        {"an account group's REPO order, portfolio orders off", 4, true,
         "Заявки вида \"портф. РЕПО с ЦК ММВБ \" недоступны"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListOrderRows(services);
        // Set from the row both ways, so the result does not depend on the default of the
        // services.
        services.referenceReloading = !c.answerRead;
        COrderData order(services);
        Base(order);
        order.SetKind(c.kind);
        // Gives the order a basket that would be accepted, also for kinds 3 and 4. The refusal
        // then cannot be blamed on missing or bad contents.
        Basket("3", "250.5")(order, services);
        // Has to follow the line above, because Basket() turns index orders on through
        // ListTheBasket(). Portfolio orders are not touched here and are expected to be off from
        // the start. In the second row the switch is off and the lists are reloading, and the
        // message about the lists is the one expected.
        services.switches.indexOrders = false;
        const TransactionBuild built = order.BuildTransaction();
        EXPECT_FALSE(built.ok);
        EXPECT_TRUE(built.text.empty());
        // The exact reason matters: while the lists are being updated the user is told to try
        // again, whereas a kind that is switched off is named as unavailable.
        EXPECT_EQ(built.error, W(c.refusal));
        // The order still has its own kind after the refusal. Had it been turned into a plain
        // order, a second attempt could send the first instrument alone.
        EXPECT_EQ(order.GetKind(), c.kind);
    }
}

}  // namespace
}  // namespace kestra::orders::test
