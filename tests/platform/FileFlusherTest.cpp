#include "platform/FileFlusher.h"

#include "platform/AtomicFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
namespace platform = kestra::platform;

// Files handed to the flusher as they are written: Finish reports whether
// every one reached the disk, and a flusher left unfinished finishes itself.
TEST(AtomicFile, TheFlusherPutsFilesOnDiskBesideTheWriter)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    {
        platform::FileFlusher flusher;
        for (const auto& file : {dir / "a", dir / "sub" / "b", dir / "c"}) {
            ASSERT_TRUE(platform::WriteFileAtomically(file, "bytes", platform::kNormalFileMode, nullptr, false));
            flusher.Add(file);
        }
        EXPECT_TRUE(flusher.Finish());
        EXPECT_TRUE(flusher.Finish());
    }
    {
        platform::FileFlusher flusher;
        flusher.Add(dir / "a");
        flusher.Add(dir / "missing");
        EXPECT_FALSE(flusher.Finish());
    }
    {
        platform::FileFlusher unfinished;
        unfinished.Add(dir / "c");
    }
    platform::FileFlusher idle;
    EXPECT_TRUE(idle.Finish());
    EXPECT_EQ(ReadFile(dir / "sub" / "b"), "bytes");
}

}  // namespace
