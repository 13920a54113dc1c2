// Helpers every test program shares: where the source tree is, and scratch folders.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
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
    CommandLine(std::initializer_list<std::string> args) : CommandLine(std::vector<std::string>(args)) {}
    explicit CommandLine(std::vector<std::string> args) : args_(std::move(args))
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

// Sets an environment variable (say the temporary folder of this process,
// and so of the programs it starts, to a private folder) and restores the
// old value when the object goes.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::filesystem::path& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The moment a local time of day names ("HH:MM:SS", as the status bar names
// the next try), read to within a second: the next such moment from an hour
// ago on.
std::chrono::steady_clock::time_point MomentOfTimeOfDay(const std::string& timeOfDay);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace kestra::test
