// A settings file of "[Section]" headers and "Key=Value" lines. Section and
// key names match without regard to letter case; values are read trimmed of
// blanks. Writes change the copy in memory; UpdateFile saves it.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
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
    };
    const Entry* Find(std::string_view section, std::string_view key) const;

    std::filesystem::path fileName_;
    std::vector<Section> sections_;
};

}  // namespace kestra::zivozarivid
