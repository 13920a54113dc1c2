// The FORTS transaction texts of kinds 34 to 40: the fields of each kind's
// layout in order, each written by its row of the notation table (the one
// writer of every field of every text), and the first value its row
// refuses named.
#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsBuilder.h"
#include "terminal/orders/TransactionsNotation.h"

namespace kestra::orders {

namespace {

using enum Notation;

constexpr FortsField kIsin{"ISIN", L, 25};
constexpr FortsField kClient{"ClientCode", Rb, 3};
constexpr FortsField kType{"FortsType", R, 10};
constexpr FortsField kDirection{"BuySell", R, 10};
constexpr FortsField kVolume{"Volume", R, 10};
constexpr FortsField kPrice{"Price", L, 17};
constexpr FortsField kComment{"BrokerRef", L, 20};
constexpr FortsField kStopCondition{"StopCondition", L, 1};
constexpr FortsField kStopPrice{"StopPrice", L, 17};
constexpr FortsField kStopDate{"StopDate", R, 8};
constexpr FortsField kPartner{"Partner", L, 20};
constexpr FortsField kRate{"Rate", L, 17};
constexpr FortsField kMultiLegMode{"MultiLegMode", L, 10};
constexpr FortsField kMoneyOper{"FutMoneyOper", R, 10};
constexpr FortsField kAmountMn{"FutAmountMn", L, 17};
constexpr FortsField kAmountPl{"FutAmountPl", L, 17};
constexpr FortsField kKfl{"FutKfl", L, 17};
constexpr FortsField kDelFlags{"FutDelOrdersFlags", Rb, 10};

constexpr FortsField kOrder[] = {kIsin, kClient, kType, kDirection, kVolume, kPrice, kComment, kStopDate};
constexpr FortsField kExercise[] = {kClient, kIsin, kVolume};
constexpr FortsField kStopOrder[] = {kIsin,  kClient,  kType,          kDirection, kVolume,
                                     kPrice, kComment, kStopCondition, kStopPrice, kStopDate};
constexpr FortsField kAddressed[] = {kIsin, kClient, kType, kDirection, kVolume, kPrice, kComment, kStopDate, kPartner};
constexpr FortsField kMultiLeg[] = {kIsin,    kClient,   kType,    kDirection, kVolume,      kPrice,
                                    kComment, kStopDate, kPartner, kRate,      kMultiLegMode};
constexpr FortsField kMoney[] = {kMoneyOper, kClient, kAmountMn, kAmountPl, kKfl};
constexpr FortsField kDeleteAll[] = {kDelFlags};

// Kinds 34 to 40, in turn. An option exercise starts with its operation
// code and the order-number field (-1: a new exercise); withdrawing all
// orders is named for the options market unless the order says futures.
const FortsLayout kLayouts[] = {
    {"ORDER", "", kOrder},
    {"OPT_CHANGE_EXPIRATION", "12-000000001", kExercise},
    {"STOP_ORDER", "", kStopOrder},
    {"ORDER", "", kAddressed},
    {"MULTILEG_ORDER", "", kMultiLeg},
    {"CHANGE_CLIENT_MONEY", "", kMoney},
    {"FUT_DEL_USER_ORDERS", "", kDeleteAll},
};

}  // namespace

const FortsLayout& FortsLayoutOf(int kind) { return kLayouts[kind < 34 || kind > 40 ? 0 : kind - 34]; }

bool FortsTransactionText(const OrderParamsProvider& order, int kind, std::string& text, std::string& name,
                          std::string* error, bool* malformed)
{
    if (kind < 34 || kind > 40) return false;
    const FortsLayout& layout = FortsLayoutOf(kind);
    std::string written = layout.head, refusal;
    // The FORTS forms' numbers carry their own decimals, not an instrument's.
    const FieldContext context;
    for (const FortsField& f : layout.fields) {
        const std::string value = order.GetParamValue(f.param);
        const FieldRow* row = FindFieldRow(kind, f.param, f.notation, f.width);
        if (!row) {
            if (refusal.empty())
                refusal = FormatStr(W("Поле \"%s\" не описано для заявки вида %d").c_str(),
                                    std::string(f.param).c_str(), kind);
            written.append(static_cast<std::size_t>(f.width), ' ');
            continue;
        }
        // Every text has its length, whatever the values.
        written += WriteField(*row, value, context);
        const FieldProblem problem = CheckField(*row, value, context);
        if (problem == FieldProblem::None || !refusal.empty()) continue;
        std::string field = FieldCaption(kind, f.param);
        if (field.empty()) field = f.param;
        refusal = FieldRefusal(problem, value, field, f.width, f.param == "BuySell");
    }
    text = std::move(written);
    name = layout.name;
    if (kind == 40 && order.GetParamValue("IsOptMarket") != "0") name = "OPT_DEL_USER_ORDERS";
    if (error) *error = refusal;
    if (malformed) *malformed = !refusal.empty();
    return kind != 37 && kind != 38;
}

}  // namespace kestra::orders
