#include "terminal/shell/CloseOnSignal.h"

#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestra::shell {
namespace {

constexpr std::array<int, 2> kCloseSignals{SIGTERM, SIGINT};

// The pipe between the handler and the UI thread: [0] written, [1] read.
int g_pipe[2] = {-1, -1};
struct sigaction g_previousCloseActions[kCloseSignals.size()];

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already carries a close request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

CloseOnSignal::CloseOnSignal(std::function<void()> close, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), close_(std::move(close))
{
    repeat_ = new QTimer(this);
    repeat_->setInterval(period);
    connect(repeat_, &QTimer::timeout, this, [this] { close_(); });
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCloseSignals.size(); ++i)
        ::sigaction(kCloseSignals[i], &action, &g_previousCloseActions[i]);
}

CloseOnSignal::~CloseOnSignal()
{
    if (!notifier_) return;
    for (std::size_t i = 0; i < kCloseSignals.size(); ++i)
        ::sigaction(kCloseSignals[i], &g_previousCloseActions[i], nullptr);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CloseOnSignal::OnReadable()
{
    char buffer[64];
    while (::read(g_pipe[1], buffer, sizeof buffer) > 0) {}
    if (!close_ || repeat_->isActive()) return;
    // Started first: the close itself may bring up a box (its log-out's save
    // failing) and not return until that box is ended, which the repeat does.
    repeat_->start();
    close_();
}

}  // namespace kestra::shell
