// An exception stops at the window layer's dispatch: a command handler, a
// posted message and any other event handler that throws is reported with
// its number, and the window goes on answering.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Failures.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/Log.h"
#include "tests/common/DispatchFailures.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

// The failure texts reported while it lives.
struct Reports {
    // Declared before the sink, whose lambda writes here through `this`: members end in reverse
    // order, so the sink is gone before the vector. The captured `this` also means a Reports has
    // to stay where it was made.
    std::vector<std::string> texts;
    ScopedFailureSink sink{[this](const std::string& text) { texts.push_back(text); }};
};

// The window thread's log goes to a folder of the test's own.
struct Failures : ::testing::Test {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with the log still
    // going elsewhere.
    void SetUp() override { ASSERT_TRUE(PrepareLogFolder(ExecFlowLogger(), dir.path())); }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the log files are closed
        // while `dir` still exists.
        ExecFlowLogger().CloseAll();
        ExecFlowLogger().SetPattern(pattern);
    }
    std::string Log()
    {
        // Closes the files first so that the text is read back complete. The file is picked by the
        // calling thread's number, so this has to be called on the thread whose dispatch failed.
        ExecFlowLogger().CloseAll();
        return kestra::test::ReadFile(ExecFlowLogger().FileNameFor(CurrentThreadNumber()));
    }
    kestra::test::TempDir dir;
    // Read while the fixture is constructed, before SetUp touches the logger, so TearDown can put
    // back the pattern that was in force earlier.
    const std::string pattern = ExecFlowLogger().GetPattern();
};

TEST_F(Failures, TheTextNamesWhatWasDispatchedAndWhatWasThrown)
{
    struct Case {
        DispatchPoint where;
        const char* expected;
    } cases[] = {
        {{DispatchPoint::Kind::Command, 32882}, "Ошибка при выполнении команды 32882: row out of range"},
        {{DispatchPoint::Kind::Message, 1036}, "Ошибка при обработке сообщения 1036: row out of range"},
        {{DispatchPoint::Kind::Event, 2}, "Ошибка при обработке события 2: row out of range"},
    };
    // The thrown text is the same in all three cases; only the kind changes the wording, and the
    // number follows in decimal.
    for (const Case& c : cases)
        EXPECT_EQ(FailureText(c.where, "row out of range"), W(c.expected));
}

TEST_F(Failures, ACommandHandlerThatThrowsHasTakenTheCommandAndTheNextOneRuns)
{
    kestra::test::ExpectDispatchFailures expected(1);
    Reports reports;
    CommandTarget view, frame;
    int frameRan = 0;
    int laterRan = 0;
    // The view comes first in the chain and the frame has a handler for the same number, so a
    // route that went on after the throw would show up in frameRan.
    view.OnCommand(32882, [] { throw std::invalid_argument("CTRowSet: row out of range"); });
    frame.OnCommand(32882, [&] { ++frameRan; });
    frame.OnCommand(32883, [&] { ++laterRan; });
    CommandTarget* chain[] = {&view, &frame};

    // True although the handler threw: a failed command still counts as taken. With false, the
    // caller could not tell it from a command nobody handles, such as 32884 below.
    EXPECT_TRUE(RouteCommand(chain, 32882));
    EXPECT_EQ(frameRan, 0) << "no other target runs a command whose handler failed";
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0], W("Ошибка при выполнении команды 32882: CTRowSet: row out of range"));
    EXPECT_TRUE(RouteCommand(chain, 32883));
    EXPECT_EQ(laterRan, 1);
    EXPECT_FALSE(RouteCommand(chain, 32884));
    EXPECT_EQ(expected.Seen(), 1);
    // Comparing the whole file shows that the command that ran and the one without a handler
    // logged nothing.
    EXPECT_EQ(Log(), W("Ошибка при выполнении команды 32882: CTRowSet: row out of range\n"));
}

TEST_F(Failures, APostedMessageWhoseHandlerThrowsIsReportedAndLaterMessagesArrive)
{
    kestra::test::ExpectDispatchFailures expected(1);
    Reports reports;
    QWidget window;
    auto* sink = new MessageSink(&window);
    std::vector<int> seen;
    // The throw comes before push_back, so message 1 leaves no trace in `seen`.
    sink->On(WM_USER + 13, [&](Message& m) {
        if (m.wparam == 1) throw std::runtime_error("boom");
        seen.push_back(static_cast<int>(m.wparam));
    });
    for (int i = 0; i < 3; ++i) {
        Message m;
        m.id = WM_USER + 13;
        m.wparam = static_cast<std::uintptr_t>(i);
        ASSERT_TRUE(sink->Target()->Post(std::move(m)));
    }
    // Waits for two entries out of three posts, since message 1 adds none. Getting 0 and then 2
    // shows that the failure neither stopped nor reordered the queue.
    ASSERT_TRUE(test::WaitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0], W("Ошибка при обработке сообщения ") + std::to_string(WM_USER + 13) + ": boom");
    EXPECT_EQ(Log(), reports.texts[0] + "\n");
}

TEST_F(Failures, AnyOtherEventHandlerThatThrowsCostsOnlyItsEvent)
{
    kestra::test::ExpectDispatchFailures expected(1);
    Reports reports;
    bool later = false;
    // A slot run by a timer: Qt's own code is between it and the event loop.
    QTimer::singleShot(0, [] { throw std::logic_error("from a slot"); });
    QTimer::singleShot(0, [&] { later = true; });
    // The throwing slot was queued first, so `later` turning true means the event loop went on
    // after the failure.
    ASSERT_TRUE(test::WaitFor([&] { return later; }));
    ASSERT_EQ(reports.texts.size(), 1u);
    // The event number depends on how Qt delivers the slot, so only the text around it is checked.
    EXPECT_TRUE(reports.texts[0].starts_with(W("Ошибка при обработке события "))) << reports.texts[0];
    EXPECT_TRUE(reports.texts[0].ends_with(": from a slot")) << reports.texts[0];
}

TEST_F(Failures, EveryLiveSinkIsToldTheLatestFirstAndAnEndedOneNoMore)
{
    kestra::test::ExpectDispatchFailures expected(2);
    std::vector<std::string> order;
    ScopedFailureSink outer([&](const std::string&) { order.push_back("outer"); });
    {
        ScopedFailureSink inner([&](const std::string&) { order.push_back("inner"); });
        // An int is no std::exception and has no what(), so the text falls back to the fixed words
        // for an unknown exception. RunGuarded returns normally and the block ends, taking `inner`
        // with it.
        RunGuarded({DispatchPoint::Kind::Command, 1}, [] { throw 42; });
    }
    RunGuarded({DispatchPoint::Kind::Command, 1}, [] { throw 42; });
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer", "outer"}));
    const std::string line = W("Ошибка при выполнении команды 1: неизвестное исключение\n");
    // One line for each failure, not for each sink told: three sink calls, two log lines.
    EXPECT_EQ(Log(), line + line);
}

}  // namespace
}  // namespace kestra::ui
