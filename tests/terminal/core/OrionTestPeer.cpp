/*
 * Gives a test the peer's side of the link over a blocking socket: bytes received are cut into
 * frames and unpacked, payloads packed and written, and conditions polled. One receive may
 * complete no frame or several, so surplus payloads are queued and handed out by later calls
 * before more is read.
 */
#include "tests/terminal/core/OrionTestPeer.h"

#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "testing/BlockingSocket.h"

namespace kestra::test {

bool PeerFrameReader::Next(std::string& payload)
{
    while (ready_.empty()) {
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        std::vector<OrionReqPtr> frames;
        if (!reader_.Feed(buffer, static_cast<std::size_t>(n), frames)) return false;
        for (const OrionReqPtr& f : frames) {
            if (!f->Unpack()) return false;
            ready_.emplace_back(f->View());
        }
    }
    payload = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

bool SendFrame(int fd, std::string_view payload) { return testing::SendAll(fd, PackOrionFrame(payload)); }

std::uint16_t RefusedPort()
{
    // Held for the whole run: connects are refused, and no listener can take it.
    static std::uint16_t port = 0;
    // The port is declared first because this initializer fills it; both run once, on the first
    // call.
    static const testing::Fd held = testing::RefusingLoopback(&port);
    return port;
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kestra::test
