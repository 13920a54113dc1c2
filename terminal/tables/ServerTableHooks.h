// What particular server tables do after a merge: the server time and
// trading date, the message lines of the session, and the news text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/MergeServices.h"

class CTRow;
class CTRowSet;

namespace kestra::tables {

// The session's three lists of message lines.
enum class MessageLines { kServer, kSystem, kUser };

// Main-frame notices (the wparam of WM_USER+14) the hooks post.
enum MessageNotice : int {
    kNoticeServerTime = 0,
    kNoticeServerMessages = 1,
    kNoticeUserMessages = 2,
    kNoticeSystemMessages = 3,
};

// The session, data store and main frame as the hooks see them; the data
// store implements it. Called with the table's rows lock held: each call
// takes the session lock itself and never a table's rows lock.
class TableHookServices {
public:
    virtual ~TableHookServices() = default;
    // Stores the server time when it differs from the stored one; true when it did.
    virtual bool StoreServerTime(std::string_view time) = 0;
    // The data store's trading date: local midnight in seconds since 1970.
    virtual void SetTradingDate(std::int64_t localMidnight) = 0;
    // Appends a line; true when the list was empty before.
    virtual bool AppendMessageLine(MessageLines list, std::string line) = 0;
    // Appends the text to the list's last line; false, changing nothing, when
    // the list is empty.
    virtual bool ExtendLastMessageLine(MessageLines list, std::string_view text) = 0;
    virtual bool HasMessageLines(MessageLines list) const = 0;
    // Posts WM_USER+14 with the notice to the main frame.
    virtual void PostMessageNotice(MessageNotice notice) = 0;
    // Setting "UserMsgShow".
    virtual bool ShowAllUserMessages() const = 0;
    // Today's local date as "%Y-%m-%d".
    virtual std::string TodayText() const;
    // Shows the news window (created when needed) with the text of a news row.
    virtual void ShowNews(const std::string& text, const std::string& rowKey) = 0;
};

// The hooks of one table, chosen by its name.
class ServerTableHooks {
public:
    ServerTableHooks(std::string_view tableName, TableHookServices* services);

    // Per merged row of a permanent table.
    void OnRowMerged(const CTRow& row);
    // Once per merge, with the rows lock held.
    void AfterMerge(const CTRowSet& rows, const ChangedRows& changed);

private:
    enum class Kind { kOther, kServerTime, kServerMessages, kSystemMessages, kUserMessages };
    void AppendMessages(const CTRowSet& rows, const ChangedRows& changed, MessageLines list, bool onlyAdministrators);

    Kind m_kind = Kind::kOther;
    TableHookServices* m_services;
};

// The news window's text of a news row: a heading of subject, source, time
// and id, then the body with every "~" made a line break.
std::string FormatNewsText(const CTRow& row);

// Local midnight of a "dd.mm.yyyy" date in seconds since 1970; false for
// any other text.
bool ParseTradingDate(std::string_view text, std::int64_t& localMidnight);

}  // namespace kestra::tables
