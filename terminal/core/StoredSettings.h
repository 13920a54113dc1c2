// The one reader of a stored number. Each setting has one row: its key, its
// type, the limits the page that edits it checks and its default. The row
// serves the page (its limits) and the store (its reading and its writing),
// so a value the page would refuse is never taken from a file either: a
// stored text that is not wholly a number of the setting's type, or lies
// outside its limits, is named once and the default is taken in its place.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct IniSection;

namespace kestra {

enum class SettingType {
    Flag,     // "0" or "1"
    Integer,  // a whole number written "%d"
    Seconds,  // seconds written "%.3lf", held in milliseconds (x 1000 + 0.5, truncated); 0 is "Не обновлять"
    Real,     // a real number written "%f"
};

// One stored setting. Limits and default are in the units the program holds
// (milliseconds for Seconds). The default may lie outside the limits where
// the setting's Part gives such a default ("SpeedIndMax" 0): it is taken
// silently, as when the key is missing.
struct StoredSetting {
    std::string_view key;
    SettingType type;
    double min;
    double max;
    double def;
    // A limit a page shows in its message (its controls take whole numbers).
    constexpr int Min() const { return static_cast<int>(min); }
    constexpr int Max() const { return static_cast<int>(max); }
};

// An on/off setting.
constexpr StoredSetting FlagSetting(std::string_view key, bool def)
{
    return {key, SettingType::Flag, 0, 1, def ? 1.0 : 0.0};
}

enum class StoredRead {
    Missing,      // no such key: the default
    Taken,        // the stored value
    NotNumber,    // the default in its place
    OutOfRange,   // the default in its place
    RoundsToOff,  // seconds that are not 0 but round to 0 ms, which means "Не обновлять": the default
};

struct StoredValue {
    double value = 0;
    StoredRead how = StoredRead::Missing;
};

// Reads the stored text (null: the key is missing). Blanks and tabs around
// the text are no part of it; the number must be the whole rest ("12abc",
// "1,5" and "" are not numbers; a number too large for any limit is out of
// range).
StoredValue ReadStoredValue(const StoredSetting& setting, const std::string* text);
// Reads a stored text of section `section` the same way; when it is not
// taken, its words (`StoredValueNote`) go to `notes`, when given.
StoredValue ReadStoredValue(const StoredSetting& setting, const std::string& text, std::string_view section,
                            std::vector<std::string>* notes);
// Whether the stored text was there but not taken.
constexpr bool Untaken(StoredRead how) { return how != StoredRead::Missing && how != StoredRead::Taken; }
// The text the setting is written as.
std::string FormatStoredValue(const StoredSetting& setting, double value);
// The journal's words for a stored text that was not taken, in section `section`.
std::string StoredValueNote(std::string_view section, const StoredSetting& setting, const std::string& text,
                            StoredRead how);
// The journal's words for a stored text of key `key` in section `section`
// that was not taken, `why` saying why and what stands in its place.
std::string StoredTextNote(std::string_view section, std::string_view key, const std::string& text,
                           std::string_view why);
// The journal's words for an entry of a stored list (a sort column, an
// exported column) that was not taken: the entry is left out and the list's
// others stay.
std::string StoredEntryNote(std::string_view section, const StoredSetting& setting, const std::string& text,
                            StoredRead how);

// Reads the settings of a key's own section, then of its fallback section,
// and keeps the words for each stored text it did not take.
class StoredValueReader {
public:
    StoredValueReader(const IniSection* own, std::string_view ownName, const IniSection* fallback = nullptr,
                      std::string_view fallbackName = {})
        : own_(own), fallback_(fallback), ownName_(ownName), fallbackName_(fallbackName)
    {
    }

    double Read(const StoredSetting& setting);
    int Int(const StoredSetting& setting) { return static_cast<int>(Read(setting)); }
    bool Flag(std::string_view key, bool def) { return Read(FlagSetting(key, def)) != 0; }
    // What was not taken, one line per value, in reading order.
    const std::vector<std::string>& Notes() const { return notes_; }
    std::vector<std::string> TakeNotes() { return std::move(notes_); }

private:
    const IniSection* own_;
    const IniSection* fallback_;
    std::string ownName_;
    std::string fallbackName_;
    std::vector<std::string> notes_;
};

}  // namespace kestra
