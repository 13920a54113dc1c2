#include "terminal/core/Version.h"

#include "terminal/core/StrUtils.h"

#include <system_error>

SVersion SVersion::Parse(std::string_view text)
{
    SVersion v;
    std::string rest(text);
    for (auto& part : v.parts)
        part = kestra::AtoI(CutToken(rest, '.'));
    return v;
}

std::string SVersion::ToString() const { return FormatStr("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]); }

int CompareVersions(std::string_view a, std::string_view b)
{
    const auto order = SVersion::Parse(a) <=> SVersion::Parse(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool GetFileProductVersion(const std::filesystem::path& file, std::string& version)
{
    version.clear();
    std::error_code ec;
    // A path that cannot be resolved sets ec instead of throwing, and version stays empty.
    if (std::filesystem::equivalent(file, "/proc/self/exe", ec))
        version = kestra::NormalizeProductVersion(KESTRA_VERSION_TEXT);
    return !version.empty();
}

bool GetOwnProductVersion(std::string& version) { return GetFileProductVersion("/proc/self/exe", version); }

namespace kestra {

std::string NormalizeProductVersion(std::string_view raw)
{
    std::string out;
    for (const char c : raw) {
        if (c == ',')
            out += '.';
        else if (c != ' ')
            out += c;
    }
    return out;
}

SVersion ProgramVersion()
{
    return SVersion(KESTRA_VERSION_MAJOR, KESTRA_VERSION_MINOR, KESTRA_VERSION_PATCH, KESTRA_VERSION_TWEAK);
}

}  // namespace kestra
