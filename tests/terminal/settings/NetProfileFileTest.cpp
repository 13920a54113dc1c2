// The "*.netprof" file as the network-profile dialog writes and reads it:
// exact bytes, the reader's tolerance, the caption and the enabling of the
// proxy controls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Cp1251.h"
#include "terminal/core/NetProfile.h"
#include "terminal/settings/NetProfileFile.h"
#include "tests/common/TestSupport.h"

namespace kestra::settings {
namespace {

// A profile with every field set, shared by the tests below. In the server list "," separates
// servers and "#" separates the addresses of one server; proxy kind 3 is the one written as
// SOCKS5.
SNetProfileFields Socks5Profile()
{
    SNetProfileFields f;
    f.timeout = 30;
    f.servers = "a:1000#b:1000,c";
    f.reserveServers = "r1:2000";
    f.archiveServer = "arc:3000";
    f.proxyHost = "proxy.local";
    f.proxyPort = 1080;
    f.proxyAuth = true;
    f.proxyUser = "alice";
    f.proxyPassword = "s3cret";
    f.proxyKind = 3;
    return f;
}

// Sections "Network" then "Proxy", keys in name order, LF line ends, an
// empty line after each section.
constexpr const char* kSocks5Bytes = "[Network]\n"
                                     "ReserveServers=r1:2000\n"
                                     "ServerArc=arc:3000\n"
                                     "Servers=a:1000#b:1000,c\n"
                                     "Timeout=30\n"
                                     "\n"
                                     "[Proxy]\n"
                                     "Auth=on\n"
                                     "Host=proxy.local\n"
                                     "Password=s3cret\n"
                                     "Port=1080\n"
                                     "Type=SOCKS5\n"
                                     "User=alice\n"
                                     "\n";

TEST(NetProfileFile, WritesTheExactBytesAndReadsEveryFieldBack)
{
    EXPECT_EQ(NetProfileText(Socks5Profile()), kSocks5Bytes);
    SNetProfileFields back;
    // The fallback timeout 5 differs from the 30 in the text, so reading 30 back shows that the
    // file's value wins.
    ParseNetProfileFields(kSocks5Bytes, 5, back);
    EXPECT_EQ(back, Socks5Profile());
}

TEST(NetProfileFile, NoProxyWritesAnEmptyTypeAndKeepsTheProxyFields)
{
    // Only the user and the password are set, so the other values in the text are the struct's
    // defaults: timeout 5, port 3128, no authentication. The credentials are written even though
    // Auth is off and Type is empty.
    SNetProfileFields f;
    f.proxyUser.assign(1, 'u');
    f.proxyPassword.assign(1, 'p');
    EXPECT_EQ(NetProfileText(f), "[Network]\nReserveServers=\nServerArc=\nServers=\nTimeout=5\n\n"
                                 "[Proxy]\nAuth=off\nHost=\nPassword=p\nPort=3128\nType=\nUser=u\n\n");
}

TEST(NetProfileFile, TheFileIsForItsOwnerOnlyAndLoadsBack)
{
    kestra::test::TempDir dir;
    const auto file = dir.path() / "my.profile.netprof";
    ASSERT_EQ(SaveNetProfileFile(file, Socks5Profile()), NetProfileIo::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits. 0600 lets
    // the owner read and write and gives nobody else access to a file that holds the proxy
    // password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SNetProfileFields back;
    ASSERT_EQ(LoadNetProfileFile(file, 5, back), NetProfileIo::Ok);
    EXPECT_EQ(back, Socks5Profile());
    // A missing file is reported as CannotOpen, not read as an empty profile.
    EXPECT_EQ(LoadNetProfileFile(dir.path() / "none.netprof", 5, back), NetProfileIo::CannotOpen);
    // The session's reader takes the same file.
    SNetProfile session;
    ASSERT_EQ(ReadNetProfile(file, session), NetProfileStatus::Ok);
    EXPECT_EQ(session.proxyType, ::ProxyType::Socks5);
    EXPECT_TRUE(session.PassesCredentials());
    // "a:1000#b:1000" counts as one server with two addresses, so Servers supplies two entries of
    // the three.
    ASSERT_EQ(session.servers.size(), 3u);
    EXPECT_EQ(session.servers[0].addresses, (std::vector<std::string>{"a:1000", "b:1000"}));
}

TEST(NetProfileFile, ReaderTolerance)
{
    struct Case {
        const char* text;
        int timeout;
        int port;
        bool auth;
        int kind;
    };
    // Each row is read with fallback timeout 7. CRLF and lone CR both end a line, and type names
    // and "on" match in either case, but "yes" does not turn Auth on. A zero timeout gives 7; a
    // zero, empty or non-numeric port gives 3128; an unknown type gives kind 0. In the last row
    // the Timeout before any section and the one after ";" are ignored, the later of the two
    // duplicates wins with 2, and the line "x" without "=" is skipped.
    const Case cases[] = {
        {"[Proxy]\r\nType=socks5\r\nAuth=ON\r\n", 7, 3128, true, 3},
        {"[Proxy]\rAuth=yes\rType=http11\rPort=0\r", 7, 3128, false, 4},
        {"[Network]\nTimeout=0\n[Proxy]\nPort=\nType=ftp\n", 7, 3128, false, 0},
        {"[Network]\nTimeout= 12 \n[Proxy]\nPort=abc\nType=SOCKS4A\n", 12, 3128, false, 2},
        {"Timeout=99\n[Network]\n;Timeout=98\nTimeout=1\nTimeout=2\n[Proxy]\nPort=81\nx\n", 2, 81, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh struct for each row, so that no value read from the row before can pass for a
        // default.
        SNetProfileFields f;
        ParseNetProfileFields(c.text, 7, f);
        EXPECT_EQ(f.timeout, c.timeout) << c.text;
        EXPECT_EQ(f.proxyPort, c.port) << c.text;
        EXPECT_EQ(f.proxyAuth, c.auth) << c.text;
        EXPECT_EQ(f.proxyKind, c.kind) << c.text;
    }
}

TEST(NetProfileFile, CaptionFromTheFileName)
{
    const std::string cyrillic = W("/p/Документы/Новый.netprof");
    // The name ends at the first dot, not the last, so "my.profile.netprof" gives "my". A name
    // that starts with a dot would come out empty that way and is shown whole, and an empty path
    // gives the placeholder for a new profile.
    const std::pair<std::string, std::string> cases[] = {
        {"/p/NetProfiles/my.profile.netprof", "my"},
        {"/p/.hidden.netprof", ".hidden.netprof"},
        {"plain", "plain"},
        {cyrillic, W("Новый")},
        {"", W("<новый>")},
    };
    for (const auto& [path, name] : cases) {
        std::string expected = W("Сетевой профиль: ");
        expected.append(name);
        EXPECT_EQ(NetProfileCaption(path), expected) << path;
    }
}

TEST(NetProfileFile, EnablingByProxyKindAndAuthentication)
{
    struct Case {
        int kind;
        bool auth;
        bool address, authBox, user;
    };
    // Kind 0 disables everything, even with authentication set. Kinds 1 and 2 enable only the
    // address, whatever the flag says. Kinds 3 and 4 also enable the authentication box, and the
    // user fields once that box is on.
    const Case cases[] = {
        {0, false, false, false, false}, {0, true, false, false, false}, {1, true, true, false, false},
        {2, true, true, false, false},   {3, false, true, true, false},  {3, true, true, true, true},
        {4, false, true, true, false},   {4, true, true, true, true},
    };
    for (const Case& c : cases) {
        const NetProfileEnabling e = NetProfileEnablingFor(c.kind, c.auth, false);
        EXPECT_EQ(e, (NetProfileEnabling{c.address, c.authBox, c.user, false})) << c.kind << " " << c.auth;
    }
    // The file commands follow the third argument alone here: they are enabled even with no proxy
    // chosen.
    EXPECT_TRUE(NetProfileEnablingFor(0, false, true).fileCommands);
}

TEST(NetProfileFile, ANewProfileKeepsTheProxyAddressAndCredentials)
{
    SNetProfileFields f = Socks5Profile();
    StartNewNetProfile(f, 9);
    // Starting from the full profile makes each kept field visible: the proxy host, port, user and
    // password stay, and so do the reserve servers. The timeout comes from the argument, 9, not
    // from the old 30.
    SNetProfileFields expected = Socks5Profile();
    expected.servers.clear();
    expected.archiveServer.clear();
    expected.proxyKind = 0;
    expected.proxyAuth = false;
    expected.timeout = 9;
    EXPECT_EQ(f, expected);
}

}  // namespace
}  // namespace kestra::settings
