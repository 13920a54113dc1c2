#include "zivozarivid/TcpCon.h"

#include "platform/Cp1251.h"
#include "zivozarivid/Communicator.h"
#include "zivozarivid/Logger.h"
#include "zivozarivid/Proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestra::zivozarivid {

namespace {

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TTcpCon::Clock::now().time_since_epoch()).count();
}

timeval ToTimeval(std::chrono::milliseconds ms)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Parked messages kept at most: nothing reads them, so a peer sending
// unsolicited frames must not grow them without end.
constexpr std::size_t kMaxParked = 100;

// The least a frame's buffer grows by while its bytes arrive.
constexpr std::size_t kReceiveStep = 1 << 20;

// The most of a streamed reply read at once.
constexpr std::size_t kStreamChunk = 64 * 1024;

}  // namespace

// An open socket, closed when the last thread using it lets it go; either
// thread may shut it down to wake the other from a blocking call.
class TTcpCon::Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    void Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

    // Which of the connection's sockets this is (from 1), set when it opens:
    // a query tells by it whether the socket it went out on is still open.
    std::uint64_t Number = 0;

private:
    int fd_;
};

TTcpCon::TTcpCon(TLinkDir& dir, std::int32_t id, const TConTimeouts& timeouts, CommLog log)
    : Id(id), dir_(dir), timeouts_(timeouts), log_(std::move(log))
{
    sender_ = std::thread([this] { SendLoop(); });
    Net(W("Создан отправляющий поток(CreateSuspended=0 con->Id=") + std::to_string(Id));
    receiver_ = std::thread([this] { RecvLoop(); });
    Net(W("Создан ожидающий поток(CreateSuspended=0 con->Id=") + std::to_string(Id));
}

TTcpCon::~TTcpCon()
{
    {
        std::lock_guard g1(sendLock_);
        std::lock_guard g2(pauseLock_);
        stop_.store(true);
    }
    wake_.notify_all();
    stopped_.notify_all();
    {
        std::lock_guard guard(socketLock_);
        if (connecting_) connecting_->Shutdown();
    }
    Disconnect();
    sender_.join();
    receiver_.join();
}

void TTcpCon::Net(const std::string& text) const
{
    if (log_) log_(kNetLog, text);
}

void TTcpCon::DbTrace(const std::string& text) const
{
    if (log_) log_(kDbTraceLog, text);
}

void TTcpCon::Pause(std::chrono::milliseconds d)
{
    std::unique_lock lock(pauseLock_);
    stopped_.wait_for(lock, d, [this] { return stop_.load(); });
}

void TTcpCon::AwaitSocket(std::chrono::milliseconds d)
{
    const std::uint32_t seen = connects_.load();
    if (CurrentSocket()) return;
    std::unique_lock lock(pauseLock_);
    stopped_.wait_for(lock, d, [&] { return stop_.load() || connects_.load() != seen; });
}

void TTcpCon::PushSendQuery(std::shared_ptr<TClientQuery> query)
{
    // Waking the sending thread costs a query more than its bytes take to
    // leave for a near server; an open connection with nothing before the
    // query needs no thread of its own. A query that needs a connect first,
    // which can take long, still waits for the sending thread.
    const bool open = CurrentSocket() != nullptr;
    std::unique_lock lock(sendLock_);
    if (!sendQueue_.empty() || sending_ || !open) {
        sendQueue_.push_back(std::move(query));
        event_ = true;
        lock.unlock();
        wake_.notify_one();
        return;
    }
    sending_ = true;
    lock.unlock();
    Dispatch(query);
    lock.lock();
    sending_ = false;
    const bool more = !sendQueue_.empty();
    lock.unlock();
    if (more) wake_.notify_one();
}

bool TTcpCon::Connected() const { return CurrentSocket() != nullptr; }

std::size_t TTcpCon::ParkedCount() const
{
    std::lock_guard guard(parkedLock_);
    return parked_.size();
}

std::shared_ptr<TTcpCon::Socket> TTcpCon::CurrentSocket() const
{
    std::lock_guard guard(socketLock_);
    return socket_;
}

void TTcpCon::Disconnect(const Socket* which)
{
    std::shared_ptr<Socket> old;
    {
        std::lock_guard guard(socketLock_);
        if (which && socket_.get() != which) return;  // already replaced by a newer connection
        old.swap(socket_);
    }
    if (old) old->Shutdown();
}

// ---- sending side ----

void TTcpCon::SendLoop()
{
    Net(W("Oтправляющий поток стартовал(Con->Id=") + std::to_string(Id));
    while (!stop_.load())
        ProcessSend();
}

void TTcpCon::ProcessSend()
{
    std::deque<std::shared_ptr<TClientQuery>> work;
    {
        std::unique_lock lock(sendLock_);
        const bool signalled =
            wake_.wait_for(lock, timeouts_.SenderWait, [this] { return (event_ && !sending_) || stop_.load(); });
        if (stop_.load()) return;
        if (!signalled) {
            lock.unlock();
            const std::int64_t idle = idleStamp_.load();
            if (idle != 0 && NowMs() - idle > timeouts_.IdleClose.count()) {
                Disconnect();
                idleStamp_.store(0);
            }
            return;
        }
        event_ = false;
        work.swap(sendQueue_);
        sending_ = !work.empty();
    }
    Net(W("Oтправляющий поток. Сработал Event(Con->Id=") + std::to_string(Id));
    if (work.empty()) return;
    for (const auto& query : work)
        Dispatch(query);
    std::lock_guard lock(sendLock_);
    sending_ = false;
}

void TTcpCon::Dispatch(const std::shared_ptr<TClientQuery>& query)
{
    // Handed to the receiving side before the bytes leave, so that a fast
    // reply always finds its query; a query that fails here is Over and is
    // dropped there.
    {
        std::lock_guard guard(sentLock_);
        sentQueue_.push_back(query);
        // A query on its way: the connection is not idle until its reply is
        // in, however long ago the receiving side last found nothing pending.
        idleStamp_.store(0);
    }
    Send(*query);
}

bool TTcpCon::Send(TClientQuery& query)
{
    const std::string& text = query.Msg.Text;
    if (!Connect()) {
        query.Finish(kQueryNetError);
        failed_.store(true);
        DbTrace("QUERY " + text + "query->Over=true  !Connect()");
        return false;
    }
    failed_.store(false);
    Net("Send(...) query->Id=" + std::to_string(query.Msg.Id));
    // The socket may have closed again since the connect; then nothing can be
    // written, as when a write fails.
    const auto socket = CurrentSocket();
    if (socket) query.MarkSent(socket->Number);
    if (!socket || !send_data(*socket, query.Msg.Packed())) {
        // Part of the request may have gone out on a connection that is gone:
        // it is the connection's end, not the request's, so it may be asked again.
        const bool ended = query.FinishDropped();
        failed_.store(true);
        if (ended) DbTrace("QUERY " + text + "query->Over=true  !send_data");
        return false;
    }
    if (query.Msg.NoReply) {
        query.Finish(0);
        DbTrace("QUERY " + text + "query->Over=true  Msg.NoReply =true");
        return false;
    }
    return true;
}

bool TTcpCon::Connect()
{
    std::lock_guard guard(connectLock_);
    if (CurrentSocket()) return true;
    if (stop_.load()) return false;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    auto socket = std::make_shared<Socket>(fd);
    {
        std::lock_guard socketGuard(socketLock_);
        if (stop_.load()) return false;
        connecting_ = socket;
    }
    const timeval tv = ToTimeval(timeouts_.Receive);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    bool connected = false;
    if (dir_.UseProxy) {
        ProxyParams params;
        params.ConId = Id;
        params.ServerIP = dir_.Address;
        params.ServerPort = dir_.Port;
        params.ProxyType = dir_.ProxyType;
        params.ProxyIP = dir_.ProxyIP;
        params.ProxyPort = dir_.ProxyPort;
        params.ProxyAuth = dir_.ProxyAuth;
        params.ProxyLogin = dir_.ProxyLogin;
        params.ProxyPassword = dir_.ProxyPassword;
        const ProxyResult result =
            ConnectProxy(fd, params, timeouts_.Receive, [this](const std::string& line) { Net(line); });
        connected = result.Ok();
    } else {
        const std::string where = " host=" + dir_.Address + " port=" + std::to_string(dir_.Port);
        Net("Connect() Con->Id=" + std::to_string(Id) + where);
        std::string error;
        connected = ConnectTcp(fd, dir_.Address, dir_.Port, timeouts_.Receive, &error);
        if (!connected) Net("connect()== SOCKET_ERROR Con->Id=" + std::to_string(Id) + where + "\n" + error);
    }
    {
        std::lock_guard socketGuard(socketLock_);
        connecting_.reset();
        if (!connected || stop_.load()) return false;  // failed, or shut down while connecting
        socket->Number = ++lastSocketNumber_;
        socket_ = std::move(socket);
    }
    // The receiving side may be waiting for a connection to read from: the
    // reply to what is about to be sent must not wait out its pause.
    connects_.fetch_add(1);
    {
        std::lock_guard pauseGuard(pauseLock_);
    }
    stopped_.notify_all();
    return true;
}

bool TTcpCon::send_data(Socket& socket, ByteView bytes)
{
    pollfd p{socket.fd(), POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeouts_.SendSelect.count()));
    if (ready <= 0 || !(p.revents & POLLOUT) || (p.revents & (POLLERR | POLLNVAL))) {
        Disconnect(&socket);
        return false;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Net("send(...) == SOCKET_ERROR " + SystemMessage(n < 0 ? errno : EPIPE));
            Disconnect(&socket);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    Net("send(...) TcpCon.Id=" + std::to_string(Id));
    return true;
}

// ---- receiving side ----

void TTcpCon::RecvLoop()
{
    while (!stop_.load())
        ProcessRecv();
}

void TTcpCon::ProcessRecv()
{
    if (failed_.load()) {
        // A query sent on a socket that has closed since ends even now: its
        // reply can no longer come.
        MoveSentQueries();
        DropOrphans();
        Pause(std::chrono::milliseconds(100));
        return;
    }
    {
        // Read with the queries handed over but not yet taken: a query sent
        // since the last look keeps the connection from being idle.
        std::lock_guard guard(sentLock_);
        idleStamp_.store(pending_.empty() && sentQueue_.empty() ? NowMs() : 0);
    }
    if (!pending_.empty()) Connect();

    std::optional<Bytes> frame = Receive();
    MoveSentQueries();
    if (frame) {
        MarkArrived(*frame);
        TCpMsg msg;
        msg.Trace = FrameTrace(log_);
        bool readable = true;
        try {
            msg.Unpack(*frame);
        } catch (const EUnpack&) {
            readable = false;
        }
        if (readable) {
            MoveSentQueries();
            if (auto query = FindQuery(msg.Id)) {
                query->Finish(0, false, &msg);
            } else {
                std::lock_guard guard(parkedLock_);
                TServerQuery& parked = parked_.emplace_back();
                parked.Msg = std::move(msg);
                parked.ConId = Id;
                if (parked_.size() > kMaxParked) parked_.pop_front();
            }
        }
    }
    ExpireQueries();
    // After the frame in hand has found its query: a reply read whole before
    // the socket closed still counts.
    DropOrphans();
}

void TTcpCon::DropOrphans()
{
    std::erase_if(pending_, [&](const std::shared_ptr<TClientQuery>& query) {
        if (query->Over()) return true;
        // Read before the open socket: a query written to a socket opened
        // since then never looks older than it is.
        const std::uint64_t sentOn = query->SentOn();
        if (sentOn == 0 || sentOn == OpenSocketNumber())
            return false;  // not written yet, or waiting on the open socket
        if (query->FinishDropped())
            DbTrace("QUERY " + query->Msg.Text + W("query->Over=true  Соединение разорвано до ответа"));
        return true;
    });
}

std::uint64_t TTcpCon::OpenSocketNumber() const
{
    std::lock_guard guard(socketLock_);
    return socket_ ? socket_->Number : 0;
}

void TTcpCon::ExpireQueries()
{
    const auto now = Clock::now();
    std::erase_if(pending_, [&](const std::shared_ptr<TClientQuery>& query) {
        if (query->Over()) return true;
        if (now - query->Created > timeouts_.Expiry) {
            query->Finish(kQueryNetError, true);
            return true;
        }
        return false;
    });
}

void TTcpCon::MoveSentQueries()
{
    std::deque<std::shared_ptr<TClientQuery>> sent;
    {
        std::lock_guard guard(sentLock_);
        sent.swap(sentQueue_);
    }
    for (auto& query : sent)
        if (!query->Over()) pending_.push_back(std::move(query));
}

void TTcpCon::MarkArrived(ByteView frame)
{
    // The message id leads the frame.
    if (frame.size() < 4) return;
    std::int32_t at = 0;
    const std::int32_t id = UnpackInt(frame, at);
    for (const auto& query : pending_) {
        if (query->Msg.Id == id) {
            query->MarkArrived();
            return;
        }
    }
}

std::shared_ptr<TClientQuery> TTcpCon::FindQuery(std::int32_t messageId)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->Msg.Id == messageId) {
            auto query = std::move(*it);
            pending_.erase(it);
            return query;
        }
    }
    return nullptr;
}

std::optional<Bytes> TTcpCon::Receive()
{
    const auto socket = CurrentSocket();
    if (!socket) {
        AwaitSocket(std::chrono::milliseconds(10));
        return std::nullopt;
    }
    pollfd p{socket->fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeouts_.RecvSelect.count()));
    if (ready <= 0) return std::nullopt;
    if (!(p.revents & (POLLIN | POLLHUP))) {
        Net(W("FD_ERROR.Ожидающий поток. Con.Id = ") + std::to_string(Id));
        Disconnect(socket.get());
        return std::nullopt;
    }

    Net(W("FD_RECV. Ожидающий поток. con.Id = ") + std::to_string(Id));
    idleStamp_.store(0);
    Bytes buffer(32);
    std::size_t have = 0;
    std::int64_t want = kFrameHeaderLength;
    const auto readMore = [&] {
        const std::size_t upTo = std::min(buffer.size(), static_cast<std::size_t>(want));
        const std::size_t n = recv_data(*socket, buffer.data() + have, upTo - have);
        if (n != 0) {
            have += n;
            Net(W("Прочитано ") + std::to_string(static_cast<long long>(n)) + W(" байт. Ожидающий поток. con.Id = ") +
                std::to_string(Id));
        }
        return n != 0;
    };
    if (!readMore()) return std::nullopt;
    bool headerSeen = false;
    for (;;) {
        const ByteView got(buffer.data(), have);
        if (TCpMsg::IsComplete(got)) {
            buffer.resize(have);
            return buffer;
        }
        if (have >= static_cast<std::size_t>(kFrameHeaderLength)) {
            want = TCpMsg::FrameLength(got);
            if (want < 0) {
                // A length no frame can have: the stream cannot be followed any further.
                Disconnect(socket.get());
                return std::nullopt;
            }
            if (!headerSeen) {
                headerSeen = true;
                // A reply whose query takes its data as it comes (a day, which
                // may be very large) is never held whole.
                std::int32_t at = 0;
                if (const auto query = StreamingQuery(UnpackInt(got, at))) {
                    StreamReply(*socket, got.first(static_cast<std::size_t>(kFrameHeaderLength)), query);
                    return std::nullopt;
                }
            }
            // The buffer grows with what arrives, not with what the header
            // announces: a peer must send the bytes it makes us hold.
            const std::size_t room = std::min(static_cast<std::size_t>(want), std::max(2 * have, kReceiveStep));
            if (buffer.size() < room) buffer.resize(room);
        }
        if (!readMore()) return std::nullopt;
    }
}

std::shared_ptr<TClientQuery> TTcpCon::StreamingQuery(std::int32_t messageId)
{
    MoveSentQueries();
    for (const auto& query : pending_)
        if (query->Msg.Id == messageId && query->ReplySink && !query->Over()) return query;
    return nullptr;
}

void TTcpCon::StreamReply(Socket& socket, ByteView header, const std::shared_ptr<TClientQuery>& query)
{
    TReplySink& sink = *query->ReplySink;
    TCpMsgStream stream(
        header, [&sink](ByteView plain) { sink.Take(plain); }, FrameTrace(log_));
    sink.Begin();
    chunk_.resize(kStreamChunk);
    for (std::int64_t left = stream.Length(); left > 0;) {
        const std::size_t n =
            recv_data(socket, chunk_.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kStreamChunk)));
        if (n == 0) {
            // The connection ended inside the frame: the query is dropped with it.
            sink.End(false);
            return;
        }
        Net(W("Прочитано ") + std::to_string(static_cast<long long>(n)) + W(" байт. Ожидающий поток. con.Id = ") +
            std::to_string(Id));
        left -= static_cast<std::int64_t>(n);
        stream.Take(ByteView(chunk_.data(), n));
    }
    query->MarkArrived();
    const bool whole = stream.End();
    sink.End(whole);
    // A frame that cannot be read is dropped: the query waits on, as for
    // any frame that cannot be read.
    if (!whole) return;
    if (const auto found = FindQuery(query->Msg.Id)) found->Finish(0, false, &stream.Header());
}

std::size_t TTcpCon::recv_data(Socket& socket, std::uint8_t* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::recv(socket.fd(), buffer, count, 0);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        const int err = n == 0 ? ECONNRESET : errno;
        if (!stop_.load()) Net(W("Соединение разорвано. Con.Id = ") + std::to_string(Id) + "\n" + SystemMessage(err));
        Disconnect(&socket);
        return 0;
    }
}

}  // namespace kestra::zivozarivid
