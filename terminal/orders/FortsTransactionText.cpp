#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/NumberNotation.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orders {

namespace {

enum class Align { Left, Right };

// What a field holds. A number field refuses a value longer than the field
// (cutting it would send another number than the one entered) and a value
// that is no number of its kind (the forms' edits allow no other).
enum class Kind {
    Text,
    Whole,          // digits
    Decimal,        // digits with up to five decimals
    SignedDecimal,  // the same with a leading minus allowed
    Date,           // "YYYYMMDD"
};

// One field of a FORTS text.
struct Field {
    const char* param;
    int width;
    Align align;
    char fill;
    Kind kind;
};

constexpr Field kIsin{"ISIN", 25, Align::Left, ' ', Kind::Text};
constexpr Field kClient{"ClientCode", 3, Align::Right, ' ', Kind::Text};
constexpr Field kType{"FortsType", 10, Align::Right, '0', Kind::Whole};
constexpr Field kVolume{"Volume", 10, Align::Right, '0', Kind::Whole};
constexpr Field kPrice{"Price", 17, Align::Left, ' ', Kind::Decimal};
constexpr Field kComment{"BrokerRef", 20, Align::Left, ' ', Kind::Text};
constexpr Field kStopCondition{"StopCondition", 1, Align::Left, ' ', Kind::Text};
constexpr Field kStopPrice{"StopPrice", 17, Align::Left, ' ', Kind::Decimal};
constexpr Field kStopDate{"StopDate", 8, Align::Right, '0', Kind::Date};
constexpr Field kPartner{"Partner", 20, Align::Left, ' ', Kind::Text};
constexpr Field kRate{"Rate", 17, Align::Left, ' ', Kind::SignedDecimal};
constexpr Field kMultiLegMode{"MultiLegMode", 10, Align::Left, ' ', Kind::Whole};
constexpr Field kMoneyOper{"FutMoneyOper", 10, Align::Right, '0', Kind::Whole};
constexpr Field kAmountMn{"FutAmountMn", 17, Align::Left, ' ', Kind::Decimal};
constexpr Field kAmountPl{"FutAmountPl", 17, Align::Left, ' ', Kind::Decimal};
constexpr Field kKfl{"FutKfl", 17, Align::Left, ' ', Kind::Decimal};
constexpr Field kDelFlags{"FutDelOrdersFlags", 10, Align::Right, ' ', Kind::Whole};

// The decimals the FORTS forms' number edits take.
constexpr int kFortsDecimals = 5;

// An empty value is an absent one; otherwise it must be a number of the field's kind.
bool Fits(Kind kind, const std::string& value)
{
    if (value.empty()) return true;
    switch (kind) {
    case Kind::Text: return true;
    case Kind::Whole: return FitsNotation(value, {0, false});
    case Kind::Decimal: return FitsNotation(value, {kFortsDecimals, false});
    case Kind::SignedDecimal: return FitsNotation(value, {kFortsDecimals, true});
    case Kind::Date: return IsDateText(value);
    }
    return false;
}

class Writer {
public:
    Writer(const OrderParamsProvider& order, int kind) : m_order(order), m_kind(kind) {}

    void Put(const Field& f) { PutValue(f, m_order.GetParamValue(f.param)); }
    void PutValue(const Field& f, const std::string& value)
    {
        if (f.kind != Kind::Text && m_error.empty()) {
            // Named as the form names the field.
            std::string field = FieldCaption(m_kind, f.param);
            if (field.empty()) field = f.param;
            if (!Fits(f.kind, value)) {
                m_error =
                    FormatStr(W("Недопустимое значение \"%s\" в поле \"%s\"").c_str(), value.c_str(), field.c_str());
                m_malformed = true;
            } else if (static_cast<int>(value.size()) > f.width) {
                m_error = FormatStr(W("Значение \"%s\" не помещается в поле \"%s\" (%d знаков)").c_str(), value.c_str(),
                                    field.c_str(), f.width);
            }
        }
        m_text += f.align == Align::Left ? AlignLeft(value, f.width, f.fill) : AlignRight(value, f.width, f.fill);
    }
    void Direction()
    {
        // Only "B" and "S" come this far.
        PutValue({"BuySell", 10, Align::Right, '0', Kind::Whole}, m_order.GetParamValue("BuySell") == "B" ? "1" : "2");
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
    bool m_malformed = false;

private:
    const OrderParamsProvider& m_order;
    int m_kind;
};

}  // namespace

bool FortsTransactionText(const OrderParamsProvider& order, int kind, std::string& text, std::string& name,
                          std::string* error, bool* malformed)
{
    if (kind < 34 || kind > 40) return false;
    // An order without a side is neither a purchase nor a sale: no text is
    // made for it (an exercise has none to take).
    if (kind == 34 || kind == 36 || kind == 37 || kind == 38) {
        const std::string side = order.GetParamValue("BuySell");
        if (side != "B" && side != "S") {
            text.clear();
            if (error) *error = W("Не выбрано направление заявки: \"Купить\" или \"Продать\"");
            if (malformed) *malformed = false;
            return kind != 37 && kind != 38;
        }
    }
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
    if (error) *error = std::move(w.m_error);
    if (malformed) *malformed = w.m_malformed;
    return kind != 37 && kind != 38;
}

}  // namespace kestra::orders
