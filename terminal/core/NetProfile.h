// A network profile ("*.netprof") as the server session consumes it: the
// timeout, the proxy, the trading servers in groups and the archive server.
#pragma once
#include "terminal/core/StoredSettings.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ProxyType { None = 0, Socks4 = 1, Socks4A = 2, Socks5 = 3, Http11 = 4 };

// "SOCKS4" 1, "SOCKS4A" 2, "SOCKS5" 3, "HTTP11" 4 (any case), anything else none.
::ProxyType ParseProxyType(std::string_view text);

inline constexpr int kServerGroupMain = 0;
inline constexpr int kServerGroupReserve = 1;
inline constexpr int kDefaultServerPort = 1911;

// One group of trading servers; its addresses are "host[:port]" texts.
struct SServerGroup {
    std::string name;
    int reserve = kServerGroupMain;
    std::vector<std::string> addresses;
    friend bool operator==(const SServerGroup&, const SServerGroup&) = default;
};

struct SServerAddress {
    std::string host;
    int port = kDefaultServerPort;
};
// Without a colon the entry is the host and the port 1911; otherwise the host
// is the text before the first colon and the port the rest, by the profile
// dialog's rule for a port (1 to 65535): any other rest, an empty one too,
// gives 1911, and `how` says why (the profile's reader names it).
SServerAddress ParseServerAddress(std::string_view entry, kestra::StoredRead* how = nullptr);

// Appends the '#'-separated addresses of the text to the group (empty ones skipped).
void ParseAddressList(std::string_view text, SServerGroup& group);
// Appends one group of that kind per piece of the text between runs of
// blanks and commas; pieces without an address add nothing.
void ParseServerGroups(std::string_view text, std::vector<SServerGroup>& groups, int kind);

// The profile's stored numbers, with the limits of the profile dialog that
// writes them.
namespace kestra::stored {
// "Network": the break timeout in seconds. Its default is the session's own
// timeout (the dialog shows it; at login the session keeps it).
inline constexpr StoredSetting kNetTimeout{"Timeout", SettingType::Integer, 1, 10000,
                                           std::numeric_limits<double>::quiet_NaN()};
// "Proxy"
inline constexpr StoredSetting kProxyPort{"Port", SettingType::Integer, 1, 65535, 3128};
// The port of a trading server's address ("host:port" in "Servers" and
// "ReserveServers"), with the limits of the dialog's port.
inline constexpr StoredSetting kServerPort{"Servers", SettingType::Integer, kProxyPort.min, kProxyPort.max,
                                           kDefaultServerPort};
}  // namespace kestra::stored

struct SNetProfile {
    std::optional<int> timeout;  // "Timeout" when present; else the link keeps its own
    ::ProxyType proxyType = ::ProxyType::None;
    std::string proxyHost;
    std::string proxyPortText = "3128";  // as read, for the downloader
    int proxyPort = 3128;
    bool proxyAuth = false;
    std::string proxyUser;
    std::string proxyPassword;
    std::vector<SServerGroup> servers;  // main groups first, then reserve groups
    // The archive server, when "ServerArc" names one.
    std::optional<std::string> archiveHost;
    std::string archivePort;

    // Credentials go to the link only for SOCKS5 and HTTP with authentication on.
    bool PassesCredentials() const
    {
        return proxyAuth && (proxyType == ::ProxyType::Socks5 || proxyType == ::ProxyType::Http11);
    }
    bool HasMainServers() const;
};

enum class NetProfileStatus { Ok, Unreadable, NoMainServers };

// Reads the INI text of a profile; NoMainServers when "Servers" gives no group
// (the reserve servers and archive server are then not read).
// A "Timeout" or "Port" the dialog would refuse is not taken (the session's
// timeout, port 3128): `notes` (when given) gets the words that name it.
NetProfileStatus ParseNetProfile(std::string_view iniText, SNetProfile& profile,
                                 std::vector<std::string>* notes = nullptr);
// The same from a file.
NetProfileStatus ReadNetProfile(const std::filesystem::path& file, SNetProfile& profile);

// The message the login flow shows when a profile cannot be used.
std::string NetProfileErrorText(std::string_view profileName);

// The downloader's settings file name in the shared temporary folder.
inline constexpr std::string_view kArchiveLoaderIniName = "KestraArchiveLoader.ini";
// Its text for a profile (sections "Network", "Proxy", "Output").
std::string BuildArchiveLoaderIni(const SNetProfile& profile);
// Writes it into the folder with mode 0600 (it may hold the proxy password).
bool WriteArchiveLoaderIni(const std::filesystem::path& folder, const SNetProfile& profile);
