/*
 * Derives the confirmation dialog's texts from an order's action, kind and parameters, and
 * compares a controller's re-entry with the order. The functions keep no state of their own and
 * branch on the same kind numbers, so a change to one kind's wording usually touches the captions,
 * the button and the mismatch messages together. ValidateReentry checks side, then price, then
 * quantity, and returns the first mismatch.
 */
#include "terminal/orders/SubmitConfirm.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

namespace kestra::orders {

namespace {

// An entered figure: blanks dropped, a comma read as the point.
std::string Entered(std::string_view text)
{
    // Figures are later compared as text, so "1 250,5" becomes "1250.5", while "10.5" and "10.50"
    // remain different.
    std::string out = NoBlanks(text);
    std::replace(out.begin(), out.end(), ',', '.');
    return out;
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
    // These actions settle the text before the kind is looked at, so side and replaceCpBs do not
    // affect it.
    switch (order.GetAction()) {
    case 2: return W("ВЫПОЛНИТЬ (Enter)");
    case 3: return W("ПОДТВЕРДИТЬ (Enter)");
    case 4: return W("СНЯТЬ (Enter)");
    default: break;
    }
    const int kind = order.GetKind();
    const std::string swapped = buy ? W("П/К (Enter)") : W("К/П (Enter)");
    // The side words are reversed for these kinds: with buy true the button says "ПРОДАТЬ", or
    // "П/К" under replaceCpBs, in line with the "Продать/Купить" caption of the buy radio.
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

std::string ValidateReentry(const COrderData& order, bool buy, const ReentryInput& input)
{
    if (buy ? !input.buy : !input.sell) return W("Введенное направление операции не совпадает с заявкой");
    const std::string price = Entered(input.price);
    const std::string quantity = Entered(input.quantity);
    const int kind = order.GetKind();
    // An entered "0" also matches an order that has no price, since the parameter is then empty
    // rather than zero.
    auto priceDiffers = [&](const std::string& p) { return price != p && !(price == "0" && p.empty()); };
    if (kind == 22 || kind == 23) {
        if (priceDiffers(NoBlanks(order.GetParamValue("Price"))))
            return W("Введенная ставка не совпадает со ставкой в заявке");
        const std::string v = NoBlanks(order.GetParamValue("Volume"));
        const std::string s = NoBlanks(order.GetParamValue("RepoOrderValue"));
        // With both fields empty there is nothing to compare the entry with, so the order itself
        // is reported as incomplete.
        if (v.empty() && s.empty()) return W("Не введены сумма и количество в заявке");
        if (!v.empty() && quantity != "0" && quantity != v)
            return W("Введенное количество не совпадает с количеством в заявке");
        if (!s.empty() && quantity != "0" && quantity != s) return W("Введенная сумма не совпадает с суммой в заявке");
        return {};
    }
    std::string p = NoBlanks(order.GetParamValue("Price"));
    // An order without a price is checked by its sum instead; kinds 20 and 21, whose price field
    // is captioned "Сумма:", get a message about the sum.
    if (p.empty()) p = NoBlanks(order.GetParamValue("RepoOrderValue"));
    if (priceDiffers(p))
        return kind == 20 || kind == 21 ? W("Введенная сумма не совпадает с суммой в заявке")
                                        : W("Введенная цена не совпадает с ценой в заявке");
    std::string v = NoBlanks(order.GetParamValue("Volume"));
    const std::string hidden = NoBlanks(order.GetParamValue("Hidden"));
    // The controller enters the whole quantity: Volume 30 with Hidden 70 expects "100". An empty
    // Volume counts as 0 here.
    if (!hidden.empty()) v = FormatStr("%d", std::atoi(hidden.c_str()) + std::atoi(v.c_str()));
    if (quantity != v) return W("Введенное количество не совпадает с количеством в заявке");
    return {};
}

std::string SubmitCountdown::Text(const std::string& text) const
{
    // At five seconds left "КУПИТЬ (Enter)" reads "КУПИТЬ (Enter) (5)"; at zero the text comes
    // back unchanged.
    return Running() ? text + FormatStr(" (%d)", left_) : text;
}

}  // namespace kestra::orders
