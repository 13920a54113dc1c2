// Numbers the window code keeps from the system it was written against:
// message numbers, dialog results, and colours as 0x00BBGGRR values.
#pragma once
#include "platform/Messages.h"
#include <cstdint>

namespace kestra::ui {

using platform::WM_USER;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_COMMAND = 0x0111;

// Dialog and message-box results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A colour as stored in settings and tables: red in the low byte.
using ColorRef = std::uint32_t;
inline constexpr ColorRef CLR_NONE = 0xFFFFFFFFu;     // "-1": no colour
inline constexpr ColorRef CLR_DEFAULT = 0xFF000000u;  // the grid's own default
constexpr ColorRef Rgb(int r, int g, int b)
{
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }
// True for a real colour (neither "none" nor "default").
constexpr bool IsColor(ColorRef c) { return (c & 0xFF000000u) == 0; }

}  // namespace kestra::ui
