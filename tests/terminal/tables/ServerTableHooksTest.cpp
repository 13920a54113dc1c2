/*
 * Feeds text rows through the table merge and checks what the hooks pass on to the session.
 * HookedTable reads the text into an UpdateBlock and applies it; TableMerge calls back OnRowMerged
 * and AfterMerge, which forward to ServerTableHooks, and the hooks report to FakeSession. The
 * session keeps its state between the merges of a test, so later checks build on earlier ones, and
 * some notices depend on what it returns. The news test formats a row directly, without a merge.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <map>

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ServerTableHooks.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

class FakeSession : public TableHookServices {
public:
    std::string serverTime;
    std::int64_t tradingDate = 0;
    std::map<MessageLines, std::deque<std::string>> lines;
    std::vector<int> notices;
    bool showAll = false;
    std::vector<std::pair<std::string, std::string>> news;

    // True means the time changed, and that result decides whether a server time notice is posted;
    // storing an equal time has to return false.
    bool StoreServerTime(std::string_view time) override
    {
        if (serverTime == time) return false;
        serverTime = time;
        return true;
    }
    void SetTradingDate(std::int64_t midnight) override { tradingDate = midnight; }
    bool AppendMessageLine(MessageLines list, std::string line) override
    {
        // Has to be read before the push, after which the list is never empty. For server messages
        // the result decides whether the main frame is told.
        const bool wasEmpty = lines[list].empty();
        lines[list].push_back(std::move(line));
        return wasEmpty;
    }
    // False tells the hook that there is no line to continue, so it has to append the text as a
    // new one.
    bool ExtendLastMessageLine(MessageLines list, std::string_view text) override
    {
        if (lines[list].empty()) return false;
        lines[list].back() += text;
        return true;
    }
    bool HasMessageLines(MessageLines list) const override
    {
        // Uses find because operator[] isn't available on a const map. An entry may exist and
        // still be empty, since reading lines[list] creates it, so the deque is checked too.
        auto it = lines.find(list);
        return it != lines.end() && !it->second.empty();
    }
    void PostMessageNotice(MessageNotice notice) override { notices.push_back(notice); }
    bool ShowAllUserMessages() const override { return showAll; }
    // A fixed day, which appears in the expected lines wherever a message row has no date.
    std::string TodayText() const override { return "2024-12-12"; }
    void ShowNews(const std::string& text, const std::string& key) override { news.emplace_back(text, key); }
};

// A server table with its merge and hooks wired as a table does it.
struct HookedTable : MergeHooks {
    // Members are initialised in this order, and merge takes a reference to rows, so rows has to
    // stay declared first.
    CTRowSet rows;
    TableMerge merge;
    ServerTableHooks hooks;
    HookedTable(const char* name, std::vector<const char*> columns, FakeSession& session)
        : merge(rows, name), hooks(name, &session)
    {
        for (const char* c : columns)
            rows.GetHeader().AddColumn(c, 10, kKindText, -1);
        merge.SetClearBeforeUpdate(false);
        // The merge calls back through this object's address, so a HookedTable has to stay where
        // it was built and not be copied or moved.
        merge.SetHooks(this);
    }
    void OnRowMerged(CTRow& row, bool) override { hooks.OnRowMerged(row); }
    void AfterMerge(const ChangedRows& changed) override { hooks.AfterMerge(rows, changed); }
    // Takes rows with ^ between the cells and a newline after each row. The closing part of the
    // block is added here, so tests write rows alone.
    void Merge(const std::string& text)
    {
        CAutoBuffer buffer;
        buffer.Append(text + "\x01\n1\n");
        UpdateBlock block;
        ReadUpdateBlock(buffer, block);
        merge.Apply(&block);
    }
};

// Gives local midnight, with the year counted from 1900 and the month from 0 as std::tm wants
// them.
std::int64_t Midnight(int y, int m, int d)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // Lets mktime work out whether summer time applies; a fixed 0 would shift dates in summer by
    // an hour where clocks change.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace

TEST(ServerTableHooksTest, ServerTimeAndTradingDate)
{
    FakeSession session;
    HookedTable t("TESYSTIME", {"ETC_TIME", "ETC_DATE"}, session);
    t.Merge("123456^12.12.2024\n");
    EXPECT_EQ(session.serverTime, "123456");
    EXPECT_EQ(session.tradingDate, Midnight(2024, 12, 12));
    EXPECT_EQ(session.notices, (std::vector<int>{kNoticeServerTime}));

    // The same time posts nothing; a zero or bad date keeps the trading date.
    for (const char* line : {"123456^00.00.0000\n", "^31.02.2024\n", "^1.1.2024\n"})
        t.Merge(line);
    EXPECT_EQ(session.notices.size(), 1u);
    EXPECT_EQ(session.tradingDate, Midnight(2024, 12, 12));
    // Day and month differ here, which proves the day is read first: 01.03.2025 is 1 March, not 3
    // January.
    t.Merge("123457^01.03.2025\n");
    EXPECT_EQ(session.notices.size(), 2u);
    EXPECT_EQ(session.tradingDate, Midnight(2025, 3, 1));
}

TEST(ServerTableHooksTest, ServerMessagesLines)
{
    FakeSession session;
    HookedTable t("MESSAGES", {"MESSAGE_DATE", "MessageTime", "MessageText"}, session);
    t.Merge("2024-12-11^10:00:00^Начало торгов\n^10:05:00^Второе\n");
    EXPECT_EQ(session.lines[MessageLines::kServer],
              (std::deque<std::string>{"2024-12-11 10:00:00 Начало торгов", "2024-12-12 10:05:00 Второе"}));
    // Only the first line into an empty list tells the main frame.
    EXPECT_EQ(session.notices, (std::vector<int>{kNoticeServerMessages}));
}

TEST(ServerTableHooksTest, SystemMessagesAndContinuations)
{
    FakeSession session;
    HookedTable t("BCMESSAGES", {"MESSAGE_DATE", "MESSAGE_TIME", "SENDER_NAME", "MESSAGE"}, session);
    // A continuation with nothing to continue becomes a line of its own.
    t.Merge("^^^\n");
    // The second row has text in its first cell alone, which marks it as a continuation: it joins
    // the previous message after a newline instead of starting a line.
    t.Merge("2024-12-11^10:00:00^Биржа^Внимание\n"
            "продолжение^^^\n");
    EXPECT_EQ(session.lines[MessageLines::kSystem],
              (std::deque<std::string>{W("2024-12-12  Сообщение от :  "),
                                       "2024-12-11 10:00:00" + W(" Сообщение от ") + "Биржа:  Внимание\nпродолжение"}));
    EXPECT_EQ(session.notices, (std::vector<int>{kNoticeSystemMessages, kNoticeSystemMessages}));
}

TEST(ServerTableHooksTest, UserMessagesFromAdministratorsUnlessAllAreShown)
{
    FakeSession session;
    HookedTable t("USERMESSAGES", {"MESSAGE_DATE", "MESSAGE_TIME", "SENDER_NAME", "MESSAGE", "SENDER_TYPE"}, session);
    t.Merge("d^t^trader^hello^USER\n");
    EXPECT_TRUE(session.lines[MessageLines::kUser].empty());
    EXPECT_TRUE(session.notices.empty());
    // Two rows in one merge add two lines but post a single notice; the merge below posts the
    // second, although the list is no longer empty.
    t.Merge("d^t^admin^stop^ADMIN\nd^t^root^go^SUPER\n");
    EXPECT_EQ(session.lines[MessageLines::kUser].size(), 2u);
    session.showAll = true;
    t.Merge("d^t^trader^hi^USER\n");
    EXPECT_EQ(session.lines[MessageLines::kUser].back(), "d t" + W(" Сообщение от ") + "trader:  hi");
    EXPECT_EQ(session.notices, (std::vector<int>{kNoticeUserMessages, kNoticeUserMessages}));
}

TEST(ServerTableHooksTest, NewsText)
{
    CTRowSet rows;
    for (const char* c : {"ETC_ID", "SUBJECT", "ETC_SOURCE_ID", "MOMENT", "BODY"}) {
        // The time kind makes the cell 93005 come out as 09:30:05, with the missing leading zero
        // filled in.
        rows.GetHeader().AddColumn(c, 10, c == std::string("MOMENT") ? kKindTime : kKindText, -1);
    }
    CTRow row(&rows);
    row.SetText(0, "77");
    row.SetText(1, "Тема дня");
    row.SetText(2, "SRC");
    row.SetText(3, "93005");
    row.SetText(4, "первая~вторая~");
    // Labels are expected in Cp1251 through W, while the row's own texts come out byte for byte as
    // they were set. Each ~ in the body becomes a line break, the trailing one included.
    EXPECT_EQ(FormatNewsText(row), W("Тема:\t\t ") + "Тема дня" + W("\r\nИсточник:\t ") + "SRC" + W("\r\nВремя:\t\t ") +
                                       "09:30:05" + W("  (№") + "77)\r\n\r\nпервая\r\nвторая\r\n");
    // The number sign has to be a single Cp1251 byte, not the three bytes it takes in UTF-8.
    EXPECT_EQ(W("№"), "\xB9");
}
