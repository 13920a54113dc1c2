// A network profile (INI text: servers, reserve servers, proxy, archive
// server) and the downloader's settings text the terminal builds from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/core/NetProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SNetProfile profile;
    if (ParseNetProfile(text, profile) == NetProfileStatus::Ok) (void)BuildArchiveLoaderIni(profile);
    // A line of the text read as one server entry and as a server list.
    const std::string_view first = text.substr(0, text.find('\n'));
    (void)ParseServerAddress(first);
    SServerGroup group;
    ParseAddressList(first, group);
    return 0;
}
