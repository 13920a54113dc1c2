/*
 * Answers archive requests on a connection from day files under a root folder, and misbehaves in
 * chosen ways when a policy says so. Serve is the loop of one connection: it reads a frame,
 * records it, asks the policy for an action and passes both to Answer, which builds the data with
 * ReplyData and frames it. A false result from Answer travels back to Serve and ends the
 * connection. The request list and policy, the day file copies and the deflated streams are shared
 * between connections, each group under its own lock.
 */
#include "testing/ArchiveServerDouble.h"

#include "testing/ArchiveFixture.h"
#include "testing/ArchiveReplyWriter.h"
#include "testing/BlockingSocket.h"

#include "platform/AtomicFile.h"
#include "platform/FilePath.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

namespace kestra::testing {

namespace fs = std::filesystem;

namespace {

// Replies with more data bytes than this travel compressed, when asked.
constexpr std::size_t kReplyCompressLimit = 300;

bool IsDayName(const std::string& name)
{
    return name.size() == 8 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name that stays one folder below the fixture root.
bool IsFolderName(const std::string& name)
{
    // The length 3 is given because the set includes a zero byte, at which a plain literal would
    // end.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == name.npos;
}

// The folder of the request's days; empty when a name could leave the fixture root.
fs::path RequestFolder(const fs::path& root, const ArchiveRequestSeen& request)
{
    const auto caret = request.Board.find('^');
    if (caret == std::string::npos) return {};
    const std::string table = request.Board.substr(0, caret);
    const std::string board = request.Board.substr(caret + 1);
    const std::string period = FixturePeriodFolder(request.Period);
    // An unknown period number has an empty folder name, so it is refused here together with bad
    // names from the request.
    for (const std::string* part : {&table, &board, &request.Code, &period})
        if (!IsFolderName(*part)) return {};
    return root / platform::FilePath(table) / platform::FilePath(board) / platform::FilePath(request.Code) / period;
}

}  // namespace

bool ArchiveServerDouble::ReplyData(const ArchiveRequestSeen& request, std::string* data, ArchiveAction action) const
{
    const fs::path folder = RequestFolder(options_.Root, request);
    const std::int32_t extra = action == ArchiveAction::WrongCount ? 3 : 0;
    if (request.Kind == 3) {
        std::vector<std::int32_t> ids;
        std::error_code ec;
        // A configured list replaces the folder's contents: it is sent in its given order, even
        // when the request names no usable folder.
        if (!options_.ListedDays.empty()) {
            ids = options_.ListedDays;
        } else if (!folder.empty()) {
            // The error_code forms turn a missing or unreadable folder into an empty list instead
            // of an exception.
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (IsDayName(name)) ids.push_back(std::stoi(name));
            }
            // Directory iteration has no set order, so the ids are sorted to make replies
            // repeatable.
            std::sort(ids.begin(), ids.end());
        }
        *data = ArchiveDayListData(ids, extra);
        return true;
    }
    if (request.Kind == 5) {
        std::string block;
        const std::string name = std::to_string(request.DayId);
        // A negative id or one without eight digits leaves the block empty, as a missing file
        // does; the reply is still sent, with length 0.
        if (!folder.empty() && IsDayName(name)) block = DayBytes(folder / name);
        *data = ArchiveDayData(block, extra);
        return true;
    }
    return false;
}

std::string ArchiveServerDouble::DayBytes(const fs::path& file) const
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    // Size and write time are taken before the bytes are read. If the file changes in between, the
    // copy is stored under the old stamp, and the next call sees a different one and reads again.
    const std::int64_t written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    {
        std::lock_guard guard(daysLock_);
        const auto it = days_.find(file.string());
        if (it != days_.end() && it->second.size == st.st_size && it->second.written == written)
            return it->second.bytes;
    }
    // The file is read with the lock released, so other connections can use their copies
    // meanwhile. Two of them may read the same file at once; the later one simply replaces the
    // entry.
    std::string bytes = platform::ReadWholeFile(file).value_or(std::string());
    std::lock_guard guard(daysLock_);
    days_[file.string()] = DayCopy{static_cast<std::int64_t>(st.st_size), written, bytes};
    return bytes;
}

ArchiveServerDouble::ArchiveServerDouble(ArchiveServerOptions options, std::uint16_t port)
    : options_(std::move(options))
{
    if (!Start(port)) throw std::runtime_error("archive server double: cannot listen on port " + std::to_string(port));
}

ArchiveServerDouble::~ArchiveServerDouble() { Stop(); }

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

bool ArchiveServerDouble::AnswerHuge(int fd, const ArchiveRequestSeen& request, std::int32_t id)
{
    if (request.Kind != 3 && request.Kind != 5) return true;
    ArchiveFrameHead head;
    head.Id = id;
    head.Hid = request.SourceHid;
    head.SourceHid = request.Hid;
    const auto kind = static_cast<std::uint8_t>(request.Kind);
    const std::string* stream = nullptr;
    if (options_.CompressReplies) {
        // The lock is held while the stream is made, so a second connection that needs it waits
        // and reuses it instead of deflating it again.
        std::lock_guard guard(deflatedLock_);
        auto it = hugeDeflated_.find(kind);
        if (it == hugeDeflated_.end())
            it = hugeDeflated_.emplace(kind, ArchiveHugeDeflate(kind, kHugeReplyLength)).first;
        stream = &it->second;  // kept in place: entries are never removed
    }
    return ArchiveHugeFrame(head, kind, kHugeReplyLength, stream,
                            [fd](std::string_view bytes) { return SendAll(fd, bytes); });
}

bool ArchiveServerDouble::Answer(int fd, const ArchiveRequestSeen& request, ArchiveAction action)
{
    switch (action) {
    case ArchiveAction::Huge: return AnswerHuge(fd, request, request.Id);
    case ArchiveAction::RepeatedHuge:
        return Answer(fd, request, ArchiveAction::Answer) && AnswerHuge(fd, request, request.Id);
    case ArchiveAction::UnaskedHuge:
        // Each unasked frame gets its own id, far from the request's: for request 7 and three
        // frames they are 1000007, 2000007 and 3000007. The real answer follows.
        for (int i = 1; i <= options_.UnaskedFrames; ++i)
            if (!AnswerHuge(fd, request, request.Id + 1'000'000 * i)) return false;
        return Answer(fd, request, ArchiveAction::Answer);
    case ArchiveAction::StrayLength: {
        ArchiveFrameHead stray;
        stray.Id = request.Id + 1'000'000;
        stray.Hid = request.SourceHid;
        stray.SourceHid = request.Hid;
        std::string header = ArchiveFrame(stray, "", false);
        // The header now announces 2,147,483,647 bytes with no data behind it, so the next bytes
        // on the wire are those of the real answer.
        header.replace(header.size() - 4, 4, "\xFF\xFF\xFF\x7F");  // the length, little-endian
        return SendAll(fd, header) && Answer(fd, request, ArchiveAction::Answer);
    }
    default: break;
    }
    ArchiveFrameHead head;
    head.Id = action == ArchiveAction::WrongId ? request.Id + 1'000'000 : request.Id;
    head.Hid = request.SourceHid;
    head.SourceHid = request.Hid;
    std::string data;
    if (!ReplyData(request, &data, action)) return true;  // a kind the double does not know: no reply
    // Exactly 300 bytes still go plain; 301 are compressed if the option is on. CorruptCompressed
    // below ignores both conditions.
    const bool compress = options_.CompressReplies && data.size() > kReplyCompressLimit;
    std::string frame;
    if (action == ArchiveAction::CorruptCompressed) {
        frame = ArchiveCorruptCompressedFrame(head, data);
    } else if (compress) {
        std::lock_guard guard(deflatedLock_);
        // The key is the whole plain data, so equal replies share one stream whichever request or
        // connection asked for them.
        auto it = deflated_.find(data);
        if (it == deflated_.end()) it = deflated_.emplace(data, ArchiveDeflate(data)).first;
        frame = ArchiveCompressedFrame(head, data.size(), it->second);
    } else {
        frame = ArchiveFrame(head, data, false);
    }
    if (action == ArchiveAction::CutOff) {
        // Half a frame, then the connection ends.
        frame.resize(frame.size() / 2);
        SendAll(fd, frame);
        return false;
    }
    return SendAll(fd, frame);
}

void ArchiveServerDouble::Serve(int fd)
{
    const int number = ++connections_;
    struct Held {
        ArchiveRequestSeen request;
        ArchiveAction action;
    };
    std::vector<Held> held;
    int replies = 0;  // whole replies written on this connection
    const int closeAfter = options_.CloseAfterReplies;
    // Writes one reply and counts it; false when the connection is to end.
    const auto answer = [&](const ArchiveRequestSeen& request, ArchiveAction action) {
        // With closeAfter at 2 and no CloseMidReply, the second reply returns false below and the
        // connection ends right after it. With CloseMidReply the second returns true, the loop
        // reads a third request, and this branch sends half of its reply before ending.
        if (closeAfter > 0 && replies == closeAfter)
            return options_.CloseMidReply && Answer(fd, request, ArchiveAction::CutOff);
        if (!Answer(fd, request, action)) return false;
        ++replies;
        return closeAfter == 0 || replies < closeAfter || options_.CloseMidReply;
    };

    for (;;) {
        ArchiveRequestFrame frame;
        if (!ReadArchiveRequestFrame(fd, &frame)) break;
        const ArchiveRequestSeen seen = DescribeArchiveRequest(frame, number);
        Policy policy;
        {
            std::lock_guard guard(lock_);
            // Recorded before the policy is asked, so requests that are met with silence or a
            // closed connection are listed too.
            requests_.push_back(seen);
            policy = policy_;
        }
        // The policy runs as a copy with the lock released, so it may take its time, or call
        // Requests or SetPolicy, without blocking on this thread.
        const ArchiveAction action = policy ? policy(seen) : ArchiveAction::Answer;
        if (action == ArchiveAction::Close) break;
        if (action == ArchiveAction::Silent) continue;
        // Silent requests never get this far, so they do not count towards the batch. Requests
        // held when the connection ends before the batch is full get no answer.
        if (options_.HoldBatch > 0) {
            held.push_back({seen, action});
            if (static_cast<int>(held.size()) < options_.HoldBatch) continue;
            bool ok = true;
            // The batch is answered last request first: A, B, C get their replies as C, B, A, so a
            // client has to match them by id. The first failed answer stops the rest.
            for (auto it = held.rbegin(); ok && it != held.rend(); ++it)
                ok = answer(it->request, it->action);
            held.clear();
            if (!ok) break;
            continue;
        }
        if (!answer(seen, action)) break;
    }
}

}  // namespace kestra::testing
