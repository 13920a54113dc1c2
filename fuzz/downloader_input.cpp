// The downloader's own outside input: its command line (words, quotes,
// security, board, table, period, dates, "-reload") and its settings file
// (INI text read with letter case ignored and values trimmed).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "zivozarivid/CommandLine.h"
#include "zivozarivid/vcl/IniFile.h"

using namespace kestra::zivozarivid;

namespace {

void ReadSettingsFile(std::string_view text)
{
    // In memory where the machine has it: every write of the file is flushed
    // to disk, and a disk would hold the run to a few hundred inputs a second.
    static const std::filesystem::path file =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("kestra-fuzz-" + std::to_string(::getpid()) + ".ini");
    static const struct Remove {
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    } remove;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    TIniFile ini(file);
    (void)ini.ReadInteger("Network", "HID", 102);
    (void)ini.ReadString("Network", "IP", "127.0.0.1");
    (void)ini.ReadInteger("Network", "Port", 1);
    (void)ini.ReadBool("Proxy", "UseProxy", false);
    (void)ini.ReadString("Proxy", "ProxyType", "");
    (void)ini.ReadString("Output", "Directory", "");
    ini.WriteString("Output", "Directory", "x");
    ini.WriteInteger("Network", "Port", 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        ReadSettingsFile(text);
        return 0;
    }
    (void)SplitCommandWords(text);
    CommandLineJob job;
    std::string error;
    if (ParseArchiveCommandLine(text, job, error)) {
        (void)IsSafePathPart(job.code);
        (void)IsSafePathPart(job.board);
        (void)PeriodNumber(job.code);
    }
    return 0;
}
