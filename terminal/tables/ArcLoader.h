// One archive job: the security and day range a chart asked for, the
// downloader's process while it runs, and the day files already handed over.
#pragma once
#include "terminal/core/Time64.h"
#include "terminal/tables/ArchiveChart.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <sys/types.h>

class CArcLoader {
public:
    CArcLoader() = default;
    CArcLoader(const CArcLoader&) = delete;
    CArcLoader& operator=(const CArcLoader&) = delete;
    // A downloader still running is left to finish on its own (and reaped).
    virtual ~CArcLoader();

    std::string table = "ALL_TRADES";
    std::string board;
    std::string code;
    CTime64 from;  // first day (local midnight)
    CTime64 to;    // last day (local midnight)
    bool reload = false;
    std::unordered_set<std::string> loadedFiles;
    std::weak_ptr<kestra::IArchiveChart> chart;

    // How many times the downloader has been started for the job.
    int runs = 0;

    bool IsStarted() const { return pid_ > 0; }
    // Starts the program of argv[0] (an absolute path) with argv, no shell, in
    // the working folder, with the inherited environment and no descriptors
    // but the standard three.
    std::error_code Start(const std::vector<std::string>& argv, const std::filesystem::path& workingFolder);
    // True once the started process has ended, whatever its exit code, or can
    // no longer be waited for. Never blocks.
    bool HasEnded();
    // The exit code of the process that ended last; -1 when it was killed or
    // could not be waited for, or none has ended.
    int GetExitCode() const { return exitCode_; }
    // Lets go of the process: one still running is reaped in the background.
    void CloseHandles();

private:
    pid_t pid_ = 0;
    int exitCode_ = -1;
};
