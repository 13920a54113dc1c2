#include "platform/AtomicFile.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;
namespace platform = kestra::platform;

int Entries(const std::filesystem::path& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile)
{
    TempDir dir;
    WriteFile(dir / "f", std::string(5000, 'o'));
    const std::string bytes("new\0bytes\n", 10);
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "f", bytes));
    EXPECT_EQ(ReadFile(dir / "f"), bytes);
    EXPECT_EQ(Entries(dir.path()), 1);
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "g", ""));
    EXPECT_EQ(ReadFile(dir / "g"), "");
}

TEST(AtomicFile, PrivateModeGivesOwnerOnlyFile)
{
    TempDir dir;
    WriteFile(dir / "secret", "old");
    ::chmod((dir / "secret").c_str(), 0644);
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "secret", "pw", platform::kPrivateFileMode));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, FailureKeepsTheOldFile)
{
    TempDir dir;
    WriteFile(dir / "f", "old");
    ::chmod(dir.path().c_str(), 0500);
    std::error_code ec;
    const bool ok = platform::WriteFileAtomically(dir / "f", "new", platform::kNormalFileMode, &ec);
    ::chmod(dir.path().c_str(), 0700);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_FALSE(ok);
        EXPECT_EQ(ec, std::errc::permission_denied);
        EXPECT_EQ(ReadFile(dir / "f"), "old");
    }
    EXPECT_EQ(Entries(dir.path()), 1);
}

TEST(AtomicFile, ReadWholeFileReportsWhy)
{
    TempDir dir;
    std::error_code ec;
    EXPECT_FALSE(platform::ReadWholeFile(dir / "none", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    const std::string big(200000, 'z');
    WriteFile(dir / "big", big);
    EXPECT_EQ(platform::ReadWholeFile(dir / "big", &ec), big);
    EXPECT_FALSE(ec);
    // A pipe is never waited on, a folder never read.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(platform::ReadWholeFile(dir / "pipe", &ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
    EXPECT_FALSE(platform::ReadWholeFile(dir.path(), &ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
}

// A process ended between writing a temporary file and renaming it leaves
// that file. Only files named exactly as the saves name them, for targets
// the caller takes, by a process that has ended, last written longer ago than
// the caller's age, are removed: never the targets themselves, a file of a
// running save, a fresh one (its writer may be on another machine that shares
// the folder), a folder or link of that name, or anyone else's file.
TEST(AtomicFile, LeftoverTemporariesOfEndedProcessesAreRemovedAndNothingElse)
{
    TempDir dir;
    // No process has a number above the system's largest.
    const std::string ended = std::to_string(std::stol(ReadFile("/proc/sys/kernel/pid_max")) + 1);
    const std::string running = std::to_string(::getpid());
    const std::vector<std::string> removed{".20240110.tmp-" + ended + "-0", ".20240113.tmp-" + ended + "-17"};
    const std::vector<std::string> kept{
        "20240110",
        ".20240110.tmp-" + running + "-0",
        ".20240110.tmp-" + ended + "-",
        ".20240110.tmp-" + ended + "-0x",
        ".20240110.tmp-" + ended + "-0.bak",
        ".20240110.tmp-" + ended,
        ".20240110.tmp--0",
        ".20240110.tmp-abc-0",
        ".20240110.tmp-0-0",
        ".20240110.tmp-000" + ended + "-0",
        ".20240110.tmp-" + ended + "-00",
        ".20240110.tmp-" + ended + "-007",
        ".20240110.tmp-99999999999999999999-0",
        ".20240110.TMP-" + ended + "-0",
        "20240110.tmp-" + ended + "-0",
        "x.20240110.tmp-" + ended + "-0",
        ".2024011.tmp-" + ended + "-0",
        ".notes.tmp-" + ended + "-0",
        "notes.txt",
    };
    const std::string fresh = ".20240114.tmp-" + ended + "-2";
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const auto& name : removed) {
        WriteFile(dir / name, "day");
        std::filesystem::last_write_time(dir / name, old);
    }
    for (const auto& name : kept) {
        WriteFile(dir / name, "kept");
        std::filesystem::last_write_time(dir / name, old);
    }
    WriteFile(dir / fresh, "kept");
    std::filesystem::create_directory(dir / (".20240111.tmp-" + ended + "-0"));
    WriteFile(dir / "outside", "outside");
    std::filesystem::last_write_time(dir / "outside", old);
    std::filesystem::create_symlink(dir / "outside", dir / (".20240112.tmp-" + ended + "-0"));

    const auto found = platform::RemoveLeftoverTemporaries(
        dir.path(),
        [](std::string_view name) {
            return name.size() == 8 && name.find_first_not_of("0123456789") == std::string_view::npos;
        },
        std::chrono::minutes(1));
    std::vector<std::string> names;
    for (const auto& f : found) {
        names.push_back(f.name);
        EXPECT_TRUE(f.removed) << f.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, removed);
    for (const auto& name : removed)
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept)
        EXPECT_EQ(ReadFile(dir / name), "kept") << name;
    EXPECT_EQ(ReadFile(dir / fresh), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(dir / (".20240111.tmp-" + ended + "-0")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / (".20240112.tmp-" + ended + "-0")));
    EXPECT_EQ(ReadFile(dir / "outside"), "outside");
}

// A content written piece by piece replaces the old one only at the
// commit; until then the folder shows the old file alone, and a writer
// dropped, failed or refused leaves it and nothing else.
TEST(AtomicFile, AWriterReplacesTheFileAtItsCommitOnly)
{
    TempDir dir;
    WriteFile(dir / "f", "old");
    {
        platform::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(dir / "f"));
        EXPECT_TRUE(writer.Write("new "));
        EXPECT_TRUE(writer.Write(std::string(100'000, 'b')));
        EXPECT_EQ(Entries(dir.path()), 1);
        EXPECT_TRUE(writer.Sync());
        EXPECT_EQ(ReadFile(dir / "f"), "old");
        EXPECT_EQ(Entries(dir.path()), 1);
        EXPECT_TRUE(writer.Commit());
        EXPECT_FALSE(writer.IsOpen());
    }
    EXPECT_EQ(ReadFile(dir / "f"), "new " + std::string(100'000, 'b'));
    EXPECT_EQ(Entries(dir.path()), 1);

    {
        platform::AtomicFileWriter dropped;
        ASSERT_TRUE(dropped.Open(dir / "f"));
        dropped.Write("never");
        platform::AtomicFileWriter moved = std::move(dropped);
        EXPECT_TRUE(moved.IsOpen());
    }
    EXPECT_EQ(ReadFile(dir / "f"), "new " + std::string(100'000, 'b'));
    EXPECT_EQ(Entries(dir.path()), 1);

    // A folder in the target's place cannot be replaced by a file.
    std::filesystem::create_directory(dir / "d");
    WriteFile(dir / "d" / "inside", "kept");
    platform::AtomicFileWriter refused;
    ASSERT_TRUE(refused.Open(dir / "d"));
    refused.Write("x");
    EXPECT_FALSE(refused.Commit());
    EXPECT_TRUE(refused.Error());
    EXPECT_EQ(ReadFile(dir / "d" / "inside"), "kept");
    EXPECT_EQ(Entries(dir.path()), 2);

    platform::AtomicFileWriter nowhere;
    EXPECT_FALSE(nowhere.Open(dir / "missing" / "f"));
    EXPECT_TRUE(nowhere.Error());
    EXPECT_FALSE(nowhere.Write("x"));
    EXPECT_FALSE(nowhere.Commit());
}

// A new file takes its name only where there is none: one another program
// made there meanwhile stays as it is, and nothing else is left.
TEST(AtomicFile, ANewFileTakesOnlyAFreeName)
{
    TempDir dir;
    {
        platform::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(dir / "f"));
        EXPECT_TRUE(writer.Write("mine"));
        EXPECT_TRUE(writer.Sync());
        EXPECT_TRUE(writer.CommitNew());
        EXPECT_FALSE(writer.IsOpen());
    }
    EXPECT_EQ(ReadFile(dir / "f"), "mine");

    platform::AtomicFileWriter late;
    ASSERT_TRUE(late.Open(dir / "g"));
    EXPECT_TRUE(late.Write("late"));
    EXPECT_TRUE(late.Sync());
    WriteFile(dir / "g", "theirs");
    EXPECT_FALSE(late.CommitNew());
    EXPECT_EQ(late.Error(), std::errc::file_exists);
    EXPECT_EQ(ReadFile(dir / "g"), "theirs");
    EXPECT_EQ(Entries(dir.path()), 2);
}

}  // namespace
