// The terminal's command line: switches (with "/" or "-", any case) that let
// a launcher pre-fill and submit the login dialog, choose the network profile
// and name a crash report to send after the next login.
#pragma once
#include <string>
#include <string_view>

class CBrokerCommandLine {
public:
    // One argument: the text without its leading "/" or "-" for a switch.
    void ParseParam(std::string_view param, bool isSwitch, bool isLast);

    // Walks argv[1..argc): an argument starting with "/" or "-" is a switch.
    // A password given here is blanked in argv's own memory once taken, so
    // the process list does not show it.
    void Parse(int argc, char** argv);

    bool m_bLog = false;
    bool m_bLogin = false;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strFileName;
    std::string m_strNetProfile;
    std::string m_strDumpFile;

private:
    std::string* pending_ = nullptr;
};
