#include "zivozarivid/DayCommits.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <string>
#include <sys/resource.h>
#include <sys/statfs.h>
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

// Both ways of putting the days on disk.
class DayCommitsTest : public ::testing::TestWithParam<DayFlush> {};

INSTANTIATE_TEST_SUITE_P(Ways, DayCommitsTest, ::testing::Values(DayFlush::EachFile, DayFlush::FileSystem),
                         [](const auto& info) {
                             return std::string(info.param == DayFlush::EachFile ? "EachFile" : "FileSystem");
                         });

// Many days handed over while earlier ones are still being flushed end in
// the order they came, each under its name; a file that cannot be put in
// place ends as failed in its turn and leaves the old day as it was.
TEST_P(DayCommitsTest, DaysEndInTheOrderTheyCameAndAFailedOneKeepsItsOldFile)
{
    TempDir dir;
    kestra::test::WriteFile(dir / "20240117", "old");
    std::filesystem::create_directory(dir / "20240130");  // no file can take a folder's place
    std::vector<DayCommits::Outcome> ended;
    {
        DayCommits commits(dir.path(), GetParam());
        for (std::int32_t day = 20240101; day <= 20240140; ++day) {
            commits.Add(day, WrittenDay(dir / std::to_string(day), "day " + std::to_string(day)));
            for (const auto& e : commits.Ended())
                ended.push_back(e);
        }
        for (const auto& e : commits.Finish())
            ended.push_back(e);
        EXPECT_TRUE(commits.Finish().empty());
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
TEST_P(DayCommitsTest, ManyDaysHoldOnlyAFewFilesOpen)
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
        DayCommits commits(dir.path(), GetParam());
        for (std::int32_t day = 1; day <= 400; ++day) {
            commits.Add(day, WrittenDay(dir / std::to_string(day), std::string(4096, 'x')));
            for (const auto& e : commits.Ended())
                ended.push_back(e);
        }
        for (const auto& e : commits.Finish())
            ended.push_back(e);
    }
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_EQ(ended.size(), 400u);
    for (const auto& e : ended)
        EXPECT_TRUE(e.committed) << e.day;
}

// The way follows the file system the folder is on: the whole file system
// at once on a local disk's, each file by itself where that is not known
// to put every file on disk.
TEST(DayCommits, TheWayFollowsTheFileSystem)
{
    TempDir dir;
    struct statfs fs {};
    ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
    if (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC) {
        EXPECT_EQ(DayFlushFor(dir.path()), DayFlush::FileSystem);
    }
    EXPECT_EQ(DayFlushFor("/proc"), DayFlush::EachFile);
    EXPECT_EQ(DayFlushFor(dir / "missing"), DayFlush::EachFile);
}

}  // namespace
}  // namespace kestra::zivozarivid
