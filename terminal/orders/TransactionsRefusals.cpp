// The words in which a build that makes no transaction says why: the lists
// being read again, an instrument gone, a kind the session does not offer,
// a basket that makes no order.
#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orders {

std::string ListsBeingUpdatedText() { return W("списки обновляются, повторите попытку"); }

std::string InstrumentOfKey(std::string_view key)
{
    if (key.size() <= 4) return TrimRight(key);
    return TrimRight(key.substr(4)) + " (" + TrimRight(key.substr(0, 4)) + ")";
}

std::string InstrumentGoneText(std::string_view key) { return RowGoneText(W("Инструмент"), InstrumentOfKey(key)); }

std::string KindUnavailableText(const OrderServices& services, int kind, bool whole)
{
    if ((kind != 3 && kind != 4 && kind != 5) || !OrderFormClassForKind(kind, services).empty()) return {};
    if (kind == 5 && !whole) return ListsBeingUpdatedText();
    return FormatStr(W("Заявки вида \"%s\" недоступны").c_str(), OrderKindName(kind).c_str());
}

std::string IndexBasketProblem(int constituents, bool lots)
{
    if (constituents == 0) return W("В индексной заявке нет ни одного инструмента");
    if (!lots) return W("По всем инструментам индексной заявки количество лотов равно нулю");
    return {};
}

}  // namespace kestra::orders
