#include "zivozarivid/CpMsg.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace kestra::zivozarivid;

namespace {

Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>("archive day "[i % 12]);
    return b;
}

Bytes FrameOf(TCpMsg& msg)
{
    msg.Pack();
    return Bytes(msg.Packed().begin(), msg.Packed().end());
}

std::int32_t IntAt(const Bytes& b, std::size_t at)
{
    std::int32_t pos = static_cast<std::int32_t>(at);
    return UnpackInt(b, pos);
}

void PutIntAt(Bytes& b, std::size_t at, std::int32_t v)
{
    std::int32_t pos = static_cast<std::int32_t>(at);
    PackInt(b, pos, v);
}

// A frame whose body is the given zlib data, announced as plainLength bytes.
Bytes CompressedFrame(const Bytes& stream, std::int32_t plainLength)
{
    Bytes f;
    std::int32_t pos = 0;
    PackInt(f, pos, 7);
    PackInt(f, pos, 102);
    PackInt(f, pos, 0);
    PackByte(f, pos, 0);
    PackByte(f, pos, kFlagCompressed);
    PackByte(f, pos, 0);
    PackInt(f, pos, static_cast<std::int32_t>(stream.size() + 4));
    PackInt(f, pos, plainLength);
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

Bytes Deflate(const Bytes& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    out.resize(size);
    return out;
}

// What the frame reader made of one received frame.
struct Read {
    std::int64_t length = 0;  // as the header announced it; -1 for an impossible one
    bool whole = false;
    FrameFault fault = FrameFault::None;
    std::string why;  // the fault in words
    Bytes plain;      // the plain data handed on
    std::int32_t id = 0;
    std::uint8_t flags = 0;
};

// Reads the frame as it would arrive: the header, then the data that follows
// it in pieces of the size given, as far as the header's length reaches.
Read ReadFrame(const Bytes& frame, std::size_t piece, std::int64_t limit = kMaxPackedLength,
               const TraceSink& trace = {})
{
    Read r;
    const ByteView bytes(frame);
    TCpMsgStream reader(
        bytes.first(std::min<std::size_t>(19, bytes.size())),
        [&](ByteView plain) { r.plain.insert(r.plain.end(), plain.begin(), plain.end()); }, trace, limit);
    r.length = reader.Length();
    const std::size_t end = 19 + static_cast<std::size_t>(std::max<std::int64_t>(r.length, 0));
    for (std::size_t at = 19; r.length >= 0 && at < std::min(end, bytes.size()); at += piece)
        reader.Take(bytes.subspan(at, std::min({piece, end - at, bytes.size() - at})));
    r.whole = r.length >= 0 && reader.End();
    r.fault = reader.Fault();
    r.why = reader.FaultText();
    r.id = reader.Header().Id;
    r.flags = reader.Header().Flags;
    return r;
}

}  // namespace

TEST(CpMsg, HeaderLayoutOfAPlainFrame)
{
    TCpMsg msg;
    msg.Id = 1;
    msg.Hid = 102;
    msg.NoReply = 1;
    msg.Flags = 0x10;  // a bit nobody interprets travels as it is
    msg.Data = {0xAA, 0xBB};
    const Bytes frame = FrameOf(msg);
    EXPECT_EQ(frame, Bytes({1, 0, 0, 0, 102, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 1, 2, 0, 0, 0, 0xAA, 0xBB}));
    EXPECT_EQ(msg.Length(), 21);
}

TEST(CpMsg, EmptyDataGivesANineteenByteFrame)
{
    TCpMsg msg;
    msg.Id = 5;
    msg.ChooseCompression(true);
    const Bytes frame = FrameOf(msg);
    ASSERT_EQ(frame.size(), 19u);
    EXPECT_EQ(IntAt(frame, 15), 0);
    const Read back = ReadFrame(frame, 1);
    EXPECT_EQ(back.length, 0);
    EXPECT_TRUE(back.whole);
    EXPECT_EQ(back.id, 5);
    EXPECT_TRUE(back.plain.empty());
}

TEST(CpMsg, CompressionStartsAboveThreeHundredBytes)
{
    struct Case {
        std::size_t size;
        bool compressed;
    };
    for (Case c : {Case{300, false}, Case{301, true}}) {
        TCpMsg msg;
        msg.Id = 9;
        msg.Data = Pattern(c.size);
        msg.ChooseCompression(true);
        const Bytes frame = FrameOf(msg);
        EXPECT_EQ(frame[13], c.compressed ? kFlagCompressed : 0) << c.size;
        const std::int32_t length = IntAt(frame, 15);
        EXPECT_EQ(frame.size(), 19u + static_cast<std::size_t>(length));
        if (c.compressed) {
            EXPECT_EQ(IntAt(frame, 19), 301);
            EXPECT_LT(length, 301);
        } else {
            EXPECT_EQ(length, 300);
        }
        // The message keeps its plain data, so packing again gives the same frame.
        EXPECT_EQ(msg.Data, Pattern(c.size));
        EXPECT_EQ(FrameOf(msg), frame);

        const Read back = ReadFrame(frame, 4096);
        EXPECT_TRUE(back.whole) << c.size;
        EXPECT_EQ(back.plain, Pattern(c.size)) << c.size;
    }
    TCpMsg off;
    off.Data = Pattern(5000);
    off.ChooseCompression(false);
    EXPECT_EQ(FrameOf(off)[13], 0);
}

// A frame whose header says L = 10 is whole once 29 bytes have come, and
// not before; the next frame begins right after it.
TEST(CpMsg, AFrameIsWholeOnceItsAnnouncedDataHasCome)
{
    TCpMsg msg;
    msg.Id = 3;
    msg.Data = Pattern(10);
    const Bytes frame = FrameOf(msg);
    ASSERT_EQ(frame.size(), 29u);
    Bytes two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    const ByteView bytes(two);
    TCpMsgStream reader(bytes.first(19), [](ByteView) {});
    ASSERT_EQ(reader.Length(), 10);
    for (std::size_t n = 19; n < 29; ++n) {
        EXPECT_FALSE(reader.Whole()) << n;
        reader.Take(bytes.subspan(n, 1));
    }
    EXPECT_TRUE(reader.Whole());
    const Read next = ReadFrame(Bytes(two.begin() + 29, two.end()), 3);
    EXPECT_TRUE(next.whole);
    EXPECT_EQ(next.id, 3);
    EXPECT_EQ(next.plain, Pattern(10));
}

// A length no frame can have fails at the header, before any data: the
// stream cannot be followed past it.
TEST(CpMsg, NegativeAndHugeLengthsAreRefused)
{
    TCpMsg msg;
    Bytes frame = FrameOf(msg);
    for (std::int32_t bad : {-1, -2147483647 - 1, 1'000'000'001, 2147483647}) {
        PutIntAt(frame, 15, bad);
        const Read back = ReadFrame(frame, 1);
        EXPECT_EQ(back.length, -1) << bad;
        EXPECT_FALSE(back.whole) << bad;
        EXPECT_EQ(back.fault, FrameFault::Length) << bad;
        EXPECT_EQ(back.why,
                  W("длина данных ") + std::to_string(bad) + W(" байт вне допустимых пределов (0..1000000000)"))
            << bad;
    }
}

// Every frame reads the same in pieces of any size: whole with its plain
// data, or refused for the same reason.
TEST(CpMsg, AFrameReadsTheSameInPiecesOfAnySize)
{
    const Bytes plain = Pattern(200'000);
    const Bytes stream = Deflate(plain);
    Bytes corrupt = stream;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    corrupt[corrupt.size() - 1] ^= 0xFF;  // the checksum too
    Bytes lengthBelowFour = CompressedFrame(stream, 200'000);
    PutIntAt(lengthBelowFour, 15, 3);
    lengthBelowFour.resize(19 + 3);
    TCpMsg plainMsg;
    plainMsg.Id = 7;
    plainMsg.Data = plain;
    Bytes trailing = CompressedFrame(stream, 200'000);  // bytes after the zlib stream are not read
    trailing.insert(trailing.end(), {1, 2, 3});
    PutIntAt(trailing, 15, static_cast<std::int32_t>(stream.size() + 4 + 3));

    struct Case {
        const char* name;
        Bytes frame;
        FrameFault fault;  // None: whole, with the plain data
    };
    const Case cases[] = {
        {"plain", FrameOf(plainMsg), FrameFault::None},
        {"compressed", CompressedFrame(stream, 200'000), FrameFault::None},
        {"bytes after the stream", trailing, FrameFault::None},
        {"corrupt stream", CompressedFrame(corrupt, 200'000), FrameFault::Corrupt},
        {"stream cut short", CompressedFrame(Bytes(stream.begin(), stream.end() - 6), 200'000), FrameFault::Corrupt},
        {"size announced too small", CompressedFrame(stream, 199'999), FrameFault::SizeMismatch},
        {"size announced too large", CompressedFrame(stream, 200'001), FrameFault::SizeMismatch},
        {"negative size", CompressedFrame(stream, -1), FrameFault::Impossible},
        {"size no stream of this length can give", CompressedFrame(stream, 900'000'000), FrameFault::Impossible},
        {"length below the size field", lengthBelowFour, FrameFault::Corrupt},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, c.frame.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Read back = ReadFrame(c.frame, piece);
            EXPECT_EQ(back.length, static_cast<std::int64_t>(c.frame.size() - 19));
            EXPECT_EQ(back.whole, c.fault == FrameFault::None);
            EXPECT_EQ(back.fault, c.fault);
            if (c.fault == FrameFault::None) {
                EXPECT_EQ(back.plain, plain);
            } else {
                // What was handed on before the fault showed is never more than announced.
                EXPECT_LE(back.plain.size(), plain.size());
            }
        }
    }
}

// A frame whose data stops short of its length (the connection ended in it)
// is never whole, plain or compressed.
TEST(CpMsg, AFrameCutShortIsNotWhole)
{
    const Bytes plain = Pattern(1000);
    TCpMsg plainMsg;
    plainMsg.Data = plain;
    for (const Bytes& frame : {FrameOf(plainMsg), CompressedFrame(Deflate(plain), 1000)}) {
        for (const std::size_t missing : {std::size_t{1}, std::size_t{6}, frame.size() - 19}) {
            SCOPED_TRACE("compressed " + std::to_string(frame[13]) + ", missing " + std::to_string(missing));
            const Read back = ReadFrame(Bytes(frame.begin(), frame.end() - static_cast<std::ptrdiff_t>(missing)), 7);
            EXPECT_EQ(back.length, static_cast<std::int64_t>(frame.size() - 19));
            EXPECT_FALSE(back.whole);
        }
    }
}

// A reader takes at most its limit of plain data: a frame announcing more
// fails before any of its data is handed on, plain or compressed; one within
// the limit reads whole.
TEST(CpMsg, AFrameAnnouncingMoreThanTheReaderTakesFailsBeforeItsData)
{
    const Bytes plain = Pattern(5000);
    TCpMsg plainMsg;
    plainMsg.Data = plain;
    const Bytes plainFrame = FrameOf(plainMsg);
    const Bytes packedFrame = CompressedFrame(Deflate(plain), 5000);
    struct Case {
        const char* name;
        const Bytes& frame;
        std::int64_t limit;
        bool whole;
    };
    const Case cases[] = {
        {"plain, at the limit", plainFrame, 5000, true},
        {"plain, above the limit", plainFrame, 4999, false},
        {"compressed, at the limit", packedFrame, 5000, true},
        {"compressed, above the limit", packedFrame, 4999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read back = ReadFrame(c.frame, 1, c.limit);
        EXPECT_EQ(back.whole, c.whole);
        if (c.whole) {
            EXPECT_EQ(back.plain, plain);
        } else {
            EXPECT_EQ(back.fault, FrameFault::TooLarge);
            EXPECT_TRUE(back.plain.empty());
            EXPECT_EQ(back.why, W("данные ответа (5000 байт) больше допустимых для этого запроса (") +
                                    std::to_string(c.limit) + W(" байт)"));
        }
    }
}

TEST(CpMsg, MoveHandsTheDataOver)
{
    TCpMsg reply;
    reply.Id = 4;
    reply.Hid = 8;
    reply.NoReply = 1;
    reply.Data = Pattern(20);
    TCpMsg target;
    target = std::move(reply);
    EXPECT_EQ(target.Id, 4);
    EXPECT_EQ(target.Hid, 8);
    EXPECT_EQ(target.NoReply, 1);
    EXPECT_EQ(target.Data, Pattern(20));
    EXPECT_TRUE(reply.Data.empty());  // NOLINT(bugprone-use-after-move): the hand-over is the behaviour
}

TEST(CpMsg, TraceLinesOfAFrameSentAndRead)
{
    std::vector<std::pair<TraceLog, std::string>> lines;
    TCpMsg msg;
    msg.Id = 12;
    msg.Text = "L";
    msg.Data = Pattern(40);
    msg.Trace = [&](TraceLog log, const std::string& text) { lines.emplace_back(log, text); };
    const std::int32_t outBefore = BytesOut();
    msg.Pack();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(TraceLog::Net, W("Pack. Упаковка сообщения. Id=12 Длина=40")));
    EXPECT_EQ(lines[1], std::make_pair(TraceLog::Net, W("Pack. Сообщение не сжималось.Id=12")));
    EXPECT_EQ(lines[2], std::make_pair(TraceLog::Msg, "out 12  L  59(59)  " + std::to_string(outBefore + 59)));

    lines.clear();
    msg.Data = Pattern(400);
    msg.ChooseCompression(true);
    msg.Pack();
    ASSERT_EQ(lines.size(), 3u);
    const std::int32_t sent = msg.Length();
    EXPECT_EQ(lines[1].second, W("Pack. Сообщение 12 зажато до ") + std::to_string(sent - 19));
    EXPECT_EQ(lines[2].second,
              "out 12  L  " + std::to_string(sent) + "(419)  " + std::to_string(outBefore + 59 + sent));

    lines.clear();
    const std::int32_t inBefore = BytesIn();
    const Read back = ReadFrame(Bytes(msg.Packed().begin(), msg.Packed().end()), 4096, kMaxPackedLength, msg.Trace);
    EXPECT_TRUE(back.whole);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(TraceLog::Msg,
                                       "in 12  " + std::to_string(sent) + "(415)  " + std::to_string(inBefore + sent)));
}
