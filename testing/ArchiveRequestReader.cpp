/*
 * Takes a request from socket bytes to named fields in two stages. ReadArchiveRequestFrame
 * receives the fixed header, learns the data length from it and hands the joined bytes to
 * ParseArchiveRequestFrame, which splits off the header fields and inflates the data if the flag
 * says so. DescribeArchiveRequest then decodes that plain data. Both decoding stages use Reader,
 * whose failure sticks, so they read a run of fields first and check once at the end.
 */
#include "testing/ArchiveRequestReader.h"

#include "testing/BlockingSocket.h"

#include <zlib.h>

#include <cstring>

namespace kestra::testing {

namespace {

// Three 4-byte ids, three single bytes and the 4-byte data length: 12 + 3 + 4.
constexpr std::size_t kHeaderLength = 19;
constexpr std::uint8_t kCompressedFlag = 2;

// Reads little-endian numbers and zero-ended texts off a byte string; once
// something does not fit, every later read fails too.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    template <typename T>
    T Number()
    {
        // The position never passes the end, so this subtraction cannot wrap below zero.
        if (!ok_ || bytes_.size() - at_ < sizeof(T)) {
            ok_ = false;
            return T{};
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(value);
    }
    std::string Text()
    {
        const std::size_t end = ok_ ? bytes_.find('\0', at_) : std::string_view::npos;
        if (end == std::string_view::npos) {
            ok_ = false;
            return {};
        }
        std::string text(bytes_.substr(at_, end - at_));
        at_ = end + 1;
        return text;
    }
    std::string_view Rest() const { return ok_ ? bytes_.substr(at_) : std::string_view(); }
    // Whether everything read fitted and nothing is left over.
    bool Whole() const { return ok_ && at_ == bytes_.size(); }
    bool Ok() const { return ok_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

bool Inflate(std::string_view data, std::string* plain)
{
    Reader reader(data);
    const auto length = reader.Number<std::int32_t>();
    // The announced length sizes the buffer below, so it is checked before anything is allocated.
    if (!reader.Ok() || length < 0 || length > kArchiveRequestLimit) return false;
    const std::string_view stream = reader.Rest();
    plain->assign(static_cast<std::size_t>(length), '\0');
    uLongf size = static_cast<uLongf>(length);
    const int rc = uncompress(reinterpret_cast<Bytef*>(plain->data()), &size,
                              reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    // uncompress fails by itself when the stream holds more than length bytes. A shorter stream
    // succeeds, and is caught just by comparing the size it reports.
    return rc == Z_OK && size == static_cast<uLongf>(length);
}

}  // namespace

bool ParseArchiveRequestFrame(std::string_view bytes, ArchiveRequestFrame* frame)
{
    Reader reader(bytes);
    frame->Id = reader.Number<std::int32_t>();
    frame->Hid = reader.Number<std::int32_t>();
    frame->SourceHid = reader.Number<std::int32_t>();
    frame->Reserved = reader.Number<std::uint8_t>();
    frame->Flags = reader.Number<std::uint8_t>();
    frame->NoReply = reader.Number<std::uint8_t>();
    const auto length = reader.Number<std::int32_t>();
    if (!reader.Ok() || length < 0 || length > kArchiveRequestLimit) return false;
    const std::string_view data = reader.Rest();
    if (data.size() != static_cast<std::size_t>(length)) return false;
    if (frame->Flags & kCompressedFlag) return Inflate(data, &frame->Data);
    frame->Data.assign(data);
    return true;
}

bool ReadArchiveRequestFrame(int fd, ArchiveRequestFrame* frame)
{
    std::string bytes;
    if (!RecvExact(fd, kHeaderLength, &bytes)) return false;
    std::int32_t length = 0;
    std::memcpy(&length, bytes.data() + kHeaderLength - 4, 4);  // little-endian, as this machine
    // This check must come before the second receive: a negative length would turn into an
    // enormous size, and a large one would be waited for.
    if (length < 0 || length > kArchiveRequestLimit) return false;
    std::string data;
    if (!RecvExact(fd, static_cast<std::size_t>(length), &data)) return false;
    // The joined string lives until the call returns, and the frame's Data is a copy, so nothing
    // keeps pointing into it.
    return ParseArchiveRequestFrame(bytes + data, frame);
}

ArchiveRequestSeen DescribeArchiveRequest(const ArchiveRequestFrame& frame, int connection)
{
    ArchiveRequestSeen seen;
    seen.connection = connection;
    seen.Id = frame.Id;
    seen.Hid = frame.Hid;
    seen.SourceHid = frame.SourceHid;
    seen.Flags = frame.Flags;
    seen.NoReply = frame.NoReply;
    Reader reader(frame.Data);
    const auto kind = reader.Number<std::uint8_t>();
    if (kind != 3 && kind != 5) return seen;
    seen.Code = reader.Text();
    seen.Board = reader.Text();
    seen.Period = reader.Number<std::uint8_t>();
    if (kind == 3) {
        // These three numbers are read and dropped to bring the position to the two times.
        for (int reserved = 0; reserved < 3; ++reserved)
            reader.Number<std::int32_t>();
        seen.From = reader.Number<std::int64_t>();
        seen.To = reader.Number<std::int64_t>();
    } else {
        seen.DayId = reader.Number<std::int32_t>();
    }
    // Fields read so far stay in the result even when the request does not fit, but the kind is
    // then left at 0. No read above needs its own check, as a failed Reader hands out zeros and
    // empty texts.
    if (reader.Whole()) seen.Kind = kind;
    return seen;
}

}  // namespace kestra::testing
