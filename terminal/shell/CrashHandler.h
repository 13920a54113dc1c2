// The crash handler: a fatal signal writes a crash report
// "broker_crash_<pid>.dmp" into the program folder (signal, fault address,
// backtrace, the terminal's version) and starts the terminal again, once;
// the new instance tells the user where the report is.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestra::crash {

// Environment entries that carry the crash to the new instance.
inline constexpr const char* kReportVariable = "KESTRA_CRASH_REPORT";
inline constexpr const char* kRelaunchVariable = "KESTRA_CRASH_RELAUNCH";

// A crash within this time of a relaunch does not relaunch again.
inline constexpr std::chrono::seconds kRelaunchGuard{60};

// "broker_crash_<pid>.dmp" in the folder (exactly one separator between),
// or the bare name when the folder is empty.
std::string ReportPath(std::string_view folder, long pid);

// Whether a crash at `now` starts the terminal again, given when this
// instance was itself started by a crash (times on the system's monotonic clock).
bool ShouldRelaunch(std::optional<std::chrono::milliseconds> relaunchedAt, std::chrono::milliseconds now);

// True when a debugger or tracer is attached to this process.
bool IsTraced();

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT,
// writing reports into `programFolder`. Not installed under a tracer (false).
// Reads and removes the relaunch mark this instance may have been started with.
bool Install(const std::filesystem::path& programFolder);

// The report a crashed predecessor left (its path as text), when this instance is its relaunch;
// the mark is removed from the environment so programs started later do not see it.
std::optional<std::string> TakeNotice();

// The crash report a "senddump" switch may name: "broker_crash_<digits>.dmp"
// directly in the program folder (a bare name means there). The full path,
// or nullopt for anything else.
std::optional<std::filesystem::path> SendableReport(const std::filesystem::path& programFolder, std::string_view named);

// The message shown on the next start (Windows-1251).
std::string NoticeTitle();
std::string NoticeText(std::string_view reportPath);

}  // namespace kestra::crash
