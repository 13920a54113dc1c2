// A request to the archive server and its outcome: the caller polls Over (or
// waits for it) and, once it is set, reads the error code and the reply.
#pragma once
#include "zivozarivid/CpMsg.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kestra::zivozarivid {

// Where the communicator's trace lines go: the file name ("net.log",
// "dbtrace.log", "msg.log") and the line. Called from any thread.
using CommLog = std::function<void(std::string_view fileName, std::string_view text)>;

inline constexpr std::string_view kNetLog = "net.log";
inline constexpr std::string_view kDbTraceLog = "dbtrace.log";
inline constexpr std::string_view kMsgLog = "msg.log";

// The frame trace of the message layer, sent on to the communicator's files.
TraceSink FrameTrace(const CommLog& log);

// Error code of a query that failed: no connection, no send, or no reply in time.
inline constexpr std::int32_t kQueryNetError = 1;
// Error code of a query whose reply was refused: it could not be read, or
// was larger than the query takes (TClientQuery::Refusal says why).
inline constexpr std::int32_t kQueryReplyRefused = 2;
// Error code of a query its connection could not carry because memory ran
// out on one of the connection's threads: the connection carries nothing
// more, and the job cannot go on.
inline constexpr std::int32_t kQueryNoMemory = 3;

// The most plain data a reply held whole in memory may have, unless its
// query says otherwise.
inline constexpr std::int64_t kHeldReplyLimit = 1 << 20;

// A received frame that answered no waiting query: read through and
// dropped, only its header kept to say what it was.
struct TDroppedFrame {
    std::int32_t Id = 0;      // its message id
    std::int64_t Length = 0;  // the data bytes it carried on the wire
    std::uint8_t Flags = 0;
    // Why it was refused (Windows-1251): a length no frame can have, past
    // which the connection's stream cannot be read. Empty for a frame that
    // was read through, merely not waited for.
    std::string Refusal;
};

// Takes the data of a reply as it arrives, in place of the reply message
// holding it: for replies that may be too large to hold in memory. Called
// on the connection's receiving thread only; the query's owner reads what
// the sink kept once the query is Over.
class TReplySink {
public:
    virtual ~TReplySink() = default;
    // A frame answering the query begins; what an earlier frame brought is dropped.
    virtual void Begin() = 0;
    // The next bytes of the reply's plain (unpacked) data.
    virtual void Take(ByteView bytes) = 0;
    // The frame has ended: read whole, and the query ends next with a reply
    // message without data, or not (the query goes on waiting, as for a
    // frame that cannot be read).
    virtual void End(bool whole) = 0;
};

class TBaseQuery {
public:
    TCpMsg Msg;  // the request
};

class TClientQuery : public TBaseQuery {
public:
    using Clock = std::chrono::steady_clock;

    // conId: the id of the connection that carries it (the connection itself
    // may go before the query does).
    explicit TClientQuery(std::int32_t conId = 0) : ConId(conId), Created(Clock::now()) {}
    TClientQuery(const TClientQuery&) = delete;
    TClientQuery& operator=(const TClientQuery&) = delete;

    const std::int32_t ConId;
    const Clock::time_point Created;
    // Where the reply's data goes, when not into the reply message; set
    // before the query is sent, never after.
    std::shared_ptr<TReplySink> ReplySink;
    // The most plain data the reply message may hold, when there is no sink;
    // a reply announcing more is refused. Set before the query is sent.
    std::int64_t ReplyLimit = kHeldReplyLimit;

    // Set once the query has ended; the outcome below is readable from then on.
    bool Over() const { return over_.load(std::memory_order_acquire); }
    std::int32_t ErrorCode() const { return error_; }
    bool Expired() const { return expired_; }
    // Ended with the network error because the connection it went out on
    // ended (or broke while it was being written) before its reply came: no
    // reply can come any more, and asking again on a new connection may
    // bring it.
    bool Dropped() const { return dropped_; }
    // The reply (valid once Over with error code 0 on a query that wanted one).
    const TCpMsg& Reply() const { return reply_; }
    // Why its reply was refused (Windows-1251), once Over with kQueryReplyRefused.
    const std::string& Refusal() const { return refusal_; }

    // Ends the query with the outcome, unless it has ended already: the reply
    // (when given) and the error code are stored before Over is set. Returns
    // whether this call ended it.
    bool Finish(std::int32_t errorCode, bool expired = false, TCpMsg* reply = nullptr);
    // Ends the query with the network error as dropped (see Dropped).
    bool FinishDropped();
    // Ends the query with kQueryReplyRefused and the reason.
    bool FinishRefused(std::string why);
    // Waits until the query has ended or the time is up; returns Over. Woken
    // by Finish, so a reply is taken the moment it arrives.
    bool WaitOver(Clock::duration timeout) const;

    // Set when the whole reply frame is in, before it is read (a large reply
    // is inflated first): a caller may send its next request meanwhile. A
    // frame that then cannot be read leaves the query waiting all the same.
    bool Arrived() const { return arrived_.load(std::memory_order_acquire); }
    void MarkArrived();
    // Waits until the reply has arrived, the query has ended or the time is
    // up; returns whether either happened.
    bool WaitArrived(Clock::duration timeout) const;

    // The connection's socket the request was written to (its number, from
    // 1); 0 while it has not been written.
    void MarkSent(std::uint64_t socket) { sentOn_.store(socket, std::memory_order_release); }
    std::uint64_t SentOn() const { return sentOn_.load(std::memory_order_acquire); }

private:
    bool End(std::int32_t errorCode, bool expired, bool dropped, TCpMsg* reply, std::string* why = nullptr);

    std::atomic<bool> claimed_{false};
    std::atomic<bool> over_{false};
    std::atomic<bool> arrived_{false};
    mutable std::mutex overLock_;  // guards nothing but the wake-ups of WaitOver and WaitArrived
    mutable std::condition_variable overSignal_;
    std::int32_t error_ = 0;
    bool expired_ = false;
    bool dropped_ = false;
    std::atomic<std::uint64_t> sentOn_{0};
    TCpMsg reply_;
    std::string refusal_;
};

}  // namespace kestra::zivozarivid
