/*
 * Holds settings as sorted maps of sections and keys, and converts them from and to INI text.
 * Reading splits the bytes into lines and files each pair under the section opened last; writing
 * walks the maps, so the output comes in name order, and comments and unread lines are not kept.
 * Loading adds to what is already held, replacing only the keys it meets; a fresh start needs
 * RemoveAll first.
 */
#include "terminal/core/IniFile.h"

#include "terminal/core/StrUtils.h"

#include <algorithm>

std::string IniSectionGet(const IniSection& section, std::string_view key, std::string_view def)
{
    const auto it = section.values.find(key);
    // A key that is present with an empty value returns that empty text, not the default.
    return it == section.values.end() ? std::string(def) : it->second;
}

std::string IniSectionGetTrimmed(const IniSection& section, std::string_view key, std::string_view def)
{
    return kestra::Trim(IniSectionGet(section, key, def));
}

IniSection& CIniFile::GetSection(std::string_view name, bool emptyFirst)
{
    auto it = sections_.find(name);
    if (it == sections_.end())
        it = sections_.emplace(std::string(name), IniSection{}).first;
    else if (emptyFirst)
        it->second.values.clear();
    // Map entries do not move, so the reference survives the adding of other sections and ends
    // only when this one is removed.
    return it->second;
}

IniSection* CIniFile::FindSection(std::string_view name)
{
    const auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

const IniSection* CIniFile::FindSection(std::string_view name) const
{
    const auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

std::string CIniFile::GetValue(std::string_view section, std::string_view key, std::string_view def) const
{
    const IniSection* s = FindSection(section);
    return s ? IniSectionGet(*s, key, def) : std::string(def);
}

int CIniFile::SetValue(std::string_view section, std::string_view key, std::string_view value, bool emptyFirst)
{
    // With emptyFirst the section loses all its other keys before this one is set.
    IniSection& s = GetSection(section, emptyFirst);
    s.values.insert_or_assign(std::string(key), std::string(value));
    return 1;
}

bool CIniFile::RemoveSection(std::string_view name)
{
    const auto it = sections_.find(name);
    if (it == sections_.end()) return false;
    sections_.erase(it);
    return true;
}

void CIniFile::RemoveAll() { sections_.clear(); }

void CIniFile::LoadText(std::string_view bytes, IniReadReport* report)
{
    // Null until the first section line; currentName is empty for as long, which is the name the
    // report uses for that stretch.
    IniSection* current = nullptr;
    std::string currentName;
    auto unread = [&] {
        if (report &&
            std::find(report->unreadIn.begin(), report->unreadIn.end(), currentName) == report->unreadIn.end())
            report->unreadIn.push_back(currentName);
    };
    auto takeLine = [&](std::string_view line) {
        if (line.size() < 2) {
            if (line.find_first_not_of(" \t") != std::string_view::npos) unread();
            return;
        }
        if (line.front() == '[' && line.back() == ']') {
            currentName = std::string(line.substr(1, line.size() - 2));
            // A section name met again continues the earlier section, and its later keys replace
            // equal ones.
            current = &GetSection(currentName);
            return;
        }
        if (line.front() == ';') return;
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) {
            if (line.find_first_not_of(" \t") != std::string_view::npos) unread();
            return;
        }
        // Only the first '=' splits: "a=b=c" gives key "a" with value "b=c", and "k = v" gives key
        // "k " with value " v".
        current->values.insert_or_assign(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    };

    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        takeLine(bytes.substr(start, i - start));
        // CR LF is one line end: in "a\r\nb" the index moves from 1 to 2 and the next line starts
        // at 3.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line end still counts.
    if (start < bytes.size()) {
        // The line is taken before the report is filled, so that a section name in the last line
        // is already the one cutIn gets. A value cut short is stored as it stands.
        takeLine(bytes.substr(start));
        if (report) {
            report->cut = true;
            report->cutIn = currentName;
        }
    }
}

bool CIniFile::HoldsAnyValue() const
{
    // Sections without keys do not count, so a text of bare "[name]" lines holds no value.
    return std::any_of(sections_.begin(), sections_.end(),
                       [](const auto& section) { return !section.second.values.empty(); });
}

bool CIniFile::HoldsAnyOf(std::span<const IniKey> keys) const
{
    return std::any_of(keys.begin(), keys.end(), [this](const IniKey& key) {
        const IniSection* section = FindSection(key.section);
        return section && section->values.contains(key.key);
    });
}

bool CIniFile::Load(const std::filesystem::path& file, std::error_code* ec)
{
    const auto bytes = kestra::ReadWholeFile(file, ec);
    // A failed read leaves the sections as they were.
    if (!bytes) return false;
    LoadText(*bytes);
    return true;
}

namespace {

// The file has no escapes: a line end inside a name or value would split the
// line and smuggle in keys of its own, so it is written as a blank.
void AppendOneLine(std::string& out, std::string_view text)
{
    // Each character is replaced singly, so a CR LF inside a value becomes two blanks.
    for (const char c : text)
        out += c == '\r' || c == '\n' ? ' ' : c;
}

}  // namespace

std::string CIniFile::SaveText() const
{
    std::string out;
    for (const auto& [name, section] : sections_) {
        // Save replaces the whole file, so a section with its flag off also disappears from an
        // earlier copy on disk.
        if (!section.save) continue;
        out += '[';
        AppendOneLine(out, name);
        out += "]\n";
        for (const auto& [key, value] : section.values) {
            AppendOneLine(out, key);
            out += '=';
            AppendOneLine(out, value);
            out += '\n';
        }
        // A section without keys is written as its name line alone, with no blank line after it.
        if (!section.values.empty()) out += '\n';
    }
    return out;
}

bool CIniFile::Save(const std::filesystem::path& file, unsigned mode, std::error_code* ec) const
{
    return kestra::WriteFileAtomically(file, SaveText(), mode, ec);
}
