/*
 * Converts colours between their stored value, their text and plain RGB. Both text directions
 * search one name table, and a value without a name is written as "$" hex that StringToColor reads
 * back to the same value. System colours keep their index in the stored value and are looked up in
 * a fixed scheme only when RGB is asked for.
 */
#include "zivozarivid/components/chartcore/ChartColors.h"

#include "platform/Cp1251.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace kestra::components {

namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

// The plain colours come first, then the system ones by index. Index 25 has no name here, so
// ColorToString writes it as "$80000019".
constexpr std::array<NamedColor, 48> kNames = {{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {kSystemColor | 0, "clScrollBar"},
    {kSystemColor | 1, "clBackground"},
    {kSystemColor | 2, "clActiveCaption"},
    {kSystemColor | 3, "clInactiveCaption"},
    {kSystemColor | 4, "clMenu"},
    {kSystemColor | 5, "clWindow"},
    {kSystemColor | 6, "clWindowFrame"},
    {kSystemColor | 7, "clMenuText"},
    {kSystemColor | 8, "clWindowText"},
    {kSystemColor | 9, "clCaptionText"},
    {kSystemColor | 10, "clActiveBorder"},
    {kSystemColor | 11, "clInactiveBorder"},
    {kSystemColor | 12, "clAppWorkSpace"},
    {kSystemColor | 13, "clHighlight"},
    {kSystemColor | 14, "clHighlightText"},
    {kSystemColor | 15, "clBtnFace"},
    {kSystemColor | 16, "clBtnShadow"},
    {kSystemColor | 17, "clGrayText"},
    {kSystemColor | 18, "clBtnText"},
    {kSystemColor | 19, "clInactiveCaptionText"},
    {kSystemColor | 20, "clBtnHighlight"},
    {kSystemColor | 21, "cl3DDkShadow"},
    {kSystemColor | 22, "cl3DLight"},
    {kSystemColor | 23, "clInfoText"},
    {kSystemColor | 24, "clInfoBk"},
    {kSystemColor | 26, "clHotLight"},
    {kSystemColor | 27, "clGradientActiveCaption"},
    {kSystemColor | 28, "clGradientInactiveCaption"},
}};

// The desktop scheme the components draw with, by system colour index.
constexpr std::array<std::uint32_t, 31> kScheme = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

}  // namespace

std::string ColorToString(TColor color)
{
    for (const NamedColor& n : kNames)
        if (n.color == color) return n.name;
    // Ten characters are used: the "$", eight digits and the terminating null.
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
    return text;
}

std::optional<TColor> StringToColor(std::string_view text)
{
    for (const NamedColor& n : kNames)
        if (cp1251::EqualNoCase(text, n.name)) return n.color;
    // The sign is taken before the base prefix, so "-$10" is read as hex and means -16. A lone
    // "0x" is too short to count as a prefix, stays decimal and fails at the "x".
    int base = 10;
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Nothing is left after a bare sign or a bare "$".
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Rejects trailing characters, a second minus sign, which from_chars does not take for an
    // unsigned type, and values above 0xFFFFFFFF.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Unsigned negation wraps round, so system colours written as negative decimals work:
    // "-2147483633" becomes 0x8000000F, which is clBtnFace.
    if (negative) value = 0u - value;
    return static_cast<TColor>(value);
}

std::uint32_t ColorToRGB(TColor color)
{
    const auto raw = static_cast<std::uint32_t>(color);
    // The top bit marks a system colour and the low byte is its index: clBtnFace, 0x8000000F,
    // takes entry 15, 0xF0F0F0. An index past the table gives black.
    if (raw & 0x80000000u) {
        const std::uint32_t index = raw & 0xFF;
        return index < kScheme.size() ? kScheme[index] : 0;
    }
    // The top byte of a plain colour is dropped, so 0x020000FF gives 0x0000FF.
    return raw & 0xFFFFFF;
}

}  // namespace kestra::components
