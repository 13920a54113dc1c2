// Test main for window tests: the program's guarded application on the
// offscreen platform, so the tests need no display. An exception that reaches
// the window layer's dispatch fails the running test unless it expects it.
// Every test starts with no key held down.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QtTest/qtestspontaneevent.h>
#include <atomic>
#include <cstdlib>

#include "platform/Cp1251.h"
#include "platform/ui/Failures.h"
#include "tests/common/DispatchFailures.h"

namespace kestra::test {
namespace {

std::atomic<int> expected{0};
std::atomic<int> seen{0};

// A simulated click or key with Shift or Ctrl leaves the application
// believing the key is still held until the next input event says otherwise,
// and a view that selects without an event of its own (a row chosen in code)
// reads that belief. So before each test the keys are let go, as input from
// the window system would say.
class KeysLetGo : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (QGuiApplication::keyboardModifiers() == Qt::NoModifier) return;
        QKeyEvent letGo(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&letGo);
        // Straight to the application, as simulated input goes: an event
        // sent or posted is not taken for input.
        QCoreApplication::instance()->notify(QCoreApplication::instance(), &letGo);
    }
};

}  // namespace

ExpectDispatchFailures::ExpectDispatchFailures(int count) : before_(seen.load()) { expected += count; }

ExpectDispatchFailures::~ExpectDispatchFailures() { expected.store(0); }

int ExpectDispatchFailures::Seen() const { return seen.load() - before_; }

}  // namespace kestra::test

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kestra::ui::GuardedApplication app(argc, argv);
    kestra::ui::ScopedFailureSink failTest([](const std::string& text) {
        ++kestra::test::seen;
        if (kestra::test::expected.fetch_sub(1) > 0) return;
        kestra::test::expected.store(0);
        ADD_FAILURE() << "An exception reached the window layer: " << kestra::cp1251::ToUtf8(text);
    });
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kestra::test::KeysLetGo);
    return RUN_ALL_TESTS();
}
