// The notation table read against the layouts and the forms: an order of
// every kind as its form would fill it builds, in every branch of its
// layout, with no field written without its row; the table holds a row for
// every field the layouts write; and every field refuses, through the
// builder and naming itself, each class of value its form would not take
// (a table written out by hand here, not the rows under test), and takes
// the values its form takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"
#include "tests/terminal/orders/CompleteOrders.h"

namespace kestra::orders::test {
namespace {

using OrderChange = std::function<void(COrderData&, FakeOrderServices&)>;

// The branches of the layouts: the session and the values that choose them.
struct LayoutBranch {
    const char* title;
    OrderChange setup;
};

const std::vector<LayoutBranch>& LayoutBranches()
{
    static const std::vector<LayoutBranch> branches = {
        {"interface 23, market mode 0", {}},
        {"interface 24", [](COrderData&, FakeOrderServices& s) { s.session["MicexInterface"] = "24.0"; }},
        {"interface 17", [](COrderData&, FakeOrderServices& s) { s.session["MicexInterface"] = "17.0"; }},
        {"interface 14", [](COrderData&, FakeOrderServices& s) { s.session["MicexInterface"] = "14.0"; }},
        {"market mode 2 on interface 24",
         [](COrderData&, FakeOrderServices& s) {
             s.session["MicexMarket"] = "2";
             s.session["MicexInterface"] = "24.0";
         }},
        {"a REPO deal", [](COrderData& o, FakeOrderServices&) { o.SetParam("Repo", std::string_view("1")); }},
        {"by sum", [](COrderData& o, FakeOrderServices&) { o.SetParam("ValueEntryType", std::string_view("V")); }},
        {"a broker tag", [](COrderData&, FakeOrderServices& s) { s.session["BrokerTag"] = "TG"; }},
        {"a firm's staff without a client",
         [](COrderData& o, FakeOrderServices& s) {
             s.role = "FIRMA";
             o.SetParam("Account", std::string_view(""));
         }},
        {"two orders by execution",
         [](COrderData& o, FakeOrderServices&) { o.SetParam("Link_Ext2", std::string_view("1")); }},
    };
    return branches;
}

constexpr int kEveryAction[] = {kActionEnter, kActionWithdraw, kActionChange, kActionConfirm, kActionExecute};

TransactionBuild BuildCompleteOrder(int kind, int action, const LayoutBranch& branch, const OrderChange& change = {})
{
    FakeOrderServices services;
    COrderData order(services);
    order.SetKind(kind);
    order.SetAction(action);
    Complete(order, services);
    if (branch.setup) branch.setup(order, services);
    if (change) change(order, services);
    return order.BuildTransaction();
}

// Whether `kind` gives `param` its own value in every branch and action of
// its layout that writes the field (three orders on execution write the
// third order's; two orders none of it): what the order holds of it is
// never the field's.
bool ForcedEverywhere(int kind, std::string_view param)
{
    const bool third = param == "Link_BuySell2" || param == "Link_Compare2";
    for (const LayoutBranch& branch : LayoutBranches())
        for (int action : {kActionEnter, kActionChange, kActionConfirm}) {
            FakeOrderServices services;
            COrderData order(services);
            order.SetKind(kind);
            order.SetAction(action);
            Complete(order, services);
            if (branch.setup) branch.setup(order, services);
            if (kind == 9 && third && order.GetParamValue("Link_Ext2") != "2") continue;
            if (!KindForces(order, param)) return false;
        }
    return true;
}

// Every action a kind offers builds, in every branch, from the values its
// form gives: a field written without its row, or a row that refuses what
// the form gives, fails here.
TEST(NotationTable, EveryKindBuildsInEveryBranchOfItsLayout)
{
    for (int kind = 0; kind <= kLastOrderKind; ++kind) {
        if (kind == 20) continue;  // no layout
        for (int action : OfferedActions(kind))
            for (const LayoutBranch& branch : LayoutBranches()) {
                const TransactionBuild built = BuildCompleteOrder(kind, action, branch);
                EXPECT_TRUE(built.ok) << "kind " << kind << ", action " << action << ", " << branch.title << ": "
                                      << cp1251::ToUtf8(built.error);
            }
    }
}

// ---- what each field takes, written out by hand

// What a field's value is, by the form that gives it and the layout that
// writes it (the transaction layouts, the FORTS texts), written out by hand: the
// refusals expected below come from here, never from the notation table
// under test.
enum class Is { Whole, Decimal, Flag, Text, Date, Time };

// What a field may be besides a value of its kind.
enum May : unsigned {
    kMinus = 1,     // a leading "-" (a REPO rate, a discount, a swap's price; a report's totals, written zero)
    kEmpty = 2,     // left empty
    kZero = 4,      // zero
    kCut = 8,       // longer than its field: cut (a comment, a name beside its id)
    kNoSlash = 16,  // never a "/", the client field's own separator
    kOwn = 32,      // written by its kind, whatever the order holds: nothing of the order's is taken
};

struct Takes {
    const char* param;
    std::vector<int> kinds;
    Notation notation;
    int width = 0;  // 0: read, never written, or written as it is
    Is is = Is::Text;
    int decimals = 0;  // a decimal's digits; -1 the instrument's (two for the complete orders)
    unsigned may = 0;
    const char* set = "";  // a flag's values, "|"-separated; "" a code of one character
};

constexpr int kInstrument = -1;
using enum Notation;

// The order layout's kinds, the stop orders', the REPO deals'.
const std::vector<int> kOrderKinds = {0, 1, 2, 7, 8, 9, 10, 12, 42, 44};
const std::vector<int> kStopKinds = {7, 8, 9, 10};
const std::vector<int> kFortsKinds = {34, 36, 37, 38};
std::vector<int> EveryKind()
{
    std::vector<int> all;
    for (int kind = 0; kind <= kLastOrderKind; ++kind)
        all.push_back(kind);
    return all;
}

const std::vector<Takes>& FieldsByHand()
{
    const unsigned any = kEmpty | kZero;
    static const std::vector<Takes> fields = {
        // the order a change, an execution or a withdrawal names
        {"OrderNum", EveryKind(), R, 12, Is::Whole},
        {"OrderNum", {13, 14, 34, 36, 37, 38}, R, 10, Is::Whole},
        {"OrderNum", {35}, N, 10, Is::Whole},
        {"OldVolume", {0, 1, 12, 22, 31, 32, 33, 42, 44}, N, 10, Is::Whole, 0, any},
        // the order layout
        {"FirmAccount",
         {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 16, 17, 21, 22, 23, 24, 25, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47},
         L,
         12},
        {"BuySell",
         {0, 1, 2, 6, 7, 8, 9, 10, 12, 15, 16, 17, 21, 22, 23, 24, 31, 32, 33, 42, 43, 44, 45},
         L,
         1,
         Is::Flag,
         0,
         0,
         "B|S"},
        {"MarketLimit", {0, 2, 7, 8, 9, 10, 12, 22, 42, 44}, L, 1, Is::Flag, 0, kEmpty, "M|L"},
        // an order by sum is a market order
        {"MarketLimit", {1}, L, 1, Is::Flag, 0, kOwn, "M|L"},
        {"ImmCancel", {0, 1, 7, 8, 9, 10, 12, 22, 42, 44}, L, 1, Is::Flag, 0, kEmpty, "N|W"},
        {"SecurityKey",
         {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 21, 22, 23, 24, 25, 31, 32, 33, 41, 42, 43, 44, 45},
         L,
         16},
        {"Price", {0, 2, 6, 7, 8, 9, 10, 12, 44}, D, 9, Is::Decimal, kInstrument},
        {"Price", {42}, D, 9, Is::Decimal, kInstrument, kMinus | any},
        {"Volume", {0, 2, 7, 8, 9, 10, 12, 42, 44}, N, 10, Is::Whole},
        {"Account", {0, 1, 2, 11, 16, 17, 21, 22, 23, 24, 42, 43, 44}, L, 12, Is::Text, 0, kEmpty | kNoSlash},
        // The stop orders give the code and its prefix five characters each.
        {"Account", {6, 7, 8, 9, 10, 45}, L, 5, Is::Text, 0, kEmpty | kNoSlash},
        {"BrokerRef",
         {0, 1, 2, 7, 8, 9, 10, 11, 12, 16, 17, 21, 22, 23, 24, 42, 43, 44},
         L,
         8,
         Is::Text,
         0,
         kEmpty | kCut},
        {"MMaker", {0, 1, 2, 42, 44}, L, 1, Is::Flag, 0, kEmpty, "M|Y"},
        {"Hidden", {0, 2}, N, 10, Is::Whole, 0, any},
        {"Sum", {1}, D, 16, Is::Decimal, 2},
        {"Sum", {1}, Read, 0, Is::Decimal, 2},
        {"ActivationType", {0, 1, 2}, L, 1, Is::Flag, 0, kEmpty, "T|C"},
        {"ActivationTime", {0, 1, 2}, L, 6, Is::Time},
        // An order by sum has no price of its own.
        {"Price", {1, 11}, Read, 0, Is::Decimal, kInstrument, any},
        // the stop part
        {"StopCondition", kStopKinds, L, 1, Is::Flag, 0, 0, "G|L"},
        {"StopPrice", kStopKinds, D, 9, Is::Decimal, kInstrument},
        {"StopAction", kStopKinds, L, 1, Is::Flag, 0, kEmpty},
        {"StopDate", {7, 8, 9, 10, 34, 36, 37, 38}, R, 8, Is::Date, 0, kEmpty},
        {"StopMsg", kStopKinds, L, 50, Is::Text, 0, kEmpty},
        {"StopEmail", kStopKinds, L, 50, Is::Text, 0, kEmpty},
        {"Link_Compare", {9}, L, 1, Is::Flag, 0, 0, "G|L"},
        // a linked or floating stop's linked order: the opposite condition, a sale
        {"Link_Compare", {8, 10}, L, 1, Is::Flag, 0, kOwn, "G|L"},
        {"Link_BuySell", {8, 10}, L, 1, Is::Flag, 0, kOwn, "B|S"},
        {"Link_StopPrice", {8, 9, 10}, D, 9, Is::Decimal, kInstrument},
        {"Link_BuySell", {9}, L, 1, Is::Flag, 0, 0, "B|S"},
        {"Link_Volume", {8, 9}, N, 10, Is::Whole},
        // The floating stop's form asks for no lots.
        {"Link_Volume", {10}, N, 10, Is::Whole, 0, any},
        {"Link_Ext2", {9}, Read, 0, Is::Flag, 0, kEmpty, "1|2"},
        {"Link_Compare2", {9}, L, 1, Is::Flag, 0, 0, "G|L"},
        {"Link_StopPrice2", {9}, D, 9, Is::Decimal, kInstrument},
        {"Link_BuySell2", {9}, L, 1, Is::Flag, 0, 0, "B|S"},
        {"Link_Volume2", {9}, N, 10, Is::Whole},
        {"PriceStep", {10}, D, 9, Is::Decimal, kInstrument},
        {"StopPriceStep", {10}, D, 9, Is::Decimal, kInstrument},
        // deals, quotes, grain
        {"Price", {15, 16, 31, 32, 33, 45}, D, 9, Is::Decimal, kInstrument},
        {"Volume", {6, 15, 16, 25, 31, 32, 33, 43, 45}, N, 10, Is::Whole},
        {"BrokerRef", {6, 45}, L, 14, Is::Text, 0, kEmpty | kCut},
        {"CpFirmId", {6}, L, 12, Is::Text, 0, kEmpty},
        // the auction order's sum: whole below interface 18, with kopecks from it
        {"Sum", {11}, N, 16, Is::Whole},
        {"Sum", {11, 17, 22}, D, 16, Is::Decimal, 2},
        // RTS
        {"Type", {13, 14}, L, 1, Is::Flag, 0, 0, "A|B"},
        {"IssueId", {13, 14}, R, 10},
        {"IssueName", {13, 14}, L, 7, Is::Text, 0, kEmpty | kCut},
        {"FirmId", {13, 14}, R, 10, Is::Text, 0, kEmpty},
        {"FirmName", {13, 14}, L, 7, Is::Text, 0, kEmpty | kCut},
        {"Price", {13, 14}, D, 16, Is::Decimal, 5},
        {"Qty", {13, 14}, R, 16, Is::Whole},
        {"PayCond", {13, 14}, L, 1, Is::Flag, 0, kEmpty},
        {"Memo", {13, 14}, L, 20, Is::Text, 0, kEmpty | kCut},
        {"ExtId", {13, 14}, R, 10, Is::Text, 0, kEmpty},
        {"SettlPair", {13, 14}, L, 7},
        {"OrderType", {13, 14}, R, 3, Is::Flag, 0, 0, "0|1"},
        {"ChangeCatalyst", {13, 14}, L, 1, Is::Flag, 0, kEmpty, "U|D"},
        {"TypeCatalyst", {13, 14}, L, 1, Is::Flag, 0, kEmpty, "A|B|T"},
        {"AON", {13, 14}, R, 3, Is::Flag, 0, kEmpty, "0|1"},
        {"ActPrice", {13, 14}, D, 16, Is::Decimal, 5, any},
        {"MaxAsset", {13, 14}, D, 26, Is::Decimal, 5, any},
        // quotes, addressed deals, REPO
        {"SettleCode", {15, 16, 17, 21, 43}, L, 3},
        {"SettleCode", {16, 17, 21, 23, 24, 43}, L, 12},
        {"Repo", {15, 16, 17, 43}, Read, 0, Is::Flag, 0, kEmpty, "0|1"},
        {"Rate", {15, 16, 17, 43}, D, 9, Is::Decimal, kInstrument, kMinus | kZero},
        {"Partner", {16, 17, 21, 23, 24, 32, 43}, L, 12},
        {"Partner", {45}, L, 12},
        {"Price", {43}, D, 9, Is::Decimal, kInstrument, kMinus | any},
        // A deal by sum may leave its price and lots out.
        {"Price", {17}, D, 9, Is::Decimal, kInstrument, any},
        {"Volume", {17}, N, 10, Is::Whole, 0, any},
        {"MatchRef", {16, 17, 21, 23, 24, 43, 45}, L, 10, Is::Text, 0, kEmpty},
        {"Compensation", {16, 17, 21, 43}, D, 9, Is::Decimal, 2, any},
        {"BasePrice", {43}, D, 9, Is::Decimal, kInstrument, any},
        // reports and trade cancellations
        {"Reports", {18, 19}, Read},
        {"Reports", {18, 19}, N, 2, Is::Whole, 0, kZero},
        {"Reports", {18, 19}, N, 12, Is::Whole, 0, kMinus | kZero},
        {"Reports", {18, 19}, L, 1, Is::Flag, 0, 0, "B|S"},
        {"ClearingType", {18}, L, 1, Is::Flag, 0, kEmpty, "S|M"},
        {"ComplexReport", {18}, Read, 0, Is::Flag, 0, kEmpty, "Y|N"},
        {"TotalValue", {18}, D, 16, Is::Decimal, kInstrument, kMinus | any},
        {"TotalQty", {18}, N, 10, Is::Whole, 0, kMinus | any},
        {"CompVal", {19}, D, 16, Is::Decimal, 2, any},
        {"CompBuySell", {19}, L, 1, Is::Flag, 0, kEmpty, "B|S"},
        // REPO deals
        {"Volume", {21, 23}, N, 10, Is::Whole, 0, kEmpty},
        {"BrokerRef", {21, 23, 24, 25}, L, 20, Is::Text, 0, kEmpty | kCut},
        {"Rate", {21, 23, 24}, D, 9, Is::Decimal, kInstrument, kMinus | kZero},
        {"RepoOrderValue", {21, 23}, D, 16, Is::Decimal, 2, kEmpty},
        {"RepoOrderValue", {24}, D, 16, Is::Decimal, 2},
        {"Term", {21, 23, 24}, N, 4, Is::Whole},
        {"Discount", {21, 23}, D, 9, Is::Decimal, kInstrument, kMinus | any},
        {"DiscountMin", {21}, D, 9, Is::Decimal, kInstrument, kMinus | any},
        {"DiscountMax", {21}, D, 9, Is::Decimal, kInstrument, kMinus | any},
        {"BlockSecurities", {21}, L, 1, Is::Flag, 0, kEmpty, "Y|N"},
        {"LSecCode", {22, 24}, L, 12, Is::Text, 0, kEmpty},
        // REPO with the central counterparty: its rate is the order's price
        {"MMaker", {22}, L, 1, Is::Flag, 0, kEmpty, "M|Y|N"},
        {"Price", {22}, D, 9, Is::Decimal, kInstrument, kMinus | kZero},
        {"ValueEntryType", {4, 22}, Read, 0, Is::Flag, 0, kEmpty, "Q|V"},
        {"Volume", {22}, N, 10, Is::Whole},
        {"Volume", {22}, N, 16, Is::Whole},
        {"BrokerRef", {22}, L, 2, Is::Text, 0, kEmpty | kCut},
        // transfers
        {"CPAccount", {25}, L, 12},
        {"TransferType", {25}, L, 1, Is::Flag, 0, kEmpty, "F"},
        {"Partner", {41}, L, 12, Is::Text, 0, kEmpty},
        {"Qty", {41}, R, 10, Is::Decimal, kInstrument},
        {"Remark", {41}, L, 20, Is::Text, 0, kEmpty | kCut},
        {"PartnerAccount", {41}, L, 12},
        {"CpRemark", {41}, L, 20, Is::Text, 0, kEmpty | kCut},
        {"ClientCode", {41}, L, 12, Is::Text, 0, kEmpty},
        {"CpClientCode", {41}, L, 12, Is::Text, 0, kEmpty},
        // firm limits
        {"Currency", {26}, L, 4},
        {"Tag", {26}, L, 4},
        {"BankAccID", {26, 27}, L, 12},
        {"Limit2Set", {26, 28}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"Limit2", {26}, D, 17, Is::Decimal, 0, any},
        {"Limit2", {28}, D, 16, Is::Decimal, 0, any},
        {"AllowBreach", {26, 28}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"FullCoveredBuy", {27}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"TrdAccID", {28, 29, 30}, L, 12},
        {"Seccode", {28}, L, 12},
        {"FullCoveredSell", {29}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"Asset", {30}, L, 12},
        {"Kuser", {30}, D, 16, Is::Decimal, 2, kEmpty},
        // grain
        {"PostBasis", {32, 33}, L, 1, Is::Flag, 0, 0, "S|D"},
        {"CarOrder", {32, 33}, L, 1, Is::Flag, 0, 0, "B|S"},
        {"AON", {31, 32, 33}, L, 1, Is::Flag, 0, kEmpty, "0|1"},
        {"PostCond", {31, 32, 33}, L, 1, Is::Flag, 0, 0, "F|E"},
        {"Elevator", {31, 32, 33}, L, 12},
        {"BrokerRef", {31, 32, 33}, Raw, 0, Is::Text, 0, kEmpty},
        // derivatives limits
        {"Firm", {46}, L, 12, Is::Text, 0, kEmpty},
        {"SecurityKey", {46}, L, 12},
        {"LimitBuy", {46}, R, 12, Is::Whole, 0, any},
        {"LimitSell", {46}, R, 12, Is::Whole, 0, any},
        {"Control", {46, 47}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"ForceReduce", {46}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"Amount", {47}, R, 16, Is::Whole, 0, kZero},
        {"ControlVM", {47}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"ControlForceReduce", {47}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"ControlAbsValue", {47}, L, 1, Is::Flag, 0, 0, "Y|N"},
        {"FirmAccount", {48}, L, 12, Is::Text, 0, kEmpty},
        {"Curr", {48}, L, 4, Is::Text, 0, kEmpty},
        {"Amount", {48}, R, 16, Is::Whole, 0, any},
        // FORTS: a client account's code is its last three characters
        {"ISIN", {34, 35, 36, 37, 38}, L, 25},
        {"ClientCode", {34, 35, 36, 37, 38, 39}, Rb, 3, Is::Text, 0, kCut},
        {"FortsType", kFortsKinds, R, 10, Is::Flag, 0, 0, "1|2|3"},
        {"BuySell", kFortsKinds, R, 10, Is::Flag, 0, 0, "B|S"},
        {"Volume", {34, 35, 36, 37, 38}, R, 10, Is::Whole},
        {"Price", kFortsKinds, L, 17, Is::Decimal, 5},
        {"BrokerRef", kFortsKinds, L, 20, Is::Text, 0, kEmpty | kCut},
        {"StopCondition", {36}, L, 1, Is::Flag, 0, 0, "G|L"},
        {"StopPrice", {36}, L, 17, Is::Decimal, 5},
        {"Partner", {37, 38}, L, 20, Is::Text, 0, kEmpty},
        {"Rate", {38}, L, 17, Is::Decimal, 5, kMinus | any},
        {"MultiLegMode", {38}, L, 10, Is::Flag, 0, kEmpty, "1"},
        {"FutMoneyOper", {39}, R, 10, Is::Flag, 0, 0, "9|10|11|12"},
        {"FutAmountMn", {39}, L, 17, Is::Decimal, 5, any},
        {"FutAmountPl", {39}, L, 17, Is::Decimal, 5, any},
        {"FutKfl", {39}, L, 17, Is::Decimal, 5, any},
        {"FutDelOrdersFlags", {40}, Rb, 10, Is::Flag, 0, 0, "00|01|10|11"},
        {"IsOptMarket", {40}, Read, 0, Is::Flag, 0, kEmpty, "0|1"},
        // what an account group's order and an index basket are split from
        {"BuySell", {3, 4, 5}, Read, 0, Is::Flag, 0, 0, "B|S"},
        {"MarketLimit", {3, 4, 5}, Read, 0, Is::Flag, 0, 0, "M|L"},
        {"ImmCancel", {3, 4}, Read, 0, Is::Flag, 0, kEmpty, "N|W"},
        {"SecurityKey", {3, 4}, Read},
        {"AccGroup", {3, 4}, Read},
        {"Strategy", {3, 4}, Read, 0, Is::Text, 0, kEmpty},
        {"Price", {3, 4}, Read, 0, Is::Decimal, kInstrument},
        {"Volume", {3, 4}, Read, 0, Is::Whole, 0, any},
        {"VolumePFree", {3, 4}, Read, 0, Is::Decimal, 5, any},
        {"VolumePPortf", {3, 4}, Read, 0, Is::Decimal, 5, any},
        {"Sum", {4, 5}, Read, 0, Is::Decimal, 2, any},
        {"IdxLots", {5}, Read, 0, Is::Whole, 0, kZero},
        {"IdxCorrection", {5}, Read, 0, Is::Whole, 0, kMinus | any},
    };
    return fields;
}

// What a split gives each order it makes itself (a member's client, trade
// account and lots, a REPO member's entry by its lots; a constituent's
// instrument, price, lots and condition): the rest of their values are the
// split order's own, each taken by its members' fields.
bool SplitGives(int kind, std::string_view param)
{
    if (kind == 3 || kind == 4)
        return param == "Account" || param == "FirmAccount" || param == "Volume" ||
               (kind == 4 && param == "ValueEntryType");
    return kind == 5 && (param == "SecurityKey" || param == "Price" || param == "Volume" || param == "ImmCancel");
}

// The kinds whose orders carry a field of `f`, with the kind whose form
// names it: its own, and the split kinds whose members write it from the
// split order's value (where no field of the split kind reads it first).
std::vector<std::pair<int, int>> CarriedBy(const Takes& f)
{
    std::vector<std::pair<int, int>> out;
    for (int kind : f.kinds)
        out.emplace_back(kind, kind);
    for (int split : {3, 4, 5}) {
        const int member = MemberKind(split);
        const bool read = std::any_of(FieldsByHand().begin(), FieldsByHand().end(), [&](const Takes& g) {
            return g.param == std::string_view(f.param) &&
                   std::find(g.kinds.begin(), g.kinds.end(), split) != g.kinds.end();
        });
        // A split order is entered only: a change's and a withdrawal's fields are none of its members'.
        const bool entry = f.param != std::string_view("OrderNum") && f.param != std::string_view("OldVolume");
        if (std::find(f.kinds.begin(), f.kinds.end(), member) != f.kinds.end() && !SplitGives(split, f.param) &&
            !read && entry)
            out.emplace_back(split, member);
    }
    return out;
}

bool Written(const Takes& f) { return f.notation != Read && f.notation != Raw; }
bool Number(const Takes& f) { return f.is == Is::Whole || f.is == Is::Decimal; }

enum class ValueRefusal { Value, Missing, TooWide, Character };

struct TriedValue {
    const char* what;
    std::string value;
    ValueRefusal refusal;
};

// The values of each class the field does not take, by what is written
// out above.
std::vector<TriedValue> UntakenValues(const Takes& f)
{
    std::vector<TriedValue> out;
    const int decimals = f.is == Is::Whole ? 0 : f.decimals < 0 ? 2 : f.decimals;
    if (Number(f)) {
        if (!(f.may & kMinus)) out.push_back({"a sign", "-3", ValueRefusal::Value});
        out.push_back({"a number's prefix", "3x", ValueRefusal::Value});
        out.push_back({"a plus", "+3", ValueRefusal::Value});
        out.push_back({"an exponent", "1e3", ValueRefusal::Value});
        out.push_back({"a hexadecimal number", "0x10", ValueRefusal::Value});
        out.push_back({"a fraction the field does not take",
                       "1." + std::string(static_cast<std::size_t>(decimals + 1), '5'), ValueRefusal::Value});
        if (!(f.may & kZero)) out.push_back({"zero", "0", ValueRefusal::Value});
        if (Written(f)) {
            const int digits = f.notation == D ? f.width - decimals + 1 : f.width + 1;
            out.push_back({"too wide", std::string(static_cast<std::size_t>(digits), '9'), ValueRefusal::TooWide});
        }
    } else if (f.is == Is::Flag) {
        std::string outside = "AB";
        if (*f.set)
            for (const char* candidate : {"Q", "X", "9", "ZZ"})
                if (("|" + std::string(f.set) + "|").find("|" + std::string(candidate) + "|") == std::string::npos) {
                    outside = candidate;
                    break;
                }
        out.push_back({"outside its set", outside, ValueRefusal::Value});
    } else if (f.is == Is::Date) {
        out.push_back({"no day", "20261301", ValueRefusal::Value});
    } else if (f.is == Is::Time) {
        out.push_back({"no time of day", "25:61:00", ValueRefusal::Value});
        out.push_back({"a time cut short", "10:3", ValueRefusal::Value});
    } else if (!(f.may & kCut) && Written(f)) {
        out.push_back({"too wide", std::string(static_cast<std::size_t>(f.width + 1), 'W'), ValueRefusal::TooWide});
    }
    if (f.may & kNoSlash) out.push_back({"the layout's separator", "C1/X", ValueRefusal::Value});
    if (!(f.may & kEmpty)) out.push_back({"empty", "", ValueRefusal::Missing});
    out.push_back({"the byte 0x98", "1\x98", ValueRefusal::Character});
    out.push_back({"a control byte", "1\x03", ValueRefusal::Character});
    return out;
}

// The values beside its own the field takes, by what is written out
// above: no field of the layouts refuses them.
std::vector<std::string> TakenValues(const Takes& f)
{
    std::vector<std::string> out;
    if (f.may & kEmpty) out.push_back("");
    if (Number(f) && (f.may & kZero)) out.push_back("0");
    if (Number(f) && (f.may & kMinus)) out.push_back("-1");
    if (f.is == Is::Text && (f.may & kCut) && Written(f))
        out.push_back(std::string(static_cast<std::size_t>(f.width + 1), 'W'));
    return out;
}

// Puts a field's value where the order carries it: a report's trade number
// or its flag in an entry of "Reports", a basket's lots or correction in a
// record of its basket, a position limit's instrument code after its board.
OrderChange CarryValue(const Takes& f, const std::string& value)
{
    const std::string param(f.param);
    return [param, f, value](COrderData& o, FakeOrderServices&) {
        if (param == "Reports" && f.width == 12) {
            o.SetParam("Reports", value + ":B");
        } else if (param == "Reports" && f.width == 1) {
            o.SetParam("Reports", "101:" + value);
        } else if (param == "IdxLots" || param == "IdxCorrection") {
            const std::string lots = param == "IdxLots" ? value : "3";
            const std::string correction = param == "IdxCorrection" ? value : "1";
            o.SetParam("IdxTable",
                       kCompleteKey + "\x01" + "10\x01" + lots + "\x01" + correction + "\x01" + "5\x01" + "250.5\x02");
        } else if (param == "SecurityKey" && f.width == 12) {
            o.SetParam("SecurityKey", "TQBR" + value);
        } else {
            o.SetParam(param, value);
        }
    };
}

bool SideField(std::string_view param, int kind)
{
    return param == "BuySell" || param == "Link_BuySell" || param == "Link_BuySell2" ||
           (param == "Type" && (kind == 13 || kind == 14));
}

std::string FieldOf(const Takes& f, int named)
{
    std::string field = FieldCaption(named, f.param);
    return field.empty() ? std::string(f.param) : field;
}

std::string ExpectedRefusal(const Takes& f, int named, const TriedValue& u)
{
    const std::string field = FieldOf(f, named);
    switch (u.refusal) {
    case ValueRefusal::Missing:
        return SideField(f.param, named) ? W("Не выбрано направление заявки: \"Купить\" или \"Продать\"")
                                         : W("Не заполнено поле \"") + field + "\"";
    case ValueRefusal::TooWide: return W("не помещается в поле \"") + field + "\"";
    case ValueRefusal::Character: return W("Недопустимый символ в поле \"") + field + "\"";
    case ValueRefusal::Value: break;
    }
    return W("Недопустимое значение \"") + u.value + W("\" в поле \"") + field + "\"";
}

// The notation table holds a row for every field written out above, of
// every kind, and no other row.
TEST(NotationTable, HoldsEveryFieldTheLayoutsWriteAndNoOther)
{
    for (const Takes& f : FieldsByHand())
        for (int kind : f.kinds)
            EXPECT_NE(FindFieldRow(kind, f.param, f.notation, f.width), nullptr)
                << f.param << " " << f.width << " of kind " << kind << " has no row";
    for (const FieldRow& row : FieldRows()) {
        // The basket's text is tried through its lots and corrections.
        if (row.param == "IdxTable") continue;
        for (int kind = 0; kind <= kLastOrderKind; ++kind) {
            if (!InKinds(row.kinds, kind)) continue;
            const bool described = std::any_of(FieldsByHand().begin(), FieldsByHand().end(), [&](const Takes& f) {
                return f.param == row.param && f.notation == row.notation && f.width == row.width &&
                       std::find(f.kinds.begin(), f.kinds.end(), kind) != f.kinds.end();
            });
            EXPECT_TRUE(described) << row.param << " " << row.width << " of kind " << kind << ": no layout writes it";
        }
    }
}

// Every field of every kind, the split kinds' members' included, refuses,
// through the builder and naming the field, each class of value written out
// above as one it does not take, in some branch and action of its layout;
// and no field refuses a value written out as one it takes.
TEST(NotationTable, EveryFieldRefusesWhatItsFormWouldNotTake)
{
    int tried = 0, split = 0;
    for (const Takes& f : FieldsByHand()) {
        for (const auto& [kind, named] : CarriedBy(f)) {
            // The number of a report's entries is never typed: only too many of them are refused.
            if (f.param == std::string_view("Reports") && f.width == 2) continue;
            if (f.may & kOwn) continue;
            split += kind != named ? 1 : 0;
            // A field whose value the kind gives refuses nothing the order
            // holds of it: that goes nowhere, and the kind's own value goes.
            if (ForcedEverywhere(kind, f.param)) {
                for (const TriedValue& u : UntakenValues(f)) {
                    // A byte no text carries is refused in any value the order holds.
                    if (u.refusal == ValueRefusal::Character) continue;
                    const TransactionBuild built =
                        BuildCompleteOrder(kind, 0, LayoutBranches().front(), CarryValue(f, u.value));
                    ++tried;
                    EXPECT_TRUE(built.ok)
                        << f.param << " of kind " << kind << ", " << u.what
                        << ": refused though its kind gives the field its value: " << cp1251::ToUtf8(built.error);
                }
                continue;
            }
            for (const TriedValue& u : UntakenValues(f)) {
                const std::string expected = ExpectedRefusal(f, named, u);
                std::string seen;
                bool refused = false;
                for (const LayoutBranch& branch : LayoutBranches()) {
                    for (int action : kEveryAction) {
                        const TransactionBuild built = BuildCompleteOrder(kind, action, branch, CarryValue(f, u.value));
                        ++tried;
                        if (!built.ok && built.malformed && built.text.empty() &&
                            built.error.find(expected) != std::string::npos) {
                            refused = true;
                            break;
                        }
                        if (seen.empty()) seen = built.ok ? std::string("built") : cp1251::ToUtf8(built.error);
                    }
                    if (refused) break;
                }
                EXPECT_TRUE(refused) << f.param << " " << f.width << " of kind " << kind << ", " << u.what
                                     << ": never refused as " << cp1251::ToUtf8(expected) << " (first build: " << seen
                                     << ")";
            }
            for (const std::string& value : TakenValues(f)) {
                const std::string field = "\"" + FieldOf(f, named) + "\"";
                for (const LayoutBranch& branch : LayoutBranches())
                    for (int action : kEveryAction) {
                        const TransactionBuild built = BuildCompleteOrder(kind, action, branch, CarryValue(f, value));
                        ++tried;
                        EXPECT_FALSE(built.malformed && built.error.find(field) != std::string::npos)
                            << f.param << " " << f.width << " of kind " << kind << " refuses \"" << value << "\", "
                            << branch.title << ", action " << action << ": " << cp1251::ToUtf8(built.error);
                    }
            }
        }
    }
    EXPECT_GT(tried, 1000);
    EXPECT_GT(split, 10);
}

// A report of more entries than its count's two digits hold is refused.
TEST(NotationTable, AReportOfAHundredEntriesIsRefused)
{
    std::string reports;
    for (int i = 1; i <= 100; ++i)
        reports += (reports.empty() ? "" : ",") + std::to_string(i) + ":B";
    const TransactionBuild built = BuildCompleteOrder(18, kActionEnter, LayoutBranches().front(),
                                                      [&](COrderData& o, auto&) { o.SetParam("Reports", reports); });
    EXPECT_FALSE(built.ok);
    EXPECT_EQ(built.error, W("Значение \"100\" не помещается в поле \"Сделки\" (2 знаков)"));
}

}  // namespace
}  // namespace kestra::orders::test
