// Helpers every test program shares: where the source tree is, and scratch folders.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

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

// A program's arguments as its main gets them, for starting an application
// object the way its command line does.
class CommandLine {
public:
    CommandLine(std::initializer_list<std::string> args) : args_(args)
    {
        for (std::string& a : args_)
            argv_.push_back(a.data());
    }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    int Argc() const { return static_cast<int>(argv_.size()); }
    char** Argv() { return argv_.data(); }

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace kestra::test
