// Where a test program is, for scripts/test.sh. The script runs each program
// with brief output, which shows nothing of a test that does not finish: a
// crash, a sanitizer's abort or a run killed at its time limit would leave no
// name. With KESTRA_TEST_PROGRESS naming a folder, each run of the program
// keeps a file there, "<program>.<start time in ns>.<pid>", whose last line
// says where the run is: "start", "in Suite.Test", "after Suite.Test" (between
// tests: a suite's set-up or tear-down, what the event loop runs meanwhile)
// or "end". A run that stopped early leaves its last place behind; the start
// time orders the runs of one program.
//
// Linked into every test program, it installs itself before main runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class ProgressFile : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        const char* folder = std::getenv("KESTRA_TEST_PROGRESS");
        // A death test's child process runs inside its parent's test.
        if (!folder || !*folder || !GTEST_FLAG_GET(internal_run_death_test).empty()) return;
        const auto started =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%020lld", static_cast<long long>(started));
        const std::string path = std::string(folder) + "/" + program_invocation_short_name + "." + stamp + "." +
                                 std::to_string(static_cast<long long>(getpid()));
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        Note("start");
    }
    void OnTestStart(const ::testing::TestInfo& test) override { Note(Place("in ", test)); }
    void OnTestEnd(const ::testing::TestInfo& test) override { Note(Place("after ", test)); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        Note("end");
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    static std::string Place(const char* where, const ::testing::TestInfo& test)
    {
        return std::string(where) + test.test_suite_name() + "." + test.name();
    }
    // One write a line: what the kernel has is kept whatever ends the
    // process, a kill included.
    void Note(const std::string& line) const
    {
        if (fd_ < 0) return;
        const std::string text = line + "\n";
        while (write(fd_, text.data(), text.size()) < 0 && errno == EINTR) {}
    }

    int fd_ = -1;
};

// gtest owns the listener once appended.
[[maybe_unused]] const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgressFile);
    return true;
}();

}  // namespace
