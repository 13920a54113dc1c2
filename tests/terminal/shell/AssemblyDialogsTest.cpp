// The terminal as `main` puts it together (the default parts, the login flow,
// a private program folder, offscreen) against the trading-server double:
// the update offer in its own dialog at login and on the menu command, the
// token's password asked when the key is opened, the search pop-up drawn
// like the other pop-ups, and the news viewer's button pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/DisplayControls.h"
#include "terminal/shell/KeyPassphraseDlg.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/shell/OwnerDrawMenu.h"
#include "terminal/shell/SecurityActionToolbar.h"
#include "terminal/shell/TokenPasswordDlg.h"
#include "terminal/shell/UpdateDlg.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
namespace ui = kestra::ui;
using kestra::ui::test::WaitFor;

std::string Cp1251(const QString& text) { return kestra::cp1251::FromUtf8(text.toStdString()); }

// With an address the update offer comes in its dialog at every login.
class AssembledDialogs : public AssembledShell {
protected:
    void EditParameters(std::vector<std::pair<std::string, std::string>>& parameters) override
    {
        if (offerDialog_) parameters.emplace_back("SetupUrl", "https://example.com/ruzore");
    }

    bool offerDialog_ = false;
};

// The dialogs of the login are answered by a script made before it.
class AssembledUpdate : public AssembledDialogs {
protected:
    void SetUp() override
    {
        script_.OnDialog(IDD_UPDATE, [this](ui::Dialog& d) {
            atLogin_.version = Cp1251(qobject_cast<QLabel*>(d.Control(IDC_UPDATE_VERSION))->text());
            atLogin_.address = d.Control<CHyperLink>(IDC_UPDATE_LINK)->GetAddress();
            atLogin_.remind = d.Control<QCheckBox>(IDC_UPDATE_REMIND)->isChecked();
            ui::testing::Click(d, IDC_UPDATE_REMIND);  // no more reminding at every login
            ui::testing::Click(d, ui::IDCANCEL);
        });
        offerDialog_ = true;
        AssembledDialogs::SetUp();
    }
    struct Seen {
        std::string version, address;
        bool remind = false;
    };
    ui::testing::DialogScript script_;
    Seen atLogin_;
};

TEST_F(AssembledUpdate, TheOfferComesInItsDialogAtLoginAndOnTheMenuCommand)
{
    EXPECT_EQ(atLogin_.version, "99.0.0.0");
    EXPECT_EQ(atLogin_.address, "https://example.com/ruzore");
    EXPECT_TRUE(atLogin_.remind);
    ASSERT_EQ(script_.Dialogs().size(), 1u);
    EXPECT_EQ(script_.Dialogs()[0].result, ui::IDCANCEL);
    EXPECT_EQ(app_->Settings()->GetMachineString("Startup", "NotifyAlways", ""), "0");
    EXPECT_EQ(app_->Settings()->GetMachineString("Startup", "LastNotifyVersion", ""), "99.0.0.0");

    // The menu command offers again, with the reminder as left; "Загрузить"
    // opens the address through the program's shell (the browser).
    bool remindShown = true;
    script_.OnDialog(IDD_UPDATE, [&](ui::Dialog& d) {
        remindShown = d.Control<QCheckBox>(IDC_UPDATE_REMIND)->isChecked();
        ui::testing::Click(d, ui::IDOK);
    });
    boxes_.calls.clear();
    ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kCheckUpdate));
    EXPECT_EQ(script_.Dialogs().size(), 2u);
    EXPECT_FALSE(remindShown);
    EXPECT_EQ(shell_.urls, (std::vector<std::string>{"https://example.com/ruzore"}));
    EXPECT_TRUE(boxes_.calls.empty()) << Boxes();
    EXPECT_TRUE(script_.Problems().empty()) << script_.Problems().front();
}

// Records how the pop-up menus it is given are drawn, and chooses nothing.
class PopupLook : public ui::QtModalRunner {
public:
    unsigned RunPopupMenu(QMenu& menu, const QPoint&) override
    {
        ownerDrawn.push_back(dynamic_cast<OwnerDrawMenuStyle*>(menu.style()) != nullptr);
        return 0;
    }
    std::vector<bool> ownerDrawn;
};

TEST_F(AssembledDialogs, TheSearchPopupIsDrawnLikeTheOtherPopups)
{
    MainFramePanels& panels = app_->GetMainFrame()->Panels();
    panels.SearchBox().SetSearchText(W("КЕДР"));
    panels.Search().OnEditChange();
    panels.SearchBox().CloseList();
    ASSERT_GT(panels.SearchBox().ItemCount(), 0);
    panels.SearchBox().Box()->setCurrentIndex(0);
    PopupLook look;
    ui::ModalRunnerScope scope(look);
    panels.Search().OnFind();
    EXPECT_EQ(look.ownerDrawn, (std::vector<bool>{true})) << Boxes();
}

TEST_F(AssembledDialogs, TheNewsViewersButtonsShowTheirPictures)
{
    app_->ShowNewsText("news", "");
    auto* news = dynamic_cast<CNewsDoc*>(app_->ShowNewsWindow());
    ASSERT_NE(news, nullptr);
    ASSERT_NE(news->GetView(), nullptr);
    std::vector<QImage> pictures;
    for (QAction* a : news->GetView()->ToolBar()->actions()) {
        if (a->isSeparator()) continue;
        ASSERT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        const QImage normal = a->icon().pixmap(16, 16, QIcon::Normal).toImage();
        const QImage greyed = a->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        EXPECT_NE(normal, greyed) << a->objectName().toStdString();
        pictures.push_back(normal);
    }
    ASSERT_EQ(pictures.size(), 5u);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << "each button its own picture: " << i << " " << j;
}

// The first signing method kept on: when the session starts, the key set-up
// comes up and is accepted as it is; the dialogs that opening the key asks
// (the token's password, a key file's passphrase) are answered as a user
// would, and the offer of an update is declined.
class AssembledFirstMethod : public AssembledDialogs {
protected:
    // The key and the settings that name it, written before the login.
    virtual void WriteKeyAndSettings() = 0;

    void SetUp() override
    {
        WriteKeyAndSettings();
        QObject::connect(&answerer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ui::Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // A key set-up still up after its OK did not open the key: the
            // user gives up, and signing goes off rather than the test waiting.
            if (dialog->property("answered").toBool()) {
                if (dialog->property("givenUp").toBool()) return;
                dialog->setProperty("givenUp", true);
                QMetaObject::invokeMethod(
                    dialog, [dialog] { ui::testing::Click(*dialog, ui::IDCANCEL); }, Qt::QueuedConnection);
                return;
            }
            dialog->setProperty("answered", true);
            seen_.push_back(dialog->DialogId());
            // Answered from the event loop rather than from this timer: the
            // answer may open the next dialog, whose own loop needs the timer.
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    if (dialog->DialogId() == IDD_UPDATE) {
                        ui::testing::Click(*dialog, ui::IDCANCEL);
                    } else if (dialog->DialogId() == IDD_TOKEN_PASSWORD) {
                        ui::testing::Type(*dialog, IDC_TOKEN_PASSWORD, "4321");
                        ui::testing::Click(*dialog, ui::IDOK);
                    } else if (dialog->DialogId() == IDD_KEY_PASSPHRASE) {
                        auto* edit = dialog->Control<QLineEdit>(IDC_KEY_PASSPHRASE);
                        masked_ = masked_ && edit && edit->echoMode() == QLineEdit::Password;
                        ui::testing::Type(*dialog, IDC_KEY_PASSPHRASE, W("пароль"));
                        ui::testing::Click(*dialog, ui::IDOK);
                    } else {
                        titles_.push_back(Cp1251(dialog->windowTitle()));
                        ui::testing::Click(*dialog, ui::IDOK);
                    }
                },
                Qt::QueuedConnection);
        });
        answerer_.start(20);
        AssembledDialogs::SetUp();
    }
    // How often the dialog came.
    long Seen(int dialogId) const { return std::count(seen_.begin(), seen_.end(), dialogId); }
    // The session's start asked `dialogId` to open the key, every dialog is
    // answered, the key set-up came and no box told of an error.
    void ExpectTheKeyOpenedThrough(int dialogId)
    {
        ASSERT_TRUE(WaitFor([&] { return Seen(dialogId) > 0; }, 15s)) << Boxes();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5s));
        EXPECT_NE(std::find(titles_.begin(), titles_.end(), W("Параметры ключа Message-PRO")), titles_.end());
        for (const auto& c : boxes_.calls)
            EXPECT_EQ(c.icon == ui::MbIcon::Error, false) << kestra::cp1251::ToUtf8(c.text);
    }
    // An order leaves signed by the key.
    void ExpectASignedOrder()
    {
        const std::string sent = SendOrder("TQBR^KDRE^B^10^145.30");
        const std::string prefix = "os" + std::string(kestra::kMessageProPrefix);
        ASSERT_TRUE(sent.starts_with(prefix)) << sent;
        std::string content;
        ASSERT_TRUE(kestra::test::VerifySignedData(kestra::test::DecodeBase64(sent.substr(prefix.size())),
                                                   identity_.certificate.get(), content));
        EXPECT_NE(content.find("TQBR^KDRE^B^10^145.30"), std::string::npos) << content;
    }

    PrivateConfigHome home_;
    kestra::test::TestIdentity identity_;
    std::vector<int> seen_;
    std::vector<std::string> titles_;
    bool masked_ = true;
};

// The key on the token: opening the token asks its password, and an order
// then leaves signed by the token's key.
class AssembledToken : public AssembledFirstMethod {
protected:
    void WriteKeyAndSettings() override
    {
        std::filesystem::create_directories(home_ / "kestra");
        identity_ = kestra::test::MakeIdentity("DEMO token");
        kestra::test::WritePkcs12(home_ / "kestra/token.p12", identity_, "4321");
        beforeLogin_ = [] {
            std::filesystem::create_directories("Config");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nSignTransWithMessagePro=1\n"
                                                          "MessageProKeyContainer=etoken:\\\n"
                                                          "MessageProCertificateFile=etoken:\\\n");
        };
    }
};

TEST_F(AssembledToken, TheTokensPasswordOpensTheKeyThatSignsTheOrders)
{
    ASSERT_NO_FATAL_FAILURE(ExpectTheKeyOpenedThrough(IDD_TOKEN_PASSWORD));
    ExpectASignedOrder();
}

// The key in a key-carrier folder on disk, protected by a passphrase: the
// key set-up at the session's start asks for it (masked; the token's
// password dialog is the token's alone), and an order then leaves signed by
// that key. The log-out ends the session: the next login's set-up asks again.
class AssembledKeyOnDisk : public AssembledFirstMethod {
protected:
    void WriteKeyAndSettings() override
    {
        std::filesystem::create_directories(home_ / "carrier");
        identity_ = kestra::test::MakeIdentity("DEMO signer");
        kestra::test::WriteKeyPem(home_ / "carrier/trader.key", identity_.key.get(), "пароль");
        kestra::test::WriteCertificatePem(home_ / "trader.pem", identity_.certificate.get());
        const std::string carrier = (home_ / "carrier").string();
        const std::string certificate = (home_ / "trader.pem").string();
        beforeLogin_ = [carrier, certificate] {
            std::filesystem::create_directories("Config");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nSignTransWithMessagePro=1\n"
                                                          "MessageProKeyContainer=" +
                                                              carrier + "\nMessageProCertificateFile=" + certificate +
                                                              "\n");
        };
    }
};

TEST_F(AssembledKeyOnDisk, ThePassphraseOpensTheKeyOncePerLoginSession)
{
    ASSERT_NO_FATAL_FAILURE(ExpectTheKeyOpenedThrough(IDD_KEY_PASSPHRASE));
    EXPECT_TRUE(masked_) << "the passphrase shows as it is typed";
    ExpectASignedOrder();
    ExpectASignedOrder();
    EXPECT_EQ(Seen(IDD_KEY_PASSPHRASE), 1);
    EXPECT_EQ(Seen(IDD_TOKEN_PASSWORD), 0);

    app_->Logout();
    app_->CommandLine().m_bLogin = true;
    app_->GetMainFrame()->ExecuteCommand(ID_APP_START);
    ASSERT_TRUE(WaitFor([&] { return app_->IsLoggedIn() && Seen(IDD_KEY_PASSPHRASE) > 1; }, 15s)) << Boxes();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5s));
    ExpectASignedOrder();
    EXPECT_EQ(Seen(IDD_KEY_PASSPHRASE), 2);
}

}  // namespace
