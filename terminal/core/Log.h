// The execution-flow logger: one log file per thread in the log folder, named
// by the pattern with the thread's number in upper-case hexadecimal, switched
// on or off as a whole. SE_Exception is the error record of a fatal fault.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

class CMTLogger {
public:
    // "%X" in the pattern stands for the thread's number.
    static constexpr std::string_view kDefaultPattern = "%X.log";

    CMTLogger();
    virtual ~CMTLogger();
    CMTLogger(const CMTLogger&) = delete;
    CMTLogger& operator=(const CMTLogger&) = delete;

    void SetPattern(std::string pattern);
    std::string GetPattern() const;
    // The file name for a thread number.
    std::string FileNameFor(std::uint64_t threadId) const;

    // Appends one line to the calling thread's file, opening it on first use.
    // False when the file cannot be opened or written.
    bool Write(std::string_view line);
    // Closes and forgets every thread's file.
    void CloseAll();

private:
    struct SThreadData;
    mutable std::mutex mutex_;  // guards pattern_ and files_
    std::string pattern_{kDefaultPattern};
    std::unordered_map<std::uint64_t, std::unique_ptr<SThreadData>> files_;
};

class CExecFlowLogger : public CMTLogger {
public:
    CExecFlowLogger();
    ~CExecFlowLogger() override;

    bool IsEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    // Writes the line only while enabled.
    bool Log(std::string_view line);
    // Forgets every thread's record and closes every file.
    void ClearThreadData();

private:
    std::atomic<bool> enabled_{true};
};

// The process's one execution-flow logger.
CExecFlowLogger& ExecFlowLogger();

// Inside a catch block that goes on after a failure: writes a line naming
// where it happened and what was thrown, so nothing is swallowed unseen.
void LogSwallowedException(std::string_view where);

// A fatal fault turned into an exception: its code and a text.
class SE_Exception : public std::runtime_error {
public:
    SE_Exception(std::uint32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
    std::uint32_t GetCode() const { return code_; }

private:
    std::uint32_t code_;
};

namespace kestra {

// The calling thread's number as the logger names its file.
std::uint64_t CurrentThreadNumber();

// True for the names the per-thread logger gives its files: upper-case
// hexadecimal digits followed by ".log".
bool IsThreadLogName(std::string_view fileName);

// Makes the log folder ready: creates it when missing and deletes only the
// files the per-thread logger named there before, leaving everything else.
// Then points the logger at it and closes the files it had open. False (with
// the reason in *ec) when the folder cannot be made.
bool PrepareLogFolder(CMTLogger& logger, const std::filesystem::path& folder, std::error_code* ec = nullptr);

}  // namespace kestra
