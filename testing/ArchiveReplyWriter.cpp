#include "testing/ArchiveReplyWriter.h"

#include <zlib.h>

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
    // The zlib header stays; the deflate stream after it becomes noise.
    for (std::size_t i = 19 + 8 + 2; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ 0x5A);
    return out;
}

}  // namespace kestra::testing
