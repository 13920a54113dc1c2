// A loopback TCP server for test doubles: listens on an ephemeral port and
// serves each connection on a thread of its own with blocking calls.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/BlockingSocket.h"

namespace kestra::testing {

class LoopbackServer {
public:
    LoopbackServer() = default;
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Starts listening at the port (an ephemeral one when 0); false when it
    // could not be had.
    bool Start(std::uint16_t port = 0);
    // Stops accepting, cuts every open connection and waits for the threads.
    // A subclass calls it first thing in its destructor.
    void Stop();
    std::uint16_t Port() const { return port_; }
    // Connections accepted so far.
    int Accepted() const { return accepted_.load(); }
    // Waits until this many connections have ended (served and closed), at
    // most the time given; whether they have.
    bool WaitForEnded(int count, std::chrono::milliseconds timeout) const;

protected:
    // Serves one accepted connection; returns when done (the socket is closed then).
    virtual void Serve(int fd) = 0;
    // Registers another socket a connection opened (say, to an upstream peer),
    // so that Stop cuts it too; Forget when it is closed.
    void Track(int fd);
    void Forget(int fd);
    bool Stopping() const { return stopping_.load(); }

private:
    void AcceptLoop();

    Fd listen_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    mutable std::mutex connectionsMutex_;  // guards threads_, open_ and ended_
    std::vector<std::thread> threads_;
    std::set<int> open_;
    int ended_ = 0;
    mutable std::condition_variable endedSignal_;
};

// Copies bytes both ways between two sockets until either side ends.
void Relay(int a, int b);

// Reads and drops what comes until the connection ends: a peer that never answers.
void Swallow(int fd);

// Serves every connection with a function given by the test.
class LoopbackFunctionServer : public LoopbackServer {
public:
    explicit LoopbackFunctionServer(std::function<void(int fd)> serve) : serve_(std::move(serve)) {}
    ~LoopbackFunctionServer() override { Stop(); }

protected:
    void Serve(int fd) override { serve_(fd); }

private:
    std::function<void(int fd)> serve_;
};

// Sends back every byte it receives, on every connection.
class LoopbackEchoPeer : public LoopbackServer {
public:
    ~LoopbackEchoPeer() override { Stop(); }

protected:
    void Serve(int fd) override;
};

}  // namespace kestra::testing
