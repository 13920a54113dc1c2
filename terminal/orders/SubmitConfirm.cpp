#include "terminal/orders/SubmitConfirm.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orders {

namespace {

// An entered figure: blanks dropped, a comma read as the point.
std::string Entered(std::string_view text)
{
    std::string out = NoBlanks(text);
    std::replace(out.begin(), out.end(), ',', '.');
    return out;
}

bool IsAmountName(std::string_view name)
{
    static const char* const kAmounts[] = {
        "Sum",         "Price",     "Qty",         "Volume",          "Qty1",         "Volume1",       "Hidden",
        "TotalVolume", "StopPrice", "Link_Volume", "Link_StopPrice2", "Link_Volume2", "RepoOrderValue"};
    return std::any_of(std::begin(kAmounts), std::end(kAmounts), [&](const char* n) { return name == n; });
}

std::string SideWord(int kind, bool buy, bool replaceCpBs)
{
    if (IsOneOf(kind, {42, 43}) || (IsOneOf(kind, {4, 22, 23, 24}) && replaceCpBs))
        return buy ? W("Продать/Купить") : W("Купить/Продать");
    if (IsOneOf(kind, {4, 22, 23, 24})) return buy ? W("Продать") : W("Купить");
    return buy ? W("Купить") : W("Продать");
}

// What a coded choice of the order means, in the words of the form that
// made it; null for a parameter that holds no such code. A change or a
// confirmation takes these parameters from a server table's row, whose
// columns show the bare code ("L", a blank).
// A code outside its set means none of them: it is shown as it is.
const char* CodeMeaning(std::string_view name, std::string_view code)
{
    if (name == "MarketLimit")
        return code == "M" ? "Рыночная" : code == "L" || code.empty() ? "Лимитированная" : nullptr;
    if (name == "ImmCancel")
        return code == "N"    ? "Немедленно или отклонить"
               : code == "W"  ? "Снять остаток"
               : code.empty() ? "Поставить в очередь"
                              : nullptr;
    if (name == "StopCondition" || name == "Link_Compare" || name == "Link_Compare2")
        return code == "G" ? ">=" : code == "L" ? "<=" : nullptr;
    if (name == "Link_BuySell" || name == "Link_BuySell2")
        return code == "B" ? "Купить" : code == "S" ? "Продать" : nullptr;
    return nullptr;
}

// A value as its column would show it: numbers of kinds 3 to 5 as the order
// keeps them, an enumeration's code by the text of the dictionary its
// format names, every other kind decoded with the order's decimals.
std::string ShownValue(const COrderData& order, const COrderDataItem& item)
{
    switch (item.valueKind) {
    case tables::kKindTwoDecimals:
    case tables::kKindPrice:
    case tables::kKindDecimal: return item.value;
    case tables::kKindEnumeration: {
        const CEnumData* names = order.Services().Enumeration(item.typeText);
        const std::string* text = names ? names->FindText(item.value) : nullptr;
        return text ? *text : item.value;
    }
    default: {
        std::string shown;
        FormatValueByKind(item.valueKind, shown, item.value, order.GetDecimals());
        return shown;
    }
    }
}

}  // namespace

ReentryCaptions ReentryCaptionsFor(const COrderData& order)
{
    const int kind = order.GetKind();
    ReentryCaptions c{W("Купить"), W("Продать"), W("Цена:"), W("Количество:")};
    if (IsOneOf(kind, {42, 43})) {
        c.buy = W("Продать/Купить");
        c.sell = W("Купить/Продать");
    } else if (IsOneOf(kind, {20, 21})) {
        c.price = W("Сумма:");
    } else if (IsOneOf(kind, {4, 22, 23})) {
        c.buy = W("Продать/Купить");
        c.sell = W("Купить/Продать");
        c.price = W("Ставка:");
        if (!NoBlanks(order.GetParamValue("Sum")).empty()) c.quantity = W("Сумма:");
    }
    return c;
}

std::string ConfirmButtonText(const COrderData& order, bool buy, bool replaceCpBs)
{
    switch (order.GetAction()) {
    case 2: return W("ВЫПОЛНИТЬ (Enter)");
    case 3: return W("ПОДТВЕРДИТЬ (Enter)");
    case 4: return W("СНЯТЬ (Enter)");
    default: break;
    }
    const int kind = order.GetKind();
    const std::string swapped = buy ? W("П/К (Enter)") : W("К/П (Enter)");
    if (IsOneOf(kind, {4, 22, 23, 24}))
        return replaceCpBs ? swapped : (buy ? W("ПРОДАТЬ (Enter)") : W("КУПИТЬ (Enter)"));
    if (IsOneOf(kind, {42, 43})) return replaceCpBs ? swapped : W("ВВОД (Enter)");
    if (kind == 19) return buy ? W("ЗАПЛАТИТЬ (Enter)") : W("ПОЛУЧИТЬ (Enter)");
    if (IsOneOf(kind, {18, 25, 26, 27, 28, 29, 30, 35, 39, 40, 41, 46, 47, 48})) return W("ВВОД (Enter)");
    return buy ? W("КУПИТЬ (Enter)") : W("ПРОДАТЬ (Enter)");
}

std::string ConfirmHeading(const COrderData& order)
{
    std::string text = FormatStr("%s - %s", order.GetActionName(), order.GetKindName().c_str());
    if (order.HasConfirmMark()) text += W(" (с подтверждением)");
    return text + ":";
}

std::vector<std::string> ConfirmParamLines(const COrderData& order, bool buy, bool replaceCpBs)
{
    std::vector<std::string> lines;
    for (const std::string& name : order.DisplayList()) {
        if (name.empty()) {
            lines.emplace_back();
            continue;
        }
        if (name == "MMaker") {
            const std::string v = order.GetParamValue(name);
            if (v == "M" || v == "Y") lines.push_back(W("Заявка маркет-мейкера\tДа"));
            continue;
        }
        const COrderDataItem* item = order.FindItem(name);
        if (!item) continue;
        // A field the order's text carries is shown with its value, under
        // the caption its column or form gave it, else under its own: what
        // the trader confirms is what goes.
        std::string caption = item->caption;
        if (caption.empty() && !Trim(item->value).empty() && KindCarries(order.GetKind(), name))
            caption = FieldCaption(order.GetKind(), name);
        if (caption.empty()) continue;
        if (name == "BuySell") {
            lines.push_back(caption + "\t" + SideWord(order.GetKind(), buy, replaceCpBs));
            continue;
        }
        if (const char* meaning = CodeMeaning(name, Trim(item->value))) {
            lines.push_back(caption + "\t" + W(meaning));
            continue;
        }
        // Values are shown by their kind; amounts get digit groups.
        std::string value = ShownValue(order, *item);
        // Digit groups in the whole part, the fraction after the separator
        // the trader typed: "285,5" stays "285,5".
        if (IsAmountName(name)) value = GroupThousands(NoBlanks(value));
        lines.push_back(caption + "\t" + value);
    }
    return lines;
}

std::string ValidateReentry(const COrderData& order, bool buy, const ReentryInput& input)
{
    if (buy ? !input.buy : !input.sell) return W("Введенное направление операции не совпадает с заявкой");
    const std::string price = Entered(input.price);
    const std::string quantity = Entered(input.quantity);
    const int kind = order.GetKind();
    auto priceDiffers = [&](const std::string& p) { return price != p && !(price == "0" && p.empty()); };
    if (kind == 22 || kind == 23) {
        if (priceDiffers(NoBlanks(order.GetParamValue("Price"))))
            return W("Введенная ставка не совпадает со ставкой в заявке");
        const std::string v = NoBlanks(order.GetParamValue("Volume"));
        const std::string s = NoBlanks(order.GetParamValue("RepoOrderValue"));
        if (v.empty() && s.empty()) return W("Не введены сумма и количество в заявке");
        if (!v.empty() && quantity != "0" && quantity != v)
            return W("Введенное количество не совпадает с количеством в заявке");
        if (!s.empty() && quantity != "0" && quantity != s) return W("Введенная сумма не совпадает с суммой в заявке");
        return {};
    }
    std::string p = NoBlanks(order.GetParamValue("Price"));
    if (p.empty()) p = NoBlanks(order.GetParamValue("RepoOrderValue"));
    if (priceDiffers(p))
        return kind == 20 || kind == 21 ? W("Введенная сумма не совпадает с суммой в заявке")
                                        : W("Введенная цена не совпадает с ценой в заявке");
    std::string v = NoBlanks(order.GetParamValue("Volume"));
    const std::string hidden = NoBlanks(order.GetParamValue("Hidden"));
    if (!hidden.empty()) v = FormatStr("%d", std::atoi(hidden.c_str()) + std::atoi(v.c_str()));
    if (quantity != v) return W("Введенное количество не совпадает с количеством в заявке");
    return {};
}

std::string SubmitCountdown::Text(const std::string& text) const
{
    return Running() ? text + FormatStr(" (%d)", left_) : text;
}

}  // namespace kestra::orders
