/*
 * Keeps client copies of the server's SMS tables, puts their codes into words and turns rows into
 * JSON requests. An answer goes through LoadSmsTables or LoadSmsSent to Reload, which converts the
 * text to Windows-1251, loads it and then puts back numbers that loading had emptied. The other
 * way, SmsAlertValues is read from a row and written back with StoreToRow, and
 * BuildSmsAlertRequest makes a document of the row's filled cells. Both ways depend on one rule:
 * an empty cell means no value, while "0" is a code that has to survive.
 */
#include "terminal/alerts/engine/SmsTables.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/JsonDocs.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Tasks.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::alerts {
namespace {

using tables::kKindInteger;
using tables::kKindText;

// The result is cut to 31 characters; the formats used here, such as "? - %d", stay well under
// that even for -2147483648.
std::string Format(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The numbers of the server's text as it sent them. Loading cleans numbers
// as the server tables do, which leaves a "0" empty; a document built from
// the row would then leave out the alert's type, sub-type, clause or status,
// of which 0 is a value. The rows of the emptied table are the text's lines
// in order.
void KeepNumbersAsSent(VirtualTable& table, std::string_view text)
{
    // Split in step with the loaded rows: a trailing CR is dropped, blank lines are skipped and a
    // line holding just the byte 1 ends the text. "a^1\r\n\r\nb^2\n" gives two lines, "a^1" and
    // "b^2".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == "\x01") break;
        if (!line.empty()) lines.push_back(line);
    }
    CTRowSet& rows = *table.GetRowSet();
    // Lines and rows are paired by position, so with differing counts no pairing can be relied on
    // and the cells stay as loaded.
    if (static_cast<int>(lines.size()) != rows.GetCount()) return;
    const CTHeader& header = rows.GetHeader();
    for (int r = 0; r < rows.GetCount(); ++r) {
        CTRow& row = *rows.GetRow(r);
        std::string_view rest = lines[static_cast<std::size_t>(r)];
        // Tokens and columns advance together, an empty token included, so the n-th token belongs
        // to the n-th column. In "7^u^0" the third token is "0"; if loading left that numeric cell
        // empty, it gets its "0" again.
        for (int c = 0; c < header.GetColumnCount() && !rest.empty(); ++c) {
            const std::size_t caret = rest.find('^');
            const std::string_view token = rest.substr(0, caret);
            rest.remove_prefix(caret == std::string_view::npos ? rest.size() : caret + 1);
            // A cell that still has text keeps its cleaned form. SetText gets false, as in
            // StoreToRow, to skip the clean-up that emptied the cell.
            if (tables::IsNumericKind(header.GetColumn(c)->GetKind()) && !token.empty() && row.GetText(c).empty())
                row.GetField(c)->SetText(token, false);
        }
    }
}

// Loads a data text of an answer (UTF-8) into the emptied table.
void Reload(VirtualTable& table, const std::string& utf8)
{
    // Cleared before the text is looked at, so an answer without data leaves the table empty
    // rather than stale. KeepNumbersAsSent relies on it too, since it pairs the first line with
    // row 0.
    table.GetRowSet()->Clear();
    const std::string text = cp1251::FromUtf8(utf8);
    if (text.empty()) return;
    table.LoadFromText(text);
    KeepNumbersAsSent(table, text);
}

// Gives an empty string for a missing member, a non-object or a value of another type, so callers
// need no checks of their own. isObject comes first because JsonCpp fails when isMember is asked
// of, say, an array.
std::string StringMember(const Json::Value& object, const char* name)
{
    if (!object.isObject() || !object.isMember(name) || !object[name].isString()) return {};
    return object[name].asString();
}

}  // namespace

SmsPhonesTable::SmsPhonesTable()
    : VirtualTable(std::make_unique<CTableData>("SMS_PHONES")), id("id", W("Номер")),
      phone("phone", W("Номер телефона"))
{
    AddColumn(id, kKindText);
    AddColumn(phone, kKindText);
}

std::string SmsPhonesTable::GetPhone(int row) { return phone.GetDisplayText(*GetRow(row)); }

SmsAlertsTable::SmsAlertsTable()
    : VirtualTable(std::make_unique<CTableData>("SMS_ALERTS")), smsId("sms_id", W("Номер")),
      userId("user_id", W("Пользователь")), alertType("alert_type", W("Тип оповещения")),
      ddate("ddate", W("Дата отправки следующего оповещения")), dpause("dpause", W("Интервал оповещения")),
      targetVal("target_val", W("Контрольное значение")), subType("sub_type", W("Подтип алерта")),
      clause("clause", W("Условие для следующих алертов")), phone("phone", W("Номер телефона")),
      secboard("secboard", W("Режим")), seccode("seccode", W("Инструмент")), stat("stat", W("Статус алерта"))
{
    GetRowSet()->SetKeyedMode(true);
    // The order of these calls has to be the order of the fields in the server's text, as
    // KeepNumbersAsSent matches tokens by column position. The kind matters too: a numeric column
    // gets its "0" restored, a text column is left as loaded.
    AddColumn(smsId, kKindInteger);
    AddColumn(userId, kKindText);
    AddColumn(alertType, kKindInteger);
    AddColumn(ddate, kKindText);
    AddColumn(dpause, kKindInteger);
    AddColumn(targetVal, kKindText);
    AddColumn(subType, kKindInteger);
    AddColumn(clause, kKindInteger);
    AddColumn(phone, kKindText);
    AddColumn(secboard, kKindText);
    AddColumn(seccode, kKindText);
    AddColumn(stat, kKindInteger);
}

std::string SmsAlertsTable::GetTypeName(int row) { return SmsAlertTypeName(alertType.GetInt(*GetRow(row))); }

std::string SmsAlertsTable::GetDescription(int row)
{
    // A pair of type and sub-type without a text gives an empty string. Type 0 puts the board and
    // instrument codes in front; types 1 and 2 have no prefix.
    const CTRow& r = *GetRow(row);
    const int type = alertType.GetInt(r);
    const int sub = subType.GetInt(r);
    // One column serves two purposes: for sub-type 2 a positive value means a daily repeat, for
    // sub-type 3 it is the interval in seconds, so 5400 shows as "01:30".
    const int pause = dpause.GetInt(r);
    const std::string every = pause > 0 ? W(" (каждый день)") : std::string();
    const std::string when = ddate.GetDisplayText(r);
    if (type == 0) {
        const std::string p = secboard.GetText(r) + " " + seccode.GetText(r) + ": ";
        switch (sub) {
        case 0: return p + W("Цена открытия");
        case 1: return p + W("Цена закрытия");
        case 2: {
            // The cell holds date and time parted by a blank; seconds are cut off, so "D 10:30:00"
            // is shown as "D 10:30". With no blank the whole text counts as the date and
            // HoursMinutesOf turns the empty time into ":".
            const std::size_t blank = when.find(' ');
            const std::string date = when.substr(0, blank);
            const std::string time = blank == std::string::npos ? std::string() : when.substr(blank + 1);
            return p + W("Цена на время ") + date + " " + HoursMinutesOf(time) + every;
        }
        case 3: return p + W("Цена с интервалом ") + FormatHoursMinutes(pause);
        case 4: return p + W("Изменение цены последней сделки");
        case 5: return p + W("Процент изменения цены последней сделки");
        default: return {};
        }
    }
    if (type == 1) {
        switch (sub) {
        case 0: return W("Оценка на открытие");
        case 1: return W("Оценка на закрытие");
        // Unlike the price at a set time, this shows the date cell whole, seconds included.
        case 2: return W("Оценка на ") + when + every;
        case 3: return W("Оценка с интервалом ") + FormatHoursMinutes(pause);
        default: return {};
        }
    }
    if (type == 2) {
        // The first letter is the Latin capital C, as the server's users know it.
        if (sub == 0) return W("Cообщение о новой сделке");
        if (sub == 1) return W("Все сделки за день");
    }
    return {};
}

SmsSentTable::SmsSentTable()
    : VirtualTable(std::make_unique<CTableData>("SMS_SENT")), id("id", W("Номер")), ddate("ddate", W("Дата")),
      message("message", W("Сообщение")), phone("phone", W("Номер"))
{
    AddColumn(id, kKindText);
    AddColumn(ddate, kKindText);
    AddColumn(message, kKindText);
    AddColumn(phone, kKindText);
}

std::string SmsAlertTypeName(int type)
{
    switch (type) {
    case 0: return W("Ценные бумаги");
    case 1: return W("Портфель");
    case 2: return W("Сделки");
    default: return Format("? - %d", type);
    }
}

std::string HoursMinutesOf(std::string_view time)
{
    const std::size_t colon = time.find(':');
    // Without a colon the text is taken as hours and the colon is still added: "9" gives "9:".
    if (colon == std::string_view::npos) return std::string(time) + ":";
    const std::string_view hours = time.substr(0, colon);
    std::string_view minutes = time.substr(colon + 1);
    // Cuts off a seconds part: "05:30" becomes "05". With no second colon find returns npos and
    // substr keeps everything.
    minutes = minutes.substr(0, minutes.find(':'));
    return std::string(hours) + ":" + std::string(minutes);
}

// Leftover seconds are dropped and hours do not wrap at a day: 5459 gives 5459 / 3600 = 1 and 90 %
// 60 = 30, so "01:30", while 90000 gives "25:00".
std::string FormatHoursMinutes(int seconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", seconds / 3600, (seconds / 60) % 60);
    return buffer;
}

// Undoes FormatHoursMinutes for whole minutes: "01:30" gives 1 * 3600 + 30 * 60 = 5400. Minutes
// are not limited to 59, so "0:90" gives 5400 too, and what follows a second colon is ignored.
int ParseHoursMinutes(std::string_view text)
{
    const std::size_t colon = text.find(':');
    const int hours = AtoI(text.substr(0, colon));
    int minutes = 0;
    if (colon != std::string_view::npos) {
        std::string_view rest = text.substr(colon + 1);
        minutes = AtoI(rest.substr(0, rest.find(':')));
    }
    return hours * 3600 + minutes * 60;
}

std::string SmsSubTypeLabel(int type, int subType)
{
    // Indexed by type, then sub-type, so rows and entries must stay in the order of the codes.
    // Null fills the places of sub-types that a type does not have.
    static const char* const kLabels[3][6] = {
        {"Цена на открытие торгов", "Цена на закрытие торгов", "Цена на определенное время",
         "Цена инструмента с интервалом  (чч:мм)", "Изменение цены последней сделки",
         "Процент изменения цены последней сделки         >="},
        {"Оценка портфеля на открытие торгов", "Оценка портфеля на закрытие торгов",
         "Оценка портфеля на определённое время", "Оценка портфеля с интервалом  (чч:мм)", nullptr, nullptr},
        {"Отправлять сообщение о сделке", "Все сделки за день", nullptr, nullptr, nullptr, nullptr},
    };
    // The range tests stand before the lookup in the same condition, so an index outside the array
    // is not used.
    if (type < 0 || type > 2 || subType < 0 || subType > 5 || !kLabels[type][subType]) return {};
    return W(kLabels[type][subType]);
}

// The tables asked for are the ones LoadSmsTables looks for in the answer; another table has to be
// added in both places.
std::string SmsTablesRequestText()
{
    return SingleToDoubleQuotes("{'msg':'get', 'tables':[ {'table':'SMS_PHONES'}, {'table':'SMS_ALERTS'} ]}");
}

std::string SmsSentRequestText() { return SingleToDoubleQuotes("{'msg':'get', 'table':'SMS_SENT'}"); }

// Cell texts go out as JSON strings, numbers included, so type 0 is sent as "alert_type": "0".
// Leaving out empty cells is what makes a clause or pause of -1, stored as an empty cell,
// disappear from the request.
Json::Value BuildSmsAlertRequest(SmsAlertsTable& alerts, int row)
{
    Json::Value document(Json::objectValue);
    document["msg"] = "sms_alert";
    CTRowSet& rows = *alerts.GetRowSet();
    const CTRow& r = *rows.GetRow(row);
    const CTHeader& header = rows.GetHeader();
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        const std::string text = r.GetText(i);
        if (!text.empty()) document[cp1251::ToUtf8(header.GetColumnName(i))] = cp1251::ToUtf8(text);
    }
    return document;
}

Json::Value BuildSmsDeleteRequest(SmsAlertsTable& alerts, int row)
{
    Json::Value document = BuildSmsAlertRequest(alerts, row);
    document["delete"] = true;
    return document;
}

// Returns true also when "tables" is something other than an array, though nothing is loaded then.
// A table the list does not name keeps its rows, one named without "data" ends up empty, and of
// two entries with the same name the later one stands.
bool LoadSmsTables(const Json::Value& answer, SmsPhonesTable& phones, SmsAlertsTable& alerts)
{
    if (!answer.isObject() || !answer.isMember("tables") || answer["tables"].isNull()) return false;
    const Json::Value& list = answer["tables"];
    if (!list.isArray()) return true;
    for (const Json::Value& table : list) {
        const std::string name = StringMember(table, "table");
        if (name == "SMS_PHONES") {
            Reload(phones, StringMember(table, "data"));
        } else if (name == "SMS_ALERTS") {
            Reload(alerts, StringMember(table, "data"));
        }
    }
    return true;
}

void LoadSmsSent(const Json::Value& answer, SmsSentTable& sent) { Reload(sent, StringMember(answer, "data")); }

// Takes the cell texts, not the display texts, so that StoreToRow can write unedited values back
// as they were.
SmsAlertValues SmsAlertValues::LoadFromRow(SmsAlertsTable& alerts, int row)
{
    const CTRow& r = *alerts.GetRow(row);
    SmsAlertValues v;
    v.type = alerts.alertType.GetInt(r);
    v.subType = alerts.subType.GetInt(r);
    v.clause = alerts.clause.GetInt(r);
    v.dpause = alerts.dpause.GetInt(r);
    v.phone = alerts.phone.GetText(r);
    v.ddate = alerts.ddate.GetText(r);
    v.targetValue = alerts.targetVal.GetText(r);
    v.secboard = alerts.secboard.GetText(r);
    v.seccode = alerts.seccode.GetText(r);
    return v;
}

void SmsAlertValues::StoreToRow(SmsAlertsTable& alerts, int row) const
{
    CTRow& r = *alerts.GetRow(row);
    // Written as given: the table's usual clean-up of numbers would turn a
    // code 0 into an empty cell, and the document would then lose the type,
    // the sub-type or the "<=" clause.
    const auto set = [&r](TableColumnRef& column, const std::string& text) {
        // A column with a negative index has no cell in the row, and its value is dropped.
        const int index = column.GetIndex();
        if (index >= 0) r.GetField(index)->SetText(text, false);
    };
    // -1 becomes an empty cell and 0 stays "0": the first is left out of the request, the second
    // is sent as a value.
    const auto optional = [](int value) { return value == -1 ? std::string() : Format("%d", value); };
    set(alerts.alertType, Format("%d", type));
    set(alerts.subType, Format("%d", subType));
    set(alerts.phone, phone);
    set(alerts.targetVal, targetValue);
    set(alerts.ddate, ddate);
    set(alerts.secboard, secboard);
    set(alerts.seccode, seccode);
    set(alerts.dpause, optional(dpause));
    set(alerts.clause, optional(clause));
}

}  // namespace kestra::alerts
