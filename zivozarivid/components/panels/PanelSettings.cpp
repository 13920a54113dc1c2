/*
 * Saves a panel's title, place and window states to one section of a settings file and reads them
 * back. The place goes out as separate integer keys, while the states and the restore rectangle
 * are packed into bytes and kept as one hexadecimal string. Integers and bytes both pass through
 * the string calls of the section wrapper, so the text is parsed here and bad text ends in a
 * default or a shorter byte list rather than an error.
 */
#include "zivozarivid/components/panels/PanelSettings.h"

#include <charconv>

#include "zivozarivid/vcl/IniFile.h"

namespace kestra::components {

namespace {

constexpr char kName[] = "NAME_OF_TABLE";
constexpr char kLeft[] = "WIN_MEASURMENT_LEFT";
constexpr char kTop[] = "WIN_MEASURMENT_TOP";
constexpr char kWidth[] = "WIN_MEASURMENT_WIDTH";
constexpr char kHeight[] = "WIN_MEASURMENT_HEIGHT";
constexpr char kAdditional[] = "WIN_ADDITIONAL_DATA";

// The cast matters where char is signed: Windows-1251 letters from 128 up would be negative and
// count as blanks.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void PutInt(std::vector<std::uint8_t>& out, std::int32_t v)
{
    // Shifting the unsigned form gives the two's complement bytes, lowest first: -2 becomes FE FF
    // FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

std::string SavedTitle(std::string_view title)
{
    // Without a "[" find gives npos and the whole title is kept; " Trend [2]" ends as "Trend".
    title = title.substr(0, title.find('['));
    while (!title.empty() && Blank(title.front()))
        title.remove_prefix(1);
    while (!title.empty() && Blank(title.back()))
        title.remove_suffix(1);
    return std::string(title);
}

std::vector<std::uint8_t> PackAdditionalData(const TPanelSavedSettings& s)
{
    // The order is the stored format: states at 0 and 1, then four-byte numbers at 2, 6, 10 and
    // 14, the offsets UnpackAdditionalData reads.
    std::vector<std::uint8_t> out{s.Minimized, s.Maximized};
    PutInt(out, s.RestoreLeft);
    PutInt(out, s.RestoreTop);
    PutInt(out, s.RestoreWidth);
    PutInt(out, s.RestoreHeight);
    return out;
}

void UnpackAdditionalData(const std::vector<std::uint8_t>& bytes, TPanelSavedSettings& s)
{
    // Short data is read without a length check elsewhere: the bytes 1, 0, 44, 1 give Minimized 1
    // and RestoreLeft 44 + 256 = 300, the rest 0.
    const auto byte = [&](std::size_t i) -> std::uint32_t { return i < bytes.size() ? bytes[i] : 0u; };
    const auto int32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(byte(at) | (byte(at + 1) << 8) | (byte(at + 2) << 16) | (byte(at + 3) << 24));
    };
    s.Minimized = static_cast<std::uint8_t>(byte(0));
    s.Maximized = static_cast<std::uint8_t>(byte(1));
    s.RestoreLeft = int32(2);
    s.RestoreTop = int32(6);
    s.RestoreWidth = int32(10);
    s.RestoreHeight = int32(14);
}

void WritePanelSettings(zivozarivid::TIniFile* file, const std::string& section, const TPanelSavedSettings& s)
{
    TIniSection ini(file, section);
    if (!ini.Usable()) return;
    ini.WriteString(kName, s.Title);
    ini.WriteInteger(kLeft, s.Left);
    ini.WriteInteger(kTop, s.Top);
    ini.WriteInteger(kWidth, s.Width);
    ini.WriteInteger(kHeight, s.Height);
    ini.WriteBinary(kAdditional, PackAdditionalData(s));
}

TPanelSavedSettings ReadPanelSettings(zivozarivid::TIniFile* file, const std::string& section)
{
    TPanelSavedSettings s;
    TIniSection ini(file, section);
    if (!ini.Usable()) return s;
    s.Title = ini.ReadString(kName, "");
    s.Left = ini.ReadInteger(kLeft, 0);
    s.Top = ini.ReadInteger(kTop, 0);
    // A usable section lacking the size keys gives 80 by 50, unlike the zeros returned above when
    // there is no section.
    s.Width = ini.ReadInteger(kWidth, 80);
    s.Height = ini.ReadInteger(kHeight, 50);
    const std::vector<std::uint8_t> extra = ini.ReadBinary(kAdditional);
    if (!extra.empty()) UnpackAdditionalData(extra, s);
    return s;
}

TIniSection::TIniSection(zivozarivid::TIniFile* file, std::string section) : file_(file), section_(std::move(section))
{
}

std::string TIniSection::ReadString(std::string_view key, std::string_view def) const
{
    return file_ ? file_->ReadString(section_, key, def) : std::string(def);
}

void TIniSection::WriteString(std::string_view key, std::string_view value)
{
    if (file_) file_->WriteString(section_, key, value);
}

int TIniSection::ReadInteger(std::string_view key, int def) const
{
    const std::string text = ReadString(key, "");
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    // The number must fill the text and fit an int: "12px", " 12", "+12" and an overflowing value
    // all give the default.
    return ec == std::errc() && p == end && !text.empty() ? v : def;
}

void TIniSection::WriteInteger(std::string_view key, int value) { WriteString(key, std::to_string(value)); }

std::vector<std::uint8_t> TIniSection::ReadBinary(std::string_view key) const
{
    std::vector<std::uint8_t> out;
    if (!Usable()) return out;
    const std::string text = ReadString(key, "");
    // Stops before a lone last digit, so "0A1" gives the single byte 10.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

void TIniSection::WriteBinary(std::string_view key, const std::vector<std::uint8_t>& bytes)
{
    if (!Usable()) return;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        // High digit first, as ReadBinary expects: 175 is 10 and 15, written "AF".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    WriteString(key, text);
}

}  // namespace kestra::components
