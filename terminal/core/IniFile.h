// The in-memory form of a settings file: named sections of key/value texts,
// read from and written to INI-style text (LF line ends, ';' comment lines,
// case-sensitive names, no quoting).
#pragma once
#include "terminal/core/AtomicFile.h"

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// One section: its keys and values, and whether Save writes it.
struct IniSection {
    std::map<std::string, std::string, std::less<>> values;
    bool save = true;
};

// The value of a key in a section, or the default.
std::string IniSectionGet(const IniSection& section, std::string_view key, std::string_view def = {});
// The same with leading and trailing white space removed from the result.
std::string IniSectionGetTrimmed(const IniSection& section, std::string_view key, std::string_view def = {});

// What a reading of INI text could not take.
struct IniReadReport {
    // The sections holding lines that are neither a section's name, a
    // "key=value" nor a comment, each once, in the order met ("" stands for
    // the lines before the first section).
    std::vector<std::string> unreadIn;
    // The text stops inside its last line, as a cut file does (every file
    // the program writes ends with a line end); in that section.
    bool cut = false;
    std::string cutIn;
    bool Whole() const { return unreadIn.empty() && !cut; }
};

// A key and the section it stands in.
struct IniKey {
    std::string_view section;
    std::string_view key;
};

class CIniFile {
public:
    using Sections = std::map<std::string, IniSection, std::less<>>;

    CIniFile() = default;

    // The named section, created (with its save flag set) when missing;
    // an existing one is emptied when asked.
    IniSection& GetSection(std::string_view name, bool emptyFirst = false);
    // The named section or null, never creating one.
    IniSection* FindSection(std::string_view name);
    const IniSection* FindSection(std::string_view name) const;

    // The value, or the default when the section or the key is missing.
    std::string GetValue(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Creates the section when needed (emptying it first when asked) and sets
    // the key, replacing an earlier value. Returns 1.
    int SetValue(std::string_view section, std::string_view key, std::string_view value, bool emptyFirst = false);

    bool RemoveSection(std::string_view name);
    void RemoveAll();
    const Sections& GetSections() const { return sections_; }

    // Reads INI text into this file. A line ends at CR, LF or CR LF; lines
    // shorter than two characters, comment lines (';' first), lines before the
    // first section and lines without '=' are skipped; "[name]" opens (or
    // reuses) a section; "key=value" splits at the first '=', nothing trimmed.
    // What could not be taken goes into the report when one is given.
    void LoadText(std::string_view bytes, IniReadReport* report = nullptr);
    // Whether any section holds a key.
    bool HoldsAnyValue() const;
    // Whether the file holds one of the keys, in the section it names.
    bool HoldsAnyOf(std::span<const IniKey> keys) const;
    // LoadText of a file's bytes; false (reason in *ec) when it cannot be read.
    bool Load(const std::filesystem::path& file, std::error_code* ec = nullptr);

    // The sections whose save flag is set: "[name]\n", "key=value\n" per key,
    // then "\n" after a section's last key.
    std::string SaveText() const;
    // Replaces the file with SaveText() through a temporary file beside it.
    bool Save(const std::filesystem::path& file, unsigned mode = kestra::kNormalFileMode,
              std::error_code* ec = nullptr) const;

private:
    Sections sections_;
};
