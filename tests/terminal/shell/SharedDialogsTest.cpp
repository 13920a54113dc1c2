// The shared dialogs: password change, message to a user, the message box
// with a check box, download progress against a loopback HTTP server, splash.
#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/ChangePwdDlg.h"
#include "terminal/shell/ChatMsgDlg.h"
#include "terminal/shell/DownloadProgress.h"
#include "terminal/shell/InputControls.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/NbMessageBox.h"
#include "terminal/shell/SplashDlg.h"
#include "testing/LoopbackServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::ui::test::WaitFor;

namespace {

// Stands in for the server session: both ways of sending append to one list in call order, so a
// test reads back the code and arguments that a dialog would have put on the wire.
struct RecordingSession : IServerCommands {
    struct Sent {
        unsigned code;
        std::vector<std::string> args;
    };
    std::vector<Sent> sent;
    void SendCommand(unsigned code, std::vector<std::string> args) override { sent.push_back({code, std::move(args)}); }
    // Flattens a batch into one entry per order under netcmd::kOrder. The connection number is
    // ignored and the answer is Queued whatever comes in, so no test here can see a refused batch.
    kestra::CPendingCommands::SendResult SendOrders(std::vector<std::vector<std::string>> orders,
                                                    std::uint64_t) override
    {
        for (std::vector<std::string>& args : orders)
            sent.push_back({netcmd::kOrder, std::move(args)});
        return kestra::CPendingCommands::SendResult::Queued;
    }
    std::uint64_t OrderConnection() const override { return 1; }
};

// Replaces the field's text through key events, so that the field's own limits and change signals
// act as they do for a user. A missing control ends only this helper: ASSERT_NE in a void function
// returns from it, and the calling test goes on with a recorded failure.
void Type(QWidget* dialog, int id, const char* text)
{
    auto* edit = qobject_cast<QLineEdit*>(ui::FindControl(dialog, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Converts the label's UTF-8 text to cp1251, the encoding W() gives, so the two compare directly.
// The id must name a QLabel of the dialog.
std::string LabelText(QWidget* dialog, int id)
{
    return cp1251::FromUtf8(qobject_cast<QLabel*>(ui::FindControl(dialog, id))->text().toStdString());
}

}  // namespace

TEST(ChangePassword, ValidationOrder)
{
    struct Case {
        const char* password;
        const char* confirmation;
        const char* refusal;  // null: accepted
    };
    // "ABC1234" has 7 characters, one short of the minimum. The next two rows are long enough but
    // lack digits or letters, and the fourth meets both rules and differs from its confirmation
    // only in the last character.
    const Case cases[] = {
        {"ABC1234", "X",
         "Длина пароля не может быть меньше 8 символов!"},  // length first, even when confirmation differs
        {"ABCDEFGH", "ABCDEFGH", "Пароль должен содержать латинские буквы и цифры!"},
        {"12345678", "12345678", "Пароль должен содержать латинские буквы и цифры!"},
        {"ABCD1234", "ABCD1235", "Ошибка при подтверждении пароля!"},
        {"ABCD1234", "ABCD1234", nullptr},
    };
    for (const Case& c : cases) {
        // The result holds the refusal text, or tests as false when the password is accepted.
        auto got = CheckNewPassword(c.password, c.confirmation);
        if (c.refusal)
            EXPECT_EQ(got, W(c.refusal)) << c.password;
        else
            EXPECT_FALSE(got) << c.password;
    }
}

TEST(ChangePassword, DialogRefusesThenAcceptsUpperCased)
{
    ui::testing::FakeMessageBoxService boxes;
    CChangePwdDlg dlg(boxes);
    dlg.userId = "USER01";
    dlg.CreateModeless();
    // OK becomes available only when the old password, the new one and the confirmation all have
    // text. Their content is not judged yet: "abcdefgh" enables the button and is refused on OK.
    EXPECT_FALSE(dlg.IsOkEnabled());
    EXPECT_FALSE(ui::FindControl(&dlg, IDC_PWD_USER)->isEnabled());
    Type(&dlg, IDC_PWD_OLD, "old12345");
    Type(&dlg, IDC_PWD_NEW, "abcdefgh");
    EXPECT_FALSE(dlg.IsOkEnabled());
    Type(&dlg, IDC_PWD_CONFIRM, "abcdefgh");
    EXPECT_TRUE(dlg.IsOkEnabled());

    // A refusal shows one warning and leaves the dialog open, so the user can correct the fields.
    dlg.OnOK();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Пароль должен содержать латинские буквы и цифры!"));
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Warning);
    EXPECT_TRUE(dlg.isVisible());

    Type(&dlg, IDC_PWD_NEW, "abcd1234");
    Type(&dlg, IDC_PWD_CONFIRM, "abcd1234");
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::FindControl(&dlg, ui::IDOK)), Qt::LeftButton);
    // Still the one box of the refusal above: the accepted password raises no second one.
    EXPECT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(dlg.result(), ui::IDOK);
    EXPECT_EQ(dlg.newPassword, "ABCD1234");
    EXPECT_EQ(dlg.oldPassword, "OLD12345");

    // The command is built from the closed dialog's members, so it carries the upper-cased
    // passwords, in the order user, old, new. The confirmation is not sent.
    RecordingSession session;
    SendPasswordChange(session, dlg);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].code, 3u);
    EXPECT_EQ(session.sent[0].args, (std::vector<std::string>{"USER01", "OLD12345", "ABCD1234"}));
}

// Sixteen characters typed into each password field: each holds the first
// twelve, so what is sent is what the fields show.
TEST(ChangePassword, EachFieldHoldsAtMostTwelveTypedCharacters)
{
    ui::testing::FakeMessageBoxService boxes;
    CChangePwdDlg dlg(boxes);
    dlg.userId = "USER01";
    dlg.CreateModeless();
    for (int id : {IDC_PWD_OLD, IDC_PWD_NEW, IDC_PWD_CONFIRM}) {
        auto* edit = dlg.Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, "abcd1234efgh5678");
        EXPECT_EQ(edit->text(), "ABCD1234EFGH") << id;
    }
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::FindControl(&dlg, ui::IDOK)), Qt::LeftButton);
    // The new password and its confirmation are cut alike, so they still match, and the twelve
    // characters left contain both letters and digits. A limit on just one of the two would end in
    // the mismatch warning here.
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(dlg.newPassword, "ABCD1234EFGH");
    EXPECT_EQ(dlg.oldPassword, "ABCD1234EFGH");
}

TEST(ChangePassword, AskedThroughTheRunnerWithUserAndOldPasswordFilled)
{
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::DialogScript script;
    // Both answers are scripted before the first Ask, because Ask returns only once its dialog has
    // been answered. The first dialog is filled in and accepted, the second cancelled.
    script.OnDialog(IDD_CHANGE_PASSWORD, [](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QLineEdit>(IDC_PWD_USER)->text(), "USER01");
        EXPECT_EQ(d.Control<QLineEdit>(IDC_PWD_OLD)->text(), "OLD12345");
        ui::testing::Type(d, IDC_PWD_NEW, "abcd1234");
        ui::testing::Type(d, IDC_PWD_CONFIRM, "abcd1234");
        ui::testing::Click(d, ui::IDOK);
    });
    script.Answer(IDD_CHANGE_PASSWORD, ui::IDCANCEL);
    shell::ChangePasswordDialog ask(boxes);
    EXPECT_EQ(ask.Ask("USER01", "OLD12345"), std::optional<std::string>("ABCD1234"));
    // Cancel yields no value at all, which a caller can tell apart from any password.
    EXPECT_EQ(ask.Ask("USER01", "OLD12345"), std::nullopt);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(boxes.calls.empty());
}

TEST(ChatMessage, SendsCommand12AndCloses)
{
    ui::testing::FakeMessageBoxService boxes;
    RecordingSession session;
    CDlgChatMsg dlg(session, boxes, {"IVAN", "PETR"});
    // The preset nick picks its row in the remembered list: "PETR" is the second entry, hence
    // index 1 below.
    dlg.presetAddressee = "PETR";
    dlg.CreateModeless();
    auto* box = qobject_cast<QComboBox*>(ui::FindControl(&dlg, IDC_CHAT_ADDRESSEE));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->currentText(), "PETR");

    dlg.OnOK();  // no message yet
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Необходимо ввести текст сообщения!"));
    EXPECT_TRUE(session.sent.empty());

    // The reverse of the first refusal: now the message is there and the addressee is missing.
    // Each refusal is provoked alone, so the test does not fix which check runs first.
    box->setEditText("");
    Type(&dlg, IDC_CHAT_MESSAGE, "hello");
    dlg.OnOK();
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[1].text, W("Необходимо заполнить поле адресата!"));
    EXPECT_TRUE(dlg.isVisible());

    box->setEditText("IVAN");
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::FindControl(&dlg, ui::IDOK)), Qt::LeftButton);
    // One command in all, so neither of the two refused attempts sent anything.
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].code, 12u);
    EXPECT_EQ(session.sent[0].args, (std::vector<std::string>{"IVAN", "hello"}));
    EXPECT_EQ(dlg.result(), ui::IDOK);
    EXPECT_FALSE(dlg.isVisible());
}

// Typed on the keyboard: a remembered nick that the typed addressee begins
// is offered, and Backspace takes the offer back, so the message goes to the
// addressee as typed. Leaving the box keeps what it shows.
TEST(ChatMessage, AnAddresseeThatBeginsARememberedNickIsSentAsTyped)
{
    // Typing "IVAN" brings the offer "IVANOV", cut to "IVANO" by the five-character limit.
    // Backspace removes only the offered "O", and leaving the box must not bring it back. The
    // "IVAQ" row has no Backspace because, with nothing offered, the key would erase a typed
    // letter.
    struct Case {
        const char* typed;
        bool backspace;
        const char* sentTo;
    } cases[] = {
        {"IVAN", true, "IVAN"},    // the offered "O" taken back
        {"IVAN", false, "IVANO"},  // the offer taken (the box holds five characters)
        {"PE", true, "PE"},
        {"IVAQ", false, "IVAQ"},  // no nick begins so
    };
    for (const Case& c : cases) {
        ui::testing::FakeMessageBoxService boxes;
        RecordingSession session;
        CDlgChatMsg dlg(session, boxes, {"IVANOV", "PETR"});
        dlg.CreateModeless();
        auto* box = qobject_cast<QComboBox*>(ui::FindControl(&dlg, IDC_CHAT_ADDRESSEE));
        ASSERT_NE(box, nullptr);
        // The typing helpers name no widget, so their keys go to whichever has the focus; without
        // this check a wrong focus would look like a wrong addressee.
        ASSERT_EQ(ui::test::KeyboardFocus(*box), box);
        ui::test::TypeText(c.typed);
        if (c.backspace) ui::test::PressKey(Qt::Key_Backspace);
        // Leaving the box is the step where a completion could be applied again, so it comes
        // before the message is typed and sent.
        ui::test::PressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), ui::FindControl(&dlg, IDC_CHAT_MESSAGE)) << c.typed;
        ui::test::TypeText("hello");
        ui::test::PressKey(Qt::Key_Return);  // "Отправить", the default button
        ASSERT_EQ(session.sent.size(), 1u) << c.typed;
        EXPECT_EQ(session.sent[0].args, (std::vector<std::string>{c.sentTo, "hello"})) << c.typed << c.backspace;
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(NbMessageBox, CaptionByButtonsAndCheckState)
{
    ui::testing::FakeMessageBoxService boxes;
    CnbMessageBox ask(boxes);
    // Answers the next box with Yes and a ticked check box. The second box below gets no scripted
    // answer and reports its check as clear.
    boxes.Script(ui::IDYES, true);
    EXPECT_EQ(ask.DoMessageBox("Q?", MB_YESNO | MB_ICONQUESTION), ui::IDYES);
    EXPECT_TRUE(ask.GetCheck());
    CnbMessageBox inform(boxes);
    inform.DoMessageBox("Done", MB_OK);
    EXPECT_FALSE(inform.GetCheck());
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].checkText, "Do not ask again");
    EXPECT_EQ(boxes.calls[0].buttons, ui::MbButtons::YesNo);
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Question);
    EXPECT_EQ(boxes.calls[1].checkText, "Do not show again");
    CnbMessageBox::SetCheckCaptions("inform", "ask");
    EXPECT_EQ(CnbMessageBox::CheckCaptionFor(MB_OKCANCEL), "ask");
    // The buttons alone choose the caption: the error icon added to MB_OK still gives the "inform"
    // one, while OK/Cancel counts as a question.
    EXPECT_EQ(CnbMessageBox::CheckCaptionFor(MB_OK | MB_ICONERROR), "inform");
    // The captions are static and outlive this test, so the texts asserted above are put back for
    // whatever runs next in the process.
    CnbMessageBox::SetCheckCaptions("Do not show again", "Do not ask again");
}

TEST(DownloadProgress, Percentages)
{
    // The share is rounded to the nearest percent, 33.3 to 33 and 33.5 to 34, and capped at 100
    // when more arrives than was announced. A total of -1 gives no ratio, so the result stays 0
    // until the last argument is true and then jumps to 100.
    EXPECT_EQ(DownloadPercent(0, 1000, false), 0);
    EXPECT_EQ(DownloadPercent(333, 1000, false), 33);
    EXPECT_EQ(DownloadPercent(335, 1000, false), 34);
    EXPECT_EQ(DownloadPercent(1500, 1000, false), 100);
    EXPECT_EQ(DownloadPercent(500, -1, false), 0);
    EXPECT_EQ(DownloadPercent(500, -1, true), 100);
    EXPECT_EQ(DownloadLabel(42), W("Загружено 42%"));
}

namespace {

// Serves one canned answer to every request; `cutAfter` bytes of the body
// are sent when set, and then the connection is held open until the client
// goes (`hold`) or closed.
struct HttpDouble {
    std::string body;
    // Announced in the header independently of the body, so a test can promise 200000 bytes and
    // deliver 100000.
    std::size_t contentLength;
    std::size_t cutAfter;
    bool hold = false;
    std::string status = "200 OK";
    // Declared last so that it is destroyed first: Serve reads the members above, which must
    // outlive the server. They are read as each request is served, so a test may set `hold` or
    // `status` after construction, but before a client connects.
    kestra::testing::LoopbackFunctionServer server{[this](int fd) { Serve(fd); }};

    HttpDouble(std::string b, std::size_t length, std::size_t cut)
        : body(std::move(b)), contentLength(length), cutAfter(cut)
    {
        EXPECT_TRUE(server.Start());
    }
    void Serve(int fd)
    {
        std::string request;
        // Reads up to the blank line that ends the request's headers and looks at nothing in them,
        // so the path asked for does not matter. A client that leaves earlier gets no answer.
        if (!kestra::testing::RecvUntil(fd, "\r\n\r\n", &request)) return;
        std::string head = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(contentLength) +
                           "\r\nConnection: close\r\n\r\n";
        kestra::testing::SendAll(fd, head + body.substr(0, cutAfter));
        // Blocks until the client closes its end, which keeps a partly sent body pending instead
        // of turning it into a cut-off one.
        if (hold) kestra::testing::RecvAll(fd);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(server.Port()) + "/setup.bin"; }
};

// A pattern in which lost or shifted blocks show. With i * 7 alone the bytes would repeat every
// 256; the i / 251 term breaks that: byte 0 is 0, while byte 256 is 1792 + 1 = 1793, which is 1
// modulo 256.
std::string Body(std::size_t n)
{
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>(i * 7 + i / 251);
    return b;
}

// The directory itself must still exist, since is_empty throws otherwise. A partial file left
// behind by a failed download makes this false.
bool NothingLeftIn(const std::filesystem::path& dir) { return std::filesystem::is_empty(dir); }

}  // namespace

// The file is named as the program keeps its texts, in a folder named in
// Cyrillic letters: the body lands in that file.
TEST(DownloadProgress, CompleteBodyFinishes)
{
    const std::string body = Body(300000);
    HttpDouble http(body, body.size(), body.size());
    kestra::test::TempDir dir;
    const auto target = dir / "Загрузки" / "установка.bin";
    // The download does not create missing folders, so the target's parent has to be there
    // beforehand.
    std::filesystem::create_directories(target.parent_path());
    {
        DlgDownloadProgress dlg(http.Url(), kestra::platform::PathText(target));
        ui::testing::DialogScript script;
        // The handler presses nothing: it waits for the dialog to close by itself when the
        // transfer ends.
        script.OnDialog(IDD_DOWNLOAD_PROGRESS,
                        [](ui::Dialog& d) { EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); })); });
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        EXPECT_TRUE(dlg.Finished());
        EXPECT_EQ(dlg.Total(), 300000);
        EXPECT_EQ(LabelText(&dlg, IDC_DOWNLOAD_LABEL), W("Загружено 100%"));
    }
    EXPECT_EQ(kestra::test::ReadFile(target), body);
}

TEST(DownloadProgress, CutOffTransferFails)
{
    const std::string body = Body(100000);
    // Half of the announced 200000 bytes arrive before the connection closes.
    HttpDouble http(body, 200000, body.size());
    kestra::test::TempDir dir;
    {
        DlgDownloadProgress dlg(http.Url(), (dir / "setup.bin").string());
        ui::testing::DialogScript script;
        script.OnDialog(IDD_DOWNLOAD_PROGRESS,
                        [](ui::Dialog& d) { EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); })); });
        // IDOK only means that the dialog ended without being cancelled, and a failed transfer
        // gives it too. Finished() is what tells success from failure.
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_FALSE(dlg.Finished());
    }
    EXPECT_TRUE(NothingLeftIn(dir.path()));
}

TEST(DownloadProgress, CancelledWhileReceiving)
{
    const std::string body = Body(50000);
    HttpDouble http(body, 1000000, body.size());
    // With the connection held open after 50000 of 1000000 bytes, only Cancel can end the dialog;
    // otherwise this would become the cut-off case.
    http.hold = true;
    kestra::test::TempDir dir;
    {
        DlgDownloadProgress dlg(http.Url(), (dir / "setup.bin").string());
        ui::testing::DialogScript script;
        script.OnDialog(IDD_DOWNLOAD_PROGRESS, [&](ui::Dialog&) {
            // Waiting for the first bytes makes the cancel fall in the middle of the transfer,
            // when there is partial data to clean up.
            ASSERT_TRUE(WaitFor([&] { return dlg.Total() > 0; }));
            EXPECT_EQ(dlg.ContentLength(), 1000000);
            ui::testing::Click(dlg, ui::IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.Finished());
    }
    EXPECT_TRUE(NothingLeftIn(dir.path()));
}

TEST(DownloadProgress, UnusableAddressOrAnswerFails)
{
    kestra::test::TempDir dir;
    // The body is complete, 4 bytes of 4, so it is the 404 status that makes this download fail
    // and not a short transfer.
    HttpDouble missing("gone", 4, 4);
    missing.status = "404 Not Found";
    for (const std::string& url : {std::string("file:///etc/hostname"), missing.Url()}) {
        DlgDownloadProgress dlg(url, (dir / "setup.bin").string());
        dlg.CreateModeless();
        // Modeless, so no DoModal call waits for the end: the result stays 0 while the transfer
        // runs and turns nonzero when the dialog ends.
        ASSERT_TRUE(WaitFor([&] { return dlg.result() != 0; })) << url;
        EXPECT_EQ(dlg.result(), ui::IDOK) << url;
        EXPECT_FALSE(dlg.Finished()) << url;
    }
    EXPECT_TRUE(NothingLeftIn(dir.path()));
    // A target that cannot be created.
    DlgDownloadProgress dlg(missing.Url(), (dir / "no" / "such" / "folder" / "x").string());
    dlg.CreateModeless();
    ASSERT_TRUE(WaitFor([&] { return dlg.result() != 0; }));
    EXPECT_FALSE(dlg.Finished());
}

TEST(Splash, ShowsItsPictureAndHides)
{
    CDlgSplash splash;
    splash.CreateModeless();
    ASSERT_TRUE(splash.Picture().IsLoaded());
    EXPECT_EQ(splash.size(), splash.Picture().GetSizeInPixels());
    // Escape closes an ordinary QDialog, but the splash must stay up.
    QTest::keyClick(&splash, Qt::Key_Escape);
    EXPECT_TRUE(splash.isVisible());
    // Calling the timer handler directly spares the test the real delay.
    splash.OnTimer(1);
    EXPECT_FALSE(splash.isVisible());
    // Shown again because the timer has already hidden it; otherwise the click would prove
    // nothing.
    splash.show();
    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
}
