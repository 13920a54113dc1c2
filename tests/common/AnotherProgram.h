// Another program on the test's X server: a top-level window of an X client
// of its own, which takes the keyboard from the program under test as the
// trader's click into another program does (the window system moves its
// input focus there), and gives it back to a window of the program as a
// window manager does on a click on that window's frame. Screen tests only
// (the display of the test program; tests/common/run-under-xvfb.sh).
#pragma once
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kestra::test {

class AnotherProgram {
public:
    AnotherProgram()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connection_ || xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (!screen) return;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 160, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        shown_ = QTest::qWaitFor([this] { return Viewable(); }, 10000);
    }
    ~AnotherProgram()
    {
        if (connection_) xcb_disconnect(connection_);
    }
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

    // Its window is on the screen.
    bool Shown() const { return shown_; }

    // The trader clicks into it: the keyboard is its. True once the program
    // under test knows it has no active window left.
    bool TakeKeyboard()
    {
        if (!shown_) return false;
        Focus(window_);
        return QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, 10000);
    }
    // The trader clicks on the frame of `window`, a top-level window of the
    // program under test: the keyboard is that window's. True once the
    // program knows it is active again.
    bool GiveKeyboardTo(QWidget& window)
    {
        if (!shown_) return false;
        Focus(static_cast<xcb_window_t>(window.winId()));
        return QTest::qWaitForWindowActive(&window, 10000);
    }
    // The window system's keyboard is in this program's window.
    bool HasKeyboard() const
    {
        if (!shown_) return false;
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
        return reply && reply->focus == window_;
    }

private:
    void Focus(xcb_window_t window)
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    bool Viewable() const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    bool shown_ = false;
};

}  // namespace kestra::test
