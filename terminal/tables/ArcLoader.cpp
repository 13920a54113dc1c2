#include "terminal/tables/ArcLoader.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    ~SpawnSetup()
    {
        ::posix_spawnattr_destroy(&attr_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int Prepare(const std::filesystem::path& workingFolder)
    {
        if (int rc = ::posix_spawn_file_actions_addchdir_np(&actions_, workingFolder.c_str())) return rc;
        // The terminal's sockets and files stay with the terminal.
        if (int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return rc;
        // The storage worker may block signals; the downloader starts clean.
        sigset_t none;
        sigemptyset(&none);
        if (int rc = ::posix_spawnattr_setsigmask(&attr_, &none)) return rc;
        return ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK);
    }

    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attr() { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

CArcLoader::~CArcLoader() { CloseHandles(); }

std::error_code CArcLoader::Start(const std::vector<std::string>& argv, const std::filesystem::path& workingFolder)
{
    if (IsStarted()) return std::make_error_code(std::errc::operation_in_progress);
    if (argv.empty() || !std::filesystem::path(argv.front()).is_absolute())
        return std::make_error_code(std::errc::invalid_argument);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    SpawnSetup setup;
    if (int rc = setup.Prepare(workingFolder)) return {rc, std::generic_category()};
    pid_t pid = 0;
    if (int rc = ::posix_spawn(&pid, args[0], setup.actions(), setup.attr(), args.data(), environ))
        return {rc, std::generic_category()};
    pid_ = pid;
    exitCode_ = -1;
    return {};
}

bool CArcLoader::HasEnded()
{
    if (!IsStarted()) return false;
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(pid_, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return false;
    // Ended (any exit code or signal), or no longer ours to wait for: either
    // way it will not end later, so the job must not wait for it.
    pid_ = 0;
    exitCode_ = rc > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void CArcLoader::CloseHandles()
{
    if (!IsStarted()) return;
    const pid_t pid = pid_;
    pid_ = 0;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}
