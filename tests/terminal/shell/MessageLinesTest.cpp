/*
 * Checks how queued message lines are drained into the status text and pop-up boxes, and how role
 * codes become display names. Each drain test fills a MessageLineQueue by hand, passes it to
 * DrainMessageLines with a fixed current time, then reads the result, the status text and what the
 * queue remembers. That remembered stamp and text let a later line be recognised as a repeat or as
 * out of date, so the tests seed them before draining.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/shell/MainFrameRules.h"
#include "terminal/shell/UserRoles.h"

namespace {

using namespace kestra::shell;
using kestra::MessageLineQueue;

const std::string kNow = "2024-03-01 12:00:00";

// The stamp takes 19 characters and the blank one more, so the text starts at index 20. The substr
// calls in the table test rely on this layout.
std::string Line(const std::string& stamp, const std::string& text) { return stamp + " " + text; }

TEST(MessageLines, DeDuplicationTable)
{
    struct Case {
        const char* name;
        std::string lastStamp, lastText;
        std::string line;
        bool shown;
    } cases[] = {
        {"same stamp and text", "2024-03-01 11:00:00", "hello", Line("2024-03-01 11:00:00", "hello"), false},
        {"same stamp, other text", "2024-03-01 11:00:00", "hello", Line("2024-03-01 11:00:00", "bye"), true},
        {"later stamp", "2024-03-01 11:00:00", "hello", Line("2024-03-01 11:00:01", "hello"), true},
        {"older stamp", "2024-03-01 11:00:00", "hello", Line("2024-03-01 10:59:59", "other"), false},
        {"shorter than a stamp", "2024-03-01 11:00:00", "", "2024-03-01 11:00", false},
    };
    for (auto& c : cases) {
        MessageLineQueue q;
        q.lastStamp = c.lastStamp;
        q.lastText = c.lastText;
        q.lines.push_back(c.line);
        // A sentinel, so that an untouched status text can be told from one that was set to
        // something.
        std::string last = "before";
        DrainResult r = DrainMessageLines(kLinesMessages, q, last, {}, kNow);
        // A refused line leaves the queue as well; it is not kept for the next drain.
        EXPECT_TRUE(q.lines.empty()) << c.name;
        EXPECT_EQ(last != "before", c.shown) << c.name;
        EXPECT_EQ(r.statusChanged, c.shown) << c.name;
        if (c.shown) {
            // Index 11 is just past the date and its blank: "2024-03-01 11:00:01 hello" is shown
            // as "11:00:01 hello".
            EXPECT_EQ(last, c.line.substr(11)) << c.name;
            EXPECT_EQ(q.lastStamp, c.line.substr(0, 19)) << c.name;
            EXPECT_EQ(q.lastText, c.line.substr(20)) << c.name;
        }
    }
}

TEST(MessageLines, LocalLineCarriesTheDrainTimeAndLeavesTheStampAlone)
{
    MessageLineQueue q;
    q.lastStamp = "2030-01-01 00:00:00";  // a server line from the future was shown last
    q.lastText = "server";
    // The "$" marks a line made locally, which has no stamp of its own. The status takes its time
    // from kNow, and the remembered server line must stay, or later server lines would be compared
    // with the wrong stamp.
    q.lines.push_back(W("$ Соединение установлено."));
    std::string last;
    DrainMessageLines(kLinesMessages, q, last, {}, kNow);
    EXPECT_EQ(last, W("12:00:00 Соединение установлено."));
    EXPECT_EQ(q.lastStamp, "2030-01-01 00:00:00");
    EXPECT_EQ(q.lastText, "server");
}

TEST(MessageLines, FirstDrainTakesTheFirstLineWhateverItsStamp)
{
    MessageLineQueue q;
    q.lines.push_back(Line("2020-01-01 00:00:00", "old"));
    q.lines.push_back(Line("2020-01-01 00:00:00", "old"));
    std::string last;
    DrainMessageLines(kLinesMessages, q, last, {}, kNow);
    EXPECT_EQ(last, "00:00:00 old");
    EXPECT_EQ(q.lastStamp, "2020-01-01 00:00:00");
    EXPECT_FALSE(q.firstLine);
}

TEST(MessageLines, PopUpRules)
{
    const std::string error = Line(kNow, W("ОШИБКА! Отклонено"));
    const std::string plain = Line(kNow, "plain");
    // With lastMsgShow 0 no server message is boxed, with 1 just the error line, with 2 both. User
    // messages ignore that value and follow userMsgShow alone.
    struct Case {
        int kind, lastMsgShow;
        bool userMsgShow;
        int boxLines;
    } cases[] = {
        {kLinesMessages, 1, true, 1},  {kLinesMessages, 2, true, 2},   {kLinesMessages, 0, true, 0},
        {kLinesBroadcast, 1, true, 1}, {kLinesBroadcast, 2, false, 2}, {kLinesUser, 0, true, 2},
        {kLinesUser, 2, false, 0},
    };
    for (auto& c : cases) {
        MessageLineQueue q;
        q.lastStamp = "2000-01-01 00:00:00";
        // Both lines carry the same stamp but differ in text, so neither is dropped as a repeat of
        // the other.
        q.lines = {error, plain};
        std::string last;
        DrainResult r = DrainMessageLines(c.kind, q, last, {c.lastMsgShow, c.userMsgShow}, kNow);
        EXPECT_EQ(r.boxLines, c.boxLines) << c.kind << ' ' << c.lastMsgShow;
        EXPECT_EQ(r.statusChanged, c.kind == kLinesMessages);
    }
}

TEST(MessageLines, DrainStopsAtTenBoxLines)
{
    MessageLineQueue q;
    q.lastStamp = "2000-01-01 00:00:00";
    // The number makes the texts differ; with equal stamps and equal texts the lines would count
    // as repeats and never reach ten.
    for (int i = 0; i < 12; ++i)
        q.lines.push_back(Line(kNow, W("ОШИБКА ") + std::to_string(i)));
    std::string last;
    DrainResult r = DrainMessageLines(kLinesMessages, q, last, {}, kNow);
    EXPECT_EQ(r.boxLines, 10);
    EXPECT_TRUE(r.more);
    EXPECT_EQ(q.lines.size(), 2u);
    // The caller drains again while `more` is set: 12 lines give 10 boxes, then 2.
    r = DrainMessageLines(kLinesMessages, q, last, {}, kNow);
    EXPECT_EQ(r.boxLines, 2);
    EXPECT_FALSE(r.more);
}

TEST(MessageLines, ServerTimeOnlyRefreshesTheStatus)
{
    MessageLineQueue q;
    q.lines.push_back(Line(kNow, "kept"));
    std::string last;
    DrainResult r = DrainMessageLines(kLinesServerTime, q, last, {}, kNow);
    EXPECT_TRUE(r.statusChanged);
    // The line pushed above must survive, since these two kinds do not consume the queue.
    EXPECT_EQ(q.lines.size(), 1u);
    r = DrainMessageLines(kLinesPollAnswered, q, last, {}, kNow);
    EXPECT_FALSE(r.statusChanged);
    EXPECT_EQ(q.lines.size(), 1u);
}

TEST(UserRoles, DisplayNames)
{
    // The sub-broker flag changes the name of BROKR, while an unknown code comes back as it is,
    // with the flag or without.
    struct Case {
        const char* code;
        bool subBroker;
        std::string name;
    } cases[] = {
        {"GUEST", false, W("Гость")},     {"CLIEN", false, W("Клиент")}, {"BROKR", false, W("Брокер")},
        {"BROKR", true, W("Субброкер")},  {"FIRMA", false, W("Фирма")},  {"ADMIN", false, W("Администратор")},
        {"BKOFC", false, W("Контролёр")}, {"SUBCL", false, "SUBCL"},     {"XYZ", true, "XYZ"},
    };
    for (auto& c : cases)
        EXPECT_EQ(RoleDisplayName(c.code, c.subBroker), c.name) << c.code;
}

}  // namespace
