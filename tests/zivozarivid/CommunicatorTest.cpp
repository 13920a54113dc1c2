#include "zivozarivid/Communicator.h"

#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/ProxyDouble.h"
#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/CommTestSupport.h"
#include "zivozarivid/Arch.h"
#include "zivozarivid/Proxy.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestra::zivozarivid;
using namespace kestra::zivozarivid::test;
using kestra::testing::ArchiveAction;
using kestra::testing::ArchiveRequestSeen;
using kestra::testing::ArchiveServerDouble;
using kestra::testing::ArchiveServerOptions;
using kestra::testing::ProxyDouble;
using kestra::testing::ProxyKind;
using kestra::testing::ProxyScript;

namespace {

constexpr std::int32_t kHid = 102;
constexpr std::int32_t kFirstDay = 20240111;

// A fixture of three one-minute days and a double serving them.
class CommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kestra::testing::DayFolder(root.path(), "ALL_TRADES", "TQBR", "SBER", 5);
        days = kestra::testing::WriteDays(folder, 5, kFirstDay, 3, 10);
    }

    std::unique_ptr<ArchiveServerDouble> Start(ArchiveServerOptions options = {})
    {
        options.Root = root.path();
        return std::make_unique<ArchiveServerDouble>(options);
    }

    static Bytes DayRequest(std::int32_t id, const std::string& code = "SBER", const std::string& board = "TQBR")
    {
        TArchDownload cmd;
        cmd.Code = code;
        cmd.Board = "ALL_TRADES^" + board;
        cmd.Period = 5;
        cmd.Id = id;
        cmd.PackChecked();
        return Bytes(cmd.Packed().begin(), cmd.Packed().end());
    }

    std::string DayFile(std::int32_t id) const { return kestra::test::ReadFile(folder / std::to_string(id)); }

    // A link to the server reached through the SOCKS5 proxy on this port.
    static void LinkThroughProxy(TCommunicator& comm, std::uint16_t proxyPort)
    {
        TLinkDir* dir = comm.AddLink(kHid, "127.0.0.1", 1);
        dir->UseProxy = true;
        dir->ProxyType = kProxySocks5;
        dir->ProxyIP = "127.0.0.1";
        dir->ProxyPort = proxyPort;
    }

    static std::string Block(const TClientQuery& query)
    {
        TRetArchDownload reply;
        reply.Unpack(query.Reply().Data);
        return std::string(reply.Block.begin(), reply.Block.end());
    }

    kestra::test::TempDir root;
    std::filesystem::path folder;
    std::vector<std::int32_t> days;
    TraceCollector trace;
};

TEST_F(CommunicatorTest, FirstQueryConnectsAndLaterQueriesReuseTheConnection)
{
    auto server = Start();
    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    auto first = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitOver(*first));
    auto second = comm.NewQuery(kHid, DayRequest(days[1]));
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitOver(*second));

    EXPECT_EQ(first->ErrorCode(), 0);
    EXPECT_EQ(Block(*first), DayFile(days[0]));
    EXPECT_EQ(Block(*second), DayFile(days[1]));
    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Id, 1);
    EXPECT_EQ(seen[0].Hid, 102);
    EXPECT_EQ(seen[0].SourceHid, 0);
    EXPECT_EQ(seen[0].NoReply, 0);
    EXPECT_EQ(seen[1].Id, 2);
    EXPECT_EQ(seen[1].connection, 1);
    EXPECT_EQ(server->Connections(), 1);
    EXPECT_EQ(first->ConId, 1);
    EXPECT_EQ(second->ConId, 1);
    EXPECT_EQ(trace.Count(kNetLog, W("NewQuery(...) Создан новый DataCon")), 1);
    EXPECT_TRUE(trace.Has(kNetLog, W("Создан отправляющий поток(CreateSuspended=0 con->Id=1")));
    EXPECT_TRUE(trace.Has(kNetLog, W("Создан ожидающий поток(CreateSuspended=0 con->Id=1")));
    EXPECT_TRUE(trace.Has(kNetLog, W("PushSendQuery(...) Положили запрос в очередь на отправку(id=2)")));
    EXPECT_TRUE(trace.Has(kNetLog, W("NewQuery(...) Формирование нового запроса(hid=102 no_reply=0 dir=0 length=27\n"
                                     "data=\x05SBER)")));
    EXPECT_TRUE(trace.Has(kMsgLog, "out 1  "));
    EXPECT_TRUE(trace.Has(kMsgLog, "in 1  "));
}

TEST_F(CommunicatorTest, RepliesAreMatchedByIdWhenTheyComeLastFirst)
{
    ArchiveServerOptions options;
    options.HoldBatch = 3;
    auto server = Start(options);
    TCommunicator comm(trace.Sink(), FastTimeouts(std::chrono::seconds(10)));
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    std::vector<std::shared_ptr<TClientQuery>> queries;
    for (std::int32_t id : days)
        queries.push_back(comm.NewQuery(kHid, DayRequest(id)));
    for (std::size_t i = 0; i < days.size(); ++i) {
        ASSERT_TRUE(WaitOver(*queries[i]));
        EXPECT_EQ(queries[i]->ErrorCode(), 0);
        EXPECT_EQ(Block(*queries[i]), DayFile(days[i])) << i;
    }
}

// Queries pushed from two threads faster than they leave, the first before
// there is a connection, reach the server in the order they were formed
// (their ids), whichever thread sent each, and each gets its own reply.
TEST_F(CommunicatorTest, QueriesPushedFasterThanTheyLeaveReachTheServerInOrder)
{
    auto server = Start();
    TCommunicator comm(trace.Sink(), FastTimeouts(std::chrono::seconds(10)));
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    constexpr int kEach = 100;
    std::vector<std::shared_ptr<TClientQuery>> queries[2];
    const auto push = [&](int side) {
        for (int i = 0; i < kEach; ++i)
            queries[side].push_back(comm.NewQuery(kHid, DayRequest(days[static_cast<std::size_t>((i + side) % 3)])));
    };
    std::thread other(push, 1);
    push(0);
    other.join();

    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kEach; ++i) {
            const auto& query = queries[side][static_cast<std::size_t>(i)];
            ASSERT_TRUE(query);
            ASSERT_TRUE(WaitOver(*query));
            ASSERT_EQ(query->ErrorCode(), 0);
            EXPECT_EQ(Block(*query), DayFile(days[static_cast<std::size_t>((i + side) % 3)])) << side << " " << i;
        }
    }
    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 2u * kEach);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Id, static_cast<std::int32_t>(i + 1)) << i;
        EXPECT_EQ(seen[i].connection, 1);
    }
}

// A reply nobody waits for is read through and dropped, never kept: only
// its header is noted, for the job to say what it dropped.
TEST_F(CommunicatorTest, AReplyUnderAnUnknownIdIsDroppedAndTheQueryExpires)
{
    auto server = Start();
    server->SetPolicy([](const ArchiveRequestSeen&) { return ArchiveAction::WrongId; });
    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    auto query = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*query));
    EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    EXPECT_TRUE(query->Expired());
    EXPECT_EQ(comm.LinkList.front()->LinkDirList.front()->DataCon->DroppedCount(), 1u);
    const auto dropped = comm.TakeDroppedFrames();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].Id, 1'000'001);
    EXPECT_EQ(dropped[0].Length, static_cast<std::int64_t>(5 + DayFile(days[0]).size()));
    EXPECT_TRUE(comm.TakeDroppedFrames().empty());
    EXPECT_TRUE(trace.WaitFor(kNetLog, W("Сообщение отброшено: его не ждут. Id=1000001 Длина=") +
                                           std::to_string(5 + DayFile(days[0]).size())));
}

// A request whose connection ends before its reply can no longer be
// answered: it ends at once as dropped (the expiry is far longer than the
// test waits), and the next query reconnects.
TEST_F(CommunicatorTest, AQueryWhoseConnectionEndsIsDroppedAndTheNextQueryReconnects)
{
    struct Case {
        const char* name;
        ArchiveServerOptions options;
        ArchiveServerDouble::Policy policy;
    };
    ArchiveServerOptions midReply;
    midReply.CloseAfterReplies = 1;
    midReply.CloseMidReply = true;
    const Case cases[] = {
        {"closed before the reply",
         {},
         [](const ArchiveRequestSeen& r) { return r.Id == 2 ? ArchiveAction::Close : ArchiveAction::Answer; }},
        {"closed in the middle of the reply", midReply, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Start(c.options);
        server->SetPolicy(c.policy);
        TraceCollector caseTrace;
        TCommunicator comm(caseTrace.Sink(), FastTimeouts(std::chrono::hours(1)));
        comm.AddLink(kHid, "127.0.0.1", server->Port());

        auto first = comm.NewQuery(kHid, DayRequest(days[0]));
        ASSERT_TRUE(first->WaitOver(std::chrono::seconds(10)));
        ASSERT_EQ(first->ErrorCode(), 0);
        auto lost = comm.NewQuery(kHid, DayRequest(days[1]));
        ASSERT_TRUE(lost->WaitOver(std::chrono::seconds(10)));
        EXPECT_EQ(lost->ErrorCode(), kQueryNetError);
        EXPECT_TRUE(lost->Dropped());
        EXPECT_FALSE(lost->Expired());

        auto next = comm.NewQuery(kHid, DayRequest(days[1]));
        ASSERT_TRUE(next->WaitOver(std::chrono::seconds(10)));
        EXPECT_EQ(next->ErrorCode(), 0);
        EXPECT_EQ(Block(*next), DayFile(days[1]));
        EXPECT_EQ(server->Connections(), 2);
        EXPECT_EQ(server->Requests().back().Id, 3);
        EXPECT_EQ(server->Requests().back().connection, 2);
    }
}

// Holds each accepted connection and answers nothing: once the first byte of
// a request is in, writes what it is given (reading on), or reads nothing at
// all (until the double stops); tells when the client has closed the first
// connection, and how many connections it was given. A client meant to make
// one connection that makes another is a test failure, not the end of the
// test program.
class HoldingPeer {
public:
    enum Reading { kReads, kReadsNothing };
    explicit HoldingPeer(std::string toWrite, Reading reading = kReads)
        : server_([this, toWrite, reading](int fd) {
              const bool first = served_.fetch_add(1) == 0;
              if (reading == kReads) {
                  std::string request;
                  if (kestra::testing::RecvExact(fd, 1, &request)) kestra::testing::SendAll(fd, toWrite);
                  kestra::testing::RecvAll(fd);
              } else {
                  // A small window: the client's bytes soon have nowhere to go.
                  const int small = 4096;
                  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                  // The client's close shows without a byte being read.
                  pollfd p{fd, POLLRDHUP, 0};
                  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {}
              }
              if (first) closed_.set_value();
          })
    {
        EXPECT_TRUE(server_.Start());
    }
    std::uint16_t Port() const { return server_.Port(); }
    // Whether the client closed the first connection within the time (a guard against a hang).
    bool ClientClosed() { return closed_.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready; }
    int Connections() const { return server_.Accepted(); }

private:
    std::atomic<int> served_{0};
    std::promise<void> closed_;
    kestra::testing::LoopbackFunctionServer server_;  // last: its connections end before the rest goes
};

// The first bytes of a reply frame, then silence: the receive time-out
// closes the connection, and the query, whose reply can no longer come,
// ends as dropped long before its expiry.
TEST_F(CommunicatorTest, SilenceInTheMiddleOfAFrameClosesTheConnection)
{
    HoldingPeer peer(std::string("\x01\x00\x00\x00\x66\x00\x00\x00\x00\x00", 10));
    TConTimeouts timeouts = FastTimeouts(std::chrono::hours(1));
    timeouts.Receive = std::chrono::milliseconds(200);
    auto comm = std::make_unique<TCommunicator>(trace.Sink(), timeouts);
    comm->AddLink(kHid, "127.0.0.1", peer.Port());
    auto query = comm->NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(peer.ClientClosed());
    ASSERT_TRUE(query->WaitOver(std::chrono::seconds(10)));
    EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    EXPECT_TRUE(query->Dropped());
    EXPECT_FALSE(query->Expired());
    EXPECT_TRUE(trace.Has(kNetLog, W("Прочитано 10 байт. Ожидающий поток. con.Id = 1")));
    EXPECT_TRUE(trace.Has(kNetLog, W("Соединение разорвано. Con.Id = 1\n")));
    EXPECT_TRUE(trace.WaitFor(kDbTraceLog, W("query->Over=true  Соединение разорвано до ответа")));
    // Nothing connects again for a query whose connection has ended.
    comm.reset();
    EXPECT_EQ(peer.Connections(), 1);
}

// A request the peer never reads: its write outlasts the time limit, fails,
// closes the connection and ends the query as dropped (by the writer, or by
// the reader once the connection has closed).
TEST_F(CommunicatorTest, AWriteThatCannotFinishFailsTheQuery)
{
    HoldingPeer peer({}, HoldingPeer::kReadsNothing);
    TConTimeouts timeouts = FastTimeouts(std::chrono::hours(1));
    timeouts.Receive = std::chrono::milliseconds(200);
    auto comm = std::make_unique<TCommunicator>(trace.Sink(), timeouts);
    comm->Compress = false;
    comm->MsgText = "big";
    comm->AddLink(kHid, "127.0.0.1", peer.Port());
    // Far more than the connection's buffers hold; the trace shows the data
    // up to its first zero byte.
    Bytes request(16 << 20, 'x');
    request[1] = 0;
    auto query = comm->NewQuery(kHid, request);
    ASSERT_TRUE(query->WaitOver(std::chrono::seconds(20)));
    EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    EXPECT_TRUE(query->Dropped());
    // Written before the connection closes, so before the query can end.
    EXPECT_TRUE(trace.Has(kNetLog, "send(...) == SOCKET_ERROR "));
    // The peer cannot see the close behind the bytes it never reads.
    EXPECT_FALSE(comm->LinkList.front()->LinkDirList.front()->DataCon->Connected());
    // Nothing connects again for the query that failed.
    comm.reset();
    EXPECT_EQ(peer.Connections(), 1);
}

// A connect that fails ends its query, and nothing connects again for it: a
// connection is made for a query being written, by its writer alone. Here
// the proxy takes the connection and never answers its handshake, so each
// connect fails at the time limit; two queries, one after the other, make
// one connection each.
TEST_F(CommunicatorTest, AConnectThatFailsIsNotMadeAgainForItsQuery)
{
    kestra::testing::LoopbackFunctionServer proxy([](int fd) { kestra::testing::RecvAll(fd); });
    ASSERT_TRUE(proxy.Start());
    TConTimeouts timeouts = FastTimeouts(std::chrono::hours(1));
    timeouts.Receive = std::chrono::milliseconds(300);
    auto comm = std::make_unique<TCommunicator>(trace.Sink(), timeouts);
    LinkThroughProxy(*comm, proxy.Port());
    for (const std::int32_t day : {days[0], days[1]}) {
        auto query = comm->NewQuery(kHid, DayRequest(day));
        ASSERT_TRUE(query->WaitOver(std::chrono::seconds(20)));
        EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    }
    comm.reset();
    EXPECT_EQ(proxy.Accepted(), 2);
}

// With nothing pending the connection closes once the receiving thread has
// not renewed its idle mark for longer than the idle limit (here shorter
// than one of its waits); the next query connects anew.
TEST_F(CommunicatorTest, AnIdleConnectionIsClosedAndTheNextQueryReconnects)
{
    auto server = Start();
    TConTimeouts timeouts = FastTimeouts(std::chrono::hours(1));
    timeouts.RecvSelect = std::chrono::milliseconds(1000);
    timeouts.SenderWait = std::chrono::milliseconds(20);
    timeouts.IdleClose = std::chrono::milliseconds(1);
    TCommunicator comm(trace.Sink(), timeouts);
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    auto first = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(first->WaitOver(std::chrono::seconds(10)));
    ASSERT_EQ(first->ErrorCode(), 0);
    // The double sees the connection end when the client closes it.
    ASSERT_TRUE(server->WaitForEnded(1, std::chrono::seconds(10)));
    EXPECT_FALSE(comm.LinkList.front()->LinkDirList.front()->DataCon->Connected());

    auto second = comm.NewQuery(kHid, DayRequest(days[1]));
    ASSERT_TRUE(second->WaitOver(std::chrono::seconds(10)));
    EXPECT_EQ(second->ErrorCode(), 0);
    EXPECT_EQ(Block(*second), DayFile(days[1]));
    EXPECT_EQ(server->Connections(), 2);
}

// Peak resident memory of the process so far, in kilobytes.
long PeakResidentKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(CommunicatorTest, AFrameAnnouncingHugeDataHoldsOnlyWhatArrived)
{
    // The peer answers with a header announcing 600 MB (below the frame
    // limit), sends a few bytes of it and ends the connection.
    kestra::testing::LoopbackFunctionServer server([](int fd) {
        std::string request;
        if (!kestra::testing::RecvExact(fd, 1, &request)) return;
        Bytes header(kFrameHeaderFields, 0);
        header[0] = 1;  // the id of the first query
        std::int32_t at = kFrameHeaderFields;
        PackInt(header, at, 600'000'000);
        header.resize(header.size() + 4096, 'x');
        kestra::testing::SendAll(fd, std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
    });
    ASSERT_TRUE(server.Start());
    const long before = PeakResidentKb();

    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", server.Port());
    auto query = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*query));

    // More than a reply held whole may be: refused as soon as the header says so.
    EXPECT_EQ(query->ErrorCode(), kQueryReplyRefused);
    EXPECT_LT(PeakResidentKb() - before, 100'000);
}

TEST_F(CommunicatorTest, ClosingDoesNotWaitForAProxyThatNeverAnswers)
{
    // The proxy takes the connection and stays silent; the time limit of
    // the handshake is longer than the test waits for the close.
    kestra::testing::LoopbackFunctionServer proxy([](int fd) { kestra::testing::RecvAll(fd); });
    ASSERT_TRUE(proxy.Start());
    TConTimeouts timeouts = FastTimeouts();
    timeouts.Receive = std::chrono::seconds(60);
    auto comm = std::make_unique<TCommunicator>(trace.Sink(), timeouts);
    LinkThroughProxy(*comm, proxy.Port());
    auto query = comm->NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(query);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (proxy.Accepted() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(proxy.Accepted(), 1);

    auto closed = std::async(std::launch::async, [&comm] { comm.reset(); });
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(query->Over());
}

TEST_F(CommunicatorTest, NoQueryIsFormedForAnUnknownPeerDirectionOrKind)
{
    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", 1);
    struct Case {
        std::int32_t hid, kind, dir;
        std::string error;
    } cases[] = {
        {7, 0, 0, W("Сообщение не послано. Нет записи с таким hid(hid=7)")},
        {kHid, 0, 1, W("Сообщение не послано. Не заполнены поля соединения для направления = 1")},
        {kHid, 0, -1, W("Сообщение не послано. Не заполнены поля соединения для направления = -1")},
        {kHid, 1, 0, "CT_SINGLE"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(comm.NewQuery(c.hid, DayRequest(days[0]), false, c.kind, c.dir));
        EXPECT_EQ(comm.LastError, c.error);
        EXPECT_TRUE(trace.Has(kNetLog, "NewQuery(...) " + c.error));
    }
    comm.LinkList.back()->LinkDirList.clear();
    EXPECT_FALSE(comm.NewQuery(kHid, DayRequest(days[0])));
    EXPECT_EQ(comm.LastError, W("Сообщение не послано. Не заполнены поля соединения(ip, port)"));
}

TEST_F(CommunicatorTest, ANoReplyQueryIsOverOnceSent)
{
    auto server = Start();
    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.MsgText = "label";
    comm.AddLink(kHid, "127.0.0.1", server->Port());
    auto query = comm.NewQuery(kHid, DayRequest(days[0]), true);
    ASSERT_TRUE(WaitOver(*query));
    EXPECT_EQ(query->ErrorCode(), 0);
    EXPECT_TRUE(trace.WaitFor(kDbTraceLog, "QUERY labelquery->Over=true  Msg.NoReply =true"));
}

TEST_F(CommunicatorTest, AFailedConnectEndsTheQueryWithTheNetworkError)
{
    // A port that was just free: nothing listens there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    ::close(fd);

    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", ntohs(sa.sin_port));
    auto query = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*query));
    EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    EXPECT_FALSE(query->Expired());
    EXPECT_TRUE(trace.Has(kNetLog, "connect()== SOCKET_ERROR Con->Id=1 host=127.0.0.1 port="));
    EXPECT_TRUE(trace.WaitFor(kDbTraceLog, "QUERY query->Over=true  !Connect()"));
}

TEST_F(CommunicatorTest, AddingALinkAgainReplacesItAndStopsItsConnection)
{
    auto server = Start();
    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", 1);
    comm.AddLink(kHid + 1, "127.0.0.1", server->Port());
    ASSERT_TRUE(WaitOver(*comm.NewQuery(kHid + 1, DayRequest(days[0]))));
    TLinkDir* replaced = comm.AddLink(kHid + 1, "127.0.0.1", server->Port());
    ASSERT_EQ(comm.LinkList.size(), 2u);
    EXPECT_EQ(comm.LinkList.back()->LinkDirList.front().get(), replaced);
    EXPECT_FALSE(replaced->DataCon);

    auto query = comm.NewQuery(kHid + 1, DayRequest(days[1]));
    ASSERT_TRUE(WaitOver(*query));
    EXPECT_EQ(query->ErrorCode(), 0);
    EXPECT_EQ(query->ConId, 2);
}

TEST_F(CommunicatorTest, LongRequestsAndLargeRepliesTravelCompressed)
{
    // Folder names stay below the file system's limit; together they pass the compression limit.
    const std::string code(150, 'Q');
    const std::string board(150, 'B');
    const auto longFolder = kestra::testing::DayFolder(root.path(), "ALL_TRADES", board, code, 5);
    kestra::testing::WriteDays(longFolder, 5, kFirstDay, 1, 50);
    ArchiveServerOptions options;
    options.CompressReplies = true;
    auto server = Start(options);
    TCommunicator comm(trace.Sink(), FastTimeouts());
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    auto query = comm.NewQuery(kHid, DayRequest(kFirstDay, code, board));
    ASSERT_TRUE(WaitOver(*query));
    ASSERT_EQ(query->ErrorCode(), 0);
    EXPECT_EQ(server->Requests().at(0).Flags & kFlagCompressed, kFlagCompressed);
    EXPECT_EQ(server->Requests().at(0).Code, code);
    EXPECT_EQ(query->Reply().Flags & kFlagCompressed, kFlagCompressed);
    EXPECT_EQ(Block(*query), kestra::test::ReadFile(longFolder / std::to_string(kFirstDay)));

    auto small = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*small));
    EXPECT_EQ(server->Requests().at(1).Flags & kFlagCompressed, 0);
}

struct ProxyCase {
    const char* name;
    ProxyKind kind;
    std::int32_t type;
    const char* login;
};

class CommunicatorProxyTest : public CommunicatorTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(CommunicatorProxyTest, QueriesReachTheServerThroughTheProxy)
{
    const ProxyCase& c = GetParam();
    auto server = Start();
    ProxyScript script;
    script.user = c.login;
    script.password = *c.login ? "pw" : "";
    ProxyDouble proxy(c.kind, script);
    ASSERT_TRUE(proxy.Start());
    TCommunicator comm(trace.Sink(), FastTimeouts());
    TLinkDir* dir = comm.AddLink(kHid, "127.0.0.1", server->Port());
    dir->UseProxy = true;
    dir->ProxyType = c.type;
    dir->ProxyIP = "127.0.0.1";
    dir->ProxyPort = proxy.Port();
    dir->ProxyAuth = *c.login != 0;
    dir->ProxyLogin = c.login;
    dir->ProxyPassword = "pw";

    for (std::size_t i = 0; i < 2; ++i) {
        auto query = comm.NewQuery(kHid, DayRequest(days[i]));
        ASSERT_TRUE(WaitOver(*query));
        ASSERT_EQ(query->ErrorCode(), 0);
        EXPECT_EQ(Block(*query), DayFile(days[i]));
    }
    EXPECT_EQ(proxy.Accepted(), 1);
    EXPECT_EQ(server->Connections(), 1);
    ASSERT_EQ(proxy.Handshakes().size(), 1u);
    const std::string port = std::to_string(server->Port());
    const std::string handshake = proxy.Handshakes()[0];
    if (c.kind == ProxyKind::Http)
        EXPECT_TRUE(handshake.starts_with("CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\nHost: 127.0.0.1:" + port))
            << handshake;
    else
        EXPECT_NE(handshake.find(std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + char(server->Port() >> 8) +
                                 char(server->Port() & 0xFF)),
                  std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommunicatorProxyTest,
                         ::testing::Values(ProxyCase{"Socks5", ProxyKind::Socks5, kProxySocks5, ""},
                                           ProxyCase{"Socks5Auth", ProxyKind::Socks5, kProxySocks5, "user"},
                                           ProxyCase{"Http", ProxyKind::Http, kProxyHttp, ""},
                                           ProxyCase{"HttpAuth", ProxyKind::Http, kProxyHttp, "user"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommunicatorTest, AProxyOfUnknownKindFailsEveryQuery)
{
    auto server = Start();
    ProxyDouble proxy(ProxyKind::Socks5);
    ASSERT_TRUE(proxy.Start());
    TCommunicator comm(trace.Sink(), FastTimeouts());
    TLinkDir* dir = comm.AddLink(kHid, "127.0.0.1", server->Port());
    dir->UseProxy = true;
    dir->ProxyType = 3;
    dir->ProxyIP = "127.0.0.1";
    dir->ProxyPort = proxy.Port();
    auto query = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*query));
    EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(CommunicatorTest, ProxyRefusingTheCredentialsFailsTheQuery)
{
    auto server = Start();
    ProxyScript script;
    script.user = "user";
    script.password = "right";
    ProxyDouble proxy(ProxyKind::Socks5, script);
    ASSERT_TRUE(proxy.Start());
    TCommunicator comm(trace.Sink(), FastTimeouts());
    TLinkDir* dir = comm.AddLink(kHid, "127.0.0.1", server->Port());
    dir->UseProxy = true;
    dir->ProxyType = kProxySocks5;
    dir->ProxyIP = "127.0.0.1";
    dir->ProxyPort = proxy.Port();
    dir->ProxyAuth = true;
    dir->ProxyLogin = "user";
    dir->ProxyPassword = "wrong";
    auto query = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*query));
    EXPECT_EQ(query->ErrorCode(), kQueryNetError);
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_FALSE(trace.Has(kNetLog, "wrong"));
}

// A reply's arrival wakes a waiter before the reply is read, and so does
// the query's end; neither ends the other's wait for Over.
TEST(ClientQueryTest, WaitingForTheReplyToArriveEndsWithItOrWithTheQuery)
{
    TClientQuery silent;
    EXPECT_FALSE(silent.WaitArrived(std::chrono::milliseconds(20)));

    for (int round = 0; round < 50; ++round) {
        TClientQuery query;
        const bool arrives = round % 2 == 0;
        std::thread peer([&] {
            if (arrives) {
                query.MarkArrived();
            } else {
                query.Finish(kQueryNetError);
            }
        });
        EXPECT_TRUE(query.WaitArrived(std::chrono::hours(1)));
        peer.join();
        EXPECT_EQ(query.Arrived(), arrives);
        EXPECT_EQ(query.Over(), !arrives);
    }
}

// A reply under the query's id that cannot be read ends its query at once,
// refused, before the rest of it has come; a reply under an unknown id
// arrives for no query.
TEST_F(CommunicatorTest, AnUnreadableReplyEndsItsQueryAtOnceAndOnlyItsOwn)
{
    auto server = Start();
    server->SetPolicy([](const ArchiveRequestSeen& r) {
        return r.DayId == kFirstDay ? ArchiveAction::CorruptCompressed : ArchiveAction::WrongId;
    });
    TCommunicator comm(trace.Sink(), FastTimeouts(std::chrono::hours(1)));
    comm.AddLink(kHid, "127.0.0.1", server->Port());

    auto corrupt = comm.NewQuery(kHid, DayRequest(days[0]));
    ASSERT_TRUE(WaitOver(*corrupt));
    EXPECT_EQ(corrupt->ErrorCode(), kQueryReplyRefused);
    EXPECT_FALSE(corrupt->Expired());
    EXPECT_FALSE(corrupt->Dropped());
    EXPECT_EQ(corrupt->Refusal(), W("сжатые данные повреждены"));

    auto misaddressed = comm.NewQuery(kHid, DayRequest(days[1]));
    ASSERT_TRUE(trace.WaitFor(kNetLog, W("Сообщение отброшено: его не ждут. Id=1000002 ")));
    EXPECT_FALSE(misaddressed->Over());
    EXPECT_FALSE(misaddressed->Arrived());
    EXPECT_EQ(comm.TakeDroppedFrames().size(), 1u);
}

// A frame whose header or compressed body makes it unreadable, or larger
// than its query takes, is refused as soon as that shows: its query ends at
// once (its expiry lies far beyond the test) with the refusal's error code
// and the reason, and the trace names it.
TEST_F(CommunicatorTest, ARefusedReplyEndsItsQueryAtOnceSayingWhy)
{
    const auto header = [](std::int32_t length, std::uint8_t flags) {
        Bytes h;
        std::int32_t at = 0;
        PackInt(h, at, 1);  // the id of the first query
        PackInt(h, at, 0);
        PackInt(h, at, kHid);
        PackByte(h, at, 0);
        PackByte(h, at, flags);
        PackByte(h, at, 0);
        PackInt(h, at, length);
        return h;
    };
    Bytes plain(1000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>("archive day "[i % 12]);
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes stream(size);
    ASSERT_EQ(compress(stream.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    stream.resize(size);
    const auto compressed = [&](std::int32_t announced, Bytes body) {
        Bytes f = header(static_cast<std::int32_t>(body.size() + 4), kFlagCompressed);
        std::int32_t at = static_cast<std::int32_t>(f.size());
        PackInt(f, at, announced);
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    Bytes corrupt = stream;
    for (std::size_t i = 2; i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;

    struct Case {
        const char* name;
        Bytes frame;
        std::string why;
    };
    const Case cases[] = {
        {"length above the largest frame", header(2147483647, 0),
         W("длина данных 2147483647 байт вне допустимых пределов (0..1000000000)")},
        {"negative length", header(-5, 0), W("длина данных -5 байт вне допустимых пределов (0..1000000000)")},
        {"more than a reply held whole", header(2'000'000, 0),
         W("данные ответа (2000000 байт) больше допустимых для этого запроса (1048576 байт)")},
        {"compressed, announcing more than the query takes", compressed(2'000'000'000, stream),
         W("данные ответа (2000000000 байт) больше допустимых для этого запроса (1048576 байт)")},
        {"compressed, announcing a negative size", compressed(-1, stream),
         W("сжатые данные (") + std::to_string(stream.size()) + W(" байт) не могут дать объявленных -1 байт")},
        {"compressed, announcing more than the stream can give", compressed(900'000, stream),
         W("сжатые данные (") + std::to_string(stream.size()) + W(" байт) не могут дать объявленных 900000 байт")},
        {"compressed, the stream not zlib data", compressed(1000, corrupt), W("сжатые данные повреждены")},
        {"compressed, announcing too few", compressed(999, stream), W("сжатые данные не дают объявленных 999 байт")},
        {"compressed, announcing too many", compressed(1001, stream), W("сжатые данные не дают объявленных 1001 байт")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoldingPeer peer(std::string(c.frame.begin(), c.frame.end()));
        auto comm = std::make_unique<TCommunicator>(trace.Sink(), FastTimeouts(std::chrono::hours(1)));
        comm->AddLink(kHid, "127.0.0.1", peer.Port());
        auto query = comm->NewQuery(kHid, DayRequest(days[0]));
        ASSERT_TRUE(WaitOver(*query));
        EXPECT_EQ(query->ErrorCode(), kQueryReplyRefused);
        EXPECT_FALSE(query->Expired());
        EXPECT_FALSE(query->Dropped());
        EXPECT_EQ(query->Refusal(), c.why);
        EXPECT_TRUE(trace.WaitFor(kNetLog, W("Ответ отвергнут(Id=1): ") + c.why));
        comm.reset();
        EXPECT_EQ(peer.Connections(), 1);
    }
}

}  // namespace

// The downloader's flow sleeps on the query, not in steps: the end of a query
// wakes it, a query that never ends lets it go when its time is up, and the
// outcome stored by the end is what it reads.
TEST(ClientQueryTest, WaitingEndsWithTheQueryOrWithTheTime)
{
    TClientQuery unanswered;
    EXPECT_FALSE(unanswered.WaitOver(std::chrono::milliseconds(20)));
    EXPECT_FALSE(unanswered.Over());

    for (int round = 0; round < 50; ++round) {
        TClientQuery query;
        std::thread finisher([&] {
            TCpMsg reply;
            reply.Id = round;
            query.Finish(round % 2, false, &reply);
        });
        // Far longer than any test may run: only the end of the query returns it.
        EXPECT_TRUE(query.WaitOver(std::chrono::hours(1)));
        finisher.join();
        EXPECT_EQ(query.ErrorCode(), round % 2);
        EXPECT_EQ(query.Reply().Id, round);
    }
}
