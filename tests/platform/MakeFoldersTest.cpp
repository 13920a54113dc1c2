#include "platform/MakeFolders.h"

#include "platform/AtomicFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace {

using kestra::test::TempDir;
using kestra::test::WriteFile;
namespace platform = kestra::platform;

// Folders made down from the first one there, a folder already there taken
// as it is, with or without a closing separator; a file on the way, or a
// folder that cannot be looked at, refuses with its own reason, never with
// that of a later call.
TEST(MakeFolders, MakesTheMissingFoldersAndTellsTheReasonOfTheCallThatFailed)
{
    TempDir dir;
    std::error_code ec;
    EXPECT_TRUE(platform::MakeFolders(dir / "ALL_TRADES/TQBR/SBER/1 minute", ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "ALL_TRADES/TQBR/SBER/1 minute"));
    EXPECT_TRUE(platform::MakeFolders(dir / "ALL_TRADES/TQBR/SBER/1 minute", ec));
    EXPECT_TRUE(platform::MakeFolders((dir / "ALL_TRADES/TQBR/GAZP/").string(), ec));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "ALL_TRADES/TQBR/GAZP"));
    EXPECT_FALSE(ec);

    WriteFile(dir / "file", "");
    EXPECT_FALSE(platform::MakeFolders(dir / "file/below", ec));
    EXPECT_EQ(ec, std::errc::not_a_directory);
    EXPECT_FALSE(platform::MakeFolders(dir / "file", ec));
    EXPECT_EQ(ec, std::errc::not_a_directory);

    // A folder above that cannot be looked into: its own reason.
    std::filesystem::create_directory(dir / "closed");
    std::filesystem::permissions(dir / "closed", std::filesystem::perms::none);
    if (std::filesystem::exists(dir / "closed/x", ec) || ec) {
        EXPECT_FALSE(platform::MakeFolders(dir / "closed/x/y", ec));
        EXPECT_EQ(ec, std::errc::permission_denied);
    }
    std::filesystem::permissions(dir / "closed", std::filesystem::perms::owner_all);
}

// A folder flushed, and one that cannot be, with the reason.
TEST(FlushFolder, TellsWhyAFolderCannotBeFlushed)
{
    TempDir dir;
    std::error_code ec;
    EXPECT_TRUE(platform::FlushFolder(dir.path(), &ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(platform::FlushFolder(dir / "missing", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

}  // namespace
