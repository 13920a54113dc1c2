// Colours as the chart components keep them: 0x00BBGGRR values, with the
// window-system colours (0x800000nn) standing for the current desktop colour of
// their index. The named colours have a text form used in saved layouts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestra::components {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

inline constexpr TColor kSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clInactiveCaption = kSystemColor | 3;
inline constexpr TColor clWindow = kSystemColor | 5;
inline constexpr TColor clWindowText = kSystemColor | 8;
inline constexpr TColor clBtnFace = kSystemColor | 15;
inline constexpr TColor clBtnShadow = kSystemColor | 16;
inline constexpr TColor clInfoBk = kSystemColor | 24;
inline constexpr TColor clGradientInactiveCaption = kSystemColor | 28;

// The colour's name when it has one, otherwise "$" and eight hex digits.
std::string ColorToString(TColor color);
// A name (any letter case) or a number (decimal, or hex after "$" or "0x");
// nothing for any other text.
std::optional<TColor> StringToColor(std::string_view text);
// Plain 0x00BBGGRR, system colours resolved to this desktop's fixed scheme.
std::uint32_t ColorToRGB(TColor color);
inline int RedOf(TColor c) { return static_cast<int>(ColorToRGB(c) & 0xFF); }
inline int GreenOf(TColor c) { return static_cast<int>((ColorToRGB(c) >> 8) & 0xFF); }
inline int BlueOf(TColor c) { return static_cast<int>((ColorToRGB(c) >> 16) & 0xFF); }

}  // namespace kestra::components
