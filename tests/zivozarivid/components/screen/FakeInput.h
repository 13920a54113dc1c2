// The trader's hands on the screen tests' X server: mouse clicks and key
// presses made by the X server itself (its XTEST extension), so the program
// gets them as it gets a real mouse's and keyboard's, with everything the
// toolkit does for real input (a click hands the keyboard to the control
// under the mouse before the control sees the press). Each step waits for the
// program to have received what was sent. Screen tests only.
#pragma once
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <sys/uio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kestra::test {

class FakeInput : public QObject {
public:
    FakeInput()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connection_ || xcb_connection_has_error(connection_)) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> ext(
            xcb_query_extension_reply(connection_, xcb_query_extension(connection_, 5, "XTEST"), nullptr), &std::free);
        ready_ = ext && ext->present;
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        mapping_.reset(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr));
        qApp->installEventFilter(this);
    }
    ~FakeInput() override
    {
        if (connection_) xcb_disconnect(connection_);
    }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool Ready() const { return ready_; }

    // A left click at the middle of the widget (or at a point of it). True
    // once the program has received the release.
    bool Click(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        if (!ready_ || !widget) return false;
        const QPoint local = at.x() < 0 ? widget->rect().center() : at;
        const QPoint global = widget->mapToGlobal(local);
        const int before = releases_;
        Send(6, 0, global.x(), global.y());  // motion, absolute
        Send(4, 1, 0, 0);                    // button 1 down
        Send(5, 1, 0, 0);                    // button 1 up
        return QTest::qWaitFor([&] { return releases_ > before; }, 10000);
    }

    // Two clicks in a row at a point of the widget, as a double click. True
    // once the program has received the second release.
    bool DoubleClick(QWidget* widget, QPoint at)
    {
        if (!ready_ || !widget) return false;
        const QPoint global = widget->mapToGlobal(at);
        const int before = releases_;
        Send(6, 0, global.x(), global.y());
        for (int i = 0; i < 2; ++i) {
            Send(4, 1, 0, 0);
            Send(5, 1, 0, 0);
        }
        return QTest::qWaitFor([&] { return releases_ >= before + 2; }, 10000);
    }

    // Presses at one point of the widget, moves with the button held to
    // another in steps of a few pixels, and releases there. True once the
    // program has received the release.
    bool Drag(QWidget* widget, QPoint from, QPoint to)
    {
        if (!ready_ || !widget) return false;
        const QPoint a = widget->mapToGlobal(from), b = widget->mapToGlobal(to);
        const int before = releases_;
        Send(6, 0, a.x(), a.y());
        Send(4, 1, 0, 0);
        const int steps = std::max(1, std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) / 5);
        for (int i = 1; i <= steps; ++i) {
            Send(6, 0, a.x() + (b.x() - a.x()) * i / steps, a.y() + (b.y() - a.y()) * i / steps);
            // Each step is seen before the next, as a hand moves.
            const int moved = moves_;
            if (!QTest::qWaitFor([&] { return moves_ > moved; }, 10000)) return false;
        }
        Send(5, 1, 0, 0);
        return QTest::qWaitFor([&] { return releases_ > before; }, 10000);
    }

    // Presses and releases the key that types the Latin-1 character. True
    // once the program has received the release.
    bool Type(char c) { return Key(static_cast<std::uint32_t>(static_cast<unsigned char>(c))); }
    // The Tab key.
    bool Tab() { return Key(0xFF09); }

    // Presses and releases the key of the X key symbol.
    bool Key(std::uint32_t keysym)
    {
        const int code = Keycode(keysym);
        if (!ready_ || code == 0) return false;
        const int before = keyReleases_;
        Send(2, code, 0, 0);
        Send(3, code, 0, 0);
        return QTest::qWaitFor([&] { return keyReleases_ > before; }, 10000);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Counted once, at the window the window system delivered it to.
        if (e->spontaneous() && watched->isWindowType()) {
            if (e->type() == QEvent::MouseButtonRelease) ++releases_;
            if (e->type() == QEvent::MouseMove) ++moves_;
            if (e->type() == QEvent::KeyRelease) ++keyReleases_;
        }
        return false;
    }

private:
    int Keycode(std::uint32_t keysym) const
    {
        if (!mapping_) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping_.get());
        const int per = mapping_->keysyms_per_keycode;
        const int n = xcb_get_keyboard_mapping_keysyms_length(mapping_.get());
        for (int i = 0; i < n; ++i)
            if (syms[i] == keysym && i % per == 0) return minKeycode_ + i / per;
        return 0;
    }

    // One FakeInput request of the XTEST extension.
    void Send(std::uint8_t type, int detail, int x, int y)
    {
        struct {
            std::uint8_t major, minor;
            std::uint16_t length;
            std::uint8_t type, detail;
            std::uint16_t pad0;
            std::uint32_t time, root;
            std::uint32_t pad1[2];
            std::int16_t rootX, rootY;
            std::uint32_t pad2;
            std::uint16_t pad3;
            std::uint8_t pad4, deviceid;
        } request{};
        static_assert(sizeof request == 36);
        request.type = type;
        request.detail = static_cast<std::uint8_t>(detail);
        request.root = type == 6 ? root_ : 0;
        request.rootX = static_cast<std::int16_t>(x);
        request.rootY = static_cast<std::int16_t>(y);
        static xcb_extension_t xtest = {"XTEST", 0};
        const xcb_protocol_request_t protocol = {2, &xtest, 2, 1};  // two parts, FakeInput, no reply
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_send_request(connection_, 0, parts + 2, &protocol);
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ready_ = false;
    int minKeycode_ = 0;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping_{nullptr, &std::free};
    int releases_ = 0;
    int moves_ = 0;
    int keyReleases_ = 0;
};

}  // namespace kestra::test
