// Conversions of values between their stored, display and normalized forms,
// by value kind; the column's conversions are here too so that the text
// helpers they share stay in one place.
#include "terminal/tables/ValueKinds.h"

#include "terminal/core/StrUtils.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Cp1251.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ReferenceLookup.h"

namespace kestra::tables {

namespace {

// Null until SetReferenceLookup is called. The two by-kind conversions load it once into a local
// and test that, so a change from another thread cannot come between the test and the call.
std::atomic<const ReferenceLookup*> g_lookup{nullptr};

// ---- Text helpers (stand-ins for the shared core helpers, same behaviour) ----

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The core helpers return new texts; these keep the in-place form the
// value-kind code reads best with.
void PadRight(std::string& s, int width, char fill) { s = ::PadRight(s, width, fill); }
void PadLeft(std::string& s, int width, char fill) { s = ::PadLeft(s, width, fill); }
void AlignLeft(std::string& s, int width, char fill) { s = ::AlignLeft(s, width < 0 ? 0 : width, fill); }
void GroupThousands(std::string& s) { s = ::GroupThousands(s); }
int64_t ParseInt64(std::string_view s) { return kestra::AtoI64(s); }
int ParseInt(std::string_view s) { return kestra::AtoI(s); }

std::string Without(std::string_view s, std::string_view chars)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (chars.find(c) == std::string_view::npos) out.push_back(c);
    }
    return out;
}

// Puts the sign in front of a zero-padded number. When the number filled
// its whole width there is no padding zero to give up, and the sign is put
// in front rather than over the first digit.
void ApplySign(std::string& s)
{
    // "0042" becomes "-042" and keeps its width, "42" becomes "-42" and grows by one. A lone "0"
    // is not overwritten, which would leave only the sign.
    if (s.size() > 1 && s[0] == '0') {
        s[0] = '-';
    } else {
        s.insert(0, 1, '-');
    }
}

// Count of characters after the first '.' (or else the first ','), 0 with neither.
int DecimalsInText(std::string_view s)
{
    size_t p = s.find('.');
    if (p == std::string_view::npos) p = s.find(',');
    return p == std::string_view::npos ? 0 : static_cast<int>(s.size() - p - 1);
}

const std::string& MessageTypeName(int i)
{
    // The index is not checked, so callers must keep it within 0 to 3.
    static const std::string names[4] = {W("сетевое"), W("заявки"), W("системное"), W("пользовательское")};
    return names[i];
}

// ---- Parse: typed or display text to stored form ----

void ParseInteger(std::string& text, int width)
{
    bool negative = false;
    // The sign is taken off before padding and put back last, so that the zeros end up behind it:
    // "-1 250" with width 6 goes through "001250" to "-01250".
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.erase(0, 1);
    }
    text = std::to_string(ParseInt64(Without(text, " '")));
    PadLeft(text, width, '0');
    if (negative && !text.empty()) ApplySign(text);
}

void ParseFixedPoint(std::string& text, int kind, int decimals, int width)
{
    int d = kind == kKindTwoDecimals ? 2 : decimals;
    // A decimal column without a declared count takes as many decimals as the text shows; other
    // kinds fall back to 0.
    if (kind == kKindDecimal && d < 0) d = DecimalsInText(text);
    if (d < 0) d = 0;
    std::string s = Without(text, " '");
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    size_t dot = s.find('.');
    if (dot == std::string::npos) dot = s.find(',');
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    // The width covers whole and fraction digits together, without a point: "12.345" with 2
    // decimals and width 8 gives "000012" and "34", stored as "00001234".
    const int wholeWidth = std::max(0, width - d);
    if (whole.size() > static_cast<size_t>(wholeWidth)) {
        whole.erase(0, whole.size() - wholeWidth);
    } else {
        PadLeft(whole, wholeWidth, '0');
    }
    if (fraction.size() > static_cast<size_t>(d)) {
        // Extra decimals are cut off, not rounded.
        fraction.resize(d);
    } else {
        PadRight(fraction, d, '0');
    }
    text = whole + fraction;
    if (negative && !text.empty()) ApplySign(text);
}

std::string CutAt(std::string& rest, char separator)
{
    // Without a separator the whole text is the head and rest becomes empty, so the next cut
    // yields an empty part.
    const size_t p = rest.find(separator);
    std::string head = rest.substr(0, p);
    rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    return head;
}

void ParseDate(std::string& text)
{
    std::string rest = Without(text, " ");
    const int day0 = ParseInt(CutAt(rest, '.'));
    const int month0 = ParseInt(CutAt(rest, '.'));
    std::string yearText = rest;
    // A year of fewer than four characters is filled to three with zeros and gets a '2' in front:
    // "24" becomes "2024", "5" becomes "2005" and an empty year "2000".
    if (yearText.size() < 4) {
        PadLeft(yearText, 3, '0');
        yearText.insert(0, 1, '2');
    }
    int year = ParseInt(yearText);
    // Bounds on all three parts keep the result at exactly eight characters. A month past 12
    // becomes 12, but a day outside 1 to 31 becomes 1.
    if (year < 0 || year > 9999) year = 0;
    const int month = month0 <= 0 ? 1 : (month0 > 12 ? 12 : month0);
    const int day = (day0 <= 0 || day0 >= 32) ? 1 : day0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d%.2d%.2d", year, month, day);
    text = buf;
}

void ParseTime(std::string& text)
{
    std::string rest = Without(text, " ");
    std::string parts[3];
    int count = 0;
    // At most two cuts are made, so count ends between 1 and 3 and parts is not overrun.
    while (count < 2 && rest.find(':') != std::string::npos)
        parts[count++] = CutAt(rest, ':');
    parts[count++] = rest;
    // Missing parts shift right: two parts are minutes and seconds, one part seconds.
    int hms[3] = {0, 0, 0};
    // "10:30" has count 2 and fills slots 1 and 2, giving "001030"; "9:05:07" fills all three and
    // gives "090507".
    for (int i = 0; i < count; ++i)
        hms[3 - count + i] = ParseInt(parts[i]);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2d%.2d%.2d", hms[0], hms[1], hms[2]);
    text = buf;
}

// A name typed for a board or security becomes its code when decoding is
// on (false when no reference row has that name); otherwise the code is
// aligned to its fixed width.
bool ParseCode(std::string& text, bool decode, const ReferenceLookup* lookup,
               std::optional<std::string> (ReferenceLookup::*byName)(std::string_view) const, int width)
{
    // This branch also covers a null lookup, as both callers pass a false flag then; past it
    // lookup is used unchecked.
    if (!decode) {
        AlignLeft(text, width, ' ');
        return true;
    }
    auto code = (lookup->*byName)(text);
    if (!code) return false;
    text = std::move(*code);
    return true;
}

// ---- Display: stored form to display form ----

// Rounds a decimal text to two decimals by its digits, carrying into the
// integer part ("12.999" -> "13.00").
std::string RoundToTwoDecimals(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    const size_t dot = s.find('.');
    std::string whole(s.substr(0, dot));
    std::string fraction(dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1));
    // At least three fraction digits are needed below: two to keep and the third to decide the
    // rounding.
    PadRight(fraction, 3, '0');
    std::string digits = (whole.empty() ? "0" : whole) + fraction.substr(0, 2);
    // The sign was removed, so halves round away from zero. For "99.999" the digits "9999" all
    // turn to '0' and the carry puts a '1' in front: "10000", returned as "100.00".
    if (fraction[2] >= '5' && fraction[2] <= '9') {
        size_t i = digits.size();
        for (;;) {
            if (i == 0) {
                digits.insert(0, 1, '1');
                break;
            }
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else if (digits[i] >= '0' && digits[i] < '9') {
                ++digits[i];
                break;
            } else {
                break;  // not a digit: leave the rest as it is
            }
        }
    }
    std::string out = negative ? "-" : "";
    out += digits.substr(0, digits.size() - 2);
    out += '.';
    out += digits.substr(digits.size() - 2);
    return out;
}

void DisplayAmount(std::string& out, std::string_view stored)
{
    std::string_view s = Trim(stored);
    // A text of nothing but zeros, points and minus signs, an empty one included, is shown as
    // blank.
    if (s.find_first_not_of("0.-") == std::string_view::npos) {
        out.clear();
        return;
    }
    out = s.find('.') != std::string_view::npos ? RoundToTwoDecimals(s) : std::string(s);
    GroupThousands(out);
}

void DisplayImpliedDecimals(std::string& out, std::string_view stored, int d)
{
    // A lone minus is kept as it is; the steps below would read it as a negative zero and show
    // "0.00" with d = 2.
    if (stored == "-") {
        out.clear();
        out.push_back('-');
        return;
    }
    if (d < 0) d = 0;
    std::string s(stored);
    const size_t dot = s.find('.');
    // A text with an explicit point is first turned into the implied form by fitting its fraction
    // to d digits: with d = 2, "12.5" becomes "1250" and later "12.50".
    if (dot != std::string::npos) {
        std::string fraction = s.substr(dot + 1);
        if (fraction.size() > static_cast<size_t>(d)) {
            fraction.resize(d);
        } else {
            PadRight(fraction, d, '0');
        }
        s = s.substr(0, dot) + fraction;
    }
    std::string_view v = TrimRight(s);
    while (!v.empty() && (v.front() == ' ' || v.front() == '0'))
        v.remove_prefix(1);
    // Nothing left after the zeros means a zero value, which is shown as blank.
    if (v.empty()) {
        out.clear();
        return;
    }
    bool negative = false;
    if (v.front() == '-') {
        negative = true;
        v.remove_prefix(1);
        // Stored negatives keep their padding zeros behind the sign.
        while (!v.empty() && v.front() == '0')
            v.remove_prefix(1);
    }
    std::string digits(v);
    // With no more than d digits there is no whole part, so zeros and "0." are added: with d = 2,
    // "5" gives "0.05", while "1250" takes the point before its last two digits.
    if (digits.size() <= static_cast<size_t>(d)) {
        if (digits.empty()) negative = false;  // "-0" shows as zero
        digits.insert(0, d - digits.size(), '0');
        digits.insert(0, d > 0 ? "0." : "0");
    } else if (d > 0) {
        digits.insert(digits.size() - d, 1, '.');
    }
    if (negative) digits.insert(0, 1, '-');
    GroupThousands(digits);
    out = std::move(digits);
}

void DisplayDate(std::string& out, std::string_view stored)
{
    std::string_view s = TrimRight(stored);
    // A short text has to stop here because substr throws past the end; eight zeros stand for no
    // date.
    if (s.size() < 8 || s == "00000000") {
        out.clear();
        return;
    }
    out.clear();
    out.append(s.substr(6, 2)).append(".").append(s.substr(4, 2)).append(".").append(s.substr(0, 4));
}

void DisplayTime(std::string& out, std::string_view stored)
{
    if (stored.size() < 6 || stored == "000000") {
        out.clear();
        return;
    }
    out.clear();
    out.append(stored.substr(0, 2)).append(":").append(stored.substr(2, 2)).append(":").append(stored.substr(4, 2));
}

// ---- Fixed-width forms ----

// A number with d decimals as its digits: integer digits padded to
// width + 1, fraction digits padded to width, sign over the first character.
std::string NormalizeNumber(double value, int d, int width)
{
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, d);
    std::string digits = result.ec == std::errc() ? std::string(buf, result.ptr) : std::string("0");
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    if (whole == "0") whole.clear();
    // The minus is kept only if a nonzero digit survives the rounding: -0.001 with 2 decimals
    // gives the same key as 0.
    const bool negative = value < 0 && (whole + fraction).find_first_not_of('0') != std::string::npos;
    // The extra place leaves a zero for the sign to replace. -12.5 with 2 decimals and width 4
    // gives "-0012" and "5000"; fixed lengths on both sides of the point let keys be compared as
    // text.
    PadLeft(whole, width + 1, '0');
    if (negative) ApplySign(whole);
    PadRight(fraction, width, '0');
    return whole + fraction;
}

}  // namespace

// Stores the pointer without taking ownership: the lookup must outlive any conversion that may
// have loaded it, and null turns decoding off.
void SetReferenceLookup(const ReferenceLookup* lookup) { g_lookup.store(lookup); }
const ReferenceLookup* GetReferenceLookup() { return g_lookup.load(); }

bool IsNumericKind(int kind) { return kind >= kKindInteger && kind <= kKindDecimal; }

void CleanStoredTextTo(int kind, std::string_view text, std::string& out)
{
    // assign() copes with text that is a view of out itself.
    if (IsNumericKind(kind)) {
        // Leading zeros go, so "000125" is stored as "125" and "000" as an empty text; zeros
        // behind a minus stay.
        std::string_view s = Trim(text);
        while (!s.empty() && s.front() == '0')
            s.remove_prefix(1);
        if (!s.empty() && s.front() == '.') {
            // The stripping also took the zero before a point: ".50" gets it back as "0.50", while
            // "0.00" is emptied like any other zero.
            if (ParseDouble(s) == 0.0) {
                out.clear();
                return;
            }
            // Built in a separate string because s may view out, which must not change while s is
            // still read.
            std::string withZero(1, '0');
            withZero.append(s.data(), s.size());
            out = std::move(withZero);
            return;
        }
        out.assign(s);
        return;
    }
    switch (kind) {
    case kKindDate:
        if (text.size() == 8) {
            out.assign(text);
        } else {
            out.assign("00000000");
        }
        return;
    case kKindTime: {
        if (text.size() == 6) {
            out.assign(text);
            return;
        }
        std::string s(TrimRight(text));
        if (s.size() > 5) {
            out.assign("000000");
            return;
        }
        PadLeft(s, 6, '0');
        out = std::move(s);
        return;
    }
    case kKindEnumeration: out.assign(text); return;
    default: out.assign(TrimRight(text)); return;
    }
}

std::string CleanStoredText(int kind, std::string_view text)
{
    std::string out;
    CleanStoredTextTo(kind, text, out);
    return out;
}

// Makes a text whose character order follows the order of the values, so that parts can be
// compared as plain text. Prices start from the displayed form, the other kinds from the
// normalized one.
std::string BuildSortKeyPart(int kind, int width, std::string_view normalized, std::string_view display, bool ascending)
{
    std::string part;
    if (kind == kKindInteger || kind == kKindAmount || kind == kKindTwoDecimals || kind == kKindDecimal) {
        part.assign(normalized);
        const size_t dot = part.find('.');
        if (dot != std::string::npos) part[dot] = '0';
        const size_t minus = part.find('-');
        if (minus != std::string::npos) {
            // The minus may stand behind padding zeros, and clearing it before setting part[0]
            // keeps it when it is already in front. "000-12" becomes "-00012" and, inverted,
            // "-99987", which is less than "-99994" for -5.
            part[minus] = '0';
            part[0] = '-';
            InvertDigits(part);
        }
    } else if (kind == kKindPrice) {
        std::string s = Without(display, " \t");
        bool negative = false;
        if (!s.empty() && s[0] == '-') {
            s[0] = '0';
            negative = true;
        }
        const size_t dot = s.find('.');
        part = s.substr(0, dot);
        PadLeft(part, width, '0');
        if (dot != std::string::npos) part += s.substr(dot + 1);
        // Whole part and fraction each get width places: "12.5" with width 4 gives "00125000", and
        // "-12.5" gives "-0125000", inverted to "-9874999".
        PadRight(part, 2 * width, '0');
        if (negative && !part.empty()) {
            part[0] = '-';
            InvertDigits(part);
        }
    } else {
        part.assign(normalized);
    }
    if (!ascending) {
        // Turns the order of bytes 1 to 255 around: '1' (49) becomes 207 and '2' (50) becomes 206.
        for (char& c : part)
            c = static_cast<char>(256 - static_cast<unsigned char>(c));
    }
    return part;
}

}  // namespace kestra::tables

using namespace kestra::tables;

// Returns false only when a board, security or pay condition name cannot be resolved; text then
// stays as typed. Numbers, dates and times are never refused.
bool ParseValueByKind(std::string& text, int decimals, int kind, int width)
{
    const ReferenceLookup* lookup = GetReferenceLookup();
    switch (kind) {
    case kKindInteger:
    case kKindAmount: ParseInteger(text, width); return true;
    case kKindTwoDecimals:
    case kKindPrice:
    case kKindDecimal: ParseFixedPoint(text, kind, decimals, width); return true;
    case kKindDate: ParseDate(text); return true;
    case kKindTime: ParseTime(text); return true;
    case kKindBoard:
        return ParseCode(text, lookup && lookup->DecodeSecboard(), lookup, &ReferenceLookup::BoardCodeByName, 4);
    case kKindSecurity:
        return ParseCode(text, lookup && lookup->DecodeSeccode(), lookup, &ReferenceLookup::SecurityCodeByShortName,
                         12);
    case kKindPayCondition: {
        auto id = lookup ? lookup->PayConditionIdByName(text) : std::nullopt;
        if (!id) return false;
        text = *id;
        return true;
    }
    case kKindMessageType:
        text = std::string(Trim(text));
        for (int i = 0; i < 3; ++i) {
            if (kestra::cp1251::EqualNoCase(text, MessageTypeName(i))) {
                text = std::to_string(i);
                break;
            }
        }
        return true;
    // Enumerations need the column's own data, so CTColumn::ParseValue handles them before calling
    // here.
    case kKindEnumeration: return true;
    default: PadRight(text, width, ' '); return true;
    }
}

// stored must not view out: the date and time branches clear out before they copy from stored.
void FormatValueByKind(int kind, std::string& out, std::string_view stored, int decimals)
{
    const ReferenceLookup* lookup = GetReferenceLookup();
    switch (kind) {
    case kKindInteger:
    case kKindDecimal:
        out.assign(Trim(stored));
        GroupThousands(out);
        return;
    case kKindAmount: DisplayAmount(out, stored); return;
    case kKindTwoDecimals: DisplayImpliedDecimals(out, stored, 2); return;
    case kKindPrice: DisplayImpliedDecimals(out, stored, decimals); return;
    case kKindDate: DisplayDate(out, stored); return;
    case kKindTime: DisplayTime(out, stored); return;
    case kKindBoard:
        if (lookup && lookup->DecodeSecboard()) {
            std::string code(stored);
            AlignLeft(code, 4, ' ');
            auto name = lookup->BoardName(code);
            out = name ? std::move(*name) : std::move(code);
        } else {
            out.assign(stored);
        }
        return;
    case kKindSecurity:
        if (lookup && lookup->DecodeSeccode()) {
            auto name = lookup->SecurityShortName(stored);
            out = name ? std::move(*name) : std::string(stored);
        } else {
            out.assign(stored);
        }
        return;
    case kKindPayCondition: {
        auto name = lookup ? lookup->PayConditionName(stored) : std::nullopt;
        out = name ? std::move(*name) : std::string();
        return;
    }
    case kKindMessageType:
        if (stored.size() == 1 && stored[0] >= '0' && stored[0] <= '3') {
            out = MessageTypeName(stored[0] - '0');
        } else {
            out.clear();
        }
        return;
    // out is left as it was; CTColumn::DecodeValue handles enumerations itself.
    case kKindEnumeration: return;
    default: out.assign(Trim(stored)); return;
    }
}

// Mirrors the digits, '0' to '9' and '1' to '8', so that larger magnitudes sort lower; '-' stays
// as it is. A second call restores the digits.
void InvertDigits(std::string& buffer)
{
    for (char& c : buffer) {
        if (c != '-') c = static_cast<char>(105 - static_cast<unsigned char>(c));
    }
}

int CompareValueKeys(std::string_view a, std::string_view b)
{
    // An empty side makes the two equal, and returning here also guards the reads of a[0] and
    // b[0].
    if (a.empty() || b.empty()) return 0;
    const bool negA = a[0] == '-', negB = b[0] == '-';
    // A negative is less than any value without a minus. Two negatives are compared inverted:
    // "-012" and "-005" become "-987" and "-994", so -12 is the lesser. Both keys must have the
    // same width for this.
    if (negA != negB) return negA ? -1 : 1;
    if (negA) {
        std::string ia(a), ib(b);
        InvertDigits(ia);
        InvertDigits(ib);
        return kestra::cp1251::CompareNoCase(ia, ib);
    }
    return kestra::cp1251::CompareNoCase(a, b);
}

void ReplaceLeadingMinus(std::string& text)
{
    if (!text.empty() && text[0] == '-') text[0] = '0';
}

// ---- The column's conversions ----

bool CTColumn::ParseValue(std::string& text, int decimals) const
{
    if (m_kind == kKindEnumeration) {
        if (!m_enumData) return true;
        const std::string* code = m_enumData->FindCodeByText(text);
        if (!code) return false;
        text = *code;
        return true;
    }
    // A decimal column uses its own count of decimals; other kinds get the one passed in.
    return ParseValueByKind(text, m_kind == kKindDecimal ? m_decimals : decimals, m_kind, m_width);
}

void CTColumn::DecodeValue(std::string& out, std::string_view stored, int decimals) const
{
    if (m_kind == kKindEnumeration) {
        if (!m_enumData) return;
        const std::string* text = m_enumData->FindText(stored);
        out = text ? *text : std::string(stored);
        return;
    }
    FormatValueByKind(m_kind, out, stored, decimals);
}

void CTColumn::FormatValue(std::string& text, bool normalize, int decimals) const
{
    switch (m_kind) {
    case kKindInteger:
    case kKindAmount: PadLeft(text, m_width, '0'); return;
    case kKindTwoDecimals:
    case kKindPrice:
    case kKindDecimal: {
        if (!normalize) {
            PadLeft(text, m_width, '0');
            return;
        }
        double value = ParseDouble(text);
        int d = 2;
        if (m_kind == kKindDecimal) {
            d = m_decimals >= 0 ? m_decimals : DecimalsInText(text);
        } else if (m_kind == kKindPrice) {
            d = decimals < 0 ? 0 : decimals;
            // A price holds its decimals without a point, so scaling makes rows with different
            // decimals comparable: "1250" with 2 and "125" with 1 both stand for 12.5 and, at
            // width 6, both give "0000012500000".
            value /= std::pow(10.0, d);
        }
        // The cap leaves room for the whole digits in NormalizeNumber's buffer of 400 characters.
        text = NormalizeNumber(value, std::min(d, 300), m_width);
        return;
    }
    case kKindDate:
    case kKindTime:
        // A column without a declared width keeps the text rather than losing it.
        if (m_width > 0 && text.size() != static_cast<size_t>(m_width)) AlignLeft(text, m_width, '0');
        if (m_kind == kKindTime && normalize) {
            std::string_view s = text;
            // The time becomes seconds since midnight: "093000" gives 34200, written "034200". The
            // start positions are bounded because substr throws past the end of a short text.
            const int seconds = ParseInt(s.substr(0, 2)) * 3600 +
                                ParseInt(s.substr(std::min<size_t>(2, s.size()), 2)) * 60 +
                                ParseInt(s.substr(std::min<size_t>(4, s.size()), 2));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.6d", seconds);
            text = buf;
        }
        return;
    case kKindEnumeration:
        if (normalize && m_enumData) {
            std::string display;
            DecodeValue(display, text, decimals);
            // The normalized form is the shown text, so order follows what the user sees; padding
            // to the longest text gives shorter ones the same length.
            PadRight(display, m_enumData->GetMaxTextLength(), ' ');
            text = std::move(display);
        }
        return;
    default:
        if (normalize) {
            // DecodeValue needs a separate target, since text is its source. With decoding on,
            // boards and securities are thus compared by name rather than by code.
            std::string display;
            DecodeValue(display, text, decimals);
            text = std::move(display);
        }
        PadRight(text, m_width, ' ');
        return;
    }
}
