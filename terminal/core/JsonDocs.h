// The JSON documents the terminal sends by itself ("system_info" after a
// login, "crash_report" with a dump file) and the request text that carries
// any JSON document to the server.
#pragma once
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

namespace kestra {

struct DisplaySize {
    int width = 0;
    int height = 0;
};

// What the window layer tells about the screens and the visual style.
class ScreenInfoSource {
public:
    virtual ~ScreenInfoSource() = default;
    // The monitors' sizes in enumeration order.
    virtual std::vector<DisplaySize> Screens() const = 0;
    // The visual style's name (Windows-1251); empty when none.
    virtual std::string ThemeName() const { return {}; }
};

// The client's system information; texts are Windows-1251.
struct SystemInfo {
    std::string os;                           // "Linux <kernel release>"; empty when unknown
    std::string theme;                        // visual style name; empty when none
    int memory = 0;                           // total physical memory, MiB; 0 when unknown
    int displays = 0;                         // number of monitors
    std::string resolution;                   // "%dx%d" per monitor, joined by "; "
    std::vector<std::string> dotnetVersions;  // always empty here
    std::string macAddresses;                 // see GetMacAddresses
};

// Network adapter kinds, as the address selection knows them.
inline constexpr int kAdapterOther = 1;
inline constexpr int kAdapterEthernet = 6;
inline constexpr int kAdapterWireless = 71;

struct NetworkAdapter {
    int type = kAdapterOther;
    std::array<unsigned char, 8> address{};  // shorter addresses are zero-filled
};

// The machine's network adapters (loopback left out), from getifaddrs;
// nullopt when the list cannot be read.
std::optional<std::vector<NetworkAdapter>> ReadNetworkAdapters();

// The hardware addresses reported: the first of three passes that finds
// any (wired or wireless adapters whose first address byte is 0x10 or
// above; any wired or wireless adapter; any adapter), at most five,
// "%02X:%02X:%02X:%02X:%02X:%02X" joined by "; ". "00:00:00:00:00:00" when
// none was found or the list could not be read.
std::string GetMacAddresses(const std::optional<std::vector<NetworkAdapter>>& adapters);

// "Linux " and the kernel release (uname); empty when unknown.
std::string OsVersionText();
// Total physical memory in MiB (sysinfo); 0 when unknown.
int TotalMemoryMiB();

// Gathers the record; `screens` may be null (no window layer): no monitors.
SystemInfo CollectSystemInfo(const ScreenInfoSource* screens);

// {"msg":"system_info","os","theme","memory_mb","num_displays",
//  "resolution","mac_addr","dotnet"}; texts converted to UTF-8.
Json::Value BuildSystemInfoJson(const SystemInfo& info);

// {"msg":"crash_report","dump":<Base64 of the bytes, one line>}.
Json::Value BuildCrashReportJson(std::string_view dump);
// The same from a dump file; nullopt when the file cannot be read.
std::optional<Json::Value> ReadCrashReport(const std::filesystem::path& dumpFile);

// Compact UTF-8 JSON text without a trailing line feed.
std::string WriteJsonText(const Json::Value& document);
// The request: "j", the byte count of the JSON text, LF, the text, LF.
std::string FormatJsonRequest(const Json::Value& document);
// Strict parse of a JSON text; nullopt (nothing may be sent) on any error.
std::optional<Json::Value> ParseJsonText(std::string_view text);

}  // namespace kestra
