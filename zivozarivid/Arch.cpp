/*
 * Turns the archive commands and bar records into bytes and back. A command's Pack or Unpack runs
 * its base's version first, which ends with the kind byte, then moves the shared position_ through
 * its own fields. Nothing in the bytes names a field, so both directions must keep one order, and
 * GetParamLng must change with them. Records work the same way on a buffer and position the caller
 * owns.
 */
#include "zivozarivid/Arch.h"

namespace kestra::zivozarivid {

namespace {

// The security, board and period that both requests start with.
void PackTarget(Bytes& buf, std::int32_t& pos, const std::string& code, const std::string& board, std::uint8_t period)
{
    PackText(buf, pos, code);
    PackText(buf, pos, board);
    PackByte(buf, pos, period);
}

void UnpackTarget(ByteView data, std::int32_t& pos, std::string& code, std::string& board, std::uint8_t& period)
{
    code = UnpackText(data, pos);
    board = UnpackText(data, pos);
    period = UnpackByte(data, pos);
}

}  // namespace

void TArchKindCmd::Pack()
{
    TBaseCmd::Pack();
    PackByte(buffer_, position_, Kind);
}

void TArchKindCmd::Unpack(ByteView data)
{
    TBaseCmd::Unpack(data);
    // Replaces the kind the constructor set; the two are not compared here.
    Kind = UnpackByte(data, position_);
}

// TArchReq: the reserved numbers travel ahead of the two times.

std::int64_t TArchReq::GetParamLng() const { return TextLng(Code) + 1 + TextLng(Board) + 29; }

// The 29 in GetParamLng is the period byte, three 4-byte reserved numbers and two 8-byte times: 1
// + 12 + 16. The lone 1 is the kind.
void TArchReq::Pack()
{
    TArchCmd::Pack();
    PackTarget(buffer_, position_, Code, Board, Period);
    for (std::int32_t r : Reserved)
        PackInt(buffer_, position_, r);
    PackInt64(buffer_, position_, From);
    PackInt64(buffer_, position_, To);
}

void TArchReq::Unpack(ByteView data)
{
    TArchCmd::Unpack(data);
    UnpackTarget(data, position_, Code, Board, Period);
    for (std::int32_t& r : Reserved)
        r = UnpackInt(data, position_);
    From = UnpackInt64(data, position_);
    To = UnpackInt64(data, position_);
}

// TRetArchID

std::int64_t TRetArchID::GetParamLng() const { return 1 + 4 + 4 * static_cast<std::int64_t>(Ids.size()); }

void TRetArchID::Pack()
{
    TRetArchCmd::Pack();
    PackInt(buffer_, position_, static_cast<std::int32_t>(Ids.size()));
    for (std::int32_t id : Ids)
        PackInt(buffer_, position_, id);
}

void TRetArchID::Unpack(ByteView data)
{
    // Cleared first, so a reply refused below leaves no ids from an earlier one.
    Ids.clear();
    TRetArchCmd::Unpack(data);
    // Dividing the bytes left by 4 keeps a huge count from overflowing a product: with 10 bytes
    // left, a count of 2 passes and 3 throws.
    const std::int32_t count = UnpackInt(data, position_);
    // The count is checked against what arrived before anything is reserved.
    if (count < 0 || static_cast<std::size_t>(count) > (data.size() - static_cast<std::size_t>(position_)) / 4)
        throw EUnpack();
    Ids.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        Ids.push_back(UnpackInt(data, position_));
}

// TArchDownload

std::int64_t TArchDownload::GetParamLng() const { return TextLng(Code) + 1 + TextLng(Board) + 5; }

void TArchDownload::Pack()
{
    TArchCmd::Pack();
    PackTarget(buffer_, position_, Code, Board, Period);
    PackInt(buffer_, position_, Id);
}

void TArchDownload::Unpack(ByteView data)
{
    TArchCmd::Unpack(data);
    UnpackTarget(data, position_, Code, Board, Period);
    Id = UnpackInt(data, position_);
}

// TRetArchDownload

std::int64_t TRetArchDownload::GetParamLng() const { return 1 + 4 + static_cast<std::int64_t>(Block.size()); }

// The kind, the block's count, then its bytes: DayReply takes this layout apart by itself as a
// reply arrives, so a change here must be made there too.
void TRetArchDownload::Pack()
{
    TRetArchCmd::Pack();
    PackBlock(buffer_, position_, Block);
}

void TRetArchDownload::Unpack(ByteView data)
{
    Block.clear();
    TRetArchCmd::Unpack(data);
    Block = UnpackBlock(data, position_);
}

// Archive records

void TArchItem::Pack(Bytes& buf, std::int32_t& pos) const { PackByte(buf, pos, Kind); }

void TArchItem::Unpack(ByteView data, std::int32_t& pos) { Kind = UnpackByte(data, pos); }

void TBar::Pack(Bytes& buf, std::int32_t& pos) const
{
    TArchItem::Pack(buf, pos);
    // Low and high come after close; Unpack picks its values by this order. With the kind byte, 1
    // + 6 * 8 gives the 49 of GetParamLng.
    for (std::int64_t v : {Open, Close, Low, High, Volume, Time})
        PackInt64(buf, pos, v);
}

void TBar::Unpack(ByteView data, std::int32_t& pos)
{
    // Read everything before storing anything, so a short record leaves the bar as it was.
    std::int32_t p = pos;
    const std::uint8_t kind = UnpackByte(data, p);
    std::int64_t v[6];
    for (std::int64_t& x : v)
        x = UnpackInt64(data, p);
    Kind = kind;
    Open = v[0], Close = v[1], Low = v[2], High = v[3], Volume = v[4], Time = v[5];
    // The caller's position moves only once the whole record is read, so after a throw it still
    // points at the record's start.
    pos = p;
}

}  // namespace kestra::zivozarivid
