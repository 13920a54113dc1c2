#include "platform/AtomicFile.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
}

// Files written for a later flush are whole on return; the flush reports a
// file that is not there.
TEST(AtomicFile, BatchWrittenFilesFlushTogether)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    const std::vector<std::filesystem::path> files{dir / "a", dir / "sub" / "b", dir / "c"};
    for (const auto& file : files)
        ASSERT_TRUE(platform::WriteFileAtomically(file, file.filename().string() + "-bytes", platform::kNormalFileMode,
                                                  nullptr, false));
    EXPECT_EQ(ReadFile(dir / "sub" / "b"), "b-bytes");
    const auto flush = [](const std::vector<std::filesystem::path>& batch) {
        platform::FileFlusher flusher;
        for (const auto& file : batch)
            flusher.Add(file);
        return flusher.Finish();
    };
    EXPECT_TRUE(flush(files));
    EXPECT_TRUE(flush({}));
    EXPECT_FALSE(flush({dir / "a", dir / "missing"}));
}

// The flusher reports a file it could not put on disk, whether it was handed
// over while the flusher ran or after it had finished; a fault stays reported.
TEST(AtomicFile, FlusherReportsAFileItCouldNotPutOnDisk)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    {
        platform::FileFlusher flusher;
        for (const auto& file : {dir / "a", dir / "sub" / "b"}) {
            ASSERT_TRUE(platform::WriteFileAtomically(file, "bytes", platform::kNormalFileMode, nullptr, false));
            flusher.Add(file);
        }
        EXPECT_TRUE(flusher.Finish());
        EXPECT_TRUE(flusher.Finish());
        flusher.Add(dir / "a");
        EXPECT_TRUE(flusher.Finish());
        flusher.Add(dir / "missing");
        EXPECT_FALSE(flusher.Finish());
    }
    {
        platform::FileFlusher flusher;
        flusher.Add(dir / "missing");
        flusher.Add(dir / "a");
        EXPECT_FALSE(flusher.Finish());
    }
    platform::FileFlusher unused;  // ends without a file or a Finish
}

}  // namespace
