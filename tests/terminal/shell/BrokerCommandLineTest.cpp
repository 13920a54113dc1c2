#include "terminal/shell/BrokerCommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/Cp1251.h"

namespace {

struct Parsed {
    bool log = false, login = false;
    std::string user, password, netprofile, dump, file;
    bool operator==(const Parsed&) const = default;
};

Parsed ParseArgs(std::vector<std::string> args)
{
    std::vector<char*> argv{const_cast<char*>("ruzore")};
    for (auto& a : args)
        argv.push_back(a.data());
    CBrokerCommandLine cl;
    cl.Parse(static_cast<int>(argv.size()), argv.data());
    return {cl.m_bLog,          cl.m_bLogin,      cl.m_strUser,    cl.m_strPassword,
            cl.m_strNetProfile, cl.m_strDumpFile, cl.m_strFileName};
}

TEST(BrokerCommandLine, SwitchTable)
{
    struct Case {
        std::vector<std::string> args;
        Parsed expected;
    } cases[] = {
        {{"/user", "IVANOV", "/password", "SECRET", "/netprofile", "office", "/login"},
         {false, true, "IVANOV", "SECRET", "office", "", ""}},
        // A value switch followed by a switch takes nothing.
        {{"/user", "/login"}, {false, true, "", "", "", "", ""}},
        // Either prefix, any case.
        {{"-USERNAME", "a", "/LoG", "-NetProfile", "p", "/SENDDUMP", "broker_crash_7.dmp"},
         {true, false, "a", "", "p", "broker_crash_7.dmp", ""}},
        // A value switch as the last argument assigns nothing.
        {{"/password"}, {false, false, "", "", "", "", ""}},
        // Plain parameters: the later one is the file name.
        {{"one", "two"}, {false, false, "", "", "", "", "two"}},
        // The password alone.
        {{"/password", "pw"}, {false, false, "", "pw", "", "", ""}},
        // Unknown switches only forget the pending value.
        {{"/user", "/other", "name"}, {false, false, "", "", "", "", "name"}},
        // The system's UTF-8 arguments are the program's Windows-1251 texts.
        {{"/user", "ИВАН", "/netprofile", "Документы/офис.netprof"},
         {false, false, W("ИВАН"), "", W("Документы/офис.netprof"), "", ""}},
    };
    for (auto& c : cases)
        EXPECT_EQ(ParseArgs(c.args), c.expected) << c.args.front();
}

TEST(BrokerCommandLine, PasswordIsBlankedInArgumentMemory)
{
    std::string a0 = "ruzore", a1 = "-password", a2 = "SECRET", a3 = "-user", a4 = "SECRETARY";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
    CBrokerCommandLine cl;
    cl.Parse(5, argv);
    EXPECT_EQ(cl.m_strPassword, "SECRET");
    EXPECT_EQ(std::string(argv[2]), "xxxxxx");
    EXPECT_EQ(std::string(argv[4]), "SECRETARY");
}

}  // namespace
