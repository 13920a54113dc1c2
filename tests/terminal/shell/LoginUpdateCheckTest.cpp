/*
 * Runs RunUpdateCheck against fakes and checks what the update dialog shows and what each way out
 * of it leaves behind. Each test takes its parts from the fixture and, where a dialog is expected,
 * registers a script for IDD_UPDATE before the call, because the script acts while the dialog is
 * up. Opened addresses, close requests, message boxes and stored settings collect in the fixture,
 * and most are checked once the call has returned.
 */
#include "terminal/shell/LoginUpdateCheck.h"

#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/DisplayControls.h"
#include "terminal/shell/UpdateDlg.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;

class VersionedSettings : public kestra::shell::testing::FakeSettingsStore {
public:
    std::string ProductVersion() const override { return "7.0.0.0"; }
};

struct UpdateCheckTest : ::testing::Test {
    // The callbacks capture the fixture and write to its members, so the parts must not outlive
    // it.
    UpdateCheckParts Parts()
    {
        return {boxes,
                settings,
                [this](const std::string& url) {
                    // The address is only recorded, so no browser starts, and the caller is told
                    // that opening worked.
                    urls.push_back(url);
                    return true;
                },
                [this] { ++closes; },
                [] {
                    // A fixed day keeps the result the same whenever the tests run.
                    return kestra::platform::CivilDate{2024, 3, 1};
                },
                &shell};
    }
    // Both kinds of offer are newer than the installed 7.0.0.0. Only a mandatory one sets
    // requiredVersion, also above the installed version; otherwise the field stays unset.
    kestra::UpdateParameters Offer(bool mandatory)
    {
        kestra::UpdateParameters p;
        p.latestVersion = "8.0.0.0";
        if (mandatory) p.requiredVersion = "8.0.0.0";
        p.setupUrl = "https://example.com/setup";
        return p;
    }
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeShellService shell;
    VersionedSettings settings;
    std::vector<std::string> urls;
    int closes = 0;
};

// Label text is turned from UTF-8 into CP1251, the encoding the expected strings use. A null
// widget or one that is no label gives an empty string, so a missing control fails the comparison
// instead of crashing.
std::string Text(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) return kestra::cp1251::FromUtf8(label->text().toStdString());
    return {};
}

TEST_F(UpdateCheckTest, AcceptedOfferOpensTheAddressAndKeepsTheReminder)
{
    auto parts = Parts();
    ui::testing::DialogScript script;
    script.OnDialog(IDD_UPDATE, [](ui::Dialog& d) {
        EXPECT_EQ(kestra::cp1251::FromUtf8(d.windowTitle().toStdString()), W("Обновление версии"));
        EXPECT_EQ(Text(d.Control(IDC_UPDATE_VERSION)), "8.0.0.0");
        EXPECT_EQ(Text(d.Control(IDC_UPDATE_NEW_VERSION)), kestra::update_text::NewVersionLine());
        auto* link = d.Control<CHyperLink>(IDC_UPDATE_LINK);
        // A failed ASSERT leaves only this lambda, so the clicks below would not happen.
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetAddress(), "https://example.com/setup");
        // An ordinary address and version are shown and tipped whole.
        EXPECT_EQ(link->text().toStdString(), "https://example.com/setup");
        EXPECT_EQ(link->toolTip().toStdString(), "https://example.com/setup");
        EXPECT_EQ(d.Control(IDC_UPDATE_VERSION)->toolTip().toStdString(), "8.0.0.0");
        auto* remind = d.Control<QCheckBox>(IDC_UPDATE_REMIND);
        ASSERT_NE(remind, nullptr);
        EXPECT_TRUE(remind->isChecked()) << "reminding is on until switched off";
        ui::testing::Click(d, IDC_UPDATE_REMIND);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(RunUpdateCheck(parts, Offer(false), true));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.com/setup"}));
    // The box was unticked before OK, hence "0"; the version offered is stored beside it.
    EXPECT_EQ(settings.machine["Startup/NotifyAlways"], "0");
    EXPECT_EQ(settings.machine["Startup/LastNotifyVersion"], "8.0.0.0");
    EXPECT_EQ(closes, 0);
}

TEST_F(UpdateCheckTest, DeclinedMandatoryUpdateAsksThenClosesTheTerminal)
{
    auto parts = Parts();
    boxes.Script(ui::IDNO);   // not sure: the dialog stays
    boxes.Script(ui::IDYES);  // sure
    ui::testing::DialogScript script;
    // The two clicks use up the scripted answers in order. The checks stand between them because
    // only there has No been given and Yes not yet.
    script.OnDialog(IDD_UPDATE, [this](ui::Dialog& d) {
        ui::testing::Click(d, ui::IDCANCEL);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(boxes.calls.size(), 1u);
        ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(RunUpdateCheck(parts, Offer(true), true));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].text, kestra::update_text::MandatoryCancelQuestion());
    EXPECT_EQ(boxes.calls[0].caption, kestra::update_text::WarningCaption());
    EXPECT_TRUE(urls.empty());
    // Cancel was clicked twice, but only the confirmed one closes the terminal.
    EXPECT_EQ(closes, 1);
    // The reminder box was not touched here, so its ticked default is stored.
    EXPECT_EQ(settings.machine["Startup/NotifyAlways"], "1");
}

TEST_F(UpdateCheckTest, OnlyAWebAddressBecomesALink)
{
    auto parts = Parts();
    kestra::UpdateParameters offer = Offer(false);
    offer.setupUrl = "file:///etc/passwd";
    ui::testing::DialogScript script;
    script.OnDialog(IDD_UPDATE, [](ui::Dialog& d) {
        auto* link = d.Control<CHyperLink>(IDC_UPDATE_LINK);
        ASSERT_NE(link, nullptr);
        // The link control carries no address to open, while the text still shows what the server
        // sent.
        EXPECT_EQ(link->GetAddress(), "");
        EXPECT_EQ(kestra::cp1251::FromUtf8(link->text().toStdString()), "file:///etc/passwd");
        ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(RunUpdateCheck(parts, offer, false));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(urls.empty());
}

// An address and a version of any length from the server: the dialog stays
// on the screen with its version and both buttons in it; the link holds no
// more of the address than it shows, and the address and the version are
// read in their tips as far as the screen shows them.
TEST_F(UpdateCheckTest, ALongAddressAndVersionKeepTheDialogOnTheScreen)
{
    for (const std::size_t length : {std::size_t{20000}, std::size_t{1000000}}) {
        SCOPED_TRACE(length);
        auto parts = Parts();
        kestra::UpdateParameters offer = Offer(false);
        // The ends differ from the middle, so the checks below can tell which parts of the version
        // survive.
        offer.latestVersion = "9." + std::string(length, '9') + ".1";
        offer.setupUrl = "http://127.0.0.1:41997/" + std::string(length, 'a');
        ui::testing::DialogScript script;
        script.OnDialog(IDD_UPDATE, [&](ui::Dialog& d) {
            // Lets the layout settle at its preferred size before anything is measured.
            d.adjustSize();
            const QRect screen = d.screen()->availableGeometry();
            EXPECT_LE(d.frameGeometry().width(), screen.width());
            for (int id : {IDC_UPDATE_VERSION, IDC_UPDATE_LINK, ui::IDOK, ui::IDCANCEL}) {
                QWidget* c = d.Control(id);
                ASSERT_NE(c, nullptr) << id;
                // The control's corner is mapped into the dialog's coordinates, since d.rect() is
                // expressed in those.
                EXPECT_TRUE(d.rect().contains(QRect(c->mapTo(&d, QPoint(0, 0)), c->size()))) << id;
            }
            // The limit is one character per pixel of screen width, plus one: a screen 800 wide
            // gives 801 characters.
            const std::size_t tipped = static_cast<std::size_t>(screen.width()) + 1;
            EXPECT_EQ(d.Control(IDC_UPDATE_LINK)->toolTip().toStdString(), offer.setupUrl->substr(0, tipped));
            EXPECT_EQ(d.Control(IDC_UPDATE_VERSION)->toolTip().toStdString(), offer.latestVersion->substr(0, tipped));
            auto* link = d.Control<CHyperLink>(IDC_UPDATE_LINK);
            // The same rule with the link's own maximum width: 400 would give 401 characters.
            EXPECT_EQ(link->text().toStdString(),
                      offer.setupUrl->substr(0, static_cast<std::size_t>(link->maximumWidth()) + 1));
            // The version is elided in its middle: its start and its end show.
            const QString shown = qobject_cast<QLabel*>(d.Control(IDC_UPDATE_VERSION))->text();
            EXPECT_TRUE(shown.startsWith("9.99")) << shown.left(20).toStdString();
            EXPECT_TRUE(shown.endsWith("99.1")) << shown.right(20).toStdString();
            // U+2026 is the ellipsis character that replaces the middle.
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            ui::testing::Click(d, ui::IDCANCEL);
        });
        EXPECT_TRUE(RunUpdateCheck(parts, offer, true));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

// False means that nothing was offered; the runs that show the dialog return true even when it is
// cancelled.
TEST_F(UpdateCheckTest, SameVersionOffersNothing)
{
    auto parts = Parts();
    kestra::UpdateParameters p;
    p.latestVersion = "7.0.0.0";
    EXPECT_FALSE(RunUpdateCheck(parts, p, true));
    EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
