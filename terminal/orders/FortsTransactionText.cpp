// The FORTS transaction texts of kinds 34 to 40: each field written as its
// row of the notation table says, whatever its value (every text has its
// length), and the first value its row refuses named.
#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

namespace kestra::orders {

namespace {

// One field of a FORTS text: its parameter and how its row writes it.
struct FortsField {
    const char* param;
    Notation notation;
    int width;
};

constexpr FortsField kIsin{"ISIN", Notation::L, 25};
constexpr FortsField kClient{"ClientCode", Notation::Rb, 3};
constexpr FortsField kType{"FortsType", Notation::R, 10};
constexpr FortsField kDirection{"BuySell", Notation::R, 10};
constexpr FortsField kVolume{"Volume", Notation::R, 10};
constexpr FortsField kPrice{"Price", Notation::L, 17};
constexpr FortsField kComment{"BrokerRef", Notation::L, 20};
constexpr FortsField kStopCondition{"StopCondition", Notation::L, 1};
constexpr FortsField kStopPrice{"StopPrice", Notation::L, 17};
constexpr FortsField kStopDate{"StopDate", Notation::R, 8};
constexpr FortsField kPartner{"Partner", Notation::L, 20};
constexpr FortsField kRate{"Rate", Notation::L, 17};
constexpr FortsField kMultiLegMode{"MultiLegMode", Notation::L, 10};
constexpr FortsField kMoneyOper{"FutMoneyOper", Notation::R, 10};
constexpr FortsField kAmountMn{"FutAmountMn", Notation::L, 17};
constexpr FortsField kAmountPl{"FutAmountPl", Notation::L, 17};
constexpr FortsField kKfl{"FutKfl", Notation::L, 17};
constexpr FortsField kDelFlags{"FutDelOrdersFlags", Notation::Rb, 10};

// The FORTS forms' prices carry their own decimals, not an instrument's.
constexpr FieldContext kContext{};

class Writer {
public:
    Writer(const OrderParamsProvider& order, int kind) : m_order(order), m_kind(kind) {}

    void Put(const FortsField& f)
    {
        const std::string value = m_order.GetParamValue(f.param);
        Check(f, value);
        // Every text has its length, whatever the values.
        m_text += f.notation == Notation::L    ? AlignLeft(value, f.width, ' ')
                  : f.notation == Notation::Rb ? AlignRight(value, f.width, ' ')
                                               : AlignRight(value, f.width, '0');
    }
    // The side, "B" as "1" and anything else as "2".
    void Direction()
    {
        const std::string side = m_order.GetParamValue(kDirection.param);
        Check(kDirection, side);
        m_text += AlignRight(side == "B" ? "1" : "2", kDirection.width, '0');
    }
    void Order()
    {
        Put(kIsin);
        Put(kClient);
        Put(kType);
        Direction();
        Put(kVolume);
        Put(kPrice);
        Put(kComment);
    }

    std::string m_text;
    std::string m_error;

private:
    // The first value its row refuses is named as the form names its field.
    void Check(const FortsField& f, const std::string& value)
    {
        const FieldRow* row = FindFieldRow(m_kind, f.param, f.notation, f.width);
        if (!row) {
            Refuse(FormatStr(W("Поле \"%s\" не описано для заявки вида %d").c_str(), f.param, m_kind));
            return;
        }
        const FieldProblem problem = CheckField(*row, value, kContext);
        if (problem == FieldProblem::None) return;
        // Named as the form names the field.
        std::string field = FieldCaption(m_kind, f.param);
        if (field.empty()) field = f.param;
        Refuse(FieldRefusal(problem, value, field, f.width, std::string_view(f.param) == "BuySell"));
    }
    void Refuse(const std::string& text)
    {
        if (m_error.empty()) m_error = text;
    }

    const OrderParamsProvider& m_order;
    int m_kind;
};

}  // namespace

bool FortsTransactionText(const OrderParamsProvider& order, int kind, std::string& text, std::string& name,
                          std::string* error, bool* malformed)
{
    if (kind < 34 || kind > 40) return false;
    Writer w(order, kind);
    switch (kind) {
    case 34:
        w.Order();
        w.Put(kStopDate);
        name = "ORDER";
        break;
    case 35:
        // The operation code and the order-number field (-1: a new exercise).
        w.m_text = "12-000000001";
        w.Put(kClient);
        w.Put(kIsin);
        w.Put(kVolume);
        name = "OPT_CHANGE_EXPIRATION";
        break;
    case 36:
        w.Order();
        w.Put(kStopCondition);
        w.Put(kStopPrice);
        w.Put(kStopDate);
        name = "STOP_ORDER";
        break;
    case 37:
    case 38:
        w.Order();
        w.Put(kStopDate);
        w.Put(kPartner);
        name = "ORDER";
        if (kind == 38) {
            w.Put(kRate);
            w.Put(kMultiLegMode);
            name = "MULTILEG_ORDER";
        }
        break;
    case 39:
        w.Put(kMoneyOper);
        w.Put(kClient);
        w.Put(kAmountMn);
        w.Put(kAmountPl);
        w.Put(kKfl);
        name = "CHANGE_CLIENT_MONEY";
        break;
    case 40:
        w.Put(kDelFlags);
        name = order.GetParamValue("IsOptMarket") == "0" ? "FUT_DEL_USER_ORDERS" : "OPT_DEL_USER_ORDERS";
        break;
    }
    text = std::move(w.m_text);
    if (error) *error = w.m_error;
    if (malformed) *malformed = !w.m_error.empty();
    return kind != 37 && kind != 38;
}

}  // namespace kestra::orders
