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

#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/WindowPolicy.h"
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

QRect Room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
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
    QWidget window;
    window.setWindowTitle(QStringLiteral("window"));
    {
        ServerHold hold;
        // Its place fills the room: with a frame around it, the frame's top
        // and bottom would lie off the screen.
        window.setGeometry(ui::PlaceOnScreen(window, Room()));
        if (GetParam().maximised)
            window.showMaximized();
        else
            window.show();
        test::Drain();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (GetParam().maximised) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() && Room().contains(window.frameGeometry()); }))
            << "maximised at " << Text(window.frameGeometry());
        window.showNormal();
    }
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !window.isMaximized() && Room().contains(window.frameGeometry()); }, 20000))
        << "at " << Text(window.frameGeometry());
    test::Drain();
    EXPECT_TRUE(Room().contains(window.frameGeometry())) << "at " << Text(window.frameGeometry());
}

INSTANTIATE_TEST_SUITE_P(WindowPlace, LateFrame, ::testing::ValuesIn(kLateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::ui
