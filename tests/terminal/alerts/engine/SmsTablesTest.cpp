/*
 * Checks the SMS alert, phone and sent-message tables together with the JSON documents built from
 * them and loaded into them. Alert rows come either from '^'-joined lines or from a parsed reply;
 * their descriptions are then read, or they pass through SmsAlertValues and end up in a change or
 * delete document. A cell's state decides what is sent: an empty cell is left out, while a code of
 * 0 is a real value and travels as "0". Documents are compared as texts with sorted members, so
 * the member order in the expected literals does not matter.
 */
#include <gtest/gtest.h>

#include <json/value.h>

#include "platform/Cp1251.h"
#include "terminal/alerts/engine/SmsTables.h"
#include "terminal/core/JsonDocs.h"
#include "terminal/tables/CTRowSet.h"

using namespace kestra::alerts;

namespace {

// A text that does not parse fails the test without stopping it: the caller gets a null value and
// goes on, so later comparisons may fail as a consequence.
Json::Value Parse(const std::string& text)
{
    auto value = kestra::ParseJsonText(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : Json::Value();
}

// Documents compare as their compact texts (members sorted by name), which
// failures can show.
std::string Text(const Json::Value& value) { return kestra::WriteJsonText(value); }

// One alert row from '^'-joined cells in the table's column order.
int AddAlert(SmsAlertsTable& alerts, const std::string& line)
{
    // The line is cut at '^' from left to right, one piece per column. Two marks in a row give an
    // empty cell, a line that ends early leaves the remaining columns untouched, and pieces beyond
    // the last column are ignored.
    CTRowSet& rows = *alerts.GetRowSet();
    const int index = rows.AddRow("");
    CTRow& row = *rows.GetRow(index);
    std::size_t start = 0;
    for (int column = 0; column < rows.GetHeader().GetColumnCount(); ++column) {
        const std::size_t end = line.find('^', start);
        row.SetText(column, line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return index;
}

TEST(SmsTables, ColumnsInOrderWithKindsAndCaptions)
{
    SmsAlertsTable alerts;
    const CTHeader& h = alerts.GetRowSet()->GetHeader();
    // Each entry is a column's name, kind and caption, in table order. The order matters beyond
    // this test, because the '^'-joined rows elsewhere in the file are matched to columns by
    // position.
    const std::vector<std::tuple<const char*, int, const char*>> expected = {
        {"sms_id", 1, "Номер"},
        {"user_id", 0, "Пользователь"},
        {"alert_type", 1, "Тип оповещения"},
        {"ddate", 0, "Дата отправки следующего оповещения"},
        {"dpause", 1, "Интервал оповещения"},
        {"target_val", 0, "Контрольное значение"},
        {"sub_type", 1, "Подтип алерта"},
        {"clause", 1, "Условие для следующих алертов"},
        {"phone", 0, "Номер телефона"},
        {"secboard", 0, "Режим"},
        {"seccode", 0, "Инструмент"},
        {"stat", 1, "Статус алерта"},
    };
    // This has to stop the test on a mismatch, since the loop below runs to the header's count and
    // indexes the expected list with it.
    ASSERT_EQ(h.GetColumnCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < h.GetColumnCount(); ++i) {
        EXPECT_EQ(h.GetColumnName(i), std::get<0>(expected[i]));
        EXPECT_EQ(h.GetColumn(i)->GetKind(), std::get<1>(expected[i])) << i;
        EXPECT_EQ(h.GetColumn(i)->GetCaption(), W(std::get<2>(expected[i])));
    }
    EXPECT_TRUE(alerts.GetRowSet()->IsKeyedMode());

    SmsPhonesTable phones;
    EXPECT_EQ(phones.GetRowSet()->GetHeader().GetColumnName(1), "phone");
    EXPECT_EQ(phones.GetRowSet()->GetHeader().GetColumn(1)->GetCaption(), W("Номер телефона"));
    SmsSentTable sent;
    const CTHeader& s = sent.GetRowSet()->GetHeader();
    // Stops the test if the count differs, because columns 2 and 3 are read next.
    ASSERT_EQ(s.GetColumnCount(), 4);
    EXPECT_EQ(s.GetColumnName(2), "message");
    EXPECT_EQ(s.GetColumn(3)->GetCaption(), W("Номер"));
}

TEST(SmsTables, TypeNamesAndHoursMinutes)
{
    EXPECT_EQ(SmsAlertTypeName(0), W("Ценные бумаги"));
    EXPECT_EQ(SmsAlertTypeName(1), W("Портфель"));
    EXPECT_EQ(SmsAlertTypeName(2), W("Сделки"));
    // An unknown code is shown as it is after "? - ", its minus sign included.
    EXPECT_EQ(SmsAlertTypeName(7), "? - 7");
    EXPECT_EQ(SmsAlertTypeName(-3), "? - -3");

    // Seconds left over are dropped, so 59 gives 00:00, and 3660 is one hour and one minute. Hours
    // do not wrap at a day: 86400 gives 24:00, and 360000 / 3600 = 100 takes three digits.
    const std::vector<std::pair<int, const char*>> formatted = {{5400, "01:30"}, {86400, "24:00"}, {0, "00:00"},
                                                                {59, "00:00"},   {3660, "01:01"},  {360000, "100:00"}};
    for (const auto& [seconds, text] : formatted)
        EXPECT_EQ(FormatHoursMinutes(seconds), text) << seconds;

    // Parsing is more lenient than formatting. A number without a colon is hours, so "90" is 90 *
    // 3600; a third part is ignored, so "01:30:45" is 5400; a part that is missing or not a number
    // counts as 0, so "x:15" is 15 * 60 = 900.
    const std::vector<std::pair<const char*, int>> parsed = {{"1:30", 5400}, {"90", 90 * 3600}, {"01:30:45", 5400},
                                                             {"", 0},        {"x:15", 900},     {"2:", 7200}};
    for (const auto& [text, seconds] : parsed)
        EXPECT_EQ(ParseHoursMinutes(text), seconds) << text;
}

TEST(SmsTables, DescriptionsOfEveryKnownAlertAndOfUnknownOnes)
{
    // sms_id^user_id^alert_type^ddate^dpause^target_val^sub_type^clause^phone^secboard^seccode^stat
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1^u^0^^^^0^^p^TQBR^SBER^0", "TQBR SBER: Цена открытия"},
        {"1^u^0^^^^1^^p^TQBR^SBER^0", "TQBR SBER: Цена закрытия"},
        {"1^u^0^10.12.2009 10:30^^^2^^p^TQBR^SBER^0", "TQBR SBER: Цена на время 10.12.2009 10:30"},
        {"1^u^0^10.12.2009 10:30:00^86400^^2^^p^TQBR^SBER^0",
         "TQBR SBER: Цена на время 10.12.2009 10:30 (каждый день)"},
        {"1^u^0^11.12.2009 09:00^5400^^3^^p^TQBR^SBER^0", "TQBR SBER: Цена с интервалом 01:30"},
        {"1^u^0^^^250.5^4^1^p^TQBR^SBER^0", "TQBR SBER: Изменение цены последней сделки"},
        {"1^u^0^^^3^5^1^p^^^0", " : Процент изменения цены последней сделки"},
        {"1^u^1^^^^0^^p^^^0", "Оценка на открытие"},
        {"1^u^1^^^^1^^p^^^0", "Оценка на закрытие"},
        {"1^u^1^10.12.2009 18:45^86400^^2^^p^^^0", "Оценка на 10.12.2009 18:45 (каждый день)"},
        {"1^u^1^10.12.2009 18:45^^^2^^p^^^0", "Оценка на 10.12.2009 18:45"},
        {"1^u^1^^7200^^3^^p^^^0", "Оценка с интервалом 02:00"},
        {"1^u^2^^^^0^^p^^^0", "Cообщение о новой сделке"},
        {"1^u^2^^^^1^^p^^^0", "Все сделки за день"},
        {"1^u^1^^^^5^^p^^^0", ""},
        {"1^u^2^^^^2^^p^^^0", ""},
        {"1^u^7^^^^0^^p^^^0", ""},
    };
    // One table takes all the cases in turn, so a row's index equals its case's position in the
    // list. The checks after the loop rely on this: 12 is the new-deal message and 16 the row of
    // type 7, and a case inserted before them shifts both.
    SmsAlertsTable alerts;
    for (const auto& [line, text] : cases) {
        const int row = AddAlert(alerts, line);
        // The pause changes the wording by sub-type: with sub-type 2 a pause of 86400 adds "каждый
        // день", while with sub-type 3 it is the interval, 5400 giving 01:30. The time is shown to
        // the minute, so 10:30:00 reads 10:30. An unknown type or sub-type gives an empty
        // description.
        EXPECT_EQ(alerts.GetDescription(row), W(text)) << line;
    }
    // The Latin capital C of the deal message.
    EXPECT_EQ(alerts.GetDescription(12)[0], 'C');
    EXPECT_EQ(alerts.GetTypeName(16), "? - 7");
}

TEST(SmsTables, RequestTexts)
{
    // These two pin the exact bytes, spaces included; the comparison after them checks that the
    // first text is also valid JSON with the intended content.
    EXPECT_EQ(SmsTablesRequestText(), R"({"msg":"get", "tables":[ {"table":"SMS_PHONES"}, {"table":"SMS_ALERTS"} ]})");
    EXPECT_EQ(SmsSentRequestText(), R"({"msg":"get", "table":"SMS_SENT"})");
    EXPECT_EQ(Parse(SmsTablesRequestText()),
              Parse(R"({"msg":"get","tables":[{"table":"SMS_PHONES"},{"table":"SMS_ALERTS"}]})"));
}

TEST(SmsTables, AlertAndDeleteDocumentsCarryTheFilledCellsAsTexts)
{
    SmsAlertsTable alerts;
    // A new alert: no sms_id, user_id or stat yet.
    SmsAlertValues added;
    added.type = 0;
    added.subType = 4;
    added.phone = "+70000000000";
    added.clause = 1;
    added.targetValue = "250.5";
    added.secboard = "BRD1";
    added.seccode = W("Бумага");
    // The row must exist before the values are stored, as StoreToRow writes into a row given by
    // its index.
    const int fresh = alerts.GetRowSet()->AddRow("");
    added.StoreToRow(alerts, fresh);
    // Nothing was set for the date and the pause, so the document has no such members. The codes
    // go out as JSON strings, not as numbers.
    EXPECT_EQ(Text(BuildSmsAlertRequest(alerts, fresh)),
              Text(Parse(R"({"alert_type":"0","clause":"1","msg":"sms_alert","phone":"+70000000000",)"
                         R"("secboard":"BRD1","seccode":"Бумага","sub_type":"4","target_val":"250.5"})")));

    // "<=" is clause 0, and it travels like the type code 0.
    added.clause = 0;
    // Storing again into the same row replaces the clause, so 1 becomes 0 without a new row.
    added.StoreToRow(alerts, fresh);
    EXPECT_EQ(BuildSmsAlertRequest(alerts, fresh)["clause"], Json::Value("0"));

    // A confirmed alert of the server without a status: its id and owner go
    // back, "stat" does not, and "delete" is the JSON value true.
    const int known = AddAlert(alerts, "17^DEMO^1^10.12.2009 18:45^86400^^2^^+7911^^^");
    EXPECT_EQ(Text(BuildSmsAlertRequest(alerts, known)),
              Text(Parse(R"({"msg":"sms_alert","sms_id":"17","user_id":"DEMO","alert_type":"1",)"
                         R"("ddate":"10.12.2009 18:45","dpause":"86400","sub_type":"2","phone":"+7911"})")));
    // The delete document repeats the members of the change document for the same row and adds
    // "delete".
    const Json::Value deletion = BuildSmsDeleteRequest(alerts, known);
    EXPECT_EQ(Text(deletion),
              Text(Parse(R"({"msg":"sms_alert","sms_id":"17","user_id":"DEMO","alert_type":"1","delete":true,)"
                         R"("ddate":"10.12.2009 18:45","dpause":"86400","sub_type":"2","phone":"+7911"})")));
    EXPECT_TRUE(deletion["delete"].isBool());
    EXPECT_FALSE(deletion.isMember("stat"));
}

TEST(SmsTables, ValuesLoadFromARowAndStoreBackKeepingTheServersColumns)
{
    SmsAlertsTable alerts;
    // The pause, the control value and the clause are empty in this row, while the status is 3.
    const int row = AddAlert(alerts, "17^DEMO^0^10.12.2009 10:30^^^2^^+7911^TQBR^SBER^3");
    const SmsAlertValues loaded = SmsAlertValues::LoadFromRow(alerts, row);
    EXPECT_EQ(loaded.type, 0);
    EXPECT_EQ(loaded.subType, 2);
    EXPECT_EQ(loaded.dpause, 0);  // an empty cell reads as 0
    EXPECT_EQ(loaded.clause, 0);
    EXPECT_EQ(loaded.ddate, "10.12.2009 10:30");
    EXPECT_EQ(loaded.phone, "+7911");
    EXPECT_EQ(loaded.secboard, "TQBR");
    EXPECT_EQ(loaded.seccode, "SBER");

    // These values start from the defaults and not from the loaded ones, so storing them also
    // clears what is left unset: the board and the code disappear from the document. The id, the
    // owner and the status have no counterpart here and keep the row's cells.
    SmsAlertValues changed;  // clause and dpause -1: stored empty
    changed.type = 1;
    changed.subType = 3;
    changed.phone = "+7922";
    changed.ddate = "11.12.2009 09:00";
    changed.dpause = 5400;
    changed.StoreToRow(alerts, row);
    EXPECT_EQ(Text(BuildSmsAlertRequest(alerts, row)),
              Text(Parse(R"({"msg":"sms_alert","sms_id":"17","user_id":"DEMO","alert_type":"1","stat":"3",)"
                         R"("ddate":"11.12.2009 09:00","dpause":"5400","sub_type":"3","phone":"+7922"})")));
}

// A reply's alert whose codes are 0 (type "Ценные бумаги", sub-type "Цена на
// открытие торгов", clause "<=", status 0): its delete and change documents
// carry them as the server sent them.
TEST(SmsTables, CodesOfZeroInAReplyTravelBackInTheDocuments)
{
    SmsPhonesTable phones;
    SmsAlertsTable alerts;
    ASSERT_TRUE(LoadSmsTables(
        Parse(R"({"tables":[{"table":"SMS_ALERTS","data":"6^DEMO^0^^^^0^0^+7922^TQBR^SBER^0\n\u0001\n"}]})"), phones,
        alerts));
    ASSERT_EQ(alerts.GetCount(), 1);
    EXPECT_EQ(
        Text(BuildSmsDeleteRequest(alerts, 0)),
        Text(Parse(R"({"msg":"sms_alert","sms_id":"6","user_id":"DEMO","alert_type":"0","sub_type":"0",)"
                   R"("clause":"0","phone":"+7922","secboard":"TQBR","seccode":"SBER","stat":"0","delete":true})")));
    // Changed to the closing price as the editor's OK makes it: "stat" as
    // the server sent it.
    SmsAlertValues changed = SmsAlertValues::LoadFromRow(alerts, 0);
    EXPECT_EQ(changed.type, 0);
    EXPECT_EQ(changed.clause, 0);
    changed.subType = 1;
    // Loading turned the empty pause into 0, and the clause was 0 as sent. Setting both to -1
    // stores the cells empty, which keeps the two members out of the document; a clause left at 0
    // would be sent as "0".
    changed.clause = -1;
    changed.dpause = -1;
    changed.StoreToRow(alerts, 0);
    EXPECT_EQ(Text(BuildSmsAlertRequest(alerts, 0)),
              Text(Parse(R"({"msg":"sms_alert","sms_id":"6","user_id":"DEMO","alert_type":"0","sub_type":"1",)"
                         R"("phone":"+7922","secboard":"TQBR","seccode":"SBER","stat":"0"})")));
}

TEST(SmsTables, TablesAnswerReplacesOnlyTheNamedTables)
{
    SmsPhonesTable phones;
    SmsAlertsTable alerts;
    const Json::Value both = Parse(R"({"tables":[{"table":"SMS_PHONES","data":"1^+7911\n2^+7922\n\u0001\n"},)"
                                   R"({"table":"OTHER","data":"x\n"},)"
                                   R"({"table":"SMS_ALERTS","data":"5^DEMO^2^^^^1^^+7911^^^0\n\u0001\n"}]})");
    // The table named OTHER is passed over and does not make the load fail.
    ASSERT_TRUE(LoadSmsTables(both, phones, alerts));
    ASSERT_EQ(phones.GetCount(), 2);
    EXPECT_EQ(phones.GetPhone(1), "+7922");
    ASSERT_EQ(alerts.GetCount(), 1);
    EXPECT_EQ(alerts.GetDescription(0), W("Все сделки за день"));
    EXPECT_EQ(alerts.smsId.GetText(*alerts.GetRow(0)), "5");

    // Only the alerts: the phones stay as they were; texts come as UTF-8.
    const Json::Value onlyAlerts = Parse(
        R"({"tables":[{"table":"SMS_ALERTS","data":"6^DEMO^0^^^^0^^+7922^TQBR^Сбер^0\n7^DEMO^1^^^^1^^+7922^^^0\n\u0001\n"}]})");
    ASSERT_TRUE(LoadSmsTables(onlyAlerts, phones, alerts));
    EXPECT_EQ(phones.GetCount(), 2);
    // Two rows and not three: the alert loaded before is replaced, not added to.
    ASSERT_EQ(alerts.GetCount(), 2);
    EXPECT_EQ(alerts.GetDescription(0), W("TQBR Сбер: Цена открытия"));

    // No "tables", or null: nothing changes and the caller leaves its buttons.
    for (const char* text : {R"({})", R"({"tables":null})", R"({"data":"1^+7933\n"})"}) {
        // The third text has "data" at the top level, the form of the sent-messages answer, and
        // that does not count as tables here.
        EXPECT_FALSE(LoadSmsTables(Parse(text), phones, alerts)) << text;
        EXPECT_EQ(phones.GetCount(), 2);
        EXPECT_EQ(alerts.GetCount(), 2);
    }
    // A named table without "data" is emptied.
    ASSERT_TRUE(LoadSmsTables(Parse(R"({"tables":[{"table":"SMS_PHONES"}]})"), phones, alerts));
    EXPECT_EQ(phones.GetCount(), 0);
}

TEST(SmsTables, SentAnswerReplacesTheTableAndAMissingDataEmptiesIt)
{
    SmsSentTable sent;
    LoadSmsSent(Parse(R"({"data":"1^10.12.2009 10:30^Цена 145^+7911\n\u0001\n"})"), sent);
    ASSERT_EQ(sent.GetCount(), 1);
    EXPECT_EQ(sent.message.GetDisplayText(*sent.GetRow(0)), W("Цена 145"));
    EXPECT_EQ(sent.phone.GetDisplayText(*sent.GetRow(0)), "+7911");
    // Unlike the answer with tables, where a missing list changes nothing, a sent-messages answer
    // without "data" clears the rows loaded before.
    LoadSmsSent(Parse(R"({"other":1})"), sent);
    EXPECT_EQ(sent.GetCount(), 0);
}

}  // namespace
