// Values no form would give, as an order file or a pocket text may hold
// them: every one is refused through the builder, naming its field, and
// nothing is built; a value is never read as its prefix, cut to its field,
// made a default flag or taken as zero.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/orders/Transactions.h"
#include "tests/terminal/orders/CompleteOrders.h"

namespace kestra::orders::test {
namespace {

using ValueChange = std::function<void(COrderData&, FakeOrderServices&)>;

// One refused value as a row of the table below. The kind and action choose the form, the change
// spoils an order that was complete for it, and the refusal is the message the builder must then
// give.
struct Refused {
    // Shown only in the trace of a failure. It cannot serve as the test's name, because the titles
    // hold spaces, dots and signs that GoogleTest does not take in one.
    const char* title;
    int kind;
    // 1 in the case that changes an order and 4 in those that withdraw one; the other rows keep 0.
    int action;
    // Runs inside the test, long after the table was built, so a change has to own or outlive
    // whatever it uses.
    ValueChange change;
    // The whole message, compared for equality, so its quotes, the value as typed and any field
    // width in it count as much as the field's name.
    const char* refusal;  // UTF-8
};

// Makes a change that puts one value into one parameter. The value is taken as a string and copied
// into the lambda, since the lambda runs after the caller's argument is gone. Only the pointer of
// the parameter's name is kept, so pass a string literal there.
ValueChange Set(const char* param, std::string value)
{
    return [param, value](COrderData& o, FakeOrderServices&) { o.SetParam(param, value); };
}

// The complete order's basket of one constituent with these lots,
// correction and price.
ValueChange Basket(const char* lots, const char* correction, const char* price)
{
    // The capture copies three pointers and not the text behind them, so the arguments must be
    // literals or otherwise live until the test runs.
    return [=](COrderData& o, FakeOrderServices&) {
        // Basket("3x", "0", "250.5") gives the key, 10, 3x, 0, 5 and 250.5 with a 0x01 byte
        // between them and a 0x02 byte at the end. The literals are split after "\x01" on purpose:
        // a hex escape takes in every hex digit that follows, so "\x015" would be the single byte
        // 0x15 and not a separator with a 5 after it.
        o.SetParam("IdxTable",
                   kCompleteKey + "\x01" + "10\x01" + lots + "\x01" + correction + "\x01" + "5\x01" + price + "\x02");
    };
}

// Joins two changes into one for the rows that need more than one parameter altered. Calls nest
// for three: the group order with neither lots nor shares empties Volume, VolumePFree and
// VolumePPortf this way.
ValueChange Both(ValueChange a, ValueChange b)
{
    // Both changes get the same order and services and run in the order given, so the second sees
    // what the first did and wins if they touch the same parameter.
    return [a, b](COrderData& o, FakeOrderServices& s) {
        a(o, s);
        b(o, s);
    };
}

// Carries no state; each case builds its own order in the test body. GoogleTest puts the
// instantiation's prefix before the suite's name, so these cases run as Cases/TransactionValues
// while the plain tests at the end of the file run as TransactionValues. A filter has to match
// both forms to select them all.
class TransactionValues : public ::testing::TestWithParam<Refused> {};

// Starts from a complete order, spoils it with the row's change and builds it once. As the rest of
// the order is left as completed, the refusal can be laid to that change.
TEST_P(TransactionValues, AreRefusedNamingTheField)
{
    const Refused& r = GetParam();
    // Declared before the order that is constructed with it, so it is also destroyed after the
    // order.
    FakeOrderServices services;
    COrderData order(services);
    // Kind and action come before Complete, which is handed the order and so finds the form
    // already chosen.
    order.SetKind(r.kind);
    order.SetAction(r.action);
    Complete(order, services);
    // Has to follow Complete, which could otherwise fill the spoiled parameter with a good value
    // again.
    r.change(order, services);
    const TransactionBuild built = order.BuildTransaction();
    SCOPED_TRACE(r.title);
    // These checks do not stop the test at the first failure, so one run shows the flags, the text
    // and the message together.
    EXPECT_FALSE(built.ok);
    // A separate answer from ok: the refusal must also be marked as one of a malformed value,
    // which is what keeps an order file from being imported.
    EXPECT_TRUE(built.malformed) << "an order file holding it would be imported";
    // A refusal leaves no half-written text behind, even where the bad field comes after good
    // ones.
    EXPECT_TRUE(built.text.empty());
    // The literals are UTF-8, so W converts them before the comparison. Equality, rather than a
    // search for the field's name, also catches the right field refused for the wrong reason.
    EXPECT_EQ(built.error, W(r.refusal));
}

// An empty Type on the RTS form is answered with this request to choose buy or sell, not with the
// usual message that a field is not filled in.
constexpr const char* kNoSideChosen = "Не выбрано направление заявки: \"Купить\" или \"Продать\"";

// The wording follows the fault. A value of the wrong form or outside its set is quoted as not
// allowed; one too long is quoted with the field's width, as L01-00000F00X with 13 characters for
// 12; an empty one is reported as not filled in; a bad byte names the field without quoting the
// value. Basket lots are named "Лотов" when they are no whole number, but "Количество" when eleven
// digits exceed its ten. Cases are named by their index, so a row put in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionValues,
    ::testing::Values(
        // An index basket's lots and correction are whole numbers, never read as their prefix.
        Refused{"basket lots 3x", 5, 0, Basket("3x", "0", "250.5"), "Недопустимое значение \"3x\" в поле \"Лотов\""},
        Refused{"basket lots 1.5", 5, 0, Basket("1.5", "0", "250.5"), "Недопустимое значение \"1.5\" в поле \"Лотов\""},
        Refused{"basket lots +3", 5, 0, Basket("+3", "0", "250.5"), "Недопустимое значение \"+3\" в поле \"Лотов\""},
        Refused{"basket lots 0x10", 5, 0, Basket("0x10", "0", "250.5"),
                "Недопустимое значение \"0x10\" в поле \"Лотов\""},
        Refused{"basket lots of eleven digits", 5, 0, Basket("99999999999", "0", "250.5"),
                "Значение \"99999999999\" не помещается в поле \"Количество\" (10 знаков)"},
        Refused{"basket correction 1e3", 5, 0, Basket("3", "1e3", "250.5"),
                "Недопустимое значение \"1e3\" в поле \"Коррекция\""},
        Refused{"basket of type X", 5, 0, Set("MarketLimit", "X"), "Недопустимое значение \"X\" в поле \"Тип\""},
        Refused{"basket constituent without a price", 5, 0, Basket("3", "0", ""), "Не заполнено поле \"Цена\""},
        // An account group's lots are whole lots.
        Refused{"group lots 12abc", 3, 0, Set("Volume", "12abc"),
                "Недопустимое значение \"12abc\" в поле \"Количество\""},
        Refused{"group lots 1.5", 3, 0, Set("Volume", "1.5"), "Недопустимое значение \"1.5\" в поле \"Количество\""},
        Refused{"group lots 1e1", 4, 0, Set("Volume", "1e1"), "Недопустимое значение \"1e1\" в поле \"Количество\""},
        Refused{"group order with neither lots nor shares", 3, 0,
                Both(Set("Volume", ""), Both(Set("VolumePFree", ""), Set("VolumePPortf", ""))),
                "Не заполнено поле \"Количество\""},
        // Flags and codes are one of their values and fit their fields.
        Refused{"transfer type of two bytes", 25, 0, Set("TransferType", "FX"),
                "Недопустимое значение \"FX\" в поле \"Перевод остатка\""},
        Refused{"client code holding the client field's separator", 0, 0, Set("Account", "MC0001/X"),
                "Недопустимое значение \"MC0001/X\" в поле \"Клиент\""},
        Refused{"trade account longer than its field", 0, 0, Set("FirmAccount", "L01-00000F00X"),
                "Значение \"L01-00000F00X\" не помещается в поле \"Торговый счет\" (12 знаков)"},
        Refused{"instrument key longer than its field", 0, 0, Set("SecurityKey", "TQBRSBER         X"),
                "Значение \"TQBRSBER         X\" не помещается в поле \"Инструмент\" (16 знаков)"},
        Refused{"settlement code longer than its field", 15, 0, Set("SettleCode", "T0XX"),
                "Значение \"T0XX\" не помещается в поле \"Код расчетов\" (3 знаков)"},
        Refused{"currency longer than its field", 26, 0, Set("Currency", "SURXX"),
                "Значение \"SURXX\" не помещается в поле \"Валюта\" (4 знаков)"},
        Refused{"derivatives account longer than its field", 47, 0, Set("FirmAccount", "SPBFUT000000X"),
                "Значение \"SPBFUT000000X\" не помещается в поле \"Торговый счет\" (12 знаков)"},
        Refused{"fill condition Z", 0, 0, Set("ImmCancel", "Z"),
                "Недопустимое значение \"Z\" в поле \"Условие исполнения\""},
        Refused{"market maker Q", 0, 0, Set("MMaker", "Q"),
                "Недопустимое значение \"Q\" в поле \"Заявка маркет-мейкера\""},
        Refused{"order type X", 0, 0, Set("MarketLimit", "X"), "Недопустимое значение \"X\" в поле \"Тип\""},
        Refused{"a basket without its type", 5, 0, Set("MarketLimit", ""), "Не заполнено поле \"Тип\""},
        Refused{"no type and no price", 0, 0, Both(Set("MarketLimit", ""), Set("Price", "")),
                "Не заполнено поле \"Цена\""},
        Refused{"stop condition X", 7, 0, Set("StopCondition", "X"),
                "Недопустимое значение \"X\" в поле \"Стоп-сравнение\""},
        Refused{"no stop condition", 7, 0, Set("StopCondition", ""), "Не заполнено поле \"Стоп-сравнение\""},
        Refused{"stop action of two characters", 7, 0, Set("StopAction", "QQ"),
                "Недопустимое значение \"QQ\" в поле \"Стоп-действие\""},
        Refused{"link comparison X of two orders", 9, 0, Both(Set("Link_Ext2", "1"), Set("Link_Compare", "X")),
                "Недопустимое значение \"X\" в поле \"Заявка 2 - Сравнение\""},
        Refused{"activation type Q", 0, 0, Set("ActivationType", "Q"),
                "Недопустимое значение \"Q\" в поле \"Активация\""},
        Refused{"REPO flag 7", 16, 0, Set("Repo", "7"), "Недопустимое значение \"7\" в поле \"РЕПО\""},
        Refused{"value entry type X", 22, 0, Set("ValueEntryType", "X"),
                "Недопустимое значение \"X\" в поле \"Ввод объема\""},
        Refused{"limit set Q", 26, 0, Set("Limit2Set", "Q"), "Недопустимое значение \"Q\" в поле \"Проверять\""},
        Refused{"control Q", 46, 0, Set("Control", "Q"), "Недопустимое значение \"Q\" в поле \"Контроль позиций\""},
        Refused{"FORTS type 9", 34, 0, Set("FortsType", "9"), "Недопустимое значение \"9\" в поле \"Заявка\""},
        Refused{"money operation 99", 39, 0, Set("FutMoneyOper", "99"),
                "Недопустимое значение \"99\" в поле \"Операция\""},
        Refused{"deletion flags 77", 40, 0, Set("FutDelOrdersFlags", "77"),
                "Недопустимое значение \"77\" в поле \"Снять заявки\""},
        Refused{"RTS type BX", 13, 0, Set("Type", "BX"), "Недопустимое значение \"BX\" в поле \"Операция\""},
        Refused{"RTS without a type", 13, 0, Set("Type", ""), kNoSideChosen},
        Refused{"RTS order type 1x", 13, 0, Set("OrderType", "1x"), "Недопустимое значение \"1x\" в поле \"Тип\""},
        Refused{"RTS all or none 7", 13, 0, Set("AON", "7"), "Недопустимое значение \"7\" в поле \"Все или ничего\""},
        Refused{"RTS payment condition of two characters", 13, 0, Set("PayCond", "QQ"),
                "Недопустимое значение \"QQ\" в поле \"Условия расчетов\""},
        Refused{"compensation side X", 19, 0, Set("CompBuySell", "X"),
                "Недопустимое значение \"X\" в поле \"Отступное\""},
        Refused{"grain basis X", 32, 0, Set("PostBasis", "X"), "Недопустимое значение \"X\" в поле \"Базис поставки\""},
        Refused{"grain wagons X", 33, 0, Set("CarOrder", "X"), "Недопустимое значение \"X\" в поле \"Вагоны\""},
        Refused{"grain delivery condition X", 31, 0, Set("PostCond", "X"),
                "Недопустимое значение \"X\" в поле \"Условие поставки\""},
        Refused{"grain all or none X", 31, 0, Set("AON", "X"), "Недопустимое значение \"X\" в поле \"Все или ничего\""},
        Refused{"blocked securities XY", 21, 0, Set("BlockSecurities", "XY"),
                "Недопустимое значение \"XY\" в поле \"Блокировать обеспечение\""},
        Refused{"clearing type SS", 18, 0, Set("ClearingType", "SS"),
                "Недопустимое значение \"SS\" в поле \"Тип клиринга\""},
        // An empty value where the form asks for one is missing, never zero.
        Refused{"empty lots", 0, 0, Set("Volume", ""), "Не заполнено поле \"Количество\""},
        Refused{"empty price of a limit order", 0, 0, Set("Price", ""), "Не заполнено поле \"Цена\""},
        Refused{"order by sum without its sum", 1, 0, Set("Sum", ""), "Не заполнено поле \"Сумма\""},
        Refused{"auction order without its sum", 11, 0, Set("Sum", ""), "Не заполнено поле \"Сумма\""},
        Refused{"stop without its stop price", 7, 0, Set("StopPrice", ""), "Не заполнено поле \"Стоп-цена\""},
        Refused{"linked order without its price", 8, 0, Set("Link_StopPrice", ""),
                "Не заполнено поле \"Связанная заявка: Стоп-цена\""},
        Refused{"grain order without an elevator", 31, 0, Set("Elevator", ""), "Не заполнено поле \"Элеватор\""},
        Refused{"addressed grain order without a partner", 32, 0, Set("Partner", ""), "Не заполнено поле \"Партнер\""},
        Refused{"FORTS order without its instrument", 34, 0, Set("ISIN", ""), "Не заполнено поле \"Инструмент\""},
        // A zero where the form takes only more.
        Refused{"zero lots", 0, 0, Set("Volume", "0"), "Недопустимое значение \"0\" в поле \"Количество\""},
        Refused{"zero RTS quantity", 13, 0, Set("Qty", "0"), "Недопустимое значение \"0\" в поле \"Кол-во\""},
        Refused{"zero sum", 1, 0, Set("Sum", "0.00"), "Недопустимое значение \"0.00\" в поле \"Сумма\""},
        Refused{"zero step", 10, 0, Set("PriceStep", "0"), "Недопустимое значение \"0\" в поле \"Шаг\""},
        Refused{"zero transfer", 41, 0, Set("Qty", "0"), "Недопустимое значение \"0\" в поле \"Сумма\""},
        // A change or withdrawal names its order.
        Refused{"change without an order number", 0, 1, Set("OrderNum", ""), "Не заполнено поле \"№ заявки\""},
        Refused{"withdrawal without an order number", 0, 4, Set("OrderNum", ""), "Не заполнено поле \"№ заявки\""},
        Refused{"withdrawal of order 0", 7, 4, Set("OrderNum", "0"), "Недопустимое значение \"0\" в поле \"№ заявки\""},
        Refused{"FORTS withdrawal without an order number", 34, 4, Set("OrderNum", ""),
                "Не заполнено поле \"№ заявки\""},
        // The activation time is a time of day, HH:MM:SS.
        Refused{"activation at 25:61:00", 0, 0, Set("ActivationTime", "25:61:00"),
                "Недопустимое значение \"25:61:00\" в поле \"Время активации\""},
        Refused{"activation at 10:3", 0, 0, Set("ActivationTime", "10:3"),
                "Недопустимое значение \"10:3\" в поле \"Время активации\""},
        // No text carries a byte Windows-1251 lacks, nor a control byte.
        Refused{"a comment holding 0x98", 0, 0, Set("BrokerRef", "\xD0\x98"),
                "Недопустимый символ в поле \"Примечание\""},
        Refused{"a client code holding DEL", 0, 0, Set("Account", "C1\x7F"), "Недопустимый символ в поле \"Клиент\""}),
    [](const ::testing::TestParamInfo<Refused>& info) { return "Case" + std::to_string(info.index); });

// An order by execution without its third order writes none of the third's
// fields: what it carries of them, whatever it is, does not hold it back.
TEST(TransactionValues, AnOrderByExecutionWithoutItsThirdOrderGoesWhateverItsThirdHolds)
{
    // Each value is of a sort refused elsewhere: codes outside their set and numbers with
    // something left over. The row above with Link_Ext2 at 1 and Link_Compare at X is the
    // counterpart, showing that the second order's fields are still checked in this state.
    for (const auto& [param, value] : {std::pair{"Link_Compare2", "X"}, std::pair{"Link_BuySell2", "Q"},
                                       std::pair{"Link_Volume2", "1x"}, std::pair{"Link_StopPrice2", "12,3,4"}}) {
        SCOPED_TRACE(param);
        // New services and a new order on each turn, so that a bad value from one turn cannot
        // affect the next.
        FakeOrderServices services;
        COrderData order(services);
        order.SetKind(9);
        Complete(order, services);
        // Set after Complete so that this value is the one that stands when the order is built; it
        // is what leaves the third order out.
        order.SetParam("Link_Ext2", std::string_view("1"));
        order.SetParam(param, std::string_view(value));
        const TransactionBuild built = order.BuildTransaction();
        // A failure here ends the whole test, with the values after it untried, and prints the
        // builder's message to tell which field held the order back.
        ASSERT_TRUE(built.ok) << built.error;
        // Shows that the order still goes out as the linked transaction and has not turned into
        // another one for want of its third order.
        EXPECT_EQ(built.name, "EXTD_ORDER");
    }
}

// A time the form takes goes out as typed, without its colons.
TEST(TransactionValues, AnActivationTimeGoesOutAsTheTimeTyped)
{
    // No kind or action is set, so this runs on the form a newly constructed order has.
    FakeOrderServices services;
    COrderData order(services);
    Complete(order, services);
    // Every part has a leading zero, so a time written as numbers without padding, such as 957,
    // would be noticed.
    order.SetParam("ActivationTime", std::string_view("09:05:07"));
    const TransactionBuild built = order.BuildTransaction();
    // Must stop the test on failure: with an empty text the subtraction below would wrap round to
    // a huge position and substr would throw.
    ASSERT_TRUE(built.ok) << built.error;
    // Seven characters are the T and the six digits of 09:05:07. Taking them from the end also
    // pins the time as the last thing in this order's text, so a field written after it would fail
    // the test.
    EXPECT_EQ(built.text.substr(built.text.size() - 7), "T090507");
}

}  // namespace
}  // namespace kestra::orders::test
