/*
 * Formats, pads, cuts, trims and parses text held as single bytes. The number parsers share one
 * path: SkipSpaceAndSign finds where the number starts, ParseIntPrefix or std::from_chars reads
 * it, and whatever follows is ignored, so unreadable input gives 0 rather than an error. FormatStr
 * prints under a C locale object kept for the life of the process. The resource table also stays
 * between calls: RegisterResString fills it and LoadResString reads it, both under the table's
 * mutex.
 */
#include "terminal/core/StrUtils.h"

#include "platform/Cp1251.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// The C locale, so that "%f" writes '.' even when the window layer switched
// the process to the user's locale.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

struct ResStrings {
    std::shared_mutex mutex;  // guards texts
    std::unordered_map<unsigned, std::string> texts;
};

ResStrings& Resources()
{
    // Built on first use, so even a RegisterResString call from a static initializer finds the
    // table ready.
    static ResStrings r;
    return r;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Where the digits of a C number start: after leading white space and one sign.
std::size_t SkipSpaceAndSign(std::string_view text, bool& negative)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    negative = false;
    // One sign at most is taken: " -5" gives index 2 and negative, while "--5" stops at the second
    // '-', where ParseIntPrefix finds no digit and returns 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return i;
}

template <class Int>
Int ParseIntPrefix(std::string_view text)
{
    bool negative = false;
    std::size_t i = SkipSpaceAndSign(text, negative);
    // Accumulate negatively so that the minimum value fits.
    Int value = 0;
    constexpr Int min = std::numeric_limits<Int>::min();
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const Int digit = text[i] - '0';
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // toward zero, which makes the bound exact: for int and digit 8 it is -214748364, so
        // -2147483648 is still reached; for digit 9 it is -214748363, so the same value overflows.
        if (value < (min + digit) / 10) {
            overflow = true;
            break;
        }
        value = value * 10 - digit;
    }
    if (overflow) return negative ? min : std::numeric_limits<Int>::max();
    if (negative) return value;
    // "2147483648" without a minus accumulates to exactly min, which has no positive counterpart;
    // negating it would overflow, so it saturates too.
    return value == min ? std::numeric_limits<Int>::max() : -value;
}

}  // namespace

std::string FormatStr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs its own
    // copy.
    va_copy(copy, args);
    // uselocale changes the locale of the calling thread alone, so other threads are not
    // disturbed; the old one must be put back before returning.
    const locale_t old = uselocale(CLocale());
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    // n does not count the terminating zero, so 255 characters still fit in the buffer and 256
    // take the second pass. A negative n, a formatting error, leaves the result empty.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, format, copy);
    }
    uselocale(old);
    va_end(copy);
    va_end(args);
    return out;
}

std::string LoadResString(unsigned id)
{
    auto& r = Resources();
    // Readers share the lock, and the text is returned as a copy, so a later RegisterResString
    // cannot change it under the caller.
    std::shared_lock lock(r.mutex);
    const auto it = r.texts.find(id);
    return it == r.texts.end() ? std::string() : it->second;
}

std::string PadRight(std::string_view text, int width, char fill)
{
    std::string out(text);
    if (width > 0 && out.size() < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - out.size(), fill);
    return out;
}

std::string PadLeft(std::string_view text, int width, char fill)
{
    if (width <= 0 || text.size() >= static_cast<std::size_t>(width)) return std::string(text);
    std::string out(static_cast<std::size_t>(width) - text.size(), fill);
    out.append(text);
    return out;
}

std::string AlignLeft(std::string_view text, int width, char fill)
{
    // A width of 0 or less counts as 0 and gives an empty text here, whereas PadRight returns the
    // text unchanged for it.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (text.size() > w) return std::string(text.substr(0, w));
    return PadRight(text, width, fill);
}

std::string AlignRight(std::string_view text, int width, char fill)
{
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (text.size() > w) return std::string(text.substr(text.size() - w));
    return PadLeft(text, width, fill);
}

std::string GroupThousands(std::string_view text)
{
    const std::size_t dot = text.find_first_of(".,");
    const std::size_t p = dot == std::string_view::npos ? text.size() : dot;
    const std::size_t lowest = !text.empty() && text[0] == '-' ? 1 : 0;
    // One pass: a blank before each character 3, 6, ... places in front of
    // the separator, past a leading minus, so a long text costs its length.
    std::string out;
    out.reserve(text.size() + p / 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "-123456" p is 7 and lowest is 1: index 1 gets no blank although six digits follow,
        // index 4 does, giving "-123 456". The test i + 3 <= p comes before p - i, which would
        // wrap around past the separator.
        if (i > lowest && i + 3 <= p && (p - i) % 3 == 0) out.push_back(' ');
        out.push_back(text[i]);
    }
    return out;
}

int CapitalizeFirst(std::string& text)
{
    for (char& c : text) {
        if (c != ' ' && c != '"' && c != '\'' && c != '.') {
            c = kestra::cp1251::ToUpper(c);
            break;
        }
    }
    return static_cast<int>(text.size());
}

std::string CutToken(std::string& text, char separator) { return CutTokenStr(text, std::string_view(&separator, 1)); }

std::string CutTokenStr(std::string& text, std::string_view separator)
{
    // An empty separator would be found at position 0 and remove nothing, so a loop cutting tokens
    // would never end.
    const std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
    std::string token;
    if (at == std::string::npos) {
        // The last token takes the whole text and leaves it empty; further calls return empty
        // tokens, so missing trailing fields read as empty.
        token.swap(text);
    } else {
        token = text.substr(0, at);
        text.erase(0, at + separator.size());
    }
    return token;
}

bool IsPositiveNumber(std::string_view text)
{
    if (!text.empty() && text[0] == '-') return false;
    std::size_t split = text.find('.');
    if (split == std::string_view::npos) split = text.find(',');
    // Without a separator split is npos, and substr then takes the whole text.
    const std::string_view whole = text.substr(0, split);
    const std::string_view fraction = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
    const int w = kestra::AtoI(whole);
    return w > 0 || (w == 0 && kestra::AtoI(fraction) != 0);
}

// Only the first separator can act as the decimal point: "1,5" gives 1.5, but "1,234.5" becomes
// "1.234.5" and reads as 1.234.
double ParseDouble(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    return kestra::AtoF(s);
}

double UnpackPrice(std::int64_t packed)
{
    static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Four bits give 0 to 15, so the index always lies within the 16 entries. For example, 197522
    // is 12345 * 16 + 2: mantissa 12345, two decimals, 123.45.
    const int decimals = static_cast<int>(packed & 0xF);
    const std::int64_t mantissa = packed >> 4;  // arithmetic shift (C++20)
    return static_cast<double>(mantissa) / kPow10[decimals];
}

double RoundHalfAway(double x)
{
    if (x == 0) return 0;
    return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

namespace kestra {

void RegisterResString(unsigned id, std::string text)
{
    auto& r = Resources();
    // Writing needs the lock exclusively; registering an id again replaces its text.
    std::unique_lock lock(r.mutex);
    r.texts[id] = std::move(text);
}

int AtoI(std::string_view text) { return ParseIntPrefix<int>(text); }

std::int64_t AtoI64(std::string_view text) { return ParseIntPrefix<std::int64_t>(text); }

double AtoF(std::string_view text)
{
    bool negative = false;
    std::size_t i = SkipSpaceAndSign(text, negative);
    // from_chars accepts a minus of its own, so without this test "--5" would be read as a number;
    // atof gives 0 for it.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;
    double value = 0;
    const char* first = text.data() + i;
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ptr == first) return 0;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset then: the text says which way it
        // went (atof gives HUGE_VAL for "1e999" and 0 for "1e-999").
        const std::string_view read(first, static_cast<std::size_t>(ptr - first));
        const std::size_t exponent = read.find_first_of("eE");
        const std::string_view whole = read.substr(0, std::min(read.find('.'), exponent));
        // With an exponent, its sign decides. Without one, a whole part that is empty or all zeros
        // means the number was too small, as with "0." followed by 400 zeros and a 1; 400 nonzero
        // digits before the point mean too large.
        const bool tiny = exponent != std::string_view::npos ? exponent + 1 < read.size() && read[exponent + 1] == '-'
                                                             : whole.find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string TrimLeft(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1]))
        --n;
    return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    std::size_t n = text.size();
    // The bound is i, not 0: for a text of white space alone n stops at i, and the length n - i is
    // 0 instead of wrapping around.
    while (n > i && IsSpace(text[n - 1]))
        --n;
    return std::string(text.substr(i, n - i));
}

// The pieces are views into the caller's text, which must outlive them. An empty text gives one
// empty piece.
std::vector<std::string_view> SplitAt(std::string_view text, char separator, std::size_t most)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        // Once only one more piece is allowed the search stops, so "a;b;c" with most 2 gives "a"
        // and "b;c". A limit of 0 acts like 1: the whole text comes back as one piece.
        const std::size_t at = pieces.size() + 1 < most ? text.find(separator, start) : std::string_view::npos;
        pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return pieces;
        // After a trailing separator start equals the text's length, which find and substr both
        // accept, so "a;" ends with an empty piece.
        start = at + 1;
    }
}

}  // namespace kestra
