/*
 * Pins down how the buffer takes bytes at its back and gives them up at its front, as lines, by
 * skipping or by moving them to another buffer. The tests watch three things together: the unread
 * bytes, the allocated capacity and the growth step, which the constructor's argument sets and
 * later growth can raise. Small steps are chosen so that short inputs already force the storage to
 * grow.
 */
#include "terminal/core/AutoBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Loads the bytes in one append and reads until ReadLine returns false. The empty count afterwards
// shows that an unterminated tail was handed out as a line rather than left behind.
std::vector<std::string> Lines(const std::string& bytes)
{
    CAutoBuffer buffer(4);
    buffer.Append(bytes);
    std::vector<std::string> out;
    std::string line;
    while (buffer.ReadLine(line))
        out.push_back(line);
    EXPECT_EQ(buffer.GetCount(), 0u);
    return out;
}

TEST(AutoBuffer, ReadLineWithEveryTerminator)
{
    using L = std::vector<std::string>;
    // Inputs holding a NUL are given their length, since the plain string constructor would stop
    // at the first one. In the first case CR LF ends "ab", the next LF yields an empty line, and
    // "c" comes out at the end of the data. An empty input gives no line, while a lone LF gives
    // one empty line.
    const std::pair<std::string, L> cases[] = {
        {std::string("ab\r\n\nc"), L{"ab", "", "c"}},
        {std::string("a\nb\n"), L{"a", "b"}},
        {std::string("a\0b\0", 4), L{"a", "b"}},
        {std::string("a\r\0b", 4), L{"a", "b"}},  // CR before NUL dropped too
        {std::string("a\rb\n"), L{"a\rb"}},       // a lone CR is text
        {std::string("tail\r"), L{"tail\r"}},     // no terminator: the rest as it is
        {std::string("\n"), L{""}},
        {std::string("\r\n"), L{""}},
        {std::string(""), L{}},
    };
    for (const auto& [bytes, lines] : cases)
        EXPECT_EQ(Lines(bytes), lines) << bytes;
}

TEST(AutoBuffer, ReadOffsetReturnsToZeroOnlyWhenAllIsRead)
{
    CAutoBuffer buffer(8);
    buffer.Append("one\ntwo\n");
    std::string line;
    ASSERT_TRUE(buffer.ReadLine(line));
    EXPECT_EQ(buffer.View(), "two\n");
    const std::size_t capacity = buffer.GetCapacity();
    buffer.Append("x");
    EXPECT_EQ(buffer.View(), "two\nx");
    EXPECT_GE(buffer.GetCapacity(), capacity);
    // Five bytes are unread here ("two", LF, "x"), so a skip of 100 stops at the end of the data.
    buffer.Skip(100);
    EXPECT_EQ(buffer.GetCount(), 0u);
    buffer.Append("new");
    EXPECT_EQ(std::string_view(buffer.GetReadPtr(), 3), "new");
    ASSERT_TRUE(buffer.ReadLine(line));
    EXPECT_EQ(line, "new");
    EXPECT_FALSE(buffer.ReadLine(line));
}

TEST(AutoBuffer, GrowthStepDoublesUntilAbove65535)
{
    CAutoBuffer buffer(16);
    for (int i = 0; i < 100; ++i)
        buffer.Append("x", 1);
    EXPECT_EQ(buffer.GetCount(), 100u);
    EXPECT_GE(buffer.GetCapacity(), 100u);

    CAutoBuffer big(40000);
    // The first allocation already doubles the step, although one byte would fit in 40000.
    big.Append(std::string(1, 'a'));  // step 40000 -> 80000
    EXPECT_EQ(big.GetStep(), 80000u);
    big.Append(std::string(50000, 'b'));  // 80000 is above 65535: stays
    big.Append(std::string(100000, 'c'));
    EXPECT_EQ(big.GetStep(), 80000u);
    EXPECT_EQ(big.GetCount(), 150001u);
}

TEST(AutoBuffer, ReserveAndCommit)
{
    CAutoBuffer buffer(100);
    // An exact reservation allocates the five bytes asked for instead of a step of 100, and leaves
    // the step undoubled. The bytes copied in become part of the content through Commit.
    char* at = buffer.Reserve(5, /*exact=*/true);
    EXPECT_EQ(buffer.GetCapacity(), 5u);
    EXPECT_EQ(buffer.GetStep(), 100u);
    std::memcpy(at, "hello", 5);
    buffer.Commit(5);
    EXPECT_EQ(buffer.View(), "hello");
    buffer.Commit(1000);  // never past what was reserved
    EXPECT_EQ(buffer.GetCount(), 5u);
}

TEST(AutoBuffer, AppendFromAndLines)
{
    CAutoBuffer a(8), b(8);
    b.Append("12345");
    a.AppendFrom(b, 2, /*consume=*/true);
    EXPECT_EQ(a.View(), "12");
    EXPECT_EQ(b.View(), "345");
    // Without the consume flag the source keeps its bytes, which is why the next consuming call
    // can append "345" a second time.
    a.AppendFrom(b);
    EXPECT_EQ(a.View(), "12345");
    EXPECT_EQ(b.View(), "345");
    a.AppendFrom(b, 99, true);  // more than it holds: all of it
    EXPECT_EQ(b.GetCount(), 0u);
    a.AppendFrom(b);  // nothing left
    EXPECT_EQ(a.View(), "12345345");

    CAutoBuffer c(2);
    const std::vector<std::string> lines{"a", "", "bc"};
    c.AppendLines(lines);
    c.AppendLine("d");
    c.Append("");
    // Empty and null text add nothing, not even a line feed.
    c.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(c.View(), "a\n\nbc\nd\n");
}

TEST(AutoBuffer, ResetAndTakeOver)
{
    CAutoBuffer a(8);
    a.Append(std::string(20, 'x'));
    EXPECT_GT(a.GetStep(), 8u);
    // A plain reset drops the content but keeps the storage; freeing the memory also returns the
    // step to the constructor's 8.
    a.Reset();
    EXPECT_EQ(a.GetCount(), 0u);
    EXPECT_GT(a.GetCapacity(), 0u);
    a.Reset(/*freeMemory=*/true);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetStep(), 8u);

    CAutoBuffer b(4);
    b.Append("payload");
    // The source ends up without storage and with its own first step of 4, as if newly made.
    a.TakeOver(b);
    EXPECT_EQ(a.View(), "payload");
    EXPECT_EQ(b.GetCount(), 0u);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetStep(), 4u);
    CAutoBuffer moved(std::move(a));
    EXPECT_EQ(moved.View(), "payload");
}

}  // namespace
