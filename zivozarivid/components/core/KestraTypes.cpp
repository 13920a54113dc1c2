/*
 * Turns texts into typed cell values and back, and stores the values in fields and rows. Each
 * SetStr resets its value first, so a text it cannot read leaves the cleared value. Dates and
 * times take one token, choose the positions of the parts by its length and leave the range check
 * to Set. A row keeps its fields in slots that may be empty; the deleter in each slot decides
 * whether the field is freed, and fieldCount_ must follow every change of a slot between empty and
 * filled.
 */
#include "zivozarivid/components/core/KestraTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

// The decimal number at the start of a part; a non-digit ends it early.
unsigned PartNumber(std::string_view token, std::size_t pos, std::size_t len)
{
    if (pos >= token.size()) return 0;
    unsigned v = 0;
    for (std::size_t i = pos; i < pos + len && i < token.size(); ++i) {
        const char c = token[i];
        // A part without a leading digit gives 0, so the month of "2024ab01" is 0 and the date is
        // refused later.
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

// The token that starts after leading blanks and runs to the next blank.
std::string_view FirstToken(const char* text)
{
    if (!text) return {};
    std::string_view s(text);
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    s.remove_prefix(b);
    // With no further space find gives npos and the rest is taken. The view points into the
    // caller's text and must not outlive it.
    return s.substr(0, s.find(' '));
}

std::string Printf(const char* fmt, auto... args)
{
    char buf[64];
    // snprintf returns the length it wanted, not the length written, so each result must fit the
    // buffer. The longest layout used here takes 23 characters with a four-digit year.
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

void TKestraBool::SetStr(const char* text)
{
    Value = false;
    if (!text) return;
    std::string_view head(text);
    // Only the cut text is compared, and as a whole: "yesterday" becomes "yes" and is true, "year"
    // becomes "yea" and is not.
    head = head.substr(0, 3);
    static const std::string kWords[] = {"+", "y", "yes", "tru", W("да"), W("ист"), "1"};
    for (const auto& w : kWords) {
        if (cp1251::EqualNoCase(head, w)) {
            Value = true;
            return;
        }
    }
}

void TKestraInt::SetStr(const char* text)
{
    Value = 0;
    if (!text) return;
    // strtoll skips blanks and takes an optional sign and the digits.
    Value = std::strtoll(text, nullptr, 10);
}

std::string TKestraInt::GetStr() const
{
    // Only kNull prints as empty; 0 prints "0". SetStr reads an empty text as 0, not as kNull.
    if (Value == kNull) return {};
    return std::to_string(Value);
}

bool TKestraDate::IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned TKestraDate::DaysInMonth(unsigned year, unsigned month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    // Months outside 1 to 12 also get 31, so IsValid tests the month before it asks.
    default: return 31;
    }
}

bool TKestraDate::IsValid(unsigned year, unsigned month, unsigned day)
{
    // All zeros stand for no date and pass although the year is below 1800.
    if (year == 0 && month == 0 && day == 0) return true;
    return year >= 1800 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

void TKestraDate::Set(unsigned year, unsigned month, unsigned day)
{
    value_ = 0;
    // 5 March 2024 is packed as 20240305, so comparing the numbers compares the dates.
    if (IsValid(year, month, day)) value_ = year * 10000 + month * 100 + day;
}

void TKestraDate::SetStr(const char* text)
{
    Clear();
    const std::string_view t = FirstToken(text);
    unsigned y = 0, m = 0, d = 0;
    // The length is tested first, which keeps t[2] and t[4] in range. The separator then fixes the
    // order: "05.03.2024" and "03/05/2024" are the same day.
    if (t.size() == 8) {
        y = PartNumber(t, 0, 4), m = PartNumber(t, 4, 2), d = PartNumber(t, 6, 2);
    } else if (t.size() == 10 && t[2] == '.') {
        d = PartNumber(t, 0, 2), m = PartNumber(t, 3, 2), y = PartNumber(t, 6, 4);
    } else if (t.size() == 10 && t[2] == '/') {
        m = PartNumber(t, 0, 2), d = PartNumber(t, 3, 2), y = PartNumber(t, 6, 4);
    } else if (t.size() == 10 && t[4] == '-') {
        y = PartNumber(t, 0, 4), m = PartNumber(t, 5, 2), d = PartNumber(t, 8, 2);
    } else {
        return;
    }
    Set(y, m, d);
}

std::string TKestraDate::GetStr() const
{
    if (value_ == 0) return {};
    return Printf("%02u.%02u.%04u", GetDay(), GetMonth(), GetYear());
}

void TKestraTime::Set(unsigned hour, unsigned minute, unsigned second, unsigned msec)
{
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) return;
    // 13:05:09.250 gives 46800000 + 300000 + 9000 + 250 = 47109250. The largest time, 86399999,
    // fits 32 bits.
    value_ = hour * 3600000 + minute * 60000 + second * 1000 + msec;
}

void TKestraTime::SetStr(const char* text)
{
    Clear();
    const std::string_view t = FirstToken(text);
    // Position of the hour's end (its digit count), minute, second, msec.
    struct Layout {
        std::size_t hourLen, minute, second, msec;
    };
    Layout l{};
    bool ms = false;
    // The length tells the layouts apart: 7 characters are "9:30:15", 9 are "093015250", 12 are
    // "09:30:15.250". Only 8 is shared, by "09:30:15" and "93015250", so the colon decides.
    switch (t.size()) {
    case 5: l = {1, 1, 3, 0}; break;
    case 6: l = {2, 2, 4, 0}; break;
    case 7: l = {1, 2, 5, 0}; break;
    case 8:
        if (t[2] == ':') {
            l = {2, 3, 6, 0};
        } else {
            l = {1, 1, 3, 5};
            ms = true;
        }
        break;
    case 9: l = {2, 2, 4, 6}, ms = true; break;
    case 11: l = {1, 2, 5, 8}, ms = true; break;
    case 12: l = {2, 3, 6, 9}, ms = true; break;
    default: return;
    }
    Set(PartNumber(t, 0, l.hourLen), PartNumber(t, l.minute, 2), PartNumber(t, l.second, 2),
        ms ? PartNumber(t, l.msec, 3) : 0);
}

std::string TKestraTime::GetStr() const
{
    // Midnight is stored as 0 as well, so it prints as empty.
    if (value_ == 0) return {};
    return Printf("%02u:%02u:%02u", GetHour(), GetMinute(), GetSecond());
}

void TKestraDateTime::SetStr(const char* text)
{
    Clear();
    if (!text || !*text) return;
    std::string_view s(text);
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return;
    s.remove_prefix(b);
    const auto e = s.find(' ');
    // The copy gives SetStr the terminating zero that a piece of a view lacks.
    Date.SetStr(std::string(s.substr(0, e)).c_str());
    // A text with a date alone leaves the time at 0.
    if (e == std::string_view::npos) return;
    s.remove_prefix(e);
    b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return;
    s.remove_prefix(b);
    Time.SetStr(std::string(s.substr(0, s.find(' '))).c_str());
}

std::string TKestraDateTime::Format(int code) const
{
    const unsigned d = Date.GetDay(), m = Date.GetMonth(), y = Date.GetYear();
    const unsigned h = Time.GetHour(), n = Time.GetMinute(), s = Time.GetSecond(), ms = Time.GetMSec();
    // There is no test for an empty value here: a cleared date-time prints as "00.00.0000
    // 00:00:00", while the GetStr of a lone date or time returns an empty text.
    switch (code) {
    case 1: return Printf("%02u.%02u.%04u %02u:%02u", d, m, y, h, n);
    case 2: return Printf("%02u.%02u.%04u %02u:%02u:%02u.%03u", d, m, y, h, n, s, ms);
    case 10: return Printf("%02u/%02u/%04u %02u:%02u:%02u", m, d, y, h, n, s);
    case 11: return Printf("%02u/%02u/%04u %02u:%02u", m, d, y, h, n);
    case 12: return Printf("%02u/%02u/%04u %02u:%02u:%02u.%03u", m, d, y, h, n, s, ms);
    case 20: return Printf("%04u-%02u-%02u %02u:%02u:%02u", y, m, d, h, n, s);
    case 21: return Printf("%04u-%02u-%02u %02u:%02u", y, m, d, h, n);
    case 22: return Printf("%04u-%02u-%02u %02u:%02u:%02u.%03u", y, m, d, h, n, s, ms);
    default: return Printf("%02u.%02u.%04u %02u:%02u:%02u", d, m, y, h, n, s);
    }
}

void TKestraField::Attach(std::unique_ptr<TKestraType> value)
{
    ClearValue();
    value_ = std::move(value);
    // Attaching null leaves the field unset.
    set_ = value_ != nullptr;
}

std::string TKestraField::GetStr() const { return value_ && set_ ? value_->GetStr() : std::string(); }

void TKestraField::ClearValue()
{
    if (value_) value_->Clear();
    value_.reset();
    set_ = false;
}

TKestraRow::TKestraRow(int size, int capacity, bool notOwning) : capacity_(capacity), notOwning_(notOwning)
{
    // A size above the capacity is refused by SetCount, and the row then starts with no slots.
    SetCount(size);
}

TKestraField& TKestraRow::Field(int index)
{
    // Growing leaves the slots in between empty: Field(5) on an empty owning row makes six slots
    // but one field.
    if (index < 0 || (index >= Size() && !SetCount(index + 1))) throw std::runtime_error(kIndexOutOfBounds);
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    if (!slot) {
        // This throws a const char*, which a handler for std::exception does not catch. An index
        // past the end has already grown the row by then.
        if (notOwning_) throw kNullElement;
        slot = Slot(new TKestraField, SlotDeleter{true});
        ++fieldCount_;
    }
    return *slot;
}

TKestraField* TKestraRow::GetField(int index) const
{
    if (index < 0 || index >= Size()) return nullptr;
    return slots_[static_cast<std::size_t>(index)].get();
}

bool TKestraRow::SetCount(int n)
{
    if (n == Size()) return true;
    if (n <= 0) {
        Clear();
        return true;
    }
    if (n > capacity_) return false;
    // Fields about to be cut off are counted out first, since resize destroys their slots. When
    // growing, the loop does not run.
    for (std::size_t i = static_cast<std::size_t>(n); i < slots_.size(); ++i)
        if (slots_[i]) --fieldCount_;
    slots_.resize(static_cast<std::size_t>(n));
    return true;
}

void TKestraRow::Clear()
{
    slots_.clear();
    fieldCount_ = 0;
}

void TKestraRow::PutField(int index, TKestraField* field)
{
    // When this throws, the row has not taken the field and the caller still holds it.
    if (index < 0 || (index >= Size() && !SetCount(index + 1))) throw std::runtime_error(kIndexOutOfBounds);
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    if (slot) --fieldCount_;
    // The assignment disposes of the old field under its own deleter before the new one applies. A
    // null field just empties the slot.
    slot = Slot(field, SlotDeleter{!notOwning_});
    if (field) ++fieldCount_;
}

}  // namespace kestra::components
