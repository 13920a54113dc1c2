// One Orion frame in memory, request or answer, and the frame's wire format:
// flags byte, little-endian length, optional checksum, optionally zlib body.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestra {

// Largest length field a reader accepts; a larger one closes the connection.
inline constexpr std::uint32_t kOrionMaxFrame = 10'000'000;
// Largest uncompressed length a compressed body may announce; a larger prefix
// fails the frame instead of asking for that much memory.
inline constexpr std::uint32_t kOrionMaxInflated = 100'000'000;
// A command whose frame buffer (reserved bytes included) holds more than this
// many bytes is sent compressed and check-summed.
inline constexpr std::size_t kOrionPackThreshold = 200;

// Flags byte bits.
inline constexpr std::uint8_t kOrionLengthWidthMask = 0x03;
inline constexpr std::uint8_t kOrionChecksumFlag = 0x04;
inline constexpr std::uint8_t kOrionPrefixWidthMask = 0x60;
inline constexpr std::uint8_t kOrionCompressFlag = 0x80;

// Width code (0..3) a value is written with: 0, one, two or four bytes.
std::uint8_t OrionWidthCode(std::uint32_t n);
// Bytes of a width code: 0, 1, 2, 4.
std::size_t OrionWidthBytes(std::uint8_t code);
// Folded 16-bit word sum of the bytes, negated; 0 for no bytes.
std::uint16_t OrionChecksum(const std::uint8_t* data, std::size_t n);

enum class OrionReqState : int {
    New = 0,       // being written by the sender
    Received = 1,  // body complete, not unpacked
    Unpacked = 2,  // payload readable
    Packed = 3,    // wire form, ready to send
    Failed = 4,    // checksum or inflation failed: never readable
};

class CROrionReq;
using OrionReqPtr = std::shared_ptr<CROrionReq>;

// The frame: 7 reserved bytes in front of the payload, so that packing can
// write the header in place. Shared ownership replaces a manual reference count.
class CROrionReq {
public:
    static constexpr std::size_t kReserved = 7;

    CROrionReq();
    static OrionReqPtr Create() { return std::make_shared<CROrionReq>(); }

    // Sender side.
    void Append(const void* data, std::size_t n);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    void SetCompress(bool on) { compress_ = on; }
    void SetChecksum(bool on) { checksum_ = on; }
    // Packs a new frame into wire form; false, changing nothing, in any other state.
    bool Pack();

    // Receiver side.
    void SetFlags(std::uint8_t flags);
    // Room for n body bytes at the end of the buffer; the caller fills it.
    std::uint8_t* ReserveBody(std::size_t n);
    void SetState(OrionReqState state) { state_ = state; }
    // Turns a received frame into its payload. Does its work once; a frame that
    // failed its checksum or inflation keeps failing.
    bool Unpack();

    // The buffer's unread bytes: the payload after unpacking, the wire frame
    // after packing, reserved bytes plus payload while new or received.
    const std::uint8_t* GetReadPtr() const { return buf_.data() + read_; }
    std::size_t GetCount() const { return buf_.size() - read_; }
    void Skip(std::size_t n);
    std::string_view View() const { return {reinterpret_cast<const char*>(GetReadPtr()), GetCount()}; }
    // Checksum of the unread bytes.
    std::uint16_t GetChecksum() const { return OrionChecksum(GetReadPtr(), GetCount()); }

    OrionReqState GetState() const { return state_; }
    bool GetCompress() const { return compress_; }
    bool GetChecksumFlag() const { return checksum_; }
    std::size_t GetLengthWidth() const { return lengthWidth_; }
    std::size_t GetPrefixWidth() const { return prefixWidth_; }

private:
    std::vector<std::uint8_t> buf_;
    std::size_t read_ = 0;
    bool compress_ = false;
    bool checksum_ = false;
    std::uint8_t prefixWidth_ = 0;
    std::uint8_t lengthWidth_ = 0;
    OrionReqState state_ = OrionReqState::New;
};

// A frame packed as a command would be: compression and checksum exactly when
// the buffer holds more than kOrionPackThreshold bytes. Returns the wire bytes.
std::string PackOrionFrame(std::string_view payload);
// A frame packed with the given options. Returns the wire bytes.
std::string PackOrionFrame(std::string_view payload, bool compress, bool checksum);

// Incremental, byte-exact reader of frames off a stream: flags byte, length
// field, body. The caller receives into Destination() at most Missing() bytes
// and reports them with Commit(); zero-length steps complete without a read.
class COrionFrameReader {
public:
    enum class Step { Flags = 0, Length = 1, Body = 2, Refused = 3 };
    enum class Result { More, Frame, Refused };

    explicit COrionFrameReader(std::uint32_t maxFrame = kOrionMaxFrame) : maxFrame_(maxFrame) { Reset(); }

    // Back to the flags byte; gives up the frame in hand (returned, may be null).
    OrionReqPtr Reset();
    bool HasFrame() const { return frame_ != nullptr; }
    // The empty frame the next bytes go into.
    void SetFrame(OrionReqPtr frame);
    Step GetStep() const { return step_; }

    std::uint8_t* Destination() { return dest_ + done_; }
    std::size_t Missing() const { return size_ - done_; }
    // Counts n bytes stored at Destination(). On Frame, *frame receives the
    // completed frame (state received) and the reader waits for the next one;
    // on Refused the length field exceeded the maximum and nothing more is read.
    Result Commit(std::size_t n, OrionReqPtr* frame);

    // Convenience for servers and tests: feeds bytes, making frames as needed,
    // and appends completed frames to out. False once a frame was refused.
    bool Feed(const void* data, std::size_t n, std::vector<OrionReqPtr>& out);

private:
    void Prepare();
    // Completes the current step; true when a frame completed.
    bool Complete(OrionReqPtr* frame);

    std::uint32_t maxFrame_;
    OrionReqPtr frame_;
    std::uint8_t header_[4] = {};
    std::uint8_t* dest_ = nullptr;
    std::size_t size_ = 0;
    std::size_t done_ = 0;
    std::uint32_t bodyLength_ = 0;
    Step step_ = Step::Flags;
};

}  // namespace kestra
