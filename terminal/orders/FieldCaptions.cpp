#include "terminal/orders/FieldCaptions.h"

#include <initializer_list>

#include "platform/Cp1251.h"

namespace kestra::orders {

namespace {

struct Caption {
    const char* param;
    const char* caption;  // UTF-8
};

bool Is(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

// What a kind's form calls a parameter where it differs from the stock
// form's words; null when it does not.
const char* KindCaption(int kind, std::string_view p)
{
    if (kind >= 34 && kind <= 38) {
        if (p == "Volume") return kind >= 37 ? "К-во контрактов" : "Кол-во контрактов";
        if (p == "Price") return "Цена контракта";
        if (p == "Rate") return "Ставка РЕПО";
    }
    if (kind == 39) {
        if (p == "FutAmountMn") return "Лимит денежных средств";
        if (p == "FutAmountPl") return "Лимит залоговых средств";
        if (p == "FutKfl") return "Коэфф. ликвидности";
    }
    if (kind == 12) {
        if (p == "Price") return "Ставка, %";
        if (p == "Volume") return "Лотов";
    }
    if (Is(kind, {31, 32, 33}) && p == "Volume") return "Лотов";
    if (kind == 22 && p == "Price") return "Ставка, %";
    if (Is(kind, {13, 14})) {
        if (p == "Qty") return "Кол-во";
        if (p == "ActPrice") return "Стоп-цена";
    }
    if (kind == 41 && p == "Qty") return "Сумма";
    if (kind == 19 && p == "CompVal") return "Сумма";
    if (kind == 26 && p == "Limit2") return "Внутреннее ограничение";
    if (kind == 28 && p == "Limit2") return "Лимит необеспеченных продажу частника";
    if (kind == 30 && p == "Kuser") return "Коэффициент на завтра";
    if (kind == 47 && p == "Amount") return "Ограничение СЛОП";
    if (kind == 48 && p == "Amount") return "ДМ заявленная";
    // The linked-order panels, named as the forms name them.
    if (kind == 8) {
        if (p == "Link_Volume") return "Связанная заявка: Количество";
        if (p == "Link_StopPrice") return "Связанная заявка: Стоп-цена";
    }
    if (kind == 9) {
        if (p == "Link_Volume") return "Заявки по исполнении: Заявка 2 - Рыночная: Количество";
        if (p == "Link_StopPrice") return "Заявки по исполнении: Заявка 2 - Рыночная: Стоп-цена";
        if (p == "Link_Volume2") return "Заявки по исполнении: Заявка 3 - Рыночная: Количество";
        if (p == "Link_StopPrice2") return "Заявки по исполнении: Заявка 3 - Рыночная: Стоп-цена";
    }
    if (kind == 10) {
        if (p == "Link_Volume") return "Плавающий стоп: Количество";
        if (p == "Link_StopPrice") return "Плавающий стоп: Стоп-цена";
        if (p == "StopPriceStep") return "Плавающий стоп: Шаг";
    }
    return nullptr;
}

// The stock form's words, which the other forms share.
constexpr Caption kCommon[] = {
    {"Price", "Цена"},
    {"Volume", "Количество"},
    {"Hidden", "Скрытое кол-во"},
    {"Sum", "Сумма"},
    {"StopPrice", "Стоп-цена"},
    {"PriceStep", "Шаг"},
    {"StopDate", "Действует по"},
    {"ActivationTime", "Время активации"},
    {"OrderNum", "№ заявки"},
    {"Rate", "Ставка"},
    {"Term", "Срок"},
    {"RepoOrderValue", "Сумма РЕПО"},
    {"Compensation", "Возмещение"},
    {"Discount", "Дисконт, %: Начальный"},
    {"DiscountMin", "Дисконт, %: Мин."},
    {"DiscountMax", "Дисконт, %: Макс."},
    {"BasePrice", "Курс"},
    {"TotalValue", "Нетто-объем"},
    {"TotalQty", "Нетто-количество"},
    {"LimitBuy", "Ограничение на покупку"},
    {"LimitSell", "Ограничение на продажу"},
    {"Qty", "Количество"},
    {"BuySell", "Операция"},
    {"Link_BuySell", "Заявка 2 - Операция"},
    {"Link_BuySell2", "Заявка 3 - Операция"},
};

}  // namespace

std::string FieldCaption(int kind, std::string_view param)
{
    if (const char* caption = KindCaption(kind, param)) return W(caption);
    for (const Caption& c : kCommon)
        if (param == c.param) return W(c.caption);
    return {};
}

}  // namespace kestra::orders
