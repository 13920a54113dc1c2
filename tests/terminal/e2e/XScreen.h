// An X server of the test's own (Xvfb on a display it picks itself, no
// window manager, a screen of the size asked for) and a client of it that
// watches the top-level windows the terminal maps there: their titles,
// kinds and places. It closes a window as a window manager's close button
// does and presses Return in one as the trader's key does.
#pragma once
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestra::test {

class XScreen {
public:
    struct Window {
        xcb_window_t id = 0;
        std::string title;  // UTF-8
        std::string kind;   // "normal", "dialog", "splash" (the window type's last word), "" when none
        int x = 0, y = 0, width = 0, height = 0;
    };
    using Match = std::function<bool(const Window&)>;

    XScreen(int width, int height);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // The server runs and this client is connected.
    bool Started() const { return connection_ != nullptr; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

    // Waits until a top-level window that `match` accepts is on the screen
    // (mapped, viewable); that window, or nothing when the time ran out.
    std::optional<Window> WaitForWindow(const Match& match, std::chrono::milliseconds limit);
    // The top-level windows on the screen now.
    std::vector<Window> Shown();
    // Every top-level window mapped so far, as it was when it was mapped.
    const std::vector<Window>& Mapped();

    // The window manager's close button: the window is asked to close.
    void Close(xcb_window_t window);
    // The Return key, pressed and released in the window.
    void PressReturn(xcb_window_t window);
    // These keys (X keysyms), each pressed and released in turn in the window,
    // with Shift held for a key's second symbol (ISO_Left_Tab, a capital).
    void PressKeys(xcb_window_t window, const std::vector<std::uint32_t>& keysyms);

private:
    void TakeEvents();
    void Remember(const Window& seen);
    Window Describe(xcb_window_t window);
    std::string Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type);
    xcb_atom_t Atom(const char* name);

    pid_t server_ = -1;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<Window> mapped_;
};

// A top-level window of that title (and kind, when one is given).
XScreen::Match Titled(std::string title, std::string kind = {});

}  // namespace kestra::test
