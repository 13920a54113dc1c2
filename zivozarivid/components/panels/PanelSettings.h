// The saved form of one panel's place and states, and the section of a
// settings file it is written to.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::zivozarivid {
class TIniFile;
}

namespace kestra::components {

struct TPanelSavedSettings {
    std::string Title;  // Windows-1251
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t Minimized = 0;
    std::uint8_t Maximized = 0;
    std::int32_t RestoreLeft = 0;
    std::int32_t RestoreTop = 0;
    std::int32_t RestoreWidth = 0;
    std::int32_t RestoreHeight = 0;
    bool operator==(const TPanelSavedSettings&) const = default;
};

// The title a panel is saved under: up to its first "[", without blanks or
// control characters around it.
std::string SavedTitle(std::string_view title);
// The states and the restore rectangle as the 18 bytes of the additional
// data (little-endian), and back; missing bytes read as 0.
std::vector<std::uint8_t> PackAdditionalData(const TPanelSavedSettings& s);
void UnpackAdditionalData(const std::vector<std::uint8_t>& bytes, TPanelSavedSettings& s);

// Writes the settings into the section; nothing without a file or section.
void WritePanelSettings(zivozarivid::TIniFile* file, const std::string& section, const TPanelSavedSettings& s);
// Reads them; without a file or section every field is empty or 0.
TPanelSavedSettings ReadPanelSettings(zivozarivid::TIniFile* file, const std::string& section);

// One section of a settings file (neither is owned). Without a file reading
// gives the defaults and writing does nothing.
class TIniSection {
public:
    TIniSection(zivozarivid::TIniFile* file, std::string section);

    std::string ReadString(std::string_view key, std::string_view def) const;
    void WriteString(std::string_view key, std::string_view value);
    // The default when the value is not a whole number.
    int ReadInteger(std::string_view key, int def) const;
    void WriteInteger(std::string_view key, int value);
    // Bytes kept as two upper-case hexadecimal digits each; empty without a
    // file or a section name, and cut at the first pair that is not hex.
    std::vector<std::uint8_t> ReadBinary(std::string_view key) const;
    void WriteBinary(std::string_view key, const std::vector<std::uint8_t>& bytes);

    bool Usable() const { return file_ != nullptr && !section_.empty(); }

private:
    zivozarivid::TIniFile* file_;
    std::string section_;
};

}  // namespace kestra::components
