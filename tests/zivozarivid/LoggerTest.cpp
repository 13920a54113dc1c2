/*
 * Checks a logger that is handed a file name, a line and a flag for stamping it, and that keeps
 * each file's lines in order across threads. The tests read a file back only after Flush or after
 * the logger is destroyed, the points by which its lines must be on disk. Each test works in its
 * own temporary folder, so a file starts out absent unless the test writes it first.
 */
#include "zivozarivid/Logger.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {
namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line feed and adds no empty entry after a final one: "a\nb\n" gives two
    // lines. A missing last line feed would therefore not show here.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LoggerFormatTest, StampedLineLayout)
{
    std::tm local{};
    local.tm_mday = 5;
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 print as 03 and 2024.
    local.tm_mon = 2;
    local.tm_year = 124;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    EXPECT_EQ(TKestraLogger::FormatLine(local, 42, 123456789, "text"), "[ 05/03/2024, 14:07:09.042 ] (123456789) text");
    // The counter is a 64-bit number printed in decimal.
    EXPECT_EQ(TKestraLogger::FormatLine(local, 999, 9'876'543'210'123, "x"),
              "[ 05/03/2024, 14:07:09.999 ] (9876543210123) x");
}

TEST(LoggerTest, StampsLinesAndAppendsLineFeeds)
{
    TempDir dir;
    const std::string file = (dir / "net.log").string();
    TKestraLogger logger;
    // The percent signs must come out as typed: the text is not used as a format string.
    logger.Log(file, "hello 100%s %d", true);
    logger.Log(file, "plain", false);
    logger.Flush();
    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 2u);
    // Time and counter differ on every run, so only the stamp's shape is matched, with the text
    // after it.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\[ \d{2}/\d{2}/\d{4}, \d{2}:\d{2}:\d{2}\.\d{3} \] \(\d+\) hello 100%s %d)")))
        << lines[0];
    EXPECT_EQ(lines[1], "plain");
    EXPECT_EQ(ReadFile(file).back(), '\n');
}

TEST(LoggerTest, KeepsEachWritersOrderWithinEachFile)
{
    TempDir dir;
    const std::string shared = (dir / "msg.log").string();
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    TKestraLogger logger;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            const std::string own = (dir / ("own" + std::to_string(t) + ".log")).string();
            for (int i = 0; i < kLines; ++i) {
                logger.Log(shared, std::to_string(t) + " " + std::to_string(i), false);
                logger.Log(own, std::to_string(i), true);
            }
        });
    for (auto& w : writers)
        w.join();
    logger.Flush();

    const auto lines = Lines(ReadFile(shared));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // next[t] is the number due from writer t. Writers may interleave freely, so "0 0", "2 0", "0
    // 1" passes, while "0 1" ahead of "0 0" fails.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int t = -1, i = -1;
        in >> t >> i;
        // Checked first because t indexes next on the following line.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        ASSERT_EQ(i, next[t]++) << line;
    }
    for (int t = 0; t < kThreads; ++t) {
        const auto own = Lines(ReadFile(dir / ("own" + std::to_string(t) + ".log")));
        ASSERT_EQ(own.size(), static_cast<std::size_t>(kLines));
        for (int i = 0; i < kLines; ++i) {
            // The stamp's closing bracket is part of the tail, so ") 5" does not match a line
            // ending in ") 15".
            const std::string tail = ") " + std::to_string(i);
            ASSERT_EQ(own[i].substr(own[i].size() - tail.size()), tail);
        }
    }
}

TEST(LoggerTest, OldFileIsEmptiedByTheFirstLineNotBefore)
{
    TempDir dir;
    const auto file = dir / "dbtrace.log";
    WriteFile(file, "earlier run\n");
    TKestraLogger logger;
    // A line for another file must leave this one alone: emptying goes by file, not by the
    // logger's start.
    logger.Log((dir / "other.log").string(), "x", false);
    logger.Flush();
    EXPECT_EQ(ReadFile(file), "earlier run\n");
    logger.Log(file.string(), "this run", false);
    // The second line must be appended, as the file is emptied only once per logger.
    logger.Log(file.string(), "second", false);
    logger.Flush();
    EXPECT_EQ(ReadFile(file), "this run\nsecond\n");
}

TEST(LoggerTest, CreatesTheFoldersOfTheFileName)
{
    TempDir dir;
    const auto file = dir / "a" / "b" / "net.log";
    TKestraLogger logger;
    logger.Log(file.string(), "line", false);
    logger.Flush();
    EXPECT_EQ(ReadFile(file), "line\n");
    EXPECT_EQ(BasicTKestraLogger((dir / "c" / "x.log").string(), false).Name(), "x.log");
}

TEST(LoggerTest, UncreatableFileLosesItsLinesAndIsTriedAgain)
{
    TempDir dir;
    // A regular file stands where the log's folder would go, so neither the folder nor the log can
    // be created.
    const auto blocker = dir / "blocker";
    WriteFile(blocker, "a file where a folder should be");
    const auto file = blocker / "net.log";
    EXPECT_THROW(
        {
            try {
                BasicTKestraLogger(file.string(), false);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "Unable to create file " + file.string());
                // Rethrown so that EXPECT_THROW still sees the exception once its message has been
                // checked.
                throw;
            }
        },
        std::runtime_error);

    TKestraLogger logger;
    // Through the logger the same failure throws nothing to the caller; the line is dropped and
    // not kept for a later attempt.
    logger.Log(file.string(), "lost", false);
    logger.Flush();
    // With the blocker gone the next line can create folder and file, and "kept" must be all that
    // the file holds.
    std::filesystem::remove(blocker);
    logger.Log(file.string(), "kept", false);
    logger.Flush();
    EXPECT_EQ(ReadFile(file), "kept\n");
}

TEST(LoggerTest, DestructionWritesWhatIsQueued)
{
    TempDir dir;
    const auto file = dir / "net.log";
    {
        // No Flush on purpose: leaving this scope must write all 200 lines before the file is
        // read.
        TKestraLogger logger;
        for (int i = 0; i < 200; ++i)
            logger.Log(file.string(), std::to_string(i), false);
    }
    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines.back(), "199");
}

// Every thread hands its lines to the one logger of the process: a line from
// another thread and one from this thread reach the same file, in order.
TEST(LoggerTest, TheProcessLoggerTakesTheLinesOfEveryThread)
{
    TempDir dir;
    const auto file = dir / "dbtrace.log";
    std::thread other([&] { TKestraLogger::Instance().Log(file.string(), "from another thread", false); });
    // Joining before the second Log fixes the order of the two lines.
    other.join();
    TKestraLogger::Instance().Log(file.string(), "from this thread", false);
    // This logger outlives the test, so destruction cannot be relied on to write the lines before
    // the read.
    TKestraLogger::Instance().Flush();
    EXPECT_EQ(ReadFile(file), "from another thread\nfrom this thread\n");
}

}  // namespace
}  // namespace kestra::zivozarivid
