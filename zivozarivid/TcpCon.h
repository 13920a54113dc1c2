// One TCP connection to the archive server: a sending thread that connects on
// demand and writes queued requests, and a receiving thread that reads reply
// frames, hands each to the query with the same message id and ends queries
// that waited too long.
#pragma once
#include "zivozarivid/Query.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {

class TLinkDir;
struct ConnectStop;

// The connection's time limits; tests shorten them.
struct TConTimeouts {
    // Silence inside a frame before the connection is dropped (also bounds a
    // connect, a proxy handshake and a blocked write).
    std::chrono::milliseconds Receive{10000};
    // A sent query without reply for longer than this ends with the error code.
    std::chrono::milliseconds Expiry{30000};
    // Waits for the socket to become writable and readable.
    std::chrono::milliseconds SendSelect{1005};
    std::chrono::milliseconds RecvSelect{1001};
    // The sending thread's wait for work, and how long the receiving thread may
    // fall silent before the sending thread closes the socket.
    std::chrono::milliseconds SenderWait{1000};
    std::chrono::milliseconds IdleClose{5000};
};

class TTcpCon {
public:
    using Clock = std::chrono::steady_clock;

    // Starts both threads at once; throws when one cannot be started (the
    // other, if started, has ended). The direction must outlive the
    // connection.
    TTcpCon(TLinkDir& dir, std::int32_t id, const TConTimeouts& timeouts, CommLog log);
    // Stops both threads and waits for them; queries still held stay as they are.
    ~TTcpCon();
    TTcpCon(const TTcpCon&) = delete;
    TTcpCon& operator=(const TTcpCon&) = delete;

    const std::int32_t Id;

    // Sends the query at once from the caller's thread when the connection
    // is open and nothing is being sent or waits to be; otherwise queues it
    // for the sending thread and wakes that. Queries leave in the order they
    // are pushed either way. Once memory has run out on one of the
    // connection's threads, the query ends at once with kQueryNoMemory.
    void PushSendQuery(std::shared_ptr<TClientQuery> query);

    // Whether a socket is open now.
    bool Connected() const;
    // How many received frames matched no waiting query (and were dropped).
    std::size_t DroppedCount() const;
    // The frames dropped since the last call, oldest first (the most recent
    // ones only, when very many were).
    std::vector<TDroppedFrame> TakeDropped();

private:
    class Socket;

    // Stops the threads started and waits for them.
    void Stop();
    // Memory ran out on one of the connection's threads, which may have lost
    // what it held: the socket closes, and every query the connection holds
    // or is given from now on ends with kQueryNoMemory, each by the thread
    // that holds it. Takes no memory.
    void FailForMemory();
    // The receiving thread's part of it: ends the queries handed over to it.
    void EndHeldQueries();
    // Lets the sending thread take the queue again after a send from the
    // caller's thread.
    void EndDirectSend();
    void SendLoop();
    void RecvLoop();
    void ProcessSend();
    void ProcessRecv();

    bool Connect();
    // Connects the new socket, directly or through the proxy; whether it is connected.
    bool ConnectSocket(int fd, const ConnectStop& closing);
    bool Send(TClientQuery& query);
    // Hands the query to the receiving side, then sends it.
    void Dispatch(const std::shared_ptr<TClientQuery>& query);
    // Reads the next frame, if one comes: its header, then its data
    // through a buffer of a fixed size, to the query waiting for it, or
    // dropped when none is.
    void Receive();
    // The data of the frame whose header is in, for the waiting query: into
    // its sink, or held in its reply up to the query's limit. A frame that
    // cannot be read, or would be more than the query takes, ends the query
    // at once as refused, and its remaining bytes are read and dropped.
    void ReadReply(Socket& socket, ByteView header, const std::shared_ptr<TClientQuery>& query);
    // Reads the data of a frame no query waits for and drops it, noting its header.
    void DropFrame(Socket& socket, ByteView header);
    // Ends the pending query of the message id as refused, for the reason given.
    void Refuse(std::int32_t messageId, const std::string& why);
    // The pending query of the message id that has not ended; none otherwise.
    std::shared_ptr<TClientQuery> WaitingQuery(std::int32_t messageId);
    // Reads up to count bytes into the fixed buffer; 0 when the connection ended.
    std::size_t ReadChunk(Socket& socket, std::int64_t count);
    void MoveSentQueries();
    std::shared_ptr<TClientQuery> FindQuery(std::int32_t messageId);
    void ExpireQueries();
    // Ends the pending queries written to a socket that is no longer the open
    // one: their replies can never come.
    void DropOrphans();
    // The open socket's number; 0 when none is open.
    std::uint64_t OpenSocketNumber() const;

    bool send_data(Socket& socket, ByteView bytes);
    // One read of at most count bytes; 0 when the connection ended (it is closed then).
    std::size_t recv_data(Socket& socket, std::uint8_t* buffer, std::size_t count);
    std::shared_ptr<Socket> CurrentSocket() const;
    // Closes the socket; with which given, only when that is still the open one.
    void Disconnect(const Socket* which = nullptr);
    // Sleeps, waking early when the connection is stopped.
    void Pause(std::chrono::milliseconds d);
    // Like Pause, but ends as soon as there is a connection.
    void AwaitSocket(std::chrono::milliseconds d);

    void Net(const std::string& text) const;
    void DbTrace(const std::string& text) const;

    TLinkDir& dir_;
    const TConTimeouts timeouts_;
    const CommLog log_;

    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};    // the last connect or send failed
    std::atomic<bool> noMemory_{false};  // see FailForMemory
    // Steady milliseconds when the receiving thread last found nothing
    // pending; 0 while queries are pending.
    std::atomic<std::int64_t> idleStamp_{0};

    // Lock order: connectLock_ before socketLock_; no other lock is held with them.
    std::mutex connectLock_;         // serialises connects
    mutable std::mutex socketLock_;  // guards socket_, connecting_ and lastSocketNumber_
    std::shared_ptr<Socket> socket_;
    std::uint64_t lastSocketNumber_ = 0;
    // The socket of a connect (or proxy handshake) under way, shut down by
    // the destructor so that closing never waits for a silent peer.
    std::shared_ptr<Socket> connecting_;

    std::mutex sendLock_;  // guards sendQueue_, event_ and sending_
    std::condition_variable wake_;
    // Taken whole by swapping it with an empty one, which takes no memory.
    std::vector<std::shared_ptr<TClientQuery>> sendQueue_;
    bool event_ = true;     // created set, cleared by the sending thread's wait
    bool sending_ = false;  // a thread is sending queries taken off the queue

    std::mutex sentLock_;  // guards sentQueue_ (sending thread to receiving thread)
    std::deque<std::shared_ptr<TClientQuery>> sentQueue_;

    // Sent queries waiting for their reply, in order of sending; the receiving thread's alone.
    std::vector<std::shared_ptr<TClientQuery>> pending_;
    // The buffer of a fixed size every frame's data is read through; the
    // receiving thread's alone.
    Bytes chunk_;

    mutable std::mutex droppedLock_;     // guards dropped_ and droppedCount_
    std::deque<TDroppedFrame> dropped_;  // not yet taken, the most recent only
    std::size_t droppedCount_ = 0;

    std::mutex pauseLock_;  // for Pause and AwaitSocket only, held alone
    std::condition_variable stopped_;
    std::atomic<std::uint32_t> connects_{0};  // counts the connections made, for AwaitSocket

    std::thread sender_;
    std::thread receiver_;
};

}  // namespace kestra::zivozarivid
