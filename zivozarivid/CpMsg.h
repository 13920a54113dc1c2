// The frame every message to and from the archive server travels in: a 19-byte
// header (15 bytes of fields and the 32-bit data length) followed by the data,
// zlib-compressed when the compressed flag is set.
#pragma once
#include "zivozarivid/Packdata.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestra::zivozarivid {

inline constexpr std::int32_t kFrameHeaderFields = 15;  // Id, Hid, SourceHid, Reserved, Flags, NoReply
inline constexpr std::int32_t kFrameHeaderLength = 19;  // the fields and the data length
inline constexpr std::uint8_t kFlagCompressed = 2;
// Requests whose plain data is longer than this travel compressed.
inline constexpr std::int32_t kCompressLimit = 300;

// The two trace files a frame writes to.
enum class TraceLog { Net, Msg };
using TraceSink = std::function<void(TraceLog, const std::string&)>;

class TCpMsg : public TBaseCmd {
public:
    TCpMsg() = default;
    // The target takes every field and the data; the source is left without data.
    TCpMsg(TCpMsg&& other) noexcept;
    TCpMsg& operator=(TCpMsg&& other) noexcept;
    TCpMsg(const TCpMsg&) = delete;
    TCpMsg& operator=(const TCpMsg&) = delete;
    ~TCpMsg() override = default;

    std::string Text;  // label shown in the message trace
    std::int32_t Id = 0;
    std::int32_t Hid = 0;
    std::int32_t SourceHid = 0;
    std::uint8_t Reserved = 0;
    std::uint8_t Flags = 0;
    std::uint8_t NoReply = 0;
    Bytes Data;       // always the plain data: Pack compresses into the frame only
    TraceSink Trace;  // where trace lines go; none when empty

    std::int32_t DataLength() const { return static_cast<std::int32_t>(Data.size()); }

    // Sets the compressed flag when compression is on and the data is longer
    // than the limit, and clears it otherwise.
    void ChooseCompression(bool compressionOn, std::int32_t limit = kCompressLimit);

    // The frame size with the data uncompressed.
    std::int64_t GetParamLng() const override { return kFrameHeaderLength + static_cast<std::int64_t>(Data.size()); }
    // Writes the frame into the buffer (Packed() is the frame to send). When
    // compression fails the data travels plain and the flag is cleared;
    // memory refused, zlib's too, throws std::bad_alloc.
    void Pack() override;

private:
    // A received frame is read as it arrives, by TCpMsgStream, whose data
    // goes where its reader wants it: never held whole, however large the
    // frame says it is.
    using TBaseCmd::Unpack;
    friend class TCpMsgStream;
    void Log(TraceLog log, const std::string& text) const
    {
        if (Trace) Trace(log, text);
    }
};

// Why a frame's data cannot be taken.
enum class FrameFault {
    None,
    Length,        // the announced length is negative or above the largest frame
    TooLarge,      // the plain data would be more than the reader takes
    Impossible,    // a compressed body announces a plain size its stream cannot give
    Corrupt,       // the compressed body is not a zlib stream
    SizeMismatch,  // the compressed stream does not unpack to the size announced
};

// Reads one received frame, its data handed on as it arrives instead of being
// held: the header first, then the data in pieces of any size; a compressed
// body is unpacked through a buffer of a fixed size. A frame fails when its
// length is negative or above the largest frame, when its plain data would
// be more than the reader takes, or when its compressed body is not a zlib
// stream that unpacks to exactly the size it announces; the checks are made
// as the data comes, and a frame that fails them hands on nothing more. The
// frame is whole once Length() bytes have come after its header. Memory that
// cannot be had, zlib's own too, is no fault of the frame: it throws
// std::bad_alloc.
class TCpMsgStream {
public:
    // Takes the plain data, piece by piece.
    using PlainFn = std::function<void(ByteView)>;

    // header: the frame's first kFrameHeaderLength bytes; trace: where the
    // frame's trace line goes. plainLimit: the most plain data the reader
    // takes; a frame announcing more fails before any of it is handed on.
    TCpMsgStream(ByteView header, PlainFn plain, TraceSink trace = {}, std::int64_t plainLimit = kMaxPackedLength);
    ~TCpMsgStream();
    TCpMsgStream(const TCpMsgStream&) = delete;
    TCpMsgStream& operator=(const TCpMsgStream&) = delete;

    // The header's fields, without data.
    TCpMsg& Header() { return header_; }
    // How many data bytes follow the header; -1 when the announced length
    // is negative or above the limit.
    std::int64_t Length() const { return length_; }
    // The next bytes of the data; false once the frame cannot be read (its
    // remaining bytes are still to be taken, and are ignored).
    bool Take(ByteView bytes);
    // Once all Length() bytes were taken: whether the frame read whole.
    bool Whole() const;
    // Whole, and then the frame's bytes are counted in and its "in" line
    // goes to the message trace.
    bool End();

    // Whether the frame has failed its checks, why, and that said in words
    // (Windows-1251, for the logs).
    bool Failed() const { return failed_; }
    FrameFault Fault() const { return fault_; }
    std::string FaultText() const;

private:
    bool Fail(FrameFault fault);
    bool Inflate(ByteView bytes);

    TCpMsg header_;
    PlainFn plain_;
    std::int64_t limit_ = kMaxPackedLength;
    std::int32_t announcedLength_ = 0;  // as the header gives it
    FrameFault fault_ = FrameFault::None;
    std::int64_t length_ = -1;
    std::int64_t taken_ = 0;
    std::int64_t plainLength_ = 0;  // plain bytes handed on
    bool failed_ = false;
    // A compressed body: the announced plain length (its 4 bytes come first),
    // the zlib stream and the fixed buffer it unpacks into.
    Bytes announced_;
    std::int64_t expected_ = -1;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
};

// Bytes of all frames packed and read by this process (trace only; they wrap).
std::int32_t BytesOut();
std::int32_t BytesIn();

}  // namespace kestra::zivozarivid
