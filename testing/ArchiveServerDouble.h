// A stand-in archive server on a loopback port: it answers day-list requests
// (kind 3) and day requests (kind 5) from a folder of day files laid out as
// root/<table>/<board>/<code>/<period folder name>/YYYYMMDD and records what
// it was asked. Put a ProxyDouble in front of it to be reached through a proxy.
#pragma once
#include "testing/ArchiveRequestReader.h"
#include "testing/LoopbackServer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestra::testing {

// What the double does with one request.
enum class ArchiveAction {
    Answer,   // reply from the fixture folder
    WrongId,  // reply, but under a message id nobody asked for
    Silent,   // never reply
    Close,    // close the connection without replying
    // Malformed replies, written on purpose:
    WrongCount,         // a count (of day ids, of a day's bytes) larger than what follows
    CutOff,             // the first half of the reply frame, then the connection is closed
    CorruptCompressed,  // a compressed reply whose stream is not zlib data
    // Replies that would take a gigabyte once read (see kHugeReplyLength),
    // compressed when the double compresses replies, plain otherwise:
    Huge,          // in place of the reply: a list of 250 million day ids, or a day of a gigabyte
    RepeatedHuge,  // the reply, then a huge one under the same id, after its query has ended
    UnaskedHuge,   // UnaskedFrames huge replies under ids nobody asked for, then the reply
    // A frame header under an id nobody asked for whose length no frame can
    // have (2^31-1), then the reply: nothing after it can be read.
    StrayLength,
};

// What a huge reply would take once read: the most data a frame may announce.
inline constexpr std::int64_t kHugeReplyLength = 1'000'000'000;

struct ArchiveServerOptions {
    std::filesystem::path Root;    // the fixture folder
    bool CompressReplies = false;  // replies above the limit travel compressed
    // Requests are held until this many have arrived on a connection, then
    // answered last first (0: answer each at once).
    int HoldBatch = 0;
    // When not empty, every day-list request is answered with these ids,
    // whatever the folder holds.
    std::vector<std::int32_t> ListedDays;
    // A connection is closed once it has carried this many whole replies (0:
    // never): at once after the last of them, or, with CloseMidReply, after
    // the first half of the reply to the request that follows. Requests that
    // came after the last reply go unanswered either way.
    int CloseAfterReplies = 0;
    bool CloseMidReply = false;
    // How many huge frames UnaskedHuge sends before the reply.
    int UnaskedFrames = 1;
};

class ArchiveServerDouble : public LoopbackServer {
public:
    using Policy = std::function<ArchiveAction(const ArchiveRequestSeen&)>;

    // Listens on 127.0.0.1 at an ephemeral port (or the given one) at once;
    // throws std::runtime_error when it cannot.
    explicit ArchiveServerDouble(ArchiveServerOptions options, std::uint16_t port = 0);
    // Closes every connection and waits for their threads.
    ~ArchiveServerDouble() override;

    // Decides per request; without one every request is answered.
    void SetPolicy(Policy policy);

    std::vector<ArchiveRequestSeen> Requests() const;
    int Connections() const { return Accepted(); }

    // The reply data for a request: the day ids of the folder, ascending
    // (kind 3), or the bytes of one day file (kind 5, empty when there is
    // none); false for other kinds, which get no reply. With WrongCount the
    // count written exceeds what follows. Written by the double's own
    // writer (ArchiveReplyWriter.h), not by the downloader's classes.
    bool ReplyData(const ArchiveRequestSeen& request, std::string* data,
                   ArchiveAction action = ArchiveAction::Answer) const;

protected:
    void Serve(int fd) override;

private:
    // Writes the reply to the request, cut in half when asked; false when the
    // connection is to end after it.
    bool Answer(int fd, const ArchiveRequestSeen& request, ArchiveAction action);
    // Writes a huge reply of the request's kind under the id given.
    bool AnswerHuge(int fd, const ArchiveRequestSeen& request, std::int32_t id);

private:
    const ArchiveServerOptions options_;
    std::atomic<int> connections_{0};

    mutable std::mutex lock_;  // guards policy_ and requests_
    Policy policy_;
    std::vector<ArchiveRequestSeen> requests_;

    // A benchmark asks for the same days again and again, and measures the
    // downloader, not the double's disk or zlib: day files already read, by
    // path, while their size and time stay as they were; streams already
    // compressed, by their plain bytes.
    std::string DayBytes(const std::filesystem::path& file) const;
    struct DayCopy {
        std::int64_t size = 0;
        std::int64_t written = 0;  // nanoseconds
        std::string bytes;
    };
    mutable std::mutex daysLock_;
    mutable std::unordered_map<std::string, DayCopy> days_;
    std::mutex deflatedLock_;  // guards deflated_ and hugeDeflated_
    std::unordered_map<std::string, std::string> deflated_;
    // The streams of huge replies, by kind.
    std::unordered_map<int, std::string> hugeDeflated_;
};

}  // namespace kestra::testing
