// A settings file of "[Section]" headers and "Key=Value" lines. Section and
// key names match without regard to letter case; values are read trimmed of
// blanks. Writes change the copy in memory; UpdateFile saves it. Names are
// found through an index, so reading or writing a key costs the same however
// many keys and sections the file holds.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestra::zivozarivid {

class TIniFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as
    // empty. Memory the system refuses the reading throws std::bad_alloc.
    explicit TIniFile(std::filesystem::path fileName);

    const std::filesystem::path& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // A value that is not a decimal integer reads as the default.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // Stored as an integer; any non-zero integer reads as true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    // Removes the section with all its keys.
    void EraseSection(std::string_view section);

    // Saves the file readable by its owner only (it may hold a password),
    // through a temporary file renamed over the old one. False on failure.
    bool UpdateFile() const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        // The first entry of each key, by the key in upper case.
        std::unordered_map<std::string, std::size_t> index;
    };
    const Entry* Find(std::string_view section, std::string_view key) const;
    Section& AddSection(std::string_view name);
    static void AddEntry(Section& section, std::string_view key, std::string_view value);

    std::filesystem::path fileName_;
    std::vector<Section> sections_;
    // The sections of each name, by the name in upper case, in file order.
    std::unordered_map<std::string, std::vector<std::size_t>> sectionIndex_;
};

}  // namespace kestra::zivozarivid
