#include "zivozarivid/vcl/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "zivozarivid/Failure.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <optional>
#include <system_error>

namespace kestra::zivozarivid {
namespace {

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName))
{
    // Read whole with the system's calls: a stream that runs out of memory
    // just stops, and the rest of the settings would read as their defaults.
    std::error_code error;
    const std::optional<std::string> text = platform::ReadWholeFile(fileName_, &error);
    // Memory the system refused the reading leaves the file unread, not empty.
    ThrowIfMemoryRefused(error);
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            AddSection(Trim(line.substr(1, close == line.npos ? line.npos : close - 1)));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == line.npos || sections_.empty()) continue;
        AddEntry(sections_.back(), Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
}

// Memory refused midway leaves the file as it was: a section or line is
// either there and indexed, or not there at all.
TIniFile::Section& TIniFile::AddSection(std::string_view name)
{
    Section& added = sections_.emplace_back(Section{std::string(name), {}, {}});
    try {
        sectionIndex_[cp1251::Upper(name)].push_back(sections_.size() - 1);
    } catch (...) {
        sections_.pop_back();
        throw;
    }
    return added;
}

void TIniFile::AddEntry(Section& section, std::string_view key, std::string_view value)
{
    section.entries.push_back({std::string(key), std::string(value)});
    try {
        // A key the section has already keeps its first line.
        section.index.emplace(cp1251::Upper(key), section.entries.size() - 1);
    } catch (...) {
        section.entries.pop_back();
        throw;
    }
}

// The first entry of the key in the first section of that name that has it.
const TIniFile::Entry* TIniFile::Find(std::string_view section, std::string_view key) const
{
    const auto named = sectionIndex_.find(cp1251::Upper(section));
    if (named == sectionIndex_.end()) return nullptr;
    const std::string upperKey = cp1251::Upper(key);
    for (const std::size_t i : named->second) {
        const Section& s = sections_[i];
        if (const auto e = s.index.find(upperKey); e != s.index.end()) return &s.entries[e->second];
    }
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Entry* e = Find(section, key);
    return std::string(e ? std::string_view(e->value) : def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const Entry* e = Find(section, key);
    if (!e) return def;
    std::string_view text = e->value;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Into the first section of the name, whose first line of the key it
    // replaces; a new section or line goes at the end.
    const auto named = sectionIndex_.find(cp1251::Upper(section));
    Section& target = named != sectionIndex_.end() ? sections_[named->second.front()] : AddSection(section);
    if (const auto e = target.index.find(cp1251::Upper(key)); e != target.index.end()) {
        target.entries[e->second].value = std::string(value);
        return;
    }
    AddEntry(target, key, value);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}

bool TIniFile::SectionExists(std::string_view section) const { return sectionIndex_.contains(cp1251::Upper(section)); }

void TIniFile::EraseSection(std::string_view section)
{
    const std::string upper = cp1251::Upper(section);
    if (!sectionIndex_.contains(upper)) return;
    // The index of the sections that stay, made before any goes.
    std::unordered_map<std::string, std::vector<std::size_t>> index;
    std::size_t kept = 0;
    for (const Section& s : sections_) {
        std::string name = cp1251::Upper(s.name);
        if (name != upper) index[std::move(name)].push_back(kept++);
    }
    std::erase_if(sections_, [section](const Section& s) { return cp1251::EqualNoCase(s.name, section); });
    sectionIndex_.swap(index);
}

bool TIniFile::UpdateFile() const
{
    // Made as a plain text, not through a stream, which would drop what
    // memory ran out for and save the rest.
    std::string text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (i) text += '\n';
        text.append("[").append(sections_[i].name).append("]\n");
        for (const Entry& e : sections_[i].entries)
            text.append(e.key).append("=").append(e.value).append("\n");
    }
    // Written whole or not at all, readable by its owner only: the terminal
    // puts the proxy password in this file.
    return platform::WriteFileAtomically(fileName_, text, platform::kPrivateFileMode);
}

}  // namespace kestra::zivozarivid
