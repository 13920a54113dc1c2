// The archive-server double's own writer of its reply bytes: the frame (a
// 19-byte header, the data, zlib-compressed when asked) and the two replies'
// data (day ids; one day's bytes), written from the wire layout without the
// downloader's classes, so a fault the two share cannot hide. Each fault a
// test can ask for is one function of bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::testing {

// The frame header's fields.
struct ArchiveFrameHead {
    std::int32_t Id = 0;
    std::int32_t Hid = 0;
    std::int32_t SourceHid = 0;
};

// The day-list reply's data: kind 3, the count, the ids. `extraCount` is
// added to the count written (a count larger than the ids that follow).
std::string ArchiveDayListData(const std::vector<std::int32_t>& ids, std::int32_t extraCount = 0);
// The day reply's data: kind 5, the length, the bytes.
std::string ArchiveDayData(const std::string& block, std::int32_t extraLength = 0);

// A whole frame: the data as it is, or compressed (flag 2, the stream's
// length plus four, the plain length, the zlib stream).
std::string ArchiveFrame(const ArchiveFrameHead& head, const std::string& data, bool compress);
// The zlib stream of `data`, and a compressed frame of a stream made before
// (so a server sending the same bytes again need not compress them again).
std::string ArchiveDeflate(const std::string& data);
std::string ArchiveCompressedFrame(const ArchiveFrameHead& head, std::size_t plainLength, const std::string& stream);
// A compressed frame whose stream is not zlib data.
std::string ArchiveCorruptCompressedFrame(const ArchiveFrameHead& head, const std::string& data);

// A reply that would take `plainLength` bytes once read (a gigabyte at
// most): the reply's kind, a count that claims as many items as the rest
// holds (day ids for kind 3, a day's bytes for kind 5), then zeros. Its
// zlib stream, made without deflating every byte (zeros after a full
// flush deflate to the same bytes each time), about a thousandth of the
// plain length.
std::string ArchiveHugeDeflate(std::uint8_t kind, std::int64_t plainLength);
// Where a frame too large to hold goes, piece by piece; false when it cannot take more.
using ArchiveSend = std::function<bool(std::string_view)>;
// The frame of such a reply, handed to `send` in pieces: plain (its bytes
// are never held whole), or compressed with a stream made before by
// ArchiveHugeDeflate. False once `send` fails.
bool ArchiveHugeFrame(const ArchiveFrameHead& head, std::uint8_t kind, std::int64_t plainLength,
                      const std::string* stream, const ArchiveSend& send);

}  // namespace kestra::testing
