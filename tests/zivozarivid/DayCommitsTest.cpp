#include "zivozarivid/DayCommits.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {
namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;

platform::AtomicFileWriter WrittenDay(const std::filesystem::path& file, const std::string& bytes)
{
    platform::AtomicFileWriter writer;
    EXPECT_TRUE(writer.Open(file));
    EXPECT_TRUE(writer.Write(bytes));
    return writer;
}

// The days ended since the last look, as a job takes them.
std::vector<DayCommits::Outcome> Ended(DayCommits& commits)
{
    std::vector<DayCommits::Outcome> ended;
    commits.TakeEnded(ended);
    return ended;
}

// Every day handed over, once ended, as a job takes them at its end.
std::vector<DayCommits::Outcome> Finish(DayCommits& commits)
{
    std::vector<DayCommits::Outcome> ended;
    commits.Finish(ended);
    return ended;
}

// Many days handed over while earlier ones are still being flushed end in
// the order they came, each under its name; a file that cannot be put in
// place ends as failed in its turn and leaves the old day as it was.
TEST(DayCommits, DaysEndInTheOrderTheyCameAndAFailedOneKeepsItsOldFile)
{
    TempDir dir;
    kestra::test::WriteFile(dir / "20240117", "old");
    std::filesystem::create_directory(dir / "20240130");  // no file can take a folder's place
    std::vector<DayCommits::Outcome> ended;
    {
        DayCommits commits;
        for (std::int32_t day = 20240101; day <= 20240140; ++day) {
            commits.Add(day, WrittenDay(dir / std::to_string(day), "day " + std::to_string(day)));
            for (const auto& e : Ended(commits))
                ended.push_back(e);
        }
        for (const auto& e : Finish(commits))
            ended.push_back(e);
        EXPECT_TRUE(Finish(commits).empty());
    }
    ASSERT_EQ(ended.size(), 40u);
    for (std::size_t i = 0; i < ended.size(); ++i) {
        const std::int32_t day = 20240101 + static_cast<std::int32_t>(i);
        EXPECT_EQ(ended[i].day, day);
        EXPECT_EQ(ended[i].committed, day != 20240130) << day;
        if (day != 20240130) {
            EXPECT_EQ(ReadFile(dir / std::to_string(day)), "day " + std::to_string(day));
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "20240130"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 40);
}

// A job whose days come faster than the disk takes them holds only a few
// files open at a time: a job of many days under a small limit of open
// files puts every day in place.
TEST(DayCommits, ManyDaysHoldOnlyAFewFilesOpen)
{
    TempDir dir;
    int open = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++open;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(open + 48);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<DayCommits::Outcome> ended;
    {
        DayCommits commits;
        for (std::int32_t day = 1; day <= 400; ++day) {
            commits.Add(day, WrittenDay(dir / std::to_string(day), std::string(4096, 'x')));
            for (const auto& e : Ended(commits))
                ended.push_back(e);
        }
        for (const auto& e : Finish(commits))
            ended.push_back(e);
    }
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_EQ(ended.size(), 400u);
    for (const auto& e : ended)
        EXPECT_TRUE(e.committed) << e.day;
}

// A day that comes alone, with no more behind it for a while (a slow
// server), is put in place without waiting for a batch to fill or for the
// job's end.
TEST(DayCommits, ADayThatComesAloneIsPutInPlaceWithoutWaitingForMore)
{
    TempDir dir;
    DayCommits commits;
    commits.Add(20240105, WrittenDay(dir / "20240105", "alone"));
    std::vector<DayCommits::Outcome> ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ended.empty() && std::chrono::steady_clock::now() < deadline) {
        ended = Ended(commits);
        if (ended.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].day, 20240105);
    EXPECT_TRUE(ended[0].committed);
    EXPECT_EQ(ReadFile(dir / "20240105"), "alone");
}

}  // namespace
}  // namespace kestra::zivozarivid
