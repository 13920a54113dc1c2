// The archive server's commands: the day-list request and reply (kind 3), the
// day request and reply (kind 5), and the archive bar record.
#pragma once
#include "zivozarivid/Packdata.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestra::zivozarivid {

// Milliseconds since 2000-01-01 00:00:00.000 local time.
using Time64Value = std::int64_t;

// Period number of a request that nobody set.
inline constexpr std::uint8_t kUnsetPeriod = 159;

// An archive command: a kind byte ahead of the fields.
class TArchKindCmd : public TBaseCmd {
public:
    std::uint8_t Kind = 57;

    std::int64_t GetParamLng() const override { return 1; }
    void Pack() override;
    void Unpack(ByteView data) override;
};

// Base of the requests.
class TArchCmd : public TArchKindCmd {};

// Base of the replies.
class TRetArchCmd : public TArchKindCmd {};

// Asks for the ids (YYYYMMDD) of the days held for one security, board and period.
class TArchReq : public TArchCmd {
public:
    TArchReq() { Kind = 3; }

    std::string Code;
    std::string Board;  // the table, "^" and the board
    std::uint8_t Period = kUnsetPeriod;
    Time64Value From = 0;
    Time64Value To = 0;
    std::array<std::int32_t, 3> Reserved{};

    std::int64_t GetParamLng() const override;
    void Pack() override;
    void Unpack(ByteView data) override;
};

// The day ids, in the order the server lists them.
class TRetArchID : public TRetArchCmd {
public:
    TRetArchID() { Kind = 3; }

    std::vector<std::int32_t> Ids;

    std::int64_t GetParamLng() const override;
    void Pack() override;
    void Unpack(ByteView data) override;
};

// Asks for the content of one day.
class TArchDownload : public TArchCmd {
public:
    TArchDownload() { Kind = 5; }

    std::string Code;
    std::string Board;  // the table, "^" and the board
    std::uint8_t Period = kUnsetPeriod;
    std::int32_t Id = -1;

    std::int64_t GetParamLng() const override;
    void Pack() override;
    void Unpack(ByteView data) override;
};

// The content of one day, kept as received.
class TRetArchDownload : public TRetArchCmd {
public:
    TRetArchDownload() { Kind = 5; }

    Bytes Block;
    std::int32_t BlockLength() const { return static_cast<std::int32_t>(Block.size()); }

    std::int64_t GetParamLng() const override;
    void Pack() override;
    void Unpack(ByteView data) override;
};

// Base of archive records: written into, and read from, the caller's buffer.
class TArchItem {
public:
    std::uint8_t Kind = 0;

    virtual std::int64_t GetParamLng() const { return 1; }
    virtual void Pack(Bytes& buf, std::int32_t& pos) const;
    virtual void Unpack(ByteView data, std::int32_t& pos);

protected:
    ~TArchItem() = default;
};

// One bar: five raw fixed-point values (open, close, low, high, volume) and
// its time, 49 bytes packed with the time last.
class TBar final : public TArchItem {
public:
    TBar() = default;
    // The time comes first here, last on the wire; the kind is left to the packer.
    TBar(Time64Value time, std::int64_t open, std::int64_t close, std::int64_t low, std::int64_t high,
         std::int64_t volume)
        : Open(open), Close(close), Low(low), High(high), Volume(volume), Time(time)
    {
    }

    std::int64_t Open = 0;
    std::int64_t Close = 0;
    std::int64_t Low = 0;
    std::int64_t High = 0;
    std::int64_t Volume = 0;
    Time64Value Time = 0;

    std::int64_t GetParamLng() const override { return 49; }
    void Pack(Bytes& buf, std::int32_t& pos) const override;
    void Unpack(ByteView data, std::int32_t& pos) override;
};

}  // namespace kestra::zivozarivid
