#include "zivozarivid/TcpCon.h"

#include "platform/Cp1251.h"
#include "zivozarivid/Communicator.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/Logger.h"
#include "zivozarivid/Proxy.h"
#include "zivozarivid/Threads.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// Notes of dropped frames kept until they are taken: a peer sending frames
// nobody asked for must not grow them without end.
constexpr std::size_t kMaxDroppedNotes = 100;

// The buffer every frame's data is read through.
constexpr std::size_t kStreamChunk = 64 * 1024;

// A reply held whole in its reply message, for a query without a sink of
// its own; never more than the query takes, which the frame's checks refuse
// before any of it comes.
class HeldReply final : public TReplySink {
public:
    void Begin() override { data.clear(); }
    void Take(ByteView bytes) override { data.insert(data.end(), bytes.begin(), bytes.end()); }
    void End(bool) override {}
    Bytes data;
};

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
    : Id(id), dir_(dir), timeouts_(timeouts), log_(std::move(log)), chunk_(kStreamChunk)
{
    try {
        sender_ =
            StartThread(W("отправляющий поток соединения ") + std::to_string(Id), "zivo-send", [this] { SendLoop(); });
        Net(W("Создан отправляющий поток(CreateSuspended=0 con->Id=") + std::to_string(Id));
        receiver_ =
            StartThread(W("ожидающий поток соединения ") + std::to_string(Id), "zivo-recv", [this] { RecvLoop(); });
        Net(W("Создан ожидающий поток(CreateSuspended=0 con->Id=") + std::to_string(Id));
    } catch (...) {
        // The thread started, if any, ends before the connection it serves.
        Stop();
        throw;
    }
}

TTcpCon::~TTcpCon() { Stop(); }

void TTcpCon::Stop()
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
    if (sender_.joinable()) sender_.join();
    if (receiver_.joinable()) receiver_.join();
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
    if (noMemory_.load()) {
        query->Finish(kQueryNoMemory);
        return;
    }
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
    try {
        Dispatch(query);
    } catch (...) {
        // Memory ran out on the caller's thread, which hears of it; the
        // sending thread must not wait for it.
        EndDirectSend();
        throw;
    }
    EndDirectSend();
}

void TTcpCon::EndDirectSend()
{
    std::unique_lock lock(sendLock_);
    sending_ = false;
    const bool more = !sendQueue_.empty();
    lock.unlock();
    if (more) wake_.notify_one();
}

void TTcpCon::FailForMemory()
{
    noMemory_.store(true);
    Disconnect();
    // The sending thread ends what waits in its queue.
    {
        std::lock_guard lock(sendLock_);
        event_ = true;
    }
    wake_.notify_all();
}

bool TTcpCon::Connected() const { return CurrentSocket() != nullptr; }

std::size_t TTcpCon::DroppedCount() const
{
    std::lock_guard guard(droppedLock_);
    return droppedCount_;
}

std::vector<TDroppedFrame> TTcpCon::TakeDropped()
{
    std::lock_guard guard(droppedLock_);
    std::vector<TDroppedFrame> taken(dropped_.begin(), dropped_.end());
    dropped_.clear();
    return taken;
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
    // Memory running out is the only failure these steps can meet.
    try {
        Net(W("Oтправляющий поток стартовал(Con->Id=") + std::to_string(Id));
    } catch (...) {
        FailForMemory();
    }
    while (!stop_.load()) {
        try {
            ProcessSend();
        } catch (...) {
            FailForMemory();
            Pause(std::chrono::milliseconds(100));
        }
    }
}

void TTcpCon::ProcessSend()
{
    std::vector<std::shared_ptr<TClientQuery>> work;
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
    // Every query taken leaves for the receiving side or ends, whatever
    // happens, and the queue is let go: a query left in hand would wait out
    // the job's time-out, and every later one behind it.
    std::size_t done = 0;
    try {
        if (!noMemory_.load()) {
            Net(W("Oтправляющий поток. Сработал Event(Con->Id=") + std::to_string(Id));
            for (; done < work.size() && !noMemory_.load(); ++done)
                Dispatch(work[done]);
        }
    } catch (...) {
        FailForMemory();
    }
    // The one being sent when memory ran out may be on its way already; it
    // ends all the same, once.
    for (; done < work.size(); ++done)
        work[done]->Finish(kQueryNoMemory);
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
    if (noMemory_.load()) {
        query.Finish(kQueryNoMemory);
        return false;
    }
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
    if (fd < 0) {
        // A socket the system has no memory for is memory refused, as any
        // other: the job cannot go on, and no server is to blame.
        ThrowIfNoMemory(errno);
        return false;
    }
    std::shared_ptr<Socket> socket;
    try {
        socket = std::make_shared<Socket>(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    {
        std::lock_guard socketGuard(socketLock_);
        if (stop_.load()) return false;
        connecting_ = socket;
    }
    const timeval tv = ToTimeval(timeouts_.Receive);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    // The destructor sets stop_, then shuts down connecting_ under
    // socketLock_: a connect begins under that lock too, so none begins
    // once the connection is being closed (a shutdown would not stop a
    // connect that had not begun).
    const ConnectStop closing{socketLock_, stop_};
    bool connected = false;
    try {
        connected = ConnectSocket(fd, closing);
    } catch (...) {
        // Memory ran out: the socket is not the connection's.
        std::lock_guard socketGuard(socketLock_);
        connecting_.reset();
        throw;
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

bool TTcpCon::ConnectSocket(int fd, const ConnectStop& closing)
{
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
        params.Stop = &closing;
        const ProxyResult result =
            ConnectProxy(fd, params, timeouts_.Receive, [this](const std::string& line) { Net(line); });
        connected = result.Ok();
    } else {
        const std::string where = " host=" + dir_.Address + " port=" + std::to_string(dir_.Port);
        Net("Connect() Con->Id=" + std::to_string(Id) + where);
        std::string error;
        connected = ConnectTcp(fd, dir_.Address, dir_.Port, timeouts_.Receive, &error, &closing);
        if (!connected && !stop_.load())
            Net("connect()== SOCKET_ERROR Con->Id=" + std::to_string(Id) + where + "\n" + error);
    }
    return connected;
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
            const int err = n < 0 ? errno : EPIPE;
            // The failure is written before the close, which ends the query:
            // whoever sees the query over finds its cause in the log. Part of
            // the frame may be out, whatever the reason: the stream can carry
            // no other.
            if (!NoMemoryError(err)) Net("send(...) == SOCKET_ERROR " + SystemMessage(err));
            Disconnect(&socket);
            ThrowIfNoMemory(err);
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
    while (!stop_.load()) {
        try {
            ProcessRecv();
        } catch (...) {
            // Memory running out is the only failure these steps can meet;
            // the queries held end at the next pass.
            FailForMemory();
        }
    }
}

void TTcpCon::EndHeldQueries()
{
    {
        std::lock_guard guard(sentLock_);
        for (const auto& query : sentQueue_)
            query->Finish(kQueryNoMemory);
        sentQueue_.clear();
    }
    for (const auto& query : pending_)
        query->Finish(kQueryNoMemory);
    pending_.clear();
}

void TTcpCon::ProcessRecv()
{
    if (noMemory_.load()) {
        // The queries the sending side hands over meanwhile end at a later pass.
        EndHeldQueries();
        Pause(std::chrono::milliseconds(100));
        return;
    }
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
    // No connect from this side: a connection is made for a query being
    // written, by its writer, who ends the query when the connect fails. A
    // query written to a socket that has closed can have no reply on another
    // (DropOrphans ends it), so a connection made here would carry nothing,
    // and could be made for a query whose write has just failed.

    Receive();
    MoveSentQueries();
    ExpireQueries();
    // After the frame in hand has found its query: a reply read whole before
    // the socket closed still counts.
    DropOrphans();
}

void TTcpCon::DropOrphans()
{
    // One query at a time, the list whole between them: a trace line that
    // memory refuses leaves no query out of it.
    for (std::size_t i = 0; i < pending_.size();) {
        const auto query = pending_[i];
        // Read before the open socket: a query written to a socket opened
        // since then never looks older than it is.
        const std::uint64_t sentOn = query->SentOn();
        if (!query->Over() && (sentOn == 0 || sentOn == OpenSocketNumber())) {
            ++i;  // not written yet, or waiting on the open socket
            continue;
        }
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        if (query->FinishDropped())
            DbTrace("QUERY " + query->Msg.Text + W("query->Over=true  Соединение разорвано до ответа"));
    }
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
    // Each leaves the sent queue only once it is in the pending list:
    // memory that runs out between the two loses none.
    std::lock_guard guard(sentLock_);
    while (!sentQueue_.empty()) {
        if (!sentQueue_.front()->Over()) pending_.push_back(sentQueue_.front());
        sentQueue_.pop_front();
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

void TTcpCon::Receive()
{
    const auto socket = CurrentSocket();
    if (!socket) {
        AwaitSocket(std::chrono::milliseconds(10));
        return;
    }
    pollfd p{socket->fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeouts_.RecvSelect.count()));
    if (ready <= 0) return;
    if (!(p.revents & (POLLIN | POLLHUP))) {
        Net(W("FD_ERROR.Ожидающий поток. Con.Id = ") + std::to_string(Id));
        Disconnect(socket.get());
        return;
    }

    Net(W("FD_RECV. Ожидающий поток. con.Id = ") + std::to_string(Id));
    idleStamp_.store(0);
    std::array<std::uint8_t, kFrameHeaderLength> header{};
    for (std::size_t have = 0; have < header.size();) {
        const std::size_t n = recv_data(*socket, header.data() + have, header.size() - have);
        if (n == 0) return;
        have += n;
        Net(W("Прочитано ") + std::to_string(static_cast<long long>(n)) + W(" байт. Ожидающий поток. con.Id = ") +
            std::to_string(Id));
    }
    std::int32_t at = 0;
    const std::int32_t id = UnpackInt(header, at);
    if (const auto query = WaitingQuery(id))
        ReadReply(*socket, header, query);
    else
        DropFrame(*socket, header);
}

std::shared_ptr<TClientQuery> TTcpCon::WaitingQuery(std::int32_t messageId)
{
    MoveSentQueries();
    for (const auto& query : pending_)
        if (query->Msg.Id == messageId && !query->Over()) return query;
    return nullptr;
}

std::size_t TTcpCon::ReadChunk(Socket& socket, std::int64_t count)
{
    const std::size_t n =
        recv_data(socket, chunk_.data(), static_cast<std::size_t>(std::min<std::int64_t>(count, std::ssize(chunk_))));
    if (n != 0)
        Net(W("Прочитано ") + std::to_string(static_cast<long long>(n)) + W(" байт. Ожидающий поток. con.Id = ") +
            std::to_string(Id));
    return n;
}

void TTcpCon::ReadReply(Socket& socket, ByteView header, const std::shared_ptr<TClientQuery>& query)
{
    const std::int32_t id = query->Msg.Id;
    // A sink takes a day as large as a frame may be; a reply held in memory
    // is held only up to what its query takes.
    HeldReply held;
    TReplySink& sink = query->ReplySink ? *query->ReplySink : held;
    const std::int64_t limit = query->ReplySink ? kMaxPackedLength : query->ReplyLimit;
    bool refused = false;
    try {
        TCpMsgStream stream(
            header, [&sink](ByteView plain) { sink.Take(plain); }, FrameTrace(log_), limit);
        const auto refuse = [&] {
            sink.End(false);
            Refuse(id, stream.FaultText());
            refused = true;
        };
        if (stream.Length() < 0) {
            // A length no frame can have: the stream cannot be followed any further.
            refuse();
            Disconnect(&socket);
            return;
        }
        sink.Begin();
        if (stream.Failed()) refuse();
        for (std::int64_t left = stream.Length(); left > 0;) {
            const std::size_t n = ReadChunk(socket, left);
            if (n == 0) {
                // The connection ended inside the frame: the query is dropped with it.
                if (!refused) sink.End(false);
                return;
            }
            left -= static_cast<std::int64_t>(n);
            if (!refused && !stream.Take(ByteView(chunk_.data(), n))) refuse();
        }
        if (refused) return;
        query->MarkArrived();
        if (!stream.End()) {
            refuse();
            return;
        }
        sink.End(true);
        if (const auto found = FindQuery(id)) {
            TCpMsg& reply = stream.Header();
            if (!query->ReplySink) reply.Data = std::move(held.data);
            found->Finish(0, false, &reply);
        }
    } catch (...) {
        // Memory ran out while the frame was being read (zlib's too): the
        // day's new file goes, and where the next frame begins is lost; the
        // connection fails for memory, which ends the query.
        if (!refused) sink.End(false);
        Disconnect(&socket);
        throw;
    }
}

void TTcpCon::Refuse(std::int32_t messageId, const std::string& why)
{
    Net(W("Ответ отвергнут(Id=") + std::to_string(messageId) + "): " + why);
    if (const auto query = FindQuery(messageId)) query->FinishRefused(why);
}

void TTcpCon::DropFrame(Socket& socket, ByteView header)
{
    // Nothing waits for it (an answer to a query that has ended, one sent
    // twice, one under an id never asked): it is read through and dropped,
    // its header kept to say what it was.
    TDroppedFrame note;
    std::int32_t at = 0;
    note.Id = UnpackInt(header, at);
    note.Flags = header[kFrameHeaderFields - 2];
    at = kFrameHeaderFields;
    note.Length = UnpackInt(header, at);
    const std::string what = W(". Id=") + std::to_string(note.Id) + W(" Длина=") + std::to_string(note.Length) +
                             W(" Флаги=") + std::to_string(note.Flags);
    // The frame reader judges its length, as for a frame a query waits for.
    const TCpMsgStream frame(header, [](ByteView) {});
    const bool followable = frame.Length() >= 0;
    if (!followable) note.Refusal = frame.FaultText();
    if (followable) {
        for (std::int64_t left = note.Length; left > 0;) {
            const std::size_t n = ReadChunk(socket, left);
            if (n == 0) break;  // the connection ended inside it: dropped all the same
            left -= static_cast<std::int64_t>(n);
        }
    }
    // Noted before it is traced: whoever reads the trace line finds the note.
    {
        std::lock_guard guard(droppedLock_);
        ++droppedCount_;
        dropped_.push_back(note);
        if (dropped_.size() > kMaxDroppedNotes) dropped_.pop_front();
    }
    if (followable) {
        Net(W("Сообщение отброшено: его не ждут") + what);
    } else {
        // A length no frame can have: the stream cannot be followed any further.
        Net(W("Сообщение отброшено: длина данных вне допустимых пределов") + what);
        Disconnect(&socket);
    }
}

std::size_t TTcpCon::recv_data(Socket& socket, std::uint8_t* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::recv(socket.fd(), buffer, count, 0);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        const int err = n == 0 ? ECONNRESET : errno;
        // The frame being read cannot be read to its end, whatever the
        // reason: the stream is lost. As on the sending side, the line goes
        // before the close that ends the queries.
        if (!stop_.load() && !NoMemoryError(err))
            Net(W("Соединение разорвано. Con.Id = ") + std::to_string(Id) + "\n" + SystemMessage(err));
        Disconnect(&socket);
        ThrowIfNoMemory(err);
        return 0;
    }
}

}  // namespace kestra::zivozarivid
