/*
 * Checks per-thread logging end to end: which file names count as the logger's own, how a folder
 * is prepared, and what lands in each file. PrepareLogFolder gives a logger its name pattern, Log
 * writes to the calling thread's file, and FileNameFor turns a thread number into the same path so
 * that a test can read it back. Tests that read files call CloseAll first. Most loggers here are
 * local, but the one from ExecFlowLogger is shared by the whole process, so its pattern has to be
 * put back after use.
 */
#include "terminal/core/Log.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;

TEST(Log, ThreadLogNames)
{
    // An own name is upper-case hex digits followed by exactly ".log": "1a2b.log" fails on case,
    // "1A2G.log" on the G, and ".log" for having no digits.
    const std::pair<const char*, bool> cases[] = {
        {"1A2B.log", true},  {"0.log", true},     {"1a2b.log", false},     {".log", false},
        {"1A2G.log", false}, {"1A2B.txt", false}, {"1A2B.log.bak", false}, {"notes.log", false},
    };
    for (const auto& [name, own] : cases)
        EXPECT_EQ(kestra::IsThreadLogName(name), own) << name;
}

TEST(Log, PrepareLogFolderDeletesOnlyOwnFiles)
{
    TempDir dir;
    const auto logs = dir / "Logs";
    std::filesystem::create_directories(logs / "sub");
    WriteFile(logs / "1F3.log", "old");
    WriteFile(logs / "readme.txt", "keep");
    WriteFile(logs / "trading.log", "keep");
    // AB.log would count as an own name, so its survival shows that subfolders are not searched.
    WriteFile(logs / "sub" / "AB.log", "keep");

    CMTLogger logger;
    ASSERT_TRUE(kestra::PrepareLogFolder(logger, logs));
    EXPECT_FALSE(std::filesystem::exists(logs / "1F3.log"));
    EXPECT_TRUE(std::filesystem::exists(logs / "readme.txt"));
    EXPECT_TRUE(std::filesystem::exists(logs / "trading.log"));
    EXPECT_TRUE(std::filesystem::exists(logs / "sub" / "AB.log"));
    EXPECT_EQ(logger.GetPattern(), (logs / "%X.log").string());

    // A missing folder is created.
    ASSERT_TRUE(kestra::PrepareLogFolder(logger, dir / "New" / "Logs"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "New" / "Logs"));
}

TEST(Log, EachThreadWritesItsOwnFile)
{
    TempDir dir;
    CExecFlowLogger logger;
    ASSERT_TRUE(kestra::PrepareLogFolder(logger, dir.path()));
    // Sized before any thread starts, so each thread writes its own element without a lock; the
    // values are read only after the joins.
    std::vector<std::uint64_t> ids(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        threads.emplace_back([&, i] {
            ids[i] = kestra::CurrentThreadNumber();
            for (int n = 0; n < 3; ++n)
                logger.Log("line " + std::to_string(i));
        });
    }
    for (auto& t : threads)
        t.join();
    logger.CloseAll();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string l = "line " + std::to_string(i) + "\n";
        EXPECT_EQ(ReadFile(logger.FileNameFor(ids[i])), l + l + l);
    }
}

TEST(Log, DisabledLoggerWritesNothing)
{
    TempDir dir;
    CExecFlowLogger logger;
    ASSERT_TRUE(kestra::PrepareLogFolder(logger, dir.path()));
    logger.SetEnabled(false);
    EXPECT_FALSE(logger.Log("x"));
    // Preparing the folder creates no file, and neither does a refused Log.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    logger.SetEnabled(true);
    EXPECT_TRUE(logger.Log("x"));
    EXPECT_FALSE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(ExecFlowLogger().IsEnabled());
}

TEST(Log, SwallowedExceptionsLeaveALine)
{
    TempDir dir;
    CExecFlowLogger& logger = ExecFlowLogger();
    const std::string pattern = logger.GetPattern();
    ASSERT_TRUE(kestra::PrepareLogFolder(logger, dir.path()));
    try {
        throw std::runtime_error("bad answer");
    } catch (...) {
        LogSwallowedException("link event handler");
    }
    try {
        // An int has no what(), so the line falls back to "an unknown exception".
        throw 7;
    } catch (...) {
        LogSwallowedException("session worker");
    }
    // Taken before the old pattern returns, because the name is built from the current one.
    const std::string file = logger.FileNameFor(kestra::CurrentThreadNumber());
    logger.CloseAll();
    logger.SetPattern(pattern);
    EXPECT_EQ(ReadFile(file), "link event handler: bad answer\nsession worker: an unknown exception\n");
}

TEST(Log, PercentInFolderIsNotAFormat)
{
    CMTLogger logger;
    logger.SetPattern("/tmp/100%s%X/%X.log");
    // Only the %X in the file name becomes the number, 0xAB giving "AB"; the folder's own "%s%X"
    // stays as it is.
    EXPECT_EQ(logger.FileNameFor(0xAB), "/tmp/100%s%X/AB.log");
}

TEST(Log, SeExceptionCarriesCodeAndText)
{
    try {
        throw SE_Exception(0xC0000005u, "$ERROR$ Unhandled Win32 exception #C0000005");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "$ERROR$ Unhandled Win32 exception #C0000005");
        EXPECT_EQ(dynamic_cast<const SE_Exception&>(e).GetCode(), 0xC0000005u);
    }
}

}  // namespace
