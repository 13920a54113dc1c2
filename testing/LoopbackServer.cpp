/*
 * Runs one accepting thread plus one thread per connection, all in blocking calls that are woken
 * by shutting their sockets down. The set of open descriptors is what lets Stop reach them, so a
 * descriptor is in it from before its use until just before it is closed.
 */
#include "testing/LoopbackServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kestra::testing {

// Too late for a subclass with its own Serve: its members are already gone here while threads may
// still use them, hence the Stop in each subclass destructor.
LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start(std::uint16_t port)
{
    port_ = port;
    listen_ = ListenLoopback(&port_);
    if (!listen_) return false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void LoopbackServer::Stop()
{
    if (stopping_.exchange(true)) return;
    if (listen_) ::shutdown(listen_.Get(), SHUT_RDWR);
    // With the acceptor joined first, no thread can be added after the swap below.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(connectionsMutex_);
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
        threads.swap(threads_);
    }
    // Joined without the lock, because each ending thread takes it in Forget.
    for (auto& t : threads)
        t.join();
    listen_.Close();
}

bool LoopbackServer::WaitForEnded(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(connectionsMutex_);
    return endedSignal_.wait_for(lock, timeout, [&] { return ended_ >= count; });
}

void LoopbackServer::Track(int fd)
{
    std::lock_guard lock(connectionsMutex_);
    open_.insert(fd);
    // Stop sets the flag before it walks open_, so a socket registered after that walk is cut here
    // instead.
    if (stopping_.load()) ::shutdown(fd, SHUT_RDWR);
}

void LoopbackServer::Forget(int fd)
{
    std::lock_guard lock(connectionsMutex_);
    open_.erase(fd);
}

void LoopbackServer::AcceptLoop()
{
    for (;;) {
        const int fd = ::accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (stopping_.load()) {
            ::close(fd);
            return;
        }
        ++accepted_;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Track(fd);
        std::lock_guard lock(connectionsMutex_);
        threads_.emplace_back([this, fd] {
            Serve(fd);
            // Forgotten before closing: the system may reuse the number at once, and Stop would
            // then cut a stranger's socket.
            Forget(fd);
            ::close(fd);
            {
                std::lock_guard ended(connectionsMutex_);
                ++ended_;
            }
            endedSignal_.notify_all();
        });
    }
}

void Swallow(int fd)
{
    char bytes[256];
    while (::recv(fd, bytes, sizeof bytes, 0) > 0) {}
}

void Relay(int a, int b)
{
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buf[16384];
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event counts, hang-ups and errors too; recv then reports the end and the relay
            // stops.
            if (fds[i].revents == 0) continue;
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0 || !SendAll(fds[1 - i].fd, std::string_view(buf, static_cast<std::size_t>(n)))) return;
        }
    }
}

void LoopbackEchoPeer::Serve(int fd)
{
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !SendAll(fd, std::string_view(buf, static_cast<std::size_t>(n)))) return;
    }
}

}  // namespace kestra::testing
