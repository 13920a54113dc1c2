// The package's decimal number: an exact 60-bit mantissa with 0 to 6 decimals
// packed into one 64-bit raw value (mantissa * 16 + decimals). Overflow,
// division by zero and null operands give the null value; nothing throws.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Saturate.h"
#include "zivozarivid/components/core/KestraTypes.h"

namespace kestra::components {

class TKestraFixed : public TKestraType {
public:
    static constexpr std::int64_t kNullRaw = INT64_MIN;
    static constexpr std::int64_t kMaxMantissa = (std::int64_t{1} << 59) - 1;
    static constexpr int kMaxDecimals = 6;

    TKestraFixed() = default;
    TKestraFixed(const TKestraFixed&) = default;
    TKestraFixed& operator=(const TKestraFixed&) = default;
    explicit TKestraFixed(long double x) { SetFloat(x); }
    static TKestraFixed FromRaw(std::int64_t raw)
    {
        TKestraFixed f;
        f.SetRaw(raw);
        return f;
    }

    int GetSize() const override { return 9; }
    void Clear() override { raw_ = 0; }
    // A null text gives null; otherwise the text is parsed as TextToFixed does.
    void SetStr(const char* text) override;
    std::string GetStr() const override { return ToText(false); }

    std::int64_t GetRaw() const { return raw_; }
    void SetRaw(std::int64_t raw);
    int GetDecimals() const { return static_cast<int>(raw_ & 15); }
    std::int64_t GetMantissa() const { return raw_ >> 4; }
    bool IsNull() const { return raw_ == kNullRaw; }
    bool IsZero() const { return raw_ >= 0 && raw_ <= 15; }
    void SetNull() { raw_ = kNullRaw; }
    void SetZero() { raw_ &= 15; }
    static std::int64_t MakeRaw(int decimals, std::int64_t mantissa);
    void NegateRaw();
    static std::int64_t Pow10(int n);
    void SetInt64(std::int64_t v);

    // Changes the decimals: raising multiplies the mantissa, lowering rounds half
    // away from zero (towards zero when truncating); raw-only keeps the mantissa.
    bool SetDecimals(int decimals, bool truncate = false, bool rawOnly = false);
    bool Rescale(int decimals) { return SetDecimals(decimals, false, false); }
    void TrimZeros();
    bool ScaleOverflows(int decimals) const;
    static bool ProductOverflows(const TKestraFixed& a, const TKestraFixed& b);
    static bool SumOverflows(const TKestraFixed& a, const TKestraFixed& b);

    TKestraFixed& operator+=(const TKestraFixed& b);
    TKestraFixed& operator-=(const TKestraFixed& b);
    // The quotient keeps the dividend's decimals.
    TKestraFixed& operator/=(const TKestraFixed& b);
    TKestraFixed operator+(const TKestraFixed& b) const;
    TKestraFixed operator-(const TKestraFixed& b) const;
    TKestraFixed operator/(const TKestraFixed& b) const;

    // Null equals null and sorts after every number.
    bool operator==(const TKestraFixed& b) const;
    bool operator<(const TKestraFixed& b) const;
    bool operator>(const TKestraFixed& b) const { return !(*this == b) && !(*this < b); }
    bool operator>=(const TKestraFixed& b) const { return !(*this < b); }
    bool operator<=(const TKestraFixed& b) const { return !(*this > b); }

    std::string ToText(bool emptyZero) const;
    // Null is 2^64 - 2^59 + 1, above every number.
    long double ToFloat() const;
    void SetFloat(long double x);

private:
    std::int64_t raw_ = 0;
};

// A float's whole part as an integer, taken within the integer's range
// first (the program's one rule for it).
using kestra::TruncToInt64;

// The text of a raw value with the given separator; returns its length, -1
// (text emptied) for decimals above 6, 0 without a place for the text.
int FixedToText(std::string* out, char separator, std::int64_t raw);
// Reads a number from the start of a text (blanks skipped, at most 32
// characters, "." or "," as the separator, at most 6 decimals kept). Returns
// 1 when a number was read, 0 when none (raw 0, cleaned "0"), -1 when the text
// or the raw place is missing. The cleaned text uses the given separator.
int TextToFixed(const char* text, std::int64_t* raw, std::string* cleaned, char separator);
// 1-based position of the first "," or ".", 0 when there is none.
int DecimalSeparatorPos(const std::string& text);
// A blank between groups of three characters before the separator, built
// in one pass; with `most`, only the first `most` characters of that (what
// a cell shows of a long text).
std::string SeparateThousands(const std::string& text, std::size_t most = std::string::npos);

}  // namespace kestra::components
