#include "zivozarivid/CpMsg.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <zlib.h>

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
    TCpMsg back;
    back.Unpack(frame);
    EXPECT_EQ(back.Id, 5);
    EXPECT_TRUE(back.Data.empty());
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

        TCpMsg back;
        back.Unpack(frame);
        EXPECT_EQ(back.Data, Pattern(c.size)) << c.size;
        EXPECT_EQ(back.Position(), static_cast<std::int32_t>(frame.size()));
    }
    TCpMsg off;
    off.Data = Pattern(5000);
    off.ChooseCompression(false);
    EXPECT_EQ(FrameOf(off)[13], 0);
}

TEST(CpMsg, CompletenessAtEverySplitPoint)
{
    TCpMsg msg;
    msg.Id = 3;
    msg.Data = Pattern(10);
    const Bytes frame = FrameOf(msg);
    ASSERT_EQ(frame.size(), 29u);
    for (std::size_t n = 0; n <= frame.size(); ++n) {
        const ByteView prefix = ByteView(frame).first(n);
        EXPECT_EQ(TCpMsg::IsComplete(prefix), n == frame.size()) << n;
        EXPECT_EQ(TCpMsg::FrameLength(prefix), n < 19 ? 19 : 29) << n;
    }
    // Two frames back to back: the first is complete, the rest starts at its end.
    Bytes two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    EXPECT_TRUE(TCpMsg::IsComplete(two));
    EXPECT_EQ(TCpMsg::FrameLength(two), 29);
    TCpMsg first;
    first.Unpack(ByteView(two).first(29));
    EXPECT_EQ(first.Data, Pattern(10));
}

TEST(CpMsg, NegativeAndHugeLengthsAreRefused)
{
    TCpMsg msg;
    Bytes frame = FrameOf(msg);
    for (std::int32_t bad : {-1, -2147483647 - 1, 1'000'000'001, 2147483647}) {
        PutIntAt(frame, 15, bad);
        EXPECT_EQ(TCpMsg::FrameLength(frame), -1) << bad;
        EXPECT_FALSE(TCpMsg::IsComplete(frame)) << bad;
        TCpMsg back;
        EXPECT_THROW(back.Unpack(frame), EUnpack) << bad;
    }
}

TEST(CpMsg, UndecodableFramesAreRefused)
{
    const Bytes plain = Pattern(1000);
    const Bytes stream = Deflate(plain);
    Bytes corrupt = stream;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    corrupt[corrupt.size() - 1] ^= 0xFF;  // the checksum too
    Bytes shortStream(stream.begin(), stream.end() - 6);

    Bytes lengthPastEnd = CompressedFrame(stream, 1000);
    PutIntAt(lengthPastEnd, 15, static_cast<std::int32_t>(stream.size() + 10));
    Bytes lengthBelowFour = CompressedFrame(stream, 1000);
    PutIntAt(lengthBelowFour, 15, 3);

    struct Case {
        const char* name;
        Bytes frame;
    };
    const Case cases[] = {
        {"header cut short", Bytes(18, 0)},
        {"corrupt stream", CompressedFrame(corrupt, 1000)},
        {"stream cut short", CompressedFrame(shortStream, 1000)},
        {"size announced too small", CompressedFrame(stream, 999)},
        {"size announced too large", CompressedFrame(stream, 1001)},
        {"negative size", CompressedFrame(stream, -1)},
        {"size no stream of this length can give", CompressedFrame(stream, 900'000'000)},
        {"length past the end", lengthPastEnd},
        {"length below the size field", lengthBelowFour},
    };
    for (const Case& c : cases) {
        TCpMsg back;
        EXPECT_THROW(back.Unpack(c.frame), EUnpack) << c.name;
        EXPECT_TRUE(back.Data.empty()) << c.name;
    }

    TCpMsg good;
    good.Unpack(CompressedFrame(stream, 1000));
    EXPECT_EQ(good.Data, plain);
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

TEST(CpMsg, TraceLinesOfPackAndUnpack)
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
    TCpMsg back;
    back.Trace = msg.Trace;
    const std::int32_t inBefore = BytesIn();
    back.Unpack(msg.Packed());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(TraceLog::Msg,
                                       "in 12  " + std::to_string(sent) + "(415)  " + std::to_string(inBefore + sent)));
}

// A frame read as it arrives, in pieces of any size, is read as Unpack reads
// it whole: the same plain data for a sound frame, a refusal for every frame
// Unpack refuses, and the same trace line.
TEST(CpMsg, AStreamedFrameReadsAsUnpackDoes)
{
    const Bytes plain = Pattern(200'000);
    const Bytes stream = Deflate(plain);
    Bytes corrupt = stream;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    corrupt[corrupt.size() - 1] ^= 0xFF;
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
    };
    const Case cases[] = {
        {"plain", FrameOf(plainMsg)},
        {"compressed", CompressedFrame(stream, 200'000)},
        {"bytes after the stream", trailing},
        {"corrupt stream", CompressedFrame(corrupt, 200'000)},
        {"stream cut short", CompressedFrame(Bytes(stream.begin(), stream.end() - 6), 200'000)},
        {"size announced too small", CompressedFrame(stream, 199'999)},
        {"size announced too large", CompressedFrame(stream, 200'001)},
        {"negative size", CompressedFrame(stream, -1)},
        {"size no stream of this length can give", CompressedFrame(stream, 900'000'000)},
        {"length below the size field", lengthBelowFour},
    };
    for (const Case& c : cases) {
        TCpMsg whole;
        std::vector<std::string> wholeTrace;
        whole.Trace = [&](TraceLog, const std::string& text) { wholeTrace.push_back(text.substr(0, text.rfind(' '))); };
        bool unpacked = true;
        try {
            whole.Unpack(c.frame);
        } catch (const EUnpack&) {
            unpacked = false;
        }
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, c.frame.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Bytes got;
            std::vector<std::string> trace;
            const ByteView frame(c.frame);
            TCpMsgStream reader(
                frame.first(19), [&](ByteView bytes) { got.insert(got.end(), bytes.begin(), bytes.end()); },
                [&](TraceLog, const std::string& text) { trace.push_back(text.substr(0, text.rfind(' '))); });
            ASSERT_EQ(reader.Length(), static_cast<std::int64_t>(c.frame.size() - 19));
            for (std::size_t at = 19; at < frame.size(); at += piece)
                reader.Take(frame.subspan(at, std::min(piece, frame.size() - at)));
            EXPECT_EQ(reader.End(), unpacked);
            if (unpacked) {
                EXPECT_EQ(got, whole.Data);
                EXPECT_EQ(reader.Header().Id, whole.Id);
                EXPECT_EQ(reader.Header().Flags, whole.Flags);
                EXPECT_EQ(trace, wholeTrace);
            }
        }
    }
}
