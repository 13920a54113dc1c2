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
            sections_.push_back({std::string(Trim(line.substr(1, close == line.npos ? line.npos : close - 1))), {}});
            continue;
        }
        const auto eq = line.find('=');
        if (eq == line.npos || sections_.empty()) continue;
        sections_.back().entries.push_back(
            {std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
}

const TIniFile::Entry* TIniFile::Find(std::string_view section, std::string_view key) const
{
    for (const Section& s : sections_) {
        if (!cp1251::EqualNoCase(s.name, section)) continue;
        for (const Entry& e : s.entries)
            if (cp1251::EqualNoCase(e.key, key)) return &e;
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
    Section* target = nullptr;
    for (Section& s : sections_)
        if (cp1251::EqualNoCase(s.name, section)) {
            target = &s;
            break;
        }
    if (!target) target = &sections_.emplace_back(Section{std::string(section), {}});
    for (Entry& e : target->entries)
        if (cp1251::EqualNoCase(e.key, key)) {
            e.value = std::string(value);
            return;
        }
    target->entries.push_back({std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}

bool TIniFile::SectionExists(std::string_view section) const
{
    for (const Section& s : sections_)
        if (cp1251::EqualNoCase(s.name, section)) return true;
    return false;
}

void TIniFile::EraseSection(std::string_view section)
{
    std::erase_if(sections_, [section](const Section& s) { return cp1251::EqualNoCase(s.name, section); });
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
