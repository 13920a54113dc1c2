/*
 * Finds the source and build trees through environment variables, makes and removes scratch
 * folders, turns a local clock time into a steady-clock moment, and reads and writes whole files
 * as raw bytes.
 */
#include "tests/common/TestSupport.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace kestra::test {

std::filesystem::path SourceDir()
{
    const char* s = std::getenv("KESTRA_SOURCE_DIR");
    return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

std::filesystem::path BinaryDir()
{
    const char* s = std::getenv("KESTRA_BINARY_DIR");
    return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestra-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in tmpl, so path_ is copied only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // With an error code a failed removal does not throw, which in a destructor would end the
    // program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::chrono::steady_clock::time_point MomentOfTimeOfDay(const std::string& timeOfDay)
{
    const std::time_t now = std::time(nullptr);
    std::tm at{};
    localtime_r(&now, &at);
    at.tm_hour = std::stoi(timeOfDay.substr(0, 2));
    at.tm_min = std::stoi(timeOfDay.substr(3, 2));
    at.tm_sec = std::stoi(timeOfDay.substr(6, 2));
    // Lets mktime decide whether daylight saving holds at the named time.
    at.tm_isdst = -1;
    std::time_t named = std::mktime(&at);
    // At 23:59:50, "00:00:10" first lands 86380 s back; a day added makes it 20 s ahead.
    if (named < now - 3600) named += 24 * 3600;
    return std::chrono::steady_clock::now() + std::chrono::seconds(named - now);
}

std::string ReadFile(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kestra::test
