/*
 * Turns reply data into the bytes of a frame, in three ways: plain, compressed, or damaged on
 * purpose. The usual path builds the data first, then wraps it with ArchiveFrame, which deflates
 * it when asked. Huge replies take another path: ArchiveHugeDeflate assembles a zlib stream by
 * hand from repeated pieces, and ArchiveHugeFrame sends either that stream or plain zeros chunk by
 * chunk. Both huge functions start from HugeHead, so their data agree.
 */
#include "testing/ArchiveReplyWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace kestra::testing {

namespace {

void PutInt(std::string& out, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

std::string Head(const ArchiveFrameHead& head, std::uint8_t flags)
{
    // These are the first 15 bytes; each caller appends the 4-byte data length that completes the
    // 19-byte header.
    std::string out;
    PutInt(out, head.Id);
    PutInt(out, head.Hid);
    PutInt(out, head.SourceHid);
    out.push_back(0);  // reserved
    out.push_back(static_cast<char>(flags));
    out.push_back(0);  // no-reply
    return out;
}

constexpr std::uint8_t kCompressed = 2;

}  // namespace

std::string ArchiveDayListData(const std::vector<std::int32_t>& ids, std::int32_t extraCount)
{
    std::string out(1, '\x03');
    // With two ids and an extraCount of 3 the count says 5, so a reader that believes it runs out
    // of data after the second id.
    PutInt(out, static_cast<std::int32_t>(ids.size()) + extraCount);
    for (const std::int32_t id : ids)
        PutInt(out, id);
    return out;
}

std::string ArchiveDayData(const std::string& block, std::int32_t extraLength)
{
    std::string out(1, '\x05');
    PutInt(out, static_cast<std::int32_t>(block.size()) + extraLength);
    out += block;
    return out;
}

std::string ArchiveDeflate(const std::string& data)
{
    // compressBound gives the worst case, so compress2 has room enough. It then sets size to the
    // length really used, and the resize below drops the rest.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string stream(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("archive reply writer: compression failed");
    stream.resize(size);
    return stream;
}

std::string ArchiveCompressedFrame(const ArchiveFrameHead& head, std::size_t plainLength, const std::string& stream)
{
    std::string out = Head(head, kCompressed);
    // The plain length travels as part of the data, so it is counted: a 100-byte stream is
    // announced as 104.
    PutInt(out, static_cast<std::int32_t>(stream.size()) + 4);
    PutInt(out, static_cast<std::int32_t>(plainLength));
    return out + stream;
}

std::string ArchiveFrame(const ArchiveFrameHead& head, const std::string& data, bool compress)
{
    if (!compress) {
        std::string out = Head(head, 0);
        PutInt(out, static_cast<std::int32_t>(data.size()));
        return out + data;
    }
    return ArchiveCompressedFrame(head, data.size(), ArchiveDeflate(data));
}

std::string ArchiveCorruptCompressedFrame(const ArchiveFrameHead& head, const std::string& data)
{
    std::string out = ArchiveFrame(head, data, true);
    // The zlib header stays (after the 19-byte frame header and the 4-byte
    // plain length); the deflate stream after it becomes noise.
    for (std::size_t i = 19 + 4 + 2; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ 0x5A);
    return out;
}

namespace {

// The kind and the count of a huge reply's data: as many items as the rest holds.
std::string HugeHead(std::uint8_t kind, std::int64_t plainLength)
{
    // Five bytes are the kind and the count; the upper bound keeps the lengths within a signed
    // 32-bit field.
    if (plainLength < 5 || plainLength > 1'000'000'000)
        throw std::invalid_argument("archive reply writer: huge length");
    const std::int64_t rest = plainLength - 5;
    std::string out(1, static_cast<char>(kind));
    // Day ids take four bytes each: a plain length of 4005 leaves 4000 bytes, so kind 3 claims
    // 1000 ids and kind 5 claims 4000 bytes.
    PutInt(out, static_cast<std::int32_t>(kind == 3 ? rest / 4 : rest));
    return out;
}

constexpr std::size_t kZeroChunk = 1 << 20;

// A raw deflater whose every call ends in a full flush, so the same input
// gives the same bytes whatever came before it.
class FlushingDeflater {
public:
    FlushingDeflater()
    {
        // Negative window bits ask for raw deflate, without the zlib header and checksum;
        // ArchiveHugeDeflate adds those two itself.
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("archive reply writer: deflateInit2");
    }
    ~FlushingDeflater() { deflateEnd(&z_); }
    // zlib's internal state points back to its z_stream, so a copy would not work and would end
    // the same state twice.
    FlushingDeflater(const FlushingDeflater&) = delete;
    FlushingDeflater& operator=(const FlushingDeflater&) = delete;

    std::string Deflate(std::string_view in, int flush = Z_FULL_FLUSH)
    {
        std::string out;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        char buffer[16384];
        int rc = Z_OK;
        // A full buffer may mean that more output is waiting, so the loop runs until a call leaves
        // room; a finish also waits for Z_STREAM_END. Z_BUF_ERROR is let through, as it just means
        // that a call had nothing left to do.
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("archive reply writer: deflate");
            out.append(buffer, sizeof buffer - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        return out;
    }

private:
    z_stream z_{};
};

}  // namespace

std::string ArchiveHugeDeflate(std::uint8_t kind, std::int64_t plainLength)
{
    const std::string head = HugeHead(kind, plainLength);
    const std::string zeros(kZeroChunk, '\0');
    std::int64_t left = plainLength - static_cast<std::int64_t>(head.size());
    FlushingDeflater deflater;
    std::string stream = "\x78\x9c";  // the zlib header of the default level
    stream += deflater.Deflate(head);
    uLong adler =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
    const uLong zerosAdler =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    std::string chunk;  // one chunk of zeros deflated, once the deflater has shown it repeats
    std::string previous;
    while (left >= static_cast<std::int64_t>(kZeroChunk)) {
        if (chunk.empty()) {
            std::string next = deflater.Deflate(zeros);
            // A full flush ends on a byte boundary and drops all references to earlier input, so a
            // deflated chunk can be appended again as it is. Copying starts once two chunks in a
            // row come out equal, at the third chunk at the earliest. A plain length of
            // 1,000,000,000 makes 953 whole chunks and a tail of 707,067 bytes.
            if (next == previous) chunk = next;
            previous = next;
            stream += next;
        } else {
            stream += chunk;
        }
        // The checksum must cover the copied chunks too; combining gets there without reading the
        // zeros again.
        adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(kZeroChunk));
        left -= static_cast<std::int64_t>(kZeroChunk);
    }
    const std::string_view tail(zeros.data(), static_cast<std::size_t>(left));
    // This runs even when nothing is left, because the stream needs a final block to end.
    stream += deflater.Deflate(tail, Z_FINISH);
    adler = adler32_combine(
        adler,
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())),
        static_cast<z_off_t>(tail.size()));
    // zlib stores its checksum with the high byte first, unlike the little-endian numbers of the
    // frame.
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<char>((adler >> shift) & 0xFF));
    return stream;
}

bool ArchiveHugeFrame(const ArchiveFrameHead& head, std::uint8_t kind, std::int64_t plainLength,
                      const std::string* stream, const ArchiveSend& send)
{
    // The stream must have been made for the same kind and plain length, since the frame announces
    // that length beside it.
    if (stream) return send(ArchiveCompressedFrame(head, static_cast<std::size_t>(plainLength), *stream));
    const std::string data = HugeHead(kind, plainLength);
    std::string out = Head(head, 0);
    PutInt(out, static_cast<std::int32_t>(plainLength));
    if (!send(out + data)) return false;
    const std::string zeros(kZeroChunk, '\0');
    for (std::int64_t left = plainLength - static_cast<std::int64_t>(data.size()); left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(kZeroChunk)));
        if (!send(std::string_view(zeros.data(), n))) return false;
        left -= static_cast<std::int64_t>(n);
    }
    return true;
}

}  // namespace kestra::testing
