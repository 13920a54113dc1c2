/*
 * Turns an order kind and a parameter name into the Russian words a user knows the field by, in
 * Windows-1251. The lookup has two layers: the exceptions of single kinds are asked first, and
 * what they leave falls to one shared table. Both hold UTF-8 literals, converted on the way out of
 * the public function. Nothing is stored between calls. A name that neither layer knows gives an
 * empty string, which the FORTS text writer replaces with the parameter's own name.
 */
#include "terminal/orders/FieldCaptions.h"

#include <initializer_list>

#include "platform/Cp1251.h"

namespace kestra::orders {

namespace {

// Both pointers refer to string literals, so the table owns nothing and can be constexpr.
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
    // The first match returns, and a kind whose block has no answer runs on through the later
    // tests. So kind 34 with ClientCode passes this block and is answered further down.
    if (kind >= 34 && kind <= 38) {
        // Kinds 37 and 38 shorten the word: 36 gives "Кол-во контрактов", 37 gives "К-во
        // контрактов".
        if (p == "Volume") return kind >= 37 ? "К-во контрактов" : "Кол-во контрактов";
        if (p == "Price") return "Цена контракта";
        // Of these kinds' transaction layouts, only that of 38 carries a Rate.
        if (p == "Rate") return "Ставка РЕПО";
    }
    // These three names have no entry in the shared table, so for another kind they have no
    // caption at all.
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
    // ActPrice is known here alone, while Qty without this rule would read "Количество" from the
    // shared table.
    if (Is(kind, {13, 14})) {
        if (p == "Qty") return "Кол-во";
        if (p == "ActPrice") return "Стоп-цена";
    }
    if (kind == 41 && p == "Qty") return "Сумма";
    if (kind == 19 && p == "CompVal") return "Сумма";
    // Limit2 is worded differently for kinds 26 and 28 and has no shared entry. Names are compared
    // whole, so Limit2Set does not match here and finds its own words in the table.
    if (kind == 26 && p == "Limit2") return "Внутреннее ограничение";
    if (kind == 28 && p == "Limit2") return "Лимит необеспеченных продажу частника";
    if (kind == 30 && p == "Kuser") return "Коэффициент на завтра";
    if (kind == 47 && p == "Amount") return "Ограничение СЛОП";
    if (kind == 47 && p == "Control") return "Контроль СЛОП";
    if (kind == 46 && p == "Control") return "Контроль позиций";
    if (kind == 41 && p == "ClientCode") return "Код клиента";
    // Kind 40 is left out: its layout holds nothing but FutDelOrdersFlags.
    if (Is(kind, {34, 35, 36, 37, 38, 39}) && p == "ClientCode") return "Код клиентского счета";
    if (kind == 5 && p == "IdxLots") return "Лотов";
    if (kind == 5 && p == "IdxCorrection") return "Коррекция";
    // This block and the earlier one for the same kinds test different names, so their order does
    // not matter.
    if (Is(kind, {13, 14})) {
        if (p == "Type") return "Операция";
        if (p == "IssueId" || p == "IssueName") return "Инструмент";
        if (p == "ExtId") return "Клиент";
        if (p == "SettlPair") return "Счет";
    }
    if (kind == 48 && p == "Amount") return "ДМ заявленная";
    // The linked-order panels, named as the forms name them.
    if (kind == 8) {
        if (p == "Link_Volume") return "Связанная заявка: Количество";
        if (p == "Link_StopPrice") return "Связанная заявка: Стоп-цена";
    }
    if (kind == 9) {
        // The numbering is shifted by one: a name without a suffix belongs to order 2, and the
        // suffix 2 means order 3. Link_BuySell and Link_BuySell2 in the shared table follow the
        // same rule.
        if (p == "Link_Volume") return "Заявки по исполнении: Заявка 2 - Рыночная: Количество";
        if (p == "Link_StopPrice") return "Заявки по исполнении: Заявка 2 - Рыночная: Стоп-цена";
        if (p == "Link_Volume2") return "Заявки по исполнении: Заявка 3 - Рыночная: Количество";
        if (p == "Link_StopPrice2") return "Заявки по исполнении: Заявка 3 - Рыночная: Стоп-цена";
    }
    if (kind == 10) {
        if (p == "Link_Volume") return "Плавающий стоп: Количество";
        if (p == "Link_StopPrice") return "Плавающий стоп: Стоп-цена";
        // StopPriceStep is a separate parameter from PriceStep, which keeps the shared "Шаг" for
        // this kind too.
        if (p == "StopPriceStep") return "Плавающий стоп: Шаг";
    }
    // Null, not an empty string, sends the caller on to the shared table.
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
    {"FirmAccount", "Торговый счет"},
    {"Account", "Клиент"},
    {"SecurityKey", "Инструмент"},
    {"MarketLimit", "Тип"},
    {"ImmCancel", "Условие исполнения"},
    {"MMaker", "Заявка маркет-мейкера"},
    {"ActivationType", "Активация"},
    {"StopCondition", "Стоп-сравнение"},
    {"StopAction", "Стоп-действие"},
    {"StopMsg", "Сообщение"},
    {"StopEmail", "Адрес электронной почты"},
    {"Link_Compare", "Заявка 2 - Сравнение"},
    {"Link_Compare2", "Заявка 3 - Сравнение"},
    {"Link_Ext2", "Заявки по исполнении"},
    {"OldVolume", "Прежнее количество"},
    {"BrokerRef", "Примечание"},
    {"CpFirmId", "Партнер"},
    {"Partner", "Партнер"},
    {"SettleCode", "Код расчетов"},
    {"MatchRef", "Ссылка"},
    {"Repo", "РЕПО"},
    {"Reports", "Сделки"},
    {"ClearingType", "Тип клиринга"},
    {"ComplexReport", "Без подтверждения"},
    {"CompBuySell", "Отступное"},
    {"BlockSecurities", "Блокировать обеспечение"},
    {"ValueEntryType", "Ввод объема"},
    {"LSecCode", "Корзина"},
    {"CPAccount", "Торговый счет №2"},
    {"TransferType", "Перевод остатка"},
    {"PartnerAccount", "Счет партнера"},
    {"Remark", "Примечание"},
    {"CpRemark", "Примечание партнера"},
    {"CpClientCode", "Код клиента партнера"},
    {"Currency", "Валюта"},
    {"Tag", "Позиция"},
    {"BankAccID", "Код позиции"},
    {"Limit2Set", "Проверять"},
    {"AllowBreach", "Разрешить нарушение"},
    {"FullCoveredBuy", "Запрет необеспеч. покупок"},
    {"TrdAccID", "Счет"},
    {"Seccode", "Инструмент"},
    {"FullCoveredSell", "Запрет необеспеч. продаж"},
    {"Asset", "Актив"},
    {"PostBasis", "Базис поставки"},
    {"CarOrder", "Вагоны"},
    {"AON", "Все или ничего"},
    {"PostCond", "Условие поставки"},
    {"Elevator", "Элеватор"},
    {"Firm", "Фирма"},
    {"ForceReduce", "Принудительное понижение"},
    {"ControlVM", "Учитывать ВМ"},
    {"ControlForceReduce", "Принудительное понижение"},
    {"ControlAbsValue", "Абсолютное значение"},
    {"Curr", "Валюта"},
    {"ISIN", "Инструмент"},
    {"FortsType", "Заявка"},
    {"MultiLegMode", "Режим"},
    {"FutMoneyOper", "Операция"},
    {"FutDelOrdersFlags", "Снять заявки"},
    {"IsOptMarket", "Рынок"},
    {"FirmId", "Фирма"},
    {"FirmName", "Фирма"},
    {"PayCond", "Условия расчетов"},
    {"Memo", "Примечание"},
    {"OrderType", "Тип"},
    {"ChangeCatalyst", "Катализатор"},
    {"TypeCatalyst", "Тип катализатора"},
    {"MaxAsset", "Макс. объем"},
    {"AccGroup", "Портфель"},
    {"Strategy", "Стратегия"},
    {"VolumePFree", "Кол-во, % от своб. средств"},
    {"VolumePPortf", "Кол-во, % от портфеля"},
};

}  // namespace

std::string FieldCaption(int kind, std::string_view param)
{
    // The kind's wording must be asked first, since the shared table would answer for Price or
    // Volume too. For kind 12, Price gives "Ставка, %" here; for kind 0 this is null and the table
    // gives "Цена".
    if (const char* caption = KindCaption(kind, param)) return W(caption);
    for (const Caption& c : kCommon)
        if (param == c.param) return W(c.caption);
    return {};
}

}  // namespace kestra::orders
