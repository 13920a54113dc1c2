// The downloader's message communicator: links name the archive server by a
// host id with one or more directions (address, port, proxy), and each query
// formed for a host travels over its direction's data connection.
#pragma once
#include "zivozarivid/Packdata.h"
#include "zivozarivid/Query.h"
#include "zivozarivid/TcpCon.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestra::zivozarivid {

class TLink;

// One way to reach a peer. Fill the fields before the first query.
class TLinkDir {
public:
    TLinkDir(TLink& link, std::string address, std::int32_t port);
    // Stops the data connection and waits for its threads.
    ~TLinkDir();
    TLinkDir(const TLinkDir&) = delete;
    TLinkDir& operator=(const TLinkDir&) = delete;

    std::string Address = "127.0.0.1";  // dotted IPv4 address or host name
    std::int32_t Port = 8080;           // its low 16 bits are used
    bool UseProxy = false;
    std::int32_t ProxyType = 0;  // 1 SOCKS5, 2 HTTP, anything else: no handshake (every connect fails)
    std::string ProxyIP;
    std::uint16_t ProxyPort = 0;
    bool ProxyAuth = false;
    std::string ProxyLogin;
    std::string ProxyPassword;

    TLink& Link;
    std::unique_ptr<TTcpCon> DataCon;  // made by the first query
};

// A peer: its host id and the ways to reach it.
class TLink {
public:
    explicit TLink(std::int32_t hid) : Hid(hid) {}
    const std::int32_t Hid;
    std::vector<std::unique_ptr<TLinkDir>> LinkDirList;
};

class TCommunicator {
public:
    explicit TCommunicator(CommLog log = {}, TConTimeouts timeouts = {});
    // Stops every connection and waits for its threads.
    ~TCommunicator();
    TCommunicator(const TCommunicator&) = delete;
    TCommunicator& operator=(const TCommunicator&) = delete;

    // Registers the peer with one direction, replacing a link of the same host
    // id (whose connections stop). Call before any query.
    TLinkDir* AddLink(std::int32_t hid, const std::string& address, std::int32_t port);

    // Forms a request for the peer and queues it on the connection of the
    // direction (connection kind 0; other kinds are not served). None, with
    // LastError set, when the host id, the direction or the kind is unknown.
    // The reply's data goes to sink as it arrives, when one is given;
    // otherwise the reply message holds at most replyLimit bytes of it.
    std::shared_ptr<TClientQuery> NewQuery(std::int32_t hid, ByteView data, bool noReply = false, std::int32_t kind = 0,
                                           std::int32_t dir = 0, std::shared_ptr<TReplySink> sink = nullptr,
                                           std::int64_t replyLimit = kHeldReplyLimit);
    // The frames the connections dropped since the last call: replies no
    // query waited for.
    std::vector<TDroppedFrame> TakeDroppedFrames();

    std::int32_t HostId = 0;  // sent as the source host id of every request
    std::string LastError;    // why the last NewQuery formed no query
    std::string MsgText;      // the label of every request in the message trace
    bool Compress = true;
    std::int32_t CompressLimit = kCompressLimit;
    std::vector<std::unique_ptr<TLink>> LinkList;

private:
    void Net(const std::string& text) const;

    CommLog log_;
    TConTimeouts timeouts_;
    std::mutex lock_;  // serialises NewQuery (which makes a direction's DataCon) and TakeDroppedFrames
    std::int32_t nextMessageId_ = 1;
    std::int32_t lastConId_ = 0;  // increased before use, skipping 0
};

}  // namespace kestra::zivozarivid
