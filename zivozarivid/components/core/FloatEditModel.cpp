/*
 * Every change to the number or its text ends in SetStringValue, which either refuses the
 * candidate or stores text, caret and value together. Typing, pasting and erasing first ask
 * VirtualPaste for the candidate text and caret; the arrows format a new number instead. Setters
 * for digits, limits and trailing zeros pass the present text through the same step again, so a
 * new rule takes effect at once. A handler of OnChange therefore sees text and number already
 * agreeing.
 */
#include "zivozarivid/components/core/FloatEditModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "zivozarivid/components/core/NumberText.h"

namespace kestra::components {
namespace {

bool IsPoint(char c) { return c == '.' || c == ','; }

// The text as a number; the separator may be either character.
std::optional<long double> ReadNumber(std::string s)
{
    // std::from_chars accepts only "." as the decimal point, whatever the locale.
    std::replace(s.begin(), s.end(), ',', '.');
    long double v = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v, std::chars_format::fixed);
    // The whole text must be consumed: "1.5x" stops early and a lone "-" fails, and both give
    // nullopt.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

}  // namespace

FloatEditModel::FloatEditModel(char separator) : separator_(separator) {}

void FloatEditModel::SetSelection(int start, int length)
{
    const int n = static_cast<int>(text_.size());
    // The start is limited first, so start plus length stays inside the text; VirtualPaste uses
    // both as positions without checking again.
    selStart_ = std::clamp(start, 0, n);
    selLength_ = std::clamp(length, 0, n - selStart_);
}

bool FloatEditModel::SetStringValue(std::string_view text, std::optional<int> caret, std::optional<int> inserted)
{
    // The caret ends after the inserted characters; the completions and limits below override it
    // when they rewrite the text.
    int k = caret.value_or(selStart_) + inserted.value_or(0);
    const char other = separator_ == '.' ? ',' : '.';
    std::string s(text);
    std::replace(s.begin(), s.end(), other, separator_);
    if (!CheckStrFloat(s, separator_)) return false;

    // Completion of the partial forms typing passes through.
    const std::string zero{'0', separator_, '0'};
    if (s.empty()) {
        s = zero;
        k = 1;
    }
    // ".5" becomes "0.5" with the caret before the point, ready for the whole part.
    if (s.front() == separator_) {
        s = '0' + s;
        k = 1;
    }
    if (s.back() == separator_) {
        s += '0';
        k = static_cast<int>(s.size());
    }
    // "-.5" becomes "-0.5", while "-.0" has only zeros after the point and becomes plain "0.0".
    if (s.size() >= 2 && s[0] == '-' && s[1] == separator_) {
        s = "-0" + s.substr(1);
        const auto point = s.find(separator_);
        if (s.find_first_not_of('0', point + 1) == std::string::npos) {
            s = zero;
            k = 1;
        }
    }
    // A lone "-" (left by erasing the digits after it) is not a number yet.
    const auto read = ReadNumber(s);
    if (!read) return false;
    long double v = *read;
    // A tenth of the last shown digit: with one digit this is 0.01, so smaller differences count
    // as no change.
    const long double eps = 1.0L / std::pow(10.0L, digits_ + 1);

    if (useMin_ && v < minValue_) {
        v = minValue_;
        k = 0;
    }
    // The upper limit is applied last, so it wins if the lower limit is the greater of the two.
    if (useMax_ && v > maxValue_) {
        v = maxValue_;
        k = 0;
    }
    // Rounds to the shown digits: with two digits 1.236 / 0.01 is 123.6, which rounds to 124 and
    // gives 1.24.
    const double f = std::pow(10.0, -digits_);
    v = std::nearbyint(v / f) * f;
    if (v == 0) v = 0;  // never show "-0.0"
    s = FloatToStrDigits(v, digits_);
    std::replace(s.begin(), s.end(), ',', '.');
    // Drops trailing zeros but keeps one decimal: "1.50" shows as "1.5" and "2.00" as "2.0".
    if (!zeroPart_ && s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s += '0';
    }

    text_ = s;
    selStart_ = std::clamp(k, 0, static_cast<int>(text_.size()));
    selLength_ = 0;
    if (std::fabs(v - value_) > eps) {
        value_ = v;
        if (OnChange) OnChange();
    }
    return true;
}

void FloatEditModel::VirtualPaste(std::string_view s, int& caret, std::string& result, int& inserted) const
{
    const int c = selStart_;
    const int len = selLength_;
    const int n = static_cast<int>(s.size());
    const bool backspace = n == 1 && s[0] == kBackspace;
    const bool erase = n == 1 && s[0] == kForwardDelete;
    result = text_;
    caret = c;
    inserted = len;
    const auto at = static_cast<std::size_t>(c);

    if (len > 0) {
        if (backspace || erase) {
            result.erase(at, static_cast<std::size_t>(len));
            inserted = 0;
        } else {
            result.replace(at, static_cast<std::size_t>(len), s);
            inserted = n;
        }
        return;
    }
    if (backspace) {
        if (c > 0) {
            // Backspace steps over the point without erasing it, so the whole and decimal parts
            // never run together.
            if (result[at - 1] != '.') result.erase(at - 1, 1);
            caret = c - 1;
        }
        return;
    }
    if (erase) {
        if (!result.empty() && at < result.size()) {
            if (IsPoint(result[at]))
                caret = c + 1;
            else
                result.erase(at, 1);
        }
        return;
    }
    // A digit typed after a lone leading zero replaces it: "0.0" with the caret at 1 and "5" gives
    // "5.0", not "05.0". The caret stays put because the length is unchanged.
    const bool loneZero = c > 0 && n == 1 && result[at - 1] == '0' && (c == 1 || (c == 2 && result[0] == '-'));
    if (loneZero) {
        result.replace(at - 1, 1, s);
        return;
    }
    result.insert(at, s);
    inserted = n;
}

bool FloatEditModel::TryPasteString(std::string_view s)
{
    if (s == "-") return true;
    int caret = 0;
    int inserted = 0;
    std::string result;
    VirtualPaste(s, caret, result, inserted);
    return SetStringValue(result, caret, inserted);
}

void FloatEditModel::SetCurrentTextValue() { SetStringValue(text_, selStart_ + selLength_); }

void FloatEditModel::SetValue(long double x) { SetStringValue(FloatToStrDigits(x, digits_), selStart_); }

void FloatEditModel::SetDigits(int digits)
{
    digits_ = std::clamp(digits, 0, 15);
    SetCurrentTextValue();
}

void FloatEditModel::SetZeroPart(bool on)
{
    zeroPart_ = on;
    SetCurrentTextValue();
}

void FloatEditModel::SetMinValue(double v)
{
    minValue_ = v;
    SetCurrentTextValue();
}

void FloatEditModel::SetMaxValue(double v)
{
    maxValue_ = v;
    SetCurrentTextValue();
}

void FloatEditModel::SetUseMinValue(bool on)
{
    useMin_ = on;
    // Switching a limit off needs no new pass, as the present text already meets the looser rule.
    if (on) SetCurrentTextValue();
}

void FloatEditModel::SetUseMaxValue(bool on)
{
    useMax_ = on;
    if (on) SetCurrentTextValue();
}

void FloatEditModel::TypeChar(char c)
{
    // A read-only edit takes no typing (the buttons and cut/paste already
    // refuse it).
    if (readOnly_) return;
    const bool allowed = (c >= '0' && c <= '9') || c == '-' || IsPoint(c) || c == kBackspace;
    if (!allowed) return;
    const auto point = text_.find('.');
    const int len = static_cast<int>(text_.size());
    // At the end of a full decimal part a further character is dropped; otherwise "0.5" plus "7"
    // would be rounded to 0.6.
    if (point != std::string::npos && selStart_ == len && selLength_ == 0 &&
        len == static_cast<int>(point) + 1 + digits_ && c != kBackspace)
        return;
    TryPasteString(std::string_view(&c, 1));
}

bool FloatEditModel::UpClick()
{
    if (readOnly_) return false;
    SetValue(value_ + increment_);
    return true;
}

bool FloatEditModel::DownClick()
{
    if (readOnly_) return false;
    SetValue(value_ - increment_);
    return true;
}

std::optional<std::string> FloatEditModel::Cut()
{
    if (!editorEnabled_ || readOnly_ || selLength_ == 0) return std::nullopt;
    std::string taken = text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
    // Erasing goes through the usual path, so with default settings cutting the whole text leaves
    // "0.0", not an empty edit.
    TryPasteString(std::string_view(&kBackspace, 1));
    return taken;
}

void FloatEditModel::Paste(std::string_view clipboard)
{
    if (!editorEnabled_ || readOnly_ || clipboard.empty()) return;
    TryPasteString(clipboard);
}

}  // namespace kestra::components
