#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orders {

namespace {

enum class Align { Left, Right };

// One field of a FORTS text. Numeric fields refuse a value longer than the
// field: cutting it would send another number than the one entered.
struct Field {
    const char* param;
    int width;
    Align align;
    char fill;
    bool numeric;
};

constexpr Field kIsin{"ISIN", 25, Align::Left, ' ', false};
constexpr Field kClient{"ClientCode", 3, Align::Right, ' ', false};
constexpr Field kType{"FortsType", 10, Align::Right, '0', true};
constexpr Field kVolume{"Volume", 10, Align::Right, '0', true};
constexpr Field kPrice{"Price", 17, Align::Left, ' ', true};
constexpr Field kComment{"BrokerRef", 20, Align::Left, ' ', false};
constexpr Field kStopCondition{"StopCondition", 1, Align::Left, ' ', false};
constexpr Field kStopPrice{"StopPrice", 17, Align::Left, ' ', true};
constexpr Field kStopDate{"StopDate", 8, Align::Right, '0', true};
constexpr Field kPartner{"Partner", 20, Align::Left, ' ', false};
constexpr Field kRate{"Rate", 17, Align::Left, ' ', true};
constexpr Field kMultiLegMode{"MultiLegMode", 10, Align::Left, ' ', true};
constexpr Field kMoneyOper{"FutMoneyOper", 10, Align::Right, '0', true};
constexpr Field kAmountMn{"FutAmountMn", 17, Align::Left, ' ', true};
constexpr Field kAmountPl{"FutAmountPl", 17, Align::Left, ' ', true};
constexpr Field kKfl{"FutKfl", 17, Align::Left, ' ', true};
constexpr Field kDelFlags{"FutDelOrdersFlags", 10, Align::Right, ' ', true};

class Writer {
public:
    explicit Writer(const OrderParamsProvider& order) : m_order(order) {}

    void Put(const Field& f) { PutValue(f, m_order.GetParamValue(f.param)); }
    void PutValue(const Field& f, const std::string& value)
    {
        if (f.numeric && static_cast<int>(value.size()) > f.width && m_error.empty())
            m_error = FormatStr(W("Значение \"%s\" не помещается в поле \"%s\" (%d знаков)").c_str(), value.c_str(),
                                f.param, f.width);
        m_text += f.align == Align::Left ? AlignLeft(value, f.width, f.fill) : AlignRight(value, f.width, f.fill);
    }
    void Direction()
    {
        PutValue({"BuySell", 10, Align::Right, '0', true}, m_order.GetParamValue("BuySell") == "B" ? "1" : "2");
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
    const OrderParamsProvider& m_order;
};

}  // namespace

bool FortsTransactionText(const OrderParamsProvider& order, int kind, std::string& text, std::string& name,
                          std::string* error)
{
    if (kind < 34 || kind > 40) return false;
    Writer w(order);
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
    if (error) *error = std::move(w.m_error);
    return kind != 37 && kind != 38;
}

}  // namespace kestra::orders
