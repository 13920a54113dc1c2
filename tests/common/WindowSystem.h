// The window system's own answers about the program's top-level windows,
// read from the X server on a connection of the test's own (never the
// toolkit's idea of them): where a window is, the frame the window manager
// reports around it, the state it shows it in. And the window manager of
// the test's X server held at a moment, starved on a busy core, or started
// by the test after the program. Screen tests only: the display of the test
// program (tests/common/run-under-xvfb.sh, which names the window manager
// it started in KESTRA_XVFB_WINDOW_MANAGER_PID).
#pragma once
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QCoreApplication>
#include <QMargins>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kestra::test {

// A top-level window as the X server has it.
struct ShownWindow {
    bool viewable = false;          // mapped and on the screen
    bool iconic = false;            // the window manager keeps it iconic (WM_STATE)
    bool maximised = false;         // the window manager shows it maximised (_NET_WM_STATE)
    QRect inside;                   // the window itself, in screen coordinates
    std::optional<QMargins> frame;  // the frame the window manager reports around it

    QRect Framed() const { return inside.marginsAdded(frame.value_or(QMargins())); }
    std::string Text() const
    {
        std::string text = std::to_string(inside.x()) + "," + std::to_string(inside.y()) + " " +
                           std::to_string(inside.width()) + "x" + std::to_string(inside.height());
        if (frame)
            text += " frame " + std::to_string(frame->left()) + "," + std::to_string(frame->top()) + "," +
                    std::to_string(frame->right()) + "," + std::to_string(frame->bottom());
        if (!viewable) text += " not viewable";
        if (iconic) text += " iconic";
        if (maximised) text += " maximised";
        return text;
    }
};

class WindowSystem {
public:
    WindowSystem()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connection_ || xcb_connection_has_error(connection_)) return;
        if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data) {
            root_ = screen->root;
            screen_ = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        }
    }
    ~WindowSystem()
    {
        if (connection_) xcb_disconnect(connection_);
    }
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    bool Connected() const { return root_ != 0; }
    QRect Screen() const { return screen_; }

    // The area the window manager gives windows (_NET_WORKAREA), the whole
    // screen without one.
    QRect WorkArea()
    {
        const std::vector<std::uint32_t> area = Cardinals(root_, "_NET_WORKAREA", 4);
        if (area.size() < 4) return screen_;
        return QRect(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                     static_cast<int>(area[3]));
    }

    // A window manager runs: it names its own window on the root and there.
    bool HasWindowManager()
    {
        const std::vector<std::uint32_t> check = Cardinals(root_, "_NET_SUPPORTING_WM_CHECK", 1, XCB_ATOM_WINDOW);
        if (check.empty()) return false;
        const std::vector<std::uint32_t> self = Cardinals(check[0], "_NET_SUPPORTING_WM_CHECK", 1, XCB_ATOM_WINDOW);
        return !self.empty() && self[0] == check[0];
    }

    ShownWindow Of(const QWidget& window) { return Of(static_cast<xcb_window_t>(window.winId())); }
    ShownWindow Of(xcb_window_t window)
    {
        ShownWindow shown;
        if (!connection_) return shown;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        shown.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                            nullptr),
            &std::free);
        if (geometry && at) shown.inside = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        const std::vector<std::uint32_t> frame = Cardinals(window, "_NET_FRAME_EXTENTS", 4);
        if (frame.size() == 4)
            shown.frame = QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]), static_cast<int>(frame[1]),
                                   static_cast<int>(frame[3]));
        const xcb_atom_t wmState = Atom("WM_STATE");
        const std::vector<std::uint32_t> state = Cardinals(window, "WM_STATE", 1, wmState);
        shown.iconic = !state.empty() && state[0] == 3;  // IconicState
        const std::vector<std::uint32_t> states = Cardinals(window, "_NET_WM_STATE", 16, XCB_ATOM_ATOM);
        const auto has = [&](const char* name) {
            const xcb_atom_t atom = Atom(name);
            for (std::uint32_t s : states)
                if (s == atom) return true;
            return false;
        };
        shown.maximised = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
        // Without a window manager those are the program's own words, which
        // nobody acts on.
        if (!HasWindowManager()) shown.iconic = shown.maximised = false;
        return shown;
    }

    // Waits, the program's events handled meanwhile, until the window shows
    // as `done` says; false when it still does not at `ms`.
    template <class Done>
    bool WaitFor(const QWidget& window, Done done, int ms)
    {
        return QTest::qWaitFor([&] { return done(Of(window)); }, ms);
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_,
                                  xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* name, std::uint32_t most,
                                         xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        std::vector<std::uint32_t> out;
        if (!connection_ || !window) return out;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, Atom(name), type, 0, most),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32) return out;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        out.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
        return out;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    QRect screen_;
};

// The window manager run-under-xvfb.sh started for the test program; 0
// without one.
inline pid_t TestWindowManager()
{
    const char* pid = std::getenv("KESTRA_XVFB_WINDOW_MANAGER_PID");
    return pid && *pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

// The window manager stopped, as a window manager the machine does not get
// to for a while: it answers nothing until released (then it answers all it
// was asked meanwhile, in order). It is never left stopped while it holds
// the X server to itself (a grab of the server, which it takes now and then
// for a moment): every program's requests would wait on it, the test's own
// too, and nothing would release it.
class HeldWindowManager {
public:
    explicit HeldWindowManager(pid_t manager) : manager_(manager)
    {
        if (manager_ <= 0) return;
        connection_ = xcb_connect(nullptr, nullptr);
        for (int attempt = 0; attempt < 100; ++attempt) {
            kill(manager_, SIGSTOP);
            if (Stopped() && ServerAnswers()) return;
            // Caught inside a grab: it finishes it and is stopped again.
            kill(manager_, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~HeldWindowManager()
    {
        Release();
        if (connection_) xcb_disconnect(connection_);
    }
    HeldWindowManager(const HeldWindowManager&) = delete;
    HeldWindowManager& operator=(const HeldWindowManager&) = delete;
    void Release()
    {
        if (manager_ > 0) kill(manager_, SIGCONT);
        manager_ = 0;
    }

private:
    // The process has stopped (its state in /proc is "T").
    bool Stopped() const
    {
        const std::string stat = "/proc/" + std::to_string(manager_) + "/stat";
        for (int i = 0; i < 1000; ++i) {
            if (FILE* f = std::fopen(stat.c_str(), "r")) {
                char state = 0;
                const int read = std::fscanf(f, "%*d (%*[^)]) %c", &state);
                std::fclose(f);
                if (read == 1 && (state == 'T' || state == 't')) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The X server answers a request of the test's own, once what the window
    // manager sent before it stopped has been handled.
    bool ServerAnswers()
    {
        if (!connection_ || xcb_connection_has_error(connection_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection_);
        xcb_flush(connection_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(connection_, cookie.sequence, &reply, &error)) {
                std::free(reply);
                std::free(error);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        xcb_discard_reply(connection_, cookie.sequence);
        return false;
    }

    pid_t manager_;
    xcb_connection_t* connection_ = nullptr;
};

// The window manager on one core that three busy loops share with it.
class StarvedWindowManager {
public:
    explicit StarvedWindowManager(pid_t manager) : manager_(manager)
    {
        if (manager_ <= 0 || sched_getaffinity(manager_, sizeof before_, &before_) != 0) return;
        cpu_set_t mine;
        if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
        int core = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &mine)) core = c;
        if (core < 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (sched_setaffinity(manager_, sizeof one, &one) != 0) return;
        pinned_ = true;
        for (int i = 0; i < 3; ++i)
            loops_.emplace_back([this, one] {
                sched_setaffinity(0, sizeof one, &one);
                while (!stop_.load(std::memory_order_relaxed)) {}
            });
    }
    ~StarvedWindowManager()
    {
        stop_ = true;
        for (std::thread& t : loops_)
            t.join();
        if (pinned_) sched_setaffinity(manager_, sizeof before_, &before_);
    }
    StarvedWindowManager(const StarvedWindowManager&) = delete;
    StarvedWindowManager& operator=(const StarvedWindowManager&) = delete;

private:
    pid_t manager_;
    cpu_set_t before_{};
    bool pinned_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

// A window manager (openbox, as run-under-xvfb.sh starts one) that the test
// starts on its X server while the program runs, and stops at the end.
class LateWindowManager {
public:
    explicit LateWindowManager(std::filesystem::path folder) : ready_(std::move(folder) / "window-manager-ready") {}
    ~LateWindowManager()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    LateWindowManager(const LateWindowManager&) = delete;
    LateWindowManager& operator=(const LateWindowManager&) = delete;

    // Starts it; true once it manages the screen (it runs its start-up
    // command then), the program's events handled meanwhile.
    bool Start(int ms)
    {
        std::filesystem::remove(ready_);
        const std::string startup = "touch '" + ready_.string() + "'";
        std::vector<std::string> args{"openbox", "--sm-disable", "--startup", startup};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return false;
        }
        return QTest::qWaitFor([this] { return std::filesystem::exists(ready_); }, ms);
    }

private:
    std::filesystem::path ready_;
    pid_t pid_ = 0;
};

}  // namespace kestra::test
