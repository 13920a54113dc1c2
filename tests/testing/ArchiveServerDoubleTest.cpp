/*
 * Checks archive day files and the request and reply frames byte by byte against written-out
 * values. The server tests put day files in a temporary folder, start a double on it and send raw
 * frames over loopback, then compare the reply bytes and the requests the double recorded. The
 * reader and writer tests work on frames in memory, without a socket. Both directions share a
 * 19-byte header: ids and flags in the first 15 bytes, then a little-endian 32-bit length of the
 * data after it. Each test builds its own folder and server, so no state passes between them.
 */
#include "testing/ArchiveServerDouble.h"

#include "testing/ArchiveFixture.h"
#include "testing/ArchiveReplyWriter.h"
#include "testing/ArchiveRequestReader.h"
#include "testing/BlockingSocket.h"
#include "tests/common/TestSupport.h"
#include "zivozarivid/CpMsg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include <zlib.h>

using namespace kestra::testing;
using kestra::test::TempDir;
using kestra::zivozarivid::Bytes;
using kestra::zivozarivid::ByteView;

namespace {

// Copies the eight bytes in host order, which matches the file on a little-endian machine. The
// caller must keep at + 8 within the day, as nothing here checks it.
std::int64_t Get64(const DayBytes& b, std::size_t at)
{
    std::int64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// Turns hex digits into bytes. Spaces may stand between whole bytes but not inside a pair, and a
// single digit left at the end is dropped.
Bytes Hex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A plain client: connects, writes the bytes, reads one reply frame.
Bytes Exchange(std::uint16_t port, const Bytes& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    // Failures here are EXPECT, not ASSERT, because ASSERT returns without a value and so does not
    // compile in a function that returns Bytes.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    Bytes reply;
    std::uint8_t buf[4096];
    // The header, then the data its length announces, as the downloader's
    // frame reader takes them.
    std::int64_t whole = 19;
    // Until the header is in, the target is its own 19 bytes; then it grows by the announced
    // length. A length of 13 (0D) makes it 32. What a read brings beyond the target is kept, so
    // surplus bytes show up in the caller's comparison.
    while (std::ssize(reply) < whole) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A closed connection or an error ends the reading, and the caller gets the short reply
        // and fails on its contents.
        if (n <= 0) break;
        reply.insert(reply.end(), buf, buf + n);
        // The length is taken once 19 bytes are there, however the reads split them. With empty
        // data the target stays 19 and the loop ends.
        if (reply.size() >= 19 && whole == 19) {
            const kestra::zivozarivid::TCpMsgStream frame(ByteView(reply).first(19), [](ByteView) {});
            if (frame.Length() < 0) break;
            whole = 19 + frame.Length();
        }
    }
    ::close(fd);
    return reply;
}

TEST(ArchiveFixture, BarDayLayout)
{
    const DayBytes day = MakeBarDay(20240111, 5, 3);
    // A 32-byte head, then 48 bytes a bar: three bars make 176 bytes.
    ASSERT_EQ(day.size(), 32u + 3 * 48);
    const std::int64_t open = DayStart(20240111) + 10 * 3'600'000;
    // Times are milliseconds counted from 1 January 2000: 24 years with 6 leap days are 8766 days,
    // and ten more reach 11 January 2024.
    EXPECT_EQ(DayStart(20240111), 8776LL * 86'400'000);
    // The head starts with the times of the first and the last bar. With three five-minute bars
    // the last lies two periods, 600,000 ms, after the first.
    EXPECT_EQ(Get64(day, 0), open);
    EXPECT_EQ(Get64(day, 8), open + 2 * 300'000);
    // Byte 24 tells the two layouts apart: 1 for bars here, 0 for ticks in the next test.
    EXPECT_EQ(day[24], 1);
    for (std::size_t i : {16u, 17u, 23u, 25u, 31u})
        EXPECT_EQ(day[i], 0) << i;
    EXPECT_EQ(Get64(day, 32 + 48), open + 300'000);
    // Open 251.11 of the second bar: mantissa 25111, two decimals.
    EXPECT_EQ(Get64(day, 32 + 48 + 8), (25111LL << 4) | 2);
    // The low four bits of a packed number are its count of decimals, so 0 marks a whole number.
    EXPECT_EQ(Get64(day, 32 + 48 + 40) & 15, 0);
}

TEST(ArchiveFixture, TickDayLayout)
{
    const DayBytes day = MakeTickDay(20240111, 4);
    ASSERT_EQ(day.size(), 32u + 4 * 24);
    EXPECT_EQ(day[24], 0);
    // Ticks take 24 bytes each, so the second starts at 56. It is one second after the first, and
    // its price 250.01 is packed as mantissa 25001 with two decimals.
    EXPECT_EQ(Get64(day, 32 + 24), DayStart(20240111) + 10 * 3'600'000 + 1000);
    EXPECT_EQ(Get64(day, 32 + 24 + 8), (25001LL << 4) | 2);
}

TEST(ArchiveFixture, CalendarDays)
{
    // Dates are yyyymmdd integers, so a step must go through the calendar: 2024 is a leap year,
    // and plain addition would turn 20231231 into 20231232.
    EXPECT_EQ(AddDays(20240228, 1), 20240229);
    EXPECT_EQ(AddDays(20231231, 1), 20240101);
    EXPECT_EQ(AddDays(20240301, -1), 20240229);
}

TEST(ArchiveServerDouble, AnswersTheDayListFrameOfTheWire)
{
    // The folder is declared before the server and so is destroyed after it; the double never
    // outlives the files it serves.
    TempDir root;
    WriteDays(DayFolder(root.path(), "ALL_TRADES", "TQBR", "SBER", 120), 120, 20240111, 2, 1);
    ArchiveServerOptions options;
    options.Root = root.path();
    ArchiveServerDouble server(options);

    // The length 33 is 51 bytes: the kind, the code and the board each ended by a zero, the period
    // 78 (120), twelve zero bytes, and two 64-bit values, the last of which is read back as To.
    const Bytes request = Hex("01000000 66000000 00000000 00 00 00 33000000"
                              "03 53424552 00 414C4C5F5452414445535E54514252 00"
                              "78 000000000000000000000000 0000000000000000 00509B9FB0000000");
    const Bytes reply = Exchange(server.Port(), request);
    // The two ids come back in swapped places. The 13 data bytes are the kind, a count of 2 and
    // the days as 32-bit integers: EFD63401 is 0x0134D6EF, or 20240111, and the next is 20240112.
    EXPECT_EQ(reply, Hex("01000000 00000000 66000000 00 00 00 0D000000 03 02000000 EFD63401 F0D63401"));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, 3);
    EXPECT_EQ(seen[0].Board, "ALL_TRADES^TQBR");
    EXPECT_EQ(seen[0].Period, 120);
    // This is day 8780 from the start of 2000, the midnight that begins 20240115.
    EXPECT_EQ(seen[0].To, 758592000000);
}

TEST(ArchiveServerDouble, AnswersADayWithItsFileAndAMissingDayEmpty)
{
    TempDir root;
    const auto folder = DayFolder(root.path(), "ALL_TRADES", "TQBR", "SBER", 120);
    WriteDays(folder, 120, 20240115, 1, 1);
    ArchiveServerOptions options;
    options.Root = root.path();
    ArchiveServerDouble server(options);

    const Bytes header = Hex("02000000 66000000 00000000 00 00 00 1B000000");
    const Bytes data = Hex("05 53424552 00 414C4C5F5452414445535E54514252 00 78 F3D63401");
    Bytes request = header;
    request.insert(request.end(), data.begin(), data.end());
    const Bytes reply = Exchange(server.Port(), request);
    const std::string file = kestra::test::ReadFile(folder / "20240115");
    // Kind and a 32-bit size come before the file, so its bytes start at 19 + 5 = 24 and must
    // arrive unchanged.
    ASSERT_EQ(reply.size(), 19u + 5 + file.size());
    EXPECT_EQ(reply[19], 5);
    EXPECT_EQ(std::string(reply.begin() + 24, reply.end()), file);

    request[24 + 19] = 0xF4;  // 20240116: no such file
    const Bytes empty = Exchange(server.Port(), request);
    // The comparison starts at the length field, leaving out ids and flags. An empty answer still
    // carries five data bytes: the kind and a size of zero.
    EXPECT_EQ(Bytes(empty.begin() + 15, empty.end()), Hex("05000000 05 00000000"));
}

// The day request of the test above (day 20240115), in a frame of the given id.
std::string DayRequestFrame(std::int32_t id)
{
    const Bytes data = Hex("05 53424552 00 414C4C5F5452414445535E54514252 00 78 F3D63401");
    Bytes frame = Hex("00000000 66000000 00000000 00 00 00 1B000000");
    // Only the lowest byte of the id is written, so ids must stay within 0 to 255.
    frame[0] = static_cast<std::uint8_t>(id);
    frame.insert(frame.end(), data.begin(), data.end());
    return std::string(frame.begin(), frame.end());
}

// The whole frames at the start of the bytes, and how many bytes are left after them.
std::pair<int, std::size_t> WholeFrames(const std::string& bytes)
{
    std::size_t at = 0;
    int frames = 0;
    while (bytes.size() - at >= 19) {
        std::int32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 15, 4);
        // A frame counts only when all its data is there. This check also keeps at from passing
        // the end, where the unsigned subtraction in the loop condition would wrap.
        if (bytes.size() - at < 19 + static_cast<std::size_t>(length)) break;
        at += 19 + static_cast<std::size_t>(length);
        ++frames;
    }
    return {frames, bytes.size() - at};
}

// Three requests at once on one connection; the double closes it after two
// replies, at once or half way through the third.
TEST(ArchiveServerDouble, ClosesAConnectionAfterTheGivenNumberOfReplies)
{
    TempDir root;
    WriteDays(DayFolder(root.path(), "ALL_TRADES", "TQBR", "SBER", 120), 120, 20240115, 1, 1);
    // Each round needs a fresh double and connection. Both must give two whole replies; only the
    // bytes left over tell a clean close from one inside the third reply.
    for (const bool midReply : {false, true}) {
        ArchiveServerOptions options;
        options.Root = root.path();
        options.CloseAfterReplies = 2;
        options.CloseMidReply = midReply;
        ArchiveServerDouble server(options);
        Fd fd = ConnectLoopback(server.Port());
        ASSERT_TRUE(fd);
        ASSERT_TRUE(SendAll(fd.Get(), DayRequestFrame(1) + DayRequestFrame(2) + DayRequestFrame(3)));
        const auto [frames, left] = WholeFrames(RecvAll(fd.Get()));
        EXPECT_EQ(frames, 2) << midReply;
        if (midReply) {
            EXPECT_GT(left, 0u);
        } else {
            EXPECT_EQ(left, 0u);
        }
    }
}

TEST(ArchiveRequestReader, ReadsTheTwoRequestsWholeAndNothingElse)
{
    // The explicit 15 keeps the zero bytes, at which a plain literal would end. The id is 7 and
    // 0x66 is the 102 expected as Hid below.
    const std::string head("\x07\x00\x00\x00\x66\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15);
    const auto frame = [&](const Bytes& data) {
        std::string out = head;
        const auto n = static_cast<std::uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        return out + std::string(data.begin(), data.end());
    };
    const Bytes day = Hex("05 53424552 00 414C4C5F5452414445535E54514252 00 78 F3D63401");
    const Bytes list = Hex("03 53424552 00 414C4C5F5452414445535E54514252 00 78 000000000000000000000000"
                           "0000000000000000 00509B9FB0000000");
    struct Case {
        const char* name;
        Bytes data;
        std::uint8_t kind;
    } cases[] = {
        {"day", day, 5},
        {"list", list, 3},
        {"day with a byte left over",
         [&] {
             Bytes b = day;
             b.push_back(0);
             return b;
         }(),
         0},
        {"day cut short", Bytes(day.begin(), day.end() - 1), 0},
        {"list cut short", Bytes(list.begin(), list.end() - 8), 0},
        {"code without its end", Hex("05 5342"), 0},
        {"other kind",
         [&] {
             Bytes b = day;
             b[0] = 4;
             return b;
         }(),
         0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        ArchiveRequestFrame parsed;
        // Malformed data does not make the frame invalid: it still parses, since its length is
        // right, and only the description reports kind 0. The ids and the connection number must
        // survive in that case too.
        ASSERT_TRUE(ParseArchiveRequestFrame(frame(c.data), &parsed)) << c.name;
        const ArchiveRequestSeen seen = DescribeArchiveRequest(parsed, 4);
        EXPECT_EQ(seen.Kind, c.kind) << c.name;
        EXPECT_EQ(seen.Id, 7) << c.name;
        EXPECT_EQ(seen.Hid, 102) << c.name;
        EXPECT_EQ(seen.connection, 4) << c.name;
    }
    ArchiveRequestFrame parsed;
    ASSERT_TRUE(ParseArchiveRequestFrame(frame(day), &parsed));
    const ArchiveRequestSeen seen = DescribeArchiveRequest(parsed, 1);
    EXPECT_EQ(seen.Code, "SBER");
    EXPECT_EQ(seen.Board, "ALL_TRADES^TQBR");
    EXPECT_EQ(seen.Period, 120);
    EXPECT_EQ(seen.DayId, 20240115);

    // A frame whose length disagrees with what follows is no frame.
    EXPECT_FALSE(ParseArchiveRequestFrame(frame(day) + "x", &parsed));
    // The frame has 19 + 27 = 46 bytes. One byte more or a cut at 30 contradicts the announced 27.
    EXPECT_FALSE(ParseArchiveRequestFrame(frame(day).substr(0, 30), &parsed));
}

// Data above the limit travels compressed: flag 2, the plain length, a zlib
// stream, inflated to exactly that length.
TEST(ArchiveRequestReader, InflatesACompressedRequest)
{
    const std::string code(400, 'Q');
    std::string plain = "\x05" + code + std::string(1, '\0') + "ALL_TRADES^TQBR" + std::string(1, '\0') + "\x05";
    plain += std::string("\xF3\xD6\x34\x01", 4);
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string stream(size, '\0');
    // On entry size is the room in the buffer, on return the length of the stream, hence the
    // resize after it.
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                       static_cast<uLong>(plain.size())),
              Z_OK);
    stream.resize(size);
    std::string frame("\x09\x00\x00\x00\x66\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00", 15);
    const auto put = [&frame](std::uint32_t n) {
        for (int i = 0; i < 4; ++i)
            frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    };
    // The announced length covers the four bytes of the plain length as well as the stream.
    put(static_cast<std::uint32_t>(stream.size() + 4));
    put(static_cast<std::uint32_t>(plain.size()));
    frame += stream;

    ArchiveRequestFrame parsed;
    ASSERT_TRUE(ParseArchiveRequestFrame(frame, &parsed));
    EXPECT_EQ(parsed.Data, plain);
    const ArchiveRequestSeen seen = DescribeArchiveRequest(parsed, 1);
    EXPECT_EQ(seen.Kind, 5);
    EXPECT_EQ(seen.Flags, 2);
    EXPECT_EQ(seen.Code, code);
    EXPECT_EQ(seen.DayId, 20240115);

    // A plain length the stream does not inflate to: no frame.
    std::string wrong = frame;
    // Byte 19 is the low byte of the plain length: 423 (0x1A7) becomes 424, one more than the
    // stream yields.
    wrong[19] = static_cast<char>(wrong[19] + 1);
    EXPECT_FALSE(ParseArchiveRequestFrame(wrong, &parsed));
}

}  // namespace

// A reply too large to hold, written by the double in pieces: its plain
// frame is the header, the kind, a count claiming what follows, then zeros;
// its compressed stream, made without deflating every byte, unpacks to
// exactly those bytes.
TEST(ArchiveReplyWriter, HugeRepliesArePlainZerosBehindTheirCountAndUnpackToThem)
{
    struct Case {
        std::uint8_t kind;
        std::int64_t length;
        std::int32_t count;
    };
    // A few megabytes stand for the gigabyte: the same steps, and a tail
    // shorter than the writer's pieces.
    for (const Case c : {Case{3, 3'145'733, 786'432}, Case{5, 3'145'733, 3'145'728}, Case{5, 5, 0}}) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.length));
        ArchiveFrameHead head;
        head.Id = 9;
        std::string plain;
        // A null stream asks for the plain form; the same call with a stream, further down, writes
        // the compressed one.
        ASSERT_TRUE(ArchiveHugeFrame(head, c.kind, c.length, nullptr, [&](std::string_view bytes) {
            plain.append(bytes);
            return true;
        }));
        ASSERT_EQ(plain.size(), static_cast<std::size_t>(19 + c.length));
        const std::string data = plain.substr(19);
        std::string expected(1, static_cast<char>(c.kind));
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<char>((static_cast<std::uint32_t>(c.count) >> (8 * i)) & 0xFF));
        expected.resize(static_cast<std::size_t>(c.length), '\0');
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of zeros.
        EXPECT_TRUE(data == expected);
        EXPECT_EQ(plain.substr(0, 15), ArchiveFrame(head, "", false).substr(0, 15));  // plain, the id given
        std::int32_t length = 0;
        std::memcpy(&length, plain.data() + 15, 4);
        EXPECT_EQ(length, c.length);

        const std::string stream = ArchiveHugeDeflate(c.kind, c.length);
        // The bound is 31,521 bytes for the long cases and 64 for the five-byte one, where the
        // stream's fixed overhead outweighs the data.
        EXPECT_LT(stream.size(), static_cast<std::size_t>(c.length / 100 + 64));
        // Filled with 'x' so that a byte the stream fails to produce cannot pass for an expected
        // zero.
        std::string unpacked(static_cast<std::size_t>(c.length), 'x');
        uLongf size = static_cast<uLongf>(unpacked.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &size,
                             reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
                  Z_OK);
        EXPECT_EQ(size, static_cast<uLongf>(c.length));
        EXPECT_TRUE(unpacked == expected);

        std::string compressed;
        ASSERT_TRUE(ArchiveHugeFrame(head, c.kind, c.length, &stream, [&](std::string_view bytes) {
            compressed.append(bytes);
            return true;
        }));
        // Writing in pieces must give the very bytes of the frame built in one go from the same
        // stream.
        EXPECT_EQ(compressed, ArchiveCompressedFrame(head, static_cast<std::size_t>(c.length), stream));
    }
}
