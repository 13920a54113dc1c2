/*
 * Checks the count of days from 1 January 2000 against a plain walk through the calendar, then how
 * the temporary folder is chosen from the environment. The folder tests steer TempFolder and
 * TempFolderName through XDG_RUNTIME_DIR and TMPDIR. Both variables belong to the whole process,
 * so the runtime one is saved before it is changed and put back after the calls.
 */
#include "platform/Calendar.h"
#include "platform/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/TestSupport.h"

using namespace kestra::platform;

TEST(Calendar, EveryDayFrom2000To2100RoundTrips)
{
    // Runs on across months and years without a reset: 1 January 2000 is 0, 29 February is 59 and
    // 1 March is 60.
    std::int64_t expected = 0;
    for (int y = 2000; y <= 2100; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= DaysInMonth(y, m); ++d, ++expected) {
                ASSERT_EQ(DaysFrom2000(y, m, d), expected) << y << "-" << m << "-" << d;
                auto c = DateFromDays(expected);
                ASSERT_EQ(c.year, y);
                ASSERT_EQ(c.month, m);
                ASSERT_EQ(c.day, d);
            }
}

TEST(Calendar, LeapRules)
{
    // 2000 divides by 400 and has a 29 February between the two dates, hence 2; 2100 divides by
    // 100 but not by 400, hence 1.
    EXPECT_EQ(DaysFrom2000(2000, 3, 1) - DaysFrom2000(2000, 2, 28), 2);
    EXPECT_EQ(DaysFrom2000(2100, 3, 1) - DaysFrom2000(2100, 2, 28), 1);
    EXPECT_EQ(DaysFrom2000(1999, 12, 31), -1);
}

TEST(TempFolder, CreatedPrivateUnderTmpdir)
{
    kestra::test::TempDir tmp;
    const char* oldXdg = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because the pointer from getenv may not outlive the changes to the environment
    // below.
    std::string savedXdg = oldXdg ? oldXdg : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.path().c_str(), 1);
    auto dir = TempFolder();
    ASSERT_TRUE(dir);
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Under TMPDIR a folder of its own is made, while a runtime folder is used as it stands.
    EXPECT_EQ(dir->parent_path(), tmp.path());
    if (oldXdg) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    unsetenv("TMPDIR");
}

TEST(TempFolder, ARuntimeFolderOfAnotherUserIsRefused)
{
    kestra::test::TempDir tmp;
    std::filesystem::path other = tmp.path() / "other";
    std::filesystem::create_directory(other);
    ::chmod(other.c_str(), 0700);
    // Only root can give a folder away; any other user takes the root folder, which normally
    // belongs to root.
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(other.c_str(), 4242, 4242), 0);
    else
        other = "/";
    const char* oldXdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
    std::string error;
    const auto dir = TempFolder(&error);
    // The same call with a folder of the user's own shows that the refusal came from the owner.
    setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    const auto own = TempFolder();
    if (oldXdg)
        setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(dir);
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    EXPECT_EQ(own, tmp.path());
}

// The name made without memory is the folder's, under either variable, a
// fallback folder named with a separator at its end included; a buffer too
// small for it gets none.
TEST(TempFolder, TheNameMadeWithoutMemoryIsTheFolders)
{
    kestra::test::TempDir tmp;
    const char* oldXdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    char name[4096];
    unsetenv("XDG_RUNTIME_DIR");
    for (const std::string& base : {tmp.path().string(), tmp.path().string() + "/"}) {
        SCOPED_TRACE(base);
        setenv("TMPDIR", base.c_str(), 1);
        ASSERT_TRUE(TempFolderName(name, sizeof name));
        // TempFolder returns an optional, and an empty one equals no path, so a failure there
        // shows here too.
        EXPECT_EQ(std::filesystem::path(name), TempFolder());
        EXPECT_EQ(std::filesystem::path(name).parent_path(), tmp.path());
    }
    unsetenv("TMPDIR");
    setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    ASSERT_TRUE(TempFolderName(name, sizeof name));
    EXPECT_EQ(std::filesystem::path(name), tmp.path());
    // A size equal to the length leaves no room for the closing zero: a name of 9 characters needs
    // 10 bytes.
    EXPECT_FALSE(TempFolderName(name, tmp.path().string().size()));
    if (oldXdg)
        setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(TestEnvironment, CTestGivesTheTreePaths)
{
    ASSERT_NE(std::getenv("KESTRA_SOURCE_DIR"), nullptr);
    ASSERT_NE(std::getenv("KESTRA_BINARY_DIR"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(kestra::test::SourceDir() / "CMakeLists.txt"));
}
