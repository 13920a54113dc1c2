// A top-level window the program places is fitted to the screen with its
// frame, also when the window manager frames it only after the program has
// placed and shown it: the program holds the X server meanwhile, so that
// the window manager acts on nothing until the window is placed. Run with
// and without a window manager (the program runs these tests again under
// one); without one there is no frame and nothing changes.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/WindowPolicy.h"
#include "tests/common/WindowSystem.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

// Holds the X server on the program's own connection, which it keeps
// serving, while every other client (the window manager) waits.
class ServerHold {
public:
    ServerHold()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_) return;
        xcb_grab_server(connection_);
        xcb_flush(connection_);
    }
    ~ServerHold() { Release(); }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;
    void Release()
    {
        if (!connection_) return;
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
        connection_ = nullptr;
    }

private:
    xcb_connection_t* connection_ = nullptr;
};

// `normal` moved, and shrunk when larger, so that it and `frame` around it
// lie inside `room`.
QRect Fitted(const QRect& normal, const QMargins& frame, const QRect& room)
{
    const QSize size = normal.size().boundedTo(
        QSize(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom()));
    const int left = std::clamp(normal.left() - frame.left(), room.left(),
                                room.right() + 1 - size.width() - frame.left() - frame.right());
    const int top = std::clamp(normal.top() - frame.top(), room.top(),
                               room.bottom() + 1 - size.height() - frame.top() - frame.bottom());
    return QRect(left + frame.left(), top + frame.top(), size.width(), size.height());
}

struct LateCase {
    const char* name;
    bool maximised;  // shown maximised, then given back its normal place by the trader
};

const LateCase kLateCases[] = {
    {"ShownNormally", false},
    {"ShownMaximisedThenRestored", true},
};

struct LateFrame : ::testing::TestWithParam<LateCase> {};

TEST_P(LateFrame, TheWindowEndsWithItsFrameOnTheScreen)
{
    Application app;
    kestra::test::WindowSystem x;
    ASSERT_TRUE(x.Connected());
    const QRect room = x.WorkArea();
    const bool managed = x.HasWindowManager();
    QWidget window;
    window.setWindowTitle(QStringLiteral("window"));
    {
        ServerHold hold;
        // Its place fills the room: with a frame around it, the frame's top
        // and bottom would lie off the screen.
        window.setGeometry(ui::PlaceOnScreen(window, room));
        if (GetParam().maximised)
            window.showMaximized();
        else
            window.show();
        test::Drain();
    }
    // Normally, it fills the room with its frame as the window manager
    // reports it, once it has.
    const auto fitted = [&](const kestra::test::ShownWindow& w) {
        return w.viewable && !w.maximised && managed == w.frame.has_value() &&
               w.inside == Fitted(room, w.frame.value_or(QMargins()), room);
    };
    std::optional<QMargins> maximisedFrame;
    if (GetParam().maximised && managed) {
        // Maximised as the window manager shows it: over the room.
        ASSERT_TRUE(x.WaitFor(
            window, [&](const kestra::test::ShownWindow& w) { return w.maximised && w.Framed() == room; },
            test::kWindowSystemWaitMs))
            << "maximised at " << x.Of(window).Text();
        maximisedFrame = x.Of(window).frame;
    }
    if (GetParam().maximised) {
        window.showNormal();
        if (managed) {
            // The window manager's own answer: it shows the window normally,
            // in the frame of a window that shows so. It tells the state
            // before it changes the frame and the place: until then the
            // window still lies over the room in its maximised frame, which
            // the fitted place with that frame would be.
            ASSERT_TRUE(x.WaitFor(
                window, [&](const kestra::test::ShownWindow& w) { return !w.maximised && w.frame != maximisedFrame; },
                test::kWindowSystemWaitMs))
                << "still maximised: " << x.Of(window).Text();
        }
    }
    EXPECT_TRUE(x.WaitFor(window, fitted, test::kWindowSystemWaitMs)) << "at " << x.Of(window).Text();
    test::Drain();
    const kestra::test::ShownWindow then = x.Of(window);
    EXPECT_TRUE(fitted(then)) << "then at " << then.Text();
}

INSTANTIATE_TEST_SUITE_P(WindowPlace, LateFrame, ::testing::ValuesIn(kLateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::ui
