// The network-profile dialog's side of a "*.netprof" file: the fields the
// dialog edits, their text in the file, the caption taken from the file name
// and which controls are enabled for a proxy kind and authentication. The
// session reads the same files through terminal/core/NetProfile.h.
#pragma once
#include "terminal/core/NetProfile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestra::settings {

// The fields of the dialog, with their defaults at construction.
struct SNetProfileFields {
    int timeout = 5;  // seconds, 1 to 10000
    std::string servers;
    std::string reserveServers;
    std::string archiveServer;
    std::string proxyHost;  // at most 200 characters
    int proxyPort = 3128;   // 1 to 65535
    bool proxyAuth = false;
    std::string proxyUser;      // at most 50 characters
    std::string proxyPassword;  // at most 50 characters
    int proxyKind = 0;          // 0 none, 1 SOCKS4, 2 SOCKS4A, 3 SOCKS5, 4 HTTP 1.1
    friend bool operator==(const SNetProfileFields&, const SNetProfileFields&) = default;
};

inline constexpr int kDefaultProxyPort = static_cast<int>(stored::kProxyPort.def);

// "SOCKS4", "SOCKS4A", "SOCKS5", "HTTP11"; empty for no proxy.
std::string ProxyKindText(int kind);

// The file's text: sections "Network" and "Proxy", LF line ends, an empty
// line after each section.
std::string NetProfileText(const SNetProfileFields& fields);
// Reads the INI text into the fields. A "Timeout" that is missing or the
// dialog would refuse becomes `sessionTimeout`; a "Port" that is so becomes 3128.
void ParseNetProfileFields(std::string_view text, int sessionTimeout, SNetProfileFields& fields);

enum class NetProfileIo { Ok, CannotOpen, CannotLoad };
NetProfileIo LoadNetProfileFile(const std::filesystem::path& file, int sessionTimeout, SNetProfileFields& fields);
// Replaces the file; readable by its owner only, since it may hold a password.
NetProfileIo SaveNetProfileFile(const std::filesystem::path& file, const SNetProfileFields& fields);

// "Сетевой профиль: " and the file name (the path as the file system
// spells it, UTF-8) cut at its first "." (unless that is
// its first character); "<новый>" for an empty path.
std::string NetProfileCaption(std::string_view path);

// A new profile: path, servers and archive server emptied, no proxy, no
// authentication, the session's timeout; the proxy address, port, user,
// password and reserve servers stay.
void StartNewNetProfile(SNetProfileFields& fields, int sessionTimeout);

// Which controls the dialog enables.
struct NetProfileEnabling {
    bool address = false;  // and the port
    bool auth = false;
    bool user = false;          // and the password
    bool fileCommands = false;  // "Удалить", "Сохранить", "Создать новый"
    friend bool operator==(const NetProfileEnabling&, const NetProfileEnabling&) = default;
};
NetProfileEnabling NetProfileEnablingFor(int proxyKind, bool authChecked, bool hasPath);

}  // namespace kestra::settings
