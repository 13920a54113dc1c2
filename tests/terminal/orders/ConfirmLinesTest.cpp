// What the order confirmation shows is read from the text that goes: each
// field the built text carries, under the caption the form listed it with,
// in the trader's words; nothing the text does not carry, and nothing twice.
// The expected lines are written from the forms' and the confirmation's
// words, never produced by the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/SubmitConfirm.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"
#include "tests/terminal/orders/CompleteOrders.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

// One name of a form's display list: set while recording, with its caption
// (UTF-8; null: none) and the value the form gives it (null: the order's).
struct Listed {
    // An empty name marks a separator. It must not be null, since the recording loop reads its
    // first character.
    const char* name;
    const char* caption = nullptr;
    const char* value = nullptr;
};
// A group separator of the list.
const Listed kSep{""};

// Plays the form's part between filling the order and building the transaction. Each name goes
// through SetParam while the display list is being recorded, so the list keeps the order of the
// names, and a value given in the list takes the place of the one Complete wrote. It has to run
// after Complete and the case's setup, and before BuildTransaction.
void ListAsTheFormDoes(COrderData& o, const std::vector<Listed>& names)
{
    o.BeginDisplayList(true);
    for (const Listed& l : names) {
        if (!*l.name) {
            o.AddDisplaySeparator();
            continue;
        }
        // Without a value of its own the name is listed with what the order holds at that moment,
        // so a change made by the case's setup is picked up.
        std::string value = l.value ? W(l.value) : o.GetParamValue(l.name);
        if (l.caption) {
            const std::string caption = W(l.caption);
            o.SetParam(l.name, &value, nullptr, &caption);
        } else {
            o.SetParam(l.name, &value);
        }
    }
    o.EndDisplayList();
}

// The lines in UTF-8, a separator as "--".
std::vector<std::string> Utf(const std::vector<std::string>& lines)
{
    // An empty line is how a separator comes back from the confirmation; it is given a visible
    // mark so that the expected lists can show where groups part.
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(line.empty() ? "--" : cp1251::ToUtf8(line));
    return out;
}

// Used in failure messages, where one line under another is easier to compare than a printed
// vector.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "\n  " + line;
    return out;
}

using Setup = std::function<void(COrderData&, FakeOrderServices&)>;

struct Case {
    const char* title;
    int kind;
    // Runs after Complete and changes what the case is about. It may be empty, and the loop tests
    // for that before calling it.
    Setup setup;
    // What the form shows need not be what is expected: the FORTS case lists its type as
    // "Котировочная" and expects "Немедленно или отклонить", the words for the type its text
    // carries.
    std::vector<Listed> listed;
    std::vector<std::string> lines;  // UTF-8, "--" a separator
    const char* name = nullptr;      // the transaction's name, where the case is about it
};

// The stock form's list (its client, trade account and instrument named as
// their lists show them), up to its side.
#define STOCK_HEAD                                                                                                     \
    {"AccountName", "Клиент", "C1 - Первый"}, {"FirmAccount", "Счёт"}, {"SecurityName", "Инструмент", "Сбербанк"},     \
        kSep,                                                                                                          \
    {                                                                                                                  \
        "BuySell", "Операция"                                                                                  \
    }
// Stops short of the side, although the list above includes it, because the cases both buy and
// sell and each writes that line itself.
#define STOCK_HEAD_LINES "Клиент\tC1 - Первый", "Счёт\tL01", "Инструмент\tСбербанк", "--"

// A stop order's values beside its stop that this case does not look at.
void NoStopMessage(COrderData& o)
{
    // Complete fills these three, and the text of a stop order carries them, so they would add
    // lines even where the form lists none of them, as the STOP_ORDER case shows.
    for (const char* name : {"StopAction", "StopMsg", "StopEmail"})
        o.SetParam(name, "");
}

TEST(ConfirmLines, AreReadFromTheTextThatGoes)
{
    // The first case shows the arithmetic: 5 lots and 4 hidden make 9, and 9 at a price of 100
    // make "900,00". A field listed without a caption gets the confirmation's own, such as "Тип"
    // for MarketLimit. A listed field the text lacks gets no line: the quote drops its client and
    // partner. Amounts held in hundredths are shown in whole units, so 1234567 becomes "12
    // 345,67".
    const std::vector<Case> cases = {
        {"a limit order with hidden lots, activated at a time",
         0,
         {},
         {STOCK_HEAD,
          {"Volume", "Количество"},
          {"Hidden", "Скрытое количество"},
          {"TotalVolume", "Всего лотов", "9"},
          {"Volume1", "Всего (шт)", "9"},
          {"Price", "Цена"},
          {"Sum", "Сумма", "900"},
          kSep,
          {"MarketLimit"},
          {"ImmCancel"},
          {"MMaker"},
          {"ActivationType"},
          {"ActivationTime"},
          kSep,
          {"BrokerRef"}},
         {STOCK_HEAD_LINES, "Операция\tКупить", "Количество\t5", "Скрытое количество\t4", "Всего лотов\t9",
          "Всего (шт)\t9", "Цена\t100,00", "Сумма\t900,00", "--", "Тип\tЛимитированная",
          "Условие исполнения\tНемедленно или отклонить", "Заявка маркет-мейкера\tДа", "Время активации\t10:30:00",
          "--", "Примечание\tnote"}},
        {"the closing auction is named once, by its words",
         0,
         [](COrderData& o, FakeOrderServices&) {
             // The order still holds the time 10:30:00 from Complete, yet the expected line gives
             // the auction's words and no clock time.
             o.SetParam("ActivationType", "C");
             // Without hidden lots, the line for them has to disappear and not show an empty
             // value.
             o.SetParam("Hidden", "");
         },
         {STOCK_HEAD,
          {"Volume", "Количество"},
          {"Hidden"},
          {"Price", "Цена"},
          kSep,
          {"MarketLimit"},
          {"ImmCancel"},
          {"MMaker"},
          {"ActivationType"},
          {"ActivationTime_Caption", "Время активации", "Аукцион закрытия"},
          kSep,
          {"BrokerRef"}},
         {STOCK_HEAD_LINES, "Операция\tКупить", "Количество\t5", "Цена\t100,00", "--", "Тип\tЛимитированная",
          "Условие исполнения\tНемедленно или отклонить", "Заявка маркет-мейкера\tДа",
          "Время активации\tАукцион закрытия", "--", "Примечание\tnote"}},
        {"a stop order names no activation and no market maker's mark: its text carries neither",
         7,
         [](COrderData& o, FakeOrderServices&) { o.SetParam("ActivationType", "C"); },
         {STOCK_HEAD,
          {"Volume", "Количество"},
          {"Price", "Цена"},
          kSep,
          {"MarketLimit"},
          {"ImmCancel"},
          {"MMaker"},
          {"ActivationType"},
          {"ActivationTime_Caption", "Время активации", "Аукцион закрытия"},
          kSep,
          {"StopCondition", "Условие"},
          {"StopPrice", "Стоп-цена"},
          {"StopDate"},
          kSep,
          {"BrokerRef"}},
         {STOCK_HEAD_LINES, "Операция\tКупить", "Количество\t5", "Цена\t100,00", "--", "Тип\tЛимитированная",
          "Условие исполнения\tНемедленно или отклонить", "--", "Условие\t>=", "Стоп-цена\t95,00", "Стоп-действие\tA",
          "Действует по\t31.12.2026", "Сообщение\tmsg", "Адрес электронной почты\ttrader@example.org", "--",
          "Примечание\tnote"},
         "STOP_ORDER"},
        {"a linked order sells at the opposite of the stop's condition, whatever the order held",
         8,
         [](COrderData& o, FakeOrderServices&) {
             NoStopMessage(o);
             // The order is made to disagree with what its text will say. The linked part holds a
             // purchase at ">=", while the expected lines give a sale at "<=", the opposite of the
             // stop's ">=". A confirmation that read the order's own values would fail here.
             o.SetParam("BuySell", "S");
             o.SetParam("Link_BuySell", "B");
             o.SetParam("Link_Compare", "G");
         },
         {STOCK_HEAD,
          {"Volume", "Количество"},
          {"Price", "Цена"},
          kSep,
          {"MarketLimit"},
          {"ImmCancel"},
          kSep,
          {"StopCondition", "Условие"},
          {"StopPrice", "Стоп-цена"},
          {"StopDate"},
          kSep,
          {"Link_BuySell"},
          {"Link_Compare"},
          {"Link_Volume"},
          {"Link_StopPrice"},
          kSep,
          {"BrokerRef"}},
         {"Клиент\tC1 - Первый",
          "Счёт\tL01",
          "Инструмент\tСбербанк",
          "--",
          "Операция\tПродать",
          "Количество\t5",
          "Цена\t100,00",
          "--",
          "Тип\tЛимитированная",
          "Условие исполнения\tНемедленно или отклонить",
          "--",
          "Условие\t>=",
          "Стоп-цена\t95,00",
          "Действует по\t31.12.2026",
          "--",
          "Заявка 2 - Операция\tПродать",
          "Заявка 2 - Сравнение\t<=",
          "Связанная заявка: Количество\t3",
          "Связанная заявка: Стоп-цена\t90,00",
          "--",
          "Примечание\tnote"},
         "BIND_ORDER"},
        {"a floating stop's linked side is named though its form lists none",
         10,
         // A sale: its stop condition "<=", as the kind gives it from the side.
         [](COrderData& o, FakeOrderServices&) {
             NoStopMessage(o);
             o.SetParam("BuySell", "S");
             o.SetParam("StopCondition", "L");
             // The linked lots that Complete set are removed, and no line for them is expected.
             o.SetParam("Link_Volume", "");
         },
         {STOCK_HEAD,
          {"Volume", "Количество"},
          {"Price", "Цена"},
          kSep,
          {"MarketLimit"},
          {"ImmCancel"},
          kSep,
          {"StopCondition", "Условие"},
          {"StopPrice", "Стоп-цена"},
          {"PriceStep"},
          {"StopDate"},
          kSep,
          {"Link_Compare"},
          {"Link_StopPrice"},
          {"StopPriceStep"},
          kSep,
          {"BrokerRef"}},
         {STOCK_HEAD_LINES, "Операция\tПродать", "Количество\t5", "Цена\t100,00", "--", "Тип\tЛимитированная",
          "Условие исполнения\tНемедленно или отклонить", "--", "Условие\t<=", "Стоп-цена\t95,00", "Шаг\t1,00",
          "Действует по\t31.12.2026", "--", "Заявка 2 - Сравнение\t>=", "Плавающий стоп: Стоп-цена\t90,00",
          "Заявка 2 - Операция\tПродать", "Плавающий стоп: Шаг\t0,50", "--", "Примечание\tnote"},
         "STEP_ORDER"},
        {"an order by sum is a market order, and a time held without an activation says nothing",
         1,
         [](COrderData& o, FakeOrderServices&) { o.SetParam("ActivationType", " "); },
         {STOCK_HEAD,
          {"Volume", "Количество", ""},
          {"Sum", "Сумма"},
          kSep,
          {"MarketLimit"},
          {"ImmCancel"},
          {"MMaker"},
          {"ActivationType"},
          {"ActivationTime"},
          kSep,
          {"BrokerRef"}},
         // The kind names no condition of execution and no market maker's
         // mark, whatever the order holds.
         {STOCK_HEAD_LINES, "Операция\tКупить", "Сумма\t1 000,00", "--", "Тип\tРыночная",
          "Условие исполнения\tПоставить в очередь", "--", "Примечание\tnote"}},
        {"a quote to all names no partner, client or trade account",
         15,
         {},
         {{"AccountName", "Клиент", "C1 - Первый"},
          {"FirmAccount", "Торговый счет"},
          {"SecurityName", "Инструмент", "Сбербанк"},
          {"PartnerDesc", "Партнёр", "Партнёр-банк"},
          {"Partner", "Код партнёра"},
          kSep,
          {"BuySell"},
          {"Volume"},
          {"Price"},
          {"Sum", "Сумма", "500"},
          {"SettleCode"},
          {"MatchRef"},
          {"BrokerRef"}},
         {"Инструмент\tСбербанк", "--", "Операция\tКупить", "Количество\t5", "Цена\t100,00", "Сумма\t500,00",
          "Код расчетов\tT0"},
         "QUOTE"},
        {"an addressed deal names its partner once, by the list's entry",
         16,
         {},
         {{"AccountName", "Клиент", "C1 - Первый"},
          {"FirmAccount", "Торговый счет"},
          {"SecurityName", "Инструмент", "Сбербанк"},
          {"PartnerDesc", "Партнёр", "Партнёр-банк"},
          {"Partner", "Код партнёра"},
          kSep,
          {"BuySell"},
          {"Volume"},
          {"Price"},
          {"Sum", "Сумма", "500"},
          {"Compensation"},
          {"SettleCode"},
          {"MatchRef"},
          {"BrokerRef"}},
         {"Клиент\tC1 - Первый", "Торговый счет\tL01", "Инструмент\tСбербанк", "Партнёр\tПартнёр-банк", "--",
          "Операция\tКупить", "Количество\t5", "Цена\t100,00", "Сумма\t500,00", "Возмещение\t1,00", "Код расчетов\tT0",
          "Ссылка\tM1", "Примечание\tnote"},
         "NEGDEAL"},
        {"a money limit is named once, in roubles and kopecks, its flags in words",
         47,
         [](COrderData& o, FakeOrderServices&) { o.SetParam("Amount", "1234567"); },
         {{"FirmAccount", "Позиционный счет"},
          {"VolumeVis", "Ограничение", "12345,67"},
          {"Amount"},
          {"Control", "Контроль СЛОП"},
          {"ControlVM", "Учитывать ВМ"},
          {"ControlForceReduce", "Принудительное понижение"},
          {"ControlAbsValue", "Абсолютное значение"}},
         {"Позиционный счет\tL01", "Ограничение\t12 345,67", "Контроль СЛОП\tДа", "Учитывать ВМ\tНет",
          "Принудительное понижение\tНет", "Абсолютное значение\tДа"}},
        {"a declared margin is named once",
         48,
         [](COrderData& o, FakeOrderServices&) { o.SetParam("Amount", "432100"); },
         {{"FirmAccount", "Торговый счет"}, {"Curr", "Валюта"}, {"VolumeVis", "ДМ заявленная", "4321"}, {"Amount"}},
         {"Торговый счет\tL01", "Валюта\tRUB", "ДМ заявленная\t4 321,00"}},
        {"a limit of uncovered sales names its instrument and each flag once, in words",
         28,
         {},
         {{"TrdAccID", "Счет"},
          {"Seccode"},
          {"SecName", "Инструмент", "Сбербанк"},
          {"Limit2", "Внутреннее ограничение"},
          {"Limit2Set"},
          {"Limit2SetValue", "Проверять", "Да"},
          {"AllowBreach"},
          {"AllowBreachValue", "Разрешить нарушение", "Нет"}},
         {"Счет\tL01", "Инструмент\tСбербанк", "Внутреннее ограничение\t5 000", "Проверять\tДа",
          "Разрешить нарушение\tНет"}},
        {"a report without confirmation: by its name, with its trades, no totals its text lacks",
         18,
         [](COrderData& o, FakeOrderServices&) { o.SetParam("ComplexReport", "Y"); },
         {{"TotalValue", "Нетто-объем"}, {"TotalQty", "Нетто-количество"}, {"ClearingType"}, {"ComplexReport"}},
         {"Тип клиринга\tS", "Сделки\t101 Купить, 102 Продать", "Без подтверждения\tДа"},
         "COMPLEX_REPORT"},
        {"a FORTS order's type by its words",
         34,
         [](COrderData& o, FakeOrderServices&) { o.SetParam("FortsType", "3"); },
         {{"ClientCode", "Торговый счет"},
          {"ISINFix", "Инструмент", "RIH7 - Фьючерсы"},
          kSep,
          {"Volume"},
          {"BuySell", "Операция"},
          {"Price"},
          kSep,
          {"FortsTypeFix", "Заявка", "Котировочная"},
          kSep,
          {"BrokerRef", "Примечание"},
          {"StopDate"}},
         {"Торговый счет\t567", "Инструмент\tRIH7 - Фьючерсы", "--", "Кол-во контрактов\t5", "Операция\tКупить",
          "Цена контракта\t100", "--", "Заявка\tНемедленно или отклонить", "--", "Примечание\tnote",
          "Действует по\t31.12.2026"}},
        {"an RTS stop order: its side, type and condition in words, the firm once, by its name",
         14,
         {},
         {{"ExtId", "Клиент"},
          {"SettlPair", "Расчетный код"},
          {"IssueName", "Инструмент"},
          {"Type", "Операция"},
          {"Qty", "Количество"},
          {"Price", "Цена"},
          {"PayCond", "Условия оплаты"},
          {"OrderType", "Тип заявки"},
          {"AON", "Все или ничего"},
          {"ActPrice", "Цена активации"},
          {"TypeCatalyst", "Тип катализатора"},
          {"ChangeCatalyst", "Направление катализатора"},
          {"Memo", "Примечание"}},
         {"Клиент\tE1", "Расчетный код\tS1", "Инструмент\tISS", "Фирма\tFIRM", "Операция\tКупить", "Количество\t5",
          "Цена\t100,00000", "Условия оплаты\tT", "Тип заявки\tЛимитированная", "Все или ничего\tДа",
          "Цена активации\t99,00000", "Макс. объем\t500,00000", "Тип катализатора\tПредложение",
          "Направление катализатора\t>=", "Примечание\tmemo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        COrderData o(services);
        // The steps depend on each other. Complete writes a full set of values, the setup
        // overrides some of them, and the listing may override more; the transaction is then built
        // from the result. Services and order are new for each case, so no value passes from one
        // to the next.
        o.SetKind(c.kind);
        Complete(o, services);
        if (c.setup) c.setup(o, services);
        ListAsTheFormDoes(o, c.listed);
        const TransactionBuild built = o.BuildTransaction();
        ASSERT_TRUE(built.ok) << cp1251::ToUtf8(built.error);
        // A null name means the case says nothing about the transaction's name, so it is compared
        // just where one is given.
        if (c.name) {
            EXPECT_EQ(built.name, c.name);
        }
        const std::vector<std::string> lines = Utf(ConfirmParamLines(o, built, false));
        // The whole list is compared, so an extra line, a missing one, a changed order or a
        // misplaced separator fails alike. The built text is printed with it, to tell a wrong text
        // from a wrong reading of it.
        EXPECT_EQ(lines, c.lines) << Joined(lines) << "\n  text: " << built.text;
    }
}

// The sum the text does not carry is the text's price times its lots,
// exactly: at the most digits the fields take no kopeck is lost.
TEST(ConfirmLines, TheSumIsComputedExactlyFromTheTextsFields)
{
    // The sums are beyond what a double keeps to the kopeck. In the last case 9999999.99 times
    // 9999999999 is 99999999890000000.01, about 10^19 kopecks, which passes the largest signed
    // 64-bit integer too. The third case adds the hidden lots first: 3 and 2 make 5, and 5 at 0.01
    // make 0.05.
    struct Sum {
        const char* price;
        const char* volume;
        const char* hidden;
        const char* shown;  // UTF-8
    } const cases[] = {
        {"1234567.99", "1234567890", "", "1 524 157 998 475 841,10"},
        {"12.5", "8", "", "100,00"},
        {"0.01", "3", "2", "0,05"},
        {"9999999.99", "9999999999", "", "99 999 999 890 000 000,01"},
    };
    for (const Sum& c : cases) {
        SCOPED_TRACE(c.price);
        FakeOrderServices services;
        COrderData o(services);
        o.SetKind(0);
        Complete(o, services);
        o.SetParam("Price", std::string_view(c.price));
        o.SetParam("Volume", std::string_view(c.volume));
        // The empty value matters as well: it clears the 4 hidden lots Complete gave, which would
        // otherwise be counted into the sum.
        o.SetParam("Hidden", std::string_view(c.hidden));
        // The listed sum of 1 is wrong for each case, so a confirmation that repeated the form's
        // value instead of computing its own would be caught.
        ListAsTheFormDoes(o, {{"Sum", "Сумма", "1"}});
        const TransactionBuild built = o.BuildTransaction();
        ASSERT_TRUE(built.ok) << cp1251::ToUtf8(built.error);
        const std::vector<std::string> lines = Utf(ConfirmParamLines(o, built, false));
        // The tab ends the caption, so a longer caption that merely starts with the same word is
        // not taken for the sum.
        const auto sum = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("Сумма\t", 0) == 0; });
        // The iterator is dereferenced next, so a missing line has to stop the test first.
        ASSERT_NE(sum, lines.end()) << Joined(lines);
        EXPECT_EQ(*sum, std::string("Сумма\t") + c.shown);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("Сумма\t", 0) == 0; }),
                  1);
    }
}

// Every kind, its order complete and every parameter it holds on its
// display list: the confirmation names no number the text does not carry
// (each number it shows is written in the text, or is a total or a sum
// computed from it), and names no field twice.
TEST(ConfirmLines, EveryKindNamesOnlyWhatItsTextCarriesAndNothingTwice)
{
    int kinds = 0, lines = 0;
    for (int kind = 0; kind <= kLastOrderKind; ++kind) {
        if (kind == 20) continue;
        FakeOrderServices services;
        COrderData o(services);
        o.SetKind(kind);
        Complete(o, services);
        // Every value held is on the list, captioned by its own name, and
        // set apart from every other: a line can only be read from the text.
        std::vector<std::string> names;
        // The names are copied out first, so that SetParam is not called on the order while its
        // parameters are being walked. IdxTable is left out: it holds the basket's whole table,
        // with control characters between its fields, and not one value to show.
        for (const auto& [name, item] : o.Params())
            if (name != "IdxTable") names.push_back(name);
        o.BeginDisplayList(true);
        for (const std::string& name : names) {
            const std::string caption = name;
            // The null value leaves what the order holds; this call only puts the name on the
            // list. Since the caption is the parameter's own name, the checks below can tell from
            // a line which parameter it shows.
            o.SetParam(name, nullptr, nullptr, &caption);
        }
        o.EndDisplayList();
        const TransactionBuild built = o.BuildTransaction();
        ASSERT_TRUE(built.ok) << kind << ": " << cp1251::ToUtf8(built.error);
        ++kinds;
        std::set<std::string> captions;
        for (const std::string& line : ConfirmParamLines(o, built, false)) {
            if (line.empty()) continue;
            ++lines;
            const std::string caption = line.substr(0, line.find('\t'));
            // A line without a tab counts as caption and value both: find gives npos, and npos
            // plus one wraps round to zero, so the value is the whole line.
            const std::string value = line.substr(line.find('\t') + 1);
            // The insertion fails when this kind's confirmation has already used the caption,
            // which is how a field named twice is found.
            EXPECT_TRUE(captions.insert(caption).second) << kind << ": " << cp1251::ToUtf8(line) << " twice";
            // A split order's own values decide its members' texts, which
            // carry what was computed from them; a sum or a total is
            // computed from the text.
            if (caption == "Sum" || caption == "TotalVolume" || caption == "Volume1" || kind == 3 || kind == 4 ||
                kind == 5)
                continue;
            // Each number shown (its digit groups joined, a day as the text
            // writes it, YYYYMMDD) stands in the text, with or without its point.
            std::string shown = value;
            // A day is known by its ten characters with points at the third and the sixth:
            // "31.12.2026" is put together again as "20261231", the way the text has it.
            if (shown.size() == 10 && shown[2] == '.' && shown[5] == '.')
                shown = shown.substr(6, 4) + shown.substr(3, 2) + shown.substr(0, 2);
            // Starts with one empty string for the first digits to go into. Another is opened when
            // a number ends, so the last may stay empty and is skipped later. A time such as
            // "10:30:00" falls into 10, 30 and 00.
            std::vector<std::string> numbers(1);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const char ch = shown[i];
                // A blank between two digits parts digit groups and does not end the number; the
                // decimal comma is passed over as well. "1 000,00" is therefore gathered as
                // 100000, while the blank in "101 Купить" ends 101.
                const bool group = ch == ' ' && i > 0 && i + 1 < shown.size() &&
                                   std::isdigit(static_cast<unsigned char>(shown[i - 1])) &&
                                   std::isdigit(static_cast<unsigned char>(shown[i + 1]));
                // The cast is needed because the lines are in Windows-1251: a Cyrillic letter can
                // be negative as a plain char, and isdigit is undefined for such values.
                if (std::isdigit(static_cast<unsigned char>(ch)))
                    numbers.back() += ch;
                else if (!group && ch != ',' && !numbers.back().empty())
                    numbers.emplace_back();
            }
            // The points are taken out of a copy of the text to match numbers gathered without
            // their comma: "100.00" in the text and "100,00" on the line both become 10000.
            std::string plain = built.text;
            plain.erase(std::remove(plain.begin(), plain.end(), '.'), plain.end());
            for (const std::string& number : numbers) {
                if (number.empty()) continue;
                // Leading zeros are dropped because the text and the line may fill a number
                // differently: "0,50" is gathered as 050 and looked for as 50. A number of zeros
                // alone is looked for as a single 0.
                const std::size_t first = number.find_first_not_of('0');
                const std::string significant = first == std::string::npos ? "0" : number.substr(first);
                // This looks for the digits anywhere in the text and does not tell which field
                // they came from; the cases with written-out lines settle that.
                EXPECT_NE(plain.find(significant), std::string::npos)
                    << kind << ": " << cp1251::ToUtf8(line) << " is not in the text " << built.text;
            }
        }
    }
    // Guards against passing for want of work: if the loop ran over few kinds, or the
    // confirmations came back nearly empty, the checks above would have little to fail on.
    EXPECT_GE(kinds, 40);
    EXPECT_GT(lines, 300);
}

// What a field's row writes it reads back: a random walk over every row of
// the notation table with values each row takes.
TEST(ConfirmLines, EveryRowReadsBackTheValueItWrote)
{
    // The seed is fixed, so the generator gives the same sequence in each run and a failure can be
    // repeated.
    std::mt19937 random(1670167);
    // Leading zeros may occur, so a number can be written back in other characters than it was
    // given; that is why numbers are compared by value further down.
    const auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + random() % 10);
        return s;
    };
    int tried = 0;
    for (const FieldRow& row : FieldRows()) {
        // A width of zero would also make the text case below divide by zero when it picks a
        // length.
        if (row.notation == Notation::Read || row.notation == Notation::Raw || row.width == 0) continue;
        FieldContext context;
        context.decimals = 2;
        const int decimals = RowDecimals(row, context);
        for (int walk = 0; walk < 40; ++walk) {
            std::string value;
            switch (row.value) {
            // One digit up to one less than the width: a row of width 10 gets 1 to 9 digits. A row
            // of width 1 still gets one digit, and the modulus stays above zero.
            case Value::Whole: value = digits(1 + random() % std::max(1, row.width - 1)); break;
            case Value::Decimal: {
                // Room is kept for the decimals. With two decimals and a width of 9, a row in
                // notation D gets up to 7 whole digits and one in another notation up to 5. At
                // least one digit is given however narrow the row.
                const int whole = std::max(1, row.notation == Notation::D ? row.width - decimals : row.width - 4);
                value = digits(1 + random() % whole);
                // About half of the values get a fraction, of one digit up to as many as the row
                // has, so short fractions and whole numbers are tried as well.
                if (decimals > 0 && random() % 2) value += "." + digits(1 + random() % std::max(1, decimals));
                break;
            }
            case Value::Flag: {
                // A row that lists no values is tried with a random capital letter, and CheckField
                // below decides whether it takes it.
                if (row.set.empty()) {
                    value = std::string(1, static_cast<char>('A' + random() % 26));
                    break;
                }
                std::vector<std::string> set;
                // A copy, because CutToken shortens the string it is given; the loop ends when the
                // last value between the bars has been cut off.
                std::string rest(row.set);
                while (!rest.empty())
                    set.push_back(CutToken(rest, '|'));
                value = set[random() % set.size()];
                break;
            }
            case Value::Date:
                // The month is 01 to 09 and the day 10 to 18, so the date exists in any month and
                // year: 2026, 5 and 7 give "20260517".
                value = "20" + digits(2) + "0" + std::to_string(1 + random() % 9) + "1" + std::to_string(random() % 9);
                break;
            case Value::Time:
                // Hours run from 10 to 19, minutes from 30 to 39 and seconds from 00 to 09, which
                // makes six digits of a valid time, such as "143507".
                value = "1" + std::to_string(random() % 10) + "3" + std::to_string(random() % 10) + "0" +
                        std::to_string(random() % 10);
                break;
            case Value::Text: {
                // Up to twelve capitals, or fewer in a narrower row. No blanks are used, so the
                // value cannot be confused with filling when it is read back.
                const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(row.width, 12)));
                for (int i = 0; i < n; ++i)
                    value += static_cast<char>('A' + random() % 26);
                break;
            }
            }
            // The random value may still break a rule of its row. Such values are passed over and
            // not counted, so the total at the end stands for values really written and read.
            if (CheckField(row, value, context) != FieldProblem::None) continue;
            ++tried;
            const std::string written = WriteField(row, value, context);
            const std::string read = ReadField(row, written, decimals);
            SCOPED_TRACE(std::string(row.param) + " \"" + value + "\" written \"" + written + "\"");
            const bool number = row.value == Value::Whole || row.value == Value::Decimal;
            // A row in hundredths takes its value in the small unit and reads it back in the large
            // one: 1234567 has to come back as 12345.67. The division is done in ExactNumber, so
            // no rounding gets into the comparison.
            const ExactNumber expected =
                row.hundredths ? NumberValue(row, value) / ExactNumber(100) : NumberValue(row, value);
            if (number) {
                // Compared as numbers, since the width of the field may add zeros that the given
                // value did not have.
                EXPECT_EQ(NumberValue(row, read), expected) << read;
            } else if (row.value == Value::Flag) {
                // A flag two values of which are written alike reads back as one that writes so.
                EXPECT_EQ(WriteField(row, read, context), written) << read;
            } else {
                // Dates, times and texts have to come back character for character.
                EXPECT_EQ(read, value);
            }
        }
    }
    // Keeps the test from passing when CheckField turns nearly all of the values away or the table
    // yields few rows.
    EXPECT_GT(tried, 3000);
}

}  // namespace
}  // namespace kestra::orders::test
