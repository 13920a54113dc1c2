// Recording fakes of the desktop services, for tests of window code: each
// records what it was asked and answers from a script (or a default).
#pragma once
#include "platform/ui/GridPrint.h"
#include "platform/ui/Services.h"
#include "platform/ui/Sound.h"
#include <QPointer>
#include <QWidget>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace kestra::ui::testing {

// How many of the rows a box names (MessageBoxRequest::named) the fakes
// show, as a box on a small screen does; the texts recorded are those.
inline constexpr std::size_t kNamedRowsShown = 25;

class FakeMessageBoxService : public MessageBoxService {
public:
    using MessageBoxService::Show;
    MessageBoxResult Show(const MessageBoxRequest& request, QWidget* parent = nullptr) override;
    using MessageBoxService::ShowAside;
    // Recorded among the calls and among the boxes shown aside. As the real
    // box, it takes no answer of the script and stays open until it is
    // clicked (ClickAside); it stands over `parent`, or over the trader's
    // window when none is named, and goes unclicked with that window.
    void ShowAside(const MessageBoxRequest& request, QWidget* parent, std::function<void()> closed) override;
    // Answers in order; when the script is empty the default button is pressed.
    void Script(int button, bool checked = false) { script_.push_back({button, checked}); }
    // The boxes shown aside that stand open, the oldest first.
    std::vector<MessageBoxRequest> OpenAside() const;
    // The windows the open boxes shown aside stand over, in the same order.
    std::vector<QWidget*> OpenAsideOver() const;
    // The trader's click on the button of the open box shown aside at
    // `index` (the oldest first): it closes, then its `closed` runs. False
    // when no such box stands.
    bool ClickAside(std::size_t index = 0);
    std::vector<MessageBoxRequest> calls;
    std::vector<MessageBoxRequest> asideCalls;

private:
    struct Aside {
        MessageBoxRequest request;
        QPointer<QWidget> over;
        bool overAWindow = false;
        std::function<void()> closed;
    };
    // Forgets the boxes whose window went.
    void DropOrphans();

    std::deque<MessageBoxResult> script_;
    std::vector<Aside> aside_;
};

class FakeFileDialogService : public FileDialogService {
public:
    std::optional<std::string> Choose(const FileDialogRequest& request, QWidget* parent = nullptr) override;
    // Answers in order; nullopt (cancel) when the script is empty.
    void Script(std::optional<std::string> path) { script_.push_back(std::move(path)); }
    std::vector<FileDialogRequest> calls;

private:
    std::deque<std::optional<std::string>> script_;
};

class FakeFontDialogService : public FontDialogService {
public:
    std::optional<LogFont> Choose(const LogFont& current, QWidget* parent = nullptr) override;
    std::optional<LogFont> answer;  // nullopt: cancelled
    std::vector<LogFont> calls;
};

class FakeColorDialogService : public ColorDialogService {
public:
    std::optional<ColorRef> Choose(ColorRef current, QWidget* parent = nullptr) override;
    std::optional<ColorRef> answer;
    std::vector<ColorRef> calls;
};

class FakePrintService : public PrintService {
public:
    struct Call {
        std::string text, title;
        LogFont font;
    };
    bool PrintText(std::string_view cp1251Text, const LogFont& font, std::string_view title,
                   QWidget* parent = nullptr) override;
    // Keeps what it was given to print; the test lays it out on pages.
    bool PrintGrid(const PrintedGrid& grid, QWidget* parent = nullptr) override;
    bool answer = true;
    std::vector<Call> calls;
    std::vector<PrintedGrid> grids;
};

class FakeShellService : public ShellService {
public:
    struct Process {
        std::string program;
        std::vector<std::string> args;
        std::string workingDir;
    };
    bool OpenUrl(std::string_view url) override;
    bool OpenFile(std::string_view path) override;
    std::optional<std::int64_t> StartProcess(std::string_view program, const std::vector<std::string>& args,
                                             std::string_view workingDir) override;
    bool startSucceeds = true;
    std::vector<std::string> urls, files;
    std::vector<Process> processes;
};

// Thread-safe: sounds are played from workers. When blocking, a play holds
// its slot until Release() or its stop flag; the five-at-once limit applies.
class FakeSoundService : public SoundService {
public:
    bool PlayFile(std::string_view path, const std::atomic<bool>* stop = nullptr) override;
    bool PlayMemory(std::span<const std::uint8_t> data, const std::atomic<bool>* stop = nullptr) override;
    void Beep() override;

    void SetBlocking(bool on);
    // Ends every blocked play; later plays do not block until SetBlocking(true).
    void Release();
    std::vector<std::string> Played() const;  // paths (memory plays as "<memory>")
    int Skipped() const;
    int Beeps() const;
    int Playing() const { return limiter_.Playing(); }

private:
    bool Play(std::string what, const std::atomic<bool>* stop);

    SoundLimiter limiter_;
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable released_;
    bool blocking_ = false;
    std::vector<std::string> played_;
    int skipped_ = 0;
    int beeps_ = 0;
};

}  // namespace kestra::ui::testing
