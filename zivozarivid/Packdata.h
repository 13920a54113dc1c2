// Packing primitives and the command base: every archive command packs its
// fields into bytes in a fixed order (little-endian) and reads them back from a
// received data block, refusing data that ends before its fields do.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::zivozarivid {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The largest packed command, and the largest data a frame may announce.
inline constexpr std::int64_t kMaxPackedLength = 1'000'000'000;

// A packed size out of range.
class EVelmorProtocolExcept : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Received bytes that cannot be read as what they claim to be: a count or a
// text running past the data, a negative count, a corrupt compressed body.
class EUnpack : public std::runtime_error {
public:
    EUnpack() : std::runtime_error("") {}
};

// Writers: put the value at pos (growing buf when it is too short) and advance
// pos by the bytes written.
void PackText(Bytes& buf, std::int32_t& pos, std::string_view text);  // bytes, then a zero byte
void PackInt(Bytes& buf, std::int32_t& pos, std::int32_t value);
void PackByte(Bytes& buf, std::int32_t& pos, std::uint8_t value);
void PackInt64(Bytes& buf, std::int32_t& pos, std::int64_t value);  // low half first
void PackBlock(Bytes& buf, std::int32_t& pos, ByteView block);      // 32-bit count, then the bytes

// Readers: take the value at pos and advance pos; throw EUnpack when the value
// would run past the end of data (a text without its zero byte, a block whose
// count is negative or larger than what is left).
std::string UnpackText(ByteView data, std::int32_t& pos);
std::int32_t UnpackInt(ByteView data, std::int32_t& pos);
std::uint8_t UnpackByte(ByteView data, std::int32_t& pos);
std::int64_t UnpackInt64(ByteView data, std::int32_t& pos);
Bytes UnpackBlock(ByteView data, std::int32_t& pos);

// Packed size of a text: its length and the zero byte.
inline std::int64_t TextLng(std::string_view text) { return static_cast<std::int64_t>(text.size()) + 1; }

// Base of everything sent or received: owns the packed bytes of the last Pack.
class TBaseCmd {
public:
    TBaseCmd() = default;
    TBaseCmd(const TBaseCmd&) = default;
    TBaseCmd& operator=(const TBaseCmd&) = default;
    TBaseCmd(TBaseCmd&&) noexcept = default;
    TBaseCmd& operator=(TBaseCmd&&) noexcept = default;
    virtual ~TBaseCmd() = default;

    // Packed size in bytes of the current fields.
    virtual std::int64_t GetParamLng() const { return 0; }
    // Sizes the buffer to GetParamLng and rewinds; derived commands then write
    // their fields.
    virtual void Pack();
    // Forgets the buffer; derived commands then read their fields from data
    // starting at 0. Throws EUnpack when data is too short or malformed.
    virtual void Unpack(ByteView data);

    // Pack, and refuse a command whose packed bytes differ from GetParamLng.
    void PackChecked();
    // Resizes the buffer keeping its contents; refuses n below 0 or above the
    // largest packed command with EVelmorProtocolExcept.
    void SetLength(std::int64_t n);
    void Clear();

    std::int32_t Position() const { return position_; }
    std::int32_t Length() const { return static_cast<std::int32_t>(buffer_.size()); }
    // The packed bytes (the whole buffer after Pack).
    ByteView Packed() const { return buffer_; }

protected:
    Bytes buffer_;
    std::int32_t position_ = 0;
};

}  // namespace kestra::zivozarivid
