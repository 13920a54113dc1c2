#include "terminal/core/OrionReq.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace kestra {

namespace {

void PutLe(std::uint8_t* at, std::uint32_t v, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe(const std::uint8_t* at, std::size_t width)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

// zlib's deflate state (some 256 KB) is set up once per thread and reset
// between frames: setting it up and handing it back for every frame cost a
// hundred times the packing of a small body. The stream it writes is exactly
// the one compress() writes (zlib format, default level), which the server
// reads. The output goes to a scratch buffer the thread keeps, so a frame only
// copies its compressed bytes.
class FrameDeflater {
public:
    FrameDeflater() { ready_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~FrameDeflater()
    {
        if (ready_) deflateEnd(&stream_);
    }
    FrameDeflater(const FrameDeflater&) = delete;
    FrameDeflater& operator=(const FrameDeflater&) = delete;

    // Compresses the n bytes and puts the stream into out from offset at on
    // (out resized to end with it; data may point into out). False, with out
    // untouched, when zlib refuses.
    bool Compress(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out, std::size_t at)
    {
        const uLong bound = compressBound(static_cast<uLong>(n));
        if (!ready_ || n > kMaxChunk || bound > kMaxChunk) return false;
        if (deflateReset(&stream_) != Z_OK) return false;
        if (capacity_ < bound) {
            scratch_ = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
            capacity_ = bound;
        }
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(n);
        stream_.next_out = scratch_.get();
        stream_.avail_out = static_cast<uInt>(bound);
        const bool done = deflate(&stream_, Z_FINISH) == Z_STREAM_END;
        if (done) {
            out.resize(at + stream_.total_out);
            std::memcpy(out.data() + at, scratch_.get(), stream_.total_out);
        }
        // A buffer kept after one very large frame would only hold memory.
        if (capacity_ > kKeptScratch) {
            scratch_.reset();
            capacity_ = 0;
        }
        return done;
    }

private:
    static constexpr std::size_t kMaxChunk = 0xFFFFFFFFu;
    static constexpr std::size_t kKeptScratch = std::size_t{4} << 20;
    z_stream stream_{};
    bool ready_ = false;
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t capacity_ = 0;
};

FrameDeflater& ThreadDeflater()
{
    thread_local FrameDeflater deflater;
    return deflater;
}

// Inflates a whole zlib stream of n bytes into out, which may not grow past
// limit bytes. The announced length is only a limit: the buffer grows with
// what the stream really gives, so a few bytes announcing a hundred megabytes
// cost no more than what they inflate to. Bytes after the end of the stream
// are ignored. False for a damaged or cut-off stream or one that gives more
// than limit bytes.
bool Inflate(const std::uint8_t* data, std::size_t n, std::size_t limit, std::vector<std::uint8_t>& out)
{
    constexpr std::size_t kFirstStep = 16 * 1024;
    if (n > std::numeric_limits<uInt>::max()) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(n);
    out.resize(std::min(limit, std::max(kFirstStep, 4 * n)));
    std::size_t produced = 0;
    bool ended = false;
    for (;;) {
        stream.next_out = out.data() + produced;
        stream.avail_out =
            static_cast<uInt>(std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt room = stream.avail_out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        // No room at the limit and still no end: the stream gives too much.
        if (result == Z_BUF_ERROR && room == 0) break;
        if (result != Z_OK && result != Z_BUF_ERROR) break;
        // Room left over and no end: the input ran out before the stream did.
        if (stream.avail_out != 0) break;
        // Full: grow, or at the limit go on with no room, which lets the
        // stream's end (its check value) be read after an exact fit.
        if (out.size() < limit) out.resize(std::min(limit, 2 * out.size()));
    }
    inflateEnd(&stream);
    out.resize(produced);
    return ended;
}

}  // namespace

std::uint8_t OrionWidthCode(std::uint32_t n)
{
    if (n == 0) return 0;
    if (n <= 0xFF) return 1;
    if (n <= 0xFFFF) return 2;
    return 3;
}

std::size_t OrionWidthBytes(std::uint8_t code)
{
    static constexpr std::size_t kBytes[4] = {0, 1, 2, 4};
    return kBytes[code & 3];
}

std::uint16_t OrionChecksum(const std::uint8_t* data, std::size_t n)
{
    // The sum wraps like the peer's signed 32-bit accumulator; the folds use
    // arithmetic shifts, so a negative sum folds as the peer's does.
    std::uint32_t acc = 0;
    std::size_t i = 0;
    for (; i + 1 < n; i += 2)
        acc += static_cast<std::uint32_t>(data[i]) | (static_cast<std::uint32_t>(data[i + 1]) << 8);
    if (i < n) acc += data[i];
    const auto sum = static_cast<std::int32_t>(acc);
    const std::int32_t t = (sum >> 16) + (sum & 0xFFFF);
    const std::int32_t u = (t >> 16) + t;
    return static_cast<std::uint16_t>(0u - static_cast<std::uint32_t>(u));
}

CROrionReq::CROrionReq() : buf_(kReserved, 0) {}

void CROrionReq::Append(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    buf_.insert(buf_.end(), p, p + n);
}

void CROrionReq::Skip(std::size_t n) { read_ += std::min(n, GetCount()); }

bool CROrionReq::Pack()
{
    if (state_ != OrionReqState::New) return false;
    std::size_t n = GetCount() - kReserved;
    if (n > 0xFFFFFFFFu - 16) return false;
    if (n == 0) compress_ = checksum_ = false;

    std::uint8_t flags = 0;
    if (compress_) {
        const std::uint8_t prefixCode = OrionWidthCode(static_cast<std::uint32_t>(n));
        const std::size_t prefix = OrionWidthBytes(prefixCode);
        // The frame's own buffer takes the prefix and the stream in place of the body.
        std::vector<std::uint8_t> body;
        if (read_ != 0) body.assign(buf_.begin() + static_cast<std::ptrdiff_t>(read_), buf_.end());
        const std::uint8_t* from = (read_ != 0 ? body.data() : buf_.data()) + kReserved;
        const bool fits = compressBound(static_cast<uLong>(n)) <= 0xFFFFFFFFu - 2 - prefix;
        if (fits && ThreadDeflater().Compress(from, n, buf_, kReserved + prefix)) {
            PutLe(buf_.data() + kReserved, static_cast<std::uint32_t>(n), prefix);
            read_ = 0;
            n = buf_.size() - kReserved;
            flags = static_cast<std::uint8_t>(kOrionCompressFlag | (prefixCode << 5));
        } else {
            // A body that cannot be compressed still goes out, as it is.
            compress_ = false;
        }
    }

    // The header is written backwards into the reserved bytes in front of the body.
    std::size_t front = read_ + kReserved;
    if (checksum_) {
        const std::uint16_t sum = OrionChecksum(buf_.data() + front, n);
        front -= 2;
        PutLe(buf_.data() + front, sum, 2);
        n += 2;
        flags |= kOrionChecksumFlag;
    }
    const std::uint8_t lengthCode = OrionWidthCode(static_cast<std::uint32_t>(n));
    const std::size_t width = OrionWidthBytes(lengthCode);
    front -= width;
    PutLe(buf_.data() + front, static_cast<std::uint32_t>(n), width);
    flags |= lengthCode;
    --front;
    buf_[front] = flags;
    read_ = front;
    state_ = OrionReqState::Packed;
    return true;
}

void CROrionReq::SetFlags(std::uint8_t flags)
{
    compress_ = (flags & kOrionCompressFlag) != 0;
    checksum_ = (flags & kOrionChecksumFlag) != 0;
    lengthWidth_ = static_cast<std::uint8_t>(OrionWidthBytes(flags & kOrionLengthWidthMask));
    prefixWidth_ = static_cast<std::uint8_t>(OrionWidthBytes((flags & kOrionPrefixWidthMask) >> 5));
}

std::uint8_t* CROrionReq::ReserveBody(std::size_t n)
{
    const std::size_t at = buf_.size();
    buf_.resize(at + n);
    return buf_.data() + at;
}

bool CROrionReq::Unpack()
{
    if (state_ == OrionReqState::Unpacked) return true;
    if (state_ != OrionReqState::Received) return false;
    // Whatever happens below, the frame is never unpacked twice; a failure sticks.
    state_ = OrionReqState::Failed;
    Skip(kReserved);
    if ((!checksum_ && !compress_) || GetCount() == 0) {
        state_ = OrionReqState::Unpacked;
        return true;
    }
    if (checksum_) {
        if (GetCount() < 2) return false;
        const auto stored = static_cast<std::uint16_t>(GetLe(GetReadPtr(), 2));
        Skip(2);
        if (stored != GetChecksum()) return false;
    }
    if (compress_) {
        if (GetCount() < prefixWidth_) return false;
        const std::uint32_t length = GetLe(GetReadPtr(), prefixWidth_);
        Skip(prefixWidth_);
        if (length > kOrionMaxInflated) return false;
        std::vector<std::uint8_t> out;
        if (!Inflate(GetReadPtr(), GetCount(), std::size_t{length} + 8, out)) return false;
        buf_ = std::move(out);
        read_ = 0;
    }
    state_ = OrionReqState::Unpacked;
    return true;
}

std::string PackOrionFrame(std::string_view payload)
{
    const bool big = CROrionReq::kReserved + payload.size() > kOrionPackThreshold;
    return PackOrionFrame(payload, big, big);
}

std::string PackOrionFrame(std::string_view payload, bool compress, bool checksum)
{
    CROrionReq frame;
    frame.Append(payload);
    frame.SetCompress(compress);
    frame.SetChecksum(checksum);
    frame.Pack();
    return std::string(frame.View());
}

OrionReqPtr COrionFrameReader::Reset()
{
    step_ = Step::Flags;
    Prepare();
    return std::move(frame_);
}

void COrionFrameReader::SetFrame(OrionReqPtr frame) { frame_ = std::move(frame); }

void COrionFrameReader::Prepare()
{
    done_ = 0;
    switch (step_) {
    case Step::Flags:
        size_ = 1;
        dest_ = header_;
        break;
    case Step::Length:
        size_ = frame_ ? frame_->GetLengthWidth() : 0;
        dest_ = header_;
        break;
    case Step::Body:
        size_ = bodyLength_;
        dest_ = size_ != 0 ? frame_->ReserveBody(size_) : nullptr;
        break;
    case Step::Refused:
        size_ = 0;
        dest_ = nullptr;
        break;
    }
}

bool COrionFrameReader::Complete(OrionReqPtr* frame)
{
    bool delivered = false;
    switch (step_) {
    case Step::Flags:
        frame_->SetFlags(header_[0]);
        step_ = Step::Length;
        break;
    case Step::Length:
        bodyLength_ = GetLe(header_, size_);
        step_ = bodyLength_ > maxFrame_ ? Step::Refused : Step::Body;
        break;
    case Step::Body:
        frame_->SetState(OrionReqState::Received);
        if (frame) *frame = std::move(frame_);
        frame_.reset();
        step_ = Step::Flags;
        delivered = true;
        break;
    case Step::Refused: break;
    }
    Prepare();
    return delivered;
}

COrionFrameReader::Result COrionFrameReader::Commit(std::size_t n, OrionReqPtr* frame)
{
    done_ += std::min(n, Missing());
    while (step_ != Step::Refused && done_ == size_) {
        if (Complete(frame)) return Result::Frame;
    }
    return step_ == Step::Refused ? Result::Refused : Result::More;
}

bool COrionFrameReader::Feed(const void* data, std::size_t n, std::vector<OrionReqPtr>& out)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (;;) {
        if (step_ == Step::Refused) return false;
        if (!frame_) frame_ = CROrionReq::Create();
        const std::size_t take = std::min(n, Missing());
        if (take != 0) std::memcpy(Destination(), p, take);
        p += take;
        n -= take;
        OrionReqPtr done;
        const Result r = Commit(take, &done);
        if (r == Result::Frame)
            out.push_back(std::move(done));
        else if (r == Result::Refused)
            return false;
        else if (n == 0)
            return true;
    }
}

}  // namespace kestra
