/*
 * Forms requests for a peer, queues them on the peer's connection and holds the end state that a
 * query's waiters share with whoever finishes it. NewQuery goes from host id to link to direction,
 * makes the direction's connection on first use, fills and packs the message and only then hands
 * it over. The different ways to finish a query all meet in End, which lets one of them through
 * and wakes the waiters.
 */
#include "zivozarivid/Communicator.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace kestra::zivozarivid {

TraceSink FrameTrace(const CommLog& log)
{
    if (!log) return {};
    // The sink holds its own copy of the log function, so it does not depend on the caller's
    // reference staying alive.
    return [log](TraceLog which, const std::string& text) { log(which == TraceLog::Net ? kNetLog : kMsgLog, text); };
}

bool TClientQuery::Finish(std::int32_t errorCode, bool expired, TCpMsg* reply)
{
    return End(errorCode, expired, false, reply);
}

bool TClientQuery::FinishDropped() { return End(kQueryNetError, false, true, nullptr); }

// The text is a parameter of this call, so End may move from it through the pointer before the
// call returns.
bool TClientQuery::FinishRefused(std::string why) { return End(kQueryReplyRefused, false, false, nullptr, &why); }

bool TClientQuery::End(std::int32_t errorCode, bool expired, bool dropped, TCpMsg* reply, std::string* why)
{
    // The first caller to swap the flag wins; a later one gets false, and its reply and text are
    // left unmoved. So one thread alone writes the result fields below, and it does so before
    // over_ is released to readers.
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
    error_ = errorCode;
    expired_ = expired;
    dropped_ = dropped;
    if (reply) reply_ = std::move(*reply);
    if (why) refusal_ = std::move(*why);
    {
        // Set under the lock, so a waiter between its check and its wait
        // cannot miss the wake-up.
        std::lock_guard guard(overLock_);
        over_.store(true, std::memory_order_release);
    }
    overSignal_.notify_all();
    return true;
}

bool TClientQuery::WaitOver(Clock::duration timeout) const
{
    std::unique_lock guard(overLock_);
    // A query already over returns at once. On a time-out the result is false and the query itself
    // is not ended, so it may still finish later.
    return overSignal_.wait_for(guard, timeout, [this] { return Over(); });
}

void TClientQuery::MarkArrived()
{
    {
        std::lock_guard guard(overLock_);
        arrived_.store(true, std::memory_order_release);
    }
    overSignal_.notify_all();
}

bool TClientQuery::WaitArrived(Clock::duration timeout) const
{
    std::unique_lock guard(overLock_);
    // True also when the query ended without its reply arriving; otherwise a failed query would
    // hold the waiter for the full time-out.
    return overSignal_.wait_for(guard, timeout, [this] { return Arrived() || Over(); });
}

TLinkDir::TLinkDir(TLink& link, std::string address, std::int32_t port)
    : Address(std::move(address)), Port(port), Link(link)
{
}

// The connection was made with this direction, so it is ended while the direction's fields still
// exist.
TLinkDir::~TLinkDir() { DataCon.reset(); }

TCommunicator::TCommunicator(CommLog log, TConTimeouts timeouts) : log_(std::move(log)), timeouts_(timeouts)
{
    Net(W("Создан коммуникатор."));
}

TCommunicator::~TCommunicator()
{
    // An exception leaving a destructor would end the program.
    try {
        Net(W("Удален коммуникатор."));
    } catch (const std::exception&) {
        // Memory or the logger's thread ran out: the line is lost, nothing else.
    }
    // The connections' threads trace through log_, so they end before it goes.
    LinkList.clear();
}

void TCommunicator::Net(const std::string& text) const
{
    if (log_) log_(kNetLog, text);
}

TLinkDir* TCommunicator::AddLink(std::int32_t hid, const std::string& address, std::int32_t port)
{
    Net(W("AddLink(...) Добавление параметров соединения(hid=") + std::to_string(hid) + " host=" + address +
        " port=" + std::to_string(port));
    const auto old = std::find_if(LinkList.begin(), LinkList.end(), [hid](const auto& l) { return l->Hid == hid; });
    // Erasing the link destroys its directions too, so pointers AddLink returned earlier for this
    // host id no longer hold.
    if (old != LinkList.end()) LinkList.erase(old);
    auto link = std::make_unique<TLink>(hid);
    Net(W("AddLink(...) Создан новый link"));
    link->LinkDirList.push_back(std::make_unique<TLinkDir>(*link, address, port));
    // The lists own their entries through unique_ptr, so this pointer stays good when they grow,
    // until the link is replaced or the communicator goes.
    TLinkDir* dir = link->LinkDirList.back().get();
    LinkList.push_back(std::move(link));
    return dir;
}

std::vector<TDroppedFrame> TCommunicator::TakeDroppedFrames()
{
    // NewQuery may be creating a direction's connection meanwhile. Only each
    // connection's own dropped-frame lock is taken inside this one, never the
    // other way round.
    std::lock_guard guard(lock_);
    std::vector<TDroppedFrame> all;
    for (const auto& link : LinkList) {
        for (const auto& dir : link->LinkDirList) {
            if (!dir->DataCon) continue;
            auto dropped = dir->DataCon->TakeDropped();
            all.insert(all.end(), dropped.begin(), dropped.end());
        }
    }
    return all;
}

std::shared_ptr<TClientQuery> TCommunicator::NewQuery(std::int32_t hid, ByteView data, bool noReply, std::int32_t kind,
                                                      std::int32_t dir, std::shared_ptr<TReplySink> sink,
                                                      std::int64_t replyLimit)
{
    // Held to the end, so two threads cannot both make a direction's connection, and message ids
    // rise in the order the requests are queued.
    std::lock_guard guard(lock_);
    if (log_) {
        // The data as text: it ends at its first zero byte (for an archive command, after the code).
        const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
        Net(W("NewQuery(...) Формирование нового запроса(hid=") + std::to_string(hid) +
            " no_reply=" + (noReply ? "-1" : "0") + " dir=" + std::to_string(dir) +
            " length=" + std::to_string(std::ssize(data)) + "\ndata=" + std::string(data.begin(), end) + ")");
    }

    const auto refuse = [this](std::string error) {
        // A successful call does not clear LastError, so it means something only after an empty
        // result.
        LastError = std::move(error);
        Net("NewQuery(...) " + LastError);
        return std::shared_ptr<TClientQuery>();
    };
    const auto found = std::find_if(LinkList.begin(), LinkList.end(), [hid](const auto& l) { return l->Hid == hid; });
    if (found == LinkList.end())
        return refuse(W("Сообщение не послано. Нет записи с таким hid(hid=") + std::to_string(hid) + ")");
    TLink& link = **found;
    if (link.LinkDirList.empty()) return refuse(W("Сообщение не послано. Не заполнены поля соединения(ip, port)"));
    if (dir < 0 || dir > std::ssize(link.LinkDirList) - 1)
        return refuse(W("Сообщение не послано. Не заполнены поля соединения для направления = ") + std::to_string(dir));
    if (kind != 0) return refuse("CT_SINGLE");

    TLinkDir& direction = *link.LinkDirList[static_cast<std::size_t>(dir)];
    if (!direction.DataCon) {
        if (++lastConId_ == 0) ++lastConId_;
        direction.DataCon = std::make_unique<TTcpCon>(direction, lastConId_, timeouts_, log_);
        Net(W("NewQuery(...) Создан новый DataCon"));
    }

    auto query = std::make_shared<TClientQuery>(direction.DataCon->Id);
    query->ReplySink = std::move(sink);
    query->ReplyLimit = replyLimit;
    TCpMsg& msg = query->Msg;
    // One counter serves all links and directions, so ids are not numbered per connection.
    msg.Id = nextMessageId_++;
    msg.Hid = hid;
    msg.SourceHid = HostId;
    msg.Reserved = 0;
    msg.Flags = 0;
    msg.NoReply = noReply ? 1 : 0;
    msg.Data.assign(data.begin(), data.end());
    msg.ChooseCompression(Compress, CompressLimit);
    msg.Text = MsgText;
    msg.Trace = FrameTrace(log_);
    // Packed last, when data, compression choice and trace are all set.
    msg.Pack();

    direction.DataCon->PushSendQuery(query);
    // The local shared pointer keeps msg alive for this line even if the connection has already
    // let go of the query.
    Net(W("PushSendQuery(...) Положили запрос в очередь на отправку(id=") + std::to_string(msg.Id) + ")");
    return query;
}

}  // namespace kestra::zivozarivid
