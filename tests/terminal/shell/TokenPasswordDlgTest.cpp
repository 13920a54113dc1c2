// The token's password dialog: what the user types opens the key on the
// token; a cancelled or wrong password leaves the signer without a key.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <thread>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/shell/TokenPasswordDlg.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/TestCertificates.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;

// The result is in code page 1251, not UTF-8, so that it can be compared with W's strings.
std::string Utf8Text(const QString& text) { return kestra::cp1251::FromUtf8(text.toStdString()); }

TEST(TokenPassword, TheDialogHidesWhatIsTypedAndGivesItBack)
{
    ui::testing::DialogScript script;
    // Two handlers are set for one dialog id and used in turn: the first opening confirms, the
    // second cancels.
    script.OnDialog(IDD_TOKEN_PASSWORD, [](ui::Dialog& d) {
        EXPECT_EQ(Utf8Text(d.windowTitle()), W("Доступ к eToken"));
        auto* edit = d.Control<QLineEdit>(IDC_TOKEN_PASSWORD);
        // Inside the lambda a failed ASSERT leaves only this handler, not the test.
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        bool prompted = false;
        for (QLabel* label : d.findChildren<QLabel*>())
            prompted = prompted || Utf8Text(label->text()) == W("Введите пароль для доступа к eToken:");
        EXPECT_TRUE(prompted);
        ui::testing::Type(d, IDC_TOKEN_PASSWORD, "s3cret");
        ui::testing::Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_TOKEN_PASSWORD, [](ui::Dialog& d) {
        ui::testing::Type(d, IDC_TOKEN_PASSWORD, "typed");
        ui::testing::Click(d, ui::IDCANCEL);
    });
    TokenPasswordPrompt prompt;
    EXPECT_EQ(prompt.AskTokenPassword(), std::optional<std::string>("s3cret"));
    // Text was typed before the cancel, yet nullopt comes back, so the caller can tell a cancel
    // from a password.
    EXPECT_EQ(prompt.AskTokenPassword(), std::nullopt);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST(TokenPassword, AskedOffTheWindowThreadItAnswersAsCancelledWithoutAWindow)
{
    ui::testing::DialogScript script;  // any dialog would be a problem
    TokenPasswordPrompt prompt;
    // Starting from a real value proves that the nullopt came from the call.
    std::optional<std::string> answer = "unset";
    std::thread other([&] { answer = prompt.AskTokenPassword(); });
    // The join must come before answer is read, since the other thread writes it. Widgets belong
    // to the window thread, so the prompt has to give up without opening one.
    other.join();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(script.Dialogs().empty());
}

// The signer of the first method asks the dialog when it opens the token.
TEST(TokenPassword, TheSignerOpensTheTokenWithTheTypedPasswordOnly)
{
    kestra::test::TempDir dir;
    const kestra::test::TestIdentity identity = kestra::test::MakeIdentity("token owner");
    kestra::test::WritePkcs12(dir / "token.p12", identity, "4321");
    kestra::CMessageProSigner signer(kestra::MessageProEnvironment{dir / "token.p12", {}});
    TokenPasswordPrompt prompt;
    // The signer gets only a pointer, so prompt must stay alive through every Setup below.
    signer.SetPasswordPrompt(&prompt);

    // One signer serves all the cases, so their order matters: the wrong password follows a
    // success, and HasContext must then be false, which shows that a failed Setup drops the key
    // opened before. The third case types the right password but cancels, so the button decides
    // and not the text.
    const struct {
        const char* typed;
        int button;
        bool opened;
    } cases[] = {{"4321", ui::IDOK, true}, {"1111", ui::IDOK, false}, {"4321", ui::IDCANCEL, false}};
    for (const auto& c : cases) {
        // A new script for each case keeps one case's handler and problems out of the next. The
        // handler may capture c by reference because the dialog runs inside Setup, in the same
        // round.
        ui::testing::DialogScript script;
        script.OnDialog(IDD_TOKEN_PASSWORD, [&](ui::Dialog& d) {
            ui::testing::Type(d, IDC_TOKEN_PASSWORD, c.typed);
            ui::testing::Click(d, c.button);
        });
        EXPECT_EQ(signer.Setup(kestra::kTokenPath, kestra::kTokenPath), c.opened) << c.typed << " " << c.button;
        EXPECT_EQ(signer.HasContext(), c.opened);
        // The error text is empty exactly when the token was opened, so a cancel also has to leave
        // a reason.
        EXPECT_EQ(signer.GetLastErrorText().empty(), c.opened);
        EXPECT_TRUE(script.Problems().empty()) << c.typed;
    }
}

}  // namespace
