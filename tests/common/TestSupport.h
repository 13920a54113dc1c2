// Helpers every test program shares: where the source tree is, and scratch folders.
#pragma once
#include <filesystem>
#include <string>

namespace kestra::test {

// The source root (from the environment CTest sets; the current folder otherwise).
std::filesystem::path SourceDir();
// Where the build tree is, for tests that start one of the project's programs.
std::filesystem::path BinaryDir();

// A fresh folder removed again when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace kestra::test
