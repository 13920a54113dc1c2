#include "terminal/core/StoredSettings.h"

#include "platform/Cp1251.h"
#include "platform/Saturate.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/StrUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestra {

namespace {

std::string_view Stripped(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number written in decimal digits, with a sign at most.
StoredValue ReadWhole(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty()) return {0, StoredRead::NotNumber};
    for (const char c : digits)
        if (!IsDigit(c)) return {0, StoredRead::NotNumber};
    if (text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) return {0, StoredRead::OutOfRange};
    if (ec != std::errc() || end != text.data() + text.size()) return {0, StoredRead::NotNumber};
    return {static_cast<double>(value), StoredRead::Taken};
}

// A real number as the program writes it: digits with '.' as the decimal
// point, an exponent allowed; no "inf", "nan" or hexadecimal form.
StoredValue ReadReal(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') body.remove_prefix(1);
    if (body.empty() || !(IsDigit(body.front()) || body.front() == '.')) return {0, StoredRead::NotNumber};
    for (const char c : body)
        if (!IsDigit(c) && c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+') return {0, StoredRead::NotNumber};
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return {0, StoredRead::OutOfRange};
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return {0, StoredRead::NotNumber};
    return {value, StoredRead::Taken};
}

// A limit or default in the units the file keeps: seconds for Seconds.
std::string StoredUnits(const StoredSetting& setting, double value)
{
    char buf[64];
    const double shown = setting.type == SettingType::Seconds ? value / 1000.0 : value;
    std::snprintf(buf, sizeof buf, "%.15g", shown);
    return buf;
}

// The stored text as the journal shows it: control bytes as '?', and a long
// text only by its beginning (the file keeps it whole).
std::string Shown(const std::string& text)
{
    constexpr std::size_t kShown = 64;
    std::string out;
    for (const char c : text.substr(0, kShown)) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x20 || b == 0x7F || b == 0x98 ? '?' : c;
    }
    if (text.size() > kShown) out += "...";
    return out;
}

}  // namespace

StoredValue ReadStoredValue(const StoredSetting& setting, const std::string* text)
{
    if (!text) return {setting.def, StoredRead::Missing};
    const std::string_view stripped = Stripped(*text);
    StoredValue read = setting.type == SettingType::Seconds || setting.type == SettingType::Real ? ReadReal(stripped)
                                                                                                 : ReadWhole(stripped);
    if (read.how == StoredRead::Taken && setting.type == SettingType::Seconds) {
        // Seconds kept in milliseconds. The limits hold the value as written,
        // before it is rounded to a millisecond: a negative period, or one
        // just beyond the last, never rounds into them. A period that is not
        // 0 but rounds to 0 would mean "no period" (0), which it does not say.
        const double exact = read.value * 1000;
        const double rounded = std::trunc(exact + 0.5);
        if (exact < setting.min || exact > setting.max)
            read.how = StoredRead::OutOfRange;
        else if (rounded == 0 && exact != 0)
            read.how = StoredRead::RoundsToOff;
        else
            read.value = rounded;
    }
    if (read.how == StoredRead::Taken && read.value == setting.def) return read;
    if (read.how == StoredRead::Taken && (read.value < setting.min || read.value > setting.max))
        read.how = StoredRead::OutOfRange;
    if (read.how != StoredRead::Taken) read.value = setting.def;
    return read;
}

std::string FormatStoredValue(const StoredSetting& setting, double value)
{
    switch (setting.type) {
    case SettingType::Flag: return value != 0 ? "1" : "0";
    case SettingType::Integer: return std::to_string(TruncToInt64(value));
    case SettingType::Seconds: return FormatStr("%.3lf", value / 1000.0);
    case SettingType::Real: return FormatStr("%f", value);
    }
    return {};
}

namespace {

// The words every note begins with: the stored text, its key and section.
std::string NoteStart(std::string_view section, std::string_view key, const std::string& text)
{
    // A window's section name joins its parts with a control byte that a
    // text editor does not show; the journal names the section as the
    // trader sees it in the file.
    std::string shownSection;
    for (const char c : section)
        if (static_cast<unsigned char>(c) >= 0x20) shownSection += c;
    return W("Настройки: значение \"") + Shown(text) + W("\" параметра ") + std::string(key) + " [" + shownSection +
           "] ";
}

// What is wrong with the stored text, in the words every note begins with.
std::string UntakenText(std::string_view section, const StoredSetting& setting, const std::string& text, StoredRead how)
{
    std::string note = NoteStart(section, setting.key, text);
    if (how == StoredRead::OutOfRange)
        note +=
            W("вне пределов от ") + StoredUnits(setting, setting.min) + W(" до ") + StoredUnits(setting, setting.max);
    else if (how == StoredRead::RoundsToOff)
        note += W("округляется до 0 мс, а 0 мс означает \"Не обновлять\"");
    else
        note += W("не является числом");
    return note;
}

}  // namespace

std::string StoredTextNote(std::string_view section, std::string_view key, const std::string& text,
                           std::string_view why)
{
    return NoteStart(section, key, text) + std::string(why);
}

std::string StoredEntryNote(std::string_view section, const StoredSetting& setting, const std::string& text,
                            StoredRead how)
{
    return UntakenText(section, setting, text, how) + W(", запись пропущена");
}

std::string StoredValueNote(std::string_view section, const StoredSetting& setting, const std::string& text,
                            StoredRead how)
{
    const std::string note = UntakenText(section, setting, text, how);
    // A setting whose default is another's value (the session's own timeout) keeps that value.
    if (std::isnan(setting.def)) return note + W(", оставлено текущее значение");
    return note + W(", взято значение по умолчанию ") + StoredUnits(setting, setting.def);
}

double StoredValueReader::Read(const StoredSetting& setting)
{
    const std::string* text = nullptr;
    std::string_view section = ownName_;
    for (const auto& [values, name] :
         {std::pair{own_, std::string_view(ownName_)}, std::pair{fallback_, std::string_view(fallbackName_)}}) {
        if (!values) continue;
        const auto it = values->values.find(setting.key);
        if (it == values->values.end()) continue;
        text = &it->second;
        section = name;
        break;
    }
    return text ? ReadStoredValue(setting, *text, section, &notes_).value : setting.def;
}

StoredValue ReadStoredValue(const StoredSetting& setting, const std::string& text, std::string_view section,
                            std::vector<std::string>* notes)
{
    const StoredValue read = ReadStoredValue(setting, &text);
    if (notes && Untaken(read.how)) notes->push_back(StoredValueNote(section, setting, text, read.how));
    return read;
}

}  // namespace kestra
