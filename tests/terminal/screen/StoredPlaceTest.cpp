// The main window comes back at the place and in the state the trader left,
// whatever the window manager's timing. A stored layout in every state of
// the main window (normal, maximised, minimised, minimised when it was
// saved, full screen), saved on this screen or on a larger one, is opened
// without a window manager, under one as it comes, under one held from
// before the window's first show until the layout has been applied, under
// one on a core that busy loops share with it, and under one started after
// the login (the program runs these tests on a 1024x768 screen without and
// with a window manager; each case runs where its window manager does).
// Every case waits for the X server's own answer and checks the place and
// state it shows, the place the save writes meanwhile and at the end, and
// the layout's windows in the client area; a window stored maximised is
// restored by the trader and goes to its normal place.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QGuiApplication>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/WindowPolicy.h"
#include "terminal/shell/FrameConfigShell.h"
#include "tests/common/WindowSystem.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::screen {
namespace {

// The main window's stored state.
struct StoredState {
    const char* name;
    int show;         // "WndShow"
    bool fullScreen;  // "bFullScr"
};

const StoredState kNormal{"Normal", 1, false};
const StoredState kMaximised{"Maximised", 3, false};
const StoredState kMinimised{"Minimised", 2, false};
// The save writes a minimised main window as "restore" (9): it opens normally.
const StoredState kMinimisedAtTheSave{"MinimisedAtTheSave", 9, false};
const StoredState kFullScreen{"FullScreen", 1, true};

// The stored normal place, in parts of this screen's width and height.
struct StoredPlace {
    const char* name;
    double left, top, width, height;
};

// Saved on this screen, well inside it.
const StoredPlace kThisScreen{"OnThisScreen", 0.1, 0.08, 0.6, 0.6};
// Saved on a screen half as large again: begun on this screen, larger than
// it, its right part and bottom off it.
const StoredPlace kLargerThanTheScreen{"LargerThanTheScreen", 0.2, 0.2, 1.46, 1.17};
// Saved on a larger screen beyond this one's right edge, near its bottom.
const StoredPlace kOffTheScreen{"OffTheScreen", 1.17, 0.91, 0.55, 0.5};

// When the window manager answers.
enum class Timing {
    AsItComes,             // as it runs (none under the plain X server)
    HeldAtTheFirstShow,    // held from before the first show until the layout is applied
    OnABusyCore,           // on one core with three busy loops
    StartedAfterTheLogin,  // none until the layout is applied, then one starts
};

struct Case {
    StoredState state;
    StoredPlace place;
    Timing timing;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const char* timing = "";
    switch (info.param.timing) {
    case Timing::AsItComes: timing = "AsItComes"; break;
    case Timing::HeldAtTheFirstShow: timing = "HeldAtTheFirstShow"; break;
    case Timing::OnABusyCore: timing = "OnABusyCore"; break;
    case Timing::StartedAfterTheLogin: timing = "StartedAfterTheLogin"; break;
    }
    return std::string(info.param.state.name) + "_" + info.param.place.name + "_" + timing;
}

std::vector<Case> Cases()
{
    std::vector<Case> out;
    const Timing timings[] = {Timing::AsItComes, Timing::HeldAtTheFirstShow, Timing::OnABusyCore,
                              Timing::StartedAfterTheLogin};
    for (Timing t : timings) {
        for (const StoredState& s : {kNormal, kMaximised, kMinimised, kMinimisedAtTheSave, kFullScreen})
            for (const StoredPlace& p : {kThisScreen, kLargerThanTheScreen})
                out.push_back({s, p, t});
        for (const StoredState& s : {kNormal, kMaximised})
            out.push_back({s, kOffTheScreen, t});
    }
    return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.state.name << " " << c.place.name; }

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// `normal` moved, and shrunk when larger, so that it and `frame` around it
// lie inside `room`: where a stored place lands on this screen.
QRect Fitted(const QRect& normal, const QMargins& frame, const QRect& room)
{
    const QSize size = normal.size().boundedTo(
        QSize(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom()));
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    const int left = std::clamp(normal.left() - frame.left(), room.left(), room.right() + 1 - outerWidth);
    const int top = std::clamp(normal.top() - frame.top(), room.top(), room.bottom() + 1 - outerHeight);
    return QRect(left + frame.left(), top + frame.top(), size.width(), size.height());
}

// A child window's place in a client area of `room`: moved, and shrunk when
// larger, into it.
QRect InsideArea(const QRect& place, const QSize& room)
{
    const QSize size = place.size().boundedTo(room);
    return QRect(std::clamp(place.left(), 0, room.width() - size.width()),
                 std::clamp(place.top(), 0, room.height() - size.height()), size.width(), size.height());
}

// The main window's keys in the user file.
struct Written {
    std::string rect;
    std::string show;
    std::string fullScreen;
};

Written WrittenMainWindow()
{
    std::istringstream saved(test::ReadFile("Config/_DEMO_0.icf"));
    std::string line, section;
    Written w;
    while (std::getline(saved, line)) {
        if (line.starts_with('[')) section = line;
        if (section != "[MainWindow1]") continue;
        if (line.starts_with("WndRect=")) w.rect = line.substr(8);
        if (line.starts_with("WndShow=")) w.show = line.substr(8);
        if (line.starts_with("bFullScr=")) w.fullScreen = line.substr(9);
    }
    return w;
}

std::string RectText(const QRect& r)
{
    return std::to_string(r.left()) + "\t" + std::to_string(r.top()) + "\t" + std::to_string(r.left() + r.width()) +
           "\t" + std::to_string(r.top() + r.height());
}

QRect PlacementRect(const SWindowPlacement& p)
{
    return QRect(p.normal.left, p.normal.top, p.normal.Width(), p.normal.Height());
}

struct StoredPlaceTest : ScreenTerminal, ::testing::WithParamInterface<Case> {
    void SetUp() override
    {
        const bool managed = test::TestWindowManager() > 0;
        switch (GetParam().timing) {
        case Timing::AsItComes: break;
        case Timing::HeldAtTheFirstShow:
        case Timing::OnABusyCore:
            if (!managed) GTEST_SKIP() << "runs under a window manager";
            break;
        case Timing::StartedAfterTheLogin:
            if (managed) GTEST_SKIP() << "runs where no window manager runs at the start";
            break;
        }
        ASSERT_TRUE(x.Connected());
        ScreenTerminal::SetUp();
    }
    void SeedProgramFolder() override
    {
        const QRect screen = x.Screen();
        const StoredPlace& p = GetParam().place;
        stored = QRect(static_cast<int>(screen.width() * p.left), static_cast<int>(screen.height() * p.top),
                       static_cast<int>(screen.width() * p.width), static_cast<int>(screen.height() * p.height));
        // The children stood at the right of the larger client area and at
        // its bottom; here they are kept inside the client area there is.
        securities = QRect(stored.width() - 500, 40, 400, 300);
        orders = QRect(60, stored.height() - 300, 500, 200);
        const StoredState& s = GetParam().state;
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/main.icfm", "[Startup]\nFirst=0\nFirstStart_DEMO=0\n");
        test::WriteFile("Config/_DEMO_0.icf",
                        "[MainWindow1]\nWndRect=" + RectText(stored) + "\nWndShow=" + std::to_string(s.show) +
                            "\nbFullScr=" + (s.fullScreen ? "TRUE" : "FALSE") +
                            "\n\n[MF1]\nDocs=TBL\x01SECURITIES;TBL\x01SHORDERS;\n\n"
                            "[TBL\x01SECURITIES1]\nWndRect=" +
                            RectText(securities) + "\nWndShow=1\n\n[TBL\x01SHORDERS1]\nWndRect=" + RectText(orders) +
                            "\nWndShow=1\n\n[Startup]\ncfg=1\n\n");
        if (GetParam().timing == Timing::HeldAtTheFirstShow)
            held = std::make_unique<test::HeldWindowManager>(test::TestWindowManager());
        if (GetParam().timing == Timing::OnABusyCore)
            starved = std::make_unique<test::StarvedWindowManager>(test::TestWindowManager());
    }
    void LoggedIn() override
    {
        // The layout has been applied: what the save writes before the
        // window manager has answered is the place asked for.
        whileUnanswered = shell::FrameConfigShell().GetMainWindow()->GetPlacement();
        if (held) held->Release();
        if (GetParam().timing == Timing::StartedAfterTheLogin) {
            late = std::make_unique<test::LateWindowManager>(dir.path());
            ASSERT_TRUE(late->Start(kWaitMs)) << "the window manager did not start";
        }
    }
    void TearDown() override
    {
        ScreenTerminal::TearDown();
        late.reset();
        starved.reset();
        held.reset();
    }

    bool UnderAWindowManager() { return x.HasWindowManager(); }
    // The place the stored one lands on with `frame`, and without one.
    QRect FittedWith(const std::optional<QMargins>& frame)
    {
        return Fitted(stored, frame.value_or(QMargins()), Room());
    }
    QRect Room() { return x.WorkArea(); }

    // The window shows as the stored state asks, as the X server has it.
    bool ShowsAsStored(const test::ShownWindow& w)
    {
        const bool managed = UnderAWindowManager();
        const StoredState& s = GetParam().state;
        if (s.fullScreen) return w.viewable && w.inside == x.Screen() && (!w.frame || w.frame->isNull());
        if (s.show == kMinimised.show)
            return managed ? w.iconic && !w.viewable : w.viewable && w.inside == FittedWith({});
        if (s.show == kMaximised.show)
            return managed ? w.viewable && w.maximised && w.Framed() == Room()
                           : w.viewable && w.inside == FittedWith({});
        // Normally, framed under a window manager, at the place with its frame.
        return w.viewable && !w.maximised && !w.iconic && managed == w.frame.has_value() &&
               w.inside == FittedWith(w.frame);
    }

    test::WindowSystem x;
    QRect stored, securities, orders;
    SWindowPlacement whileUnanswered;
    std::unique_ptr<test::HeldWindowManager> held;
    std::unique_ptr<test::StarvedWindowManager> starved;
    std::unique_ptr<test::LateWindowManager> late;
};

TEST_P(StoredPlaceTest, ComesBackAsTheTraderLeftIt)
{
    const StoredState& s = GetParam().state;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc("SECURITIES") && Doc("SHORDERS"); }, kWaitMs))
        << "the layout's windows did not open";
    // What the save writes before the window manager answered: the place
    // asked for, brought onto this screen (no frame is known yet then), in
    // the state asked for.
    if (held && !s.fullScreen) {
        EXPECT_EQ(Text(PlacementRect(whileUnanswered)), Text(FittedWith({})));
        EXPECT_EQ(whileUnanswered.showCmd, s.show == kMinimisedAtTheSave.show ? SW_SHOWNORMAL : s.show);
    }

    // Shown as the X server has it, once the window manager has answered
    // and the program has nothing more to ask of it (without a window
    // manager the program waits for one till the trader's first key).
    const auto answered = [&] { return !UnderAWindowManager() || ui::PlaceSettled(Main()); };
    ASSERT_TRUE(x.WaitFor(
        Main(), [&](const test::ShownWindow& w) { return ShowsAsStored(w) && answered(); }, kWaitMs))
        << "shown " << x.Of(Main()).Text() << "; stored " << Text(stored) << " in a room of " << Text(Room())
        << " (window " << std::hex << Main().winId() << std::dec << ")";
    ui::test::Drain();
    const test::ShownWindow shown = x.Of(Main());
    ASSERT_TRUE(ShowsAsStored(shown)) << "then shown " << shown.Text();

    // What the save writes now.
    const SWindowPlacement kept = shell::FrameConfigShell().GetMainWindow()->GetPlacement();
    if (!s.fullScreen) {
        const bool normally = s.show == kNormal.show || s.show == kMinimisedAtTheSave.show;
        EXPECT_EQ(Text(PlacementRect(kept)), Text(normally ? shown.inside : FittedWith({})));
        EXPECT_EQ(kept.showCmd, normally ? SW_SHOWNORMAL : s.show);
    }

    // The layout's windows lie in the client area as far as it lets them,
    // at their stored places (not where a smaller area on the way put them).
    if (!shown.iconic) {
        const QSize room = Area().viewport()->size();
        const QRect wantSecurities = InsideArea(securities, room);
        const QRect wantOrders = InsideArea(orders, room);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Doc("SECURITIES")->GetFrame()->geometry() == wantSecurities &&
                       Doc("SHORDERS")->GetFrame()->geometry() == wantOrders;
            },
            kWaitMs))
            << "securities at " << Text(Doc("SECURITIES")->GetFrame()->geometry()) << ", orders at "
            << Text(Doc("SHORDERS")->GetFrame()->geometry()) << " in " << room.width() << "x" << room.height();
    }

    QRect normalAtTheEnd = shown.inside;
    if (s.show == kMaximised.show && !s.fullScreen) {
        // The trader restores it: it goes to its normal place on this
        // screen, with the frame the window manager puts around it.
        Main().showNormal();
        const auto restored = [&](const test::ShownWindow& w) {
            return w.viewable && !w.maximised && UnderAWindowManager() == w.frame.has_value() &&
                   w.inside == FittedWith(w.frame);
        };
        ASSERT_TRUE(x.WaitFor(
            Main(), [&](const test::ShownWindow& w) { return restored(w) && answered(); }, kWaitMs))
            << "restored to " << x.Of(Main()).Text();
        ui::test::Drain();
        ASSERT_TRUE(restored(x.Of(Main()))) << "then restored to " << x.Of(Main()).Text();
        normalAtTheEnd = x.Of(Main()).inside;
    } else if (s.show == kMinimised.show) {
        normalAtTheEnd = FittedWith({});
    }

    // What the log-out writes: the place and state it has now; full screen
    // keeps the stored normal place.
    app->Logout();
    const Written written = WrittenMainWindow();
    if (s.fullScreen) {
        EXPECT_EQ(written.rect, RectText(stored));
        EXPECT_EQ(written.fullScreen, "TRUE");
    } else {
        EXPECT_EQ(written.rect, RectText(normalAtTheEnd));
        EXPECT_EQ(written.show, s.show == kMinimised.show ? "9" : "1");
        EXPECT_EQ(written.fullScreen, "FALSE");
    }
}

INSTANTIATE_TEST_SUITE_P(StoredPlace, StoredPlaceTest, ::testing::ValuesIn(Cases()), CaseName);

// The client-choice window (Ctrl+A) keeps the size it is made with and
// takes the stored place's corner, brought onto this screen with the frame
// the window manager puts around it: a corner beyond the screen, one that
// would put its frame past the screen's edge, and one on the screen.
struct ClientChoiceCorner {
    const char* name;
    int left, top;  // where it stood, on a screen half as large again
    bool held;      // the window manager answers only once it has opened
};

const ClientChoiceCorner kCorners[] = {
    {"OffTheScreen", 2200, 1200, false},     {"OffTheScreen_Held", 2200, 1200, true},
    {"AtTheScreensCorner", 700, 600, false}, {"OnTheScreen", 200, 200, false},
    {"OnTheScreen_Held", 200, 200, true},
};

void PrintTo(const ClientChoiceCorner& c, std::ostream* os) { *os << c.name; }

struct ClientChoicePlace : ScreenTerminal, ::testing::WithParamInterface<ClientChoiceCorner> {
    // A broker with clients chooses among them.
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "BROKR"); }
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::ReferenceBlock& block : market.references)
            if (block.name == "accounts")
                block.rows.push_back(W("MC0000200000^Второй клиент^L01-00000F01^1^^Д-002^20240103"));
    }
    void SeedProgramFolder() override
    {
        const ClientChoiceCorner& c = GetParam();
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/main.icfm", "[Startup]\nFirst=0\nFirstStart_DEMO=0\n");
        test::WriteFile("Config/_DEMO_0.icf",
                        "[MainWindow1]\nWndRect=20\t20\t980\t740\nWndShow=1\n\n[ExtraAccount1]\nWndRect=" +
                            RectText(QRect(c.left, c.top, 300, 200)) +
                            "\nWndShow=1\n\n[MF1]\nDocs=\n\n[Startup]\ncfg=1\n\n");
    }
    static QWidget* Window()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QString::fromUtf8("Выбор клиента")) return w;
        return nullptr;
    }
    test::WindowSystem x;
};

TEST_P(ClientChoicePlace, OpensWithItsFrameOnTheScreenAtItsPlace)
{
    // He asks for it with its keys, in the terminal's window area (in the
    // search box the keys select its text).
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    Area().setFocus(Qt::MouseFocusReason);
    std::optional<test::HeldWindowManager> held;
    if (GetParam().held) held.emplace(test::TestWindowManager());
    QTest::keyClick(&Area(), Qt::Key_A, Qt::ControlModifier);
    QWidget* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = Window()) != nullptr; }, kWaitMs)) << "the window did not open";
    ui::test::Drain();
    held.reset();
    const bool managed = x.HasWindowManager();
    const QRect room = x.WorkArea();
    const QPoint stored(GetParam().left, GetParam().top);
    // On the screen, framed under a window manager, its frame wholly in the
    // room, at the stored corner as far as the room lets it.
    const auto placed = [&](const test::ShownWindow& w) {
        return w.viewable && managed == w.frame.has_value() &&
               w.inside == Fitted(QRect(stored, w.inside.size()), w.frame.value_or(QMargins()), room);
    };
    ASSERT_TRUE(x.WaitFor(
        *window, [&](const test::ShownWindow& w) { return placed(w) && (ui::PlaceSettled(*window) || !managed); },
        kWaitMs))
        << "shown " << x.Of(*window).Text();
    ui::test::Drain();
    const test::ShownWindow shown = x.Of(*window);
    ASSERT_TRUE(placed(shown)) << "then shown " << shown.Text();
    EXPECT_TRUE(room.contains(shown.Framed())) << shown.Text();

    // Written back where it is.
    app->Logout();
    std::istringstream saved(test::ReadFile("Config/_DEMO_0.icf"));
    std::string line, section, rect;
    while (std::getline(saved, line)) {
        if (line.starts_with('[')) section = line;
        if (section == "[ExtraAccount1]" && line.starts_with("WndRect=")) rect = line.substr(8);
    }
    EXPECT_EQ(rect, RectText(shown.inside));
}

INSTANTIATE_TEST_SUITE_P(ClientChoice, ClientChoicePlace, ::testing::ValuesIn(kCorners),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::screen
