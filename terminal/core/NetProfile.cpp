// Reading network profiles: the timeout, the proxy, the server groups and
// the archive server.
#include "terminal/core/NetProfile.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/TempFolder.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/core/Config.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/StrUtils.h"

#include <cmath>

namespace {

// Turns the INI text of a network profile into an SNetProfile, and such a profile into the
// settings text of the archive downloader. The server lists are cut from the outside in: into
// groups at blanks and commas, then into addresses at '#'. Addresses stay as text in the groups
// and are split into host and port when one is needed, so a port that is not taken costs a note
// and not the server. CConfig::LoadNetProfile joins both halves: it reads the file, journals the
// notes and, when the profile names an archive server, writes the downloader's file.
bool IsGroupSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Names each address whose port the session would not take (it connects to
// 1911 there), by the key that holds it and the address's host.
void NameServerPorts(const std::vector<SServerGroup>& groups, std::vector<std::string>& notes)
{
    for (const SServerGroup& group : groups) {
        const std::string_view key = group.reserve == kServerGroupReserve ? "ReserveServers" : "Servers";
        for (const std::string& address : group.addresses) {
            kestra::StoredRead how = kestra::StoredRead::Missing;
            const SServerAddress parsed = ParseServerAddress(address, &how);
            if (!kestra::Untaken(how)) continue;
            const std::string name = std::string(key) + "/" + parsed.host;
            // A copy of the shared setting with its key replaced, so the note names the address
            // while the limits and the default stay those of a server port. The text in name has
            // to live until the note is built.
            kestra::StoredSetting port = kestra::stored::kServerPort;
            port.key = name;
            // The value in the note is the text after the first colon: "srv:70000" under "Servers"
            // is noted as "Servers/srv" with the value "70000".
            notes.push_back(kestra::StoredValueNote("Network", port, address.substr(address.find(':') + 1), how));
        }
    }
}

}  // namespace

ProxyType ParseProxyType(std::string_view text)
{
    using kestra::cp1251::EqualNoCase;
    // Whole texts are compared, so "SOCKS4A" cannot match "SOCKS4" and the order of the tests does
    // not matter. Blanks around the word would give None, which is why the caller trims it.
    if (EqualNoCase(text, "SOCKS4")) return ProxyType::Socks4;
    if (EqualNoCase(text, "SOCKS4A")) return ProxyType::Socks4A;
    if (EqualNoCase(text, "SOCKS5")) return ProxyType::Socks5;
    if (EqualNoCase(text, "HTTP11")) return ProxyType::Http11;
    return ProxyType::None;
}

SServerAddress ParseServerAddress(std::string_view entry, kestra::StoredRead* how)
{
    // The first colon decides: "srv:1:2" has the host "srv" and the port text "1:2", which is no
    // number and so gives 1911.
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos) {
        if (how) *how = kestra::StoredRead::Missing;
        return {std::string(entry), kDefaultServerPort};
    }
    const std::string port(entry.substr(colon + 1));
    const kestra::StoredValue read = kestra::ReadStoredValue(kestra::stored::kServerPort, &port);
    if (how) *how = read.how;
    // The cast cannot overflow, because the value is either within 1 to 65535 or the default:
    // "srv:443" gives 443, "srv:0" gives 1911.
    return {std::string(entry.substr(0, colon)), static_cast<int>(read.value)};
}

void ParseAddressList(std::string_view text, SServerGroup& group)
{
    std::string rest(text);
    // Each CutToken takes one piece off the front of rest, which is what ends the loop. "a##b#"
    // gives a and b.
    while (!rest.empty()) {
        std::string address = CutToken(rest, '#');
        if (!address.empty()) group.addresses.push_back(std::move(address));
    }
}

void ParseServerGroups(std::string_view text, std::vector<SServerGroup>& groups, int kind)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // Leading separators are skipped first, so a run of them counts as one: "a#b, c" makes two
        // groups, {a, b} and {c}.
        while (i < text.size() && IsGroupSeparator(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsGroupSeparator(text[i]))
            ++i;
        // Reached when the text ends in separators: i is then at the end and the outer loop stops.
        if (i == start) continue;
        SServerGroup group;
        group.reserve = kind;
        ParseAddressList(text.substr(start, i - start), group);
        // A piece such as "#" holds no address and is dropped. ParseNetProfile relies on this when
        // it takes an empty list to mean that there are no main servers.
        if (!group.addresses.empty()) groups.push_back(std::move(group));
    }
}

bool SNetProfile::HasMainServers() const
{
    for (const auto& group : servers) {
        if (group.reserve == kServerGroupMain) return true;
    }
    return false;
}

NetProfileStatus ParseNetProfile(std::string_view iniText, SNetProfile& profile, std::vector<std::string>* notes)
{
    // Stands in for a section the text lacks, so the reads below need no null checks. It is static
    // because it is constant and can serve all calls.
    static const IniSection kEmpty;
    CIniFile ini;
    ini.LoadText(iniText);
    const IniSection* found = ini.FindSection("Network");
    const IniSection& network = found ? *found : kEmpty;
    found = ini.FindSection("Proxy");
    const IniSection& proxy = found ? *found : kEmpty;

    // Clears whatever an earlier profile left. ParseServerGroups appends, so old servers would
    // otherwise stay in the list and hide an empty "Servers".
    profile = SNetProfile{};
    // The numbers are read as the dialog checks them: a timeout of 0 or a
    // port of 0 is no value the dialog writes, and the link is not given it.
    kestra::StoredValueReader networkReader(&network, "Network");
    const double timeout = networkReader.Read(kestra::stored::kNetTimeout);
    // NaN is the setting's default and means that no timeout was taken. It must be tested before
    // the cast, since converting NaN to int is undefined.
    if (!std::isnan(timeout)) profile.timeout = static_cast<int>(timeout);
    kestra::StoredValueReader proxyReader(&proxy, "Proxy");
    profile.proxyPort = proxyReader.Int(kestra::stored::kProxyPort);
    // Made from the accepted number and not from the file's text, so a port of 70000 reaches the
    // downloader as "3128".
    profile.proxyPortText = std::to_string(profile.proxyPort);
    if (notes) {
        for (auto* reader : {&networkReader, &proxyReader})
            for (std::string& note : reader->TakeNotes())
                notes->push_back(std::move(note));
    }

    profile.proxyHost = IniSectionGetTrimmed(proxy, "Host");
    profile.proxyAuth = kestra::cp1251::EqualNoCase(IniSectionGetTrimmed(proxy, "Auth"), "on");
    profile.proxyUser = IniSectionGetTrimmed(proxy, "User");
    profile.proxyPassword = IniSectionGetTrimmed(proxy, "Password");
    profile.proxyType = ParseProxyType(IniSectionGetTrimmed(proxy, "Type"));

    ParseServerGroups(IniSectionGetTrimmed(network, "Servers"), profile.servers, kServerGroupMain);
    // This test has to come before the reserve groups are added, because at this point the list
    // can hold main groups alone. The proxy fields are already filled when it returns.
    if (profile.servers.empty()) return NetProfileStatus::NoMainServers;
    ParseServerGroups(IniSectionGetTrimmed(network, "ReserveServers"), profile.servers, kServerGroupReserve);
    if (notes) NameServerPorts(profile.servers, *notes);

    SServerGroup archive;
    ParseAddressList(IniSectionGetTrimmed(network, "ServerArc"), archive);
    if (!archive.addresses.empty()) {
        std::string port = archive.addresses.front();
        // CutToken leaves the rest in port: "arc:8080" gives the host "arc" and the port "8080",
        // and an entry without a colon leaves the port empty. Further addresses in "ServerArc" are
        // not used.
        std::string host = CutToken(port, ':');
        profile.archiveHost = kestra::Trim(host);
        profile.archivePort = kestra::Trim(port);
    }
    return NetProfileStatus::Ok;
}

// Passes no notes, so numbers that are not taken are replaced silently here. An unreadable file
// leaves the profile as it was.
NetProfileStatus ReadNetProfile(const std::filesystem::path& file, SNetProfile& profile)
{
    const auto bytes = kestra::ReadWholeFile(file);
    if (!bytes) return NetProfileStatus::Unreadable;
    return ParseNetProfile(*bytes, profile);
}

std::string NetProfileErrorText(std::string_view profileName)
{
    return W("Ошибка при чтении файла сетевой настройки:\n") + std::string(profileName);
}

std::string BuildArchiveLoaderIni(const SNetProfile& profile)
{
    CIniFile ini;
    ini.SetValue("Network", "HID", "102");
    ini.SetValue("Network", "IP", profile.archiveHost.value_or(std::string()));
    ini.SetValue("Network", "Port", profile.archivePort);

    // Without a proxy the fields below are written empty even if the profile still holds a host, a
    // user or a password, so unused credentials do not get into the downloader's file.
    const bool proxy = profile.proxyType != ProxyType::None;
    // The downloader speaks only SOCKS5 and HTTP CONNECT.
    const char* type = !proxy ? "" : profile.proxyType == ProxyType::Http11 ? "HTTP" : "SOCKS5";
    ini.SetValue("Proxy", "UseProxy", proxy ? "1" : "0");
    ini.SetValue("Proxy", "ProxyType", type);
    ini.SetValue("Proxy", "ProxyIP", proxy ? profile.proxyHost : std::string());
    ini.SetValue("Proxy", "ProxyPort", proxy ? profile.proxyPortText : std::string());
    ini.SetValue("Proxy", "ProxyAuth", proxy && profile.proxyAuth ? "1" : "0");
    ini.SetValue("Proxy", "ProxyLogin", proxy ? profile.proxyUser : std::string());
    ini.SetValue("Proxy", "ProxyPassword", proxy ? profile.proxyPassword : std::string());

    ini.SetValue("Output", "Directory", "Archive");
    return ini.SaveText();
}

bool WriteArchiveLoaderIni(const std::filesystem::path& folder, const SNetProfile& profile)
{
    return kestra::WriteFileAtomically(folder / kArchiveLoaderIniName, BuildArchiveLoaderIni(profile),
                                       kestra::kPrivateFileMode);
}

bool CConfig::LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile)
{
    std::string bytes;
    if (kestra::ReadSettingsFile(*files_, file, bytes) != kestra::FileAccessResult::Ok) return false;
    std::vector<std::string> notes;
    const NetProfileStatus status = ParseNetProfile(bytes, profile, &notes);
    // Journaled before the status is checked, so a refused timeout or proxy port is reported even
    // when the profile then fails for want of main servers.
    for (const auto& note : notes)
        Data().AddJournalLine(W("Сетевая настройка ") + kestra::platform::PathText(file.filename()) + ": " + note);
    if (status != NetProfileStatus::Ok) return false;
    if (profile.archiveHost) {
        // A downloader file that cannot be written leaves history downloads
        // with the previous one; the login goes on.
        std::optional<std::filesystem::path> folder = tempFolder_;
        // A configured folder goes before the platform's. If neither exists, nothing is written
        // and the load still succeeds.
        if (!folder) folder = kestra::platform::TempFolder();
        if (folder) WriteArchiveLoaderIni(*folder, profile);
    }
    return true;
}
