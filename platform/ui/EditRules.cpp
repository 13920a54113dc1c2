/*
 * Works out what an edit shows after a key, as functions from the state before to an outcome, with
 * nothing kept between calls. InsertChar makes the plain change; the number and time rules judge
 * the key, insert it through InsertChar and then rewrite the text into their own form. WithinLimit
 * runs after a rule and can only turn its acceptance into a refusal. PasteThrough sends a text
 * through a rule and WithinLimit, the state after one character being the input for the next.
 * Combo completion stands apart and works on text that already includes the keystroke.
 */
#include "platform/ui/EditRules.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include <algorithm>

namespace kestra {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// 1-based position of the first '.' plus that of the first ',' (0 when absent).
int SeparatorPosition(std::string_view t)
{
    // The sum is a position only while at most one of the two signs is present: "12,5" gives 0 +
    // 3. NumEditKey lets a separator in only when this is 0.
    const auto p = t.find('.'), q = t.find(',');
    return (p == std::string_view::npos ? 0 : static_cast<int>(p) + 1) +
           (q == std::string_view::npos ? 0 : static_cast<int>(q) + 1);
}

// The whole number `text` begins with, written without leading zeros ("007"
// and "7." are "7", "" is "0"). It is read from the digits, not through a
// double, which keeps only 15 of them: a 17-digit limit stays the number typed.
// Text that is more than digits before a separator (an exponent, a fraction)
// is rounded by its value.
std::string WholeNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t first = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const std::string_view digits = text.substr(first, i - first);
    const std::string_view rest = text.substr(i);
    // Only a point starts a fraction here, so "7.5" is rounded by value while "7,5" stops at the
    // comma and gives "7".
    const bool fraction = rest.size() > 1 && rest[0] == '.' && IsDigit(rest[1]);
    const bool exponent = !rest.empty() && (rest[0] == 'e' || rest[0] == 'E');
    if (digits.empty() || fraction || exponent) return TrimRight(FormatStr("%.f", AtoF(text)));
    const std::size_t significant = digits.find_first_not_of('0');
    std::string out = negative ? "-" : "";
    out.append(significant == std::string_view::npos ? std::string_view("0") : digits.substr(significant));
    return out;
}

void ClampSelection(EditState& s)
{
    // The start is clamped first because it is the lower bound for the end. A reversed selection
    // of 5 to 2 becomes a caret at 5.
    const int n = static_cast<int>(s.text.size());
    s.selStart = std::clamp(s.selStart, 0, n);
    s.selEnd = std::clamp(s.selEnd, s.selStart, n);
}

KeyOutcome Refuse(const EditState& before, bool beep) { return {false, beep, before}; }

// The text with a leading minus when asked.
std::string WithSign(bool negative, std::string_view body)
{
    std::string r;
    r.reserve(body.size() + 1);
    if (negative) r.push_back('-');
    r.append(body);
    return r;
}

// Digit groups out: a value shown as "1 234 567.89" is the number
// 1234567.89, as the transaction builder reads it, and the caret stays
// between the same characters.
void DropGroupBlanks(EditState& s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\''; };
    const auto before = [&](int at) {
        return static_cast<int>(std::count_if(s.text.begin(), s.text.begin() + at, isBlank));
    };
    // The positions must lie inside the text before blanks are counted up to them, and the
    // counting must come before the erase. With the caret after "1 234", one blank precedes it, so
    // 5 becomes 4.
    ClampSelection(s);
    s.selStart -= before(s.selStart);
    s.selEnd -= before(s.selEnd);
    std::erase_if(s.text, isBlank);
}

void NormaliseNumber(EditState& s, const NumEditOptions& o)
{
    DropGroupBlanks(s);
    const int selStart = s.selStart, selEnd = s.selEnd;
    bool negative = false;
    std::string text = s.text;
    if (o.allowMinus) {
        negative = !text.empty() && text[0] == '-';
        std::erase(text, '-');
    }
    const int sep = SeparatorPosition(text);
    bool caretToEnd = false;
    std::string body;
    if (sep == 0) {
        if (AtoF(text) != 0) {
            // Whole digits leave room for the decimals. With 9 digits and 2 decimals, backspacing
            // the point out of "1234567.89" gives "123456789", which is cut to "1234567".
            if (o.realMode)
                text.resize(std::min(text.size(), static_cast<std::size_t>(std::max(o.maxDigits - o.decimals, 0))));
            body = WholeNumber(text);
        } else {
            caretToEnd = true;
            // An empty text stays empty, a lone minus stays alone.
            if (!text.empty()) body.push_back('0');
        }
    } else {
        // The separator goes to WholeNumber with the digits and is then put back as typed. Extra
        // decimals are cut, not rounded: "1.239" with 2 decimals becomes "1.23". A leading
        // separator gains a zero, "." becoming "0.", so the old caret would fall before the
        // separator and is moved to the end.
        const std::size_t at = static_cast<std::size_t>(sep - 1);
        std::string_view fraction = std::string_view(text).substr(at + 1);
        fraction = fraction.substr(0, static_cast<std::size_t>(std::max(o.decimals, 0)));
        caretToEnd = sep == 1;
        body = WholeNumber(std::string_view(text).substr(0, at + 1));
        body.push_back(text[at]);
        body.append(fraction);
    }
    s.text = WithSign(negative, body);
    if (caretToEnd) {
        s.selStart = s.selEnd = static_cast<int>(s.text.size());
    } else {
        // Dropped leading zeros shorten the text, so the old caret can lie past its end: "05" with
        // the caret at 2 becomes "5" with the caret at 1.
        s.selStart = selStart;
        s.selEnd = selEnd;
        ClampSelection(s);
    }
}

}  // namespace

EditState InsertChar(const EditState& before, char c)
{
    EditState s = before;
    ClampSelection(s);
    // Backspace with a caret at the start changes nothing; otherwise a bare caret is widened to
    // the character before it, so both cases share one erase.
    if (c == kBackspace) {
        if (s.selStart == s.selEnd) {
            if (s.selStart == 0) return s;
            --s.selStart;
        }
        s.text.erase(static_cast<std::size_t>(s.selStart), static_cast<std::size_t>(s.selEnd - s.selStart));
        s.selEnd = s.selStart;
        return s;
    }
    s.text.replace(static_cast<std::size_t>(s.selStart), static_cast<std::size_t>(s.selEnd - s.selStart), 1, c);
    s.selStart = s.selEnd = s.selStart + 1;
    return s;
}

KeyOutcome WithinLimit(const EditState& before, char c, const KeyOutcome& ruled, int limit)
{
    if (!ruled.accepted || c == kBackspace || limit <= 0) return ruled;
    const auto fits = [limit](const EditState& s) { return s.text.size() <= static_cast<std::size_t>(limit); };
    // Both texts must fit, since a rule can shorten or lengthen what was typed. At limit 9, a
    // digit added to "1 234 567" is refused though the number rule would drop the blanks and leave
    // 8 characters.
    if (fits(InsertChar(before, c)) && fits(ruled.state)) return ruled;
    return {false, ruled.beep, before};
}

KeyOutcome PasteThrough(const EditState& before, std::string_view text,
                        const std::function<KeyOutcome(const EditState&, char)>& rule, int limit,
                        const std::function<bool(char)>& passedOver)
{
    EditState s = before;
    bool changed = false;
    for (char c : text) {
        if (passedOver && passedOver(c)) continue;
        // No key types a control character, and backspace is no text.
        if (static_cast<unsigned char>(c) < 0x20) return Refuse(before, true);
        // The rule and the limit both judge the state built so far, while `before` stays untouched
        // for a refusal midway: "12x" in a number edit restores the text held before the "1".
        const KeyOutcome out = WithinLimit(s, c, rule(s, c), limit);
        if (!out.accepted) return Refuse(before, true);
        s = out.state;
        changed = true;
    }
    // An empty text, or one made only of passed-over characters, is not accepted but does not beep
    // either.
    return {changed, false, changed ? s : before};
}

KeyOutcome NumEditKey(const EditState& before, char c, const NumEditOptions& o)
{
    // A key typed over a selection replaces it: the key is judged by the text
    // it would make, that is by the text without the selection, the caret
    // where the selection began. A full edit takes a new value typed over
    // its selected text.
    EditState judged = before;
    ClampSelection(judged);
    if (c != kBackspace && judged.selStart != judged.selEnd) {
        judged.text.erase(static_cast<std::size_t>(judged.selStart),
                          static_cast<std::size_t>(judged.selEnd - judged.selStart));
        judged.selEnd = judged.selStart;
    }
    const std::string& t = judged.text;
    const int sep = SeparatorPosition(t);
    const bool isSeparator = c == '.' || c == ',';
    std::string allowed = "0123456789";
    if (isSeparator && sep == 0 && o.realMode) allowed += ".,";
    bool checkAllowed = true;
    if (o.allowMinus && c == '-') {
        // A second minus or one away from the start is refused silently. Because the selection is
        // already out of `judged`, a minus typed over a fully selected "-5" passes.
        if (judged.selStart != 0 || (!t.empty() && t[0] == '-')) return Refuse(before, false);
        allowed += '-';
    } else if (c == kBackspace) {
        checkAllowed = false;
    }
    if (checkAllowed && allowed.find(c) == std::string::npos) return Refuse(before, true);

    const bool caret = judged.selStart == judged.selEnd;
    if (sep > 0 && c != kBackspace) {
        const int fraction = static_cast<int>(t.size()) - sep;
        // Full decimals block only keys at or after the separator. In "1.25" with 2 decimals, a
        // caret before the point can still take a digit, subject to the digit count below.
        if (fraction >= o.decimals && caret && judged.selStart >= sep) return Refuse(before, true);
    }
    // The count reserves every decimal place, used or not. With 9 digits and 2 decimals, "1234567"
    // counts as 9 and refuses another digit, but a separator counts one less and passes. A digit
    // typed after the separator also counts one less, as it fills a reserved place.
    if (o.realMode && c != kBackspace) {
        int digits = 0;
        if (sep > 0)
            digits = (sep - 1) + o.decimals - (judged.selStart >= sep ? 1 : 0);
        else
            digits = static_cast<int>(t.size()) + o.decimals - (isSeparator ? 1 : 0);
        if (digits >= o.maxDigits) return Refuse(before, true);
    }

    // For a typed character the selection is already gone from `judged`; for backspace it is still
    // there and InsertChar removes it.
    KeyOutcome out{true, false, InsertChar(judged, c)};
    if (!o.readOnly) NormaliseNumber(out.state, o);
    return out;
}

std::string FormatNumEditValue(double value, int decimals, bool groupDigits)
{
    std::string text = FormatStr("%.*f", std::max(decimals, 0), value);
    return groupDigits ? GroupThousands(text) : text;
}

KeyOutcome DateEditKey(const EditState& before, char c)
{
    // Backspace does not regroup the text, so colons may be missing until the next digit rebuilds
    // it.
    if (c == kBackspace) return {true, false, InsertChar(before, c)};
    if (!IsDigit(c)) return Refuse(before, false);
    EditState s = InsertChar(before, c);
    std::string digits = s.text;
    std::erase(digits, ':');
    // Digits are regrouped in twos and those past the sixth fall off: 9 typed at the start of
    // "12:34:56" gives "91:23:45". Missing groups stay empty, so a first "1" gives "1::".
    auto group = [&](std::size_t from) { return from < digits.size() ? digits.substr(from, 2) : std::string(); };
    std::string rebuilt = group(0);
    rebuilt.push_back(':');
    rebuilt.append(group(2));
    rebuilt.push_back(':');
    rebuilt.append(group(4));
    s.text = std::move(rebuilt);
    const int caretBefore = s.selStart;
    // A digit that completes a pair carries the caret over the colon: after "12" it moves from 2
    // to 3, ready for the next pair.
    if (caretBefore == 2 || caretBefore == 5)
        s.selStart = s.selEnd = s.selEnd + 1;
    else if (caretBefore == 3 || caretBefore == 6)
        s.selStart = s.selEnd = s.selEnd + 2;
    // A digit typed at the end of a full time puts the caret at 9, past the 8 characters left
    // after regrouping.
    ClampSelection(s);
    return {true, false, s};
}

bool PwdEditAccepts(char c)
{
    return c == kBackspace || IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Completion CompleteComboText(const std::vector<std::string>& items, const EditState& typed)
{
    const std::string prefix = cp1251::Upper(typed.text);
    // An empty prefix would match the first item, so clearing the edit must stop here.
    if (prefix.empty()) return {-1, typed};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].size() < prefix.size() || cp1251::Upper(items[i].substr(0, prefix.size())) != prefix) continue;
        Completion c;
        c.index = static_cast<int>(i);
        c.state.text = items[i];
        const int typedLength = static_cast<int>(typed.text.size());
        if (typed.selEnd < typedLength) {
            c.state.selStart = typed.selStart;
            c.state.selEnd = typed.selEnd;
        } else {
            // Typing "us" with an item "USDRUB" shows the item in its own case with 2 to 6
            // selected, so the next key replaces the suggested tail.
            c.state.selStart = typedLength;
            c.state.selEnd = static_cast<int>(items[i].size());
        }
        return c;
    }
    return {-1, typed};
}

}  // namespace kestra
