// Version numbers: four signed parts compared part by part, the comparison
// of version texts, and the program's own version (set by the build).
#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct SVersion {
    std::array<std::int32_t, 4> parts{};

    constexpr SVersion() = default;
    constexpr SVersion(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0) : parts{a, b, c, d}
    {
    }
    // Four '.'-separated integers (atoi each, a missing part 0, more ignored).
    static SVersion Parse(std::string_view text);
    // "a.b.c.d".
    std::string ToString() const;

    friend constexpr auto operator<=>(const SVersion&, const SVersion&) = default;
};

// -1, 0 or 1 as version text a is lower than, equal to or higher than b.
int CompareVersions(std::string_view a, std::string_view b);

// The product version of a program file ("5.2.0.1"); false when it has none.
// Only the running program carries one here.
bool GetFileProductVersion(const std::filesystem::path& file, std::string& version);
// The running program's own product version.
bool GetOwnProductVersion(std::string& version);

namespace kestra {

// A stored product version as the program shows it: every ',' becomes '.'
// and blanks go ("5, 2, 0, 1" -> "5.2.0.1").
std::string NormalizeProductVersion(std::string_view raw);

// The version this program was built as.
SVersion ProgramVersion();

}  // namespace kestra
