/*
 * Records requests to the desktop services before picking an answer, so a test also sees those
 * that were refused or cancelled; sounds differ, as a play without a free slot is counted and not
 * recorded. Message boxes and the file chooser take their answers from a queue, while fonts,
 * colours and printing return a field the test sets. Boxes shown aside stay in a list until the
 * test clicks them or their window is destroyed. The sound fake guards its state with a mutex and
 * can hold a play until it is released or stopped.
 */
#include "platform/ui/testing/FakeServices.h"

#include <chrono>

#include "platform/ui/TradersWindow.h"

namespace kestra::ui::testing {
namespace {

// The answer when neither the script nor the request names a button: IDYES for YesNo and
// YesNoCancel, IDRETRY for RetryCancel, otherwise IDOK.
int FirstButton(MbButtons b)
{
    switch (b) {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel: return IDYES;
    case MbButtons::RetryCancel: return IDRETRY;
    case MbButtons::Ok:
    case MbButtons::OkCancel: break;
    }
    return IDOK;
}

}  // namespace

MessageBoxResult FakeMessageBoxService::Show(const MessageBoxRequest& request, QWidget*)
{
    calls.push_back(Settled(request, kNamedRowsShown));
    if (!script_.empty()) {
        MessageBoxResult r = script_.front();
        script_.pop_front();
        return r;
    }
    return {request.defaultButton ? request.defaultButton : FirstButton(request.buttons), request.checked};
}

void FakeMessageBoxService::ShowAside(const MessageBoxRequest& request, QWidget* parent, std::function<void()> closed)
{
    const MessageBoxRequest shown = Settled(request, kNamedRowsShown);
    calls.push_back(shown);
    asideCalls.push_back(shown);
    DropOrphans();
    QWidget* over = ParentOrTradersWindow(parent);
    // overAWindow remembers that there was a window at all: once it is destroyed the QPointer
    // reads null, which alone would look like a box shown over no window.
    aside_.push_back({shown, over, over != nullptr, std::move(closed)});
}

void FakeMessageBoxService::DropOrphans()
{
    std::erase_if(aside_, [](const Aside& a) { return a.overAWindow && !a.over; });
}

std::vector<MessageBoxRequest> FakeMessageBoxService::OpenAside() const
{
    std::vector<MessageBoxRequest> out;
    for (const Aside& a : aside_)
        if (!a.overAWindow || a.over) out.push_back(a.request);
    return out;
}

std::vector<QWidget*> FakeMessageBoxService::OpenAsideOver() const
{
    std::vector<QWidget*> out;
    for (const Aside& a : aside_)
        if (!a.overAWindow || a.over) out.push_back(a.over.data());
    return out;
}

bool FakeMessageBoxService::ClickAside(std::size_t index)
{
    // Orphans go first, so index counts the same boxes that OpenAside lists.
    DropOrphans();
    if (index >= aside_.size()) return false;
    // The callback is moved out and the entry erased before it runs, so it may show another box
    // aside, which changes aside_, and finds its own box already closed.
    std::function<void()> closed = std::move(aside_[index].closed);
    aside_.erase(aside_.begin() + static_cast<std::ptrdiff_t>(index));
    if (closed) closed();
    return true;
}

std::optional<std::string> FakeFileDialogService::Choose(const FileDialogRequest& request, QWidget*)
{
    calls.push_back(request);
    if (script_.empty()) return std::nullopt;
    auto r = script_.front();
    script_.pop_front();
    return r;
}

std::optional<LogFont> FakeFontDialogService::Choose(const LogFont& current, QWidget*)
{
    calls.push_back(current);
    return answer;
}

std::optional<ColorRef> FakeColorDialogService::Choose(ColorRef current, QWidget*)
{
    calls.push_back(current);
    return answer;
}

bool FakePrintService::PrintText(std::string_view text, const LogFont& font, std::string_view title, QWidget*)
{
    calls.push_back({std::string(text), std::string(title), font});
    return answer;
}

bool FakePrintService::PrintGrid(const PrintedGrid& grid, QWidget*)
{
    grids.push_back(grid);
    return answer;
}

bool FakeShellService::OpenUrl(std::string_view url)
{
    urls.emplace_back(url);
    return IsWebAddress(url);
}

bool FakeShellService::OpenFile(std::string_view path)
{
    files.emplace_back(path);
    return true;
}

std::optional<std::int64_t> FakeShellService::StartProcess(std::string_view program,
                                                           const std::vector<std::string>& args,
                                                           std::string_view workingDir)
{
    processes.push_back({std::string(program), args, std::string(workingDir)});
    if (!startSucceeds) return std::nullopt;
    // Failed attempts count too: a first start gives 1001, and a success after one failure gives
    // 1002.
    return static_cast<std::int64_t>(1000 + processes.size());
}

bool FakeSoundService::PlayFile(std::string_view path, const std::atomic<bool>* stop)
{
    return Play(std::string(path), stop);
}

bool FakeSoundService::PlayMemory(std::span<const std::uint8_t>, const std::atomic<bool>* stop)
{
    return Play("<memory>", stop);
}

bool FakeSoundService::Play(std::string what, const std::atomic<bool>* stop)
{
    // Declared before the lock, so the slot is freed after the mutex. It lives through the wait
    // below, which is how a blocked play keeps its place in the limit.
    SoundLimiter::Slot slot = limiter_.TryAcquire();
    std::unique_lock lock(mutex_);
    if (!slot) {
        ++skipped_;
        return false;
    }
    played_.push_back(std::move(what));
    // Setting stop signals nothing here, so the wait wakes every 5 ms to look at it. The mutex is
    // free while waiting, so Release and other plays can get in.
    while (blocking_ && !(stop && stop->load()))
        released_.wait_for(lock, std::chrono::milliseconds(5));
    return true;
}

void FakeSoundService::Beep()
{
    std::lock_guard lock(mutex_);
    ++beeps_;
}

void FakeSoundService::SetBlocking(bool on)
{
    std::lock_guard lock(mutex_);
    blocking_ = on;
}

void FakeSoundService::Release()
{
    {
        std::lock_guard lock(mutex_);
        blocking_ = false;
    }
    released_.notify_all();
}

std::vector<std::string> FakeSoundService::Played() const
{
    std::lock_guard lock(mutex_);
    return played_;
}

int FakeSoundService::Skipped() const
{
    std::lock_guard lock(mutex_);
    return skipped_;
}

int FakeSoundService::Beeps() const
{
    std::lock_guard lock(mutex_);
    return beeps_;
}

}  // namespace kestra::ui::testing
