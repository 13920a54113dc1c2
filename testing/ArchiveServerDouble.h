// A stand-in archive server on a loopback port: it answers day-list requests
// (kind 3) and day requests (kind 5) from a folder of day files laid out as
// root/<table>/<board>/<code>/<period folder name>/YYYYMMDD, optionally behind
// a SOCKS5 or HTTP CONNECT handshake, and records what it was asked.
#pragma once
#include "zivozarivid/Packdata.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestra::testing {

// One request frame as the double read it.
struct ArchiveRequestSeen {
    int connection = 0;  // 1 for the first accepted connection, and so on
    std::int32_t Id = 0;
    std::int32_t Hid = 0;
    std::int32_t SourceHid = 0;
    std::uint8_t Flags = 0;
    std::uint8_t NoReply = 0;
    std::uint8_t Kind = 0;  // 0 when the data was empty
    std::string Code;
    std::string Board;  // as sent: table, "^", board
    std::uint8_t Period = 0;
    std::int64_t From = 0;
    std::int64_t To = 0;
    std::int32_t DayId = 0;
};

// What the double does with one request.
enum class ArchiveAction {
    Answer,   // reply from the fixture folder
    WrongId,  // reply, but under a message id nobody asked for
    Silent,   // never reply
    Close,    // close the connection without replying
};

// The proxy handshake the double expects before the frames, if any.
enum class ProxyFront { None, Socks5, Http };

struct ArchiveServerOptions {
    std::filesystem::path Root;  // the fixture folder
    ProxyFront Front = ProxyFront::None;
    // With a login the proxy front asks for these credentials and refuses others.
    std::string ProxyLogin;
    std::string ProxyPassword;
    bool CompressReplies = false;  // replies above the limit travel compressed
    // Requests are held until this many have arrived on a connection, then
    // answered last first (0: answer each at once).
    int HoldBatch = 0;
};

class ArchiveServerDouble {
public:
    using Policy = std::function<ArchiveAction(const ArchiveRequestSeen&)>;

    // Listens on 127.0.0.1 at an ephemeral port (or the given one) at once.
    explicit ArchiveServerDouble(ArchiveServerOptions options, std::uint16_t port = 0);
    // Closes every connection and waits for their threads.
    ~ArchiveServerDouble();
    ArchiveServerDouble(const ArchiveServerDouble&) = delete;
    ArchiveServerDouble& operator=(const ArchiveServerDouble&) = delete;

    std::uint16_t Port() const { return port_; }

    // Decides per request; without one every request is answered.
    void SetPolicy(Policy policy);

    std::vector<ArchiveRequestSeen> Requests() const;
    int Connections() const { return accepted_.load(); }
    // The target each proxy handshake asked for ("a.b.c.d:port"), and the
    // HTTP CONNECT request texts as received.
    std::vector<std::string> ProxyTargets() const;
    std::vector<std::string> ProxyRequests() const;

    // The reply data for a request: the day ids of the folder (kind 3) or the
    // bytes of one day file (kind 5, empty when there is none); nothing for
    // other kinds.
    static bool ReplyData(const std::filesystem::path& root, const ArchiveRequestSeen& request, zivo::Bytes* data);

private:
    struct Connection;

    void AcceptLoop();
    void Serve(Connection& con);
    bool ProxyFront(int fd);

    ArchiveServerOptions options_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopping_{false};

    mutable std::mutex lock_;  // guards everything below
    Policy policy_;
    std::vector<ArchiveRequestSeen> requests_;
    std::vector<std::string> proxyTargets_;
    std::vector<std::string> proxyRequests_;
    std::vector<std::unique_ptr<Connection>> connections_;

    std::thread acceptor_;
};

}  // namespace kestra::testing
