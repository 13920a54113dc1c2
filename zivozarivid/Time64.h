// A moment as a signed count of milliseconds since 2000-01-01 00:00:00.000
// local wall-clock time: the time value of the downloader, of its command line
// and of the archive requests. The terminal's own time type uses the same
// encoding, so values pass between the two programs unchanged.
#pragma once
#include "zivozarivid/vcl/DateTime.h"

#include <compare>
#include <cstdint>

namespace kestra::zivozarivid {

class Time64 {
public:
    constexpr Time64() = default;
    constexpr Time64(std::uint32_t low, std::int32_t high)
        : value_(static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low))
    {
    }
    explicit Time64(TDateTime d) { SetDateTime(d); }
    static constexpr Time64 FromValue(std::int64_t ms)
    {
        Time64 t;
        t.value_ = ms;
        return t;
    }

    // The distance from 2000-01-01 in whole milliseconds, truncated, plus one:
    // values made here always lie just after the moment they stand for.
    void SetDateTime(TDateTime d);

    // Splits the value into calendar parts. Any output may be null; the split
    // stops at the first null one and leaves the later outputs untouched.
    void Decode(std::int32_t* year, std::uint8_t* month = nullptr, std::uint8_t* day = nullptr,
                std::uint8_t* hour = nullptr, std::uint8_t* minute = nullptr, std::uint8_t* second = nullptr,
                std::uint16_t* millisecond = nullptr) const;

    TDateTime ToDateTime() const;
    // year * 10000 + month * 100 + day: the day id of the archive servers.
    std::int32_t ToYYYYMMDD() const;

    constexpr std::int64_t GetValue() const { return value_; }
    constexpr std::uint32_t Low() const { return static_cast<std::uint32_t>(value_); }
    constexpr std::int32_t High() const { return static_cast<std::int32_t>(value_ >> 32); }

    constexpr Time64& operator+=(Time64 other)
    {
        value_ = Wrap(static_cast<std::uint64_t>(value_) + static_cast<std::uint64_t>(other.value_));
        return *this;
    }
    friend constexpr Time64 operator+(Time64 a, Time64 b) { return a += b; }
    friend constexpr Time64 operator-(Time64 a, Time64 b)
    {
        return FromValue(Wrap(static_cast<std::uint64_t>(a.value_) - static_cast<std::uint64_t>(b.value_)));
    }
    friend constexpr auto operator<=>(Time64 a, Time64 b) = default;

private:
    static constexpr std::int64_t Wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }

    std::int64_t value_ = 0;
};

// Milliseconds in that many seconds, minutes, hours, days.
constexpr std::int64_t Time64Seconds(std::int64_t n) { return n * 1000; }
constexpr std::int64_t Time64Minutes(std::int64_t n) { return Time64Seconds(n * 60); }
constexpr std::int64_t Time64Hours(std::int64_t n) { return Time64Minutes(n * 60); }
constexpr std::int64_t Time64Days(std::int64_t n) { return Time64Hours(n * 24); }

}  // namespace kestra::zivozarivid
