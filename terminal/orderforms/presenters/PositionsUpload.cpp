/*
 * Uploads position lines to a temporary server table and then applies that table, each step on a
 * worker thread that polls the server for progress. StartLoading must end in kUploadLoaded before
 * StartApplying will run, and the table id from the first step names the table in the second.
 * Progress passes to other threads through atomics and the id through a mutex. One stop request
 * cuts short the waits between polls and keeps further commands from being sent.
 */
#include "terminal/orderforms/presenters/PositionsUpload.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

namespace kestra::orderforms {

namespace {

// Limits-mode arguments carry the letter "d" in front.
std::string First(bool limits, std::string_view step)
{
    return (limits ? std::string("d") : std::string()) + std::string(step);
}

}  // namespace

std::vector<std::string> UploadLoadArgs(bool limits, const std::vector<std::string>& lines)
{
    std::vector<std::string> args{First(limits, "t")};
    args.insert(args.end(), lines.begin(), lines.end());
    return args;
}

std::vector<std::string> UploadProgressArgs(bool limits, std::string_view tableId)
{
    return {First(limits, "p") + std::string(tableId)};
}

std::vector<std::string> UploadApplyArgs(bool limits, bool clear, std::string_view tableId)
{
    // The blank holds the place of the clear flag, so the id starts at the same offset either way:
    // table 15 gives "a 15" or "ac15", and "da 15" or "dac15" for limits.
    return {First(limits, "a") + (clear ? "c" : " ") + std::string(tableId)};
}

std::vector<std::string> UploadApplyProgressArgs(bool limits, std::string_view tableId)
{
    return {First(limits, "s") + std::string(tableId)};
}

std::string UploadTableName(bool limits, std::string_view tableId)
{
    return (limits ? std::string("FO_tmp_limits_") : std::string("tmpMembersPositions_")) + std::string(tableId);
}

char UploadSpinner(int position)
{
    static constexpr char kTurns[] = {'-', '\\', '|', '/', '-'};
    // In C++ a remainder takes the sign of the dividend, so 5 is added to keep the index in range:
    // -1 gives -1, then 4.
    return kTurns[((position % 5) + 5) % 5];
}

std::optional<std::string> UploadProgressText(int state, char spinner, int loaded, int total, int percent)
{
    const std::string count = " (" + std::to_string(loaded) + W(" из ") + std::to_string(total) + ")";
    switch (state) {
    case kUploadLoading: return spinner + W(" Идёт загрузка данных во временную таблицу") + count;
    case kUploadLoaded: return W("Загрузка данных во временную таблицу завешена") + count;
    case kUploadApplying: return spinner + W(" Идёт загрузка данных ") + std::to_string(percent) + "%";
    case kUploadApplied: return W("Загрузка данных завешена") + count;
    default: return std::nullopt;
    }
}

void UploadStop::Request()
{
    {
        // Setting the flag under the mutex keeps the notification from falling between a waiter's
        // check of the flag and its sleep, where it would be lost.
        std::lock_guard lock(mutex_);
        requested_.store(true);
    }
    cv_.notify_all();
}

bool UploadStop::WaitFor(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // True means a stop was requested, false that the whole wait passed; the polling loops use it
    // as both pause and exit test.
    return cv_.wait_for(lock, wait, [this] { return requested_.load(); });
}

PositionsUpload::PositionsUpload(IUploadCommands& commands, StateListener listener, std::chrono::milliseconds poll)
    : commands_(commands), listener_(std::move(listener)), poll_(poll)
{
}

// The worker uses this object's members, so it has to be joined before they are destroyed.
PositionsUpload::~PositionsUpload() { Stop(); }

void PositionsUpload::Stop()
{
    stop_.Request();
    if (worker_.joinable()) worker_.join();
}

std::string PositionsUpload::TableId() const
{
    std::lock_guard lock(tableMutex_);
    return tableId_;
}

bool PositionsUpload::StartLoading(std::vector<std::string> lines)
{
    if (state_.load() != kUploadChoosing || stop_.Requested()) return false;
    // A thread that has finished is still joinable, and assigning over a joinable std::thread ends
    // the program. The join also comes before lines_ is replaced, as a worker reads it.
    if (worker_.joinable()) worker_.join();
    lines_ = std::move(lines);
    loaded_.store(0);
    finished_.store(false);
    state_.store(kUploadLoading);
    // The worker gets the mode as a copy: a later switch of the form's mode
    // does not reach into a run.
    loadedLimits_ = limits_;
    worker_ = std::thread([this, limits = loadedLimits_] { Load(limits); });
    return true;
}

bool PositionsUpload::StartApplying(bool clear)
{
    if (state_.load() != kUploadLoaded || stop_.Requested()) return false;
    // The loading worker sets kUploadLoaded before it returns, so this may wait for the rest of
    // Finish, listener included.
    if (worker_.joinable()) worker_.join();
    percent_.store(0);
    finished_.store(false);
    state_.store(kUploadApplying);
    // The table is applied in the mode it was loaded in.
    worker_ = std::thread([this, limits = loadedLimits_, clear] { Apply(limits, clear); });
    return true;
}

std::optional<std::string> PositionsUpload::Ask(std::vector<std::string> args)
{
    if (stop_.Requested()) return std::nullopt;
    std::optional<std::string> answer = commands_.SendAndWait(std::move(args), stop_);
    // An answer that arrives after a stop is dropped. Null therefore means either no answer or a
    // stop, and callers check Requested to tell them apart.
    return stop_.Requested() ? std::nullopt : answer;
}

// Runs on the worker thread, so the listener must not call Stop or a Start method, which would
// join the thread to itself. The state is stored first so that whoever sees finished_ set also
// sees the final state.
void PositionsUpload::Finish(int state)
{
    state_.store(state);
    finished_.store(true);
    if (!stop_.Requested() && listener_) listener_(state);
}

void PositionsUpload::Load(bool limits)
{
    const int total = Total();
    std::optional<std::string> tableId;
    // The load is sent again every poll until the server answers it.
    while (!(tableId = Ask(UploadLoadArgs(limits, lines_))))
        if (stop_.Requested() || stop_.WaitFor(poll_)) return;
    {
        std::lock_guard lock(tableMutex_);
        tableId_ = *tableId;
    }
    // A stop leaves without Finish, so the state stays kUploadLoading and the listener is not
    // called.
    while (!stop_.WaitFor(poll_)) {
        const std::optional<std::string> answer = Ask(UploadProgressArgs(limits, *tableId));
        if (stop_.Requested()) return;
        if (!answer) continue;
        const int n = AtoI(*answer);
        if (n == -1) return Finish(kUploadRejected);
        if (n < -1) return Finish(kUploadFailed);
        // The cap lets a count above the total end the load too: 250 reported for 200 lines is
        // stored as 200 and finishes.
        loaded_.store(std::min(n, total));
        if (loaded_.load() == total) return Finish(kUploadLoaded);
    }
}

void PositionsUpload::Apply(bool limits, bool clear)
{
    const std::string tableId = TableId();
    // Sent once, unlike the load; whether it worked shows only in the progress answers below.
    Ask(UploadApplyArgs(limits, clear, tableId));  // its answer is not read
    while (!stop_.WaitFor(poll_)) {
        const std::optional<std::string> answer = Ask(UploadApplyProgressArgs(limits, tableId));
        if (stop_.Requested()) return;
        if (!answer) continue;
        const int n = AtoI(*answer);
        // Any negative answer is a failure here, with no separate rejected state as in Load.
        if (n < 0) return Finish(kUploadFailed);
        percent_.store(n);
        if (n >= 100) return Finish(kUploadApplied);
    }
}

}  // namespace kestra::orderforms
