/*
 * Checks the byte format of the archive commands, their replies and the bars, along with the
 * packing routines beneath them. Objects are packed and compared with bytes written out in hex, or
 * unpacked again and compared field by field. Numbers are little-endian, texts end in a zero byte,
 * and lists and blocks start with a four-byte count. Reading and writing both move a position
 * forward, so fields must be read in the order they were written. Damaged input has to end in
 * EUnpack, and a command whose size differs from the one it announces in an exception.
 */
#include "zivozarivid/Arch.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kestra::zivozarivid;

namespace {

// Blanks and line breaks are dropped before the digits are paired, so each byte needs both its
// digits: "3 53" would give the single byte 35. An odd last digit is ignored.
Bytes Hex(std::string_view hex)
{
    Bytes out;
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != '\n') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// PackChecked also compares the written size with GetParamLng, so a test that packs through here
// checks both. The bytes are copied and outlive cmd.
Bytes PackedOf(TBaseCmd& cmd)
{
    cmd.PackChecked();
    return Bytes(cmd.Packed().begin(), cmd.Packed().end());
}

}  // namespace

TEST(Arch, DayListRequestPacksToGoldenBytes)
{
    TArchReq req;
    req.Code = "SBER";
    req.Board = "ALL_TRADES^TQBR";
    req.Period = 120;
    req.From = 0;
    // Milliseconds counted from 2000-01-01: 8780 days make 758592000000, or B09F9B5000 in hex,
    // which is the last field below with its bytes reversed.
    req.To = 8780 * 86'400'000LL;  // 2024-01-15 00:00:00.000
    // Kind 1, "SBER" 5 and the board 16 with their terminators, period 1, three reserved integers
    // 12, two times 16.
    EXPECT_EQ(req.GetParamLng(), 51);
    EXPECT_EQ(PackedOf(req), Hex("03 53 42 45 52 00 41 4C 4C 5F 54 52 41 44 45 53 5E 54 51 42 52 00"
                                 "78 00 00 00 00 00 00 00 00 00 00 00 00"
                                 "00 00 00 00 00 00 00 00"
                                 "00 50 9B 9F B0 00 00 00"));
}

TEST(Arch, DayRequestPacksToGoldenBytes)
{
    TArchDownload req;
    req.Code = "SBER";
    req.Board = "ALL_TRADES^TQBR";
    req.Period = 120;
    // The id of a day is its date read as a decimal number; 20240115 is 0134D6F3 in hex and
    // travels as F3 D6 34 01.
    req.Id = 20240115;
    EXPECT_EQ(req.GetParamLng(), 27);
    EXPECT_EQ(PackedOf(req), Hex("05 53 42 45 52 00 41 4C 4C 5F 54 52 41 44 45 53 5E 54 51 42 52 00 78 F3 D6 34 01"));
}

TEST(Arch, DefaultsOfTheCommands)
{
    TArchReq req;
    EXPECT_EQ(req.Kind, 3);
    EXPECT_EQ(req.Period, 159);
    TArchDownload day;
    EXPECT_EQ(day.Kind, 5);
    EXPECT_EQ(day.Id, -1);
    // The base commands carry 57; the request types above replace it with their own kinds.
    EXPECT_EQ(TArchCmd().Kind, 57);
    EXPECT_EQ(TRetArchCmd().Kind, 57);
    // An empty request still carries its kind, two empty texts and the fixed tail.
    EXPECT_EQ(PackedOf(req).size(), 1u + 1 + 1 + 1 + 12 + 16);
}

TEST(Arch, EmptyRepliesPackToFiveBytes)
{
    TRetArchID ids;
    EXPECT_EQ(PackedOf(ids), Hex("03 00 00 00 00"));
    TRetArchDownload day;
    EXPECT_EQ(PackedOf(day), Hex("05 00 00 00 00"));

    TRetArchDownload back;
    // Filled beforehand, so that the zero count is seen to empty the block rather than leave old
    // bytes in it.
    back.Block = {1, 2, 3};
    back.Unpack(Hex("05 00 00 00 00"));
    EXPECT_EQ(back.BlockLength(), 0);
    EXPECT_EQ(back.Position(), 5);
}

TEST(Arch, DayListReplyRoundTripsInOrder)
{
    const Bytes wire = Hex("03 02 00 00 00 EF D6 34 01 F0 D6 34 01");
    TRetArchID reply;
    reply.Unpack(wire);
    EXPECT_EQ(reply.Kind, 3);
    EXPECT_EQ(reply.Ids, (std::vector<std::int32_t>{20240111, 20240112}));
    EXPECT_EQ(PackedOf(reply), wire);

    // Unpacking again replaces the list rather than adding to it.
    reply.Unpack(Hex("03 01 00 00 00 F3 D6 34 01"));
    EXPECT_EQ(reply.Ids, (std::vector<std::int32_t>{20240115}));
}

TEST(Arch, LargeDayReplyRoundTrips)
{
    TRetArchDownload day;
    day.Block.resize(1 << 20);
    // The pattern repeats only after 256 bytes because 7 is odd, so a block shifted by a few bytes
    // would not compare equal.
    for (std::size_t i = 0; i < day.Block.size(); ++i)
        day.Block[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes wire = PackedOf(day);
    ASSERT_EQ(wire.size(), 5u + (1 << 20));
    TRetArchDownload back;
    back.Unpack(wire);
    EXPECT_EQ(back.Block, day.Block);
}

TEST(Arch, RequestsReadBackTheirFields)
{
    TArchReq req;
    req.Code = W("ЛКОХ");
    req.Board = "TICKS^TQBR";
    req.Period = 5;
    req.From = -1;
    // Eight different bytes, so a lost or swapped half of the number would show.
    req.To = 0x1122334455667788LL;
    req.Reserved = {1, -2, 3};
    TArchReq back;
    back.Unpack(PackedOf(req));
    EXPECT_EQ(back.Code, req.Code);
    EXPECT_EQ(back.Board, req.Board);
    EXPECT_EQ(back.Period, 5);
    EXPECT_EQ(back.From, -1);
    EXPECT_EQ(back.To, req.To);
    EXPECT_EQ(back.Reserved, req.Reserved);
}

// Replies whose counts or texts run past the data are refused, never read beyond it.
TEST(Arch, MalformedRepliesFailCleanly)
{
    struct Case {
        const char* name;
        // The common signature lets one table drive four different types; each lambda unpacks into
        // a fresh object.
        std::function<void(ByteView)> unpack;
        Bytes data;
    };
    auto ids = [](ByteView d) {
        TRetArchID r;
        r.Unpack(d);
    };
    auto day = [](ByteView d) {
        TRetArchDownload r;
        r.Unpack(d);
    };
    auto list = [](ByteView d) {
        TArchReq r;
        r.Unpack(d);
    };
    auto dayReq = [](ByteView d) {
        TArchDownload r;
        r.Unpack(d);
    };
    // The huge count is 2147483647, whose size in bytes no longer fits 32 bits, so a length check
    // done in that width would wrap. FF FF FF FF reads as -1. In the last case only 4 of the 28
    // bytes due after the period are there.
    const Case cases[] = {
        {"empty reply", ids, {}},
        {"count cut short", ids, Hex("03 02 00")},
        {"count past the end", ids, Hex("03 02 00 00 00 EF D6 34 01")},
        {"huge count", ids, Hex("03 FF FF FF 7F 01 00 00 00")},
        {"negative count", ids, Hex("03 FF FF FF FF")},
        {"id cut short", ids, Hex("03 01 00 00 00 EF D6")},
        {"block past the end", day, Hex("05 0A 00 00 00 01 02 03")},
        {"negative block", day, Hex("05 FE FF FF FF")},
        {"block count cut short", day, Hex("05 00")},
        {"code without its terminator", list, Hex("03 53 42 45 52")},
        {"board without its terminator", dayReq, Hex("05 53 00 41 4C 4C")},
        {"times missing", list, Hex("03 53 00 42 00 78 00 00 00 00")},
    };
    for (const Case& c : cases)
        EXPECT_THROW(c.unpack(c.data), EUnpack) << c.name;
}

TEST(Arch, BarPacksFortyNineBytesWithTheTimeLast)
{
    // The time is the first argument but the last field packed: kind at 0, the four values from 1,
    // volume at 33, time at 41, so 1 + 6 * 8 = 49 bytes.
    TBar bar(0x0102030405060708LL, 1, 2, 3, 4, -5);
    bar.Kind = 9;
    Bytes buf;
    std::int32_t pos = 0;
    bar.Pack(buf, pos);
    ASSERT_EQ(pos, 49);
    ASSERT_EQ(buf.size(), 49u);
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(Bytes(buf.begin() + 1, buf.begin() + 9), Hex("01 00 00 00 00 00 00 00"));
    EXPECT_EQ(Bytes(buf.begin() + 33, buf.begin() + 41), Hex("FB FF FF FF FF FF FF FF"));
    EXPECT_EQ(Bytes(buf.begin() + 41, buf.end()), Hex("08 07 06 05 04 03 02 01"));

    TBar back;
    std::int32_t at = 0;
    back.Unpack(buf, at);
    EXPECT_EQ(at, 49);
    EXPECT_EQ(back.Kind, 9);
    EXPECT_EQ(back.Time, bar.Time);
    EXPECT_EQ(back.Volume, -5);

    TBar untouched;
    at = 0;
    // One byte short, and nothing is taken: neither the position nor the fields may change when
    // the unpacking throws.
    EXPECT_THROW(untouched.Unpack(ByteView(buf).first(48), at), EUnpack);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(untouched.Open, 0);
}

TEST(Packdata, LengthLimitsRaiseWithTheirTexts)
{
    TBaseCmd cmd;
    try {
        cmd.SetLength(-1);
        // FAIL returns from the test, so a missing exception cannot pass unnoticed.
        FAIL();
    } catch (const EVelmorProtocolExcept& e) {
        EXPECT_EQ(e.what(), W("Длина передаваемых данных < 0"));
    }
    try {
        // The first value above the limit.
        cmd.SetLength(1'000'000'001);
        FAIL();
    } catch (const EVelmorProtocolExcept& e) {
        EXPECT_EQ(e.what(), W("Длина передаваемых данных > 1000000000"));
    }
    cmd.SetLength(3);
    EXPECT_EQ(cmd.Length(), 3);
    cmd.Clear();
    EXPECT_EQ(cmd.Length(), 0);
    EXPECT_EQ(cmd.Position(), 0);
}

TEST(Packdata, PackCheckedRefusesASizeMismatch)
{
    // A command whose packing writes more than it announces.
    struct Liar : TArchCmd {
        // GetParamLng is not overridden and still announces the single byte of the kind, while the
        // extra integer brings the packed size to 1 + 4 = 5.
        void Pack() override
        {
            TArchCmd::Pack();
            PackInt(buffer_, position_, 7);
        }
    } liar;
    try {
        liar.PackChecked();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), W("Ошибка команды. GetParamLng: 1 байт; пытаемся отослать: 5 байт;"));
    }
}

TEST(Packdata, PrimitivesAreLittleEndian)
{
    Bytes buf;
    std::int32_t pos = 0;
    PackInt(buf, pos, -2);
    PackInt64(buf, pos, 0x0000000100000002LL);
    PackText(buf, pos, "ab");
    const std::uint8_t block[] = {9, 8};
    PackBlock(buf, pos, block);
    // An integer 4, a long one 8, "ab" with its terminator 3, and a block of two bytes behind its
    // four-byte count 6.
    EXPECT_EQ(pos, 4 + 8 + 3 + 6);
    EXPECT_EQ(buf, Hex("FE FF FF FF 02 00 00 00 01 00 00 00 61 62 00 02 00 00 00 09 08"));

    std::int32_t at = 0;
    EXPECT_EQ(UnpackInt(buf, at), -2);
    EXPECT_EQ(UnpackInt64(buf, at), 0x0000000100000002LL);
    EXPECT_EQ(UnpackText(buf, at), "ab");
    EXPECT_EQ(UnpackBlock(buf, at), Bytes({9, 8}));
    EXPECT_EQ(at, pos);
    // The position is at the end by now, so even one more byte must be refused.
    EXPECT_THROW(UnpackByte(buf, at), EUnpack);
}
