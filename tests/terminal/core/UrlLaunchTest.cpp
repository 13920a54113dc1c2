/*
 * Checks that OpenUrlInBrowser hands http and https addresses to a program launcher, turns the
 * others away before any launch, and passes on the launcher's failure. FakeLauncher records the
 * argument lists for the address table, while the last test starts real programs through
 * SpawnLauncher.
 */
#include "terminal/core/UrlLaunch.h"

#include <gtest/gtest.h>

namespace {

class FakeLauncher : public kestra::IProgramLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override
    {
        calls.push_back(argv);
        return result;
    }
    std::vector<std::vector<std::string>> calls;
    bool result = true;
};

TEST(UrlLaunch, OnlyHttpAndHttpsAddressesAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org/help/index.asp?page=nastr.html^6-5", true},
        {"https://example.org", true},
        {"HTTPS://Example.org/a;b&c$(d)", true},  // no shell: metacharacters are harmless
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"http://", false},
        {"http:///path", false},
        {"http://a b", false},
        {"http://a\nb", false},
        {"-http://a", false},
        {"", false},
        {"example.org", false},
    };
    for (const auto& [address, opened] : cases) {
        FakeLauncher launcher;
        EXPECT_EQ(OpenUrlInBrowser(address, launcher), opened) << address;
        if (opened) {
            ASSERT_EQ(launcher.calls.size(), 1u);
            // The address travels as one argument of its own, unchanged even in its letter case.
            EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"xdg-open", address}));
        } else {
            EXPECT_TRUE(launcher.calls.empty()) << address;
        }
    }
}

TEST(UrlLaunch, LauncherFailureIsReported)
{
    FakeLauncher launcher;
    launcher.result = false;
    EXPECT_FALSE(OpenUrlInBrowser("http://example.org", launcher));
}

TEST(UrlLaunch, SpawnLauncherStartsByArgumentVector)
{
    kestra::SpawnLauncher launcher;
    // Needs the standard `true` utility on the search path; it ignores its arguments.
    EXPECT_TRUE(launcher.Launch({"true", "a b; false"}));
    EXPECT_FALSE(launcher.Launch({"kestra-no-such-program-here"}));
    // An empty list names no program, so it must fail.
    EXPECT_FALSE(launcher.Launch({}));
}

}  // namespace
