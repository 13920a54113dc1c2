/*
 * Writes a report when the program dies of a fatal signal, and may start the program again.
 * Install fills fixed buffers with the paths and version and sets OnFatalSignal, which writes the
 * report, asks ShouldRelaunch and leaves the process. The relaunched program learns of the crash
 * from two environment variables: Install takes the time of the relaunch, TakeNotice the path of
 * the report. SendableReport later decides whether a named file is such a report in the program's
 * folder.
 */
#include "terminal/shell/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Version.h"

extern char** environ;

namespace kestra::crash {
namespace {

// Everything the handler needs is prepared at installation: inside the
// handler only async-signal-safe calls run, on fixed buffers.
constexpr std::size_t kPathMax = 4096;
constexpr std::size_t kMaxEnv = 1024;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char g_reportPath[kPathMax];
char g_exePath[kPathMax];
char g_folder[kPathMax];
char g_version[64];
bool g_canRelaunch = false;
long long g_relaunchedAtMs = -1;  // -1: not started by a crash

char g_reportEntry[kPathMax + 32];
char g_relaunchEntry[64];
// Room for kMaxEnv inherited entries, the two new marks and the closing null pointer.
char* g_env[kMaxEnv + 3];
// A stack of its own lets the handler run even when the crash was an overflow of the normal one.
alignas(16) std::array<char, 64 * 1024> g_altStack;

// This clock counts on across processes and ignores changes of the wall time, so a time taken
// before the relaunch can be compared in the new program. For example, 5 s and 250000000 ns give
// 5250.
long long MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Appends text to a fixed buffer; signal-safe.
void Append(char* buf, std::size_t cap, std::size_t& len, const char* text)
{
    // One byte is kept for the closing zero; text that does not fit is cut off.
    while (*text && len + 1 < cap)
        buf[len++] = *text++;
    buf[len] = 0;
}

// Collects the digits from the lowest up and then copies them in reverse. With base 16 and
// minDigits 16, 255 becomes fourteen zeros and "ff"; 0 still gives one digit, because the loop
// runs before it tests.
void AppendNumber(char* buf, std::size_t cap, std::size_t& len, unsigned long long v, unsigned base, int minDigits)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[v % base];
        v /= base;
    } while (v && n < 32);
    while (n < minDigits && n < 32)
        digits[n++] = '0';
    while (n > 0 && len + 1 < cap)
        buf[len++] = digits[--n];
    buf[len] = 0;
}

void WriteAll(int fd, const char* text, std::size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        // An interrupted write is tried again, and a partial one goes on from where it stopped;
        // any other failure drops the rest of the text.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

// False means only that the file could not be opened; a write that fails later still counts as a
// report.
bool WriteReport(int sig, const siginfo_t* info)
{
    int fd = open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    char head[256];
    std::size_t len = 0;
    Append(head, sizeof head, len, "Signal: ");
    AppendNumber(head, sizeof head, len, static_cast<unsigned>(sig), 10, 1);
    Append(head, sizeof head, len, "\nAddress: 0x");
    AppendNumber(head, sizeof head, len, reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 16, 16);
    Append(head, sizeof head, len, "\nVersion: ");
    Append(head, sizeof head, len, g_version);
    Append(head, sizeof head, len, "\nBacktrace:\n");
    WriteAll(fd, head, len);
    void* frames[64];
    int n = backtrace(frames, 64);
    // Writes straight to the descriptor, since backtrace_symbols would allocate memory, and the
    // heap may be what broke.
    backtrace_symbols_fd(frames, n, fd);
    close(fd);
    return true;
}

void Relaunch()
{
    // The environment as it is now, without our two marks, plus the new ones.
    std::size_t n = 0;
    for (char** e = environ; e && *e && n < kMaxEnv; ++e) {
        // Compares only the beginning, so a longer variable name starting with either mark is left
        // out too.
        if (std::strncmp(*e, kReportVariable, std::strlen(kReportVariable)) == 0 ||
            std::strncmp(*e, kRelaunchVariable, std::strlen(kRelaunchVariable)) == 0)
            continue;
        g_env[n++] = *e;
    }
    std::size_t len = 0;
    Append(g_reportEntry, sizeof g_reportEntry, len, kReportVariable);
    Append(g_reportEntry, sizeof g_reportEntry, len, "=");
    Append(g_reportEntry, sizeof g_reportEntry, len, g_reportPath);
    len = 0;
    Append(g_relaunchEntry, sizeof g_relaunchEntry, len, kRelaunchVariable);
    Append(g_relaunchEntry, sizeof g_relaunchEntry, len, "=");
    AppendNumber(g_relaunchEntry, sizeof g_relaunchEntry, len, static_cast<unsigned long long>(MonotonicMs()), 10, 1);
    g_env[n++] = g_reportEntry;
    g_env[n++] = g_relaunchEntry;
    g_env[n] = nullptr;

    // A raw fork: no at-fork handlers run in a process that just crashed.
    long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid == 0) {
        // The handler's blocked signals would carry over into the new program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (g_folder[0]) (void)chdir(g_folder);
        // The new program gets its path alone; the arguments of this run are not repeated.
        char* argv[] = {g_exePath, nullptr};
        execve(g_exePath, argv, g_env);
        // Reached only when execve fails. _exit ends the child without running the exit handlers
        // copied from the parent.
        _exit(127);
    }
}

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    // SA_RESETHAND has restored the default action: a second fault ends the process.
    if (!WriteReport(sig, info)) {
        // The signal is blocked while its own handler runs, so this one waits and takes the
        // default action once the handler returns.
        raise(sig);  // the system's own handling
        return;
    }
    long long relaunchedAt = g_relaunchedAtMs;
    if (g_canRelaunch &&
        ShouldRelaunch(relaunchedAt < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(relaunchedAt)),
                       std::chrono::milliseconds(MonotonicMs())))
        Relaunch();
    // Leaves without destructors or exit handlers, which could fault again on damaged state.
    _exit(255);
}

bool CopyTo(char* buf, std::size_t cap, const std::string& text)
{
    // Refuses text that does not fit with its closing zero, as a shortened path would name another
    // file.
    if (text.size() + 1 > cap) return false;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

// Folder "/opt/app" and pid 42 give "/opt/app/broker_crash_42.dmp", with or without a slash at the
// folder's end. An empty folder gives the bare name, relative to the current directory.
std::string ReportPath(std::string_view folder, long pid)
{
    std::string name = FormatStr("broker_crash_%d.dmp", static_cast<int>(pid));
    if (folder.empty()) return name;
    std::string path(folder);
    if (path.back() != '/') path += '/';
    return path + name;
}

// Breaks a loop of crashes: a program that was relaunched and dies again before the guard time has
// passed stays down. At exactly the guard time it is started again.
bool ShouldRelaunch(std::optional<std::chrono::milliseconds> relaunchedAt, std::chrono::milliseconds now)
{
    return !relaunchedAt || now - *relaunchedAt >= kRelaunchGuard;
}

bool IsTraced()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // "TracerPid:" is 10 characters long, and atol skips the blank after it. A number other than 0
    // is the process tracing this one.
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
    return false;
}

bool Install(const std::filesystem::path& programFolder)
{
    // Read and removed before any early return, so programs started from here do not inherit the
    // mark. A value with trailing text or below 0 counts as no relaunch.
    if (const char* at = std::getenv(kRelaunchVariable)) {
        char* end = nullptr;
        long long v = std::strtoll(at, &end, 10);
        g_relaunchedAtMs = (end && *end == 0 && v >= 0) ? v : -1;
        unsetenv(kRelaunchVariable);
    }
    // Under a debugger the signals are left alone, so it sees the crash at its source.
    if (IsTraced()) return false;

    std::string folder = programFolder.string();
    if (!CopyTo(g_reportPath, sizeof g_reportPath, ReportPath(folder, static_cast<long>(getpid()))) ||
        !CopyTo(g_folder, sizeof g_folder, folder) ||
        !CopyTo(g_version, sizeof g_version, kestra::ProgramVersion().ToString()))
        return false;
    // readlink adds no closing zero, hence the spare byte and the line that ends the string. If it
    // fails, reports are still written but nothing is relaunched.
    ssize_t n = readlink("/proc/self/exe", g_exePath, sizeof g_exePath - 1);
    g_canRelaunch = n > 0;
    g_exePath[n > 0 ? n : 0] = 0;

    // The first backtrace loads its unwinder; do that now, not in the handler.
    void* warm[2];
    backtrace(warm, 2);

    stack_t ss{};
    ss.ss_sp = g_altStack.data();
    ss.ss_size = g_altStack.size();
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigset_t fatal;
    sigemptyset(&fatal);
    for (int sig : kCrashSignals) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&fatal, sig);
    }
    // A signal mask survives execve, so these may arrive blocked, and a fault raised while its
    // signal is blocked kills the process without calling the handler. This covers the calling
    // thread.
    pthread_sigmask(SIG_UNBLOCK, &fatal, nullptr);
    return true;
}

// The variable is removed once read, so the notice is given a single time; a second call returns
// nullopt.
std::optional<std::string> TakeNotice()
{
    const char* path = std::getenv(kReportVariable);
    if (!path) return std::nullopt;
    // The file system's path, told as the program's text.
    std::string result = platform::PathText(std::filesystem::path(path));
    unsetenv(kReportVariable);
    return result;
}

std::optional<std::filesystem::path> SendableReport(const std::filesystem::path& programFolder, std::string_view named)
{
    namespace fs = std::filesystem;
    fs::path path = platform::FilePath(named);
    std::string name = path.filename().string();
    constexpr std::string_view prefix = "broker_crash_", suffix = ".dmp";
    // The prefix has 13 characters and the suffix 4, so a name needs at least 18:
    // "broker_crash_.dmp" has 17 and is refused for lack of a number.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(programFolder, ec);
    if (ec) return std::nullopt;
    // A bare name is looked for in the program folder; a name with a folder part is taken as
    // given. Both sides are resolved the same way, so links and ".." do not upset the comparison
    // of folders. The file need not exist for this to succeed.
    fs::path full = fs::weakly_canonical(path.has_parent_path() ? path : programFolder / path, ec);
    if (ec || full.parent_path() != folder) return std::nullopt;
    return full;
}

std::string NoticeTitle() { return W("VOVADE - Критическая ошибка"); }

// The path is joined on unconverted, so it must already be in the program's text encoding, as
// TakeNotice returns it.
std::string NoticeText(std::string_view reportPath)
{
    return W("Произошла критическая ошибка. Приложение будет закрыто.\nОтчёт об ошибке сохранён в файл: ") +
           std::string(reportPath);
}

}  // namespace kestra::crash
