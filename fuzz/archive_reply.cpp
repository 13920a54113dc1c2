// The downloader's side of the archive server's stream, read as the program
// reads it: each frame's 19-byte header, then its data in pieces through the
// frame reader, under one of the limits the program gives it (a day list's,
// a reply held whole, a day's written out as it comes). The first byte
// chooses the limit and the size of the pieces; a length no frame can have
// ends the stream, as it ends the connection. The reader never hands on
// more than its limit, nor, for a frame that reads whole, other than the
// size announced; replies held whole are then read as the day list and a
// day, as the job reads them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zivozarivid/Arch.h"
#include "zivozarivid/ArchiveDownload.h"
#include "zivozarivid/CpMsg.h"
#include "zivozarivid/Query.h"

using namespace kestra::zivozarivid;

namespace {

void ReadReplies(const Bytes& data)
{
    try {
        TRetArchID ids;
        ids.Unpack(data);
    } catch (const EUnpack&) {
    }
    try {
        TRetArchDownload day;
        day.Unpack(data);
    } catch (const EUnpack&) {
    }
}

// The limits the program reads frames under; a day's reply is not held.
constexpr std::array<std::int64_t, 3> kLimits = {kMaxListReply, kHeldReplyLimit, kMaxPackedLength};
// Pieces as the network may cut them, up to the program's own buffer.
constexpr std::array<std::size_t, 6> kPieces = {1, 3, 19, 1000, 4096, 64 * 1024};

void Check(bool holds)
{
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::int64_t limit = kLimits[data[0] % kLimits.size()];
    const bool held = limit != kMaxPackedLength;
    const std::size_t piece = kPieces[(data[0] / kLimits.size()) % kPieces.size()];
    ByteView rest(data + 1, size - 1);
    while (rest.size() >= static_cast<std::size_t>(kFrameHeaderLength)) {
        Bytes plain;
        std::int64_t handed = 0;
        TCpMsgStream frame(
            rest.first(static_cast<std::size_t>(kFrameHeaderLength)),
            [&](ByteView bytes) {
                handed += static_cast<std::int64_t>(bytes.size());
                if (held) plain.insert(plain.end(), bytes.begin(), bytes.end());
            },
            {}, limit);
        rest = rest.subspan(static_cast<std::size_t>(kFrameHeaderLength));
        if (frame.Length() < 0) {
            Check(frame.Failed() && !frame.FaultText().empty());
            break;  // nothing after it can be read
        }
        if (rest.size() < static_cast<std::size_t>(frame.Length())) break;  // cut off with the connection
        const ByteView body = rest.first(static_cast<std::size_t>(frame.Length()));
        rest = rest.subspan(body.size());
        for (std::size_t at = 0; at < body.size(); at += piece)
            frame.Take(body.subspan(at, std::min(piece, body.size() - at)));
        const bool whole = frame.End();
        Check(handed <= limit);
        if (!whole) {
            Check(frame.Failed() && !frame.FaultText().empty());
            continue;
        }
        if (frame.Header().Flags & kFlagCompressed) {
            std::int32_t at = 0;
            Check(handed == UnpackInt(body, at));  // the plain size announced ahead of the stream
        } else {
            Check(handed == frame.Length());
        }
        if (held) ReadReplies(plain);
    }
    // The bytes read as data with no frame around them.
    ReadReplies(Bytes(data, data + size));
    return 0;
}
