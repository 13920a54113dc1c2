// Plain blocking TCP helpers for the test doubles and the tests that drive them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestra::testing {

// An owned socket descriptor, closed when the object goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(Fd&& o) noexcept : fd_(o.Release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release();
    void Close();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Connects to 127.0.0.1:port; an invalid Fd on failure.
Fd ConnectLoopback(std::uint16_t port);
// Connects to an IPv4 address and port, both in host byte order.
Fd ConnectIpv4(std::uint32_t address, std::uint16_t port);
// Listens on 127.0.0.1 at the port in *port, or at an ephemeral port when it
// is 0; returns the port in *port.
Fd ListenLoopback(std::uint16_t* port);
// Holds an ephemeral 127.0.0.1 port (returned in *port) without listening:
// connects to it are refused for as long as the Fd lives, and no other socket
// can take the port meanwhile (a port merely closed again may be handed to
// the next listener, even the one under test).
Fd RefusingLoopback(std::uint16_t* port);

// Writes all bytes; false when the peer is gone.
bool SendAll(int fd, std::string_view bytes);
// Writes the bytes one by one, each in its own segment.
bool SendBytewise(int fd, std::string_view bytes);
// Reads exactly n bytes; false (with what arrived in *out) when the stream ends first.
bool RecvExact(int fd, std::size_t n, std::string* out);
// Reads up to and including the first occurrence of the delimiter.
bool RecvUntil(int fd, std::string_view delimiter, std::string* out);
// Reads until the peer closes; the bytes that came.
std::string RecvAll(int fd);

}  // namespace kestra::testing
