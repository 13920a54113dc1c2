// The trader's keyboard and mouse on the test's X server: keys pressed and
// buttons clicked as X events (the XTEST extension), which the X server
// delivers as it delivers a real keyboard's and mouse's, to the window it
// has given the keyboard or the window under the pointer; and where the X
// server has the keyboard, read from the server itself. A toolkit-internal
// key or click never reaches the X server, so it cannot show where the X
// server leaves the keyboard when a window goes. Screen tests only (the
// display of the test program; tests/common/run-under-xvfb.sh).
#pragma once
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QGuiApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace kestra::test {

// X keysyms of the keys the tests press.
namespace keysym {
inline constexpr std::uint32_t kReturn = 0xff0d;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kF2 = 0xffbf;
}  // namespace keysym

class RealInput {
public:
    RealInput()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connection_ || xcb_connection_has_error(connection_)) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        if (!screen) return;
        root_ = screen->root;
        size_ = QSize(screen->width_in_pixels, screen->height_in_pixels);
        std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)> version(
            xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr), &std::free);
        ok_ = version != nullptr;
    }
    ~RealInput()
    {
        if (connection_) xcb_disconnect(connection_);
    }
    RealInput(const RealInput&) = delete;
    RealInput& operator=(const RealInput&) = delete;

    // The X server takes fake input.
    bool Ready() const { return ok_; }
    // The X screen's size.
    QSize ScreenSize() const { return size_; }

    // A key pressed and released on the keyboard; false when the keyboard
    // has no key for the symbol. Once this returns the X server has sent
    // the key's events to where its keyboard is.
    bool Press(std::uint32_t symbol)
    {
        const std::optional<xcb_keycode_t> code = KeyCode(symbol);
        if (!code) return false;
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
        return true;
    }
    // The pointer moved to `global` (screen coordinates).
    void MovePointer(QPoint global)
    {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(global.x()), static_cast<std::int16_t>(global.y()), 0);
        Sync();
    }
    // A click of the left button at `global`, pressed and released at once,
    // as a quick hand does.
    void Click(QPoint global)
    {
        MovePointer(global);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }
    // A click on the middle of `widget`.
    void Click(const QWidget& widget) { Click(widget.mapToGlobal(widget.rect().center())); }
    // A click of the middle button on the middle of `widget`: the X
    // selection's paste.
    void MiddleClick(const QWidget& widget)
    {
        MovePointer(widget.mapToGlobal(widget.rect().center()));
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 2, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 2, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    // The window the X server has given its keyboard (0: none, 1: the
    // window under the pointer), once it has done all the program under
    // test asked of it so far.
    std::uint32_t KeyboardWindow()
    {
        // The program's requests before ours, done: its own round trip.
        QGuiApplication::sync();
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
        return reply ? reply->focus : 0;
    }
    // The X server's keyboard is in `window` (a top-level window of the
    // program under test).
    bool KeyboardIn(const QWidget& window) { return KeyboardWindow() == static_cast<std::uint32_t>(window.winId()); }
    // Waits until it is (a window manager gives it on its own time).
    bool WaitForKeyboardIn(const QWidget& window, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return KeyboardIn(window); }, timeoutMs);
    }

private:
    void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
    std::optional<xcb_keycode_t> KeyCode(std::uint32_t symbol)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
            xcb_get_keyboard_mapping_reply(connection_,
                                           xcb_get_keyboard_mapping(connection_, static_cast<xcb_keycode_t>(first),
                                                                    static_cast<std::uint8_t>(count)),
                                           nullptr),
            &std::free);
        if (!map) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
        const int perCode = map->keysyms_per_keycode;
        for (int i = 0; i < count; ++i)
            if (perCode > 0 && symbols[i * perCode] == symbol) return static_cast<xcb_keycode_t>(first + i);
        return std::nullopt;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    QSize size_;
    bool ok_ = false;
};

}  // namespace kestra::test
