/*
 * Pins the wire format of frames in both directions: packing a payload, reading bytes back into
 * frames and unpacking them. A frame is a flags byte, a little-endian length, an optional two-byte
 * checksum and a body; a compressed body may begin with its announced inflated length.
 * COrionFrameReader judges only the header and collects the body, while checksum and inflation
 * wait for Unpack, so damaged frames can be received and fail later. Many expected bytes are
 * written by hand or made with zlib directly, so that a mistake shared by packer and unpacker
 * would still show.
 */
#include "terminal/core/OrionReq.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

using namespace kestra;

namespace {

// Takes ints so that values above 0x7F need no cast at each use, and keeps zero bytes, which a
// string literal would end at.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// Gives the same lower-case text for the same length on each run. The i / 13 term shifts the
// pattern: position 0 is 'a', 1 is 'h', and 13 is 'o', from (91 + 1) % 26 = 14.
std::string Payload(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

// Feeds wire bytes to a reader and returns the one frame they hold.
OrionReqPtr Receive(const std::string& wire)
{
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    EXPECT_TRUE(reader.Feed(wire.data(), wire.size(), frames));
    EXPECT_EQ(frames.size(), 1u);
    // EXPECT_EQ carries on after a failure, so an empty list has to be handled here; callers
    // assert that the result is not null.
    return frames.empty() ? nullptr : frames.front();
}

std::string Zlib(const std::string& plain)
{
    // compressBound gives the worst-case size for the buffer. compress then overwrites n with the
    // size really used, and the string is cut to that.
    uLongf n = compressBound(plain.size());
    std::string out(n, '\0');
    EXPECT_EQ(
        compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size()),
        Z_OK);
    out.resize(n);
    return out;
}

}  // namespace

TEST(OrionChecksum, KnownValues)
{
    // 80,000 bytes are 40,000 sixteen-bit words of 0xFFFF, adding up to 2,621,400,000, past
    // 2,147,483,648. Appending one more byte makes the length odd and covers the leftover byte.
    const std::string ff(80000, '\xFF');
    struct Case {
        std::string bytes;
        std::uint16_t sum;
    } cases[] = {
        {"", 0},
        {"abc", 0x9D3C},
        // The word sum passes 2^31: the folds must shift arithmetically.
        {ff, 0x0002},
        {ff + "\xFF", 0xFF02},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrionChecksum(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), c.sum)
            << c.bytes.size();
}

// For "abc" with a checksum, flags 0x05 are 0x04 for the checksum and 0x01 for a one-byte length.
// The length is 5 because it counts the two checksum bytes, and the checksum 0x9D3C goes out as 3C
// 9D.
TEST(OrionReq, SmallFramesPinnedByteForByte)
{
    struct Case {
        std::string payload;
        bool compress, checksum;
        std::string wire;
    } cases[] = {
        {"abc", false, true, Bytes({0x05, 0x05, 0x3C, 0x9D, 0x61, 0x62, 0x63})},
        {"OKK", false, false, Bytes({0x01, 0x03, 0x4F, 0x4B, 0x4B})},
        {"x", false, false, Bytes({0x01, 0x01, 0x78})},
        // An empty payload is the single byte 0, whatever was asked for.
        {"", true, true, Bytes({0x00})},
        {"", false, false, Bytes({0x00})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackOrionFrame(c.payload, c.compress, c.checksum), c.wire) << c.payload;
}

// The width is chosen after the checksum is counted in. A payload of 253 plus 2 is 255 and fits
// one byte; 254 plus 2 is 256 and needs two. From 65,536 on the length takes four bytes, as there
// is no three-byte form.
TEST(OrionReq, LengthWidthFollowsTheFinalLength)
{
    struct Case {
        std::size_t payload;
        bool checksum;
        int flags;
        std::string length;
    } cases[] = {
        {1, false, 0x01, Bytes({0x01})},
        {255, false, 0x01, Bytes({0xFF})},
        {256, false, 0x02, Bytes({0x00, 0x01})},
        {65535, false, 0x02, Bytes({0xFF, 0xFF})},
        {65536, false, 0x03, Bytes({0x00, 0x00, 0x01, 0x00})},
        {253, true, 0x05, Bytes({0xFF})},
        {254, true, 0x06, Bytes({0x00, 0x01})},
        {65534, true, 0x07, Bytes({0x00, 0x00, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        const std::string payload = Payload(c.payload);
        const std::string wire = PackOrionFrame(payload, false, c.checksum);
        const std::size_t header = 1 + c.length.size() + (c.checksum ? 2 : 0);
        ASSERT_EQ(wire.size(), header + c.payload) << c.payload;
        EXPECT_EQ(static_cast<std::uint8_t>(wire[0]), c.flags) << c.payload;
        EXPECT_EQ(wire.substr(1, c.length.size()), c.length) << c.payload;
        EXPECT_EQ(wire.substr(header), payload);

        auto frame = Receive(wire);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->Unpack());
        EXPECT_EQ(frame->View(), payload);
    }
}

TEST(OrionReq, Compressed300ByteRoundTrip)
{
    const std::string payload = Payload(300);
    const std::string wire = PackOrionFrame(payload);  // over the threshold: compressed and check-summed
    const std::string zlib = Zlib(payload);
    const std::size_t body = 2 + 2 + zlib.size();  // checksum, prefix, stream
    // The checks below read the length from the single byte at index 1, so the body has to stay
    // under 256 bytes.
    ASSERT_LT(body, 256u);
    ASSERT_EQ(wire.size(), 2 + body);
    // 0x80 marks compression, 0x40 a two-byte prefix, 0x04 the checksum and 0x01 a one-byte
    // length.
    EXPECT_EQ(static_cast<std::uint8_t>(wire[0]), 0x80 | 0x40 | 0x04 | 0x01);
    EXPECT_EQ(static_cast<std::uint8_t>(wire[1]), body);
    // The checksum covers the body as sent: the prefix and the zlib stream.
    const std::string sent = wire.substr(4);
    // 300 is 0x012C, written low byte first. The four bytes skipped before it are flags, length
    // and checksum.
    EXPECT_EQ(sent.substr(0, 2), Bytes({0x2C, 0x01}));
    EXPECT_EQ(sent.substr(2), zlib);
    const std::uint16_t sum = OrionChecksum(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size());
    EXPECT_EQ(wire.substr(2, 2), Bytes({sum & 0xFF, sum >> 8}));

    auto frame = Receive(wire);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->GetCompress());
    EXPECT_EQ(frame->GetPrefixWidth(), 2u);
    ASSERT_TRUE(frame->Unpack());
    EXPECT_EQ(frame->View(), payload);
    EXPECT_TRUE(frame->Unpack());  // once unpacked, stays readable
    EXPECT_EQ(frame->View(), payload);
}

// The server inflates what compress() makes: every compressed frame carries
// exactly those bytes, whatever frames the same thread or another packed
// before it.
TEST(OrionReq, CompressedBodyIsExactlyWhatCompressMakes)
{
    // Repeatable bytes that are not limited to letters, as a contrast to the regular text of the
    // other bodies.
    std::string noise(5000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    // Large and small bodies alternate, and the 100-byte one comes again after a megabyte, so
    // state left over from an earlier frame would change the bytes of a later one.
    const std::vector<std::string> bodies = {
        Payload(1), Payload(100),     Payload(300), Payload(10 * 1024),       Payload(70000),
        noise,      Payload(1 << 20), Payload(100), std::string(200000, 'x'), Payload(7)};
    auto check = [&](const std::string& body) {
        const std::string wire = PackOrionFrame(body, true, false);
        ASSERT_GE(wire.size(), 2u);
        const auto flags = static_cast<std::uint8_t>(wire[0]);
        ASSERT_EQ(flags & 0x80, 0x80) << body.size();
        // Both width fields use this code: 0, 1, 2 or 3 stands for 0, 1, 2 or 4 bytes. The
        // length's code is in the two lowest flag bits, the prefix's in bits 5 and 6.
        static constexpr std::size_t kWidth[4] = {0, 1, 2, 4};
        const std::size_t length = kWidth[flags & 0x03];
        const std::size_t prefix = kWidth[(flags >> 5) & 0x03];
        std::size_t declared = 0, inflated = 0;
        for (std::size_t i = 0; i < length; ++i)
            declared |= static_cast<std::size_t>(static_cast<std::uint8_t>(wire[1 + i])) << (8 * i);
        for (std::size_t i = 0; i < prefix; ++i)
            inflated |= static_cast<std::size_t>(static_cast<std::uint8_t>(wire[1 + length + i])) << (8 * i);
        // The declared length counts everything after the length field itself, here the prefix and
        // the zlib stream.
        EXPECT_EQ(declared, wire.size() - 1 - length) << body.size();
        EXPECT_EQ(inflated, body.size());
        EXPECT_EQ(wire.substr(1 + length + prefix), Zlib(body)) << body.size();
    };
    for (const std::string& body : bodies)
        check(body);
    // A new thread packs the same bodies in reverse, so each follows different predecessors. It is
    // joined at once, so the two passes do not overlap.
    std::thread other([&] {
        for (auto it = bodies.rbegin(); it != bodies.rend(); ++it)
            check(*it);
    });
    other.join();
}

TEST(OrionReq, CommandThresholdIs200BytesOfBuffer)
{
    // 193 bytes of text make a 200-byte buffer: sent plain; 194 bytes: packed.
    EXPECT_EQ(static_cast<std::uint8_t>(PackOrionFrame(Payload(193))[0]), 0x01);
    // 0x84 joins the compression and checksum flags, which come on together past the threshold.
    // The mask leaves out the width bits.
    EXPECT_EQ(static_cast<std::uint8_t>(PackOrionFrame(Payload(194))[0]) & 0x84, 0x84);
}

// A refused Unpack does no harm to a frame still being built, since Pack succeeds afterwards. A
// refused second Pack leaves the packed bytes as they were, so a frame cannot be wrapped twice.
TEST(OrionReq, PackOnlyOnceAndUnpackOnlyReceived)
{
    CROrionReq frame;
    frame.Append("abc");
    EXPECT_FALSE(frame.Unpack());
    ASSERT_TRUE(frame.Pack());
    EXPECT_EQ(frame.GetState(), OrionReqState::Packed);
    const std::string wire(frame.View());
    EXPECT_FALSE(frame.Pack());
    EXPECT_EQ(frame.View(), wire);
}

TEST(OrionReq, FailedUnpackStaysFailed)
{
    const std::string good = PackOrionFrame(Payload(300), true, true);
    std::string badSum = good;
    // Index 2 is the checksum's low byte, after flags and a one-byte length. Index 10, changed
    // below, lies inside the zlib stream, which starts at 6.
    badSum[2] ^= 0x01;  // stored checksum
    std::string badBody = good;
    badBody[10] ^= 0x40;  // a body byte: the checksum no longer matches
    // Packed without a frame checksum, so the damage gets as far as zlib and must be caught by the
    // stream's own check value.
    std::string badZlib = PackOrionFrame(Payload(300), true, false);
    badZlib.back() ^= 0x01;                                  // Adler-32 of the stream
    const std::string shortSum = Bytes({0x05, 0x01, 0x00});  // one byte where the checksum needs two
    const std::string zlib = Zlib("0123456789");
    std::string hugePrefix = Bytes({0x80 | 0x60 | 0x01, static_cast<int>(4 + zlib.size())});
    hugePrefix += Bytes({0x01, 0xE1, 0xF5, 0x05}) + zlib;                                 // 100,000,001
    // Ten digits inflate to ten bytes, two more than the eight allowed when no length is
    // announced.
    std::string tinyPrefix = Bytes({0x80 | 0x01, static_cast<int>(zlib.size())}) + zlib;  // no prefix: room for 8

    for (const std::string* wire :
         std::vector<const std::string*>{&badSum, &badBody, &badZlib, &shortSum, &hugePrefix, &tinyPrefix}) {
        // Receiving succeeds for each of these, because the damage is not in anything the reader
        // judges.
        auto frame = Receive(*wire);
        ASSERT_TRUE(frame);
        EXPECT_FALSE(frame->Unpack());
        EXPECT_EQ(frame->GetState(), OrionReqState::Failed);
        EXPECT_FALSE(frame->Unpack());
    }
}

// Eight bytes just fit when the prefix is left out; the ten-byte case in FailedUnpackStaysFailed
// is the other side of this limit.
TEST(OrionReq, PrefixWidthZeroInflatesAtMostEightBytes)
{
    const std::string zlib = Zlib("12345678");
    auto frame = Receive(Bytes({0x80 | 0x01, static_cast<int>(zlib.size())}) + zlib);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->Unpack());
    EXPECT_EQ(frame->View(), "12345678");
}

// A zero length completes the frame at its last header byte, even with the checksum flag set, as
// in 05 00. A reader that still asked for a body or checksum would wait for bytes that never come.
TEST(OrionFrameReader, EmptyFramesNeedNoFurtherRead)
{
    for (const std::string& wire : {Bytes({0x00}), Bytes({0x01, 0x00}), Bytes({0x05, 0x00})}) {
        COrionFrameReader reader;
        // The reader needs a frame to fill before bytes are written to Destination(). Once
        // complete, the frame is handed out and the reader holds none.
        reader.SetFrame(CROrionReq::Create());
        std::size_t reads = 0;
        OrionReqPtr frame;
        COrionFrameReader::Result r = COrionFrameReader::Result::More;
        for (char byte : wire) {
            ASSERT_EQ(reader.Missing(), 1u);
            *reader.Destination() = static_cast<std::uint8_t>(byte);
            ++reads;
            r = reader.Commit(1, &frame);
        }
        ASSERT_EQ(r, COrionFrameReader::Result::Frame);
        EXPECT_EQ(reads, wire.size());
        EXPECT_EQ(frame->GetState(), OrionReqState::Received);
        ASSERT_TRUE(frame->Unpack());
        EXPECT_EQ(frame->GetCount(), 0u);
        EXPECT_FALSE(reader.HasFrame());
        EXPECT_EQ(reader.GetStep(), COrionFrameReader::Step::Flags);
    }
}

TEST(OrionFrameReader, MaxFrameAcceptedOneMoreRefused)
{
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    const std::string atLimit = Bytes({0x03, 0x80, 0x96, 0x98, 0x00});  // 10,000,000
    ASSERT_TRUE(reader.Feed(atLimit.data(), atLimit.size(), frames));
    EXPECT_EQ(reader.GetStep(), COrionFrameReader::Step::Body);
    // The header alone settles acceptance. The reader now asks for the full 10,000,000 bytes, none
    // of which the test has to supply.
    EXPECT_EQ(reader.Missing(), 10'000'000u);

    COrionFrameReader over;
    const std::string overLimit = Bytes({0x03, 0x81, 0x96, 0x98, 0x00, 0x61});  // 10,000,001
    EXPECT_FALSE(over.Feed(overLimit.data(), overLimit.size(), frames));
    EXPECT_EQ(over.GetStep(), COrionFrameReader::Step::Refused);
    EXPECT_TRUE(frames.empty());
    // Refused is final until the reader is reset.
    EXPECT_FALSE(over.Feed("\x00", 1, frames));
    // The same zero byte, a complete empty frame, is refused before Reset and accepted after it.
    // The list is shared by both readers and was empty until now.
    over.Reset();
    EXPECT_TRUE(over.Feed("\x00", 1, frames));
    EXPECT_EQ(frames.size(), 1u);
}

TEST(OrionFrameReader, SplitAndJoinedFramesArriveInOrder)
{
    const std::vector<std::string> payloads = {"", "abc", Payload(300), Payload(70000), "x"};
    std::string stream;
    // The index mixes the options: 1 is compressed with a checksum, 2 has only the checksum, and 3
    // is compressed without one.
    for (std::size_t i = 0; i < payloads.size(); ++i)
        stream += PackOrionFrame(payloads[i], i % 2 == 1, i % 3 != 0);

    // Chunks of 1 split each multi-byte field, chunks of 7 run across frame borders, and the whole
    // stream at once makes one Feed return several frames.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        COrionFrameReader reader;
        std::vector<OrionReqPtr> frames;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(chunk, stream.size() - at), frames));
        ASSERT_EQ(frames.size(), payloads.size()) << chunk;
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            ASSERT_TRUE(frames[i]->Unpack()) << chunk << " " << i;
            EXPECT_EQ(frames[i]->View(), payloads[i]) << chunk << " " << i;
        }
    }
}

// Inflation gets room for the announced length plus eight bytes. Ten bytes announced as 2 fit
// exactly, announced as 1 they do not; likewise 99,992 + 8 holds 100,000 bytes and 99,991 + 8 is
// one short. Announcing too much does no harm, as the payload takes its real size.
TEST(OrionReq, AnnouncedLengthIsOnlyALimit)
{
    // A compressed body with a four-byte prefix announcing `announced` bytes.
    const auto frameOf = [](const std::string& zlib, std::uint32_t announced) {
        std::string body = Bytes({static_cast<int>(announced & 0xFF), static_cast<int>((announced >> 8) & 0xFF),
                                  static_cast<int>((announced >> 16) & 0xFF), static_cast<int>(announced >> 24)});
        body += zlib;
        const auto n = static_cast<std::uint32_t>(body.size());
        // Compressed, with a four-byte prefix and a four-byte length but no checksum, so the
        // outcome depends on inflation alone.
        return Bytes({0x80 | 0x60 | 0x03, static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                      static_cast<int>((n >> 16) & 0xFF), static_cast<int>(n >> 24)}) +
               body;
    };
    const std::string small = "0123456789";
    const std::string big = Payload(100000);
    std::string cut = Zlib(big);
    // Only the last byte of the stream's check value is dropped. All the payload is still there,
    // yet the frame must fail because the stream never reaches its end.
    cut.pop_back();
    struct Case {
        std::string zlib;
        std::uint32_t announced;
        bool ok;
        std::string payload;
    } cases[] = {
        {Zlib(small), kOrionMaxInflated, true, small},  // a few bytes announcing the most allowed
        {Zlib(small), 2, true, small},                  // eight bytes over the announcement still fit
        {Zlib(small), 1, false, ""},
        {Zlib(big), 100000, true, big},  // grows past its first room in steps
        {Zlib(big), 99992, true, big},   // fills the room exactly, check value read after
        {Zlib(big), 99991, false, ""},
        {cut, 100000, false, ""},                     // the stream's end is missing
        {Zlib(small) + "trailing", 10, true, small},  // bytes after the end are ignored
    };
    for (const Case& c : cases) {
        auto frame = Receive(frameOf(c.zlib, c.announced));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Unpack(), c.ok) << c.announced;
        if (c.ok) {
            EXPECT_EQ(frame->View(), c.payload) << c.announced;
        }
    }
}
