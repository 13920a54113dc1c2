// SMS notifications kept on the trading server: the local copies of the
// server's phone, alert and sent-message tables, the names and descriptions
// of an alert, the values the alert dialog edits, and the JSON documents
// that read the tables and add, change and delete alerts. Texts are
// Windows-1251; the documents carry UTF-8.
#pragma once
#include <string>
#include <string_view>

#include <json/value.h>

#include "terminal/tables/TableWrapper.h"

namespace kestra::alerts {

// SMS_PHONES: the numbers that may receive messages.
class SmsPhonesTable final : public VirtualTable {
public:
    SmsPhonesTable();
    std::string GetPhone(int row);

    ComputedColumnRef id;
    ComputedColumnRef phone;
};

// SMS_ALERTS: the user's alerts, keyed rows in stored order.
class SmsAlertsTable final : public VirtualTable {
public:
    SmsAlertsTable();
    // The name of the row's alert type.
    std::string GetTypeName(int row);
    // The condition as the alert list shows it.
    std::string GetDescription(int row);

    ComputedColumnRef smsId;
    ComputedColumnRef userId;
    ComputedColumnRef alertType;
    ComputedColumnRef ddate;
    ComputedColumnRef dpause;
    ComputedColumnRef targetVal;
    ComputedColumnRef subType;
    ComputedColumnRef clause;
    ComputedColumnRef phone;
    ComputedColumnRef secboard;
    ComputedColumnRef seccode;
    ComputedColumnRef stat;
};

// SMS_SENT: the messages already sent.
class SmsSentTable final : public VirtualTable {
public:
    SmsSentTable();

    ComputedColumnRef id;
    ComputedColumnRef ddate;
    ComputedColumnRef message;
    ComputedColumnRef phone;
};

// "Ценные бумаги", "Портфель", "Сделки", else "? - <code>".
std::string SmsAlertTypeName(int type);
// "hh:mm" from a time text "hh:mm" or "hh:mm:ss": the hours up to the first
// colon and the minutes up to the next one or the end.
std::string HoursMinutesOf(std::string_view time);
// "hh:mm" of a number of seconds; 86400 is "24:00".
std::string FormatHoursMinutes(int seconds);
// "h:m" (each part its leading integer) as seconds; "90" is 90 hours.
int ParseHoursMinutes(std::string_view text);
// The label of a sub-type's radio button for the type; empty when the type
// has no such sub-type.
std::string SmsSubTypeLabel(int type, int subType);

// The texts the tables and sent-messages requests are sent as.
std::string SmsTablesRequestText();
std::string SmsSentRequestText();

// {"msg":"sms_alert", <column>: <cell text>} for every non-empty cell of the row.
Json::Value BuildSmsAlertRequest(SmsAlertsTable& alerts, int row);
// The alert document with "delete": true.
Json::Value BuildSmsDeleteRequest(SmsAlertsTable& alerts, int row);

// A tables answer: each named table of "tables" emptied and loaded from its
// "data" text. False (nothing changed) when "tables" is missing or null.
bool LoadSmsTables(const Json::Value& answer, SmsPhonesTable& phones, SmsAlertsTable& alerts);
// A sent-messages answer: the table emptied and loaded from "data" (empty
// when missing).
void LoadSmsSent(const Json::Value& answer, SmsSentTable& sent);

// The values of one alert as the alert dialog edits them.
struct SmsAlertValues {
    int type = 0;
    int subType = 0;
    std::string phone;
    int clause = -1;  // -1: none
    std::string targetValue;
    std::string ddate;
    int dpause = -1;  // -1: none
    std::string secboard;
    std::string seccode;

    static SmsAlertValues LoadFromRow(SmsAlertsTable& alerts, int row);
    // Writes every edited column; sms_id, user_id and stat keep their texts.
    void StoreToRow(SmsAlertsTable& alerts, int row) const;
};

}  // namespace kestra::alerts
