/*
 * Reacts to merged rows of a few server tables, picked by table name in the constructor, and
 * passes the results to TableHookServices. Server time and server messages are handled row by row
 * in OnRowMerged; system and user messages are handled in AfterMerge from the list of changed
 * rows. The text goes into the session's lists and the main frame only gets a notice that there is
 * something to fetch. The date parser and the news formatter are free functions that keep no
 * state.
 */
#include "terminal/tables/ServerTableHooks.h"

#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tables {

namespace {

// Gives Text something lasting to refer to when a column is missing, so it can return a reference
// without copying the cell.
const std::string kNoText;

const std::string& Text(const CTRow& row, std::string_view name)
{
    const std::string* text = row.GetTextByName(name);
    return text ? *text : kNoText;
}

// The first of two columns the header has (news tables name their columns
// either way).
int EitherColumn(const CTHeader& header, std::string_view first, std::string_view second)
{
    const int index = header.FindColumn(first);
    // A header with both names yields the first. With neither the result is negative, which
    // ColumnText turns into an empty string.
    return index >= 0 ? index : header.FindColumn(second);
}

std::string ColumnText(const CTRow& row, int index) { return index >= 0 ? row.GetText(index) : std::string(); }

}  // namespace

std::string TableHookServices::TodayText() const { return FormatLocalNow("%Y-%m-%d"); }

// Writes localMidnight only on success, so a refused text leaves the caller's value alone.
// "05.03.2024" gives tm_mday 5, tm_mon 2 and tm_year 124, as months count from 0 and years from
// 1900.
bool ParseTradingDate(std::string_view text, std::int64_t& localMidnight)
{
    // The length test comes first and keeps the fixed positions below within the text.
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return false;
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    std::tm date{};
    date.tm_mday = kestra::AtoI(text.substr(0, 2));
    date.tm_mon = kestra::AtoI(text.substr(3, 2)) - 1;
    date.tm_year = kestra::AtoI(text.substr(6, 4)) - 1900;
    // Lets mktime work out whether daylight saving applies; a fixed 0 would put summer dates an
    // hour off midnight.
    date.tm_isdst = -1;
    // Copies are taken because mktime normalizes the structure in place, and the comparison
    // afterwards needs the values as they were read.
    const int day = date.tm_mday, month = date.tm_mon;
    if (day < 1 || day > 31 || month < 0 || month > 11) return false;
    const std::time_t t = std::mktime(&date);
    // mktime moves 31.02 to March: such a date is refused.
    if (t == static_cast<std::time_t>(-1) || date.tm_mday != day || date.tm_mon != month) return false;
    localMidnight = static_cast<std::int64_t>(t);
    return true;
}

// A name not listed here leaves the kind at kOther, for which both hooks do nothing. A null
// services pointer is allowed and also makes them idle.
ServerTableHooks::ServerTableHooks(std::string_view tableName, TableHookServices* services) : m_services(services)
{
    if (tableName == "TESYSTIME") m_kind = Kind::kServerTime;
    if (tableName == "MESSAGES") m_kind = Kind::kServerMessages;
    if (tableName == "BCMESSAGES" || tableName == "FUTSYSMESSAGES") m_kind = Kind::kSystemMessages;
    if (tableName == "USERMESSAGES") m_kind = Kind::kUserMessages;
}

void ServerTableHooks::OnRowMerged(const CTRow& row)
{
    if (!m_services) return;
    if (m_kind == Kind::kServerTime) {
        const std::string& time = Text(row, "ETC_TIME");
        // The notice goes out only when the stored time really changed, so repeated rows with the
        // same time don't flood the main frame.
        if (!time.empty() && m_services->StoreServerTime(time)) m_services->PostMessageNotice(kNoticeServerTime);
        const std::string& date = Text(row, "ETC_DATE");
        std::int64_t midnight = 0;
        if (!date.empty() && date != "00.00.0000" && ParseTradingDate(date, midnight)) {
            m_services->SetTradingDate(midnight);
        }
    } else if (m_kind == Kind::kServerMessages) {
        std::string date = Text(row, "MESSAGE_DATE");
        if (date.empty()) date = m_services->TodayText();
        std::string line = date + " " + Text(row, "MessageTime") + " " + Text(row, "MessageText");
        // Only the line that finds the list empty posts a notice. Lines added before the list is
        // emptied are covered by that first one.
        if (m_services->AppendMessageLine(MessageLines::kServer, std::move(line))) {
            m_services->PostMessageNotice(kNoticeServerMessages);
        }
    }
}

void ServerTableHooks::AfterMerge(const CTRowSet& rows, const ChangedRows& changed)
{
    if (!m_services) return;
    if (m_kind == Kind::kSystemMessages) {
        AppendMessages(rows, changed, MessageLines::kSystem, false);
        // Asked once after the whole batch, so many changed rows cause one notice. It depends on
        // the list holding lines, not on this merge having added one.
        if (m_services->HasMessageLines(MessageLines::kSystem)) m_services->PostMessageNotice(kNoticeSystemMessages);
    } else if (m_kind == Kind::kUserMessages) {
        AppendMessages(rows, changed, MessageLines::kUser, !m_services->ShowAllUserMessages());
        if (m_services->HasMessageLines(MessageLines::kUser)) m_services->PostMessageNotice(kNoticeUserMessages);
    }
}

void ServerTableHooks::AppendMessages(const CTRowSet& rows, const ChangedRows& changed, MessageLines list,
                                      bool onlyAdministrators)
{
    static const std::string kFrom = W(" Сообщение от ");
    for (const ChangedRow& entry : changed) {
        // The result is used without a test: every changed entry must name a row that still exists
        // in this set.
        const CTRow& row = *rows.GetRow(entry.index);
        if (onlyAdministrators) {
            const std::string& sender = Text(row, "SENDER_TYPE");
            // This test precedes the continuation check, so a continuation row must itself carry
            // one of the two sender types to be kept.
            if (sender != "ADMIN" && sender != "SUPER") continue;
        }
        const std::string& senderName = Text(row, "SENDER_NAME");
        const std::string& message = Text(row, "MESSAGE");
        // A row without sender and text continues the previous line.
        if (senderName.empty() && message.empty() &&
            m_services->ExtendLastMessageLine(list, "\n" + Text(row, "MESSAGE_DATE"))) {
            // Reached only when there was a line to extend. On an empty list the row falls through
            // and becomes a line of its own, with sender and text blank.
            continue;
        }
        std::string date = Text(row, "MESSAGE_DATE");
        if (date.empty()) date = m_services->TodayText();
        m_services->AppendMessageLine(list,
                                      date + " " + Text(row, "MESSAGE_TIME") + kFrom + senderName + ":  " + message);
    }
}

std::string FormatNewsText(const CTRow& row)
{
    const CTHeader& header = row.GetHeader();
    std::string body = ColumnText(row, EitherColumn(header, "BODY", "ETC_BODY"));
    std::string text;
    text.reserve(body.size() + 128);
    const int moment = EitherColumn(header, "MOMENT", "ETC_MOMENT");
    text += W("Тема:\t\t ") + ColumnText(row, EitherColumn(header, "SUBJECT", "ETC_SUBJECT"));
    text += W("\r\nИсточник:\t ") + ColumnText(row, EitherColumn(header, "SOURCE_ID", "ETC_SOURCE_ID"));
    // The time is taken as displayed, while the other fields use their stored text.
    text += W("\r\nВремя:\t\t ") + (moment >= 0 ? row.GetDisplayText(moment) : std::string());
    text += W("  (№") + ColumnText(row, EitherColumn(header, "ID", "ETC_ID")) + ")\r\n\r\n";
    for (char c : body) {
        if (c == '~') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace kestra::tables
