/*
 * Turns the dialog's profile fields into INI text and back, and keeps that text in a file. Saving
 * builds the text with NetProfileText and writes it atomically; loading reads the whole file
 * before ParseNetProfileFields touches a field, so an unreadable file leaves the fields as they
 * were. The other functions are rules for the dialog that use no file: the caption, the start of a
 * new profile and the enabling of controls.
 */
#include "terminal/settings/NetProfileFile.h"

#include "platform/Cp1251.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/NetProfile.h"
#include "terminal/core/StrUtils.h"

namespace kestra::settings {

std::string ProxyKindText(int kind)
{
    switch (kind) {
    case 1: return "SOCKS4";
    case 2: return "SOCKS4A";
    case 3: return "SOCKS5";
    case 4: return "HTTP11";
    // An unknown kind is written like no proxy, with an empty "Type".
    default: return {};
    }
}

std::string NetProfileText(const SNetProfileFields& f)
{
    CIniFile ini;
    ini.SetValue("Network", "Timeout", std::to_string(f.timeout));
    ini.SetValue("Network", "Servers", f.servers);
    ini.SetValue("Network", "ServerArc", f.archiveServer);
    ini.SetValue("Network", "ReserveServers", f.reserveServers);
    ini.SetValue("Proxy", "Host", f.proxyHost);
    ini.SetValue("Proxy", "Port", std::to_string(f.proxyPort));
    ini.SetValue("Proxy", "Auth", f.proxyAuth ? "on" : "off");
    ini.SetValue("Proxy", "User", f.proxyUser);
    ini.SetValue("Proxy", "Password", f.proxyPassword);
    ini.SetValue("Proxy", "Type", ProxyKindText(f.proxyKind));
    return ini.SaveText();
}

void ParseNetProfileFields(std::string_view text, int sessionTimeout, SNetProfileFields& f)
{
    CIniFile ini;
    ini.LoadText(text);
    auto get = [&ini](std::string_view section, std::string_view key) { return Trim(ini.GetValue(section, key)); };
    // The numbers by the rules the dialog checks them with: one it would
    // refuse (0, empty, no number, out of its limits) shows the default.
    StoredSetting timeout = stored::kNetTimeout;
    // Only this local copy gets the session's value as its default; the limits stay those of the
    // shared setting. A "Timeout" of 0 with a session timeout of 30 therefore reads as 30.
    timeout.def = sessionTimeout;
    StoredValueReader network(ini.FindSection("Network"), "Network");
    f.timeout = network.Int(timeout);
    StoredValueReader proxy(ini.FindSection("Proxy"), "Proxy");
    f.proxyPort = proxy.Int(stored::kProxyPort);
    f.proxyHost = get("Proxy", "Host");
    // Case does not matter here, so "ON" also counts; a missing or different value means no
    // authentication.
    f.proxyAuth = cp1251::Lower(get("Proxy", "Auth")) == "on";
    f.proxyUser = get("Proxy", "User");
    f.proxyPassword = get("Proxy", "Password");
    f.proxyKind = static_cast<int>(ParseProxyType(get("Proxy", "Type")));
    f.servers = get("Network", "Servers");
    f.archiveServer = get("Network", "ServerArc");
    f.reserveServers = get("Network", "ReserveServers");
}

NetProfileIo LoadNetProfileFile(const std::filesystem::path& file, int sessionTimeout, SNetProfileFields& fields)
{
    std::error_code ec;
    const std::optional<std::string> bytes = ReadWholeFile(file, &ec);
    if (!bytes) return NetProfileIo::CannotOpen;
    ParseNetProfileFields(*bytes, sessionTimeout, fields);
    return NetProfileIo::Ok;
}

NetProfileIo SaveNetProfileFile(const std::filesystem::path& file, const SNetProfileFields& fields)
{
    std::error_code ec;
    // Any failed write is reported as CannotOpen; the details in ec are not passed on.
    if (!WriteFileAtomically(file, NetProfileText(fields), kPrivateFileMode, &ec)) return NetProfileIo::CannotOpen;
    return NetProfileIo::Ok;
}

std::string NetProfileCaption(std::string_view path)
{
    std::string name;
    if (path.empty()) {
        name = W("<новый>");
    } else {
        // Both kinds of slash end a folder name. "C:\net\office.main.netprof" becomes
        // "office.main.netprof" and then "office", while ".netprof" keeps its leading dot and
        // stays whole.
        const std::size_t slash = path.find_last_of("/\\");
        // The path is text, as the program keeps paths (platform/FilePath.h).
        name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
        const std::size_t dot = name.find('.');
        if (dot != std::string::npos && dot != 0) name.resize(dot);
    }
    return W("Сетевой профиль: ") + name;
}

void StartNewNetProfile(SNetProfileFields& f, int sessionTimeout)
{
    f.servers.clear();
    f.archiveServer.clear();
    f.proxyKind = 0;
    f.proxyAuth = false;
    f.timeout = sessionTimeout;
}

NetProfileEnabling NetProfileEnablingFor(int proxyKind, bool authChecked, bool hasPath)
{
    NetProfileEnabling e;
    // Kind 1 enables the address but not the authentication, and then the user stays disabled even
    // if authChecked is true. Kind 3 with authChecked enables all three.
    e.address = proxyKind != 0;
    e.auth = proxyKind == 3 || proxyKind == 4;
    e.user = e.auth && authChecked;
    e.fileCommands = hasPath;
    return e;
}

}  // namespace kestra::settings
