/*
 * Writes and reads command fields as little-endian bytes at a position the caller holds and each
 * call moves on. Writers get their space from Room, which grows a short buffer; readers ask Left,
 * which refuses a position outside the data before a byte is touched. TBaseCmd sizes its buffer
 * from GetParamLng and rewinds, and PackChecked compares the position reached with that size.
 */
#include "zivozarivid/Packdata.h"

#include "platform/Cp1251.h"

#include <cstring>

namespace kestra::zivozarivid {

namespace {

// Room for n more bytes at pos, growing the buffer when the caller sized it short.
std::uint8_t* Room(Bytes& buf, std::int32_t pos, std::size_t n)
{
    const std::size_t end = static_cast<std::size_t>(pos) + n;
    if (buf.size() < end) buf.resize(end);
    // Growing may move the bytes, so the pointer is taken afterwards and holds only until the next
    // growth.
    return buf.data() + pos;
}

template <typename T>
void PutLittleEndian(Bytes& buf, std::int32_t& pos, T value)
{
    using U = std::make_unsigned_t<T>;
    // The unsigned form makes the shifts bring in zeros: a 32-bit -2 is written as FE FF FF FF.
    auto u = static_cast<U>(value);
    std::uint8_t* p = Room(buf, pos, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<std::uint8_t>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    pos += static_cast<std::int32_t>(sizeof(T));
}

// What is left of data after pos; throws when pos is outside it.
std::size_t Left(ByteView data, std::int32_t pos)
{
    if (pos < 0 || static_cast<std::size_t>(pos) > data.size()) throw EUnpack();
    return data.size() - static_cast<std::size_t>(pos);
}

template <typename T>
T GetLittleEndian(ByteView data, std::int32_t& pos)
{
    if (Left(data, pos) < sizeof(T)) throw EUnpack();
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Runs from the highest byte down: 2C 01 00 00 builds up to 0x12C, which is 300.
    for (std::size_t i = sizeof(T); i-- > 0;)
        u = static_cast<U>((u << 8) | data[static_cast<std::size_t>(pos) + i]);
    pos += static_cast<std::int32_t>(sizeof(T));
    return static_cast<T>(u);
}

}  // namespace

void PackText(Bytes& buf, std::int32_t& pos, std::string_view text)
{
    std::uint8_t* p = Room(buf, pos, text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    pos += static_cast<std::int32_t>(text.size() + 1);
}

void PackInt(Bytes& buf, std::int32_t& pos, std::int32_t value) { PutLittleEndian(buf, pos, value); }
void PackByte(Bytes& buf, std::int32_t& pos, std::uint8_t value) { PutLittleEndian(buf, pos, value); }
void PackInt64(Bytes& buf, std::int32_t& pos, std::int64_t value) { PutLittleEndian(buf, pos, value); }

void PackBlock(Bytes& buf, std::int32_t& pos, ByteView block)
{
    PackInt(buf, pos, static_cast<std::int32_t>(block.size()));
    // An empty block is just its zero count; its data pointer may be null and must not reach
    // memcpy.
    if (!block.empty()) std::memcpy(Room(buf, pos, block.size()), block.data(), block.size());
    pos += static_cast<std::int32_t>(block.size());
}

std::string UnpackText(ByteView data, std::int32_t& pos)
{
    const std::size_t left = Left(data, pos);
    const auto* begin = data.data() + pos;
    const void* zero = left ? std::memchr(begin, 0, left) : nullptr;
    // pos has not moved yet, so a refused text leaves it where it was.
    if (!zero) throw EUnpack();
    const auto len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - begin);
    std::string text(reinterpret_cast<const char*>(begin), len);
    pos += static_cast<std::int32_t>(len + 1);
    return text;
}

std::int32_t UnpackInt(ByteView data, std::int32_t& pos) { return GetLittleEndian<std::int32_t>(data, pos); }
std::uint8_t UnpackByte(ByteView data, std::int32_t& pos) { return GetLittleEndian<std::uint8_t>(data, pos); }
std::int64_t UnpackInt64(ByteView data, std::int32_t& pos) { return GetLittleEndian<std::int64_t>(data, pos); }

Bytes UnpackBlock(ByteView data, std::int32_t& pos)
{
    // Reads through a copy, so that a refused count or block leaves the caller's pos unchanged.
    std::int32_t p = pos;
    const std::int32_t count = UnpackInt(data, p);
    if (count < 0 || static_cast<std::size_t>(count) > Left(data, p)) throw EUnpack();
    Bytes block(data.begin() + p, data.begin() + p + count);
    pos = p + count;
    return block;
}

void TBaseCmd::Pack()
{
    SetLength(GetParamLng());
    position_ = 0;
}

void TBaseCmd::Unpack(ByteView) { Clear(); }

void TBaseCmd::PackChecked()
{
    Pack();
    // Since writers grow a short buffer, an overrun shows only here: with 10 bytes declared, both
    // 9 and 11 written are refused.
    const std::int64_t expected = GetParamLng();
    if (expected != position_)
        throw std::runtime_error(W("Ошибка команды. GetParamLng: ") + std::to_string(expected) +
                                 W(" байт; пытаемся отослать: ") + std::to_string(position_) + W(" байт;"));
}

void TBaseCmd::SetLength(std::int64_t n)
{
    if (n < 0) throw EVelmorProtocolExcept(W("Длина передаваемых данных < 0"));
    if (n > kMaxPackedLength)
        throw EVelmorProtocolExcept(W("Длина передаваемых данных > ") + std::to_string(kMaxPackedLength));
    buffer_.resize(static_cast<std::size_t>(n));
}

void TBaseCmd::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    Bytes().swap(buffer_);
    position_ = 0;
}

}  // namespace kestra::zivozarivid
