// What no form would take never leaves the terminal, in the terminal as main
// puts it together against the trading-server double: an order file or a
// pocket text whose number carries a sign where the form's edit takes none,
// or whose side is neither "B" nor "S", is refused saying why and the double
// receives nothing; an index basket in the pocket stays the basket it is
// while the reference answer is still to be read and while a reload has the
// lists, and is refused, never sent as a plain order of its first instrument.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderPocket.h"
#include "testing/trading/Market.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/orderforms/ReloadHeldInItsLists.h"

namespace kestra::orderforms {
namespace {

constexpr const char* kNoSide = "Не выбрано направление заявки: \"Купить\" или \"Продать\"";

// The demo client's trading account, as the double's reference lists it.
const std::string kClient = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000";
// A client whose code fits the five characters a stop order's text gives it.
const std::string kStopClient = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MK005";

// A basket as an order file carries it: the fields of a component joined by
// ESC "A", each component ended by ESC "B".
std::string BasketValue(const std::vector<std::vector<std::string>>& components)
{
    std::string value;
    for (const std::vector<std::string>& fields : components) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            value += fields[i];
            value += i + 1 < fields.size() ? "\x1B"
                                             "A"
                                           : "\x1B"
                                             "B";
        }
    }
    return value;
}

// One line of an order file made twice: with a value a form takes, and with
// one it would not (a sign where its edit takes none, a side that is none).
struct Case {
    const char* what;     // the field and the kind
    std::string base;     // the line without the pair below
    const char* key;      // the pair's name in the line
    const char* param;    // the order's parameter it fills
    std::string good;     // a value a form takes
    std::string bad;      // one no form takes
    const char* refusal;  // UTF-8
    // What refuses the same value in a pocket text, when it is not `refusal`.
    const char* pocketRefusal = nullptr;
    std::string Line(const std::string& value) const { return base + ";" + key + "=" + value; }
};

struct UntakenOnDouble : OrdersOnDouble {
    // A firm's staff member, for whom the older positional records name any client.
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "FIRMA"); }
    // The account group G1 of the demo client, which the group orders' lines name.
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        ListAccountGroup("G1", "MC0000100000@L01-00000F00,");
    }

    std::vector<Case> Cases()
    {
        const std::string price = PriceText(Last("KDRE"));
        const std::string order = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L" + kClient;
        const std::string stop =
            "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_STOP;OPERATION=B;QUANTITY=3;TYPE=L;PRICE=" + price +
            ";STOPPRICE_CONDITION=<=;EXPIRY_DATE=20991231" + kStopClient;
        const std::string index = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_IDX;OPERATION=B;PRICE=0;QUANTITY=0;TYPE=L;"
                                  "IDXSUM=100000" +
                                  kClient;
        const auto basket = [&](const char* lots, const std::string& at) {
            return BasketValue({{"TQBRKDRE        ", "10", lots, "0", "5", at},
                                {"TQBRALMZ        ", "10", "2", "0", "5", PriceText(Last("ALMZ"))}});
        };
        return {
            {"QUANTITY, kind 0", order + ";OPERATION=B;PRICE=" + price, "QUANTITY", "Volume", "3", "-3",
             "Недопустимое значение \"-3\" в поле \"Количество\""},
            {"PRICE, kind 0", order + ";OPERATION=B;QUANTITY=3", "PRICE", "Price", price, "-284.50",
             "Недопустимое значение \"-284.50\" в поле \"Цена\""},
            {"HIDDEN, kind 0", order + ";OPERATION=B;QUANTITY=3;PRICE=" + price, "HIDDEN", "Hidden", "1", "-1",
             "Недопустимое значение \"-1\" в поле \"Скрытое кол-во\""},
            {"OPERATION X, kind 0", order + ";QUANTITY=3;PRICE=" + price, "OPERATION", "BuySell", "B", "X",
             "Недопустимое значение \"X\" в поле \"Операция\""},
            {"OPERATION empty, kind 0", order + ";QUANTITY=3;PRICE=" + price, "OPERATION", "BuySell", "S", "", kNoSide},
            {"ORDER_SUM, kind 1", order + ";OPERATION=B;PRICE=0;QUANTITY=0", "ORDER_SUM", "Sum", "1000", "-1",
             "Недопустимое значение \"-1\" в поле \"Сумма\""},
            {"STOP_PRICE, kind 7", stop, "STOP_PRICE", "StopPrice", price, "-281",
             "Недопустимое значение \"-281\" в поле \"Стоп-цена\""},
            {"LINK_VOLUME, kind 8",
             stop + ";STOP_ORDER_KIND=LINKED;STOP_PRICE=" + price +
                 ";LINK_OPERATION=S;LINK_CONDITION=>=;LINK_STOP_PRICE=" + price,
             "LINK_VOLUME", "Link_Volume", "3", "-3",
             "Недопустимое значение \"-3\" в поле \"Связанная заявка: Количество\""},
            {"PRICE_STEP, kind 10",
             stop + ";STOP_ORDER_KIND=FLOAT;STOP_PRICE=" + price + ";LINK_CONDITION=>=;LINK_STOP_PRICE=" + price +
                 ";STOP_PRICE_STEP=1",
             "PRICE_STEP", "PriceStep", "1", "-1", "Недопустимое значение \"-1\" в поле \"Шаг\""},
            {"a component's lots, kind 5", index, "IDXTABLE", "IdxTable", basket("3", price), basket("-3", price),
             "Недопустимое значение \"-3\" в поле \"Лотов\""},
            {"a component's price, kind 5", index, "IDXTABLE", "IdxTable", basket("3", price), basket("3", "-284.50"),
             "Недопустимое значение \"-284.50\" в поле \"Цена\""},
        };
    }

    // A value of each class a field's notation refuses, in the fields of
    // the order files' kinds: nothing left out, made zero, read as its
    // prefix, cut, made a default flag or sent in another encoding.
    std::vector<Case> NotationCases()
    {
        const std::string price = PriceText(Last("KDRE"));
        const std::string order = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L" + kClient;
        const std::string typed = order + ";OPERATION=B;QUANTITY=3;PRICE=" + price;
        const std::string stop =
            "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_STOP;OPERATION=B;QUANTITY=3;TYPE=L;PRICE=" + price +
            ";STOPPRICE_CONDITION=<=;EXPIRY_DATE=20991231" + kStopClient;
        const std::string index = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_IDX;OPERATION=B;PRICE=0;QUANTITY=0;"
                                  "IDXSUM=100000" +
                                  kClient;
        const std::string group =
            "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_PORTF;OPERATION=B;TYPE=L;ACCGROUP=G1;PRICE=" + price + kClient;
        const auto basket = [&](const char* lots, const char* correction, const std::string& at) {
            return BasketValue({{"TQBRKDRE        ", "10", lots, correction, "5", at}});
        };
        const std::string good = basket("3", "0", price);
        const std::string index0 = index + ";TYPE=L";
        return {
            {"QUANTITY empty", order + ";OPERATION=B;PRICE=" + price, "QUANTITY", "Volume", "3", "",
             "Не заполнено поле \"Количество\""},
            {"QUANTITY zero", order + ";OPERATION=B;PRICE=" + price, "QUANTITY", "Volume", "3", "0",
             "Недопустимое значение \"0\" в поле \"Количество\""},
            {"QUANTITY of eleven digits", order + ";OPERATION=B;PRICE=" + price, "QUANTITY", "Volume", "3",
             "99999999999", "Значение \"99999999999\" не помещается в поле \"Количество\" (10 знаков)"},
            {"PRICE empty on a limit order", order + ";OPERATION=B;QUANTITY=3", "PRICE", "Price", price, "",
             "Не заполнено поле \"Цена\""},
            {"TYPE X", "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;QUANTITY=3;PRICE=" + price + kClient,
             "TYPE", "MarketLimit", "L", "X", "Недопустимое значение \"X\" в поле \"Тип\""},
            {"ACTIVATION_TYPE Q", typed, "ACTIVATION_TYPE", "ActivationType", "C", "Q",
             "Недопустимое значение \"Q\" в поле \"Активация\""},
            {"ACTIVATION_TIME 25:61:00", typed + ";ACTIVATION_TYPE=T", "ACTIVATION_TIME", "ActivationTime", "10:30:00",
             "25:61:00", "Недопустимое значение \"25:61:00\" в поле \"Время активации\""},
            {"ACTIVATION_TIME 10:3", typed + ";ACTIVATION_TYPE=T", "ACTIVATION_TIME", "ActivationTime", "10:30:00",
             "10:3", "Недопустимое значение \"10:3\" в поле \"Время активации\""},
            {"CLIENT_CODE holding the client field's separator",
             "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L;OPERATION=B;QUANTITY=3;ACCOUNT=L01-00000F00;PRICE=" +
                 price,
             "CLIENT_CODE", "Account", "MC0000100000", "MC0001/X",
             "Недопустимое значение \"MC0001/X\" в поле \"Клиент\""},
            {"STOP_PRICE empty", stop, "STOP_PRICE", "StopPrice", price, "", "Не заполнено поле \"Стоп-цена\""},
            {"ORDER_SUM of an auction order empty",
             "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_MARKET;OPERATION=B;PRICE=0;QUANTITY=0;TYPE=L" + kClient,
             "ORDER_SUM", "Sum", "1000", "", "Не заполнено поле \"Сумма\""},
            {"ORDER_KEY of a withdrawal empty", "CLASSCODE=TQBR;ACTION=KILL_ORDER", "ORDER_KEY", "OrderNum", "123", "",
             "Не заполнено поле \"№ заявки\""},
            {"a basket's lots 3x", index0, "IDXTABLE", "IdxTable", good, basket("3x", "0", price),
             "Недопустимое значение \"3x\" в поле \"Лотов\""},
            {"a basket's lots 1.5", index0, "IDXTABLE", "IdxTable", good, basket("1.5", "0", price),
             "Недопустимое значение \"1.5\" в поле \"Лотов\""},
            {"a basket's lots +3", index0, "IDXTABLE", "IdxTable", good, basket("+3", "0", price),
             "Недопустимое значение \"+3\" в поле \"Лотов\""},
            {"a basket's lots 0x10", index0, "IDXTABLE", "IdxTable", good, basket("0x10", "0", price),
             "Недопустимое значение \"0x10\" в поле \"Лотов\""},
            {"a basket's lots of eleven digits", index0, "IDXTABLE", "IdxTable", good,
             basket("99999999999", "0", price),
             "Значение \"99999999999\" не помещается в поле \"Количество\" (10 знаков)"},
            {"a basket's correction 1e3", index0, "IDXTABLE", "IdxTable", good, basket("3", "1e3", price),
             "Недопустимое значение \"1e3\" в поле \"Коррекция\""},
            {"a basket's constituent without a price", index0, "IDXTABLE", "IdxTable", good, basket("3", "0", ""),
             "Не заполнено поле \"Цена\""},
            {"a basket of TYPE X", index + ";IDXTABLE=" + good, "TYPE", "MarketLimit", "L", "X",
             "Недопустимое значение \"X\" в поле \"Тип\""},
            {"a group order's lots 12abc", group, "QUANTITY", "Volume", "3", "12abc",
             "Недопустимое значение \"12abc\" в поле \"Количество\""},
            {"a group order's lots 1.5", group, "QUANTITY", "Volume", "3", "1.5",
             "Недопустимое значение \"1.5\" в поле \"Количество\""},
            {"a group order's lots 1e1", group, "QUANTITY", "Volume", "3", "1e1",
             "Недопустимое значение \"1e1\" в поле \"Количество\""},
            // "я" and 0x98: a Windows-1251 text, no UTF-8.
            {"COMMENT holding a byte Windows-1251 does not define", typed, "COMMENT", "BrokerRef", "ok", "\xFF\x98",
             "Строка содержит символ, которого нет в кодировке Windows-1251",
             "Недопустимый символ в поле \"Примечание\""},
        };
    }

    // An order file of the cases' bad lines and `more` lines (each with its
    // refusal, UTF-8): the import refuses every line by its number, saying
    // why, puts nothing into the pocket, and the double receives nothing.
    void FileImportsNothing(const char* name, const std::vector<Case>& cases,
                            const std::vector<std::pair<std::string, const char*>>& more)
    {
        std::string bytes;
        std::vector<std::vector<std::string>> expected;
        const auto add = [&](const std::string& line, const char* refusal) {
            bytes += line + "\r\n";
            expected.push_back({std::to_string(expected.size() + 1), W(refusal), line});
        };
        for (const Case& c : cases)
            add(c.Line(c.bad), c.refusal);
        for (const auto& [line, refusal] : more)
            add(line, refusal);
        const Imported imported = Import(name, bytes);
        EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 0 заявок."));
        EXPECT_EQ(imported.refused, expected);
        EXPECT_EQ(Store().GetPocketTexts(), std::vector<std::string>{});
        NothingReachedTheDouble();
    }

    // Each case's order as its good line imports it, the one value changed,
    // put into the pocket as its text and executed: each is refused saying
    // why in a message and in the journal, every entry stays in the pocket,
    // and the double receives nothing.
    void PocketTextsAreRefusedAndStay(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            orders::COrderData order(orders->Services());
            std::string error;
            {
                const tables::ReferenceReading reading = orders->Services().HoldReferenceSets(true);
                ASSERT_TRUE(order.ImportLine(c.Line(c.good), error)) << c.what << ": " << error;
            }
            const std::string bad = std::string(c.param) == "IdxTable" ? orders::UnescapePocketField(c.bad) : c.bad;
            order.SetParam(c.param, bad);
            std::string text;
            order.SaveToString(text);
            ASSERT_FALSE(text.empty()) << c.what;
            orders->Sender().AppendToPocket(text);
        }
        ASSERT_EQ(Store().GetPocketTexts().size(), cases.size());
        COrderFrame* window = OpenPocket();
        ASSERT_NE(window, nullptr);
        ui::SourceListView& grid = window->GetPocketView()->Grid();
        ASSERT_EQ(grid.RowCount(), static_cast<int>(cases.size()));

        const std::size_t shown = boxes.calls.size();
        std::vector<int> rows;
        for (int r = 0; r < grid.RowCount(); ++r)
            rows.push_back(r);
        Execute(*window, rows);
        std::vector<std::string> refused, expected, why;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            refused.push_back(boxes.calls[i].text);
        for (const Case& c : cases) {
            expected.push_back(W("Заявка не отправлена: ") + W(c.pocketRefusal ? c.pocketRefusal : c.refusal));
            if (std::find(why.begin(), why.end(), expected.back()) == why.end()) why.push_back(expected.back());
        }
        // One box: none went, all stayed, and why, each reason once.
        EXPECT_EQ(refused, std::vector<std::string>{PocketBox(0, static_cast<int>(cases.size()), why)});
        const std::vector<std::string> journal = Journal();
        for (const std::string& line : expected)
            EXPECT_NE(std::find(journal.begin(), journal.end(), line), journal.end()) << line;
        EXPECT_EQ(grid.RowCount(), static_cast<int>(cases.size())) << "what could not go stays in the pocket";
        EXPECT_EQ(Store().GetPocketTexts().size(), cases.size());
        NothingReachedTheDouble();
    }

    // Whatever the terminal sent before its next command has reached the
    // double by then: the session sends its commands in turn.
    void NothingReachedTheDouble()
    {
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(OrderTexts(), std::vector<std::string>{});
        EXPECT_EQ(ReceivedCount(*group), 0u);
    }

    // The pocket's window, open on its entries.
    COrderFrame* OpenPocket()
    {
        if (!app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket)) return nullptr;
        return orders->Window().Window();
    }
    // "Выполнить операции..." on the entries of the rows, answered yes.
    void Execute(COrderFrame& window, std::vector<int> rows)
    {
        window.GetPocketView()->Grid().SelectRows(rows);
        script.AnswerBox(ui::IDYES);  // "Совершить N выбранных операций из кармана заявок?"
        EXPECT_TRUE(window.OnCmdMsg(ID_POCKET_EXECUTE));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
};

// Each line of the file carries one value no form would take, in one field
// of one kind: the import refuses every line by its number, saying why, puts
// nothing into the pocket, and the double receives nothing.
TEST_F(UntakenOnDouble, AnOrderFileOfWhatNoFormWouldTakeImportsNothing)
{
    // The older positional records: a side X, none, and lots below zero.
    const std::string price = PriceText(Last("KDRE"));
    FileImportsNothing("untaken.txt", Cases(),
                       {{W("Кедр-Энерго;Акции;L01-00000F00;X;LS P;") + price + ";3;0;0;MC0000100000;MC000",
                         "Недопустимое значение \"X\" в поле \"Операция\""},
                        {W("Кедр-Энерго;Акции;L01-00000F00;;LS P;") + price + ";3;0;0;MC0000100000;MC000", kNoSide},
                        {W("Кедр-Энерго;Акции;L01-00000F00;B;LS P;") + price + ";-3;0;0;MC0000100000;MC000",
                         "Недопустимое значение \"-3\" в поле \"Количество\""}});
}

// The same values in pocket texts (the orders as a form would make them,
// each with the one value changed): "Выполнить операции..." refuses each,
// saying why in a message and in the journal, every entry stays in the
// pocket, and the double receives nothing.
TEST_F(UntakenOnDouble, PocketTextsOfWhatNoFormWouldTakeAreRefusedAndStay) { PocketTextsAreRefusedAndStay(Cases()); }

// An order file holding one line of each value a field's notation
// refuses, and a line that names one field twice with different values:
// the import refuses every line by its number, saying which field, puts
// nothing into the pocket, and the double receives nothing.
TEST_F(UntakenOnDouble, AnOrderFileOfValuesNoFieldTakesImportsNothing)
{
    FileImportsNothing("notation.txt", NotationCases(),
                       {{"CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L;OPERATION=B;QUANTITY=3;PRICE=" +
                             PriceText(Last("KDRE")) + kClient + ";OPERATION=S",
                         "Поле OPERATION указано дважды с разными значениями"}});
}

// The same values in pocket texts (each order as its good line imports it,
// the one value changed): "Выполнить операции..." refuses each, saying why
// in a message and in the journal, every entry stays in the pocket, and the
// double receives nothing.
TEST_F(UntakenOnDouble, PocketTextsOfValuesNoFieldTakesAreRefusedAndStay)
{
    PocketTextsAreRefusedAndStay(NotationCases());
}

// An order file written in UTF-8, with its byte order mark and without,
// imports with its Cyrillic comments in Windows-1251, and they go out so.
TEST_F(UntakenOnDouble, AUtf8OrderFileGoesOutInWindows1251)
{
    const std::string price = PriceText(Last("KDRE"));
    const std::string order =
        "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;TYPE=L;OPERATION=B;QUANTITY=1;PRICE=" + price + kClient +
        ";COMMENT=";
    // "Ив1" and "Шаг2" in UTF-8.
    const std::string lines = order + "\xD0\x98\xD0\xB2" + "1\r\n" + order + "\xD0\xA8\xD0\xB0\xD0\xB3" + "2\r\n";
    const std::pair<const char*, std::string> files[] = {{"with a mark.txt", "\xEF\xBB\xBF" + lines},
                                                         {"without.txt", lines}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const Imported imported = Import(name, bytes);
        EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 2 заявок."));
        EXPECT_TRUE(imported.refused.empty());
        COrderFrame* window = OpenPocket();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetPocketView()->Grid().RowCount(), 2);
        const std::size_t from = ReceivedCount(*group);
        Execute(*window, {0, 1});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) >= from + 2; }, kWaitMs));
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, from);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].Field("Comment"), AlignLeft(W("Ив1"), 8, ' '));
        EXPECT_EQ(read[1].Field("Comment"), AlignLeft(W("Шаг2"), 8, ' '));
    }
}

// A plain order in the pocket names its instrument, client and trade
// account by their rows of the session's answer, whatever it came from: an
// imported line whose instrument the server no longer lists after a
// reconnect is refused naming it and stays, while an entry that kept other
// decimals than its instrument has goes out priced by the instrument's row,
// and the rest goes out, judged by what the double received.
TEST_F(UntakenOnDouble, APocketOrderIsBuiltFromTheRowsOfTheSessionsAnswer)
{
    const std::int64_t kdreLast = Last("KDRE"), vlzvLast = Last("VLZV");
    const std::string kdre = PriceText(kdreLast);
    // VLZV's prices have one decimal.
    const std::string vlzv = std::to_string(vlzvLast / 100) + "." + std::to_string(vlzvLast % 100 / 10);
    const auto line = [](const std::string& code, const std::string& price) {
        return "CLASSCODE=TQBR;SECCODE=" + code + ";ACTION=NEW_ORDER;TYPE=L;OPERATION=B;QUANTITY=1;PRICE=" + price +
               kClient;
    };
    const Imported imported = Import("rows.txt", line("VLZV", vlzv) + "\r\n" + line("KDRE", kdre) + "\r\n");
    ASSERT_EQ(imported.result, QString::fromUtf8("Импортировано 2 заявок."));
    // KDRE as a pocket entry saved when its instrument had four decimals.
    orders::COrderData stale(orders->Services());
    std::string error;
    {
        const tables::ReferenceReading reading = orders->Services().HoldReferenceSets(true);
        ASSERT_TRUE(stale.ImportLine(line("KDRE", kdre), error)) << error;
    }
    stale.SetDecimals(4);
    std::string text;
    stale.SaveToString(text);
    ASSERT_EQ(text.substr(4, 2), " 4");
    orders->Sender().AppendToPocket(text);

    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    COrderFrame* window = OpenPocket();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    const std::size_t shown = boxes.calls.size(), from = ReceivedCount(*group);
    Execute(*window, {0, 1, 2});
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text,
              PocketBox(2, 1, {W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) >= from + 2; }, kWaitMs));
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, from);
    ASSERT_EQ(read.size(), 2u);
    for (const testing::Transaction& t : read) {
        EXPECT_EQ(t.Trimmed("Code"), "KDRE");
        EXPECT_EQ(t.Field("Price"), PadLeft(std::to_string(kdreLast), 9, '0'));
    }
    EXPECT_EQ(grid.RowCount(), 1) << "what could not go stays in the pocket";
}

// After a reconnect, until the new session's reference answer is read, the
// lists hold the old session's rows: a plain pocket order on an instrument
// that is still among them is refused as the lists being updated and stays,
// nothing of it goes out, while a withdrawal by number goes out at once.
// Once the answer is read, the instrument the server dropped is named and
// the other order goes out.
TEST_F(UntakenOnDouble, UntilTheNewSessionsAnswerIsReadAPocketOrderWaitsButAWithdrawalGoesOut)
{
    const std::int64_t kdreLast = Last("KDRE"), vlzvLast = Last("VLZV");
    const std::string vlzv = std::to_string(vlzvLast / 100) + "." + std::to_string(vlzvLast % 100 / 10);
    const auto line = [](const std::string& code, const std::string& price) {
        return "CLASSCODE=TQBR;SECCODE=" + code + ";ACTION=NEW_ORDER;TYPE=L;OPERATION=B;QUANTITY=1;PRICE=" + price +
               kClient;
    };
    const Imported imported = Import("held.txt", line("VLZV", vlzv) + "\r\n" + line("KDRE", PriceText(kdreLast)) +
                                                     "\r\nCLASSCODE=TQBR;ACTION=KILL_ORDER;ORDER_KEY=123\r\n");
    ASSERT_EQ(imported.result, QString::fromUtf8("Импортировано 3 заявок."));
    COrderFrame* window = OpenPocket();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 3);

    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    const auto asked = [this] {
        const auto texts = server->CommandTexts();
        return std::count(texts.begin(), texts.end(), "i");
    };
    const auto before = asked();
    const std::uint64_t load = Store().GetReferenceLoad();
    server->ScriptHold("i");
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() > before; }, kWaitMs)) << "the reconnect asked for no answer";
    {
        const CTRowSet& securities = *Store().GetReferenceSet("securities");
        std::lock_guard lock(securities.GetRowsLock());
        ASSERT_NE(securities.FindRow("TQBRVLZV        "), nullptr) << "the old session's rows are gone already";
    }

    const std::size_t shown = boxes.calls.size(), orders = OrderTexts().size();
    Execute(*window, {0, 1, 2});
    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");
    std::vector<std::string> refused;
    for (std::size_t i = shown; i < boxes.calls.size(); ++i)
        refused.push_back(boxes.calls[i].text);
    // The first is refused, the second waits for the lists with it, and one
    // box says so.
    EXPECT_EQ(refused, std::vector<std::string>{PocketBox(1, 2, {updating})});
    // The withdrawal went: the busy server reads it once it answers again.
    EXPECT_EQ(grid.RowCount(), 2) << "what could not go stays in the pocket";

    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderTexts().size() > orders; }, kWaitMs));
    ASSERT_EQ(OrderTexts().size(), orders + 1);
    EXPECT_NE(OrderTexts().back().find("WD_ORDER_BY_NUMBER"), std::string::npos) << OrderTexts().back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Store().GetReferenceLoad() > load; }, kWaitMs));
    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    const std::size_t from = ReceivedCount(*group);
    Execute(*window, {0, 1});
    EXPECT_EQ(boxes.calls.back().text,
              PocketBox(1, 1, {W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > from; }, kWaitMs));
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, from);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Trimmed("Code"), "KDRE");
    EXPECT_EQ(grid.RowCount(), 1);
}

// The pocket text of a basket of two instruments of the demo market, KDRE
// then `second`, each at its last price, as the index form writes it.
std::string BasketText(orders::OrderServices& services, const std::string& kdrePrice, const std::string& second,
                       const std::string& secondPrice)
{
    orders::COrderData order(services);
    order.SetKind(5);
    for (auto [n, v] : {std::pair<const char*, std::string>{"FirmAccount", "L01-00000F00"},
                        {"Account", "MC0000100000"},
                        {"BuySell", "B"},
                        {"MarketLimit", "L"},
                        {"Sum", "100000"},
                        {"SecurityKey", "TQBRKDRE        "}})
        order.SetParam(n, v);
    order.SetParam("IdxTable",
                   orders::UnescapePocketField(BasketValue(
                       {{"TQBRKDRE        ", "10", "3", "0", "5", kdrePrice},
                        {"TQBR" + second + std::string(12 - second.size(), ' '), "10", "1", "0", "5", secondPrice}})));
    order.SetDescription(W("инд. заявка КУПИТЬ индекс Сумма 100000"));
    std::string text;
    order.SaveToString(text);
    return text;
}

// The pocket text of a plain order of the demo client on KDRE at `price`
// (kind 0), of its withdrawal by number (`number` set), or of the
// derivatives "withdraw all" of both sides (kind 40).
std::string PlainText(orders::OrderServices& services, int kind, const std::string& price,
                      const std::string& number = {})
{
    orders::COrderData order(services);
    order.SetKind(kind);
    if (kind == 40) {
        order.SetParam("FutDelOrdersFlags", std::string_view("11"));
        order.SetParam("IsOptMarket", std::string_view("0"));
        order.SetDescription(W("ФОРТС:удалить все заявки"));
    } else {
        for (auto [n, v] : {std::pair<const char*, std::string>{"FirmAccount", "L01-00000F00"},
                            {"Account", "MC0000100000"},
                            {"BuySell", "B"},
                            {"MarketLimit", "L"},
                            {"SecurityKey", "TQBRKDRE        "},
                            {"Price", price},
                            {"Volume", "2"}})
            order.SetParam(n, v);
        order.SetDescription(W("КУПИТЬ KDRE"));
    }
    if (!number.empty()) {
        order.SetAction(orders::kActionWithdraw);
        order.SetParam("OrderNum", number);
    }
    std::string text;
    order.SaveToString(text);
    return text;
}

// The double holds the reference answer of the login back until the test
// lets it go.
struct BasketBeforeTheAnswer : OrdersOnDouble {
    BasketBeforeTheAnswer() { waitForReference = false; }
    void SeedProgramFolder() override { server->ScriptHold("i"); }
};

// The pocket, executed at the first login while the session's reference
// answer is still to be read: a basket and a plain order are refused saying
// that the lists are being updated and stay in the pocket, and nothing of
// them goes out; the derivatives "withdraw all" and a withdrawal by number
// name no row and go at once. Opened into the window, the basket stays in the
// pocket too, saying the same, and no form shows it as another kind. Once the
// answer is read the same entries go out: the basket as one order per
// instrument, and the plain order.
TEST_F(BasketBeforeTheAnswer, IsRefusedUntilTheListsAreInAndThenGoesOutAsTheBasket)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto texts = server->CommandTexts();
            return std::find(texts.begin(), texts.end(), "i") != texts.end();
        },
        kWaitMs));
    const std::string kdre = PriceText(Last("KDRE")), almz = PriceText(Last("ALMZ"));
    orders->Sender().AppendToPocket(BasketText(orders->Services(), kdre, "ALMZ", almz));
    orders->Sender().AppendToPocket(PlainText(orders->Services(), 0, kdre));
    orders->Sender().AppendToPocket(PlainText(orders->Services(), 40, {}));
    orders->Sender().AppendToPocket(PlainText(orders->Services(), 0, kdre, "12345"));
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 4);

    const std::size_t shown = boxes.calls.size();
    grid.SelectRows({0, 1, 2, 3});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
    const std::string refused = W("Заявка не отправлена: списки обновляются, повторите попытку");
    // The basket is refused, the plain order waits for the lists with it,
    // the two withdrawals go; one box says so.
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls[shown].text, PocketBox(2, 2, {refused}));
    EXPECT_EQ(JournalCount(refused), 1) << "the withdrawals' answers may be journalled before or after";
    EXPECT_EQ(grid.RowCount(), 2) << "what could not go stays in the pocket, what names no row leaves it";
    EXPECT_EQ(Store().GetPocketTexts().size(), 2u);
    const std::size_t asked = script.Boxes().size();
    emit grid.RowActivated(0);
    ASSERT_EQ(script.Boxes().size(), asked + 1);
    EXPECT_EQ(script.Boxes().back().text, W("списки обновляются, повторите попытку"));
    EXPECT_EQ(grid.RowCount(), 2) << "what cannot be opened stays in the pocket";
    EXPECT_EQ(window->Order(), nullptr) << "an order was opened from the entry";

    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ReadyNotices() > 0; }, kWaitMs));
    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(NextCommandRead());
    // The busy server read what went at once when it answered again: the
    // "withdraw all" and the withdrawal, and no order that names a row.
    const std::vector<testing::Transaction> atOnce = ParsedByDouble(*group);
    ASSERT_EQ(atOnce.size(), 2u) << "an order went out before the lists were in";
    EXPECT_EQ(atOnce[0].name, "FUT_DEL_USER_ORDERS");
    EXPECT_EQ(atOnce[1].name, "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(Trim(atOnce[1].Field("OrderNum")), "000000012345");

    grid.SelectRows({0, 1});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
    ASSERT_TRUE(QTest::qWaitFor([this] { return ReceivedCount(*group) >= 5; }, kWaitMs));
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, 2);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].Trimmed("Code"), "KDRE");
    EXPECT_EQ(read[1].Trimmed("Code"), "ALMZ");
    EXPECT_EQ(std::stoi(read[0].Field("Volume")), 3);
    EXPECT_EQ(std::stoi(read[1].Field("Volume")), 1);
    EXPECT_EQ(read[2].Trimmed("Code"), "KDRE");
    EXPECT_EQ(std::stoi(read[2].Field("Volume")), 2);
    EXPECT_EQ(grid.RowCount(), 0) << "a sent entry leaves the pocket";
}

using BasketDuringAReload = OrdersOnDouble;

// A basket in the pocket, executed while a reconnect's reload has cleared
// the lists: the index-orders switch stays as the last whole answer decided
// it, the send waits for the reload, and the basket, whose VLZV the new
// answer no longer lists, is refused naming it; it stays in the pocket and
// nothing goes out, neither the basket nor a plain order of its first
// instrument.
TEST_F(BasketDuringAReload, IsNeverAPlainOrderAndIsRefusedNamingTheInstrumentThatLeft)
{
    const std::string kdre = PriceText(Last("KDRE")), vlzv = "2310.5";
    orders->Sender().AppendToPocket(BasketText(orders->Services(), kdre, "VLZV", vlzv));
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOrderPocket));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 1);
    ASSERT_TRUE(orders->Services().Switches().indexOrders);

    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    DrainReferenceNotice();
    if (HasFatalFailure()) return;
    const std::size_t before = OrderTexts().size();
    ReloadHeldInItsLists reload(Store());
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    const auto instruments = [this] {
        const CTRowSet& set = *Store().GetReferenceSet("securities");
        std::lock_guard lock(set.GetRowsLock());
        return set.GetCount();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return instruments() == 0; }, kWaitMs))
        << "the reconnect never cleared the lists";
    EXPECT_TRUE(orders->Services().Switches().indexOrders) << "the switch changed while the reload has the lists";

    const std::size_t shown = boxes.calls.size();
    reload.LetGoOnceAReaderWaits();
    grid.SelectRows({0});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_EXECUTE));
    reload.LetGo();
    const std::string refused = W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен");
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, refused);
    EXPECT_EQ(Journal().back(), refused);
    EXPECT_EQ(grid.RowCount(), 1) << "what could not go stays in the pocket";
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts().size(), before);
    EXPECT_EQ(ReceivedCount(*group), 0u);
}

}  // namespace
}  // namespace kestra::orderforms
