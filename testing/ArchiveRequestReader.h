// The archive-server double's own reader of request frames: the 19-byte
// header, the data (inflated when it travelled compressed) and the two
// requests it carries (the day list, kind 3; one day, kind 5), read from the
// wire layout without the downloader's classes, so a fault the two share
// cannot hide. A request that does not read whole, or has bytes left over, is
// of no kind.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestra::testing {

// One request frame as the double read it.
struct ArchiveRequestSeen {
    int connection = 0;  // 1 for the first accepted connection, and so on
    std::int32_t Id = 0;
    std::int32_t Hid = 0;
    std::int32_t SourceHid = 0;
    std::uint8_t Flags = 0;
    std::uint8_t NoReply = 0;
    std::uint8_t Kind = 0;  // 0 when the data was empty or did not read as a request
    std::string Code;
    std::string Board;  // as sent: table, "^", board
    std::uint8_t Period = 0;
    std::int64_t From = 0;
    std::int64_t To = 0;
    std::int32_t DayId = 0;
};

// One request frame off the wire.
struct ArchiveRequestFrame {
    std::int32_t Id = 0;
    std::int32_t Hid = 0;
    std::int32_t SourceHid = 0;
    std::uint8_t Reserved = 0;
    std::uint8_t Flags = 0;
    std::uint8_t NoReply = 0;
    std::string Data;  // the plain data, inflated when it travelled compressed
};

// The largest request the double reads (requests carry two names and a few numbers).
inline constexpr std::int32_t kArchiveRequestLimit = 1 << 20;

// Reads one whole frame from the socket; false when the connection ended
// first, or the frame cannot be read (a length out of range, a compressed
// stream that does not inflate to the length it announces).
bool ReadArchiveRequestFrame(int fd, ArchiveRequestFrame* frame);
// The same for a frame already in memory, which must be exactly one frame.
bool ParseArchiveRequestFrame(std::string_view bytes, ArchiveRequestFrame* frame);

// The request the frame carries.
ArchiveRequestSeen DescribeArchiveRequest(const ArchiveRequestFrame& frame, int connection);

}  // namespace kestra::testing
