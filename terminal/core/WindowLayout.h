// Window placement and frame appearance as the settings keep them, and what
// the settings store asks of the windows it places.
#pragma once
#include "terminal/core/StoredSettings.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Show states as stored in "WndShow" (the numbers stay so files keep their meaning).
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_RESTORE = 9;

namespace kestra::stored {
// A Windows show command, SW_HIDE (0) to SW_FORCEMINIMIZE (11); the windows
// show the minimising ones minimised, SW_SHOWMAXIMIZED maximised and every
// other one normal.
inline constexpr StoredSetting kWndShow{"WndShow", SettingType::Integer, 0, 11, SW_SHOWNORMAL};
// A corner's coordinate in "WndRect": X keeps window positions in 16 bits,
// so none lies outside -32768..32767. A rectangle with one not taken keeps
// the window's own (no default of its own: NaN).
inline constexpr StoredSetting kWndRectCoordinate{"WndRect", SettingType::Integer, -32768, 32767,
                                                  std::numeric_limits<double>::quiet_NaN()};
}  // namespace kestra::stored

struct SRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const SRect&, const SRect&) = default;
};

struct SWindowPlacement {
    SRect normal;  // the window's normal (not minimised or maximised) rectangle
    int showCmd = SW_SHOWNORMAL;
    friend bool operator==(const SWindowPlacement&, const SWindowPlacement&) = default;
};

// "%d\t%d\t%d\t%d": left, top, right, bottom.
std::string FormatWindowRect(const SRect& rect);
// The four integers; nullopt unless left < right and top < bottom. A
// coordinate that is no number or lies outside the screen's coordinates
// fails the text too and is named in `notes` as a value of section `section`.
std::optional<SRect> ParseWindowRect(std::string_view text, std::vector<std::string>* notes = nullptr,
                                     std::string_view section = {});

enum class WindowRole { Main, ExtraAccount, Other };

// A window whose placement the store saves and restores.
class IPlacementWindow {
public:
    virtual ~IPlacementWindow() = default;
    virtual WindowRole GetRole() const { return WindowRole::Other; }
    virtual SWindowPlacement GetPlacement() const = 0;
    virtual void SetPlacement(const SWindowPlacement& placement) = 0;
    // Main window only: give it a border, system menu and sizing frame.
    virtual void SetFramed() {}
    // Main window only: enter full-screen mode.
    virtual void EnterFullScreen() {}
};

// The appearance of a terminal frame window, in "DiaWnd" order.
struct SFrameLook {
    int borderWidth = 0;
    int captionHeight = 0;
    int innerBorder = 0;
    int optionBits = 0;
    // first and second caption colour, active caption text, inactive caption text, frame
    std::array<std::int32_t, 5> colors{};
    friend bool operator==(const SFrameLook&, const SFrameLook&) = default;
};

// Nine integers joined by the byte 0x01.
std::string FormatFrameLook(const SFrameLook& look);
// Applies the values of a "DiaWnd" text of section `section`: border width
// 0-3, caption height 4-26, inner border 1-19, option bits not 0, a colour
// 0x00BBGGRR or -1; an empty part is not given. A part that is no number or
// lies outside those limits keeps the frame's value and is named in the
// words returned.
std::vector<std::string> ApplyFrameLookText(std::string_view text, SFrameLook& look, std::string_view section = {});

class IFrameWindow : public IPlacementWindow {
public:
    virtual SFrameLook GetFrameLook() const = 0;
    virtual void SetFrameLook(const SFrameLook& look) = 0;
    virtual void RecalcCaptionMetrics() {}
};
