/*
 * Appends text lines to one file per calling thread, keyed by the kernel's thread number. A write
 * builds the file name from the pattern, then finds or opens the thread's entry in a shared map
 * under one mutex. Entries outlive their threads, so a later thread given the same number
 * continues in the same open file. Preparing a folder deletes earlier thread logs, then changes
 * the pattern and closes open files.
 */
#include "terminal/core/Log.h"

#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

struct CMTLogger::SThreadData {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file;
};

CMTLogger::CMTLogger() = default;
CMTLogger::~CMTLogger() { CloseAll(); }

void CMTLogger::SetPattern(std::string pattern)
{
    std::lock_guard lock(mutex_);
    pattern_ = std::move(pattern);
}

std::string CMTLogger::GetPattern() const
{
    std::lock_guard lock(mutex_);
    return pattern_;
}

std::string CMTLogger::FileNameFor(std::uint64_t threadId) const
{
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(threadId));
    std::string name = GetPattern();
    // Substituted as text: the folder part may itself hold '%'.
    const std::size_t at = name.rfind("%X");
    // The last "%X" is replaced, so thread 6699 with "logs%X/%X.log" gives "logs%X/1A2B.log"; a
    // pattern without it gives all threads the same name.
    if (at != std::string::npos) name.replace(at, 2, hex);
    return name;
}

bool CMTLogger::Write(std::string_view line)
{
    const std::uint64_t id = kestra::CurrentThreadNumber();
    // Built before the lock is taken: FileNameFor locks the same non-recursive mutex through
    // GetPattern. The name matters only when a file is opened, so a new pattern leaves open files
    // where they are.
    const std::string name = FileNameFor(id);
    std::lock_guard lock(mutex_);
    auto& data = files_[id];
    if (!data) {
        data = std::make_unique<SThreadData>();
        data->file.reset(std::fopen(name.c_str(), "ab"));
    }
    if (!data->file) {
        files_.erase(id);  // try again on the next line
        return false;
    }
    std::FILE* f = data->file.get();
    const bool ok =
        std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF && std::fflush(f) == 0;
    return ok;
}

void CMTLogger::CloseAll()
{
    std::lock_guard lock(mutex_);
    files_.clear();
}

CExecFlowLogger::CExecFlowLogger() = default;
CExecFlowLogger::~CExecFlowLogger() { ClearThreadData(); }

bool CExecFlowLogger::Log(std::string_view line) { return IsEnabled() && Write(line); }

void CExecFlowLogger::ClearThreadData() { CloseAll(); }

CExecFlowLogger& ExecFlowLogger()
{
    static CExecFlowLogger logger;
    return logger;
}

void LogSwallowedException(std::string_view where)
{
    std::string what = "an unknown exception";
    try {
        // Rethrows the exception being handled to learn its type; with none in flight this ends
        // the process.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    ExecFlowLogger().Log(std::string(where) + ": " + what);
}

namespace kestra {

std::uint64_t CurrentThreadNumber() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

bool IsThreadLogName(std::string_view fileName)
{
    constexpr std::string_view ext = ".log";
    // A bare ".log" is refused, since at least one digit must precede the extension.
    if (fileName.size() <= ext.size() || fileName.substr(fileName.size() - ext.size()) != ext) return false;
    for (const char c : fileName.substr(0, fileName.size() - ext.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool PrepareLogFolder(CMTLogger& logger, const std::filesystem::path& folder, std::error_code* ec)
{
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();
    std::filesystem::create_directories(folder, err);
    if (err) return false;
    std::filesystem::directory_iterator it(folder, err);
    for (; !err && it != std::filesystem::directory_iterator(); it.increment(err)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && IsThreadLogName(it->path().filename().string()))
            std::filesystem::remove(it->path(), ignored);
    }
    if (err) return false;
    // The pattern changes before the files close; otherwise a write in between could reopen a file
    // in the old folder and keep it.
    logger.SetPattern((folder / std::string(CMTLogger::kDefaultPattern)).string());
    logger.CloseAll();
    return true;
}

}  // namespace kestra
