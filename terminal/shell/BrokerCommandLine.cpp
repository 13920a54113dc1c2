#include "terminal/shell/BrokerCommandLine.h"

#include "platform/Cp1251.h"
#include <cstring>

using kestra::cp1251::EqualNoCase;

void CBrokerCommandLine::ParseParam(std::string_view param, bool isSwitch, bool /*isLast*/)
{
    if (!isSwitch) {
        if (pending_) {
            *pending_ = std::string(param);
            pending_ = nullptr;
        } else {
            m_strFileName = std::string(param);
        }
        return;
    }
    pending_ = nullptr;
    if (EqualNoCase(param, "Log"))
        m_bLog = true;
    else if (EqualNoCase(param, "user") || EqualNoCase(param, "username"))
        pending_ = &m_strUser;
    else if (EqualNoCase(param, "password"))
        pending_ = &m_strPassword;
    else if (EqualNoCase(param, "netprofile"))
        pending_ = &m_strNetProfile;
    else if (EqualNoCase(param, "login"))
        m_bLogin = true;
    else if (EqualNoCase(param, "senddump"))
        pending_ = &m_strDumpFile;
}

void CBrokerCommandLine::Parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!arg) continue;
        bool isSwitch = arg[0] == '/' || arg[0] == '-';
        bool takesPassword = !isSwitch && pending_ == &m_strPassword;
        // The system hands the arguments over in its own encoding (UTF-8); the
        // program's texts, a name or a path among them, are Windows-1251.
        const std::string text = kestra::cp1251::FromUtf8(isSwitch ? arg + 1 : arg);
        ParseParam(text, isSwitch, i + 1 == argc);
        if (takesPassword) std::memset(arg, 'x', std::strlen(arg));  // keep the length: the argument area stays intact
    }
}
