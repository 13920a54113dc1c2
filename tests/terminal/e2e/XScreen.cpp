/*
 * Starts an Xvfb server as a child process, connects to it over XCB and follows the top-level
 * windows that appear on its root window. Events and direct queries both end in Describe, which
 * reads a window's properties and geometry, and Remember, which merges the result into the list of
 * windows mapped so far. WaitForWindow handles pending events, looks at the windows now viewable
 * and sleeps on the connection between looks. Keys and close requests go out as synthetic events
 * sent to a window. When the constructor gives up early there is no connection, so callers check
 * Started() before they close windows or press keys.
 */
#include "tests/terminal/e2e/XScreen.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestra::test {
namespace {

using Clock = std::chrono::steady_clock;

// XCB allocates replies with malloc and leaves them to the caller, so the deleter is free and not
// delete. A null reply, from a failed request, is simply held as null.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> Own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

constexpr std::uint32_t kReturnKeysym = 0xff0d;

// Reads the display number the server writes once it listens; empty when
// it did not within the time.
std::string ReadDisplay(int fd, std::chrono::milliseconds limit)
{
    // The number may arrive in pieces, so chunks are gathered until the newline shows that it is
    // complete.
    std::string text;
    const auto deadline = Clock::now() + limit;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again; the deadline check above is what ends
        // the loop.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[32];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // End of file means that no write end is open any more, as when the server exited without
        // reporting a display. The constructor closes its own write end first, otherwise this end
        // would never be seen.
        if (n <= 0) return {};
        text.append(chunk, static_cast<std::size_t>(n));
    }
    // "99\n" becomes ":99".
    return ":" + text.substr(0, text.find('\n'));
}

}  // namespace

XScreen::XScreen(int width, int height)
{
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    // 1280 by 800 gives "1280x800x24", the last figure being the colour depth in bits.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The write end stays open across exec, so the server can be told its descriptor number as
    // text.
    const std::string fd = std::to_string(pipe[1]);
    server_ = ::fork();
    if (server_ == 0) {
        ::setpgid(0, 0);
        ::close(pipe[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    if (server_ > 0) display_ = ReadDisplay(pipe[0], std::chrono::seconds(30));
    ::close(pipe[0]);
    if (display_.empty()) return;
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        // xcb_connect returns an object even when connecting failed, and that object has to be
        // released too.
        if (c) xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Every top-level window's creation, mapping and move reaches this client.
    const std::uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, mask);
    xcb_flush(connection_);
}

// The client leaves first, then the server's whole process group is ended. The wait keeps the
// server from staying behind as a zombie.
XScreen::~XScreen()
{
    if (connection_) xcb_disconnect(connection_);
    if (server_ > 0) {
        ::kill(-server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }
}

xcb_atom_t XScreen::Atom(const char* name)
{
    // The 0 asks the server to create a name it doesn't know yet, so an atom can be had before the
    // terminal has used it.
    auto reply = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string XScreen::Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length counts 32-bit units, so up to 16384 bytes are read. A property that is missing or
    // of another type gives an empty string.
    auto reply = Own(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, name, type, 0, 4096), nullptr));
    if (!reply) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

XScreen::Window XScreen::Describe(xcb_window_t window)
{
    Window w;
    w.id = window;
    w.title = Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
    if (w.title.empty()) w.title = Property(window, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME), XCB_ATOM_STRING);
    const std::string types = Property(window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    if (types.size() >= sizeof(xcb_atom_t)) {
        xcb_atom_t first = 0;
        // The property is a list of atoms with the preferred type first, and only that one is
        // used.
        std::memcpy(&first, types.data(), sizeof first);
        auto name = Own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, first), nullptr));
        if (name) {
            std::string text(xcb_get_atom_name_name(name.get()),
                             static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
            // "_NET_WM_WINDOW_TYPE_DIALOG" becomes "DIALOG", then "dialog" below. A name without
            // an underscore stays whole, as npos + 1 is 0.
            text = text.substr(text.rfind('_') + 1);
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
            w.kind = text;
        }
    }
    // Without a window manager a top-level window is the root's child: its
    // place is the one the server gives.
    if (auto g = Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr))) {
        w.x = g->x;
        w.y = g->y;
        w.width = g->width;
        w.height = g->height;
    }
    return w;
}

void XScreen::TakeEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events that a client sent with SendEvent; without the mask those would
        // match no case.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // Its title and kind may come after it is mapped: their changes wake the waits too.
            const auto* made = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            const std::uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
            if (made->parent == root_) xcb_change_window_attributes(connection_, made->window, XCB_CW_EVENT_MASK, mask);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (map->event == root_) Remember(Describe(map->window));
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            // A window mapped before its title or kind was set is known by them once they are.
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (std::any_of(mapped_.begin(), mapped_.end(), [&](const Window& w) { return w.id == changed->window; }))
                Remember(Describe(changed->window));
            break;
        }
        default: break;
        }
        std::free(event);
    }
    xcb_flush(connection_);
}

void XScreen::Remember(const Window& seen)
{
    // Its map may be read only once it has gone: what was seen of it while
    // it was there stays.
    for (Window& w : mapped_)
        if (w.id == seen.id) {
            // Only a title or kind that was actually read replaces the old one. The place and size
            // stay those of the first sighting.
            if (!seen.title.empty()) w.title = seen.title;
            if (!seen.kind.empty()) w.kind = seen.kind;
            return;
        }
    mapped_.push_back(seen);
}

const std::vector<XScreen::Window>& XScreen::Mapped()
{
    if (connection_) {
        xcb_flush(connection_);
        TakeEvents();
    }
    return mapped_;
}

std::vector<XScreen::Window> XScreen::Shown()
{
    std::vector<Window> out;
    if (!connection_) return out;
    auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = Own(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        // A window can vanish after the tree was read, which leaves no attributes.
        // Override-redirect windows, such as menus and tooltips, are left out.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect) {
            out.push_back(Describe(children[i]));
            Remember(out.back());
        }
    }
    return out;
}

std::optional<XScreen::Window> XScreen::WaitForWindow(const Match& match, std::chrono::milliseconds limit)
{
    if (!connection_) return std::nullopt;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        TakeEvents();
        for (const Window& w : Shown())
            if (match(w)) return w;
        // The time is checked after the look, so even a limit of zero looks once.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        // Until the server tells of a window made, mapped or changed.
        pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
}

void XScreen::Close(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That client decides whether to close it.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void XScreen::PressReturn(xcb_window_t window) { PressKeys(window, {kReturnKeysym}); }

void XScreen::PressKeys(xcb_window_t window, const std::vector<std::uint32_t>& keysyms)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = Own(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!map) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    // The keyboard is in the window, as the trader's click would put it.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    for (const std::uint32_t keysym : keysyms) {
        int at = -1;
        // The table is flat, with a row of keysyms for each keycode, and the first match wins.
        for (int i = 0; i < count * map->keysyms_per_keycode && at < 0; ++i)
            if (syms[i] == keysym) at = i;
        // A keysym that the keyboard lacks is skipped, and the remaining keys are still sent.
        if (at < 0) continue;
        // With a lowest keycode of 8 and 7 keysyms per keycode, index 106 is keycode 8 + 15 = 23
        // in column 1, so Shift is set.
        const auto code = static_cast<xcb_keycode_t>(setup->min_keycode + at / map->keysyms_per_keycode);
        const auto state = static_cast<std::uint16_t>(at % map->keysyms_per_keycode == 1 ? XCB_MOD_MASK_SHIFT : 0);
        for (std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = code;
            key.time = XCB_CURRENT_TIME;
            key.root = root_;
            key.event = window;
            key.child = XCB_WINDOW_NONE;
            key.state = state;
            key.same_screen = 1;
            xcb_send_event(connection_, 1, window,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&key));
        }
    }
    xcb_flush(connection_);
}

XScreen::Match Titled(std::string title, std::string kind)
{
    // The strings are moved into the matcher, so it can outlive this call. An empty kind accepts
    // every kind, while the title must match exactly.
    return [title = std::move(title), kind = std::move(kind)](const XScreen::Window& w) {
        return w.title == title && (kind.empty() || w.kind == kind);
    };
}

}  // namespace kestra::test
