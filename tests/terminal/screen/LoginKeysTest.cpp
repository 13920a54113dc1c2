// The login dialog of a second start: the user the terminal remembers from
// the last login is filled in, and the keys the trader types at once go
// where they belong. He types his password and Enter into whatever has the
// keyboard, and he is logged in; at a first start (no user remembered) he
// types his name first. The program runs these tests under a window
// manager too.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QLineEdit>

#include "terminal/shell/LoginDlg.h"

namespace kestra::screen {
namespace {

struct Start {
    const char* name;
    bool remembered;     // the machine file names the user of the last login
    const char* typing;  // what he types before Enter, field after field
};

const Start kStarts[] = {
    {"SecondStart", true, "DEMO"},
    {"FirstStart", false, "DEMO\tDEMO"},
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

struct LoginKeys : ScreenTerminal, ::testing::WithParamInterface<Start> {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/main.icfm", std::string("[Startup]\nFirst=0\nFirstStart_DEMO=0\n") +
                                                (GetParam().remembered ? "\n[Network]\nLastLogin=DEMO\n" : ""));
    }
    std::vector<std::string> Arguments() const override { return {"/netprofile", "demo"}; }
    void ScriptTheStart(ui::testing::DialogScript& start) override
    {
        start.OnDialog(shell::IDD_LOGIN, [this](ui::Dialog& d) {
            // The dialog has the keyboard (a window manager gives it the
            // keyboard; without one, his click does).
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d, kWaitMs));
            // Keys to the focus widget, as his hands deliver them, each once
            // the dialog has the keyboard (a window manager may still be
            // passing it between the program's windows).
            for (const char c : std::string(GetParam().typing)) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return d.isActiveWindow() && d.isAncestorOf(QApplication::focusWidget()); }, kWaitMs));
                QWidget* focus = QApplication::focusWidget();
                if (c == '\t')
                    QTest::keyClick(focus, Qt::Key_Tab);
                else
                    QTest::keyClicks(focus, QString(QChar::fromLatin1(c)));
            }
            typedUser = static_cast<QLineEdit*>(ui::FindControl(&d, shell::IDC_LOGIN_USER))->text().toStdString();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return d.isActiveWindow() && d.isAncestorOf(QApplication::focusWidget()); }, kWaitMs));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    }
    std::string typedUser;
};

TEST_P(LoginKeys, HisPasswordGoesToThePasswordField)
{
    // Logged in (the set-up waited for it) with the name and the password.
    EXPECT_EQ(typedUser, "DEMO");
    EXPECT_TRUE(app->IsLoggedIn());
    for (const std::string& problem : script->Problems())
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Login, LoginKeys, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::screen
