/*
 * Checks how the text of a network profile turns into server groups, ports, a timeout and proxy
 * settings, and what loading a profile leaves on disk and in the journal. The parsing tests work
 * on strings alone, through ParseNetProfile and the smaller parsers for groups and addresses. The
 * loading tests go through a Config built on a temporary fixture: it reads the file, parses it,
 * journals refused numbers and, when an archive server is named, writes the archive downloader's
 * settings. A bad number falls back to a default and loading goes on, while a profile without main
 * servers fails.
 */
#include "terminal/core/NetProfile.h"

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

using kestra::test::ConfigFixture;
using kestra::test::ReadFile;
using kestra::test::WriteNew;

// Parses into a fresh list, so a result holds nothing but the groups of this text.
std::vector<SServerGroup> Groups(std::string_view text, int kind = kServerGroupMain)
{
    std::vector<SServerGroup> groups;
    ParseServerGroups(text, groups, kind);
    return groups;
}

// A comma ends a group, and "#" separates the addresses inside one. The number in each expected
// group is its kind, 0 for main and 1 for reserve.
TEST(NetProfile, ServerGroups)
{
    EXPECT_EQ(Groups("a.example:1911#b.example:1911, c.example:1911"),
              (std::vector<SServerGroup>{{"", 0, {"a.example:1911", "b.example:1911"}}, {"", 0, {"c.example:1911"}}}));
    // Blanks and tabs around an address are cut and empty entries dropped, so the stray commas
    // make no groups.
    EXPECT_EQ(Groups(" ,, a ,\tb#c,", kServerGroupReserve),
              (std::vector<SServerGroup>{{"", 1, {"a"}}, {"", 1, {"b", "c"}}}));
    // A group whose addresses are all empty is left out altogether, so no caller meets a group
    // without an address.
    EXPECT_EQ(Groups("#, ##"), std::vector<SServerGroup>{});
    EXPECT_EQ(Groups(""), std::vector<SServerGroup>{});
}

TEST(NetProfile, ServerAddressDefaultsToPort1911)
{
    // A port the profile dialog would refuse (1 to 65535) is no port: 1911.
    const std::tuple<const char*, const char*, int> cases[] = {{"host", "host", 1911},
                                                               {"host:abc", "host", 1911},
                                                               {"host:1911:2", "host", 1911},
                                                               {"h:80", "h", 80},
                                                               {"", "", 1911},
                                                               {"h:0", "h", 1911},
                                                               {"h:65536", "h", 1911},
                                                               {"h:65535", "h", 65535},
                                                               {"h:99999999999999999999", "h", 1911},
                                                               {"h:", "h", 1911},
                                                               {"h:1", "h", 1}};
    // The host ends at the first colon and is kept even when the port is refused. The 20-digit
    // port exceeds 64 bits and must end at 1911 too, not at some wrapped value; 1 and 65535 are
    // the accepted edges.
    for (const auto& [entry, host, port] : cases) {
        const auto a = ParseServerAddress(entry);
        EXPECT_EQ(a.host, host) << entry;
        EXPECT_EQ(a.port, port) << entry;
    }
}

// Blanks are cut at the ends of a value but kept inside it, so the password "p w" keeps its middle
// blank.
TEST(NetProfile, ProfileKeysAreTrimmedAndRead)
{
    SNetProfile p;
    ASSERT_EQ(ParseNetProfile("[Network]\nTimeout= 12 \nServers= s1:1#s2 , s3 \nReserveServers=r1\n"
                              "[Proxy]\nHost= proxy.example \nUser= u \nPassword= p w \n",
                              p),
              NetProfileStatus::Ok);
    EXPECT_EQ(p.timeout, 12);
    // Main and reserve groups share one list, the main ones first; the kind tells them apart.
    EXPECT_EQ(p.servers, (std::vector<SServerGroup>{{"", 0, {"s1:1", "s2"}}, {"", 0, {"s3"}}, {"", 1, {"r1"}}}));
    EXPECT_EQ(p.proxyHost, "proxy.example");
    // The profile has no Port key, so both the text and the number take the default.
    EXPECT_EQ(p.proxyPortText, "3128");
    EXPECT_EQ(p.proxyPort, 3128);
    EXPECT_EQ(p.proxyUser, "u");
    EXPECT_EQ(p.proxyPassword, "p w");
    EXPECT_EQ(p.proxyType, ::ProxyType::None);
    EXPECT_FALSE(p.archiveHost);

    // Parsed into the same record on purpose: the 12 of the first profile must not survive in the
    // second.
    ASSERT_EQ(ParseNetProfile("[Network]\nServers=s\n", p), NetProfileStatus::Ok);
    EXPECT_FALSE(p.timeout);  // the link keeps its own
}

// At login a timeout or port the profile dialog would refuse is not taken:
// the link keeps its own timeout, the proxy port is 3128, and each is named.
TEST(NetProfile, NumbersTheDialogWouldRefuseAreNamedAndNotTaken)
{
    // "named" is the number of notes expected, one for each refused value.
    struct Case {
        const char* timeout;
        const char* port;
        std::size_t named;
    };
    // "1e3" is refused although a floating-point reader would accept it, and a Port key with
    // nothing after it is named as well. 10001 is above the longest timeout taken.
    const Case cases[] = {{"0", "0", 2}, {"abc", "1e3", 2}, {"-7", "65536", 2}, {"10001", "", 2}, {"30", "1080", 0}};
    for (const auto& c : cases) {
        SNetProfile p;
        std::vector<std::string> notes;
        // The notes are an optional last argument; the parse returns Ok with or without them, as a
        // refused number is no failure.
        ASSERT_EQ(ParseNetProfile(std::string("[Network]\nServers=s\nTimeout=") + c.timeout +
                                      "\n[Proxy]\nPort=" + c.port + "\n",
                                  p, &notes),
                  NetProfileStatus::Ok);
        EXPECT_EQ(notes.size(), c.named) << c.timeout;
        if (c.named) {
            EXPECT_FALSE(p.timeout) << c.timeout;
            EXPECT_EQ(p.proxyPort, 3128) << c.port;
            EXPECT_EQ(p.proxyPortText, "3128") << c.port;
            // The notes follow a fixed order, the timeout before the proxy port.
            EXPECT_NE(notes[0].find("Timeout"), std::string::npos) << notes[0];
            EXPECT_NE(notes[1].find("Port"), std::string::npos) << notes[1];
        } else {
            EXPECT_EQ(p.timeout, 30);
            EXPECT_EQ(p.proxyPort, 1080);
        }
    }
}

// A server's port in "Servers" or "ReserveServers" is read by the profile
// dialog's rule for a port (1 to 65535): any other is named once, by the
// key and the host, and the session connects to 1911 there.
TEST(NetProfile, AServerPortTheDialogWouldRefuseIsNamedAndTheDefaultPortTaken)
{
    struct Case {
        const char* port;
        int taken;
        // Holds a %s for the key, since the same note is expected from both server lists.
        const char* line;  // the note; empty: none
    };
    const Case cases[] = {
        {"abc", 1911,
         "Настройки: значение \"abc\" параметра %s/a.example [Network] не является числом, "
         "взято значение по умолчанию 1911"},
        {"0", 1911,
         "Настройки: значение \"0\" параметра %s/a.example [Network] вне пределов от 1 до 65535, "
         "взято значение по умолчанию 1911"},
        {"65536", 1911,
         "Настройки: значение \"65536\" параметра %s/a.example [Network] вне пределов от 1 до 65535, "
         "взято значение по умолчанию 1911"},
        {"99999999999999999999", 1911,
         "Настройки: значение \"99999999999999999999\" параметра %s/a.example [Network] вне пределов от 1 до "
         "65535, взято значение по умолчанию 1911"},
        {"", 1911,
         "Настройки: значение \"\" параметра %s/a.example [Network] не является числом, "
         "взято значение по умолчанию 1911"},
        {"1912", 1912, ""},
    };
    // Each case runs once per key. The other list gets a plain host without a port, which adds no
    // note; for ReserveServers it also supplies the main server without which the parse would
    // fail.
    for (const char* key : {"Servers", "ReserveServers"}) {
        for (const auto& c : cases) {
            const std::string address = std::string("a.example:") + c.port;
            const bool reserve = std::string(key) == "ReserveServers";
            SNetProfile p;
            std::vector<std::string> notes;
            ASSERT_EQ(ParseNetProfile("[Network]\nServers=" + (reserve ? std::string("m.example") : address) +
                                          "\nReserveServers=" + (reserve ? address : std::string("r.example")) + "\n",
                                      p, &notes),
                      NetProfileStatus::Ok);
            std::vector<std::string> expected;
            if (*c.line) {
                char line[512];
                // The wording is converted to the code page first and the key put in afterwards;
                // the key is plain ASCII, so it needs no conversion.
                std::snprintf(line, sizeof line, W(c.line).c_str(), key);
                expected.push_back(line);
            }
            EXPECT_EQ(notes, expected) << key << " " << c.port;
            // The address stays as written; the session's reading of it takes the same port.
            ASSERT_EQ(p.servers.size(), 2u);
            // With one group in each list, the main group is at index 0 and the reserve group at
            // 1.
            EXPECT_EQ(p.servers[reserve ? 1 : 0].addresses, std::vector<std::string>{address});
            EXPECT_EQ(ParseServerAddress(address).port, c.taken) << c.port;
        }
    }

    // At login the profile's reader names it in the journal, by the file.
    ConfigFixture f;
    auto config = f.Make();
    const auto file = f.dir / "NetProfiles/one.netprof";
    WriteNew(file, "[Network]\nServers=a.example:abc\n");
    SNetProfile p;
    // Loading succeeds although the port was refused.
    ASSERT_TRUE(config->LoadNetProfile(file, p));
    EXPECT_EQ(f.data.journal,
              std::vector<std::string>{W("Сетевая настройка one.netprof: Настройки: значение \"abc\" параметра "
                                         "Servers/a.example [Network] не является числом, взято значение по "
                                         "умолчанию 1911")});
}

// The type is matched without regard to case, and one not known, such as "HTTP" without the 11,
// means no proxy. Credentials pass for SOCKS5 and HTTP11 with Auth on, but not for either SOCKS4
// kind. The downloader knows fewer types: each SOCKS kind is written as SOCKS5 and HTTP11 as HTTP.
TEST(NetProfile, ProxyTypeAndAuthMapping)
{
    struct Case {
        const char* type;
        const char* auth;
        ::ProxyType expected;
        bool credentials;
        const char* loaderType;
        const char* loaderAuth;
    };
    const Case cases[] = {
        {"socks4a", "ON", ::ProxyType::Socks4A, false, "SOCKS5", "1"},
        {"SOCKS4", "on", ::ProxyType::Socks4, false, "SOCKS5", "1"},
        {"Socks5", "On", ::ProxyType::Socks5, true, "SOCKS5", "1"},
        {"HTTP11", "off", ::ProxyType::Http11, false, "HTTP", "0"},
        {"http11", "on", ::ProxyType::Http11, true, "HTTP", "1"},
        {"HTTP", "on", ::ProxyType::None, false, "", "0"},
        {"", "on", ::ProxyType::None, false, "", "0"},
    };
    for (const auto& c : cases) {
        SNetProfile p;
        ASSERT_EQ(ParseNetProfile(std::string("[Network]\nServers=s\nServerArc=arc:1\n[Proxy]\nHost=ph\nPort=8080\n"
                                              "User=u\nPassword=pw\nType=") +
                                      c.type + "\nAuth=" + c.auth + "\n",
                                  p),
                  NetProfileStatus::Ok);
        EXPECT_EQ(p.proxyType, c.expected) << c.type;
        EXPECT_EQ(p.PassesCredentials(), c.credentials) << c.type << c.auth;

        // The text is read back through the ini reader, so the checks depend on its values and not
        // on its layout.
        CIniFile loader;
        loader.LoadText(BuildArchiveLoaderIni(p));
        const bool proxy = c.expected != ::ProxyType::None;
        EXPECT_EQ(loader.GetValue("Proxy", "UseProxy"), proxy ? "1" : "0") << c.type;
        EXPECT_EQ(loader.GetValue("Proxy", "ProxyType"), c.loaderType) << c.type;
        // Follows the Auth key and not PassesCredentials: a SOCKS4 proxy with Auth on gives 1 here
        // although its credentials are not passed. Without a proxy it is 0 whatever Auth says.
        EXPECT_EQ(loader.GetValue("Proxy", "ProxyAuth"), c.loaderAuth) << c.type << c.auth;
        EXPECT_EQ(loader.GetValue("Proxy", "ProxyIP"), proxy ? "ph" : "") << c.type;
        EXPECT_EQ(loader.GetValue("Proxy", "ProxyPort"), proxy ? "8080" : "") << c.type;
        // The login and password are written even with Auth off, as the "off" row shows; ProxyAuth
        // carries that difference.
        EXPECT_EQ(loader.GetValue("Proxy", "ProxyLogin"), proxy ? "u" : "") << c.type;
        EXPECT_EQ(loader.GetValue("Proxy", "ProxyPassword"), proxy ? "pw" : "") << c.type;
    }
}

TEST(NetProfile, DownloaderSettingsFileKeyByKeyAndPrivate)
{
    ConfigFixture f;
    std::filesystem::create_directories(f.dir / "tmp");
    const auto profile = f.dir / "NetProfiles/office.netprof";
    // ServerArc has blanks around its colon and a second address after "#". The blanks are cut and
    // the first address is taken, giving arc.example and 8000.
    WriteNew(profile, "[Network]\nServers=a.example\nServerArc=arc.example : 8000 #other:1\n"
                      "[Proxy]\nHost=proxy\nType=SOCKS5\nAuth=on\nUser=bob\nPassword=secret\n");
    auto config = f.Make();
    SNetProfile p;
    ASSERT_TRUE(config->LoadNetProfile(profile, p));
    EXPECT_EQ(p.archiveHost, "arc.example");
    EXPECT_EQ(p.archivePort, "8000");

    // Written by LoadNetProfile itself; the test makes no separate call for it.
    const auto file = f.dir / "tmp/KestraArchiveLoader.ini";
    CIniFile written;
    written.LoadText(ReadFile(file));
    // The complete content: comparing whole maps makes an extra section or key fail as surely as a
    // missing one. The proxy port is the default 3128, as the profile names none.
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"Network", {{"HID", "102"}, {"IP", "arc.example"}, {"Port", "8000"}}},
        {"Proxy",
         {{"UseProxy", "1"},
          {"ProxyType", "SOCKS5"},
          {"ProxyIP", "proxy"},
          {"ProxyPort", "3128"},
          {"ProxyAuth", "1"},
          {"ProxyLogin", "bob"},
          {"ProxyPassword", "secret"}}},
        {"Output", {{"Directory", "Archive"}}},
    };
    std::map<std::string, std::map<std::string, std::string>> got;
    for (const auto& [name, section] : written.GetSections())
        got[name] = {section.values.begin(), section.values.end()};
    EXPECT_EQ(got, expected);
    // Lines end with a bare line feed.
    EXPECT_EQ(ReadFile(file).find('\r'), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file holds the proxy password as plain text, so nobody but its owner may read or write
    // it. The mask removes the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A ServerArc of blanks counts as no archive server. The profile still loads, and a settings file
// from before keeps its content instead of being emptied.
TEST(NetProfile, NoArchiveServerLeavesTheDownloaderFileAlone)
{
    ConfigFixture f;
    const auto file = f.dir / "tmp/KestraArchiveLoader.ini";
    WriteNew(file, "previous");
    const auto profile = f.dir / "NetProfiles/p.netprof";
    WriteNew(profile, "[Network]\nServers=a\nServerArc= \n");
    auto config = f.Make();
    SNetProfile p;
    EXPECT_TRUE(config->LoadNetProfile(profile, p));
    EXPECT_EQ(ReadFile(file), "previous");
}

TEST(NetProfile, NoMainServersFailsWithoutWritingTheDownloaderFile)
{
    ConfigFixture f;
    // The folder exists beforehand, so the missing file below shows that nothing was written, not
    // that there was no place for it.
    std::filesystem::create_directories(f.dir / "tmp");
    const auto profile = f.dir / "NetProfiles/p.netprof";
    // The comma and blanks yield no main group. A reserve server does not make up for that, and
    // the valid archive address must not lead to a file either.
    WriteNew(profile, "[Network]\nServers= , \nReserveServers=r1\nServerArc=arc:1\n");
    auto config = f.Make();
    SNetProfile p;
    EXPECT_FALSE(config->LoadNetProfile(profile, p));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "tmp/KestraArchiveLoader.ini"));
    // The reserve group r1 is not left behind in the record of a failed load.
    EXPECT_TRUE(p.servers.empty());
    EXPECT_FALSE(config->LoadNetProfile(f.dir / "NetProfiles/missing.netprof", p));
    // Text with no sections at all gives the same status as an empty server list.
    EXPECT_EQ(ParseNetProfile("", p), NetProfileStatus::NoMainServers);
    EXPECT_EQ(NetProfileErrorText("office"), W("Ошибка при чтении файла сетевой настройки:\n") + "office");
}

}  // namespace
