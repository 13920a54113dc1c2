/*
 * Gathers facts about the machine and turns them, or a crash dump, into JSON documents, then
 * frames any document as request text. CollectSystemInfo fills a plain record from uname, sysinfo,
 * the window layer and the adapter list, and BuildSystemInfoJson converts it separately. A source
 * that fails leaves an empty, zero or placeholder value instead of stopping the collection. The
 * functions share no state, so apart from passing one's result to the next they need no call
 * order.
 */
#include "terminal/core/JsonDocs.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <json/reader.h>
#include <json/writer.h>

#include "platform/Cp1251.h"
#include "terminal/core/Base64.h"

namespace kestra {

namespace fs = std::filesystem;

namespace {

bool IsWireless(const char* name)
{
    std::error_code ec;
    const fs::path base = fs::path("/sys/class/net") / name;
    // The error_code overloads make a failed lookup count as "not there" instead of throwing.
    return fs::exists(base / "wireless", ec) || fs::exists(base / "phy80211", ec);
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts) {
        // The separator goes before each later part, so "1920x1080" and "1280x1024" give
        // "1920x1080; 1280x1024" with nothing trailing.
        if (!out.empty()) out += "; ";
        out += p;
    }
    return out;
}

}  // namespace

std::optional<std::vector<NetworkAdapter>> ReadNetworkAdapters()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    // Frees the list on every way out, including an exception while the vector grows.
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> holder(list, &freeifaddrs);
    std::vector<NetworkAdapter> adapters;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface appears once per address family, and ifa_addr may be null. Keeping only the
        // AF_PACKET entries leaves the ones that carry a hardware address, without repeats for IP
        // addresses.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        NetworkAdapter adapter;
        if (ll->sll_hatype == ARPHRD_ETHER)
            adapter.type = IsWireless(it->ifa_name) ? kAdapterWireless : kAdapterEthernet;
        else if (ll->sll_hatype == ARPHRD_IEEE80211)
            adapter.type = kAdapterWireless;
        // Bounded by the 8-byte array, as sll_halen can report more (InfiniBand has 20).
        const std::size_t n = std::min<std::size_t>(ll->sll_halen, adapter.address.size());
        std::copy(ll->sll_addr, ll->sll_addr + n, adapter.address.begin());
        adapters.push_back(adapter);
    }
    return adapters;
}

std::string GetMacAddresses(const std::optional<std::vector<NetworkAdapter>>& adapters)
{
    const auto wiredOrWireless = [](const NetworkAdapter& a) {
        return a.type == kAdapterEthernet || a.type == kAdapterWireless;
    };
    std::vector<std::string> taken;
    // A later pass runs only while nothing is taken. With 02:42:AC:11:00:02 and A4:BB:6D:01:02:03,
    // both Ethernet, pass 1 takes just the second; the first alone would wait for pass 2.
    for (int pass = 1; adapters && pass <= 3 && taken.empty(); ++pass) {
        for (const NetworkAdapter& a : *adapters) {
            if (taken.size() == 5) break;
            const bool take = pass == 3 || (wiredOrWireless(a) && (pass == 2 || a.address[0] >= 0x10));
            if (!take) continue;
            char text[24];
            std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a.address[0], a.address[1], a.address[2],
                          a.address[3], a.address[4], a.address[5]);
            taken.emplace_back(text);
        }
    }
    return taken.empty() ? std::string("00:00:00:00:00:00") : Join(taken);
}

std::string OsVersionText()
{
    utsname name{};
    if (uname(&name) != 0) return {};
    return std::string(name.sysname) + " " + name.release;
}

int TotalMemoryMiB()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes; widening before the multiplication keeps a 32-bit
    // product from overflowing. 8 GiB is 8589934592 bytes, and shifted by 20 gives 8192.
    const unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int>(bytes >> 20);
}

SystemInfo CollectSystemInfo(const ScreenInfoSource* screens)
{
    SystemInfo info;
    info.os = OsVersionText();
    info.memory = TotalMemoryMiB();
    if (screens) {
        info.theme = screens->ThemeName();
        std::vector<std::string> sizes;
        for (const DisplaySize& s : screens->Screens()) {
            ++info.displays;
            sizes.push_back(std::to_string(s.width) + "x" + std::to_string(s.height));
        }
        info.resolution = Join(sizes);
    }
    info.macAddresses = GetMacAddresses(ReadNetworkAdapters());
    return info;
}

Json::Value BuildSystemInfoJson(const SystemInfo& info)
{
    Json::Value doc(Json::objectValue);
    doc["msg"] = "system_info";
    // The record's texts are Windows-1251, while JSON needs UTF-8, so each is converted here.
    doc["os"] = cp1251::ToUtf8(info.os);
    doc["theme"] = cp1251::ToUtf8(info.theme);
    doc["memory_mb"] = info.memory;
    doc["num_displays"] = info.displays;
    doc["resolution"] = cp1251::ToUtf8(info.resolution);
    doc["mac_addr"] = cp1251::ToUtf8(info.macAddresses);
    doc["dotnet"] = cp1251::ToUtf8(Join(info.dotnetVersions));
    return doc;
}

Json::Value BuildCrashReportJson(std::string_view dump)
{
    Json::Value doc(Json::objectValue);
    doc["msg"] = "crash_report";
    // A dump holds arbitrary bytes, which a JSON string cannot carry as they are.
    doc["dump"] = EncodeBase64(dump);
    return doc;
}

std::optional<Json::Value> ReadCrashReport(const fs::path& dumpFile)
{
    std::ifstream in(dumpFile, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // still gives a report, with no bytes in it.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return BuildCrashReportJson(bytes);
}

std::string WriteJsonText(const Json::Value& document)
{
    Json::StreamWriterBuilder builder;
    // Empty indentation puts the whole document on one line.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, document);
}

std::string FormatJsonRequest(const Json::Value& document)
{
    const std::string text = WriteJsonText(document);
    std::string request = "j";
    // The count is in bytes, not characters, and leaves out both line feeds: {"a":1} becomes "j7",
    // LF, the 7 bytes, LF.
    request.append(std::to_string(text.size())).append(1, '\n').append(text).append(1, '\n');
    return request;
}

std::optional<Json::Value> ParseJsonText(std::string_view text)
{
    // The reader's ordinary rules, not its strict ones: comments are allowed,
    // so are a comma before a closing bracket and text after the document.
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        // Parsing runs between two pointers, so the view needs no terminating zero.
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
    } catch (const Json::Exception&) {
        // The reader throws rather than fails on arrays or objects nested
        // past its depth limit; the text comes from the server.
        return std::nullopt;
    }
    return value;
}

}  // namespace kestra
