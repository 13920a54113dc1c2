#include "testing/ArchiveServerDouble.h"

#include "zivozarivid/Arch.h"
#include "zivozarivid/ArchiveDownload.h"
#include "zivozarivid/Base64.h"
#include "zivozarivid/CpMsg.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestra::testing {

namespace fs = std::filesystem;
using zivo::Bytes;

namespace {

bool ReadExact(int fd, std::uint8_t* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes everything (a handshake reply is small enough to leave in one segment).
bool SendAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, p + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool SendText(int fd, const std::string& text) { return SendAll(fd, text.data(), text.size()); }

// Reads one request frame; false when the connection ended or the frame is unreadable.
bool ReadFrame(int fd, zivo::TCpMsg* msg)
{
    Bytes frame(zivo::kFrameHeaderLength);
    if (!ReadExact(fd, frame.data(), frame.size()))
        return false;
    const std::int64_t length = zivo::TCpMsg::FrameLength(frame);
    if (length < zivo::kFrameHeaderLength)
        return false;
    frame.resize(static_cast<std::size_t>(length));
    if (!ReadExact(fd, frame.data() + zivo::kFrameHeaderLength, frame.size() - zivo::kFrameHeaderLength))
        return false;
    try {
        msg->Unpack(frame);
    } catch (const zivo::EUnpack&) {
        return false;
    }
    return true;
}

ArchiveRequestSeen Describe(const zivo::TCpMsg& msg, int connection)
{
    ArchiveRequestSeen seen;
    seen.connection = connection;
    seen.Id = msg.Id;
    seen.Hid = msg.Hid;
    seen.SourceHid = msg.SourceHid;
    seen.Flags = msg.Flags;
    seen.NoReply = msg.NoReply;
    if (msg.Data.empty())
        return seen;
    seen.Kind = msg.Data[0];
    try {
        if (seen.Kind == 3) {
            zivo::TArchReq req;
            req.Unpack(msg.Data);
            seen.Code = req.Code;
            seen.Board = req.Board;
            seen.Period = req.Period;
            seen.From = req.From;
            seen.To = req.To;
        } else if (seen.Kind == 5) {
            zivo::TArchDownload req;
            req.Unpack(msg.Data);
            seen.Code = req.Code;
            seen.Board = req.Board;
            seen.Period = req.Period;
            seen.DayId = req.Id;
        }
    } catch (const zivo::EUnpack&) {
        seen.Kind = 0;
    }
    return seen;
}

// The folder of the request's days; empty when a name could leave the fixture root.
fs::path RequestFolder(const fs::path& root, const ArchiveRequestSeen& request)
{
    const auto caret = request.Board.find('^');
    if (caret == std::string::npos)
        return {};
    const std::string table = request.Board.substr(0, caret);
    const std::string board = request.Board.substr(caret + 1);
    const std::string period = zivo::PeriodFolderName(request.Period);
    for (const std::string* part : {&table, &board, &request.Code, &period})
        if (!zivo::IsSafeFolderName(*part))
            return {};
    return root / table / board / request.Code / period;
}

}  // namespace

struct ArchiveServerDouble::Connection {
    int fd = -1;
    int number = 0;
    std::atomic<bool> done{false};
    std::thread thread;
};

bool ArchiveServerDouble::ReplyData(const fs::path& root, const ArchiveRequestSeen& request, Bytes* data)
{
    const fs::path folder = RequestFolder(root, request);
    if (request.Kind == 3) {
        zivo::TRetArchID reply;
        std::error_code ec;
        if (!folder.empty()) {
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (zivo::IsDayFileName(name))
                    reply.Ids.push_back(std::stoi(name));
            }
        }
        std::sort(reply.Ids.begin(), reply.Ids.end());
        reply.Pack();
        data->assign(reply.Packed().begin(), reply.Packed().end());
        return true;
    }
    if (request.Kind == 5) {
        zivo::TRetArchDownload reply;
        const std::string name = std::to_string(request.DayId);
        if (!folder.empty() && zivo::IsDayFileName(name)) {
            std::ifstream in(folder / name, std::ios::binary);
            reply.Block.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        reply.Pack();
        data->assign(reply.Packed().begin(), reply.Packed().end());
        return true;
    }
    return false;
}

ArchiveServerDouble::ArchiveServerDouble(ArchiveServerOptions options, std::uint16_t port)
    : options_(std::move(options))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    socklen_t len = sizeof sa;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        if (listenFd_ >= 0)
            ::close(listenFd_);
        throw std::runtime_error("archive server double: cannot listen");
    }
    port_ = ntohs(sa.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

ArchiveServerDouble::~ArchiveServerDouble()
{
    stopping_.store(true);
    const char byte = 0;
    [[maybe_unused]] const auto n = ::write(wakePipe_[1], &byte, 1);
    acceptor_.join();
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard guard(lock_);
        connections.swap(connections_);
    }
    for (auto& con : connections)
        ::shutdown(con->fd, SHUT_RDWR);
    for (auto& con : connections) {
        con->thread.join();
        ::close(con->fd);
    }
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void ArchiveServerDouble::SetPolicy(Policy policy)
{
    std::lock_guard guard(lock_);
    policy_ = std::move(policy);
}

std::vector<ArchiveRequestSeen> ArchiveServerDouble::Requests() const
{
    std::lock_guard guard(lock_);
    return requests_;
}

std::vector<std::string> ArchiveServerDouble::ProxyTargets() const
{
    std::lock_guard guard(lock_);
    return proxyTargets_;
}

std::vector<std::string> ArchiveServerDouble::ProxyRequests() const
{
    std::lock_guard guard(lock_);
    return proxyRequests_;
}

void ArchiveServerDouble::AcceptLoop()
{
    while (!stopping_.load()) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents || stopping_.load())
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto con = std::make_unique<Connection>();
        con->fd = fd;
        con->number = ++accepted_;
        Connection& ref = *con;
        std::lock_guard guard(lock_);
        // Connections that have ended give back their threads and sockets.
        std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) {
            if (!c->done.load())
                return false;
            c->thread.join();
            ::close(c->fd);
            return true;
        });
        con->thread = std::thread([this, &ref] {
            Serve(ref);
            ref.done.store(true);
        });
        connections_.push_back(std::move(con));
    }
}

bool ArchiveServerDouble::ProxyFront(int fd)
{
    const bool wantAuth = !options_.ProxyLogin.empty();
    if (options_.Front == ProxyFront::Socks5) {
        std::uint8_t head[2];
        if (!ReadExact(fd, head, 2) || head[0] != 5)
            return false;
        Bytes methods(head[1]);
        if (!ReadExact(fd, methods.data(), methods.size()))
            return false;
        const std::uint8_t method = wantAuth ? 2 : 0;
        const bool offered = std::find(methods.begin(), methods.end(), method) != methods.end();
        const std::uint8_t choice[2] = {5, offered ? method : std::uint8_t{0xFF}};
        if (!SendAll(fd, choice, 2) || !offered)
            return false;
        if (wantAuth) {
            std::uint8_t ver[2];
            if (!ReadExact(fd, ver, 2))
                return false;
            std::string login(ver[1], '\0');
            std::uint8_t plen;
            if (!ReadExact(fd, reinterpret_cast<std::uint8_t*>(login.data()), login.size()) ||
                !ReadExact(fd, &plen, 1))
                return false;
            std::string password(plen, '\0');
            if (!ReadExact(fd, reinterpret_cast<std::uint8_t*>(password.data()), password.size()))
                return false;
            const bool good = login == options_.ProxyLogin && password == options_.ProxyPassword;
            const std::uint8_t status[2] = {1, good ? std::uint8_t{0} : std::uint8_t{1}};
            if (!SendAll(fd, status, 2) || !good)
                return false;
        }
        std::uint8_t request[10];
        if (!ReadExact(fd, request, 10) || request[1] != 1 || request[3] != 1)
            return false;
        const std::string target = std::to_string(request[4]) + "." + std::to_string(request[5]) + "." +
                                   std::to_string(request[6]) + "." + std::to_string(request[7]) + ":" +
                                   std::to_string(request[8] << 8 | request[9]);
        {
            std::lock_guard guard(lock_);
            proxyTargets_.push_back(target);
        }
        const std::uint8_t reply[10] = {5, 0, 0, 1, 127, 0, 0, 1, 0, 0};
        return SendAll(fd, reply, sizeof reply);
    }

    // HTTP CONNECT: the request up to its blank line.
    std::string text;
    char c;
    while (text.size() < 8192 && !text.ends_with("\r\n\r\n")) {
        if (!ReadExact(fd, reinterpret_cast<std::uint8_t*>(&c), 1))
            return false;
        text.push_back(c);
    }
    {
        std::lock_guard guard(lock_);
        proxyRequests_.push_back(text);
        if (text.starts_with("CONNECT "))
            proxyTargets_.push_back(text.substr(8, text.find(' ', 8) - 8));
    }
    if (!text.starts_with("CONNECT "))
        return SendText(fd, "HTTP/1.0 405 Method Not Allowed\r\n\r\n") && false;
    if (wantAuth) {
        const std::string expected =
            "\r\nProxy-Authorization: Basic " + zivo::Base64Encode(options_.ProxyLogin + ":" + options_.ProxyPassword) +
            "\r\n";
        if (text.find(expected) == std::string::npos)
            return SendText(fd, "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n") && false;
    }
    return SendText(fd, "HTTP/1.0 200 Connection established\r\n\r\n");
}

void ArchiveServerDouble::Serve(Connection& con)
{
    if (options_.Front != ProxyFront::None && !ProxyFront(con.fd)) {
        ::shutdown(con.fd, SHUT_RDWR);
        return;
    }
    struct Held {
        ArchiveRequestSeen request;
        ArchiveAction action;
    };
    std::vector<Held> held;
    const auto answer = [&](const ArchiveRequestSeen& request, ArchiveAction action) {
        zivo::TCpMsg reply;
        reply.Id = action == ArchiveAction::WrongId ? request.Id + 1'000'000 : request.Id;
        reply.Hid = request.SourceHid;
        reply.SourceHid = request.Hid;
        if (!ReplyData(options_.Root, request, &reply.Data))
            return true;  // a kind the double does not know: no reply
        reply.ChooseCompression(options_.CompressReplies);
        reply.Pack();
        return SendAll(con.fd, reply.Packed().data(), reply.Packed().size());
    };

    for (;;) {
        zivo::TCpMsg msg;
        if (!ReadFrame(con.fd, &msg))
            break;
        const ArchiveRequestSeen seen = Describe(msg, con.number);
        Policy policy;
        {
            std::lock_guard guard(lock_);
            requests_.push_back(seen);
            policy = policy_;
        }
        const ArchiveAction action = policy ? policy(seen) : ArchiveAction::Answer;
        if (action == ArchiveAction::Close)
            break;
        if (action == ArchiveAction::Silent)
            continue;
        if (options_.HoldBatch > 0) {
            held.push_back({seen, action});
            if (static_cast<int>(held.size()) < options_.HoldBatch)
                continue;
            bool ok = true;
            for (auto it = held.rbegin(); ok && it != held.rend(); ++it)
                ok = answer(it->request, it->action);
            held.clear();
            if (!ok)
                break;
            continue;
        }
        if (!answer(seen, action))
            break;
    }
    ::shutdown(con.fd, SHUT_RDWR);
}

}  // namespace kestra::testing
