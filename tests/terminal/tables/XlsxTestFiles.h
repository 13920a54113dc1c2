// Workbook files for the export tests: packages put together member by
// member as another program would save them, and members read back with the
// system's unzip program, which shares no code with the terminal's reader.
#pragma once
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestra::tables::test {

using ZipMembers = std::vector<std::pair<std::string, std::string>>;

// Writes a zip file of the members (deflated), in their order; false on failure.
inline bool WriteZip(const std::filesystem::path& file, const ZipMembers& members)
{
    std::filesystem::remove(file);
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) return false;
    for (const auto& [name, text] : members) {
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

inline std::string RunAndRead(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// One member, as the unzip program gives it ("" when it has none).
inline std::string Unzipped(const std::filesystem::path& file, std::string member)
{
    // unzip takes a member name as a pattern: brackets are escaped.
    std::string pattern;
    for (char c : member) {
        if (c == '[' || c == ']') pattern += '\\';
        pattern += c;
    }
    return RunAndRead("unzip -p '" + file.string() + "' '" + pattern + "' 2>/dev/null");
}

// The names of the members, one a line, as the unzip program lists them.
inline std::string UnzippedNames(const std::filesystem::path& file)
{
    return RunAndRead("unzip -Z1 '" + file.string() + "' 2>/dev/null");
}

// Whether the unzip program finds every member whole (CRCs and all).
inline bool UnzipTestsWhole(const std::filesystem::path& file)
{
    return RunAndRead("unzip -tq '" + file.string() + "' 2>&1").find("No errors detected") != std::string::npos;
}

}  // namespace kestra::tables::test
