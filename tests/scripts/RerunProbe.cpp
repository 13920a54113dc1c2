// A test program for the test script's own test (TestResultsTest.sh): its
// middle test breaks the way KESTRA_PROBE_WAY says (crash, abort, hang,
// fail, sanitizer: a report as AddressSanitizer writes one, and its exit). With
// KESTRA_PROBE_ONCE naming a file that does not exist yet, it makes the file
// and breaks; once the file is there it passes, as a flaky test's second run
// does. Without KESTRA_PROBE_ONCE it breaks in every run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool BreaksThisRun()
{
    const char* once = std::getenv("KESTRA_PROBE_ONCE");
    if (!once) return true;
    if (std::filesystem::exists(once)) return false;
    std::ofstream(once) << "broke\n";
    return true;
}

TEST(Probe, Before) { SUCCEED(); }

TEST(Probe, Breaks)
{
    const char* way = std::getenv("KESTRA_PROBE_WAY");
    if (!way || !BreaksThisRun()) return;
    const std::string how = way;
    if (how == "crash") {
        std::raise(SIGSEGV);
    } else if (how == "abort") {
        std::abort();
    } else if (how == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (how == "fail") {
        ADD_FAILURE() << "the probe fails in its first run";
    } else if (how == "sanitizer") {
        std::fprintf(stderr, "==%d==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n",
                     static_cast<int>(getpid()));
        std::fflush(stderr);
        _exit(1);
    }
}

TEST(Probe, After) { SUCCEED(); }

}  // namespace
