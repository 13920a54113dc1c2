// The window messages the chart control, its panes and its time scale handle,
// with the values a message carries: the point, the key state and the wheel
// delta. The control turns the window system's events into these.
#pragma once

namespace kestra::components {

inline constexpr int kWmSize = 0x0005;
inline constexpr int kWmSetFocus = 0x0007;
inline constexpr int kWmMouseMove = 0x0200;
inline constexpr int kWmLButtonDown = 0x0201;
inline constexpr int kWmLButtonUp = 0x0202;
inline constexpr int kWmRButtonUp = 0x0205;
inline constexpr int kWmMouseWheel = 0x020A;
// A sideways wheel or touchpad swipe: a positive delta goes to the right.
inline constexpr int kWmMouseHWheel = 0x020E;
// Posted by the paint thread when days were laid on the scale: a full redraw.
inline constexpr int kWmChartDays = 0x0400 + 1000;

// The key state of a mouse message: the buttons held and Shift and Ctrl.
inline constexpr int kMkLButton = 0x0001;
inline constexpr int kMkRButton = 0x0002;
inline constexpr int kMkShift = 0x0004;
inline constexpr int kMkControl = 0x0008;
inline constexpr int kMkMButton = 0x0010;

struct TChartMessage {
    int Msg = 0;
    int X = 0;
    int Y = 0;
    int Keys = 0;
    int WheelDelta = 0;
    // -1: not answered.
    long Result = -1;

    bool LeftDown() const { return (Keys & kMkLButton) != 0; }
    bool Shift() const { return (Keys & kMkShift) != 0; }
    bool Ctrl() const { return (Keys & kMkControl) != 0; }
};

}  // namespace kestra::components
