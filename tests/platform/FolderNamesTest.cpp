/*
 * Checks that a folder's entries come back as bare names, and that a folder that cannot be read
 * gives an empty list with a reason. Each test builds its entries in a temporary folder of its
 * own. Longer listings pass through Sorted before they are compared, since a folder is read in no
 * set order.
 */
#include "platform/FolderNames.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kestra::test::TempDir;
using kestra::test::WriteFile;
namespace platform = kestra::platform;

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry by its name, hidden ones, folders and links among them; never
// "." or "..".
TEST(FolderNames, NamesEveryEntryOfTheFolder)
{
    TempDir dir;
    WriteFile(dir / "20240110", "day");
    WriteFile(dir / ".20240111.tmp-7-0", "part");
    WriteFile(dir / "Папка.ini", "");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("20240110", dir / "link");
    std::error_code ec;
    // Sorted by byte: the dot comes before digits, digits before Latin letters, and the UTF-8
    // bytes of Cyrillic last.
    EXPECT_EQ(Sorted(platform::FolderNames(dir.path(), &ec)),
              (std::vector<std::string>{".20240111.tmp-7-0", "20240110", "link", "sub", "Папка.ini"}));
    EXPECT_FALSE(ec);
    // An empty folder gives the same list as a failed read; only the error code tells them apart.
    EXPECT_EQ(platform::FolderNames(dir / "sub", &ec), std::vector<std::string>{});
    EXPECT_FALSE(ec);
}

// A folder that cannot be read names nothing and says why.
TEST(FolderNames, AFolderThatCannotBeReadNamesNothing)
{
    TempDir dir;
    WriteFile(dir / "file", "");
    struct Case {
        std::filesystem::path folder;
        std::errc why;
    };
    for (const Case& c : {Case{dir / "missing", std::errc::no_such_file_or_directory},
                          Case{dir / "file", std::errc::not_a_directory}}) {
        SCOPED_TRACE(c.folder.string());
        // New for each case, so the reason of an earlier one cannot pass for this one's.
        std::error_code ec;
        EXPECT_EQ(platform::FolderNames(c.folder, &ec), std::vector<std::string>{});
        EXPECT_EQ(ec, std::make_error_code(c.why));
        EXPECT_EQ(platform::FolderNames(c.folder), std::vector<std::string>{});
    }
}

}  // namespace
