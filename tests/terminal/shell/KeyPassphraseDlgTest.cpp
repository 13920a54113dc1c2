// The passphrase dialog of a protected key file: it names the file, masks
// what is typed, hands it over once on OK (nothing on Cancel) and keeps no
// copy in its edit; through it the session's passphrases open the key.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <thread>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/KeyPassphrases.h"
#include "terminal/core/SignerErrors.h"
#include "terminal/shell/KeyPassphraseDlg.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/TestCertificates.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;
using kestra::SecretText;

// The controls as the presenter sees them: the file shown, and an edit.
class FakeView : public IKeyPassphraseView {
public:
    std::string file;
    std::string edit;  // UTF-8, as the dialog hands it over
    void ShowKeyFile(const std::string& name) override { file = name; }
    SecretText TakePassphrase() override
    {
        SecretText taken(edit);
        edit.clear();
        return taken;
    }
};

TEST(KeyPassphrasePresenter, NamesTheFileAndHandsOverWhatOkTookOnly)
{
    struct Case {
        const char* title;
        bool ok;
        std::optional<std::string> handedOver;
    };
    const Case cases[] = {
        {"OK", true, std::string("тайна 42")},
        {"Cancel", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeView view;
        KeyPassphrasePresenter presenter(view, "/home/trader/ключи/trader.key");
        presenter.Load();
        EXPECT_EQ(view.file, W("/home/trader/ключи/trader.key"));
        view.edit = "тайна 42";
        if (c.ok)
            presenter.OnOK();
        else
            presenter.OnCancel();
        EXPECT_EQ(view.edit, "") << "the typed passphrase stayed in the edit";
        std::optional<SecretText> result = presenter.TakeResult();
        ASSERT_EQ(result.has_value(), c.handedOver.has_value());
        if (result) {
            EXPECT_EQ(result->View(), *c.handedOver);
        }
        EXPECT_FALSE(presenter.TakeResult()) << "handed over twice";
    }
}

TEST(KeyPassphraseDialog, MasksWhatIsTypedAndGivesItBackOnOkOnly)
{
    ui::testing::DialogScript script;
    std::string shownFile;
    script.OnDialog(IDD_KEY_PASSPHRASE, [&](ui::Dialog& d) {
        auto* edit = d.Control<QLineEdit>(IDC_KEY_PASSPHRASE);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        auto* file = d.Control<QLabel>(IDC_KEY_PASSPHRASE_FILE);
        ASSERT_NE(file, nullptr);
        shownFile = kestra::cp1251::FromUtf8(file->text().toStdString());
        ui::testing::Type(d, IDC_KEY_PASSPHRASE, W("тайна 42"));
        ui::testing::Click(d, ui::IDOK);
        EXPECT_EQ(edit->text(), QString()) << "the passphrase stayed in the edit";
    });
    script.OnDialog(IDD_KEY_PASSPHRASE, [](ui::Dialog& d) {
        ui::testing::Type(d, IDC_KEY_PASSPHRASE, "typed");
        ui::testing::Click(d, ui::IDCANCEL);
        EXPECT_EQ(d.Control<QLineEdit>(IDC_KEY_PASSPHRASE)->text(), QString());
    });
    KeyPassphraseDialogPrompt prompt;
    std::optional<SecretText> typed = prompt.AskKeyPassphrase("/keys/trader.key");
    ASSERT_TRUE(typed);
    // Handed over as the tools that protect key files take it: UTF-8.
    EXPECT_EQ(typed->View(), "тайна 42");
    EXPECT_EQ(shownFile, "/keys/trader.key");
    EXPECT_FALSE(prompt.AskKeyPassphrase("/keys/trader.key"));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST(KeyPassphraseDialog, AskedOffTheWindowThreadItAnswersAsCancelledWithoutAWindow)
{
    ui::testing::DialogScript script;  // any dialog would be a problem
    KeyPassphraseDialogPrompt prompt;
    bool answered = true;
    std::thread other([&] { answered = prompt.AskKeyPassphrase("/keys/trader.key").has_value(); });
    other.join();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(script.Dialogs().empty());
}

// A key protected with a Russian passphrase opens with what the trader
// types into the dialog, once; a wrong one does not, and says so.
TEST(KeyPassphraseDialog, TheTypedPassphraseOpensTheKeyItProtects)
{
    kestra::test::TempDir dir;
    const kestra::test::TestIdentity identity = kestra::test::MakeIdentity("Trader");
    kestra::test::WriteKeyPem(dir / "trader.key", identity.key.get(), "секрет");
    KeyPassphraseDialogPrompt prompt;
    kestra::KeyPassphrases passphrases(&prompt);
    const struct {
        const char* typed;
        int button;
        const char* says;
    } cases[] = {
        {"секрт", ui::IDOK, "Неверный пароль"},
        {"секрет", ui::IDCANCEL, "Процесс был прерван"},
        {"секрет", ui::IDOK, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::testing::DialogScript script;
        script.OnDialog(IDD_KEY_PASSPHRASE, [&](ui::Dialog& d) {
            ui::testing::Type(d, IDC_KEY_PASSPHRASE, W(c.typed));
            ui::testing::Click(d, c.button);
        });
        kestra::UniqueKey key;
        const int code = passphrases.LoadPrivateKey(dir / "trader.key", key);
        if (c.says) {
            EXPECT_EQ(kestra::GetMessageProErrorText(code), W(c.says));
        } else {
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(key != nullptr, c.says == nullptr);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
    // Opened once, it opens again unasked.
    ui::testing::DialogScript none;
    kestra::UniqueKey again;
    EXPECT_EQ(passphrases.LoadPrivateKey(dir / "trader.key", again), 0);
    EXPECT_TRUE(none.Dialogs().empty());
}

}  // namespace
