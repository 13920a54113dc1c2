// The notation table read against the layouts: an order of every kind as its
// form would fill it builds, in every branch of its layout, with no field
// written without its row; and every row refuses, through the builder and
// naming its field, each class of value it does not take.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orders/FieldCaptions.h"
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

// ---- the classes of value a row refuses

enum class ValueRefusal { Value, Missing, TooWide, Character };

struct RefusedValue {
    const char* what;
    std::string value;
    ValueRefusal refusal;
};

bool NumberRow(const FieldRow& row) { return row.value == Value::Whole || row.value == Value::Decimal; }
bool WrittenRow(const FieldRow& row) { return row.notation != Notation::Read && row.notation != Notation::Raw; }

// The decimals a row takes for the complete order: two for the instrument,
// two for a REPO rate whose type does not carry the instrument's.
int RowDecimalsOfComplete(const FieldRow& row)
{
    if (row.value == Value::Whole) return 0;
    return row.decimals < 0 ? 2 : row.decimals;
}

std::vector<RefusedValue> RefusedValues(const FieldRow& row)
{
    std::vector<RefusedValue> out;
    const bool needed = row.need == Need::Given || row.need == Need::More || row.need == Need::GivenUnlessMarket ||
                        row.need == Need::MoreUnlessMarket;
    const bool more = row.need == Need::More || row.need == Need::MoreIfGiven || row.need == Need::MoreUnlessMarket;
    if (NumberRow(row)) {
        if (row.sign == Sign::None) out.push_back({"a sign", "-3", ValueRefusal::Value});
        out.push_back({"a number's prefix", "3x", ValueRefusal::Value});
        out.push_back({"a plus", "+3", ValueRefusal::Value});
        out.push_back({"an exponent", "1e3", ValueRefusal::Value});
        out.push_back({"a hexadecimal number", "0x10", ValueRefusal::Value});
        out.push_back({"a fraction the field does not take",
                       "1." + std::string(static_cast<std::size_t>(RowDecimalsOfComplete(row) + 1), '5'),
                       ValueRefusal::Value});
        if (more) out.push_back({"zero", "0", ValueRefusal::Value});
        if (WrittenRow(row)) {
            const int digits = row.notation == Notation::D ? row.width - RowDecimalsOfComplete(row) + 1 : row.width + 1;
            out.push_back({"too wide", std::string(static_cast<std::size_t>(digits), '9'), ValueRefusal::TooWide});
        }
    } else if (row.value == Value::Flag) {
        std::string outside = "Q";
        for (const char* candidate : {"Q", "X", "9", "ZZ"})
            if (row.set.find(std::string(candidate) + "|") == std::string_view::npos && !row.set.ends_with(candidate)) {
                outside = candidate;
                break;
            }
        out.push_back({"outside its set", row.set.empty() ? std::string("AB") : outside, ValueRefusal::Value});
    } else if (row.value == Value::Date) {
        out.push_back({"no day", "20261301", ValueRefusal::Value});
    } else if (row.value == Value::Time) {
        out.push_back({"no time of day", "25:61:00", ValueRefusal::Value});
        out.push_back({"a time cut short", "10:3", ValueRefusal::Value});
    } else if (row.over == Over::Refused && row.width > 0) {
        out.push_back({"too wide", std::string(static_cast<std::size_t>(row.width + 1), 'W'), ValueRefusal::TooWide});
    }
    if (!row.forbidden.empty())
        out.push_back({"the layout's separator", "C1" + std::string(1, row.forbidden[0]) + "X", ValueRefusal::Value});
    if (needed) out.push_back({"empty", "", ValueRefusal::Missing});
    out.push_back({"the byte 0x98", "1\x98", ValueRefusal::Character});
    out.push_back({"a control byte", "1\x03", ValueRefusal::Character});
    return out;
}

// Puts a row's value where the order carries it: a report's trade number
// or its flag in an entry of "Reports", a basket's lots or correction in a
// record of its basket, a position limit's instrument code after its board.
OrderChange CarryValue(const FieldRow& row, const std::string& value)
{
    const std::string param(row.param);
    return [param, row, value](COrderData& o, FakeOrderServices&) {
        if (param == "Reports" && row.width == 12) {
            o.SetParam("Reports", value + ":B");
        } else if (param == "Reports" && row.width == 1) {
            o.SetParam("Reports", "101:" + value);
        } else if (param == "IdxLots" || param == "IdxCorrection") {
            const std::string lots = param == "IdxLots" ? value : "3";
            const std::string correction = param == "IdxCorrection" ? value : "1";
            o.SetParam("IdxTable",
                       kCompleteKey + "\x01" + "10\x01" + lots + "\x01" + correction + "\x01" + "5\x01" + "250.5\x02");
        } else if (param == "SecurityKey" && row.width == 12) {
            o.SetParam("SecurityKey", "TQBR" + value);
        } else {
            o.SetParam(param, value);
        }
    };
}

std::string ExpectedRefusal(const FieldRow& row, int kind, const RefusedValue& u)
{
    std::string field = FieldCaption(kind, row.param);
    if (field.empty()) field = std::string(row.param);
    const bool side = row.param == "BuySell" || row.param == "Link_BuySell" || row.param == "Link_BuySell2" ||
                      (row.param == "Type" && (kind == 13 || kind == 14));
    switch (u.refusal) {
    case ValueRefusal::Missing:
        return side ? W("Не выбрано направление заявки: \"Купить\" или \"Продать\"")
                    : W("Не заполнено поле \"") + field + "\"";
    case ValueRefusal::TooWide: return W("не помещается в поле \"") + field + "\"";
    case ValueRefusal::Character: return W("Недопустимый символ в поле \"") + field + "\"";
    case ValueRefusal::Value: break;
    }
    return W("Недопустимое значение \"") + u.value + W("\" в поле \"") + field + "\"";
}

// Every row, for every kind it is of, refuses each class of value it does
// not take, naming its field, in some branch and action of the layout: a
// row the layouts never walk fails here.
TEST(NotationTable, EveryRowRefusesWhatItDoesNotTakeThroughTheBuilder)
{
    int tried = 0;
    for (const FieldRow& row : FieldRows()) {
        // The basket's text holds its own separator bytes: what it carries
        // is tried through its lots and correction.
        if (row.param == "IdxTable") continue;
        for (int kind = 0; kind <= kLastOrderKind; ++kind) {
            if (!InKinds(row.kinds, kind)) continue;
            for (const RefusedValue& u : RefusedValues(row)) {
                // The number of a report's entries is never typed: only too many of them are refused.
                if (row.param == "Reports" && row.width == 2) continue;
                const std::string expected = ExpectedRefusal(row, kind, u);
                std::string seen;
                bool refused = false;
                for (const LayoutBranch& branch : LayoutBranches()) {
                    for (int action : kEveryAction) {
                        const TransactionBuild built =
                            BuildCompleteOrder(kind, action, branch, CarryValue(row, u.value));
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
                EXPECT_TRUE(refused) << row.param << " " << row.width << " of kind " << kind << ", " << u.what
                                     << ": never refused as " << cp1251::ToUtf8(expected) << " (first build: " << seen
                                     << ")";
            }
        }
    }
    EXPECT_GT(tried, 1000);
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
