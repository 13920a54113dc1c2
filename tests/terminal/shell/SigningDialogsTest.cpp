// The signing dialogs: the certificate choice that starts by itself and the
// first method's key set-up.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/MessageProKeyDlg.h"
#include "terminal/shell/SelectCertDlg.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/core/TestCertificates.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;

// Pick returns the scripted answer without looking at the list, and keeps only the last candidate
// count but every title. The default answer, index 0, takes the first candidate, so it names a
// real certificate only when the list is not empty.
class ScriptedPicker : public kestra::CertificatePicker {
public:
    std::optional<std::size_t> Pick(const std::vector<kestra::StoredCertificate>& candidates,
                                    const std::string& title) override
    {
        titles.push_back(title);
        offered = candidates.size();
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::optional<std::size_t> answer = 0;
    std::size_t offered = 0;
    std::vector<std::string> titles, messages;
};

TEST(SelectCertDlg, StartsTheChoiceByItselfAndClosesWithIt)
{
    kestra::test::TempDir folder;
    auto identity = kestra::test::MakeIdentity("Trader");
    kestra::test::WriteCertificatePem(folder / "trader.pem", identity.certificate.get());
    kestra::test::WriteKeyPem(folder / "trader.key", identity.key.get());
    const kestra::CertificateStore store(folder.path());
    ScriptedPicker picker;
    kestra::CertificateChoice choice;
    // With true as the last argument the choice starts without a click. The test presses nothing,
    // so DoModal returns only because the dialog closes itself once the picker has answered.
    CDlgSelectCert dialog(store, picker, choice, true);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(picker.offered, 1u);
    EXPECT_EQ(picker.titles, (std::vector<std::string>{W("Выбор сертификата")}));
    ASSERT_TRUE(choice.chosen);
    EXPECT_EQ(choice.certificate.certificateFile, folder / "trader.pem");
    auto* list = dialog.Control<QListWidget>(IDC_CERT_DESCRIPTION);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
}

// The folder is empty, so the user gets a message. DoModal still returns IDOK here, so a caller
// has to look at choice.chosen and not at the dialog's result.
TEST(SelectCertDlg, NoValidCertificateKeepsThePreviousChoice)
{
    kestra::test::TempDir folder;
    const kestra::CertificateStore store(folder.path());
    ScriptedPicker picker;
    kestra::CertificateChoice choice;
    CDlgSelectCert dialog(store, picker, choice, true);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_FALSE(choice.chosen);
    EXPECT_EQ(picker.messages, (std::vector<std::string>{W("Действительных сертификатов не найдено.")}));
    auto* list = dialog.Control<QListWidget>(IDC_CERT_DESCRIPTION);
    ASSERT_EQ(list->count(), 1);
    // Qt gives UTF-8 here, while W's strings are in code page 1251, so the text is converted
    // before the two are compared.
    EXPECT_EQ(kestra::cp1251::FromUtf8(list->item(0)->text().toStdString()), W("Сертификат не выбран."));
}

// Members are built in the order they are declared, so folder must stay above signer, whose token
// path is made from it. Going in reverse order, the folder also outlasts the signer.
struct KeySetup : ::testing::Test {
    kestra::test::TempDir folder;
    kestra::CMessageProSigner signer{kestra::MessageProEnvironment{folder / "token.p12", {}}};
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    MessageProKeySettings settings;
    MessageProKeyServices Services() { return {signer, boxes, files, {}}; }
};

TEST_F(KeySetup, TokenPathDisablesTheKeyFieldsAndChecksTheBox)
{
    // The token is marked by kTokenPath standing in place of a key container. It has to be set
    // before the dialog is built, since the dialog's first state comes from the settings.
    settings.keyContainer = std::string(kestra::kTokenPath);
    DlgMessageProKeySetup dialog(settings, Services());
    // CreateModeless returns at once, which lets the test read and click the controls itself.
    // DoModal would wait for the dialog to close.
    dialog.CreateModeless();
    EXPECT_FALSE(dialog.Control(IDC_MP_KEY_PATH)->isEnabled());
    EXPECT_FALSE(dialog.Control(IDC_MP_KEY_BROWSE)->isEnabled());
    EXPECT_TRUE(dialog.Control<QCheckBox>(IDC_MP_TOKEN)->isChecked());
    EXPECT_TRUE(dialog.Control(IDC_MP_CERT_PATH)->isEnabled());
    dialog.Control<QCheckBox>(IDC_MP_TOKEN)->setChecked(false);
    EXPECT_TRUE(dialog.Control(IDC_MP_KEY_PATH)->isEnabled());
}

TEST_F(KeySetup, FailedSetUpKeepsTheDialogOpenWithTheReason)
{
    settings.keyContainer = (folder / "missing").string();
    settings.certificateFile = (folder / "missing.pem").string();
    DlgMessageProKeySetup dialog(settings, Services());
    dialog.CreateModeless();
    dialog.Control<QPushButton>(ui::IDOK)->click();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
    // The box must carry the signer's own last error, so the expected text is read from the signer
    // and not spelled out.
    EXPECT_EQ(boxes.calls[0].text, signer.GetLastErrorText());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(KeySetup, CancelAsksThenSwitchesSigningOff)
{
    DlgMessageProKeySetup dialog(settings, Services());
    dialog.CreateModeless();
    // click() runs the handler before it returns, so the answer to the question must be scripted
    // first. No leaves signingOn and the dialog as they were; Yes on the second try clears
    // signingOn.
    boxes.Script(ui::IDNO);
    dialog.Control<QPushButton>(ui::IDCANCEL)->click();
    EXPECT_TRUE(settings.signingOn);
    EXPECT_TRUE(dialog.isVisible());
    boxes.Script(ui::IDYES);
    dialog.Control<QPushButton>(ui::IDCANCEL)->click();
    EXPECT_FALSE(settings.signingOn);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[1].text, W("Подпись заявок с помощью Message-PRO будет отключена. Вы уверены?"));
}

}  // namespace
