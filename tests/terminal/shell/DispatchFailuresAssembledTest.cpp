// The assembled terminal logged in to the trading-server double: a command
// handler and a task posted to the window thread that throw are written to
// the log with their number and shown on the message line, and the program
// goes on answering commands and tasks.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/Cp1251.h"
#include "terminal/core/Tasks.h"
#include "terminal/core/WndContext.h"
#include "tests/common/DispatchFailures.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace kestra::shell {
namespace {

using kestra::ui::test::WaitFor;

constexpr unsigned kThrowingCommand = 40001;
constexpr unsigned kAnsweringCommand = 40002;

class RunTask final : public Task {
public:
    explicit RunTask(std::function<void()> work) : work_(std::move(work)) {}

protected:
    void Execute() override { work_(); }

private:
    std::function<void()> work_;
};

struct DispatchFailures : AssembledShell {
    // The message line of the status bar.
    std::string MessageLine() { return app_->GetMainFrame()->GetStatusPanes().Bar().PaneText(1); }
    // Every log file of the program folder, one after another.
    std::string Logs()
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "Logs"))
            all += kestra::test::ReadFile(entry.path());
        return all;
    }
    void Post(std::function<void()> work) { app_->GetUiContext()->Post(SmartPtr<Task>(new RunTask(std::move(work)))); }
};

TEST_F(DispatchFailures, AThrowingCommandHandlerIsLoggedAndShownAndTheProgramAnswers)
{
    kestra::test::ExpectDispatchFailures expected(1);
    app_->OnCommand(kThrowingCommand, [] { throw std::out_of_range("CTRowSet: row out of range"); });
    int answered = 0;
    app_->OnCommand(kAnsweringCommand, [&] { ++answered; });

    EXPECT_TRUE(app_->GetMainFrame()->ExecuteCommand(kThrowingCommand));
    const std::string text = W("Ошибка при выполнении команды 40001: CTRowSet: row out of range");
    EXPECT_TRUE(WaitFor([&] { return MessageLine().ends_with(text); })) << cp1251::ToUtf8(MessageLine());
    EXPECT_NE(Logs().find(text), std::string::npos);
    EXPECT_TRUE(app_->GetMainFrame()->ExecuteCommand(kAnsweringCommand));
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(app_->IsLoggedIn());
    EXPECT_EQ(expected.Seen(), 1);
}

TEST_F(DispatchFailures, AThrowingPostedTaskIsLoggedAndShownAndLaterTasksRun)
{
    kestra::test::ExpectDispatchFailures expected(1);
    bool later = false;
    Post([] { throw std::runtime_error("task failed"); });
    Post([&] { later = true; });
    ASSERT_TRUE(WaitFor([&] { return later; }));
    const std::string text =
        W("Ошибка при обработке сообщения ") + std::to_string(WndContext::kDefaultMessage) + ": task failed";
    EXPECT_TRUE(WaitFor([&] { return MessageLine().ends_with(text); })) << cp1251::ToUtf8(MessageLine());
    EXPECT_NE(Logs().find(text), std::string::npos);
    // The window still takes the user's commands.
    int answered = 0;
    app_->OnCommand(kAnsweringCommand, [&] { ++answered; });
    EXPECT_TRUE(app_->GetMainFrame()->ExecuteCommand(kAnsweringCommand));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(expected.Seen(), 1);
}

}  // namespace
}  // namespace kestra::shell
