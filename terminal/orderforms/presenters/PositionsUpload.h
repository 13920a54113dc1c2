// The upload of the clients' opening positions (or derivatives-market
// limits) from a file: the file's lines go to the server's temporary table,
// then the server applies it. One worker thread at a time carries the
// exchange and polls the server for progress; the form reads the counters
// and hears of each state the worker ends in. The worker and the form share
// only this object: destroying it stops the worker and returns within one
// poll slice, so a form closed while the server keeps silent goes at once.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestra::orderforms {

// The form's states.
enum UploadState : int {
    kUploadChoosing = 0,
    kUploadLoading = 1,
    kUploadRejected = 2,  // the server refused the file's format
    kUploadLoaded = 3,
    kUploadApplying = 4,
    kUploadApplied = 6,
    kUploadFailed = 7,  // the server failed or the connection was lost
};

// The arguments of the upload command (code 16) at each step.
std::vector<std::string> UploadLoadArgs(bool limits, const std::vector<std::string>& lines);
std::vector<std::string> UploadProgressArgs(bool limits, std::string_view tableId);
std::vector<std::string> UploadApplyArgs(bool limits, bool clear, std::string_view tableId);
std::vector<std::string> UploadApplyProgressArgs(bool limits, std::string_view tableId);
// The server table holding the loaded lines.
std::string UploadTableName(bool limits, std::string_view tableId);
// The spinner character at a position (wrapping after five).
char UploadSpinner(int position);
// The progress text of a state; nullopt when the state leaves it unchanged.
std::optional<std::string> UploadProgressText(int state, char spinner, int loaded, int total, int percent);

// A stop request the worker and the command sender both watch.
class UploadStop {
public:
    void Request();
    bool Requested() const { return requested_.load(); }
    // Waits up to `wait`; true when stopping was asked for.
    bool WaitFor(std::chrono::milliseconds wait);

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;  // pairs with cv_
    std::condition_variable cv_;
};

// Sends one upload command and waits for its answer.
class IUploadCommands {
public:
    virtual ~IUploadCommands() = default;
    // The answer's first line; nullopt without an answer or once `stop` was
    // requested (the command then goes with its late answer).
    virtual std::optional<std::string> SendAndWait(std::vector<std::string> args, UploadStop& stop) = 0;
};

class PositionsUpload {
public:
    // Told on the worker thread when the worker ends in a state (never after
    // stopping was asked for).
    using StateListener = std::function<void(int state)>;

    PositionsUpload(IUploadCommands& commands, StateListener listener,
                    std::chrono::milliseconds poll = std::chrono::seconds(1));
    ~PositionsUpload();
    PositionsUpload(const PositionsUpload&) = delete;
    PositionsUpload& operator=(const PositionsUpload&) = delete;

    // Read on the UI thread; a worker works in the mode its load was started in.
    void SetLimitsMode(bool limits) { limits_ = limits; }
    bool LimitsMode() const { return limits_; }

    // State 0: the lines go to the server; state 1 until the worker ends.
    bool StartLoading(std::vector<std::string> lines);
    // State 3: the loaded table is applied; state 4 until the worker ends.
    bool StartApplying(bool clear);
    // Asks the worker to end and waits for it (one poll slice at most).
    void Stop();

    int State() const { return state_.load(); }
    int Loaded() const { return loaded_.load(); }
    int Total() const { return static_cast<int>(lines_.size()); }
    int Percent() const { return percent_.load(); }
    std::string TableId() const;
    bool Running() const { return worker_.joinable() && !finished_.load(); }

private:
    void Load(bool limits);
    void Apply(bool limits, bool clear);
    void Finish(int state);
    // The answer's first line; nullopt without an answer or when stopping.
    std::optional<std::string> Ask(std::vector<std::string> args);

    IUploadCommands& commands_;
    StateListener listener_;
    std::chrono::milliseconds poll_;
    bool limits_ = false;             // UI thread only
    bool loadedLimits_ = false;       // the mode of the last load; UI thread only
    std::vector<std::string> lines_;  // written before the worker starts
    std::atomic<int> state_{kUploadChoosing};
    std::atomic<int> loaded_{0};
    std::atomic<int> percent_{0};
    std::atomic<bool> finished_{false};
    mutable std::mutex tableMutex_;  // guards tableId_
    std::string tableId_;
    UploadStop stop_;
    std::thread worker_;
};

}  // namespace kestra::orderforms
