#include "zivozarivid/CpMsg.h"

#include "platform/Cp1251.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <utility>

namespace kestra::zivozarivid {

namespace {

std::atomic<std::int32_t> g_bytesOut{0};
std::atomic<std::int32_t> g_bytesIn{0};

// deflate never shrinks data by more than this, so a larger announced size is a lie.
constexpr std::int64_t kMaxInflateRatio = 1032;

// Adds to a counter, wrapping like the 32-bit number it is; returns the new total.
std::int32_t AddTo(std::atomic<std::int32_t>& counter, std::int32_t n)
{
    const std::int32_t before = counter.fetch_add(n, std::memory_order_relaxed);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(before) + static_cast<std::uint32_t>(n));
}

}  // namespace

std::int32_t BytesOut() { return g_bytesOut.load(std::memory_order_relaxed); }
std::int32_t BytesIn() { return g_bytesIn.load(std::memory_order_relaxed); }

TCpMsg::TCpMsg(TCpMsg&& other) noexcept { *this = std::move(other); }

TCpMsg& TCpMsg::operator=(TCpMsg&& other) noexcept
{
    if (this == &other) return *this;
    TBaseCmd::operator=(std::move(other));
    Text = std::move(other.Text);
    Id = other.Id;
    Hid = other.Hid;
    SourceHid = other.SourceHid;
    Reserved = other.Reserved;
    Flags = other.Flags;
    NoReply = other.NoReply;
    Data = std::exchange(other.Data, Bytes());
    Trace = std::move(other.Trace);
    other.Clear();
    return *this;
}

void TCpMsg::ChooseCompression(bool compressionOn, std::int32_t limit)
{
    if (compressionOn && DataLength() > limit)
        Flags = static_cast<std::uint8_t>(Flags | kFlagCompressed);
    else
        Flags = static_cast<std::uint8_t>(Flags & ~kFlagCompressed);
}

void TCpMsg::Pack()
{
    const std::int32_t plainLength = DataLength();
    Log(TraceLog::Net,
        W("Pack. Упаковка сообщения. Id=") + std::to_string(Id) + W(" Длина=") + std::to_string(plainLength));

    // The compressed form: the plain length, then the zlib stream.
    Bytes compressed;
    if (Flags & kFlagCompressed) {
        uLongf size = compressBound(static_cast<uLong>(Data.size()));
        compressed.resize(size + 4);
        std::int32_t at = 0;
        PackInt(compressed, at, plainLength);
        const int rc = compress(compressed.data() + 4, &size, Data.data(), static_cast<uLong>(Data.size()));
        // zlib's own memory, refused, is the program's: not a fault of the data.
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc == Z_OK) {
            compressed.resize(size + 4);
            Log(TraceLog::Net,
                W("Pack. Сообщение ") + std::to_string(Id) + W(" зажато до ") + std::to_string(std::ssize(compressed)));
        } else {
            // A half-made stream would reach the peer as garbage: send the data plain instead.
            Log(TraceLog::Net, W("compress(...)!=Z_OK. Упаковка сообщения. Id=") + std::to_string(Id) + W(" Длина=") +
                                   std::to_string(plainLength));
            compressed.clear();
            Flags = static_cast<std::uint8_t>(Flags & ~kFlagCompressed);
        }
    } else {
        Log(TraceLog::Net, W("Pack. Сообщение не сжималось.Id=") + std::to_string(Id));
    }
    const Bytes& body = (Flags & kFlagCompressed) ? compressed : Data;

    SetLength(kFrameHeaderLength + static_cast<std::int64_t>(body.size()));
    position_ = 0;
    PackInt(buffer_, position_, Id);
    PackInt(buffer_, position_, Hid);
    PackInt(buffer_, position_, SourceHid);
    PackByte(buffer_, position_, Reserved);
    PackByte(buffer_, position_, Flags);
    PackByte(buffer_, position_, NoReply);
    PackBlock(buffer_, position_, body);

    const std::int32_t total = AddTo(g_bytesOut, position_);
    Log(TraceLog::Msg, "out " + std::to_string(Id) + "  " + Text + "  " + std::to_string(position_) + "(" +
                           std::to_string(kFrameHeaderLength + static_cast<std::int64_t>(plainLength)) + ")  " +
                           std::to_string(total));
}

// The zlib stream of a compressed body and the buffer it unpacks into.
struct TCpMsgStream::Inflater {
    Inflater()
    {
        const int rc = inflateInit(&stream);
        // zlib's own memory, refused, is the program's: not a fault of the frame.
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        ok = rc == Z_OK;
    }
    ~Inflater()
    {
        if (ok) inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream stream{};
    bool ok = false;
    bool ended = false;  // the stream is complete; bytes after it are ignored
    std::array<std::uint8_t, 64 * 1024> out{};
};

TCpMsgStream::TCpMsgStream(ByteView header, PlainFn plain, TraceSink trace, std::int64_t plainLimit)
    : plain_(std::move(plain)), limit_(std::min(plainLimit, kMaxPackedLength))
{
    header_.Trace = std::move(trace);
    std::int32_t at = 0;
    if (header.size() < static_cast<std::size_t>(kFrameHeaderLength)) {
        Fail(FrameFault::Length);
        return;
    }
    header_.Id = UnpackInt(header, at);
    header_.Hid = UnpackInt(header, at);
    header_.SourceHid = UnpackInt(header, at);
    header_.Reserved = UnpackByte(header, at);
    header_.Flags = UnpackByte(header, at);
    header_.NoReply = UnpackByte(header, at);
    const std::int32_t length = UnpackInt(header, at);
    announcedLength_ = length;
    if (length < 0 || length > kMaxPackedLength) {
        Fail(FrameFault::Length);
        return;
    }
    length_ = length;
    if (header_.Flags & kFlagCompressed) {
        if (length_ < 4) Fail(FrameFault::Corrupt);
        inflater_ = std::make_unique<Inflater>();
        if (!inflater_->ok) Fail(FrameFault::Corrupt);
    } else if (length_ > limit_) {
        Fail(FrameFault::TooLarge);
    }
}

TCpMsgStream::~TCpMsgStream() = default;

bool TCpMsgStream::Fail(FrameFault fault)
{
    // The first fault is the one that counts: what follows it is its consequence.
    if (!failed_) fault_ = fault;
    failed_ = true;
    return false;
}

std::string TCpMsgStream::FaultText() const
{
    switch (fault_) {
    case FrameFault::None: return {};
    case FrameFault::Length:
        return W("длина данных ") + std::to_string(announcedLength_) + W(" байт вне допустимых пределов (0..") +
               std::to_string(kMaxPackedLength) + ")";
    case FrameFault::TooLarge:
        return W("данные ответа (") + std::to_string(inflater_ ? expected_ : length_) +
               W(" байт) больше допустимых для этого запроса (") + std::to_string(limit_) + W(" байт)");
    case FrameFault::Impossible:
        return W("сжатые данные (") + std::to_string(length_ - 4) + W(" байт) не могут дать объявленных ") +
               std::to_string(expected_) + W(" байт");
    case FrameFault::Corrupt: return W("сжатые данные повреждены");
    case FrameFault::SizeMismatch:
        return W("сжатые данные не дают объявленных ") + std::to_string(expected_) + W(" байт");
    }
    return {};
}

bool TCpMsgStream::Take(ByteView bytes)
{
    if (failed_) return false;
    taken_ += static_cast<std::int64_t>(bytes.size());
    if (taken_ > length_) return Fail(FrameFault::Length);
    if (!inflater_) {
        plainLength_ += static_cast<std::int64_t>(bytes.size());
        if (!bytes.empty()) plain_(bytes);
        return true;
    }
    // The announced plain length leads the compressed body.
    while (announced_.size() < 4 && !bytes.empty()) {
        announced_.push_back(bytes.front());
        bytes = bytes.subspan(1);
        if (announced_.size() == 4) {
            std::int32_t at = 0;
            expected_ = UnpackInt(announced_, at);
            if (expected_ > limit_) return Fail(FrameFault::TooLarge);
            // deflate never shrinks data by more than kMaxInflateRatio: a
            // larger announced size is a lie.
            if (expected_ < 0 || expected_ > (length_ - 4) * kMaxInflateRatio) return Fail(FrameFault::Impossible);
        }
    }
    return bytes.empty() || Inflate(bytes);
}

bool TCpMsgStream::Inflate(ByteView bytes)
{
    Inflater& z = *inflater_;
    if (z.ended) return true;
    z.stream.next_in = const_cast<Bytef*>(bytes.data());
    z.stream.avail_in = static_cast<uInt>(bytes.size());
    while (z.stream.avail_in > 0 && !z.ended) {
        z.stream.next_out = z.out.data();
        z.stream.avail_out = static_cast<uInt>(z.out.size());
        const int rc = inflate(&z.stream, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc == Z_STREAM_END)
            z.ended = true;
        else if (rc != Z_OK)
            return Fail(FrameFault::Corrupt);
        const std::size_t produced = z.out.size() - z.stream.avail_out;
        plainLength_ += static_cast<std::int64_t>(produced);
        if (plainLength_ > expected_) return Fail(FrameFault::SizeMismatch);
        if (produced > 0) plain_(ByteView(z.out.data(), produced));
    }
    return true;
}

bool TCpMsgStream::Whole() const
{
    // A compressed body must unpack to exactly the size it announced.
    return !failed_ && taken_ == length_ && (!inflater_ || (inflater_->ended && plainLength_ == expected_));
}

bool TCpMsgStream::End()
{
    // All of it taken, yet not whole: a compressed stream that never came
    // to its end is broken; one that did gave another size than announced.
    if (!Whole()) return Fail(inflater_ && !inflater_->ended ? FrameFault::Corrupt : FrameFault::SizeMismatch);
    const std::int64_t read = kFrameHeaderLength + length_;
    const std::int32_t total = AddTo(g_bytesIn, static_cast<std::int32_t>(read));
    header_.Log(TraceLog::Msg, "in " + std::to_string(header_.Id) + "  " + std::to_string(read) + "(" +
                                   std::to_string(plainLength_ + kFrameHeaderFields) + ")  " + std::to_string(total));
    return true;
}

}  // namespace kestra::zivozarivid
